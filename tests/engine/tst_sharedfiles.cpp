// A results file in a folder several programs share: one file however it
// is reached, saves that never overlap, a file emptied or replaced behind
// the program's back, journals that always have somewhere to go and can be
// read when damaged, what a killed save leaves, the access of what the
// program makes, and ages told by the file system's clock.

#include "accounts.h"

#include "engine/details/wordlist.h"
#include "engine/results/resultsdocument.h"
#include "engine/shared/platform.h"
#include "engine/shared/savelock.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

ResultsRecord named(const QString &name)
{
    // Every field starts empty and the system id is the same for all records, so the name field is
    // the only thing that tells two records apart in these tests.
    QStringList fields(ResultsFieldCount, QString());
    fields[SysIdField] = QStringLiteral("Q7R");
    fields[NameField] = name;
    return ResultsRecord::fromFields(fields);
}

// Each record's line ends in "\r\n", the last one included, so the result is what a results file
// holding those records contains; an empty list gives empty bytes. The tests use it to seed files
// and to stand for what another program writes.
QByteArray lines(const QStringList &names)
{
    QByteArray bytes;
    for (const QString &name : names)
        bytes += named(name).line() + "\r\n";
    return bytes;
}

// Keeps the records' order, so callers that don't care about order wrap the result in sorted()
// before comparing.
QStringList names(const std::vector<ResultsRecord> &records)
{
    QStringList list;
    for (const ResultsRecord &record : records)
        list << record.field(NameField);
    return list;
}

// Reads the file afresh, apart from any open document, so it shows only what actually reached the
// disk.
QStringList namesOnDisk(const QString &path)
{
    return names(resultsfile::load(path).records);
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Truncates any existing file. It is true only if the open succeeds and the whole buffer is
// written.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// The mask keeps the permission bits plus setuid, setgid and sticky, so a setgid folder compares
// as 02770. The failure value 0xffff lies above 07777, so no masked mode can equal it.
uint modeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? uint(info.st_mode & 07777) : 0xffff;
}

gid_t groupOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_gid : gid_t(-1);
}

QStringList journalsIn(const QString &folder)
{
    // QDir::Hidden also counts journals whose names begin with a dot.
    return QDir(folder).entryList({QStringLiteral("*.journal")}, QDir::Files | QDir::Hidden);
}

} // namespace

// init gives each test function a fresh results folder and a fresh state folder, and cleanup
// removes both, so no test sees another's files, locks or journals.
class TestSharedFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void oneFileByEveryPath_data();
    void oneFileByEveryPath();
    void linkToAFileNotMadeYet();
    void savesNeverOverlap();
    void vanishedRecordsAreNotDeletions_data();
    void vanishedRecordsAreNotDeletions();
    void restoreAsksAboutVanishedRecords();
    void damagedJournalStillRestores_data();
    void damagedJournalStillRestores();
    void journalGoesBesideWhenTheStateFolderFails();
    void leftoversOfAKilledSaveAreRemoved();
    void whatIsMadeTakesTheFoldersAccess_data();
    void whatIsMadeTakesTheFoldersAccess();
    void agesAreToldByTheFileSystemsClock_data();
    void agesAreToldByTheFileSystemsClock();

private:
    // Names with a slash, such as "shared/crvle.cvr", resolve below the test's results folder.
    QString path(const QString &name = QStringLiteral("crvle.cvr")) const { return QDir(m_dir->path()).filePath(name); }

    // m_dir holds the results files, and m_state is the folder that init points XDG_STATE_HOME at.
    // Both are deleted in cleanup, and QTemporaryDir's destructor removes their contents.
    QTemporaryDir *m_dir = nullptr;
    QTemporaryDir *m_state = nullptr;
};

void TestSharedFiles::init()
{
    m_dir = new QTemporaryDir;
    m_state = new QTemporaryDir;
    // This is set before any document exists, so everything written under XDG_STATE_HOME during
    // the test goes into this test's own temporary folder.
    qputenv("XDG_STATE_HOME", QFile::encodeName(m_state->path()));
}

void TestSharedFiles::cleanup()
{
    // The variable is cleared before the folder it names is deleted, so nothing that follows is
    // left pointing at a removed path.
    qunsetenv("XDG_STATE_HOME");
    delete m_state;
    delete m_dir;
}

void TestSharedFiles::oneFileByEveryPath_data()
{
    // An empty link (the third row) means nothing is made in "other", and the alias itself reaches
    // the file through "..".
    QTest::addColumn<QString>("link");   // made in the other folder, pointing at `target`
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("alias");  // what the second program opens, from the other folder
    QTest::addColumn<bool>("fileExists");
    QTest::newRow("link of the same name in another folder")
        << "crvle.cvr" << "../shared/crvle.cvr" << "crvle.cvr" << true;
    // shared/link.cvr is always made, pointing at crvle.cvr, so other/hop.cvr reaches the file
    // through two links.
    QTest::newRow("link to a link") << "hop.cvr" << "../shared/link.cvr" << "hop.cvr" << true;
    QTest::newRow("dot-dot in the path") << QString() << QString() << "../shared/./crvle.cvr" << true;
    // The same layout as the first row, but the file doesn't exist yet, so the links dangle when
    // both documents load.
    QTest::newRow("link to a file not made yet") << "crvle.cvr" << "../shared/crvle.cvr" << "crvle.cvr" << false;
}

void TestSharedFiles::oneFileByEveryPath()
{
    QFETCH(QString, link);
    QFETCH(QString, target);
    QFETCH(QString, alias);
    QFETCH(bool, fileExists);
    QVERIFY(QDir().mkpath(path(QStringLiteral("shared"))));
    QVERIFY(QDir().mkpath(path(QStringLiteral("other"))));
    const QString real = path(QStringLiteral("shared/crvle.cvr"));
    if (fileExists)
        QVERIFY(writeAll(real, lines({"Seed"})));
    // A relative link target resolves against the link's own folder, so this points at
    // shared/crvle.cvr.
    QVERIFY(QFile::link(QStringLiteral("crvle.cvr"), path(QStringLiteral("shared/link.cvr"))));
    if (!link.isEmpty())
        QVERIFY(QFile::link(target, path(QStringLiteral("other/") + link)));
    const QString other = path(QStringLiteral("other/") + alias);

    {
        ResultsDocument first;
        // The first document to load finds no one else holding the file.
        QVERIFY(first.load(real).openElsewhere.empty());
        ResultsDocument second;
        // Each names the other as having it open.
        const std::vector<MarkerHolder> told = second.load(other).openElsewhere;
        QCOMPARE(told.size(), size_t(1));
        // Both documents live in this one process, so the holder that is reported is this
        // workstation.
        QCOMPARE(told[0].host, QSysInfo::machineHostName());
        // The first document learns of the second after it has loaded, because the second opened
        // the same file under another name.
        QCOMPARE(first.openElsewhere().size(), size_t(1));
        QCOMPARE(second.canonicalPath(), first.canonicalPath());

        // Saves through both names merge into the one file, which stays
        // where the links point.
        first.append(named("first"));
        second.append(named("second"));
        // The saves run first, second, first: the third save merges in the second's record, which
        // is why the first document's own records are checked below as well as the disk.
        QVERIFY(!first.save().error.isError());
        QVERIFY(!second.save().error.isError());
        QVERIFY(!first.save().error.isError());
        const QStringList expected = fileExists ? QStringList{"Seed", "first", "second"} : QStringList{"first", "second"};
        QCOMPARE(sorted(namesOnDisk(real)), expected);
        QCOMPARE(sorted(names(first.records())), expected);
        if (!link.isEmpty())
            QVERIFY(QFileInfo(path(QStringLiteral("other/") + link)).isSymLink());
        // After the saves the other folder holds only the link, or nothing. A save through the
        // alias must not replace the link with a plain file or leave temporary or lock files
        // beside it.
        QCOMPARE(QDir(path(QStringLiteral("other"))).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::Dirs
                                                                   | QDir::NoDotAndDotDot),
                 link.isEmpty() ? QStringList() : QStringList{link});

        // Unsaved changes made through one name are offered through the other.
        second.append(named("unsaved"));
    }
    // The second document was destroyed with "unsaved" unsaved. Its journal must be found from the
    // real path even though the change was made through the alias.
    ResultsDocument next;
    next.load(real);
    QCOMPARE(next.recoverableJournals().size(), size_t(1));
    QVERIFY(next.restore(next.recoverableJournals()[0]).restored);
    QVERIFY(names(next.records()).contains(QStringLiteral("unsaved")));
}

void TestSharedFiles::linkToAFileNotMadeYet()
{
    // A link, relative to its folder, in a folder that is itself a link
    // elsewhere: it points where the system says, not where the path's
    // letters would.
    const QDir root(m_dir->path());
    // home/desk is an absolute link to place/desk, and the file's link inside it is relative.
    // Resolved by its letters, home/desk/../shared would mean home/shared, which is the wrong
    // folder; the system resolves it from place/desk to place/shared.
    QVERIFY(root.mkpath(QStringLiteral("place/desk")) && root.mkpath(QStringLiteral("place/shared")));
    QVERIFY(root.mkpath(QStringLiteral("home")));
    QVERIFY(QFile::link(root.filePath(QStringLiteral("place/desk")), root.filePath(QStringLiteral("home/desk"))));
    QVERIFY(QFile::link(QStringLiteral("../shared/crvle.cvr"), root.filePath(QStringLiteral("place/desk/crvle.cvr"))));
    // The folder is made canonical rather than the file, because the file doesn't exist yet. The
    // temporary folder may itself sit behind a link.
    const QString real = QFileInfo(root.filePath(QStringLiteral("place/shared"))).canonicalFilePath()
                         + QStringLiteral("/crvle.cvr");
    QCOMPARE(platform::canonicalPath(root.filePath(QStringLiteral("home/desk/crvle.cvr"))), real);
    QCOMPARE(platform::canonicalPath(root.filePath(QStringLiteral("home/desk/../desk/crvle.cvr"))), real);
    // A save through it makes the file there.
    ResultsDocument document;
    document.load(root.filePath(QStringLiteral("home/desk/crvle.cvr")));
    document.append(named("A"));
    QVERIFY(!document.save().error.isError());
    QCOMPARE(namesOnDisk(real), QStringList{"A"});
    // The save wrote through the link and left it a link.
    QVERIFY(QFileInfo(root.filePath(QStringLiteral("place/desk/crvle.cvr"))).isSymLink());
}

void TestSharedFiles::savesNeverOverlap()
{
    const QString file = path();
    QVERIFY(writeAll(file, lines({"A"})));
    FileError error;
    {
        // While the first lock is held, a second lock on the same file is refused, and its error
        // names this workstation as the one saving.
        SaveLock first(file);
        QVERIFY(first.acquire(1000, &error));
        SaveLock second(file);
        QVERIFY(!second.acquire(200, &error));
        // The message names who is saving.
        QVERIFY2(error.message().contains(QStringLiteral("on workstation %1 has been saving it")
                                              .arg(QSysInfo::machineHostName())),
                 qPrintable(error.message()));
        first.release();
        // Releasing the lock removes the lock file, which is why the second lock can be taken at
        // once afterwards.
        QVERIFY(!QFile::exists(SaveLock::lockFilePath(file)));
        QVERIFY(second.acquire(200, &error));
    }

    // A lock file left by a program that ended (any user's, any mode) is
    // taken over at once, and goes after the save.
    QVERIFY(writeAll(SaveLock::lockFilePath(file), "user=anna\nhost=lab-2\npid=1\n"));
    // The lock file is made readable only by its owner, so taking it over can't depend on writing
    // into the existing file.
    QVERIFY(QFile::setPermissions(SaveLock::lockFilePath(file), QFileDevice::ReadOwner));
    {
        SaveLock taker(file);
        QVERIFY2(taker.acquire(200, &error), qPrintable(error.message()));
    }
    // The lock file the taker took over is gone once the taker is destroyed.
    QVERIFY(!QFile::exists(SaveLock::lockFilePath(file)));

    // No lock file can be made: the lock on the file itself still keeps
    // two saves apart.
    QVERIFY(QDir().mkdir(SaveLock::lockFilePath(file)));
    {
        SaveLock first(file);
        QVERIFY2(first.acquire(1000, &error), qPrintable(error.message()));
        SaveLock second(file);
        QVERIFY(!second.acquire(200, &error));
        first.release();
        QVERIFY(second.acquire(200, &error));
    }
    // Nor the file there to lock: refused, and the folder named.
    const QString missing = path(QStringLiteral("new.cvr"));
    // Here neither the lock file nor the results file can exist. The error names the results
    // folder, m_dir.
    QVERIFY(QDir().mkdir(SaveLock::lockFilePath(missing)));
    SaveLock none(missing);
    QVERIFY(!none.acquire(200, &error));
    QVERIFY2(error.message().contains(QStringLiteral("the folder %1 takes no new file").arg(m_dir->path())),
             qPrintable(error.message()));
    // A document refuses to save there rather than save unlocked.
    ResultsDocument document;
    document.load(missing);
    document.append(named("B"));
    // The save fails, no file is made, and the change stays pending instead of being lost.
    QVERIFY(document.save().error.isError());
    QVERIFY(!QFile::exists(missing));
    QVERIFY(document.hasUnsavedChanges());
}

void TestSharedFiles::vanishedRecordsAreNotDeletions_data()
{
    QTest::addColumn<QByteArray>("onDisk"); // what another program leaves
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QStringList>("kept");    // Yes: keep them
    QTest::addColumn<QStringList>("deleted"); // No: deleted elsewhere
    const QByteArray six = lines({"R1", "R2", "R3", "R4", "R5", "R6"});
    // Every row starts from the six records R1 to R6 plus the user's "mine".
    QTest::newRow("truncated to nothing") << QByteArray() << true
                                          << QStringList{"R1", "R2", "R3", "R4", "R5", "R6", "mine"}
                                          << QStringList{"mine"};
    QTest::newRow("replaced by another file")
        << lines({"X1", "X2"}) << true << QStringList{"R1", "R2", "R3", "R4", "R5", "R6", "X1", "X2", "mine"}
        << QStringList{"X1", "X2", "mine"};
    // The six lines are about the same length, so size/4 falls inside the second line; the next
    // "\r\n" ends R2, and the +2 keeps that line end. The file is left with R1 and R2, so four
    // records vanish.
    QTest::newRow("cut off after two records") << six.left(six.indexOf("\r\n", six.size() / 4) + 2) << true
                                      << QStringList{"R1", "R2", "R3", "R4", "R5", "R6", "mine"}
                                      << QStringList{"R1", "R2", "mine"};
    // Only two of the six records vanish. The save goes ahead without asking, and the missing
    // records count as deleted.
    QTest::newRow("two of six deleted elsewhere: no question")
        << lines({"R1", "R3", "R5", "R6"}) << false << QStringList{"R1", "R3", "R5", "R6", "mine"} << QStringList();
}

void TestSharedFiles::vanishedRecordsAreNotDeletions()
{
    QFETCH(QByteArray, onDisk);
    QFETCH(bool, asked);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, deleted);
    // Each row is tried with both answers. A row that never asks runs only with Keep, since no
    // answer is used and its kept list is the expected result.
    for (const ResultsDocument::Vanished answer : {ResultsDocument::Vanished::Keep, ResultsDocument::Vanished::Delete}) {
        if (!asked && answer == ResultsDocument::Vanished::Delete)
            continue;
        // The file is rewritten each pass so that the Delete pass starts from the same six
        // records.
        QVERIFY(writeAll(path(), lines({"R1", "R2", "R3", "R4", "R5", "R6"})));
        ResultsDocument document;
        document.load(path());
        document.append(named("mine"));
        // This overwrite comes after load and before save, standing for another program writing
        // the file in the meantime.
        QVERIFY(writeAll(path(), onDisk));
        const ResultsDocument::Saved first = document.save();
        QVERIFY(!first.error.isError());
        QCOMPARE(first.needsDecision, asked);
        if (asked) {
            // Nothing written until the user answers.
            QCOMPARE(first.baseCount, 6);
            QVERIFY(first.vanished > 3);
            // The file still holds exactly what the other program left.
            QCOMPARE(readAll(path()), onDisk);
            QVERIFY(document.hasUnsavedChanges());
            const ResultsDocument::Saved second = document.save(answer);
            QVERIFY(!second.error.isError());
            QVERIFY(!second.needsDecision);
        }
        const QStringList expected = answer == ResultsDocument::Vanished::Keep ? kept : deleted;
        QCOMPARE(sorted(namesOnDisk(path())), sorted(expected));
        QCOMPARE(sorted(names(document.records())), sorted(expected));
    }
}

// The first document is destroyed with "lost" unsaved, which leaves a journal. The file is then
// emptied, so all three records it was based on have vanished.
void TestSharedFiles::restoreAsksAboutVanishedRecords()
{
    QVERIFY(writeAll(path(), lines({"R1", "R2", "R3"})));
    {
        ResultsDocument crashed;
        crashed.load(path());
        crashed.append(named("lost"));
    }
    QVERIFY(writeAll(path(), QByteArray()));
    ResultsDocument next;
    next.load(path());
    const QString journal = next.recoverableJournals().at(0);
    const ResultsDocument::Restored asked = next.restore(journal);
    QVERIFY(asked.needsDecision);
    // Until the user answers, nothing is restored and the journal stays on disk.
    QVERIFY(!asked.restored);
    QCOMPARE(asked.vanished, 3);
    QVERIFY(QFile::exists(journal));
    QVERIFY(next.restore(journal, ResultsDocument::Vanished::Keep).restored);
    // Keep brings the three vanished records back, in their order, followed by the journal's
    // change.
    QCOMPARE(names(next.records()), QStringList({"R1", "R2", "R3", "lost"}));
}

void TestSharedFiles::damagedJournalStillRestores_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("savedOverSince"); // another program saved the file after the crash
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("first line garbled") << "magic" << false << QStringList{"A", "one", "two"};
    QTest::newRow("path line garbled") << "path" << false << QStringList{"A", "one", "two"};
    QTest::newRow("header cut down to its changes") << "header" << false << QStringList{"A", "one", "two"};
    QTest::newRow("copy of the file lost, file unchanged") << "base" << false << QStringList{"A", "one", "two"};
    // Without the base nothing counts as deleted: B, deleted among the
    // changes, comes back rather than anything being lost.
    QTest::newRow("copy of the file damaged, file saved over since")
        << "base" << true << QStringList{"A", "B", "one", "theirs", "two"};
    QTest::newRow("header and copy damaged, a snapshot in the changes")
        << "header+base+snapshot" << true << QStringList{"A", "B", "one", "theirs", "two"};
}

void TestSharedFiles::damagedJournalStillRestores()
{
    QFETCH(QString, damage);
    QFETCH(bool, savedOverSince);
    QFETCH(QStringList, expected);
    QVERIFY(writeAll(path(), lines({"A", "B"})));
    QString journal;
    {
        ResultsDocument crashed;
        crashed.load(path());
        crashed.append(named("one"));
        // Index 1 is B, since A and B were the records loaded.
        crashed.remove(1); // B
        crashed.append(named("two"));
        QVERIFY(crashed.journalOnDisk());
        journal = QDir(RecoveryJournal::folder()).filePath(journalsIn(RecoveryJournal::folder()).value(0));
    }
    QByteArray bytes = readAll(journal);
    if (damage == QLatin1String("magic"))
        bytes[3] = 'X';
    if (damage == QLatin1String("path"))
        bytes.replace("\npath ", "\npXth !");
    if (damage.startsWith(QLatin1String("header")))
        bytes = bytes.mid(bytes.indexOf("changes\n") + 8);
    if (damage.contains(QLatin1String("snapshot"))) {
        // A snapshot as first change, as a journal that moved on has.
        bytes.prepend("T 2\n" + named("A").line().toBase64() + '\n' + named("B").line().toBase64() + '\n');
    }
    QVERIFY(writeAll(journal, bytes));
    if (damage.contains(QLatin1String("base"))) {
        if (savedOverSince)
            QVERIFY(writeAll(RecoveryJournal::basePath(journal), "CORVALE BASE 1 99 ff\nA\tB"));
        else
            QVERIFY(QFile::remove(RecoveryJournal::basePath(journal)));
    }
    // Another program's save adds "theirs" after the crash, so the base the journal was made from
    // no longer matches the file.
    if (savedOverSince)
        QVERIFY(writeAll(path(), lines({"A", "B", "theirs"})));

    ResultsDocument next;
    next.load(path());
    const std::vector<QString> found = next.recoverableJournals();
    QCOMPARE(found.size(), size_t(1));
    const ResultsDocument::Restored restored = next.restore(found[0]);
    // The reason for a failed restore is printed with the failure.
    QVERIFY2(restored.restored, qPrintable(restored.problem));
    QCOMPARE(sorted(names(next.records())), sorted(expected));
    // What was damaged is said, and the journal kept aside for a person.
    if (damage != QLatin1String("base") || savedOverSince) {
        QVERIFY(!restored.problem.isEmpty());
        QVERIFY(QFile::exists(restored.keptAs));
    }
    // A restored journal, damaged or not, is no longer offered; a damaged one survives only at
    // keptAs.
    QCOMPARE(next.recoverableJournals().size(), size_t(0));
}

void TestSharedFiles::journalGoesBesideWhenTheStateFolderFails()
{
    const QString state = path(QStringLiteral("state"));
    QVERIFY(QDir().mkpath(state));
    // SmallDisk gives the state folder a small file system of its own, so fill() can use up its
    // space quickly.
    testaccounts::SmallDisk disk(state, QStringLiteral("128k"));
    QVERIFY2(disk.mounted(), qPrintable(disk.why()));
    qputenv("XDG_STATE_HOME", QFile::encodeName(state));
    QVERIFY(writeAll(path(), lines({"A"})));
    // The beside folder is derived from the canonical path of the results file.
    const QString beside = RecoveryJournal::besideFolder(platform::canonicalPath(path()));

    // Full from the start.
    testaccounts::fill(state);
    {
        ResultsDocument crashed;
        crashed.load(path());
        // The spy counts journalFailed signals; none may come, because the journal must go beside
        // the file instead.
        QSignalSpy failed(&crashed, &ResultsDocument::journalFailed);
        crashed.append(named("one"));
        QCOMPARE(failed.size(), 0);
        QCOMPARE(journalsIn(beside).size(), 1);
        // The user's own folder in the shared one, for the user alone here.
        QCOMPARE(modeOf(beside), 0700u);
    }
    {
        ResultsDocument next;
        next.load(path());
        QCOMPARE(next.recoverableJournals().size(), size_t(1));
        QVERIFY(next.restore(next.recoverableJournals()[0]).restored);
        QCOMPARE(names(next.records()), QStringList({"A", "one"}));
        QVERIFY(!next.save().error.isError());
    }
    // Saving the restored changes removes their journal.
    QCOMPARE(journalsIn(beside), QStringList());

    // Full part way: the journal moves beside, with every change so far.
    QVERIFY(QFile::remove(QDir(state).filePath(QStringLiteral("filler"))));
    QStringList expected{"A", "one"};
    {
        ResultsDocument crashed;
        crashed.load(path());
        QSignalSpy failed(&crashed, &ResultsDocument::journalFailed);
        crashed.remove(0);
        expected.removeFirst();
        QCOMPARE(journalsIn(RecoveryJournal::folder()).size(), 1);
        QVERIFY(crashed.journalOnDisk());
        testaccounts::fill(state);
        // Until the journal's last page is full.
        for (int i = 0; journalsIn(beside).isEmpty() && i < 1000; ++i) {
            crashed.append(named(QStringLiteral("record %1").arg(i)));
            expected << QStringLiteral("record %1").arg(i);
        }
        QCOMPARE(failed.size(), 0);
        // The journal was moved, not copied: the state folder holds none.
        QCOMPARE(journalsIn(RecoveryJournal::folder()).size(), 0);
        QCOMPARE(journalsIn(beside).size(), 1);
        // A change made after the move must also be in the journal beside the file.
        crashed.append(named("last"));
        expected << QStringLiteral("last");
    }
    ResultsDocument next;
    next.load(path());
    QCOMPARE(next.recoverableJournals().size(), size_t(1));
    QVERIFY(next.restore(next.recoverableJournals()[0]).restored);
    // The restore gives every change, in order: A's removal, each numbered record, then "last".
    QCOMPARE(names(next.records()), expected);
    qunsetenv("XDG_STATE_HOME");
}

void TestSharedFiles::leftoversOfAKilledSaveAreRemoved()
{
    QVERIFY(writeAll(path(), lines({"A"})));
    const QString left = path(QStringLiteral("crvle.cvr.tmp-AbC123"));
    const QString writing = path(QStringLiteral("crvle.cvr.tmp-XyZ789"));
    const QString notOurs = path(QStringLiteral("crvle.cvr.tmp-notours"));
    for (const QString &name : {left, writing, notOurs})
        QVERIFY(writeAll(name, lines({"A", "half"})));
    // Another program writing it this moment holds it.
    QFile held(writing);
    QVERIFY(held.open(QIODevice::ReadOnly));
    // flock locks taken through separate opens conflict even within one process, so while this
    // lock is held the document sees the file as being written.
    QCOMPARE(::flock(held.handle(), LOCK_EX | LOCK_NB), 0);

    ResultsDocument document;
    // Loading removes the unheld leftover, spares the locked one, and leaves the third alone.
    document.load(path());
    QVERIFY(!QFile::exists(left));
    QVERIFY(QFile::exists(writing));
    QVERIFY(QFile::exists(notOurs));
    held.close();
    // The leftover is made again, after the lock was released, to show that saving clears
    // leftovers too.
    QVERIFY(writeAll(left, "again"));
    document.append(named("B"));
    QVERIFY(!document.save().error.isError());
    QVERIFY(!QFile::exists(left));
    QVERIFY(!QFile::exists(writing));
    // Only files are listed: after the save just the results file and the one temporary file never
    // touched remain.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList({"crvle.cvr", "crvle.cvr.tmp-notours"}));
}

void TestSharedFiles::whatIsMadeTakesTheFoldersAccess_data()
{
    QTest::addColumn<uint>("folderMode");
    QTest::addColumn<uint>("fileMode");      // patient details
    QTest::addColumn<uint>("otherMode");     // pick lists, lock entries
    QTest::addColumn<uint>("subfolderMode"); // the lock folder
    // A shared folder: the group's, whatever the umask (022 here); in a
    // user's own folder patient details are the user's alone, the rest as
    // the umask says.
    QTest::newRow("shared folder (group, chmod 2770)") << 02770u << 0660u << 0660u << 02770u;
    QTest::newRow("a user's own folder") << 0755u << 0600u << 0644u << 0755u;
}

void TestSharedFiles::whatIsMadeTakesTheFoldersAccess()
{
    QFETCH(uint, folderMode);
    QFETCH(uint, fileMode);
    QFETCH(uint, otherMode);
    QFETCH(uint, subfolderMode);
    // Whatever the user's umask.
    const mode_t umaskBefore = ::umask(022);
    const QString folder = path(QStringLiteral("shared"));
    QVERIFY(QDir().mkdir(folder));
    // A group that is not the account's own.
    const gid_t group = 100;
    QCOMPARE(::chown(QFile::encodeName(folder).constData(), uid_t(-1), group), 0);
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)), 0);
    const QString file = QDir(folder).filePath(QStringLiteral("crvle.cvr"));
    {
        ResultsDocument document;
        document.load(file);
        // Loading alone makes the lock folder, with one entry in it.
        QCOMPARE(modeOf(file + QStringLiteral(".lock")), subfolderMode);
        const QStringList entries = QDir(file + QStringLiteral(".lock")).entryList(QDir::Files);
        QCOMPARE(entries.size(), 1);
        QCOMPARE(modeOf(file + QStringLiteral(".lock/") + entries[0]), otherMode);
        document.append(named("A"));
        QVERIFY(!document.save().error.isError());
        QCOMPARE(modeOf(file), fileMode);
        // Save As over another file keeps a copy of it as it was.
        const QString other = QDir(folder).filePath(QStringLiteral("other.cvr"));
        QVERIFY(!document.saveAs(other).error.isError());
        QCOMPARE(modeOf(other), fileMode);
        // Saving back over the file keeps the earlier file as crvle.cvr.bak, with the same access
        // as the file.
        QVERIFY(!document.saveAs(file).error.isError());
        QCOMPARE(modeOf(file + QStringLiteral(".bak")), fileMode);
        QCOMPARE(modeOf(file), fileMode);
    }
    const QString words = QDir(folder).filePath(QString::fromLatin1(wordlist::SourceFileName));
    QVERIFY(!wordlist::saveMerged(words, WordList::fromTexts({QStringLiteral("Ward 1")}), QByteArray()).isError());
    QCOMPARE(modeOf(words), otherMode);
    // Only the shared row has the group-write bit: 02770 & 020 is nonzero, while 0755 & 020 is 0.
    // In that row everything made in the folder carries group 100.
    if (folderMode & 020) {
        for (const QString &made : QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
            QCOMPARE(groupOf(QDir(folder).filePath(made)), group);
    }
    // A file already there keeps its own access when saved over.
    QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    {
        ResultsDocument document;
        document.load(file);
        document.append(named("B"));
        QVERIFY(!document.save().error.isError());
    }
    QCOMPARE(modeOf(file), 0640u);
    ::umask(umaskBefore);
}

void TestSharedFiles::agesAreToldByTheFileSystemsClock_data()
{
    // Modification times of this program's own entry (just refreshed: the
    // file system's "now") and of another workstation's, in seconds from
    // this workstation's clock.
    QTest::addColumn<int>("own");
    QTest::addColumn<int>("other");
    QTest::addColumn<bool>("stale");
    QTest::newRow("both just refreshed") << 0 << 0 << false;
    // The file server's clock six minutes behind this workstation's: the
    // other entry looks old by this clock, and is not.
    QTest::newRow("server clock six minutes behind") << -360 << -360 << false;
    // Here the other entry is 30 seconds older than this program's own, and the server's clock
    // sets both, so it still counts as live.
    QTest::newRow("server clock six minutes ahead") << 360 << 330 << false;
    // The other entry is 600 seconds older than this program's own entry, counted by the server's
    // times, so it is stale.
    QTest::newRow("silent for ten minutes by the server's clock") << -360 << -960 << true;
}

void TestSharedFiles::agesAreToldByTheFileSystemsClock()
{
    QFETCH(int, own);
    QFETCH(int, other);
    QFETCH(bool, stale);
    const QString folder = path(QStringLiteral("crvle.cvr.lock"));
    QVERIFY(QDir().mkdir(folder));
    MarkerHolder lab2;
    lab2.user = QStringLiteral("anna");
    lab2.host = QStringLiteral("lab-2");
    lab2.pid = 4242;
    lab2.since = QDateTime::currentDateTimeUtc();
    MarkerHolder self = OpenMarker::self();
    const QString ownEntry = QDir(folder).filePath(QStringLiteral("self"));
    const QString otherEntry = QDir(folder).filePath(QStringLiteral("lab-2.4242.1"));
    QVERIFY(writeAll(ownEntry, formatMarker(self)));
    QVERIFY(writeAll(otherEntry, formatMarker(lab2)));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Both modification times are set from one "now" plus their offsets, so only the gap between
    // the two entries and their distance from this workstation's clock differ from row to row.
    for (const auto &[entry, offset] : {std::pair{ownEntry, own}, std::pair{otherEntry, other}}) {
        QFile file(entry);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(now.addSecs(offset), QFileDevice::FileModificationTime));
    }
    // A stale other entry is dropped from the result and deleted from the lock folder.
    const std::vector<MarkerHolder> live = liveHolders(folder, ownEntry);
    QCOMPARE(live.empty(), stale);
    QCOMPARE(QFile::exists(otherEntry), !stale);
    // Without an entry of its own a program cannot tell, and removes nothing.
    QVERIFY(writeAll(otherEntry, formatMarker(lab2)));
    {
        QFile file(otherEntry);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(now.addSecs(-3600), QFileDevice::FileModificationTime));
    }
    // Called with no entry of its own, it removes nothing, even though the other entry is an hour
    // old.
    liveHolders(folder);
    QVERIFY(QFile::exists(otherEntry));
}

QTEST_GUILESS_MAIN(TestSharedFiles)
#include "tst_sharedfiles.moc"
