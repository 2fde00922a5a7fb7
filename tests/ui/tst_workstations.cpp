// Several real program processes on one folder, as workstations on a
// shared network folder: each appends and saves in turn, a box that opens
// is answered with Enter, one is killed in the middle of its work. No
// record and no pick-list entry is lost: not when one reaches the file
// through a link in another folder, not when another program empties or
// replaces the file, not when the state folder is full, and not for two
// Linux users sharing a group folder.

#include "accounts.h"

#include "engine/results/recoveryjournal.h"
#include "engine/results/resultsfile.h"
#include "engine/shared/platform.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// One program, driven through its standard input (see windowdriver.cpp).
class Workstation
{
public:
    // `user`: the Linux account it runs as (the test's own when empty),
    // with HOME the state folder's parent.
    Workstation(const QString &folder, const QString &state, const QString &user = QString())
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), state);
        if (!user.isEmpty())
            environment.insert(QStringLiteral("HOME"), QFileInfo(state).absolutePath());
        m_process.setProcessEnvironment(environment);
        m_process.setWorkingDirectory(folder);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        QStringList command{QStringLiteral(CORVALE_WINDOW_DRIVER)};
        if (!user.isEmpty())
            command = testaccounts::asUser(user, command);
        m_process.start(command.takeFirst(), command);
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
                else if (line.startsWith(QLatin1String("label\t")))
                    label = line.mid(6);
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
    // The named label's text and tool tip, TAB between.
    QString show(const QString &name)
    {
        label.clear();
        return run(QStringLiteral("show ") + name) ? label : QStringLiteral("<no answer>");
    }
    bool crashed()
    {
        if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(30000))
            return false;
        return m_process.exitStatus() == QProcess::CrashExit;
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
    QString label;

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

uint modeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? uint(info.st_mode & 07777) : 0xffff;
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
    void linkInAnotherFolderIsTheSameFile();
    void fileEmptiedOrReplacedKeepsItsRecords();
    void fullStateFolderThenKill();
    void twoUsersShareAGroupFolder();

private:
    // A folder like the shared one: the demonstration data, and results
    // file `link` pointing at the shared folder's.
    bool makeDesk(const QString &desk, const QString &link);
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

bool TestWorkstations::makeDesk(const QString &desk, const QString &link)
{
    if (!QDir().mkpath(desk))
        return false;
    const QDir demo(QStringLiteral(CORVALE_DEMO_DATA));
    for (const QString &name : demo.entryList(QDir::Files)) {
        if (!QFile::copy(demo.filePath(name), QDir(desk).filePath(name)))
            return false;
    }
    return link.isEmpty() || QFile::link(file("crvle.cvr"), QDir(desk).filePath(link));
}

void TestWorkstations::linkInAnotherFolderIsTheSameFile()
{
    // One program in the shared folder, one in a folder of its own where
    // crvle.cvr is a link to the shared file.
    QTemporaryDir other;
    const QString desk = QDir(other.path()).filePath(QStringLiteral("desk"));
    QVERIFY(makeDesk(desk, QStringLiteral("crvle.cvr")));
    Workstation a(m_folder->path(), m_state->path());
    QVERIFY(a.waitFor(QStringLiteral("ready")));
    QCOMPARE(a.takeBoxes(), QStringList());
    Workstation b(desk, m_state->path());
    QVERIFY(b.waitFor(QStringLiteral("ready")));
    const QStringList told = b.takeBoxes();
    QCOMPARE(titles(told), QStringList{"Corvale 2009"});
    QVERIFY2(told[0].contains(QStringLiteral("is open on workstation %1").arg(QSysInfo::machineHostName())),
             qPrintable(told[0]));
    // The first hears of the second within ten seconds, in its status bar,
    // and the tool tip keeps the news.
    const QString news = QStringLiteral("crvle.cvr is now open on workstation %1").arg(QSysInfo::machineHostName());
    QString panel;
    QTRY_VERIFY_WITH_TIMEOUT((panel = a.show(QStringLiteral("SaveTitlePanel"))).contains(news), 12000);
    QVERIFY2(panel.section(QLatin1Char('\t'), 0, 0).contains(news), qPrintable(panel));
    QVERIFY2(panel.section(QLatin1Char('\t'), 1).contains(news), qPrintable(panel));

    for (int round = 1; round <= 3; ++round) {
        QVERIFY(a.append(QStringLiteral("Anna %1").arg(round)));
        QVERIFY(a.run(QStringLiteral("action Save1")));
        QVERIFY(b.append(QStringLiteral("Ben %1").arg(round)));
        QVERIFY(b.run(QStringLiteral("action Save1")));
    }
    QVERIFY(a.run(QStringLiteral("close")));
    QVERIFY(a.finished());
    QVERIFY(b.run(QStringLiteral("close")));
    QVERIFY(b.finished());
    QCOMPARE(recordNames(file("crvle.cvr")),
             QStringList({"Seed", "Anna 1", "Ben 1", "Anna 2", "Ben 2", "Anna 3", "Ben 3"}));
    QVERIFY(QFileInfo(QDir(desk).filePath(QStringLiteral("crvle.cvr"))).isSymLink());
}

void TestWorkstations::fileEmptiedOrReplacedKeepsItsRecords()
{
    {
        QFile results(file("crvle.cvr"));
        QVERIFY(results.open(QIODevice::WriteOnly));
        for (const char *name : {"R1", "R2", "R3", "R4"})
            results.write(recordLine(name));
    }
    Workstation a(m_folder->path(), m_state->path());
    QVERIFY(a.waitFor(QStringLiteral("ready")));
    QVERIFY(a.append(QStringLiteral("Mine 1")));
    a.takeBoxes();

    // Emptied by another program while open; Save, Enter.
    QVERIFY(QFile::resize(file("crvle.cvr"), 0));
    QVERIFY(a.run(QStringLiteral("action Save1")));
    QStringList boxes = a.takeBoxes();
    QCOMPARE(titles(boxes), QStringList{"Warning"});
    QVERIFY2(boxes[0].contains(QStringLiteral("no longer holds 4 of the 4 records")), qPrintable(boxes[0]));
    QCOMPARE(recordNames(file("crvle.cvr")), QStringList({"R1", "R2", "R3", "R4", "Mine 1"}));

    // Replaced by another file; Save, Enter.
    {
        QFile results(file("crvle.cvr"));
        QVERIFY(results.open(QIODevice::WriteOnly));
        results.write(recordLine("Other"));
    }
    QVERIFY(a.append(QStringLiteral("Mine 2")));
    QVERIFY(a.run(QStringLiteral("action Save1")));
    boxes = a.takeBoxes();
    QCOMPARE(titles(boxes), QStringList({"Confirm", "Warning", "Corvale 2009"}));
    QStringList names = recordNames(file("crvle.cvr"));
    names.sort();
    QCOMPARE(names, QStringList({"Mine 1", "Mine 2", "Other", "R1", "R2", "R3", "R4"}));
    QVERIFY(a.run(QStringLiteral("close")));
    QVERIFY(a.finished());
}

void TestWorkstations::fullStateFolderThenKill()
{
    QTemporaryDir mountPoint;
    const QString state = QDir(mountPoint.path()).filePath(QStringLiteral("state"));
    QVERIFY(QDir().mkpath(state));
    testaccounts::SmallDisk disk(state, QStringLiteral("256k"));
    QVERIFY2(disk.mounted(), qPrintable(disk.why()));
    testaccounts::fill(state);
    {
        Workstation a(m_folder->path(), state);
        QVERIFY(a.waitFor(QStringLiteral("ready")));
        QVERIFY(a.append(QStringLiteral("Kept beside")));
        // Recovery works: no warning that it does not.
        QCOMPARE(titles(a.takeBoxes()), QStringList{"Confirm"});
        a.crash();
    }
    const QString beside = RecoveryJournal::besideFolder(platform::canonicalPath(file("crvle.cvr")));
    QCOMPARE(QDir(beside).entryList({QStringLiteral("*.journal")}, QDir::Files).size(), 1);
    QCOMPARE(recordNames(file("crvle.cvr")), QStringList{"Seed"});

    // Started again, the state folder still full: Enter restores, and the
    // window's closing saves.
    Workstation b(m_folder->path(), state);
    QVERIFY(b.waitFor(QStringLiteral("ready")));
    QStringList boxes = b.takeBoxes();
    QCOMPARE(titles(boxes), QStringList{"Restore Unsaved Changes"});
    QVERIFY2(boxes[0].contains(QStringLiteral("1 record added")), qPrintable(boxes[0]));
    QVERIFY(b.run(QStringLiteral("close")));
    QVERIFY(b.finished());
    QCOMPARE(recordNames(file("crvle.cvr")), QStringList({"Seed", "Kept beside"}));
    QCOMPARE(QDir(beside).entryList({QStringLiteral("*.journal")}, QDir::Files), QStringList());
}

void TestWorkstations::twoUsersShareAGroupFolder()
{
    testaccounts::Accounts accounts;
    const QString group = testaccounts::uniqueName("g");
    const QString anna = testaccounts::uniqueName("a");
    const QString ben = testaccounts::uniqueName("b");
    const QString outsider = testaccounts::uniqueName("c");
    QString why;
    QVERIFY2(accounts.addGroup(group, &why), qPrintable(why));
    QVERIFY2(accounts.addUser(anna, group, &why), qPrintable(why));
    QVERIFY2(accounts.addUser(ben, group, &why), qPrintable(why));
    QVERIFY2(accounts.addUser(outsider, QString(), &why), qPrintable(why));

    // The folder as the help tells IT to set it up: the group, chmod 2770,
    // and the files copied in before made the group's.
    QTemporaryDir top;
    QCOMPARE(::chmod(QFile::encodeName(top.path()).constData(), 0755), 0);
    const QString shared = QDir(top.path()).filePath(QStringLiteral("lab"));
    QVERIFY(makeDesk(shared, QString()));
    const auto runAsRoot = [&](const QStringList &command) { return testaccounts::run(command[0], command.mid(1), &why); };
    QVERIFY2(runAsRoot({QStringLiteral("chgrp"), QStringLiteral("-R"), group, shared}), qPrintable(why));
    QVERIFY2(runAsRoot({QStringLiteral("chmod"), QStringLiteral("-R"), QStringLiteral("g+rw"), shared}), qPrintable(why));
    QVERIFY2(runAsRoot({QStringLiteral("chmod"), QStringLiteral("2770"), shared}), qPrintable(why));
    // Each user's own state folder, as in their home.
    QStringList states;
    for (const QString &user : {anna, ben}) {
        const QString home = QDir(top.path()).filePath(user);
        QVERIFY(QDir().mkpath(home + QStringLiteral("/state")));
        QVERIFY2(runAsRoot({QStringLiteral("chown"), QStringLiteral("-R"), user + QLatin1Char(':') + user, home}),
                 qPrintable(why));
        QCOMPARE(::chmod(QFile::encodeName(home).constData(), 0700), 0);
        states << home + QStringLiteral("/state");
    }
    const mode_t umaskBefore = ::umask(022);
    auto results = [&] { return QDir(shared).filePath(QStringLiteral("crvle.cvr")); };

    auto a = std::make_unique<Workstation>(shared, states[0], anna);
    QVERIFY(a->waitFor(QStringLiteral("ready")));
    QCOMPARE(a->takeBoxes(), QStringList());
    QVERIFY(a->append(QStringLiteral("Anna 1")));
    QVERIFY(a->run(QStringLiteral("action Save1")));
    QCOMPARE(titles(a->takeBoxes()), QStringList{"Confirm"});
    // Made for the group, whatever the umask, and for nobody else.
    const QFileInfo made(results());
    QCOMPARE(made.owner(), anna);
    QCOMPARE(made.group(), group);
    QCOMPARE(modeOf(results()), 0660u);

    Workstation b(shared, states[1], ben);
    QVERIFY(b.waitFor(QStringLiteral("ready")));
    QStringList told = b.takeBoxes();
    QCOMPARE(titles(told), QStringList{"Corvale 2009"});
    QVERIFY2(told[0].contains(QStringLiteral("user %1").arg(anna)), qPrintable(told[0]));
    QVERIFY(b.append(QStringLiteral("Ben 1")));
    QVERIFY(b.run(QStringLiteral("action Save1")));
    QCOMPARE(titles(b.takeBoxes()), QStringList{"Confirm"});
    QVERIFY(a->run(QStringLiteral("action Save1")));
    const QString panel = a->show(QStringLiteral("SaveTitlePanel"));
    QVERIFY2(panel.contains(QStringLiteral("(user %1)").arg(ben)), qPrintable(panel));
    QCOMPARE(recordNames(results()), QStringList({"Anna 1", "Ben 1"}));

    // Anna's program is killed in the middle of a save, holding the lock;
    // Ben's next save takes it over.
    QVERIFY(a->run(QStringLiteral("crash-at journal-saving")));
    QVERIFY(a->append(QStringLiteral("Anna 2")));
    a->run(QStringLiteral("action Save1"));
    QVERIFY2(a->crashed(), qPrintable(a->takeBoxes().join(QLatin1Char('\n'))));
    a.reset();
    QVERIFY(QFileInfo::exists(results() + QStringLiteral(".saving")));
    QVERIFY(b.append(QStringLiteral("Ben 2")));
    QVERIFY(b.run(QStringLiteral("action Save1")));
    QCOMPARE(titles(b.takeBoxes()), QStringList{"Confirm"});
    QVERIFY(!QFileInfo::exists(results() + QStringLiteral(".saving")));
    QCOMPARE(recordNames(results()), QStringList({"Anna 1", "Ben 1", "Ben 2"}));

    // Anna starts again: her record comes back, and her closing saves it.
    a = std::make_unique<Workstation>(shared, states[0], anna);
    QVERIFY(a->waitFor(QStringLiteral("ready")));
    QCOMPARE(titles(a->takeBoxes()), QStringList({"Corvale 2009", "Restore Unsaved Changes"}));
    QVERIFY(a->run(QStringLiteral("close")));
    QVERIFY(a->finished());
    QCOMPARE(recordNames(results()), QStringList({"Anna 1", "Ben 1", "Ben 2", "Anna 2"}));

    // Nothing made there is for anyone outside the group; the outsider
    // reads nothing.
    int madeByThem = 0;
    for (const QFileInfo &entry : QDir(shared).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (entry.owner() != anna && entry.owner() != ben)
            continue;
        ++madeByThem;
        QVERIFY2((modeOf(entry.absoluteFilePath()) & 007) == 0, qPrintable(entry.fileName()));
        QCOMPARE(entry.group(), group);
    }
    QVERIFY(madeByThem >= 2);
    QCOMPARE(modeOf(QDir(shared).filePath(QStringLiteral("corvale-archive.sqlite"))), 0660u);
    QVERIFY(!testaccounts::run(QStringLiteral("setpriv"),
                               testaccounts::asUser(outsider, {QStringLiteral("cat"), results()}).mid(1), &why));
    QVERIFY(!testaccounts::run(QStringLiteral("setpriv"),
                               testaccounts::asUser(outsider, {QStringLiteral("ls"), shared}).mid(1), &why));

    // A file one user made for himself alone: the other is told whose it
    // is, its mode, and what to set.
    QCOMPARE(::chmod(QFile::encodeName(results()).constData(), 0644), 0);
    QVERIFY(b.append(QStringLiteral("Ben 3")));
    QVERIFY(b.run(QStringLiteral("action Save1")));
    const QStringList refused = b.takeBoxes();
    QCOMPARE(titles(refused), QStringList({"Confirm", "Corvale 2009"}));
    QVERIFY2(refused[1].contains(QStringLiteral("File access denied.")) && refused[1].contains(QStringLiteral("the user %1").arg(anna))
                 && refused[1].contains(QStringLiteral("rw-r--r-- (644)"))
                 && refused[1].contains(QStringLiteral("chmod 660")),
             qPrintable(refused[1]));
    QVERIFY(b.run(QStringLiteral("crash-at never"))); // closes without the save question
    b.crash();
    ::umask(umaskBefore);
}

QTEST_GUILESS_MAIN(TestWorkstations)
#include "tst_workstations.moc"
