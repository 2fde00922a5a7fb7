// Several programs append to one results file at once and save: the file
// ends up with every record exactly once, whatever path each program
// reaches the file by, and also in a folder that takes no new file; and
// every pick-list entry of several programs there is kept.

#include "engine/details/wordlist.h"
#include "engine/results/resultsfile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Figures
{
    int saves = 0;
    int merges = 0;
    int fromElsewhere = 0;
    QStringList refused; // each refused save's message
};

// Runs one worker per path, each appending `appends` records; `asNobody`
// runs them under the account nobody (the test runs as root).
bool runWorkers(const QStringList &paths, int appends, bool saveEvery, bool asNobody, const QString &state,
                Figures *figures)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_STATE_HOME"), state);
    std::vector<std::unique_ptr<QProcess>> workers;
    for (int i = 0; i < paths.size(); ++i) {
        QStringList command{QStringLiteral(CORVALE_STRESS_WORKER), paths[i], QStringLiteral("w%1").arg(i),
                            QString::number(appends), QString::number(1000 + i)};
        if (saveEvery)
            command << QStringLiteral("every");
        if (asNobody)
            command = QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                                  QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                                  QStringLiteral("--")}
                      + command;
        auto worker = std::make_unique<QProcess>();
        worker->setProcessEnvironment(environment);
        worker->start(command.takeFirst(), command);
        workers.push_back(std::move(worker));
    }
    bool good = true;
    for (auto &worker : workers) {
        if (!worker->waitForFinished(300000))
            return false;
        const QString errors = QString::fromLocal8Bit(worker->readAllStandardError());
        if (!errors.isEmpty())
            figures->refused << errors;
        if (worker->exitStatus() != QProcess::NormalExit || worker->exitCode() != 0) {
            qWarning("%s", qPrintable(errors));
            good = false;
            continue;
        }
        const QList<QByteArray> counts = worker->readAllStandardOutput().trimmed().split(' ');
        if (counts.size() != 3)
            return false;
        figures->saves += counts[0].toInt();
        figures->merges += counts[1].toInt();
        figures->fromElsewhere += counts[2].toInt();
    }
    return good;
}

// Every record of every worker, each exactly once.
bool everyRecordOnce(const QString &path, int workers, int appends)
{
    const resultsfile::Load load = resultsfile::load(path);
    if (load.error.isError() || int(load.records.size()) != workers * appends) {
        qWarning("%d records of %d", int(load.records.size()), workers * appends);
        return false;
    }
    QSet<QString> seen;
    for (const ResultsRecord &record : load.records)
        seen.insert(record.field(SpecNumField));
    for (int i = 0; i < workers; ++i) {
        for (int n = 0; n < appends; ++n) {
            if (!seen.contains(QStringLiteral("w%1-%2").arg(i).arg(n)))
                return false;
        }
    }
    return true;
}

} // namespace

class TestResultsStress : public QObject
{
    Q_OBJECT

private slots:
    void fourWorkstationsLoseNoRecord();
    void threePathsToOneFileLoseNoRecord();
    void folderThatTakesNoNewFileLosesNoRecord();
    void folderThatTakesNoNewFileLosesNoWord();

private:
    // A folder the programs may not make a file in, with `file` in it that
    // they may write; true when they must run as nobody for that.
    static bool takeNoNewFile(const QTemporaryDir &dir, const QTemporaryDir &state, const QString &file);
};

bool TestResultsStress::takeNoNewFile(const QTemporaryDir &dir, const QTemporaryDir &state, const QString &file)
{
    QFile made(file);
    if (made.open(QIODevice::WriteOnly))
        made.close();
    ::chmod(QFile::encodeName(file).constData(), 0666);
    const bool asNobody = ::geteuid() == 0;
    if (asNobody) {
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        ::chown(QFile::encodeName(state.path()).constData(), 65534, 65534);
    } else {
        ::chmod(QFile::encodeName(dir.path()).constData(), 0555);
    }
    return asNobody;
}

void TestResultsStress::fourWorkstationsLoseNoRecord()
{
    constexpr int Workers = 4;
    constexpr int Appends = 250;
    QTemporaryDir dir;
    QTemporaryDir state;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("crvle.cvr"));
    QElapsedTimer clock;
    clock.start();
    Figures figures;
    QVERIFY(runWorkers(QStringList(Workers, path), Appends, false, false, state.path(), &figures));
    const qint64 elapsed = clock.elapsed();
    QVERIFY(everyRecordOnce(path, Workers, Appends));
    // Nothing is left behind: no lock, no journal.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("crvle.cvr")});
    QVERIFY(QDir(QDir(state.path()).filePath(QStringLiteral("corvale/recovery"))).isEmpty());
    qInfo("%d records, %d saves, %d of them merged with %d records from elsewhere, %lld ms", Workers * Appends,
          figures.saves, figures.merges, figures.fromElsewhere, elapsed);
    QVERIFY(figures.merges > 0);
}

void TestResultsStress::threePathsToOneFileLoseNoRecord()
{
    // The file in a shared folder; one program opens it there, one through
    // a link of the same name in another folder, one through ".." .
    QTemporaryDir dir;
    QTemporaryDir state;
    const QDir root(dir.path());
    QVERIFY(root.mkpath(QStringLiteral("shared")) && root.mkpath(QStringLiteral("desk")));
    const QString path = root.filePath(QStringLiteral("shared/crvle.cvr"));
    QVERIFY(QFile::link(path, root.filePath(QStringLiteral("desk/crvle.cvr"))));
    const QStringList paths{path, root.filePath(QStringLiteral("desk/crvle.cvr")),
                            root.filePath(QStringLiteral("desk/../shared/./crvle.cvr"))};
    Figures figures;
    QVERIFY(runWorkers(paths, 40, true, false, state.path(), &figures));
    QCOMPARE(figures.refused, QStringList());
    QVERIFY(everyRecordOnce(path, 3, 40));
    QVERIFY(QFileInfo(root.filePath(QStringLiteral("desk/crvle.cvr"))).isSymLink());
    QCOMPARE(QDir(root.filePath(QStringLiteral("shared"))).entryList(QDir::Files | QDir::Hidden | QDir::Dirs
                                                                     | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("crvle.cvr")});
}

void TestResultsStress::folderThatTakesNoNewFileLosesNoRecord()
{
    // The programs may write the file, but not make a file in its folder:
    // the folder is root's and they run as nobody (or, run by another
    // user, the folder is made read-only).
    QTemporaryDir dir;
    QTemporaryDir state;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("crvle.cvr"));
    const bool asNobody = takeNoNewFile(dir, state, path);
    Figures figures;
    const bool ran = runWorkers(QStringList(3, path), 40, true, asNobody, state.path(), &figures);
    ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
    QVERIFY(ran);
    // 120 of 120; a save that had to be refused (and was tried again) names
    // the folder.
    QVERIFY(everyRecordOnce(path, 3, 40));
    for (const QString &refused : std::as_const(figures.refused))
        QVERIFY2(refused.contains(dir.path()), qPrintable(refused));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("crvle.cvr")});
    qInfo("%d saves, %d refused and tried again", figures.saves, int(figures.refused.size()));
}

void TestResultsStress::folderThatTakesNoNewFileLosesNoWord()
{
    QTemporaryDir dir;
    QTemporaryDir state;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("Source.cvw"));
    const bool asNobody = takeNoNewFile(dir, state, path);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_STATE_HOME"), state.path());
    std::vector<std::unique_ptr<QProcess>> workers;
    for (int i = 0; i < 3; ++i) {
        QStringList command{QStringLiteral(CORVALE_WORDLIST_WORKER), path, QStringLiteral("w%1").arg(i),
                            QStringLiteral("20")};
        if (asNobody)
            command = QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                                  QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                                  QStringLiteral("--")}
                      + command;
        workers.push_back(std::make_unique<QProcess>());
        workers.back()->setProcessEnvironment(environment);
        workers.back()->start(command.takeFirst(), command);
    }
    for (auto &worker : workers) {
        QVERIFY(worker->waitForFinished(120000));
        const QString refused = QString::fromLocal8Bit(worker->readAllStandardError());
        QVERIFY2(worker->exitStatus() == QProcess::NormalExit && worker->exitCode() == 0, qPrintable(refused));
        // A save refused (and tried again) names the folder.
        QVERIFY2(refused.isEmpty() || refused.contains(dir.path()), qPrintable(refused));
    }
    ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
    const wordlist::Load load = wordlist::load(path);
    QCOMPARE(load.list.size(), 60);
    for (int i = 0; i < 3; ++i) {
        for (int n = 0; n < 20; ++n)
            QVERIFY(load.list.indexOf(QStringLiteral("w%1 %2").arg(i).arg(n)) >= 0);
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Source.cvw")});
}

QTEST_GUILESS_MAIN(TestResultsStress)
#include "tst_resultsstress.moc"
