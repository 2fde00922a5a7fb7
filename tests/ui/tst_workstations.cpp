// Several real program processes on one folder, as workstations on a
// shared network folder: each appends and saves in turn, a box that opens
// is answered with Enter, one is killed in the middle of its work. No
// record and no pick-list entry is lost.

#include "engine/results/resultsfile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// One program, driven through its standard input (see windowdriver.cpp).
class Workstation
{
public:
    Workstation(const QString &folder, const QString &state)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), state);
        m_process.setProcessEnvironment(environment);
        m_process.setWorkingDirectory(folder);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral(CORVALE_WINDOW_DRIVER), {});
    }
    ~Workstation()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    bool waitFor(const QString &answer)
    {
        while (true) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                if (line.startsWith(QLatin1String("box\t")))
                    boxes << line.mid(4);
                else if (line == answer)
                    return true;
                else if (line.startsWith(QLatin1String("error"))) {
                    qWarning("%s", qPrintable(line));
                    return false;
                }
            }
            if (!m_process.waitForReadyRead(30000))
                return false;
        }
    }
    bool run(const QString &command)
    {
        m_process.write(command.toUtf8() + '\n');
        return waitFor(command == QLatin1String("close") ? QStringLiteral("closed") : QStringLiteral("ok"));
    }
    // A record of a typical Escherichia coli strip (a profile that fits no
    // organism would be asked about first).
    bool append(const QString &name)
    {
        return run(QStringLiteral("type OctCodeEdit 60267307")) && run(QStringLiteral("type NameEdit ") + name)
               && run(QStringLiteral("action Append1"));
    }
    bool finished()
    {
        return m_process.waitForFinished(30000) && m_process.exitStatus() == QProcess::NormalExit
               && m_process.exitCode() == 0;
    }
    void crash()
    {
        m_process.kill(); // SIGKILL
        m_process.waitForFinished();
    }
    // The boxes shown so far, as "TITLE<TAB>TEXT", and forgets them.
    QStringList takeBoxes()
    {
        QStringList taken = boxes;
        boxes.clear();
        return taken;
    }

    QStringList boxes;

private:
    QProcess m_process;
};

QStringList titles(const QStringList &boxes)
{
    QStringList result;
    for (const QString &box : boxes)
        result << box.section(QLatin1Char('\t'), 0, 0);
    return result;
}

QStringList recordNames(const QString &path)
{
    QStringList names;
    for (const ResultsRecord &record : resultsfile::load(path).records)
        names << record.field(NameField);
    return names;
}

QByteArray recordLine(const char *name)
{
    QStringList fields(ResultsFieldCount, QString());
    fields[SysIdField] = QStringLiteral("Q7R");
    fields[NameField] = QString::fromLatin1(name);
    return fields.join(QLatin1Char('\t')).toLatin1() + "\r\n";
}

} // namespace

class TestWorkstations : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void twoProgramsKeepEveryRecordAndEntry();
    void killedProgramsChangesComeBack();

private:
    QString file(const char *name) const { return QDir(m_folder->path()).filePath(QString::fromLatin1(name)); }

    QTemporaryDir *m_folder = nullptr;
    QTemporaryDir *m_state = nullptr;
};

void TestWorkstations::init()
{
    m_folder = new QTemporaryDir;
    m_state = new QTemporaryDir;
    const QDir demo(QStringLiteral(CORVALE_DEMO_DATA));
    for (const QString &name : demo.entryList(QDir::Files))
        QVERIFY(QFile::copy(demo.filePath(name), file(name.toUtf8().constData())));
    QFile results(file("crvle.cvr"));
    QVERIFY(results.open(QIODevice::WriteOnly));
    results.write(recordLine("Seed"));
}

void TestWorkstations::cleanup()
{
    delete m_state;
    delete m_folder;
}

void TestWorkstations::twoProgramsKeepEveryRecordAndEntry()
{
    Workstation a(m_folder->path(), m_state->path());
    QVERIFY(a.waitFor(QStringLiteral("ready")));
    QCOMPARE(a.takeBoxes(), QStringList());
    Workstation b(m_folder->path(), m_state->path());
    QVERIFY(b.waitFor(QStringLiteral("ready")));
    // The second is told who has the file open.
    const QStringList told = b.takeBoxes();
    QCOMPARE(told.size(), 1);
    QVERIFY2(told[0].contains(QStringLiteral("is open on workstation %1").arg(QSysInfo::machineHostName())),
             qPrintable(told[0]));

    QVERIFY(a.append(QStringLiteral("Anna 1")));
    QVERIFY(a.run(QStringLiteral("action Save1")));
    QVERIFY(b.append(QStringLiteral("Ben 1")));
    QVERIFY(b.run(QStringLiteral("action Save1")));
    QCOMPARE(titles(a.takeBoxes()), QStringList({"Confirm"}));
    // The box that says a record came from elsewhere closes with Enter.
    const QStringList merged = b.takeBoxes();
    QCOMPARE(titles(merged), QStringList({"Confirm", "Corvale 2009"}));
    QVERIFY2(merged[1].contains(QStringLiteral("1 record from elsewhere")), qPrintable(merged[1]));
    QCOMPARE(recordNames(file("crvle.cvr")), QStringList({"Seed", "Anna 1", "Ben 1"}));

    // Pick-list entries on both, more records, and both close saving.
    QVERIFY(a.run(QStringLiteral("type SourceCombo Ward A")));
    QVERIFY(a.run(QStringLiteral("action InsertSourceItem")));
    QVERIFY(a.run(QStringLiteral("type SpecCombo Pus")));
    QVERIFY(a.run(QStringLiteral("action InsertSpecItem")));
    QVERIFY(b.run(QStringLiteral("type SourceCombo Ward B")));
    QVERIFY(b.run(QStringLiteral("action InsertSourceItem")));
    QVERIFY(a.append(QStringLiteral("Anna 2")));
    QVERIFY(b.append(QStringLiteral("Ben 2")));
    QVERIFY(a.run(QStringLiteral("close")));
    QVERIFY(a.finished());
    QVERIFY(b.run(QStringLiteral("close")));
    QVERIFY(b.finished());

    QStringList names = recordNames(file("crvle.cvr"));
    names.sort();
    QCOMPARE(names, QStringList({"Anna 1", "Anna 2", "Ben 1", "Ben 2", "Seed"}));
    QFile source(file("Source.cvw"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    QCOMPARE(source.readAll(), QByteArray("Ward A\r\nWard B\r\n"));
    QFile specimen(file("Specimen.cvw"));
    QVERIFY(specimen.open(QIODevice::ReadOnly));
    QVERIFY(specimen.readAll().contains("Pus\r\n"));
    // Nothing is left behind: no lock file.
    QVERIFY(!QFile::exists(file("crvle.cvr.lock")));
}

void TestWorkstations::killedProgramsChangesComeBack()
{
    Workstation a(m_folder->path(), m_state->path());
    QVERIFY(a.waitFor(QStringLiteral("ready")));
    auto c = std::make_unique<Workstation>(m_folder->path(), m_state->path());
    QVERIFY(c->waitFor(QStringLiteral("ready")));
    QVERIFY(c->append(QStringLiteral("Lost 1")));
    QVERIFY(a.append(QStringLiteral("Anna 1")));
    QVERIFY(a.run(QStringLiteral("action Save1")));
    QVERIFY(c->append(QStringLiteral("Lost 2")));
    c->crash();
    c.reset();
    QCOMPARE(recordNames(file("crvle.cvr")), QStringList({"Seed", "Anna 1"}));

    // Started again: Enter on every box restores the records.
    Workstation d(m_folder->path(), m_state->path());
    QVERIFY(d.waitFor(QStringLiteral("ready")));
    const QStringList boxes = d.takeBoxes();
    QCOMPARE(titles(boxes), QStringList({"Corvale 2009", "Restore Unsaved Changes"}));
    QVERIFY2(boxes[1].contains(QStringLiteral("2 records added")), qPrintable(boxes[1]));
    QVERIFY(d.run(QStringLiteral("close")));
    QVERIFY(d.finished());
    QVERIFY(a.run(QStringLiteral("close")));
    QVERIFY(a.finished());
    QCOMPARE(recordNames(file("crvle.cvr")), QStringList({"Seed", "Anna 1", "Lost 1", "Lost 2"}));
    // The journal has gone with the save.
    QVERIFY(QDir(QDir(m_state->path()).filePath(QStringLiteral("corvale/recovery"))).isEmpty());
}

QTEST_GUILESS_MAIN(TestWorkstations)
#include "tst_workstations.moc"
