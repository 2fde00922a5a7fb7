// A save killed at each of its moments, written through a temporary file
// or (in a folder that takes no new file) in place: at the next open no
// record is doubled, the file holds the old records or the new ones, and
// the journal is offered exactly when its changes are not in the file.

#include "engine/results/resultsdocument.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray lines(const QStringList &names)
{
    QByteArray bytes;
    for (const QString &name : names) {
        QStringList fields(ResultsFieldCount, QString());
        fields[SysIdField] = QStringLiteral("Q7R");
        fields[NameField] = name;
        bytes += ResultsRecord::fromFields(fields).line() + "\r\n";
    }
    return bytes;
}

QStringList names(const std::vector<ResultsRecord> &records)
{
    QStringList list;
    for (const ResultsRecord &record : records)
        list << record.field(NameField);
    return list;
}

const QStringList Old{"R1", "R2", "R3", "R4 with a longer name", "R5", "R6"};
const QStringList New{"R4 with a longer name", "R5", "R6", "new 1", "new 2"};

} // namespace

class TestResultsCrash : public QObject
{
    Q_OBJECT

private slots:
    void killedSaveDoublesNothing_data();
    void killedSaveDoublesNothing();
};

void TestResultsCrash::killedSaveDoublesNothing_data()
{
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("written"); // the new records are in the file
    for (const char *step : {"journal-saving", "temp-written"})
        QTest::newRow(step) << false << step << false;
    for (const char *step : {"renamed", "saved-marked"})
        QTest::newRow(step) << false << step << true;
    for (const char *step : {"journal-saving", "inplace-copied"})
        QTest::addRow("in place, %s", step) << true << step << false;
    // Cut off half way, or between the write and cutting the file to its
    // new length: finished at the next open.
    for (const char *step : {"inplace-half", "inplace-written", "inplace-truncated", "saved-marked"})
        QTest::addRow("in place, %s", step) << true << step << true;
}

void TestResultsCrash::killedSaveDoublesNothing()
{
    QFETCH(bool, inPlace);
    QFETCH(QString, step);
    QFETCH(bool, written);
    QTemporaryDir folder;
    QTemporaryDir state;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("crvle.cvr"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(lines(Old));
    }
    QStringList command{QStringLiteral(CORVALE_CRASH_WORKER), path, step};
    if (inPlace) {
        // A folder that takes no new file from the program's account; the
        // file itself it may write. Root may do anything: the program runs
        // as nobody then.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0666), 0);
        if (::geteuid() == 0) {
            QCOMPARE(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
            QCOMPARE(::chown(QFile::encodeName(state.path()).constData(), 65534, 65534), 0);
            command = QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                                  QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                                  QStringLiteral("--")}
                      + command;
        } else {
            QCOMPARE(::chmod(QFile::encodeName(folder.path()).constData(), 0555), 0);
        }
    }
    QProcess worker;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_STATE_HOME"), state.path());
    worker.setProcessEnvironment(environment);
    worker.start(command.takeFirst(), command);
    QVERIFY(worker.waitForFinished(60000));
    QVERIFY2(worker.exitStatus() == QProcess::CrashExit, worker.readAllStandardError().constData());
    ::chmod(QFile::encodeName(folder.path()).constData(), 0700);

    // The next start, on the same workstation, for the same user.
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    ResultsDocument next;
    next.load(path);
    QCOMPARE(names(next.records()), written ? New : Old);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"crvle.cvr"});
    const std::vector<QString> journals = next.recoverableJournals();
    QCOMPARE(journals.size(), size_t(1));
    QString why;
    const std::optional<RecoveryJournal::Contents> contents = RecoveryJournal::read(journals[0], &why);
    QVERIFY2(contents, qPrintable(why));
    // Offered exactly when its changes are not in the file.
    QCOMPARE(next.alreadySaved(*contents), written);
    const ResultsDocument::Restored restored = next.restore(journals[0]);
    QCOMPARE(restored.restored, !written);
    QCOMPARE(names(next.records()), New);
    QVERIFY(!next.save().error.isError());
    QCOMPARE(names(resultsfile::load(path).records), New);
    QCOMPARE(next.recoverableJournals().size(), size_t(0));
    qunsetenv("XDG_STATE_HOME");
}

QTEST_GUILESS_MAIN(TestResultsCrash)
#include "tst_resultscrash.moc"
