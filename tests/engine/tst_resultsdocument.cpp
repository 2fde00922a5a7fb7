// The open results file: saving merged with what others wrote, the lock
// file that names who has it open, the journal that brings unsaved
// changes back after a crash, safety copies, and the announcements of
// every change.

#include "engine/results/resultsdocument.h"
#include "statehome.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Builds a record whose fields are all empty except the system id and the name, so every check
// here can tell records apart by name alone through names().
ResultsRecord named(const QString &name)
{
    QStringList fields(ResultsFieldCount, QString());
    fields[SysIdField] = QStringLiteral("Q7R");
    fields[NameField] = name;
    return ResultsRecord::fromFields(fields);
}

// The bytes a save is expected to put on disk for one record: its line followed by CR LF. File
// contents are compared against several of these joined in file order.
QByteArray lineOf(const QString &name)
{
    return named(name).line() + "\r\n";
}

// Walks the records in their current order and joins their names with single spaces, so an
// expected order such as "A C2 theirs mine" compares as one string.
QString names(const ResultsDocument &document)
{
    QStringList list;
    for (const ResultsRecord &record : document.records())
        list << record.field(NameField);
    return list.join(QLatin1Char(' '));
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// True only when the file opened and every byte was written. Callers wrap it in QVERIFY, so a
// setup write that falls short stops the test at once.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A process id that runs no process now.
qint64 deadPid()
{
    QProcess process;
    // Starts a process that exits straight away and waits for it, so any id it was given no longer
    // names a running process when the caller uses it.
    process.start(QStringLiteral("true"), {});
    process.waitForFinished();
    return process.processId() > 0 ? process.processId() : 999999;
}

} // namespace

// Each slot runs between init and cleanup, so each one starts with an empty folder for results
// files and an empty state home for journals.
class TestResultsDocument : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void saveMergesWithWhatOthersWrote();
    void saveWithoutChangesElsewhereWritesWhatIsHere();
    void fileGoneFromDiskIsWrittenAsItIsHere();
    void changeFlagAndAnnouncements();
    void journalBringsEveryKindOfChangeBack();
    void restoreMergesWithTheFileAsItIsNow();
    void damagedJournalRestoresWhatCanBeRead();
    void journalLineThatASaveWouldBreakIsNotRestored_data();
    void journalLineThatASaveWouldBreakIsNotRestored();
    void journalOfARunningProgramIsNotOffered();
    void journalGoesBesideTheFileWithoutAStateFolder();
    void noThenCancelKeepsTheJournalTrue();
    void changesAlreadySavedAreNotRestoredTwice();
    void failedSaveLeavesTheChangesToRestore();
    void crashAfterARestoreRestoresOnce();
    void savingOrDiscardingRemovesTheJournal();
    void markerNamesWhoHasTheFileOpen();
    void staleMarkerIsTakenOver_data();
    void staleMarkerIsTakenOver();
    void newAndSaveAsKeepTheOldFile();

private:
    // Every file a test uses lives in the per-test folder. The default name is the results file
    // most tests open; other names give sibling files such as moved copies, backups and a second
    // document.
    QString path(const char *name = "crvle.cvr") const { return QDir(m_dir->path()).filePath(QString::fromLatin1(name)); }
    QString journalOfACrashAfterTwoAppends() const;

    QTemporaryDir *m_dir = nullptr;
    QTemporaryDir *m_state = nullptr;
    QByteArray m_previousState;
};

void TestResultsDocument::init()
{
    m_dir = new QTemporaryDir;
    m_state = new QTemporaryDir;
    // Points the state home at a fresh folder, so RecoveryJournal::folder() is empty when each
    // test starts and journals left by an earlier test are never offered as recoverable.
    m_previousState = statehome::set(m_state->path());
}

void TestResultsDocument::cleanup()
{
    // The state home is given back before the folders are deleted, so it never points into a
    // folder that no longer exists.
    statehome::restore(m_previousState);
    delete m_state;
    delete m_dir;
}

// Two documents work on one file, each changing it differently. The one that saves second must
// keep both sets of changes and count what came from the other.
void TestResultsDocument::saveMergesWithWhatOthersWrote()
{
    QVERIFY(writeAll(path(), lineOf("A") + lineOf("B") + lineOf("C")));
    ResultsDocument here;
    ResultsDocument there;
    here.load(path());
    there.load(path());

    here.append(named("mine"));
    here.remove(1);             // B
    // After its append, there holds A B C theirs, so index 2 below is C.
    there.append(named("theirs"));
    there.replace(2, named("C2")); // C
    QVERIFY(!there.save().error.isError());

    // Worked through: the disk now reads A B C2 theirs, while here removed B and appended mine.
    // The replacement of C counts as one record gone elsewhere, and C2 with theirs as two arrived
    // from elsewhere. Records from disk keep their disk order and the local append follows them.
    const ResultsDocument::Saved saved = here.save();
    QVERIFY(!saved.error.isError());
    QVERIFY(saved.merged);
    QCOMPARE(saved.fromElsewhere, 2);
    QCOMPARE(saved.goneElsewhere, 1);
    QCOMPARE(names(here), QStringLiteral("A C2 theirs mine"));
    QCOMPARE(readAll(path()), lineOf("A") + lineOf("C2") + lineOf("theirs") + lineOf("mine"));
    QVERIFY(!here.hasUnsavedChanges());

    // The other one merges the deletion made here at its next save.
    there.append(named("later"));
    // there still lists B, which here deleted and saved. Merging at this save drops B and takes in
    // mine, with later appended at the end.
    QVERIFY(!there.save().error.isError());
    QCOMPARE(names(there), QStringLiteral("A C2 theirs mine later"));
}

// A move with nobody else writing in between: the save does not merge and writes the local order
// as it stands.
void TestResultsDocument::saveWithoutChangesElsewhereWritesWhatIsHere()
{
    QVERIFY(writeAll(path(), lineOf("A") + lineOf("B")));
    ResultsDocument document;
    document.load(path());
    // The identity holds the SHA-256 and the size of the file as last read; a non-empty hash shows
    // that load filled it in.
    const QByteArray hash = document.diskIdentity().sha256;
    QVERIFY(!hash.isEmpty());
    document.move(1, 0);
    const ResultsDocument::Saved saved = document.save();
    QVERIFY(!saved.merged);
    QCOMPARE(readAll(path()), lineOf("B") + lineOf("A"));
    // The identity follows what was written.
    QVERIFY(document.diskIdentity().sha256 != hash);
    QCOMPARE(document.diskIdentity().size, qint64(readAll(path()).size()));
}

// The file is renamed away before saving. With nothing at the path to merge with, the save creates
// the file again from the local records and reports no error.
void TestResultsDocument::fileGoneFromDiskIsWrittenAsItIsHere()
{
    QVERIFY(writeAll(path(), lineOf("A") + lineOf("B")));
    ResultsDocument document;
    document.load(path());
    document.append(named("C"));
    QVERIFY(QFile::rename(path(), path("moved.cvr")));
    const ResultsDocument::Saved saved = document.save();
    QVERIFY(!saved.error.isError());
    QCOMPARE(readAll(path()), lineOf("A") + lineOf("B") + lineOf("C"));
}

// changedStateChanged fires when the unsaved flag flips, not on each edit: once when the insert
// makes the document dirty and once when the save makes it clean. The count is therefore 2,
// although a move happened in between.
void TestResultsDocument::changeFlagAndAnnouncements()
{
    QVERIFY(writeAll(path(), lineOf("A") + lineOf("B")));
    ResultsDocument document;
    QSignalSpy changed(&document, &ResultsDocument::changedStateChanged);
    QSignalSpy aboutToInsert(&document, &ResultsDocument::aboutToInsert);
    QSignalSpy inserted(&document, &ResultsDocument::inserted);
    QSignalSpy aboutToMove(&document, &ResultsDocument::aboutToMove);
    document.load(path());
    QVERIFY(!document.hasUnsavedChanges());
    document.insert(1, named("X"));
    QCOMPARE(aboutToInsert.size(), 1);
    QCOMPARE(inserted.takeFirst().at(0).toInt(), 1);
    QVERIFY(document.hasUnsavedChanges());
    QCOMPARE(changed.size(), 1);
    // The insert turned A B into A X B; moving row 0 to row 2 gives X B A, and aboutToMove reports
    // the pair (0, 2).
    document.move(0, 2);
    QCOMPARE(aboutToMove.takeFirst(), QVariantList({0, 2}));
    QCOMPARE(names(document), QStringLiteral("X B A"));
    document.move(1, 1); // no move at all
    QCOMPARE(aboutToMove.size(), 0);
    QVERIFY(!document.save().error.isError());
    QVERIFY(!document.hasUnsavedChanges());
    QCOMPARE(changed.size(), 2);
}

// Six edits, one of each kind (append, insert, replace, remove, move, reorder), are left unsaved
// when the document is destroyed. They must come back from the journal in the same order, with the
// same result.
void TestResultsDocument::journalBringsEveryKindOfChangeBack()
{
    QVERIFY(writeAll(path(), lineOf("A") + lineOf("B") + lineOf("C") + lineOf("D")));
    QString before;
    {
        ResultsDocument crashed;
        crashed.load(path());
        crashed.append(named("E"));
        crashed.insert(0, named("first"));
        // Worked through: appending E gives A B C D E and inserting first at 0 gives first A B C D
        // E, so index 2 is B. After the replace, index 3 is C.
        crashed.replace(2, named("B2"));
        crashed.remove(3);         // C
        // With C removed the list is first A B2 D E, so row 4 is E and it moves to row 1.
        crashed.move(4, 1);        // E
        crashed.reorder({4, 3, 2, 1, 0});
        before = names(crashed);
        QCOMPARE(crashed.recoverableJournals().size(), size_t(0)); // its own is held
        // Patient details: for the user's eyes only.
#ifndef Q_OS_WIN // there an access list keeps others out, which Qt's permissions do not show
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                                | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                | QFileDevice::WriteOther | QFileDevice::ExeOther;
        for (const QString &folder : {RecoveryJournal::folder(), QFileInfo(RecoveryJournal::folder()).path()})
            QCOMPARE(QFileInfo(folder).permissions() & others, QFileDevice::Permissions());
#endif
        // Gone without a save or a word: as a crash leaves it.
    }
    // No save happened, so the file holds exactly what the test wrote; the changes exist only in
    // the journal.
    QCOMPARE(readAll(path()), lineOf("A") + lineOf("B") + lineOf("C") + lineOf("D"));

    ResultsDocument next;
    next.load(path());
    const std::vector<QString> journals = next.recoverableJournals();
    QCOMPARE(journals.size(), size_t(1));
    // The crashed document's journal is the only one for this file. Restoring it reports one
    // change per edit made.
    const ResultsDocument::Restored restored = next.restore(journals[0]);
    QVERIFY(restored.restored);
    QCOMPARE(restored.changes, 6);
    QVERIFY2(restored.problem.isEmpty(), qPrintable(restored.problem));
    QCOMPARE(names(next), before);
    // Back as unsaved changes, in a journal of this program's own that took
    // the old one's place: held, so not offered to anyone else, and gone
    // with the save.
    QVERIFY(next.hasUnsavedChanges());
    // The old journal is gone and exactly one journal file remains, held by next, which is why
    // recoverableJournals finds none.
    QVERIFY(!QFile::exists(journals[0]));
    const QDir folder(RecoveryJournal::folder());
    QCOMPARE(folder.entryList({QStringLiteral("*.journal")}).size(), 1);
    QCOMPARE(next.recoverableJournals().size(), size_t(0));
    QVERIFY(!next.save().error.isError());
    QCOMPARE(names(next), before);
    // After the save the folder holds no files at all, so nothing the journal kept beside it
    // remains either.
    QCOMPARE(folder.entryList(QDir::Files), QStringList());
}

// The crash leaves a removal of A and an append, and then another writer adds theirs. Replaying
// against the file as it is now gives B theirs lost: the removal still applies and the local
// append comes after their record.
void TestResultsDocument::restoreMergesWithTheFileAsItIsNow()
{
    QVERIFY(writeAll(path(), lineOf("A") + lineOf("B")));
    {
        ResultsDocument crashed;
        crashed.load(path());
        crashed.append(named("lost"));
        crashed.remove(0);
    }
    // Meanwhile another workstation saved.
    QVERIFY(writeAll(path(), lineOf("A") + lineOf("B") + lineOf("theirs")));

    ResultsDocument next;
    next.load(path());
    const std::vector<QString> journals = next.recoverableJournals();
    QCOMPARE(journals.size(), size_t(1));
    QVERIFY(next.restore(journals[0]).restored);
    QCOMPARE(names(next), QStringLiteral("B theirs lost"));
    QVERIFY(!next.save().error.isError());
    QCOMPARE(readAll(path()), lineOf("B") + lineOf("theirs") + lineOf("lost"));
}

// "A" on disk, "one" and "two" appended by a program that then crashed:
// its journal, the only one; empty when there is not exactly one.
QString TestResultsDocument::journalOfACrashAfterTwoAppends() const
{
    if (!writeAll(path(), lineOf("A")))
        return QString();
    {
        ResultsDocument crashed;
        crashed.load(path());
        crashed.append(named("one"));
        crashed.append(named("two"));
    }
    const QDir folder(RecoveryJournal::folder());
    const QStringList files = folder.entryList({QStringLiteral("*.journal")});
    return files.size() == 1 ? folder.filePath(files[0]) : QString();
}

void TestResultsDocument::journalLineThatASaveWouldBreakIsNotRestored_data()
{
    QTest::addColumn<QByteArray>("line");

    // The system id followed by thirteen tabs, a complete line of empty fields. Joined by a line
    // feed, two of these form one journal entry that a save would write as two records.
    const QByteArray whole = QByteArray("Q7R") + QByteArray(13, '\t');
    QTest::newRow("end-of-file mark") << QByteArray("Q7R\t\t\t\t\t\t\ttwo\x1a\t\t\t\t\t\t");
    QTest::newRow("carriage return") << QByteArray("Q7R\t\t\t\t\t\t\ttwo\rthree\t\t\t\t\t\t");
    QTest::newRow("line feed ending a whole record") << whole + '\n' + whole;
}

// A journal damaged into a record a save would split or end (records after
// it hidden past an end-of-file mark): restored up to it, and said.
void TestResultsDocument::journalLineThatASaveWouldBreakIsNotRestored()
{
    QFETCH(QByteArray, line);
    const QString journal = journalOfACrashAfterTwoAppends();
    QVERIFY(!journal.isEmpty());
    QByteArray bytes = readAll(journal);
    // The last entry that begins with A and a space is the second append, the one for two. Its
    // payload starts three bytes after the line feed.
    const qsizetype last = bytes.lastIndexOf("\nA ");
    QVERIFY(last > 0);
    // Keeps everything up to that payload, puts the row's line in base64 in its place, and keeps
    // the rest from the entry's own line feed on, so only that one entry is damaged.
    bytes = bytes.left(last + 3) + line.toBase64() + bytes.mid(bytes.indexOf('\n', last + 1));
    QVERIFY(writeAll(journal, bytes));

    ResultsDocument next;
    next.load(path());
    const ResultsDocument::Restored restored = next.restore(journal);
    QVERIFY(restored.restored);
    QVERIFY(!restored.problem.isEmpty());
    // The first append comes back and the damaged one does not, while restored.problem says why.
    QCOMPARE(names(next), QStringLiteral("A one"));
    QVERIFY(!next.save().error.isError());
    QCOMPARE(readAll(path()), lineOf("A") + lineOf("one"));
}

void TestResultsDocument::damagedJournalRestoresWhatCanBeRead()
{
    const QString journal = journalOfACrashAfterTwoAppends();
    QVERIFY(!journal.isEmpty());
    // A power cut in the middle of the last change: half a line.
    QByteArray bytes = readAll(journal);
    QVERIFY(bytes.endsWith('\n'));
    // Cuts the trailing line feed and the six bytes before it, so the last entry is incomplete.
    bytes.chop(7);
    QVERIFY(writeAll(journal, bytes));

    ResultsDocument next;
    next.load(path());
    const ResultsDocument::Restored restored = next.restore(journal);
    QVERIFY(restored.restored);
    QCOMPARE(names(next), QStringLiteral("A one"));
    // The damaged journal is kept for a person to look at, not offered again.
    QVERIFY(!restored.problem.isEmpty());
    QCOMPARE(restored.keptAs, journal + QStringLiteral(".damaged"));
    QVERIFY(QFile::exists(restored.keptAs));
    QCOMPARE(next.recoverableJournals().size(), size_t(0));

    // Not a journal at all: nothing restored, nothing changed, said why.
    const QString bogus = QDir(RecoveryJournal::folder()).filePath(recoveryKey(path()) + QStringLiteral("-x.journal"));
    // Named with the recovery key of this file, so it counts as a journal of this file, but its
    // content is not a journal.
    QVERIFY(writeAll(bogus, "something else\n"));
    const ResultsDocument::Restored refused = next.restore(bogus);
    QVERIFY(!refused.restored);
    QVERIFY(!refused.problem.isEmpty());
    QCOMPARE(refused.keptAs, bogus + QStringLiteral(".damaged"));
    QVERIFY(QFile::exists(refused.keptAs));
    QCOMPARE(names(next), QStringLiteral("A one"));
}

// A journal whose document is still alive is held. It is offered neither to a second document on
// the same file nor to a document on another file.
void TestResultsDocument::journalOfARunningProgramIsNotOffered()
{
    QVERIFY(writeAll(path(), lineOf("A")));
    ResultsDocument running;
    running.load(path());
    running.append(named("busy"));
    ResultsDocument other;
    other.load(path());
    QCOMPARE(other.recoverableJournals().size(), size_t(0));
    // Nor the journal of another file.
    ResultsDocument elsewhere;
    QVERIFY(writeAll(path("other.cvr"), lineOf("Z")));
    elsewhere.load(path("other.cvr"));
    QCOMPARE(elsewhere.recoverableJournals().size(), size_t(0));
}

void TestResultsDocument::journalGoesBesideTheFileWithoutAStateFolder()
{
    // No folder can be made below a file.
    QVERIFY(writeAll(path("not-a-folder"), "x"));
    // Uses a regular file as the state home. No folder can be made below it, so the journal must
    // go to RecoveryJournal::besideFolder(path()) instead.
    statehome::set(path("not-a-folder"));
    QVERIFY(writeAll(path(), lineOf("A")));
    {
        ResultsDocument crashed;
        crashed.load(path());
        QSignalSpy failed(&crashed, &ResultsDocument::journalFailed);
        crashed.append(named("kept beside"));
        // journalFailed must not fire; if it does, its first argument is printed as the reason.
        QVERIFY2(failed.isEmpty(), failed.isEmpty() ? "" : qPrintable(failed.first().first().toString()));
        QCOMPARE(QDir(RecoveryJournal::besideFolder(path())).entryList({QStringLiteral("*.journal")},
                                                                       QDir::Files | QDir::Hidden).size(),
                 1);
    }
    ResultsDocument next;
    next.load(path());
    const std::vector<QString> journals = next.recoverableJournals();
    QCOMPARE(journals.size(), size_t(1));
    QVERIFY(next.restore(journals[0]).restored);
    QCOMPARE(names(next), QStringLiteral("A kept beside"));
}

// discardChanges leaves the insert in the document here. The journal must therefore still record
// it, along with the removal that follows.
void TestResultsDocument::noThenCancelKeepsTheJournalTrue()
{
    QVERIFY(writeAll(path(), lineOf("R1") + lineOf("R2") + lineOf("R3") + lineOf("R4")));
    {
        ResultsDocument crashed;
        crashed.load(path());
        crashed.insert(0, named("N1"));
        // No in the save question, then the file dialog is cancelled: the
        // changes stay, and so must their journal.
        crashed.discardChanges();
        // After the insert the list is N1 R1 R2 R3 R4, so index 2 is R2.
        crashed.remove(2); // R2
        QCOMPARE(names(crashed), QStringLiteral("N1 R1 R3 R4"));
    }
    ResultsDocument next;
    next.load(path());
    const std::vector<QString> journals = next.recoverableJournals();
    QCOMPARE(journals.size(), size_t(1));
    QVERIFY(next.restore(journals[0]).restored);
    QCOMPARE(names(next), QStringLiteral("N1 R1 R3 R4"));
}

void TestResultsDocument::changesAlreadySavedAreNotRestoredTwice()
{
    QVERIFY(writeAll(path(), lineOf("A")));
    const QDir journals(RecoveryJournal::folder());
    QString copy;
    {
        ResultsDocument document;
        document.load(path());
        document.append(named("saved once"));
        // What a crash right after writing the file leaves: the journal,
        // its last entry the save of that file.
        const QString journal = journals.filePath(journals.entryList({QStringLiteral("*.journal")}).value(0));
        // A copy of the journal taken before the save, standing for one a crash left behind. The
        // save below removes the original but not this copy.
        copy = QString(journal).replace(QStringLiteral(".journal"), QStringLiteral("-left.journal"));
        QVERIFY(QFile::copy(journal, copy));
        QVERIFY(document.journalOnDisk());
        // Each journal has a companion file at RecoveryJournal::basePath, which is copied along so
        // the copy is complete.
        QVERIFY(QFile::copy(RecoveryJournal::basePath(journal), RecoveryJournal::basePath(copy)));
        QVERIFY(!document.save().error.isError());
        QFile left(copy);
        QVERIFY(left.open(QIODevice::Append));
        // Appends a W entry carrying the SHA-256 of the file just saved, in hex, as the last
        // entry: the save of that file.
        left.write("W " + QCryptographicHash::hash(readAll(path()), QCryptographicHash::Sha256).toHex() + "\n");
    }
    const QByteArray saved = readAll(path());
    // The first round restores the copy against the file as saved. The second uses the same
    // journal after another writer has added theirs. Both must be recognised as already saved.
    for (const bool savedOverSince : {false, true}) {
        const QString left = savedOverSince ? copy + QStringLiteral(".again.journal") : copy;
        if (savedOverSince) {
            // The same journal, and another program saved after the crash.
            QVERIFY(writeAll(path(), saved + lineOf("theirs")));
            QVERIFY(QFile::copy(copy + QStringLiteral(".kept"), left));
            QVERIFY(QFile::copy(RecoveryJournal::basePath(copy + QStringLiteral(".kept")), RecoveryJournal::basePath(left)));
        } else {
            // A spare kept under .kept, because restoring removes the journal it restores.
            QVERIFY(QFile::copy(copy, copy + QStringLiteral(".kept")));
            QVERIFY(QFile::copy(RecoveryJournal::basePath(copy), RecoveryJournal::basePath(copy + QStringLiteral(".kept"))));
        }
        ResultsDocument next;
        next.load(path());
        QCOMPARE(next.recoverableJournals(), std::vector<QString>{left});
        QString why;
        // RecoveryJournal::read parses the journal and alreadySaved judges it against the loaded
        // document; why receives a reason if reading fails.
        QVERIFY(next.alreadySaved(*RecoveryJournal::read(left, &why)));
        const ResultsDocument::Restored restored = next.restore(left);
        QVERIFY(restored.alreadySaved);
        QVERIFY(!restored.restored);
        // Nothing is replayed: the document shows the file as loaded, including the other writer's
        // record in the second round.
        QCOMPARE(names(next), savedOverSince ? QStringLiteral("A saved once theirs") : QStringLiteral("A saved once"));
        QVERIFY(!QFile::exists(left));
        QVERIFY(!next.hasUnsavedChanges());
    }

    // The save went through and was marked so, but the journal could not be
    // removed; since then the record was deleted elsewhere. It stays deleted.
    const QString marked = copy + QStringLiteral(".marked.journal");
    // The same journal with a V entry added, while the file is set back to A alone, as if saved
    // once had been deleted elsewhere.
    QVERIFY(QFile::copy(copy + QStringLiteral(".kept"), marked));
    QVERIFY(QFile::copy(RecoveryJournal::basePath(copy + QStringLiteral(".kept")), RecoveryJournal::basePath(marked)));
    {
        QFile file(marked);
        QVERIFY(file.open(QIODevice::Append));
        file.write("V \n");
    }
    QVERIFY(writeAll(path(), lineOf("A")));
    ResultsDocument after;
    after.load(path());
    QCOMPARE(after.recoverableJournals(), std::vector<QString>{marked});
    // Recognised as already saved, so saved once is not brought back and the deletion made
    // elsewhere stands.
    QVERIFY(after.restore(marked).alreadySaved);
    QCOMPARE(names(after), QStringLiteral("A"));
}

// The only change is a reorder, and its save fails. The journal must then not count as saved, and
// restoring it must bring the new order back.
void TestResultsDocument::failedSaveLeavesTheChangesToRestore()
{
    QVERIFY(writeAll(path(), lineOf("B") + lineOf("A")));
    {
        ResultsDocument crashed;
        crashed.load(path());
        crashed.reorder({1, 0}); // a sort is the only change
        // The save fails (a folder in the file's place), then the crash.
        QVERIFY(QFile::rename(path(), path("away.cvr")));
        QVERIFY(QDir().mkdir(path()));
        QVERIFY(crashed.save().error.isError());
    }
    QVERIFY(QDir().rmdir(path()));
    QVERIFY(QFile::rename(path("away.cvr"), path()));
    ResultsDocument next;
    next.load(path());
    const std::vector<QString> journals = next.recoverableJournals();
    QCOMPARE(journals.size(), size_t(1));
    QString why;
    // alreadySaved is false because no save of these changes reached the file.
    QVERIFY(!next.alreadySaved(*RecoveryJournal::read(journals[0], &why)));
    QVERIFY(next.restore(journals[0]).restored);
    QCOMPARE(names(next), QStringLiteral("A B"));
}

// A restored document that crashes again leaves one journal. It carries the restored changes and
// any made after them, so each round finds exactly one journal and nothing is applied twice.
void TestResultsDocument::crashAfterARestoreRestoresOnce()
{
    QVERIFY(writeAll(path(), lineOf("A")));
    {
        ResultsDocument crashed;
        crashed.load(path());
        crashed.append(named("X"));
    }
    // Round 0 restores and crashes at once. Round 1 restores the same change, then adds Y before
    // crashing.
    for (int round = 0; round < 2; ++round) {
        // Restored, then a crash again before any save.
        ResultsDocument next;
        next.load(path());
        const std::vector<QString> journals = next.recoverableJournals();
        QCOMPARE(journals.size(), size_t(1));
        QVERIFY(next.restore(journals[0]).restored);
        QCOMPARE(names(next), QStringLiteral("A X"));
        if (round == 1)
            next.append(named("Y"));
    }
    ResultsDocument last;
    last.load(path());
    QCOMPARE(last.recoverableJournals().size(), size_t(1));
    QVERIFY(last.restore(last.recoverableJournals()[0]).restored);
    QCOMPARE(names(last), QStringLiteral("A X Y"));
}

// The journal appears with the first unsaved change, goes away with a save, and appears again with
// the next change. It is gone once the document that discarded its changes is destroyed.
void TestResultsDocument::savingOrDiscardingRemovesTheJournal()
{
    QVERIFY(writeAll(path(), lineOf("A")));
    const QDir journals(RecoveryJournal::folder());
    {
        ResultsDocument document;
        document.load(path());
        document.append(named("saved"));
        QCOMPARE(journals.entryList({QStringLiteral("*.journal")}).size(), 1);
        QVERIFY(!document.save().error.isError());
        QCOMPARE(journals.entryList({QStringLiteral("*.journal")}).size(), 0);
        document.append(named("given up"));
        QCOMPARE(journals.entryList({QStringLiteral("*.journal")}).size(), 1);
        // No in the save question: the journal goes with the document.
        document.discardChanges();
    }
    QCOMPARE(journals.entryList({QStringLiteral("*.journal")}).size(), 0);
    ResultsDocument next;
    next.load(path());
    QCOMPARE(next.recoverableJournals().size(), size_t(0));
    QCOMPARE(names(next), QStringLiteral("A saved"));
}

void TestResultsDocument::markerNamesWhoHasTheFileOpen()
{
    QVERIFY(writeAll(path(), lineOf("A")));
    // The marker is a folder beside the file, with one entry per document that holds the file
    // open. Entries may be hidden files.
    const QString marker = OpenMarker::markerPath(path());
    auto entries = [&] { return QDir(marker).entryList(QDir::Files | QDir::Hidden); };
    {
        ResultsDocument first;
        QVERIFY(first.load(path()).openElsewhere.empty());
        QCOMPARE(entries().size(), 1);
        // parseMarker reads an entry back into its holder: host, process id, user, program and the
        // time it was opened.
        const std::optional<MarkerHolder> holder = parseMarker(readAll(QDir(marker).filePath(entries()[0])));
        QVERIFY(holder);
        QCOMPARE(holder->host, QSysInfo::machineHostName());
        QCOMPARE(holder->pid, QCoreApplication::applicationPid());
        QVERIFY(!holder->user.isEmpty());
        QCOMPARE(holder->program, QStringLiteral("Corvale 2009"));
        QVERIFY(qAbs(holder->since.secsTo(QDateTime::currentDateTimeUtc())) < 60);

        // The second one is told, and opens it all the same.
        auto second = std::make_unique<ResultsDocument>();
        const ResultsDocument::Opened opened = second->load(path());
        QCOMPARE(opened.openElsewhere.size(), size_t(1));
        QCOMPARE(opened.openElsewhere[0].pid, holder->pid);
        QCOMPARE(names(*second), QStringLiteral("A"));

        // Another workstation has it open too; the first one closes: the
        // next to open it still hears of both that remain.
        MarkerHolder lab2;
        lab2.user = QStringLiteral("anna");
        lab2.host = QStringLiteral("lab-2");
        lab2.program = QStringLiteral("Corvale 2009");
        lab2.pid = 4242;
        lab2.since = QDateTime::currentDateTimeUtc().addSecs(-600);
        QVERIFY(writeAll(QDir(marker).filePath(QStringLiteral("lab-2.4242")), formatMarker(lab2)));
        // Loading another file releases the first document's entry on this file. The second
        // document still holds its own.
        first.load(path("other.cvr"));
        ResultsDocument third;
        const std::vector<MarkerHolder> others = third.load(path()).openElsewhere;
        QCOMPARE(others.size(), size_t(2));
        QCOMPARE(others[0].user, QStringLiteral("anna")); // earliest first
        // The remaining real holder is the second document of this process.
        QCOMPARE(others[1].pid, QCoreApplication::applicationPid());
        // The made-up entry is removed by hand, since no document owns it. Once second and third
        // are destroyed, the folder can go.
        QVERIFY(QFile::remove(QDir(marker).filePath(QStringLiteral("lab-2.4242"))));
    }
    // All closed: the lock folder has gone.
    QVERIFY(!QFileInfo::exists(marker));
}

// Three holders left behind: a process on this workstation that no longer runs, and one on another
// workstation whose entry was touched 30 seconds ago or an hour ago.
void TestResultsDocument::staleMarkerIsTakenOver_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<qint64>("pid");
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<bool>("stale");
    const QString here = QSysInfo::machineHostName();
    QTest::newRow("crashed on this workstation") << here << deadPid() << 0 << true;
    QTest::newRow("another workstation, refreshed") << "lab-2" << qint64(4242) << 30 << false;
    // Every row gives the same opening time, two hours back, so only the entry's modification time
    // separates the refreshed holder from the silent one.
    QTest::newRow("another workstation, silent for an hour") << "lab-2" << qint64(4242) << 3600 << true;
}

void TestResultsDocument::staleMarkerIsTakenOver()
{
    QFETCH(QString, host);
    QFETCH(qint64, pid);
    QFETCH(int, ageSeconds);
    QFETCH(bool, stale);
    QVERIFY(writeAll(path(), lineOf("A")));
    MarkerHolder left;
    left.user = QStringLiteral("anna");
    left.host = host;
    left.program = QStringLiteral("Corvale 2009");
    left.pid = pid;
    left.since = QDateTime::currentDateTimeUtc().addSecs(-7200);
    const QString marker = OpenMarker::markerPath(path());
    QVERIFY(QDir().mkdir(marker));
    const QString entry = QDir(marker).filePath(QStringLiteral("%1.%2.1").arg(host).arg(pid));
    QVERIFY(writeAll(entry, formatMarker(left)));
    {
        QFile file(entry);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Moves the entry's modification time ageSeconds into the past.
        QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
    }
    ResultsDocument document;
    const ResultsDocument::Opened opened = document.load(path());
    // A stale entry is not reported and is removed from the folder. A live one stays and is
    // reported with its user.
    QCOMPARE(opened.openElsewhere.empty(), stale);
    QCOMPARE(QFile::exists(entry), !stale);
    if (!stale)
        QCOMPARE(opened.openElsewhere[0].user, QStringLiteral("anna"));
}

void TestResultsDocument::newAndSaveAsKeepTheOldFile()
{
    QVERIFY(writeAll(path("old.cvr"), lineOf("old")));
    FileError error;
    // Moving keeps the old file under .bak. With .bak taken, the next backup becomes .2.bak and
    // the first is left untouched.
    QCOMPARE(keepAsBackup(path("old.cvr"), BackupMode::Move, &error), path("old.cvr.bak"));
    QVERIFY(!error.isError());
    QVERIFY(!QFile::exists(path("old.cvr")));
    QVERIFY(writeAll(path("old.cvr"), lineOf("newer")));
    QCOMPARE(keepAsBackup(path("old.cvr"), BackupMode::Move, &error), path("old.cvr.2.bak"));
    QCOMPARE(readAll(path("old.cvr.bak")), lineOf("old"));
    QCOMPARE(readAll(path("old.cvr.2.bak")), lineOf("newer"));
    // A file that does not exist gives an empty path and no error.
    QVERIFY(keepAsBackup(path("none.cvr"), BackupMode::Move, &error).isEmpty());
    QVERIFY(!error.isError());

    // Save As over another file keeps a copy of it, then replaces it.
    QVERIFY(writeAll(path(), lineOf("A")));
    QVERIFY(writeAll(path("target.cvr"), lineOf("T")));
    ResultsDocument document;
    document.load(path());
    // Save As over an existing file: its content goes to target.cvr.bak, then the document's
    // records replace it and the document's path becomes the target.
    QVERIFY(!document.saveAs(path("target.cvr")).error.isError());
    QCOMPARE(document.path(), path("target.cvr"));
    QCOMPARE(readAll(path("target.cvr")), lineOf("A"));
    QCOMPARE(readAll(path("target.cvr.bak")), lineOf("T"));
    // From then on saves merge with that file as usual.
    document.append(named("B"));
    QVERIFY(!document.save().error.isError());
    QCOMPARE(readAll(path("target.cvr")), lineOf("A") + lineOf("B"));
    // Ordinary saves after that make no further backup.
    QVERIFY(!QFile::exists(path("target.cvr.2.bak")));
}

QTEST_GUILESS_MAIN(TestResultsDocument)
#include "tst_resultsdocument.moc"
