// The laboratory archive from the window: the entries the record commands
// and saves leave (SQLite and PostgreSQL, a server out of reach), Find in
// Archive, Recall and Print from it.

#include "app/cvunit1.h"
#include "archivefixture.h"
#include "fixtures.h"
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

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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
    DataSetSource b = fixtures::source(QStringLiteral("S6B"), 6);
    fixtures::addOrganism(&b, QStringLiteral("Gamma six"), {firstPercent, 99, 1, 1, 1, 1});
    fixtures::addOrganism(&b, QStringLiteral("Delta six"), {1, 1, 99, 99, 1, 1});
    fixtures::addOrganism(&b, QStringLiteral("Epsilon six"), {50, 50, 50, 50, 50, 50});
    return b;
}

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
    const QStringList lines = run.lines();
    if (lines.isEmpty())
        return {};
    const int column = lines.first().split(QLatin1Char('\t')).indexOf(heading);
    QStringList cells;
    for (const QString &line : lines.mid(1))
        cells << line.split(QLatin1Char('\t')).value(column);
    return cells;
}

} // namespace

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

private:
    void makeForm();
    QString archivePath() const { return QDir(m_dir->path()).filePath(QString::fromLatin1(archive::SqliteFileName)); }
    // The archive's entries, oldest first, once everything waiting was delivered.
    std::vector<archive::Entry> entries(const archive::Settings &settings);
    std::vector<archive::Entry> entries();
    // An identification with a "?" and details of a patient, then Append answered Yes.
    void appendPatient(const QString &accession, const QString &name);
    QAction *action(const char *name) const { return m_form->findChild<QAction *>(QString::fromLatin1(name)); }
    int page() const { return m_form->findChild<QTabWidget *>(QStringLiteral("TabbedNotebook1"))->currentIndex(); }
    FindArchiveForm *openFind();

    QTemporaryDir *m_dir = nullptr;
    QTemporaryDir *m_state = nullptr;
    ScriptedDialogs *m_dialogs = nullptr;
    TForm1 *m_form = nullptr;
};

void TestArchiveWindow::init()
{
    m_state = new QTemporaryDir;
    qputenv("XDG_STATE_HOME", QFile::encodeName(m_state->path()));
    m_dir = new QTemporaryDir;
    writeFixture(m_dir->path());
    m_dialogs = new ScriptedDialogs;
}

void TestArchiveWindow::cleanup()
{
    delete m_form;
    m_form = nullptr;
    delete m_dialogs;
    delete m_dir;
    qunsetenv("XDG_STATE_HOME");
    delete m_state;
}

void TestArchiveWindow::makeForm()
{
    m_form = new TForm1(m_dir->path());
    m_form->createSortForm();
}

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

std::vector<archive::Entry> TestArchiveWindow::entries()
{
    return entries(archive::readSettings(m_dir->path()).settings);
}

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

FindArchiveForm *TestArchiveWindow::openFind()
{
    action("FindinArchive1")->trigger();
    return m_form->archiveController()->findForm();
}

void TestArchiveWindow::commandsLeaveChainedEntries()
{
    makeForm();
    appendPatient(QStringLiteral("AC1"), QStringLiteral("First"));
    const QStringList appended = m_form->results().record(0).fields();
    m_form->details()->setFromRecord(QStringLiteral("7/12/2026"), QStringLiteral("AC0"), QStringLiteral("Zeroth"),
                                     QString(), QString(), {});
    m_dialogs->answers = {Answer::Yes};
    m_form->Insert1Click();
    const QStringList inserted = m_form->results().record(0).fields();
    QCOMPARE(m_form->selectedRecordRow(), 0);
    m_form->details()->setFromRecord(QStringLiteral("7/12/2026"), QStringLiteral("AC1"), QStringLiteral("Firstly"),
                                     QString(), QString(), {});
    m_dialogs->answers = {Answer::Yes};
    m_form->Replace1Click();
    const QStringList replaced = m_form->results().record(0).fields();
    m_dialogs->answers = {Answer::Yes};
    m_form->Delete1Click();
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
    QCOMPARE(found[4].savedFileDigest,
             QString::fromLatin1(QCryptographicHash::hash(fixtures::readBytes(results), QCryptographicHash::Sha256)
                                     .toHex()));

    archive::Store store(archive::readSettings(m_dir->path()).settings);
    QString error;
    const archive::Verification verification = store.verify(&error);
    QVERIFY2(verification.intact, qPrintable(error + verification.problem));
    QCOMPARE(verification.verified, 5);

    // The same archive as the command-line companion reads it.
    ToolRun run = runTool({QStringLiteral("archive"), QStringLiteral("search"), QStringLiteral("--dir"), m_dir->path()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(searchColumn(run, QStringLiteral("Action")), QStringList({"save", "delete", "replace", "insert", "append"}));
    QCOMPARE(searchColumn(run, QStringLiteral("Name")),
             QStringList({"Firstly", "Firstly", "Firstly", "Zeroth", "First"}));
    run = runTool({QStringLiteral("archive"), QStringLiteral("verify"), QStringLiteral("--dir"), m_dir->path()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
}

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
    appendPatient(QStringLiteral("AC1"), QStringLiteral("First"));
    QCOMPARE(entries().size(), size_t(1));
    if (command == QLatin1String("Save1")) {
        const QString path = QDir(m_dir->path()).filePath(QStringLiteral("crvle.cvr"));
        QFile::remove(path);
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("crvle.cvr")));
    }
    m_dialogs->answers = {Answer(answer)};
    m_form->findChild<QAction *>(command)->trigger();
    QCOMPARE(actionNames(entries()), QStringList({"append"}));
    QCOMPARE(m_form->results().count(), 1);
}

void TestArchiveWindow::savingOnTheQuestionLeavesASave()
{
    makeForm();
    appendPatient(QStringLiteral("AC1"), QStringLiteral("First"));
    m_dialogs->answers = {Answer::Yes};
    QVERIFY(m_form->ConfirmSaveChanges());
    QCOMPARE(actionNames(entries()), QStringList({"append", "save"}));
    QCOMPARE(entries()[1].savedRecords, 1);
    // Nothing changed since: no question, no save.
    QVERIFY(m_form->ConfirmSaveChanges());
    QCOMPARE(entries().size(), size_t(2));
}

void TestArchiveWindow::unusableSectionIsToldOnceAndTheWorkGoesOn()
{
    writeFixture(m_dir->path(), QStringLiteral("[Archive]\r\nDriver=oracle\r\n"));
    makeForm();
    const QStringList warnings = m_dialogs->texts(Kind::Warning);
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings[0].contains(QStringLiteral("crvle.ini")) && warnings[0].contains(QStringLiteral("Driver")),
             qPrintable(warnings[0]));
    m_dialogs->clear();
    appendPatient(QStringLiteral("AC1"), QStringLiteral("First"));
    QVERIFY(m_form->Save1Click());
    QCOMPARE(m_form->results().count(), 1);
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
    writeFixture(m_dir->path(), server.archiveSection(QStringLiteral("lab")));
    makeForm();
    QCOMPARE(m_dialogs->shown.size(), 0);
    appendPatient(QStringLiteral("AC7"), QStringLiteral("Seventh"));
    QVERIFY(m_form->Save1Click());
    QVERIFY(m_form->archiveController()->writer()->waitForDelivery(10000));
    QVERIFY(!QFile::exists(archivePath()));

    ToolRun run = runTool({QStringLiteral("archive"), QStringLiteral("search"), QStringLiteral("--dir"), m_dir->path()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(searchColumn(run, QStringLiteral("Action")), QStringList({"save", "append"}));
    QCOMPARE(searchColumn(run, QStringLiteral("Spec Num")), QStringList({"AC7", "AC7"}));
    QCOMPARE(searchColumn(run, QStringLiteral("Test Results")), QStringList({"+?-+--", "+?-+--"}));
    run = runTool({QStringLiteral("archive"), QStringLiteral("verify"), QStringLiteral("--dir"), m_dir->path()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
}

void TestArchiveWindow::unreachableServerKeepsEntriesUntilItIsBack()
{
    PrivatePostgres server;
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    QVERIFY2(server.createDatabase(QStringLiteral("lab"), &error), qPrintable(error));
    QVERIFY2(server.stop(&error), qPrintable(error));
    writeFixture(m_dir->path(), server.archiveSection(QStringLiteral("lab")));
    makeForm();
    QLabel *panel = m_form->resultsFilePanel();

    appendPatient(QStringLiteral("AC1"), QStringLiteral("First"));
    QCOMPARE(m_form->results().count(), 1);
    QVERIFY(!m_form->archiveController()->writer()->waitForDelivery(10000));
    m_form->archiveController()->showNews();
    QVERIFY2(panel->text().contains(QStringLiteral("wait")), qPrintable(panel->text()));
    QVERIFY(panel->toolTip().contains(panel->text()));
    const QString told = panel->text();

    // Told once while they wait: the next command brings no new notice.
    QVERIFY(m_form->Save1Click());
    QVERIFY(!m_form->archiveController()->writer()->waitForDelivery(10000));
    QCOMPARE(m_form->archiveController()->writer()->takeNotice(), QString());
    QCOMPARE(m_form->archiveController()->writer()->waitingCount(), 2);
    QCOMPARE(m_dialogs->texts(Kind::Warning) + m_dialogs->texts(Kind::Error), QStringList());

    QVERIFY2(server.start(&error), qPrintable(error));
    QVERIFY(m_form->archiveController()->writer()->waitForDelivery(10000));
    m_form->archiveController()->showNews();
    QVERIFY2(panel->text().contains(QStringLiteral("delivered")), qPrintable(panel->text()));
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
    QVERIFY2(server.stop(&error), qPrintable(error));
    appendPatient(QStringLiteral("AC1"), QStringLiteral("First"));
    QVERIFY(m_form->Save1Click());
    // Closed while the server is away: the entries stay queued here.
    delete m_form;
    m_form = nullptr;
    QVERIFY2(server.start(&error), qPrintable(error));
    QCOMPARE(entries(server.settings(QStringLiteral("lab"))).size(), size_t(0));

    // The next start delivers them, before anything new.
    makeForm();
    appendPatient(QStringLiteral("AC2"), QStringLiteral("Second"));
    const std::vector<archive::Entry> found = entries(server.settings(QStringLiteral("lab")));
    QCOMPARE(actionNames(found), QStringList({"append", "save", "append"}));
    QCOMPARE(found[2].recordField(SpecNumField), QStringLiteral("AC2"));

    // Closing waits for what is on its way.
    appendPatient(QStringLiteral("AC3"), QStringLiteral("Third"));
    delete m_form;
    m_form = nullptr;
    QCOMPARE(entries(server.settings(QStringLiteral("lab"))).size(), size_t(4));
}

void TestArchiveWindow::findRecallsTheIdentificationAndDetails()
{
    makeForm();
    appendPatient(QStringLiteral("AC1"), QStringLiteral("First"));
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
    find->accessionEdit()->setText(QStringLiteral("ac1"));
    find->searchButton()->click();
    QCOMPARE(find->entriesModel()->count(), 1);
    QCOMPARE(find->entriesModel()->index(0, ArchiveEntryModel::Name).data().toString(), QStringLiteral("First"));
    QVERIFY(find->recallButton()->isEnabled());
    find->recallButton()->click();

    QCOMPARE(m_dialogs->texts(Kind::Warning) + m_dialogs->texts(Kind::Information), QStringList());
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
    m_form->SystemMenu(1);
    if (change == QLatin1String("data"))
        QVERIFY(fixtures::writeDataFiles(m_dir->path(), sixTests(90)));
    else if (change == QLatin1String("ini")) {
        entry.systemId = QStringLiteral("Q9Z");
        entry.record[SysIdField] = QStringLiteral("Q9Z");
    } else
        entry.record.clear();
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
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<int>("listed");
    QTest::addColumn<QString>("message");
    QTest::newRow("by name, any case") << 3 << "pat" << false << 3 << "3 entries match.";
    QTest::newRow("none") << 3 << "nobody" << false << 0 << "No entry matches.";
    QTest::newRow("more than are listed") << FindArchiveForm::ShownLimit + 2 << "" << false
                                          << FindArchiveForm::ShownLimit << "More than 500 entries match";
    QTest::newRow("days the wrong way round") << 3 << "" << true << 0 << "is after the day To";
}

void TestArchiveWindow::findSearchesAndSaysWhatItFound()
{
    QFETCH(int, stored);
    QFETCH(QString, name);
    QFETCH(bool, backwards);
    QFETCH(int, listed);
    QFETCH(QString, message);
    std::vector<archive::Entry> made;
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
    store.close();

    makeForm();
    FindArchiveForm *find = openFind();
    find->nameEdit()->setText(name);
    if (backwards) {
        find->fromCheck()->setChecked(true);
        find->fromEdit()->setDate(QDate(2026, 3, 2));
        find->toCheck()->setChecked(true);
        find->toEdit()->setDate(QDate(2026, 3, 1));
    }
    find->searchButton()->click();
    QCOMPARE(find->entriesModel()->count(), listed);
    QVERIFY2(find->messageLabel()->text().contains(message), qPrintable(find->messageLabel()->text()));
    if (listed > 0) {
        // Newest first.
        QCOMPARE(find->entriesModel()->entry(0).recordField(SpecNumField), QStringLiteral("A%1").arg(stored - 1));
        QCOMPARE(find->selectedRow(), 0);
    } else {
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
    find->searchButton()->click();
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
    const QByteArray then = report::toJson(m_form->reportInput());
    m_dialogs->answers = {Answer::Yes};
    m_form->Append1Click();
    // The window moves on.
    m_form->SystemMenu(1);

    FindArchiveForm *find = openFind();
    find->accessionEdit()->setText(QStringLiteral("AC5"));
    find->searchButton()->click();
    QCOMPARE(find->entriesModel()->count(), 1);
    QString error;
    const std::optional<report::Input> again = archive::reprintInputOf(find->entriesModel()->entry(0), &error);
    QVERIFY2(again, qPrintable(error));
    QCOMPARE(report::toJson(*again), then);

    const QString pdf = QDir(m_dir->path()).filePath(QStringLiteral("again.pdf"));
    m_dialogs->printFileName = pdf;
    find->printButton()->click();
    QCOMPARE(m_dialogs->printDialogs, 1);
    QCOMPARE(m_dialogs->texts(Kind::Error), QStringList());
    QVERIFY(m_dialogs->offeredPdfPaths.value(0).contains(QStringLiteral("AC5")));
    QVERIFY(QFileInfo(pdf).size() > 0);

    // Declined: nothing printed.
    m_dialogs->printAccepted = false;
    QFile::remove(pdf);
    find->printButton()->click();
    QVERIFY(!QFile::exists(pdf));
}

QTEST_MAIN(TestArchiveWindow)
#include "tst_archivewindow.moc"
