// The laboratory archive from the window: the entries the record commands
// and saves leave (SQLite and PostgreSQL, a server out of reach), Find in
// Archive, Recall and Print from it.

#include "app/cvunit1.h"
#include "archivefixture.h"
#include "fixtures.h"
#include "mllplistener.h"
#include "privatepostgres.h"
#include "scripteddialogs.h"
#include "toolrunner.h"

#include "engine/archive/archivestore.h"
#include "engine/archive/archivewriter.h"
#include "engine/archive/identificationentry.h"
#include "engine/entry/testresult.h"
#include "engine/report/reportinput.h"
#include "engine/report/reportjson.h"
#include "ui/archive/archivecontroller.h"
#include "ui/archive/archiveentrymodel.h"
#include "ui/archive/findarchiveform.h"
#include "ui/details/detailspage.h"
#include "ui/lis/liscontroller.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Answer = UserDialogs::Answer;
using Kind = ScriptedDialogs::Kind;
using archive::Action;

// System S6B (6 tests, one "?" allowed) is chosen at start-up; S4A is the other.
DataSetSource sixTests(double firstPercent)
{
    // Data set for S6B with three organisms over six tests. Only Gamma six's first percentage
    // varies, so sixTests(99) matches what writeFixture writes, while sixTests(90) rewrites the
    // S6B data files with different content, and the digest recorded in earlier entries no longer
    // matches them.
    DataSetSource b = fixtures::source(QStringLiteral("S6B"), 6);
    fixtures::addOrganism(&b, QStringLiteral("Gamma six"), {firstPercent, 99, 1, 1, 1, 1});
    fixtures::addOrganism(&b, QStringLiteral("Delta six"), {1, 1, 99, 99, 1, 1});
    fixtures::addOrganism(&b, QStringLiteral("Epsilon six"), {50, 50, 50, 50, 50, 50});
    return b;
}

// Writes both systems' data files and a fresh crvle.ini. Any archive section is appended to the
// end of the ini as given, so a test that calls this again after init replaces the whole ini,
// including its archive settings.
void writeFixture(const QString &dir, const QString &archiveSection = QString())
{
    DataSetSource a = fixtures::source(QStringLiteral("S4A"), 4);
    fixtures::addOrganism(&a, QStringLiteral("Alpha four"), {99, 1, 1, 1});
    fixtures::addOrganism(&a, QStringLiteral("Beta four"), {1, 99, 1, 1});
    QVERIFY(fixtures::writeDataFiles(dir, a));
    QVERIFY(fixtures::writeDataFiles(dir, sixTests(99)));
    const QString ini = fixtures::captionsSection()
                        + fixtures::systemSection(1, 1, QStringLiteral("S4A"), QStringLiteral("S4A"), 4, 1,
                                                  QStringLiteral("Four"))
                        + fixtures::plainSection(2, 1, QStringLiteral("&More"))
                        + fixtures::systemSection(3, 2, QStringLiteral("S6B"), QStringLiteral("S6B"), 6, 1,
                                                  QStringLiteral("Six"))
                        + archiveSection;
    QVERIFY(fixtures::writeText(QDir(dir).filePath(QStringLiteral("crvle.ini")), ini.toUtf8()));
}

// Keeps the archive's order, so comparing the list checks both which commands left entries and the
// order they came in.
QStringList actionNames(const std::vector<archive::Entry> &entries)
{
    QStringList names;
    for (const archive::Entry &entry : entries)
        names << archive::actionName(entry.action);
    return names;
}

// A column of `corvale-tool archive search`'s table, top to bottom.
QStringList searchColumn(const ToolRun &run, const QString &heading)
{
    // The first line is the tab-separated heading row and gives the column's index. value()
    // returns an empty string for a missing cell, so a blank cell such as the Name of a save
    // compares as "". Example: heading "Action\tName" and row "save\t" give "" for Name.
    const QStringList lines = run.lines();
    if (lines.isEmpty())
        return {};
    const int column = lines.first().split(QLatin1Char('\t')).indexOf(heading);
    QStringList cells;
    for (const QString &line : lines.mid(1))
        cells << line.split(QLatin1Char('\t')).value(column);
    return cells;
}

// Find searches in a thread of its own: a click starts the search, and the
// list follows when the archive has answered.
void search(FindArchiveForm *find)
{
    // QTRY keeps the event loop running while it waits, so the answer from the search thread can
    // reach the form within the 20 seconds.
    find->searchButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!find->searching(), 20000);
}

// Another program holding the SQLite archive (a long write, a backup tool
// that locks it): neither reading nor writing gets through until unlock().
class ArchiveLock
{
public:
    // A UUID in the connection name keeps each lock's connection separate in Qt's registry.
    // SQLite's BEGIN EXCLUSIVE takes the file's exclusive lock. locked() is true only if both the
    // open and the BEGIN succeeded.
    explicit ArchiveLock(const QString &path) : m_name(QStringLiteral("lock-") + QUuid::createUuid().toString())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        m_locked = db.open() && QSqlQuery(db).exec(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    ~ArchiveLock() { unlock(); }
    bool locked() const { return m_locked; }
    // Can be called more than once: the name is cleared after the first call, so the destructor's
    // call does nothing once a test has unlocked by hand.
    void unlock()
    {
        if (m_name.isEmpty())
            return;
        {
            // The handle lives in its own block so that it is destroyed before removeDatabase; Qt
            // expects no handle to a connection to remain when it is removed. Passing false
            // fetches the connection without opening it again.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            // Ending the transaction releases the exclusive lock, and other connections can then
            // read and write.
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
        m_name.clear();
    }

private:
    QString m_name;
    bool m_locked = false;
};

} // namespace

// Each test slot runs between init() and cleanup(), so every test starts with new temporary
// folders, new scripted dialogs and no form.
class TestArchiveWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void commandsLeaveChainedEntries();
    void declinedOrFailedCommandsLeaveNone_data();
    void declinedOrFailedCommandsLeaveNone();
    void savingOnTheQuestionLeavesASave();
    void unusableSectionIsToldOnceAndTheWorkGoesOn();
    void postgresqlArchiveTakesTheEntries();
    void unreachableServerKeepsEntriesUntilItIsBack();
    void closingLeavesWaitingEntriesForTheNextStart();
    void findRecallsTheIdentificationAndDetails();
    void recallTellsWhatItCannotDo_data();
    void recallTellsWhatItCannotDo();
    void findSearchesAndSaysWhatItFound_data();
    void findSearchesAndSaysWhatItFound();
    void findNamesAnArchiveItCannotRead_data();
    void findNamesAnArchiveItCannotRead();
    void printFromFindPrintsTheReportOfThen();
    void printIsIssuedUnderAReportNumber();
    void entryThatDoesNotVerifyIsShownAndRefused();
    void closingWithALockedArchiveKeepsItsPromise_data();
    void closingWithALockedArchiveKeepsItsPromise();
    void findWithALockedArchiveLeavesTheWindowAnswering();
    void closingAsksWhileEntriesAreInMemoryOnly();

private:
    void makeForm();
    // The SQLite archive file in the fixture folder. Some tests check that it is absent, replace
    // it with bytes that are not a database, or lock it.
    QString archivePath() const { return QDir(m_dir->path()).filePath(QString::fromLatin1(archive::SqliteFileName)); }
    // The archive's entries, oldest first, once everything waiting was delivered.
    std::vector<archive::Entry> entries(const archive::Settings &settings);
    std::vector<archive::Entry> entries();
    // An identification with a "?" and details of a patient, then Append answered Yes.
    void appendPatient(const QString &accession, const QString &name);
    // Looks an action up by its object name, the name the form gives it.
    QAction *action(const char *name) const { return m_form->findChild<QAction *>(QString::fromLatin1(name)); }
    // Index of the form's main tab page; 0 after a recall in these tests.
    int page() const { return m_form->findChild<QTabWidget *>(QStringLiteral("TabbedNotebook1"))->currentIndex(); }
    FindArchiveForm *openFind();

    // Owned by the test and freed in cleanup(); m_form stays null until a test calls makeForm, so
    // each test can rewrite the fixture first.
    QTemporaryDir *m_dir = nullptr;
    QTemporaryDir *m_state = nullptr;
    ScriptedDialogs *m_dialogs = nullptr;
    TForm1 *m_form = nullptr;
};

// XDG_STATE_HOME is set before any form exists, so the program's workstation state, including its
// queue of waiting entries, goes into a temporary folder of this test's own.
// closingAsksWhileEntriesAreInMemoryOnly relies on this.
void TestArchiveWindow::init()
{
    m_state = new QTemporaryDir;
    qputenv("XDG_STATE_HOME", QFile::encodeName(m_state->path()));
    m_dir = new QTemporaryDir;
    writeFixture(m_dir->path());
    m_dialogs = new ScriptedDialogs;
}

// The form is deleted first, so whatever it does while closing still finds the scripted dialogs
// and the fixture folder. The environment variable is removed before its folder.
void TestArchiveWindow::cleanup()
{
    delete m_form;
    m_form = nullptr;
    delete m_dialogs;
    delete m_dir;
    qunsetenv("XDG_STATE_HOME");
    delete m_state;
}

// The form opens on the fixture folder, so it reads the crvle.ini and data files the test wrote
// last.
void TestArchiveWindow::makeForm()
{
    m_form = new TForm1(m_dir->path());
    m_form->createSortForm();
}

// Delivery is awaited only while a form exists. After a form is deleted, the archive is read as it
// stands, which is how tests check what closing left behind. A failed read logs the error and
// returns an empty list, so the failure shows up in the next size or name comparison.
std::vector<archive::Entry> TestArchiveWindow::entries(const archive::Settings &settings)
{
    if (m_form)
        m_form->archiveController()->writer()->waitForDelivery(10000);
    archive::Store store(settings);
    archive::Query query;
    query.newestFirst = false;
    QString error;
    const std::optional<std::vector<archive::Entry>> found = store.search(query, &error);
    if (!found)
        qWarning("%s", qPrintable(error));
    return found.value_or(std::vector<archive::Entry>());
}

// Reads the archive that the fixture's crvle.ini names: the SQLite file by default, or the
// PostgreSQL server when a test has written that section.
std::vector<archive::Entry> TestArchiveWindow::entries()
{
    return entries(archive::readSettings(m_dir->path()).settings);
}

// Each key is typed into the test grid in turn. The single Yes queued on the dialogs answers
// Append's question, so each call adds one record and one "append" entry.
void TestArchiveWindow::appendPatient(const QString &accession, const QString &name)
{
    // + ? - + - -: the second test indeterminate.
    for (QChar key : QStringLiteral("+?-+--"))
        m_form->TestsGridKeyPress(key, true);
    m_form->details()->setFromRecord(QStringLiteral("6/12/2026"), accession, name, QStringLiteral("Urine"),
                                     QStringLiteral("Ward 7"), {QStringLiteral("first note"), QString(),
                                                                QStringLiteral("third"), QString()});
    m_dialogs->answers = {Answer::Yes};
    m_form->Append1Click();
}

// Find is opened through the menu action, the way a user opens it; the controller keeps the form
// it opened.
FindArchiveForm *TestArchiveWindow::openFind()
{
    action("FindinArchive1")->trigger();
    return m_form->archiveController()->findForm();
}

void TestArchiveWindow::commandsLeaveChainedEntries()
{
    // Runs every record command once, then a save, so the archive should hold exactly five entries
    // in that order. The fields of record 0 are kept after each step to compare with the archive.
    makeForm();
    appendPatient(QStringLiteral("AC1"), QStringLiteral("First"));
    const QStringList appended = m_form->results().record(0).fields();
    // Insert with an accession of AC0: afterwards record 0 is the inserted one and is selected, so
    // Replace and Delete act on it.
    m_form->details()->setFromRecord(QStringLiteral("7/12/2026"), QStringLiteral("AC0"), QStringLiteral("Zeroth"),
                                     QString(), QString(), {});
    m_dialogs->answers = {Answer::Yes};
    m_form->Insert1Click();
    const QStringList inserted = m_form->results().record(0).fields();
    QCOMPARE(m_form->selectedRecordRow(), 0);
    // Replace acts on selected row 0, the inserted record, so the replace entry's previousRecord
    // must be the inserted record.
    m_form->details()->setFromRecord(QStringLiteral("7/12/2026"), QStringLiteral("AC1"), QStringLiteral("Firstly"),
                                     QString(), QString(), {});
    m_dialogs->answers = {Answer::Yes};
    m_form->Replace1Click();
    const QStringList replaced = m_form->results().record(0).fields();
    m_dialogs->answers = {Answer::Yes};
    // Delete removes the replaced record: its entry carries that record as both record and
    // previousRecord, and no report.
    m_form->Delete1Click();
    // Two records minus one deletion leave one, which is why the save entry counts 1 saved record.
    QVERIFY(m_form->Save1Click());
    QCOMPARE(m_dialogs->texts(Kind::Warning), QStringList());
    QCOMPARE(m_dialogs->texts(Kind::Error), QStringList());

    const std::vector<archive::Entry> found = entries();
    QCOMPARE(actionNames(found), QStringList({"append", "insert", "replace", "delete", "save"}));
    const QString results = QDir(m_dir->path()).filePath(QStringLiteral("crvle.cvr"));
    for (const archive::Entry &entry : found)
        QCOMPARE(QFileInfo(entry.resultsPath).canonicalFilePath(), QFileInfo(results).canonicalFilePath());
    QCOMPARE(found[0].record, appended);
    QCOMPARE(found[0].previousRecord, QStringList());
    QCOMPARE(found[0].testResults, QStringLiteral("+?-+--"));
    QCOMPARE(found[0].systemId, QStringLiteral("S6B"));
    // The digest is taken of the S6B data files now, the same files that were in use at the
    // append.
    QCOMPARE(found[0].dataDigest, archive::dataFilesDigest(m_dir->path(), QStringLiteral("S6B")));
    QVERIFY(!found[0].report.isEmpty());
    QCOMPARE(found[1].record, inserted);
    QCOMPARE(found[1].previousRecord, QStringList());
    QCOMPARE(found[2].record, replaced);
    QCOMPARE(found[2].previousRecord, inserted);
    QCOMPARE(found[3].record, replaced);
    QCOMPARE(found[3].previousRecord, replaced);
    QVERIFY(found[3].report.isEmpty());
    QCOMPARE(found[4].savedRecords, 1);
    // A save is recorded by the SHA-256 of the file bytes on disk, in hex.
    QCOMPARE(found[4].savedFileDigest,
             QString::fromLatin1(QCryptographicHash::hash(fixtures::readBytes(results), QCryptographicHash::Sha256)
                                     .toHex()));

    archive::Store store(archive::readSettings(m_dir->path()).settings);
    QString error;
    // The archive's own verification must accept all five entries, one per command.
    const archive::Verification verification = store.verify(&error);
    QVERIFY2(verification.intact, qPrintable(error + verification.problem));
    QCOMPARE(verification.verified, 5);

    // The same archive as the command-line companion reads it.
    ToolRun run = runTool({QStringLiteral("archive"), QStringLiteral("search"), QStringLiteral("--dir"), m_dir->path()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // The tool lists newest first, the reverse of entries(). The save carries no record, so its
    // Name is blank, and the delete and replace both show the replaced name.
    QCOMPARE(searchColumn(run, QStringLiteral("Action")), QStringList({"save", "delete", "replace", "insert", "append"}));
    QCOMPARE(searchColumn(run, QStringLiteral("Name")),
             QStringList({"", "Firstly", "Firstly", "Zeroth", "First"}));
    run = runTool({QStringLiteral("archive"), QStringLiteral("verify"), QStringLiteral("--dir"), m_dir->path()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
}

// Four commands times No and Cancel make eight rows, plus one save that cannot be written, nine in
// all.
void TestArchiveWindow::declinedOrFailedCommandsLeaveNone_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("answer");
    for (const char *command : {"Append1", "Insert1", "Replace1", "Delete1"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 No").arg(command))) << command << int(Answer::No);
        QTest::newRow(qPrintable(QStringLiteral("%1 Cancel").arg(command))) << command << int(Answer::Cancel);
    }
    // The file is replaced by a folder: the save cannot go through.
    QTest::newRow("failed save") << "Save1" << int(Answer::Yes);
}

void TestArchiveWindow::declinedOrFailedCommandsLeaveNone()
{
    QFETCH(QString, command);
    QFETCH(int, answer);
    makeForm();
    // The append gives Replace and Delete a record to act on and is the one entry expected at the
    // end.
    appendPatient(QStringLiteral("AC1"), QStringLiteral("First"));
    QCOMPARE(entries().size(), size_t(1));
    if (command == QLatin1String("Save1")) {
        const QString path = QDir(m_dir->path()).filePath(QStringLiteral("crvle.cvr"));
        // With a folder under the results file's name, the save fails even though Yes was
        // answered.
        QFile::remove(path);
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("crvle.cvr")));
    }
    m_dialogs->answers = {Answer(answer)};
    // The command is triggered through its QAction, looked up by object name, as the menu would
    // trigger it.
    m_form->findChild<QAction *>(command)->trigger();
    // Neither a declined command nor a failed save adds an entry or changes the single record.
    QCOMPARE(actionNames(entries()), QStringList({"append"}));
    QCOMPARE(m_form->results().count(), 1);
}

void TestArchiveWindow::savingOnTheQuestionLeavesASave()
{
    makeForm();
    appendPatient(QStringLiteral("AC1"), QStringLiteral("First"));
    m_dialogs->answers = {Answer::Yes};
    // The Yes answers the save question, so the check both saves and leaves a "save" entry after
    // the append.
    QVERIFY(m_form->ConfirmSaveChanges());
    QCOMPARE(actionNames(entries()), QStringList({"append", "save"}));
    // A save keeps the file as written, nothing of what is on show.
    const archive::Entry saved = entries()[1];
    QCOMPARE(saved.savedRecords, 1);
    // 64 hex characters, the length of a SHA-256 digest.
    QCOMPARE(saved.savedFileDigest.size(), 64);
    QCOMPARE(saved.record, QStringList());
    QCOMPARE(saved.systemId, QString());
    QCOMPARE(saved.testResults, QString());
    QCOMPARE(saved.report, QByteArray());
    // Find lists it as a save; Recall and Print refuse it.
    FindArchiveForm *find = openFind();
    search(find);
    // Newest first, so row 0 is the save and row 1 the append.
    QCOMPARE(find->entriesModel()->count(), 2);
    QCOMPARE(find->entriesModel()->index(0, ArchiveEntryModel::Action).data().toString(), QStringLiteral("save"));
    m_dialogs->clear();
    // Recall returns false for a save. Print opens no print dialog, and each of the two refusals
    // shows one warning.
    QVERIFY(!m_form->archiveController()->recall(find->entriesModel()->entry(0)));
    m_form->archiveController()->print(find->entriesModel()->entry(0));
    QCOMPARE(m_dialogs->printDialogs, 0);
    const QStringList told = m_dialogs->texts(Kind::Warning);
    QCOMPARE(told.size(), 2);
    QVERIFY2(told[0].contains(QStringLiteral("is a save of the results file")), qPrintable(told[0]));
    // Nothing changed since: no question, no save.
    QVERIFY(m_form->ConfirmSaveChanges());
    QCOMPARE(entries().size(), size_t(2));
}

void TestArchiveWindow::unusableSectionIsToldOnceAndTheWorkGoesOn()
{
    // An archive section with a driver value the program rejects, written before the form opens.
    writeFixture(m_dir->path(), QStringLiteral("[Archive]\r\nDriver=oracle\r\n"));
    makeForm();
    const QStringList warnings = m_dialogs->texts(Kind::Warning);
    // The one warning at start-up names both the file and the key at fault.
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings[0].contains(QStringLiteral("crvle.ini")) && warnings[0].contains(QStringLiteral("Driver")),
             qPrintable(warnings[0]));
    m_dialogs->clear();
    appendPatient(QStringLiteral("AC1"), QStringLiteral("First"));
    QVERIFY(m_form->Save1Click());
    QCOMPARE(m_form->results().count(), 1);
    // After that warning, appending and saving go on with no further dialogs, and no SQLite file
    // is made in place of the configured archive.
    QCOMPARE(m_dialogs->texts(Kind::Warning), QStringList());
    QVERIFY(!QFile::exists(archivePath()));
    // The entries wait on this workstation until the section is put right.
    QVERIFY(!m_form->archiveController()->writer()->waitForDelivery(10000));
    QCOMPARE(m_form->archiveController()->writer()->waitingCount(), 2);
}

void TestArchiveWindow::postgresqlArchiveTakesTheEntries()
{
    PrivatePostgres server;
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    QVERIFY2(server.createDatabase(QStringLiteral("lab"), &error), qPrintable(error));
    // The server's archive section goes into crvle.ini, so the form, entries() and the tool all
    // use PostgreSQL.
    writeFixture(m_dir->path(), server.archiveSection(QStringLiteral("lab")));
    makeForm();
    // No dialog at all at start-up with a reachable server.
    QCOMPARE(m_dialogs->shown.size(), 0);
    appendPatient(QStringLiteral("AC7"), QStringLiteral("Seventh"));
    QVERIFY(m_form->Save1Click());
    QVERIFY(m_form->archiveController()->writer()->waitForDelivery(10000));
    // The entries went to the server only; no SQLite file was made beside it.
    QVERIFY(!QFile::exists(archivePath()));

    ToolRun run = runTool({QStringLiteral("archive"), QStringLiteral("search"), QStringLiteral("--dir"), m_dir->path()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(searchColumn(run, QStringLiteral("Action")), QStringList({"save", "append"}));
    // The save has no record, so its accession and test results are blank.
    QCOMPARE(searchColumn(run, QStringLiteral("Spec Num")), QStringList({"", "AC7"}));
    QCOMPARE(searchColumn(run, QStringLiteral("Test Results")), QStringList({"", "+?-+--"}));
    run = runTool({QStringLiteral("archive"), QStringLiteral("verify"), QStringLiteral("--dir"), m_dir->path()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
}

void TestArchiveWindow::unreachableServerKeepsEntriesUntilItIsBack()
{
    PrivatePostgres server;
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    QVERIFY2(server.createDatabase(QStringLiteral("lab"), &error), qPrintable(error));
    // The database exists but the server is stopped, so the settings are valid but cannot be
    // reached.
    QVERIFY2(server.stop(&error), qPrintable(error));
    writeFixture(m_dir->path(), server.archiveSection(QStringLiteral("lab")));
    makeForm();
    QLabel *panel = m_form->resultsFilePanel();

    appendPatient(QStringLiteral("AC1"), QStringLiteral("First"));
    // The record is still appended while its entry cannot be delivered.
    QCOMPARE(m_form->results().count(), 1);
    QVERIFY(!m_form->archiveController()->writer()->waitForDelivery(10000));
    // showNews puts the writer's notice on the results file panel; the tooltip holds the full text
    // that the panel shows.
    m_form->archiveController()->showNews();
    QVERIFY2(panel->text().contains(QStringLiteral("wait")), qPrintable(panel->text()));
    QVERIFY(panel->toolTip().contains(panel->text()));
    const QString told = panel->text();

    // Told once while they wait: the next command brings no new notice.
    QVERIFY(m_form->Save1Click());
    QVERIFY(!m_form->archiveController()->writer()->waitForDelivery(10000));
    // takeNotice is empty: the notice already shown is not given again for the save's entry.
    QCOMPARE(m_form->archiveController()->writer()->takeNotice(), QString());
    QCOMPARE(m_form->archiveController()->writer()->waitingCount(), 2);
    // Waiting entries raise no dialog boxes, only the panel.
    QCOMPARE(m_dialogs->texts(Kind::Warning) + m_dialogs->texts(Kind::Error), QStringList());

    QVERIFY2(server.start(&error), qPrintable(error));
    // Once the server is back, the queue drains with no new command to trigger it.
    QVERIFY(m_form->archiveController()->writer()->waitForDelivery(10000));
    m_form->archiveController()->showNews();
    QVERIFY2(panel->toolTip().contains(QStringLiteral("have been delivered")), qPrintable(panel->toolTip()));
    const std::vector<archive::Entry> found = entries(server.settings(QStringLiteral("lab")));
    QCOMPARE(actionNames(found), QStringList({"append", "save"}));
    QVERIFY(!told.isEmpty());
}

void TestArchiveWindow::closingLeavesWaitingEntriesForTheNextStart()
{
    PrivatePostgres server;
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    QVERIFY2(server.createDatabase(QStringLiteral("lab"), &error), qPrintable(error));
    writeFixture(m_dir->path(), server.archiveSection(QStringLiteral("lab")));
    makeForm();
    // The server stops after the form has started against it, so both entries are queued.
    QVERIFY2(server.stop(&error), qPrintable(error));
    appendPatient(QStringLiteral("AC1"), QStringLiteral("First"));
    QVERIFY(m_form->Save1Click());
    // Closed while the server is away: the entries stay queued here.
    delete m_form;
    m_form = nullptr;
    QVERIFY2(server.start(&error), qPrintable(error));
    // m_form is null here, so entries() reads the server at once without waiting.
    QCOMPARE(entries(server.settings(QStringLiteral("lab"))).size(), size_t(0));

    // The next start delivers them, before anything new.
    makeForm();
    // The queue from the earlier run is delivered before this new append, giving append, save,
    // append.
    appendPatient(QStringLiteral("AC2"), QStringLiteral("Second"));
    const std::vector<archive::Entry> found = entries(server.settings(QStringLiteral("lab")));
    QCOMPARE(actionNames(found), QStringList({"append", "save", "append"}));
    QCOMPARE(found[2].recordField(SpecNumField), QStringLiteral("AC2"));

    // Closing waits for what is on its way.
    appendPatient(QStringLiteral("AC3"), QStringLiteral("Third"));
    // Deleting the form waits until the AC3 entry is delivered, so the server holds four entries
    // straight away.
    delete m_form;
    m_form = nullptr;
    QCOMPARE(entries(server.settings(QStringLiteral("lab"))).size(), size_t(4));
}

void TestArchiveWindow::findRecallsTheIdentificationAndDetails()
{
    makeForm();
    appendPatient(QStringLiteral("AC1"), QStringLiteral("First"));
    // The organism the form chose for AC1, which the recall must bring back.
    const QString shownOrganism = m_form->results().record(0).field(PreferredOrganismIdField);
    appendPatient(QStringLiteral("AC2"), QStringLiteral("Second"));
    QCOMPARE(entries().size(), size_t(2));

    // Another system and other details on show.
    m_form->SystemMenu(1);
    m_form->details()->setFromRecord(QString(), QStringLiteral("ZZ9"), QStringLiteral("Other"), QString(),
                                     QString(), {});
    FindArchiveForm *find = openFind();
    QVERIFY(find);
    QVERIFY(find->isVisible());
    // Lower case "ac1" still finds AC1, and only AC1: AC2 does not start with it.
    find->accessionEdit()->setText(QStringLiteral("ac1"));
    search(find);
    QCOMPARE(find->entriesModel()->count(), 1);
    QCOMPARE(find->entriesModel()->index(0, ArchiveEntryModel::Name).data().toString(), QStringLiteral("First"));
    QVERIFY(find->recallButton()->isEnabled());
    find->recallButton()->click();

    QCOMPARE(m_dialogs->texts(Kind::Warning) + m_dialogs->texts(Kind::Information), QStringList());
    // The recall switches back to S6B, restores the six results with the second test
    // indeterminate, the chosen organism and the details, and shows the first page.
    QCOMPARE(m_form->session().system().id, QStringLiteral("S6B"));
    QCOMPARE(resultsText(m_form->testEntry().results()), QStringLiteral("+?-+--"));
    QCOMPARE(m_form->testEntry().result(1), TestResult::Indeterminate);
    QCOMPARE(m_form->recordFields()[PreferredOrganismIdField], shownOrganism);
    const report::Details details = m_form->details()->details();
    QCOMPARE(details.accNum, QStringLiteral("AC1"));
    QCOMPARE(details.name, QStringLiteral("First"));
    QCOMPARE(details.source, QStringLiteral("Ward 7"));
    QCOMPARE(details.notesLines.value(2), QStringLiteral("third"));
    QCOMPARE(page(), 0);
}

void TestArchiveWindow::recallTellsWhatItCannotDo_data()
{
    // change selects which precondition of a recall is broken; kind and told give the one dialog
    // expected; recalled is recall's return value.
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("told");
    QTest::addColumn<bool>("recalled");
    QTest::newRow("data changed since") << "data" << int(Kind::Information) << "have changed since" << true;
    QTest::newRow("system not configured") << "ini" << int(Kind::Warning) << "not configured" << false;
    QTest::newRow("no record") << "record" << int(Kind::Warning) << "cannot be recalled" << false;
}

void TestArchiveWindow::recallTellsWhatItCannotDo()
{
    QFETCH(QString, change);
    QFETCH(int, kind);
    QFETCH(QString, told);
    QFETCH(bool, recalled);
    makeForm();
    appendPatient(QStringLiteral("AC1"), QStringLiteral("First"));
    archive::Entry entry = entries().at(0);
    // The window is moved to S4A first, so a recall that succeeds shows as a switch back to S6B,
    // and a refusal leaves S4A.
    m_form->SystemMenu(1);
    if (change == QLatin1String("data"))
        QVERIFY(fixtures::writeDataFiles(m_dir->path(), sixTests(90)));
    else if (change == QLatin1String("ini")) {
        // An unknown system id, changed both in the entry and in its record's system field, so the
        // two still agree.
        entry.systemId = QStringLiteral("Q9Z");
        entry.record[SysIdField] = QStringLiteral("Q9Z");
    } else
        entry.record.clear();
    // Changed as an entry of its own would be, its hash with it.
    entry.hash = archive::entryHash(archive::contentTexts(entry));
    m_dialogs->clear();
    QCOMPARE(m_form->archiveController()->recall(entry), recalled);
    const QStringList texts = m_dialogs->texts(Kind(kind));
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts[0].contains(told), qPrintable(texts[0]));
    // Refused: the window stays as it was.
    QCOMPARE(m_form->session().system().id, recalled ? QStringLiteral("S6B") : QStringLiteral("S4A"));
}

void TestArchiveWindow::findSearchesAndSaysWhatItFound_data()
{
    // stored entries are written before the form opens; listed and message describe what Find must
    // show for the given criteria.
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("accession");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<int>("listed");
    QTest::addColumn<QString>("message");
    QTest::newRow("by name, any case") << 3 << "" << "pat" << false << 3 << "3 entries match.";
    QTest::newRow("none") << 3 << "" << "nobody" << false << 0 << "No entry matches.";
    QTest::newRow("more than are listed") << FindArchiveForm::ShownLimit + 2 << "" << "" << false
                                          << FindArchiveForm::ShownLimit << "More than 500 entries match";
    // Of A0 to A11, the accessions starting with "a1" are A1, A10 and A11, so 3.
    QTest::newRow("by the accession number's beginning") << 12 << "a1" << "" << false << 3 << "3 entries match.";
    QTest::newRow("one entry") << 3 << "A2" << "" << false << 1 << "1 entry matches.";
    // From 2 March to 1 March is an empty range; Find says so instead of searching.
    QTest::newRow("days the wrong way round") << 3 << "" << "" << true << 0 << "is after the day To";
}

void TestArchiveWindow::findSearchesAndSaysWhatItFound()
{
    QFETCH(int, stored);
    QFETCH(QString, accession);
    QFETCH(QString, name);
    QFETCH(bool, backwards);
    QFETCH(int, listed);
    QFETCH(QString, message);
    std::vector<archive::Entry> made;
    // Entries one minute apart in time, so the newest is A(stored - 1) and comes first in Find.
    for (int i = 0; i < stored; ++i) {
        archivefixture::Sample sample;
        sample.accession = QStringLiteral("A%1").arg(i);
        sample.name = QStringLiteral("Patient %1").arg(i);
        sample.organism = QStringLiteral("Gamma six");
        sample.system = QStringLiteral("S6B");
        sample.timeUtc = sample.timeUtc.addSecs(60 * i);
        made.push_back(archivefixture::entry(sample));
    }
    archive::Store store(archive::readSettings(m_dir->path()).settings);
    QString error;
    QVERIFY2(store.append(made, &error), qPrintable(error));
    // The archive is written and closed through its own Store before the form opens, so Find reads
    // entries the program did not make itself.
    store.close();

    makeForm();
    FindArchiveForm *find = openFind();
    find->accessionEdit()->setText(accession);
    find->nameEdit()->setText(name);
    // Both date limits are switched on, with From a day after To.
    if (backwards) {
        find->fromCheck()->setChecked(true);
        find->fromEdit()->setDate(QDate(2026, 3, 2));
        find->toCheck()->setChecked(true);
        find->toEdit()->setDate(QDate(2026, 3, 1));
    }
    search(find);
    QCOMPARE(find->entriesModel()->count(), listed);
    QVERIFY2(find->messageLabel()->text().contains(message), qPrintable(find->messageLabel()->text()));
    if (listed > 0) {
        // Newest first, each with its entry number and results file.
        const archive::Entry &first = find->entriesModel()->entry(0);
        // With an empty accession every value starts with it, and the newest entry must come
        // first.
        QVERIFY(first.recordField(SpecNumField).startsWith(accession, Qt::CaseInsensitive));
        if (accession.isEmpty())
            QCOMPARE(first.recordField(SpecNumField), QStringLiteral("A%1").arg(stored - 1));
        QCOMPARE(find->entriesModel()->index(0, ArchiveEntryModel::Number).data().toString(), QString::number(first.sequence));
        // The results file is shown as the fixture's entries record it, in native separators.
        QCOMPARE(find->entriesModel()->index(0, ArchiveEntryModel::ResultsFile).data().toString(),
                 QDir::toNativeSeparators(QStringLiteral("/lab/crvle.cvr")));
        QCOMPARE(find->entriesModel()->headerData(ArchiveEntryModel::Number, Qt::Horizontal).toString(), QStringLiteral("Entry"));
        QCOMPARE(find->selectedRow(), 0);
    } else {
        // With nothing listed, Recall and Print stay disabled.
        QVERIFY(!find->recallButton()->isEnabled());
        QVERIFY(!find->printButton()->isEnabled());
    }
}

void TestArchiveWindow::findNamesAnArchiveItCannotRead_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("named");
    QTest::newRow("not a database") << "" << "corvale-archive.sqlite";
    QTest::newRow("unusable section") << "[Archive]\r\nDriver=sqlite\r\nPort=5432\r\n" << "Port";
}

void TestArchiveWindow::findNamesAnArchiveItCannotRead()
{
    QFETCH(QString, section);
    QFETCH(QString, named);
    if (section.isEmpty())
        QVERIFY(fixtures::writeText(archivePath(), QByteArray(4096, 'x')));
    else
        writeFixture(m_dir->path(), section);
    makeForm();
    m_dialogs->clear();
    FindArchiveForm *find = openFind();
    search(find);
    QCOMPARE(find->entriesModel()->count(), 0);
    QVERIFY2(find->messageLabel()->text().contains(named), qPrintable(find->messageLabel()->text()));
    QVERIFY(!find->recallButton()->isEnabled());
    // Told in the dialog, not in a box over it.
    QCOMPARE(m_dialogs->shown.size(), 0);
    // The file that is no database is left as it was.
    if (section.isEmpty())
        QCOMPARE(fixtures::readBytes(archivePath()), QByteArray(4096, 'x'));
}

void TestArchiveWindow::printFromFindPrintsTheReportOfThen()
{
    makeForm();
    for (QChar key : QStringLiteral("+?-+--"))
        m_form->TestsGridKeyPress(key, true);
    m_form->details()->setFromRecord(QStringLiteral("6/12/2026"), QStringLiteral("AC5"), QStringLiteral("Fifth"),
                                     QString(), QString(), {});
    // The report input as it stood at the append, as JSON, to compare with what is rebuilt from
    // the archive.
    const QByteArray then = report::toJson(m_form->reportInput());
    m_dialogs->answers = {Answer::Yes};
    m_form->Append1Click();
    // The window moves on.
    m_form->SystemMenu(1);

    FindArchiveForm *find = openFind();
    find->accessionEdit()->setText(QStringLiteral("AC5"));
    search(find);
    QCOMPARE(find->entriesModel()->count(), 1);
    QString error;
    // Rebuilt from the entry alone, after the window has moved to another system; it must give the
    // same JSON as at the append.
    const std::optional<report::Input> again = archive::reprintInputOf(find->entriesModel()->entry(0), &error);
    QVERIFY2(again, qPrintable(error));
    QCOMPARE(report::toJson(*again), then);

    const QString pdf = QDir(m_dir->path()).filePath(QStringLiteral("again.pdf"));
    m_dialogs->printFileName = pdf;
    find->printButton()->click();
    QCOMPARE(m_dialogs->printDialogs, 1);
    QCOMPARE(m_dialogs->texts(Kind::Error), QStringList());
    // The PDF name offered includes the accession number.
    QVERIFY(m_dialogs->offeredPdfPaths.value(0).contains(QStringLiteral("AC5")));
    QVERIFY(QFileInfo(pdf).size() > 0);

    // Declined: nothing printed.
    m_dialogs->printAccepted = false;
    QFile::remove(pdf);
    find->printButton()->click();
    QVERIFY(!QFile::exists(pdf));
}

// Each accepted print leaves a "report issued" entry whose id is printed on the report, as the
// test's first comment says.
void TestArchiveWindow::printIsIssuedUnderAReportNumber()
{
    // Print leaves a "report issued" entry; its number is printed on the
    // report. A reprint from Find is issued under a number of its own.
    makeForm();
    appendPatient(QStringLiteral("AC7"), QStringLiteral("Seventh"));
    const QString pdf = QDir(m_dir->path()).filePath(QStringLiteral("issued.pdf"));
    m_dialogs->printFileName = pdf;
    m_form->Print1Click();
    QCOMPARE(m_dialogs->texts(Kind::Error), QStringList());
    std::vector<archive::Entry> found = entries();
    QCOMPARE(actionNames(found), QStringList({"append", "report issued"}));
    const archive::Entry issued = found[1];
    QCOMPARE(issued.recordField(SpecNumField), QStringLiteral("AC7"));
    QCOMPARE(issued.preferredOrganism, found[0].preferredOrganism);
    QVERIFY(!issued.report.isEmpty());
    // pdftotext with "-" writes the PDF's text to standard output, so the report number can be
    // searched for in the printed file.
    auto pdfText = [](const QString &path) {
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        text.waitForFinished(30000);
        return QString::fromUtf8(text.readAllStandardOutput());
    };
    QVERIFY2(pdfText(pdf).contains(QStringLiteral("Report number ") + issued.id), qPrintable(pdfText(pdf)));

    // Declined at the print window: nothing issued.
    m_dialogs->printAccepted = false;
    // Declining at the print window leaves the archive at two entries.
    m_form->Print1Click();
    QCOMPARE(entries().size(), size_t(2));
    m_dialogs->printAccepted = true;

    FindArchiveForm *find = openFind();
    find->accessionEdit()->setText(QStringLiteral("AC7"));
    search(find);
    // Find lists newest first, so the last row is the append, the one to reprint.
    find->selectRow(find->entriesModel()->count() - 1); // the append
    QFile::remove(pdf);
    find->printButton()->click();
    found = entries();
    QCOMPARE(actionNames(found), QStringList({"append", "report issued", "report issued"}));
    QVERIFY(found[2].id != issued.id);
    const QString again = pdfText(pdf);
    QVERIFY2(again.contains(QStringLiteral("Report number ") + found[2].id), qPrintable(again));
    // The reprint carries only its new number, not the first report's.
    QVERIFY(!again.contains(issued.id));
}

void TestArchiveWindow::entryThatDoesNotVerifyIsShownAndRefused()
{
    // An entry changed behind the program's back (the organism of a
    // report): Find lists it marked, Recall and Print refuse it.
    makeForm();
    appendPatient(QStringLiteral("AC8"), QStringLiteral("Eighth"));
    QCOMPARE(entries().size(), size_t(1));
    // The organism is changed directly in SQLite, bypassing the program, so the stored hash no
    // longer covers the row. tamper returns an empty string when the statement ran.
    QCOMPARE(archivefixture::tamper(archivePath(), QStringLiteral("UPDATE corvale_archive_entry SET preferred_organism = "
                                                                  "'Salmonella Typhi'")),
             QString());
    FindArchiveForm *find = openFind();
    search(find);
    QCOMPARE(find->entriesModel()->count(), 1);
    // Find still lists the entry, but it fails verification, and both its Action cell and the
    // message say so.
    QVERIFY(!find->entriesModel()->entry(0).verifies());
    QVERIFY2(find->entriesModel()->index(0, ArchiveEntryModel::Action).data().toString().contains(QStringLiteral("does not verify")),
             "not marked");
    QVERIFY2(find->messageLabel()->text().contains(QStringLiteral("does not verify")), qPrintable(find->messageLabel()->text()));
    m_dialogs->clear();
    find->recallButton()->click();
    find->printButton()->click();
    QCOMPARE(m_dialogs->printDialogs, 0);
    const QStringList told = m_dialogs->texts(Kind::Warning);
    // Recall and Print each refuse with one warning, and no print dialog is opened.
    QCOMPARE(told.size(), 2);
    for (const QString &text : told)
        QVERIFY2(text.contains(QStringLiteral("does not verify")), qPrintable(text));
    // The refusals add no entry.
    QCOMPARE(entries().size(), size_t(1));
}

void TestArchiveWindow::closingWithALockedArchiveKeepsItsPromise_data()
{
    // Each row adds one more thing that closing has to wait for.
    QTest::addColumn<bool>("searching"); // a search of Find waits for the archive too
    QTest::addColumn<bool>("lisSilent");  // the LIS takes the messages and never answers
    QTest::newRow("an entry on its way") << false << false;
    QTest::newRow("and Find searching") << true << false;
    QTest::newRow("and the LIS silent") << true << true;
}

void TestArchiveWindow::closingWithALockedArchiveKeepsItsPromise()
{
    // Another program holds the archive longer than the program waits,
    // and the LIS may not answer either: closing still ends within the
    // promised 5 seconds (6 with the window's own work), and the entry and
    // the messages stay queued for the next start.
    QFETCH(bool, searching);
    QFETCH(bool, lisSilent);
    // The listener's section replaces the ini. AnswerSeconds is raised from 2 to 30, so one wait
    // for an answer is longer than closing may take.
    MllpListener listener;
    if (lisSilent) {
        QString error;
        QVERIFY2(listener.start(&error), qPrintable(error));
        listener.setMode(QStringLiteral("silent"));
        // Each message waits longer for its answer than closing may take.
        writeFixture(m_dir->path(), listener.section().replace(QStringLiteral("AnswerSeconds=2"),
                                                               QStringLiteral("AnswerSeconds=30")));
    }
    makeForm();
    appendPatient(QStringLiteral("AC1"), QStringLiteral("First"));
    // The first entry is delivered before the archive is locked; only AC2's entry meets the lock.
    QCOMPARE(entries().size(), size_t(1));
    ArchiveLock lock(archivePath());
    QVERIFY(lock.locked());
    appendPatient(QStringLiteral("AC2"), QStringLiteral("Second"));
    if (searching) {
        FindArchiveForm *find = openFind();
        find->searchButton()->click();
        // The search is left running against the locked archive when the form is deleted.
        QVERIFY(find->searching());
    }
    QElapsedTimer closing;
    closing.start();
    delete m_form;
    m_form = nullptr;
    const qint64 took = closing.elapsed();
    qInfo("closing with the archive held took %lld ms", took);
    // Closing must end within 6000 ms even though the lock, and the silent LIS, never give way.
    QVERIFY2(took < 6000, qPrintable(QStringLiteral("closing took %1 ms").arg(took)));
    // Only after the lock is released and the listener answers again does the next form deliver
    // the queue.
    lock.unlock();
    if (lisSilent)
        listener.setMode(QStringLiteral("accept"));
    makeForm();
    const std::vector<archive::Entry> found = entries();
    // Exactly two entries: the queued AC2 arrives after AC1, with no duplicate.
    QCOMPARE(found.size(), size_t(2));
    QCOMPARE(found[1].recordField(SpecNumField), QStringLiteral("AC2"));
    if (lisSilent) {
        QVERIFY(m_form->lisController()->sender()->waitForDelivery(20000));
        QStringList answered;
        // Only replies of "AA" count. Both accessions must be answered once the listener accepts,
        // since neither had an answer while it was silent.
        for (const QJsonObject &message : listener.received()) {
            if (message.value(QStringLiteral("answer")).toString() == QLatin1String("AA"))
                answered << message.value(QStringLiteral("accession")).toString();
        }
        QCOMPARE(answered, QStringList({QStringLiteral("AC1"), QStringLiteral("AC2")}));
    }
}

void TestArchiveWindow::findWithALockedArchiveLeavesTheWindowAnswering()
{
    makeForm();
    appendPatient(QStringLiteral("AC1"), QStringLiteral("First"));
    QCOMPARE(entries().size(), size_t(1));
    FindArchiveForm *find = openFind();
    // The lock is taken after Find opens, so only the search meets it.
    ArchiveLock lock(archivePath());
    QVERIFY(lock.locked());
    QElapsedTimer clicked;
    clicked.start();
    find->accessionEdit()->setText(QStringLiteral("AC1"));
    find->searchButton()->click();
    // The click returns within a second; the search does not run on the window's thread.
    QVERIFY2(clicked.elapsed() < 1000, "the search held the window");
    QVERIFY(find->searching());
    // Key presses go through the event loop as a user's do, and are
    // answered while the archive is still held.
    QLineEdit *name = find->nameEdit();
    name->setFocus();
    for (QChar ch : QStringLiteral("Fir")) {
        // Posted, not sent, events: they reach the line edit only if the event loop is running
        // while the search waits.
        QCoreApplication::postEvent(name, new QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch)));
        QCoreApplication::postEvent(name, new QKeyEvent(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch)));
    }
    QTRY_COMPARE_WITH_TIMEOUT(name->text(), QStringLiteral("Fir"), 1000);
    QVERIFY(find->searching());
    QVERIFY2(find->messageLabel()->text().contains(QStringLiteral("Searching")), qPrintable(find->messageLabel()->text()));
    // Once the archive is free, the entry comes.
    lock.unlock();
    // Once the lock is released, the search ends within 70 seconds, either with the entry or with
    // a "could not" message, since the search may have given up while the archive was held.
    QTRY_VERIFY_WITH_TIMEOUT(!find->searching(), 70000);
    QVERIFY2(find->entriesModel()->count() == 1 || find->messageLabel()->text().contains(QStringLiteral("could not")),
             qPrintable(find->messageLabel()->text()));
    // A fresh search on the free archive must find the entry.
    search(find);
    QCOMPARE(find->entriesModel()->count(), 1);
}

void TestArchiveWindow::closingAsksWhileEntriesAreInMemoryOnly()
{
    // The queue cannot be kept on this workstation (its folder is a file)
    // and the archive is held: the entries are in memory only, and closing
    // asks; the default keeps the program open.
    QVERIFY(QDir().mkpath(QDir(m_state->path()).filePath(QStringLiteral("corvale"))));
    // A file where the queue's folder would go under the state directory, so waiting entries
    // cannot be stored on the workstation.
    QVERIFY(fixtures::writeText(QDir(m_state->path()).filePath(QStringLiteral("corvale/archive")), "not a folder"));
    makeForm();
    ArchiveLock lock(archivePath());
    QVERIFY(lock.locked());
    appendPatient(QStringLiteral("AC1"), QStringLiteral("First"));
    QVERIFY(m_form->Save1Click());
    // With the archive locked and no queue folder, the append and the save are held in memory
    // only.
    QVERIFY(m_form->archiveController()->writer()->heldInMemory() > 0);
    m_dialogs->clear();
    m_form->show();
    // No answer is queued, so the question gets its default, and the window stays open.
    QVERIFY(!m_form->close()); // Cancel, as Escape
    m_dialogs->answers = {Answer::Yes};
    // A Yes does not close it either; each of the two attempts asks once.
    QVERIFY(!m_form->close());
    const QStringList asked = m_dialogs->texts(Kind::Question);
    QCOMPARE(asked.size(), 2);
    QVERIFY2(asked[0].contains(QStringLiteral("lost if the program closes now")), qPrintable(asked[0]));
    // Once the archive takes them, closing asks nothing.
    lock.unlock();
    // After unlocking, delivery empties the memory, and closing succeeds without a third question.
    QVERIFY(m_form->archiveController()->writer()->waitForDelivery(20000));
    QCOMPARE(m_form->archiveController()->writer()->heldInMemory(), 0);
    QVERIFY(m_form->close());
    QCOMPARE(m_dialogs->texts(Kind::Question).size(), 2);
    QCOMPARE(actionNames(entries()), QStringList({"append", "save"}));
}

// QTEST_MAIN creates the application and runs each private slot. The moc file is included because
// the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestArchiveWindow)
#include "tst_archivewindow.moc"
