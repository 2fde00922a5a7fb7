// The results file in the window: loading at start-up, the file commands
// with the save-changes question, the record commands and Recall.

#include "app/cvunit1.h"
#include "fixtures.h"
#include "scripteddialogs.h"

#include "ui/details/detailspage.h"
#include "ui/results/cvsort.h"
#include "ui/results/exportform.h"
#include "ui/results/reviewgridview.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QRadioButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSysInfo>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <unistd.h>

namespace {

using Answer = UserDialogs::Answer;
using Kind = ScriptedDialogs::Kind;

// Systems S4A (4 tests) and S6B (6 tests); S6B is chosen at start-up.
void writeFixture(const QString &dir)
{
    // Builds two systems. In S4A, Alpha four is at 99 on test 1 and Beta four on test 2,
    // everything else at 1. In S6B, Gamma six is high on tests 1–2 and Delta six on tests 3–4,
    // while Epsilon six is 50 on every test. The tests reach S4A with SystemMenu(1) and S6B with
    // SystemMenu(2), and they expect currentSystem() to be 2 at start-up.
    DataSetSource a = fixtures::source(QStringLiteral("S4A"), 4);
    fixtures::addOrganism(&a, QStringLiteral("Alpha four"), {99, 1, 1, 1});
    fixtures::addOrganism(&a, QStringLiteral("Beta four"), {1, 99, 1, 1});
    QVERIFY(fixtures::writeDataFiles(dir, a));
    DataSetSource b = fixtures::source(QStringLiteral("S6B"), 6);
    fixtures::addOrganism(&b, QStringLiteral("Gamma six"), {99, 99, 1, 1, 1, 1});
    fixtures::addOrganism(&b, QStringLiteral("Delta six"), {1, 1, 99, 99, 1, 1});
    fixtures::addOrganism(&b, QStringLiteral("Epsilon six"), {50, 50, 50, 50, 50, 50});
    QVERIFY(fixtures::writeDataFiles(dir, b));
    // The ini joins the captions section with three menu sections: S4A, a plain "&More" entry,
    // then S6B. The accession-number tests later append a [Details] section to this same file.
    const QString ini = fixtures::captionsSection()
                        + fixtures::systemSection(1, 1, QStringLiteral("S4A"), QStringLiteral("S4A"), 4, 1,
                                                  QStringLiteral("Four"))
                        + fixtures::plainSection(2, 1, QStringLiteral("&More"))
                        + fixtures::systemSection(3, 2, QStringLiteral("S6B"), QStringLiteral("S6B"), 6, 1,
                                                  QStringLiteral("Six"));
    QVERIFY(fixtures::writeText(QDir(dir).filePath(QStringLiteral("crvle.ini")), ini.toUtf8()));
}

// Encodes one record as the results file stores it: fields joined by tabs, converted to Latin-1
// bytes, ended by CR LF. whatTheGridCannotShowIsKeptAndNamed relies on this when it compares a
// saved file against LF input rewritten to CR LF.
QByteArray recordLine(const QStringList &fields)
{
    return fields.join(QLatin1Char('\t')).toLatin1() + "\r\n";
}

// Makes a record of exactly fourteen empty fields and fills six of them, placing each by its
// field-index constant whatever the argument order. Fourteen is the count past which loading warns
// "more than fourteen fields".
QStringList fields(const char *sysId, const char *code, const char *organism, const char *date,
                   const char *specNum, const char *name)
{
    // The notes occupy the tail of these fourteen, from NotesLine1Field on, so
    // record.mid(NotesLine1Field) compares all four note lines at once.
    QStringList f(14, QString());
    f[SysIdField] = QString::fromLatin1(sysId);
    f[OctIndexField] = QString::fromLatin1(code);
    f[PreferredOrganismIdField] = QString::fromLatin1(organism);
    f[DateField] = QString::fromLatin1(date);
    f[SpecNumField] = QString::fromLatin1(specNum);
    f[NameField] = QString::fromLatin1(name);
    return f;
}

} // namespace

// Each test gets a fresh data folder holding the fixture, a fresh state folder, and a fresh
// ScriptedDialogs. The test builds its own window; cleanup deletes it.
class TestResults : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startupLoadsTheDefaultFile();
    void recordCommandsFollowTheRecordCount();
    void appendBuildsTheRecordFromTheWindow();
    void refusedConfirmationsChangeNothing_data();
    void refusedConfirmationsChangeNothing();
    void insertReplaceDelete();
    void saveChangesQuestion_data();
    void saveChangesQuestion();
    void closingAsksFirst();
    void newKeepsTheChosenFileAsBak();
    void saveAsRenamesTheFile();
    void failedSaveKeepsTheFileAndTheChanges();
    void recallAcrossSystems();
    void recallWithUnknownSystemOrOrganism();
    void draggingARowRenumbers();
    void altUpAndDownMoveTheHighlightedRecord();
    void keysRunTheRecordCommands_data();
    void keysRunTheRecordCommands();
    void sortSetsTheChangeFlag();
    void doubleClickOnAnEmptyGridDoesNothing();
    void commandsActOnlyOnAHighlightedRecord();
    void titleMarksUnsavedChanges();
    void recordThatWouldNotFitIsRefused();
    void accessionNumberCutAtItsLengthIsRefused_data();
    void accessionNumberCutAtItsLengthIsRefused();
    void accessionNumberLengthPastTheReportIsSaidAtStart();
    void whatTheGridCannotShowIsKeptAndNamed();
    void unsavedChangesComeBackAfterACrash_data();
    void unsavedChangesComeBackAfterACrash();
    void twoWindowsOnOneFileKeepEveryRecord();
    void startUpNamesOtherFilesWithChangesLeftBehind();
    void recalledNotesWiderThanTheFieldComeBackWhole_data();
    void recalledNotesWiderThanTheFieldComeBackWhole();
    void exportWritesTheRecordsAsShown();
    void exportFormKeepsARangeThatMakesSense();

private:
    // The default argument is a null QByteArray, and in that case no crvle.cvr is written. An
    // empty but non-null array would write an empty file instead. saveChangesQuestion relies on
    // the file being absent so that its existence proves a save.
    void makeForm(const QByteArray &results = QByteArray());
    QAction *action(const char *name) const { return m_form->findChild<QAction *>(QString::fromLatin1(name)); }
    // Index of the TabbedNotebook1 tab. The tests expect 0 (the start-up system's page) after
    // loading and after Recall, and 2 after record commands. They set 1 by hand to check that a
    // refused command leaves the page alone.
    int page() const { return m_form->findChild<QTabWidget *>(QStringLiteral("TabbedNotebook1"))->currentIndex(); }
    // The NameField of every record in row order; the fixtures use that field as each record's
    // label.
    QStringList recordNames() const;

    QTemporaryDir *m_dir = nullptr;
    // A separate temporary folder that init sets as XDG_STATE_HOME, so whatever the window keeps
    // under the state location starts empty for each test. It survives deleting and rebuilding a
    // window within one test, which the crash tests depend on.
    QTemporaryDir *m_state = nullptr;
    ScriptedDialogs *m_dialogs = nullptr;
    TForm1 *m_form = nullptr;
};

void TestResults::init()
{
    m_state = new QTemporaryDir;
    // Set before any TForm1 exists, so every window built in this test, including the ones rebuilt
    // after a simulated crash, reads and writes the same state folder.
    qputenv("XDG_STATE_HOME", QFile::encodeName(m_state->path()));
    m_dir = new QTemporaryDir;
    // The fixture is written here rather than in makeForm, so a test can append settings to
    // crvle.ini before its window reads them.
    writeFixture(m_dir->path());
    m_dialogs = new ScriptedDialogs;
}

void TestResults::cleanup()
{
    delete m_form;
    m_form = nullptr;
    delete m_dialogs;
    delete m_dir;
    // The variable is cleared before its folder is deleted, so no later code is left pointing at a
    // removed path.
    qunsetenv("XDG_STATE_HOME");
    delete m_state;
}

void TestResults::makeForm(const QByteArray &results)
{
    // Only a non-null argument writes crvle.cvr; see the note on the declaration.
    if (!results.isNull())
        QVERIFY(fixtures::writeText(QDir(m_dir->path()).filePath(QStringLiteral("crvle.cvr")), results));
    m_form = new TForm1(m_dir->path());
    m_form->createSortForm();
    // Start-up must show no dialog at all; the first dialog's text becomes the failure message.
    // The ternary keeps the message from indexing an empty list. Tests that expect a start-up
    // warning or question build TForm1 directly instead.
    QVERIFY2(m_dialogs->shown.isEmpty(), qPrintable(m_dialogs->shown.isEmpty() ? QString() : m_dialogs->shown[0].text));
}

QStringList TestResults::recordNames() const
{
    QStringList names;
    for (int row = 0; row < m_form->results().count(); ++row)
        names << m_form->results().record(row).field(NameField);
    return names;
}

void TestResults::startupLoadsTheDefaultFile()
{
    // Two records load. The highlight lands on the last one (row 1), and nothing counts as
    // changed.
    makeForm(recordLine(fields("S6B", "00", "", "1/2/2025", "A1", "One"))
             + recordLine(fields("S6B", "00", "", "2/2/2025", "A2", "Two")));
    QCOMPARE(m_form->results().count(), 2);
    QCOMPARE(m_form->findChild<QLabel *>(QStringLiteral("SaveTitlePanel"))->text(), QStringLiteral("crvle.cvr"));
    QCOMPARE(m_form->selectedRecordRow(), 1);
    QVERIFY(!m_form->ResultsChanged());
    // The start-up system shows its page after the file was loaded.
    QCOMPARE(page(), 0);
    // The vertical header numbers rows from 1. Column 0 is headed Date and column 2 holds the
    // name, so row 1 of column 2 reads "Two".
    QCOMPARE(m_form->reviewGrid()->model()->headerData(0, Qt::Vertical).toInt(), 1);
    QCOMPARE(m_form->reviewGrid()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Date"));
    QCOMPARE(m_form->reviewGrid()->model()->index(1, 2).data().toString(), QStringLiteral("Two"));
}

void TestResults::recordCommandsFollowTheRecordCount()
{
    makeForm();
    // Record commands, in both their …1 and …2 actions, that need at least one record. Append1 and
    // Append2 need none.
    const char *commands[] = {"Insert1", "Replace1", "Delete1", "Sort1", "Recall1",
                              "Insert2", "Replace2", "Delete2", "Sort2", "Recall2"};
    for (const char *name : commands)
        QVERIFY2(!action(name)->isEnabled(), name);
    QVERIFY(action("Append1")->isEnabled());
    QVERIFY(action("Append2")->isEnabled());

    // Yes answers the append confirmation. After the first record is added every command turns on,
    // and deleting it turns them all off again.
    m_dialogs->answers = {Answer::Yes};
    action("Append2")->trigger();
    QCOMPARE(m_form->results().count(), 1);
    for (const char *name : commands)
        QVERIFY2(action(name)->isEnabled(), name);

    m_dialogs->answers = {Answer::Yes};
    // Delete1 works on the highlighted record; the highlight is on the appended row 0.
    action("Delete1")->trigger();
    QCOMPARE(m_form->results().count(), 0);
    for (const char *name : commands)
        QVERIFY2(!action(name)->isEnabled(), name);
}

void TestResults::appendBuildsTheRecordFromTheWindow()
{
    makeForm();
    DetailsPage *details = m_form->details();
    // Arguments are date, accession number, name, specimen, source and the note lines. The name
    // holds ë, which Latin-1 can encode, so it survives recordLine's encoding unchanged.
    details->setFromRecord(QStringLiteral("6/12/2026"), QStringLiteral("AC123"), QStringLiteral("Zoë Smith"),
                           QStringLiteral("Urine"), QStringLiteral("Ward 7"),
                           {QStringLiteral("first note"), QString(), QStringLiteral("third"), QString()});
    // Each '+' sets the next test positive. Codes group tests in threes weighted 4, 2 and 1: tests
    // 1 and 2 positive give 4+2 = 6 and an empty second group gives 0, hence "60". The other
    // suite's "++-----+-++-…" reads "60267307" by the same rule.
    m_form->TestsGridKeyPress(QLatin1Char('+'), true);
    m_form->TestsGridKeyPress(QLatin1Char('+'), true);
    // The second organism becomes the preferred one.
    QVERIFY(m_form->IdTableGridMouseUp(2, 1));
    m_form->PreferredOrgClick();
    // Bound before the append; the table is read after it, so the record is compared with what the
    // table shows once the append is done.
    const IdTable &table = m_form->idTable();
    m_dialogs->answers = {Answer::Yes};
    m_form->Append1Click();

    // Exactly one dialog: the confirmation with title "Confirm". No other message comes with a
    // normal append.
    QCOMPARE(m_dialogs->shown.size(), 1);
    QCOMPARE(m_dialogs->shown[0].kind, Kind::Question);
    QCOMPARE(m_dialogs->shown[0].title, QStringLiteral("Confirm"));
    QCOMPARE(m_dialogs->shown[0].text, QStringLiteral("Append new record at end of file?"));
    const QStringList record = m_form->results().record(0).fields();
    QCOMPARE(record[SysIdField], QStringLiteral("S6B"));
    QCOMPARE(record[OctIndexField], QStringLiteral("60"));
    QCOMPARE(record[PreferredOrganismIdField], table.cell(2, 0));
    QCOMPARE(record[ProbabilityField], table.cell(2, 2));
    QCOMPARE(record[PercentProbField], table.cell(2, 3));
    QCOMPARE(record[DateField], QStringLiteral("6/12/2026"));
    QCOMPARE(record[SpecNumField], QStringLiteral("AC123"));
    QCOMPARE(record[NameField], QStringLiteral("Zoë Smith"));
    QCOMPARE(record[SpecimenField], QStringLiteral("Urine"));
    QCOMPARE(record[SourceField], QStringLiteral("Ward 7"));
    // The four note fields are stored as given, with empty lines kept in place as empty fields.
    QCOMPARE(record.mid(NotesLine1Field), QStringList({"first note", "", "third", ""}));
    QVERIFY(m_form->ResultsChanged());
    // After appending, the window shows page 2 with the new record highlighted.
    QCOMPARE(page(), 2);
    QCOMPARE(m_form->selectedRecordRow(), 0);
}

void TestResults::refusedConfirmationsChangeNothing_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("question");
    // Eight rows: each of the four confirming commands answered once with No and once with Cancel.
    for (const auto &[command, question] :
         {std::pair<const char *, const char *>{"Append1", "Append new record at end of file?"},
          {"Insert1", "Insert new record before selected record?"},
          {"Replace1", "Replace selected record with new record?"},
          {"Delete1", "Delete selected record?"}}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 No").arg(command))) << command << int(Answer::No) << question;
        QTest::newRow(qPrintable(QStringLiteral("%1 Cancel").arg(command))) << command << int(Answer::Cancel) << question;
    }
}

void TestResults::refusedConfirmationsChangeNothing()
{
    QFETCH(QString, command);
    QFETCH(int, answer);
    QFETCH(QString, question);
    // Three records with row 0 highlighted and page 1 shown, so each check below can tell whether
    // the refused command moved or changed anything.
    makeForm(recordLine(fields("S6B", "00", "", "", "", "One")) + recordLine(fields("S6B", "00", "", "", "", "Two"))
             + recordLine(fields("S6B", "00", "", "", "", "Three")));
    m_form->reviewGrid()->selectRow(0);
    m_form->findChild<QTabWidget *>(QStringLiteral("TabbedNotebook1"))->setCurrentIndex(1);
    const QByteArray before = QFile(QDir(m_dir->path()).filePath(QStringLiteral("crvle.cvr"))).exists() ? QByteArray("x") : QByteArray();
    m_dialogs->answers = {Answer(answer)};
    m_form->findChild<QAction *>(command)->trigger();
    // The command asks its own question exactly once and then stops: no records change, the flag
    // stays clear, and the page and highlight stay put.
    QCOMPARE(m_dialogs->texts(Kind::Question), QStringList{question});
    QCOMPARE(recordNames(), QStringList({"One", "Two", "Three"}));
    QVERIFY(!m_form->ResultsChanged());
    QCOMPARE(page(), 1);
    QCOMPARE(m_form->selectedRecordRow(), 0);
    Q_UNUSED(before);
}

void TestResults::insertReplaceDelete()
{
    // Records One, Two, Three; the details name "New" is what Insert and Replace put in.
    makeForm(recordLine(fields("S6B", "00", "", "", "", "One")) + recordLine(fields("S6B", "00", "", "", "", "Two"))
             + recordLine(fields("S6B", "00", "", "", "", "Three")));
    DetailsPage *details = m_form->details();
    details->setFromRecord(QString(), QString(), QStringLiteral("New"), QString(), QString(), {});

    m_form->reviewGrid()->selectRow(0);
    m_dialogs->answers = {Answer::Yes};
    m_form->Insert1Click();
    QCOMPARE(recordNames(), QStringList({"New", "One", "Two", "Three"}));
    QCOMPARE(m_form->selectedRecordRow(), 0);
    // Insert puts "New" before the highlighted row 0 and keeps the highlight on it. The vertical
    // header of row 3 reads 4, showing the rows were renumbered.
    QCOMPARE(m_form->reviewGrid()->model()->headerData(3, Qt::Vertical).toInt(), 4);

    details->setFromRecord(QString(), QString(), QStringLiteral("Replaced"), QString(), QString(), {});
    // Replace overwrites row 2 ("Two") in place, and the highlight stays on row 2.
    m_form->reviewGrid()->selectRow(2);
    m_dialogs->answers = {Answer::Yes};
    m_form->Replace1Click();
    QCOMPARE(recordNames(), QStringList({"New", "One", "Replaced", "Three"}));
    QCOMPARE(m_form->selectedRecordRow(), 2);

    // Deleting the last record moves the selection to the new last row.
    m_form->reviewGrid()->selectRow(3);
    m_dialogs->answers = {Answer::Yes};
    m_form->Delete1Click();
    QCOMPARE(recordNames(), QStringList({"New", "One", "Replaced"}));
    QCOMPARE(m_form->selectedRecordRow(), 2);
    QVERIFY(m_form->ResultsChanged());
    QCOMPARE(page(), 2);
}

void TestResults::saveChangesQuestion_data()
{
    // New has no "No" row here. Open is checked with Yes, No and Cancel; New with Yes and Cancel.
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("goesOn");
    QTest::newRow("Open, Yes") << "Open1" << int(Answer::Yes) << true << true;
    QTest::newRow("Open, No") << "Open1" << int(Answer::No) << false << true;
    QTest::newRow("Open, Cancel") << "Open1" << int(Answer::Cancel) << false << false;
    QTest::newRow("New, Yes") << "New1" << int(Answer::Yes) << true << true;
    QTest::newRow("New, Cancel") << "New1" << int(Answer::Cancel) << false << false;
}

void TestResults::saveChangesQuestion()
{
    QFETCH(QString, command);
    QFETCH(int, answer);
    QFETCH(bool, saved);
    QFETCH(bool, goesOn);
    // Starts with no file, and one appended record makes the results changed. The dialogs are then
    // cleared so only the command's own dialogs are counted.
    makeForm();
    m_dialogs->answers = {Answer::Yes};
    m_form->Append1Click();
    m_dialogs->clear();

    const QString path = QDir(m_dir->path()).filePath(QStringLiteral("crvle.cvr"));
    // Only the save question's answer is queued, and no file name is scripted, so the Open or New
    // file dialog that follows returns nothing.
    m_dialogs->answers = {Answer(answer)};
    // The file dialog that follows is cancelled.
    m_form->findChild<QAction *>(command)->trigger();
    // A beep comes with a "Warning" question naming the current file.
    QCOMPARE(m_dialogs->beeps, 1);
    QCOMPARE(m_dialogs->shown[0].kind, Kind::WarningQuestion);
    QCOMPARE(m_dialogs->shown[0].title, QStringLiteral("Warning"));
    QCOMPARE(m_dialogs->shown[0].text, QStringLiteral("Save changes to results file crvle.cvr?"));
    // The file exists only if Yes saved it, because makeForm wrote none. Cancel also stops the
    // command before its file dialog, while Yes and No go on to it.
    QCOMPARE(QFile::exists(path), saved);
    QCOMPARE(m_dialogs->fileDialogs.size(), goesOn ? 1 : 0);
    if (goesOn) {
        const UserDialogs::FileDialogOptions &options = m_dialogs->fileDialogs[0];
        QCOMPARE(options.title, command == QLatin1String("Open1") ? QStringLiteral("Open Results File")
                                                                  : QStringLiteral("New Results File"));
        QCOMPARE(options.filter, QStringLiteral("Corvale Results Files (*.cvr)"));
    }
    // A cancelled file dialog leaves the file open.
    QCOMPARE(m_form->ResultsFileName(), QStringLiteral("crvle.cvr"));
    // Only a save clears the changed flag; No and Cancel leave it set.
    QCOMPARE(m_form->ResultsChanged(), !saved);
}

void TestResults::closingAsksFirst()
{
    makeForm();
    // Shown first, so after a refused close isVisible can confirm the window is still up.
    m_form->show();
    // Unchanged: closing asks nothing.
    QVERIFY(m_form->close());
    QVERIFY(m_dialogs->shown.isEmpty());

    m_form->show();
    m_dialogs->answers = {Answer::Yes};
    m_form->Append1Click();
    m_dialogs->answers = {Answer::Cancel};
    // With changes, Cancel on the save question refuses the close and close() returns false.
    QVERIFY(!m_form->close());
    QVERIFY(m_form->isVisible());
    m_dialogs->answers = {Answer::No};
    // No closes without saving.
    QVERIFY(m_form->close());
}

void TestResults::newKeepsTheChosenFileAsBak()
{
    // A second file, old.cvr, is made on disk and chosen in New's file dialog. There are no
    // unsaved changes, so nothing is asked first.
    makeForm(recordLine(fields("S6B", "00", "", "", "", "One")));
    const QString other = QDir(m_dir->path()).filePath(QStringLiteral("old.cvr"));
    const QByteArray old = recordLine(fields("S6B", "00", "", "", "", "Old"));
    QVERIFY(fixtures::writeText(other, old));
    m_dialogs->fileNames = {other};
    m_form->New1Click();
    // Out of the way, but kept.
    QVERIFY(!QFile::exists(other));
    // The chosen file is moved aside to old.cvr.bak with its bytes intact. The window then has an
    // empty, unchanged results file under that name and shows page 2.
    QCOMPARE(fixtures::readBytes(other + QStringLiteral(".bak")), old);
    QCOMPARE(m_form->results().count(), 0);
    QCOMPARE(m_form->ResultsFileName(), other);
    QVERIFY(!m_form->ResultsChanged());
    QCOMPARE(page(), 2);
}

void TestResults::saveAsRenamesTheFile()
{
    makeForm(recordLine(fields("S6B", "00", "", "", "", "One")));
    // Mixed case on purpose. The window keeps the name as chosen, but the title panel shows it
    // with only A–Z lowered. The loop applies the same rule to the whole path, temporary folder
    // included.
    const QString target = QDir(m_dir->path()).filePath(QStringLiteral("Archive.CVR"));
    m_dialogs->fileNames = {target};
    m_form->SaveAs1Click();
    QCOMPARE(m_dialogs->fileDialogs[0].title, QStringLiteral("Save As"));
    QVERIFY(QFile::exists(target));
    QCOMPARE(m_form->ResultsFileName(), target);
    // Only A to Z are lowered.
    QString lowered = target;
    for (QChar &ch : lowered) {
        if (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z'))
            ch = ch.toLower();
    }
    QVERIFY(lowered.endsWith(QStringLiteral("/archive.cvr")));
    QCOMPARE(m_form->findChild<QLabel *>(QStringLiteral("SaveTitlePanel"))->text(), lowered);
    // The target did not exist and nothing was unsaved, so Save As asks nothing and reports
    // nothing.
    QVERIFY(m_dialogs->texts(Kind::WarningQuestion).isEmpty());
    QVERIFY(m_dialogs->texts(Kind::Information).isEmpty());

    // Over another file: that file is kept, and the user is told where.
    const QString other = QDir(m_dir->path()).filePath(QStringLiteral("Other.cvr"));
    const QByteArray old = recordLine(fields("S6B", "00", "", "", "", "Old"));
    QVERIFY(fixtures::writeText(other, old));
    m_dialogs->fileNames = {other};
    m_form->SaveAs1Click();
    QCOMPARE(fixtures::readBytes(other + QStringLiteral(".bak")), old);
    QCOMPARE(m_dialogs->texts(Kind::Information).size(), 1);
    QVERIFY(m_dialogs->texts(Kind::Information)[0].contains(QStringLiteral("Other.cvr.bak")));
    QCOMPARE(m_form->results().count(), 1);
}

void TestResults::failedSaveKeepsTheFileAndTheChanges()
{
    // Starts from one saved record, then appends a second without saving.
    const QByteArray previous = recordLine(fields("S6B", "00", "", "", "", "One"));
    makeForm(previous);
    const QString path = QDir(m_dir->path()).filePath(QStringLiteral("crvle.cvr"));
    m_dialogs->answers = {Answer::Yes};
    m_form->Append1Click();
    // The file is replaced by a folder: the save cannot go through.
    QVERIFY(QFile::rename(path, path + QStringLiteral(".away")));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("crvle.cvr")));
    QVERIFY(!m_form->Save1Click());
    const QStringList errors = m_dialogs->texts(Kind::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].startsWith(QStringLiteral("File access denied.")), qPrintable(errors[0]));
    QVERIFY(errors[0].contains(QStringLiteral("crvle.cvr")));
    // After the failed save both records are still in memory and the flag is still set.
    QVERIFY(m_form->ResultsChanged());
    QCOMPARE(m_form->results().count(), 2);

    // The question comes again on closing; a failed save stops the close.
    m_form->show();
    // Yes tries to save, the save fails again, and so the close is refused.
    m_dialogs->answers = {Answer::Yes};
    QVERIFY(!m_form->close());
    QVERIFY(QDir(m_dir->path()).rmdir(QStringLiteral("crvle.cvr")));
    // Once the folder is gone and the file is moved back, it still holds only the one record it
    // started with.
    QVERIFY(QFile::rename(path + QStringLiteral(".away"), path));
    QCOMPARE(fixtures::readBytes(path), previous);
}

void TestResults::recallAcrossSystems()
{
    makeForm();
    // A record of the other system, with its second organism preferred.
    m_form->SystemMenu(1);
    m_form->TestsGridKeyPress(QLatin1Char('-'), true);
    m_form->TestsGridKeyPress(QLatin1Char('+'), true);
    const QString organism = m_form->idTable().cell(1, 0);
    QCOMPARE(organism, QStringLiteral("Beta four"));
    m_form->details()->setFromRecord(QStringLiteral("1/1/2020"), QStringLiteral("X9"), QStringLiteral("Recalled"),
                                     QStringLiteral("Blood"), QStringLiteral("ICU"), {QStringLiteral("n1")});
    m_dialogs->answers = {Answer::Yes};
    m_form->Append1Click();
    const QString code = m_form->results().record(0).field(OctIndexField);
    QCOMPARE(code, QStringLiteral("20"));

    // Back to the start-up system with other details.
    m_form->SystemMenu(2);
    m_form->details()->setFromRecord(QString(), QString(), QStringLiteral("Someone else"), QString(), QString(), {});
    m_form->reviewGrid()->selectRow(0);
    m_form->Recall1Click();

    // Recall switches to the record's system (S4A is system 1) and puts back its code and results.
    // It marks column 1 with "YES" in row 1, restores the details, and shows page 0. The flag set
    // by the append remains.
    QCOMPARE(m_form->currentSystem(), 1);
    QCOMPARE(m_form->testEntry().codeText(), QStringLiteral("20"));
    QCOMPARE(m_form->testEntry().result(1), TestResult::Positive);
    QCOMPARE(m_form->idTable().cell(1, 1), QStringLiteral("YES"));
    QCOMPARE(m_form->details()->name(), QStringLiteral("Recalled"));
    QCOMPARE(m_form->details()->accNum(), QStringLiteral("X9"));
    QCOMPARE(m_form->details()->date(), QStringLiteral("1/1/2020"));
    QCOMPARE(m_form->details()->notesLines().value(0), QStringLiteral("n1"));
    QCOMPARE(page(), 0);
    QVERIFY(m_form->ResultsChanged()); // Recall does not touch the flag
}

void TestResults::recallWithUnknownSystemOrOrganism()
{
    // Three records that Recall cannot fully match. ZZZ is not a system in the ini, "Nobody" is
    // not an organism of S6B, and the third names no organism.
    makeForm(recordLine(fields("ZZZ", "40", "Gamma six", "", "", "Unknown system"))
             + recordLine(fields("S6B", "40", "Nobody", "", "", "Unknown organism"))
             + recordLine(fields("S6B", "00", "", "", "", "Blank organism")));
    m_form->reviewGrid()->selectRow(0);
    m_form->Recall1Click();
    // The current system stays and takes the code.
    QCOMPARE(m_form->currentSystem(), 2);
    QCOMPARE(m_form->testEntry().codeText(), QStringLiteral("40"));
    const int preferred = m_form->session().preferredColumn();
    QVERIFY(preferred > 0);
    QCOMPARE(m_form->idTable().cell(preferred, 0), QStringLiteral("Gamma six"));

    // For an organism that is unknown or blank, no column is preferred (0) and row 1 carries no
    // "YES" in any of columns 1 to 5.
    for (int row : {1, 2}) {
        m_form->reviewGrid()->selectRow(row);
        m_form->Recall1Click();
        QCOMPARE(m_form->session().preferredColumn(), 0);
        for (int column = 1; column <= 5; ++column)
            QCOMPARE(m_form->idTable().cell(column, 1), QString());
    }
    // A following Append asks first (the default keeps no record), then
    // stores empty organism fields.
    m_dialogs->clear();
    m_form->Append1Click();
    QCOMPARE(m_dialogs->texts(Kind::QuestionDefaultNo),
             QStringList(QStringLiteral("No organism of the table is the preferred identification. The record would "
                                        "name no organism.\n\nKeep the record without an organism?")));
    QCOMPARE(m_form->results().count(), 3);
    // Two Yes answers are queued. The record is added with an empty organism field.
    m_dialogs->answers = {Answer::Yes, Answer::Yes};
    m_form->Append1Click();
    QCOMPARE(m_form->results().count(), 4);
    QCOMPARE(m_form->results().record(3).field(PreferredOrganismIdField), QString());
}

void TestResults::draggingARowRenumbers()
{
    QByteArray file;
    for (const char *name : {"1", "2", "3", "4", "5"})
        file += recordLine(fields("S6B", "00", "", "", "", name));
    makeForm(file);
    // Moves the record at row 4 ("5") to row 1: 1,2,3,4,5 becomes 1,5,2,3,4. Row 1's header reads
    // 2 after renumbering, and the move counts as a change.
    m_form->ReviewGridRowMoved(4, 1);
    QCOMPARE(recordNames(), QStringList({"1", "5", "2", "3", "4"}));
    QCOMPARE(m_form->reviewGrid()->model()->headerData(1, Qt::Vertical).toInt(), 2);
    QVERIFY(m_form->ResultsChanged());
}

void TestResults::altUpAndDownMoveTheHighlightedRecord()
{
    QByteArray file;
    for (const char *name : {"1", "2", "3", "4"})
        file += recordLine(fields("S6B", "00", "", "", "", name));
    makeForm(file);
    ReviewGridView *grid = m_form->reviewGrid();
    grid->selectRow(1);
    // Alt+Down swaps the highlighted record with the one below and the highlight follows it: row 1
    // ("2") goes to row 2.
    QTest::keyClick(grid, Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(recordNames(), QStringList({"1", "3", "2", "4"}));
    QCOMPARE(m_form->selectedRecordRow(), 2); // the moved record stays highlighted
    QVERIFY(m_form->ResultsChanged());
    QTest::keyClick(grid, Qt::Key_Down, Qt::AltModifier);
    // From 1,3,2,4 two Alt+Down take "2" to row 3, where the second press changes nothing.
    QTest::keyClick(grid, Qt::Key_Down, Qt::AltModifier); // already last: stays
    QCOMPARE(recordNames(), QStringList({"1", "3", "4", "2"}));
    QCOMPARE(m_form->selectedRecordRow(), 3);
    // Four Alt+Up from row 3: 1,3,2,4 → 1,2,3,4 → 2,1,3,4, and the fourth press at the top does
    // nothing. That leaves 2,1,3,4 with row 0 highlighted.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(grid, Qt::Key_Up, Qt::AltModifier);
    QCOMPARE(recordNames(), QStringList({"2", "1", "3", "4"}));
    QCOMPARE(m_form->selectedRecordRow(), 0);
    // Without Alt the arrows only move the highlight.
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(recordNames(), QStringList({"2", "1", "3", "4"}));
    QCOMPARE(m_form->selectedRecordRow(), 1);
}

void TestResults::keysRunTheRecordCommands_data()
{
    // Focus is the objectName of the widget the keys go to. Asked is the expected question text;
    // it is empty for Recall, which asks none.
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("asked"); // the command's question; empty: Recall, which asks none

    // Both Return and keypad Enter with Ctrl run Append, from a line edit, from the notes memo and
    // from the test list.
    const QKeySequence append(Qt::CTRL | Qt::Key_Return);
    QTest::newRow("Ctrl+Enter in the name field appends") << "NameEdit" << append << "Append new record at end of file?";
    QTest::newRow("Ctrl+Enter (keypad) in the notes appends")
        << "UserNotesMemo" << QKeySequence(Qt::CTRL | Qt::Key_Enter) << "Append new record at end of file?";
    QTest::newRow("Ctrl+Enter in the test list appends") << "TestsGrid" << append << "Append new record at end of file?";
    QTest::newRow("Ctrl+I in a pick list inserts")
        << "SpecCombo" << QKeySequence(Qt::CTRL | Qt::Key_I) << "Insert new record before selected record?";
    QTest::newRow("Ctrl+R among the records recalls") << "ReviewGrid" << QKeySequence(Qt::CTRL | Qt::Key_R) << "";
}

void TestResults::keysRunTheRecordCommands()
{
    QFETCH(QString, focus);
    QFETCH(QKeySequence, keys);
    QFETCH(QString, asked);
    // One record with code "70" and name "One". The name field starts empty, so Recall's result is
    // visible there.
    makeForm(recordLine(fields("S6B", "70", "", "1/2/2025", "A1", "One")));
    // The window is shown and made active so setFocus can take effect and hasFocus can be checked
    // before the keys are sent.
    m_form->show();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    m_form->reviewGrid()->selectRow(0);
    QWidget *field = m_form->findChild<QWidget *>(focus);
    // An editable combo takes focus through its line edit, so keys are sent there.
    if (auto *combo = qobject_cast<QComboBox *>(field))
        field = combo->lineEdit();
    // QTabWidget keeps its pages in an internal stacked widget. The ancestor whose grandparent is
    // the tab widget is therefore the page that holds the field, and making it current lets the
    // field take focus.
    QWidget *page = field;
    while (!qobject_cast<QTabWidget *>(page->parentWidget()->parentWidget()))
        page = page->parentWidget();
    m_form->findChild<QTabWidget *>(QStringLiteral("TabbedNotebook1"))->setCurrentWidget(page);
    field->setFocus();
    QVERIFY(field->hasFocus());
    // No is answered to any question, so the command stops after asking and only the question
    // shows.
    m_dialogs->answers = {Answer::No};
    QTest::keySequence(field, keys);
    if (asked.isEmpty()) {
        // Recall writes the record back: its code and its name.
        QCOMPARE(m_form->findChild<QLineEdit *>(QStringLiteral("NameEdit"))->text(), QStringLiteral("One"));
        QCOMPARE(m_form->testEntry().codeText(), QStringLiteral("70"));
    } else {
        QCOMPARE(m_dialogs->texts(Kind::Question), QStringList(asked));
    }
    // Nothing typed into the field with the keys.
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        QCOMPARE(edit->text(), QString());
}

void TestResults::sortSetsTheChangeFlag()
{
    // Two records out of order, "b" then "a". Sort1Click shows a modal dialog, so a zero-time
    // timer clicks its button from inside that dialog's event loop.
    makeForm(recordLine(fields("S6B", "00", "", "3/4/2020", "", "b")) + recordLine(fields("S6B", "00", "", "1/4/2020", "", "a")));
    TSortForm *sort = m_form->sortForm();
    QTimer::singleShot(0, sort, [sort] { sort->CancelButton()->click(); });
    // Cancel leaves the order, the flag and page 1 alone. OK reorders the records to a, b, sets
    // the flag and shows page 2.
    m_form->findChild<QTabWidget *>(QStringLiteral("TabbedNotebook1"))->setCurrentIndex(1);
    m_form->Sort1Click();
    QVERIFY(!m_form->ResultsChanged());
    QCOMPARE(page(), 1);

    QTimer::singleShot(0, sort, [sort] { sort->OKButton()->click(); });
    m_form->Sort1Click();
    QCOMPARE(recordNames(), QStringList({"a", "b"}));
    QVERIFY(m_form->ResultsChanged());
    QCOMPARE(page(), 2);
}

void TestResults::doubleClickOnAnEmptyGridDoesNothing()
{
    makeForm();
    // With no records, a double-click asks nothing and adds nothing.
    m_form->ReviewGridDblClick();
    QVERIFY(m_dialogs->shown.isEmpty());
    QCOMPARE(m_form->results().count(), 0);
}

void TestResults::commandsActOnlyOnAHighlightedRecord()
{
    makeForm(recordLine(fields("S6B", "00", "", "", "", "One")) + recordLine(fields("S6B", "00", "", "", "", "Two")));
    // A sized, exposed window so the visual rectangles and clicks land on real pixels.
    m_form->resize(900, 700);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    m_form->findChild<QTabWidget *>(QStringLiteral("TabbedNotebook1"))->setCurrentIndex(2);
    ReviewGridView *grid = m_form->reviewGrid();
    // Click a record, then the empty area below the rows.
    const QRect first = grid->visualRect(grid->model()->index(0, 2));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, first.center());
    QCOMPARE(m_form->selectedRecordRow(), 0);
    for (const char *name : {"Insert1", "Replace1", "Delete1", "Recall1", "Delete2"})
        QVERIFY2(action(name)->isEnabled(), name);
    // Five pixels above the bottom of the viewport, below the two rows, so the click hits no
    // record and clears the highlight to -1.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(first.center().x(), grid->viewport()->height() - 5));
    QCOMPARE(m_form->selectedRecordRow(), -1);
    // With no highlight, every command that works on a chosen record turns off, while Sort and
    // Append stay on.
    for (const char *name : {"Insert1", "Replace1", "Delete1", "Recall1", "Insert2", "Replace2", "Delete2", "Recall2"})
        QVERIFY2(!action(name)->isEnabled(), name);
    QVERIFY(action("Sort1")->isEnabled());
    QVERIFY(action("Append1")->isEnabled());

    // Even called directly, nothing is done to a record nobody sees chosen.
    m_dialogs->answers = {Answer::Yes, Answer::Yes, Answer::Yes};
    m_form->Delete1Click();
    m_form->Replace1Click();
    m_form->Insert1Click();
    QCOMPARE(recordNames(), QStringList({"One", "Two"}));
    QVERIFY(m_dialogs->shown.isEmpty());
    QCOMPARE(m_dialogs->beeps, 3);
    QVERIFY(!m_form->ResultsChanged());
}

void TestResults::titleMarksUnsavedChanges()
{
    makeForm();
    // The title's modified mark follows the changed flag: set by Append, cleared by Save. Moving a
    // row onto itself (0 to 0) sets nothing.
    QVERIFY(!m_form->isWindowModified());
    m_dialogs->answers = {Answer::Yes};
    m_form->Append1Click();
    QVERIFY(m_form->isWindowModified());
    QVERIFY(m_form->Save1Click());
    QVERIFY(!m_form->isWindowModified());
    m_form->ReviewGridRowMoved(0, 0);
    QVERIFY(!m_form->isWindowModified());
}

void TestResults::recordThatWouldNotFitIsRefused()
{
    // The 1,200-character date is caught before the confirmation is asked. A single warning gives
    // its length against the 30 the field takes, and no record is added.
    makeForm();
    // A 1,200-character date can come back with a recalled record of an
    // old file; the record it would make is refused, naming the field.
    m_form->details()->setFromRecord(QStringLiteral("1").repeated(1200), QStringLiteral("A1"), QStringLiteral("Smith"),
                                     QString(), QString(), {});
    m_form->findChild<QTabWidget *>(QStringLiteral("TabbedNotebook1"))->setCurrentIndex(1);
    m_dialogs->answers = {Answer::Yes};
    m_form->Append1Click();
    QCOMPARE(m_form->results().count(), 0);
    QVERIFY(m_dialogs->texts(Kind::Question).isEmpty());
    const QStringList warnings = m_dialogs->texts(Kind::Warning);
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings[0].contains(QStringLiteral("Date is 1200 characters long; it takes 30.")), qPrintable(warnings[0]));
    QCOMPARE(page(), 1);
    QVERIFY(!m_form->ResultsChanged());
}

void TestResults::accessionNumberCutAtItsLengthIsRefused_data()
{
    // Setting is the AccNumLength value appended to crvle.ini, or empty for none. Scanned is what
    // is typed, and shown is what the field keeps.
    QTest::addColumn<QString>("setting"); // [Details] AccNumLength, or none
    QTest::addColumn<QString>("scanned");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("command");

    const QString number = QStringLiteral("ACC-2026-0001");
    // Default length 10 cuts the 13-character number to "ACC-2026-0". A length of 16 cuts two
    // numbers scanned together (26 characters) to "ACC-2026-0001ACC". Each case runs for Append,
    // Insert, Replace and Print.
    for (const char *command : {"Append1", "Insert1", "Replace1", "Print1"}) {
        QTest::addRow("%s: 13 characters scanned, 10 taken", command)
            << QString() << number << QStringLiteral("ACC-2026-0") << QString::fromLatin1(command);
        QTest::addRow("%s: two numbers in a row in 16", command)
            << QStringLiteral("16") << number + QStringLiteral("ACC-2026-0002") << QStringLiteral("ACC-2026-0001ACC")
            << QString::fromLatin1(command);
    }
    // A length of 16 fits the 13-character number whole, so nothing is marked and Append goes
    // straight through.
    QTest::newRow("Append1: 16 characters take the number whole")
        << QStringLiteral("16") << number << number << QStringLiteral("Append1");
}

void TestResults::accessionNumberCutAtItsLengthIsRefused()
{
    QFETCH(QString, setting);
    QFETCH(QString, scanned);
    QFETCH(QString, shown);
    QFETCH(QString, command);
    // The [Details] section is appended before the window is built. The QFile closes when it goes
    // out of scope at the end of the block.
    if (!setting.isEmpty()) {
        QFile ini(QDir(m_dir->path()).filePath(QStringLiteral("crvle.ini")));
        QVERIFY(ini.open(QIODevice::Append));
        ini.write("[Details]\nAccNumLength=" + setting.toLatin1() + "\n");
    }
    // One record, highlighted, so Insert and Replace are enabled. The field's base colour is noted
    // to detect the cut mark.
    makeForm(recordLine(fields("S6B", "00", "", "1/2/2025", "A1", "One")));
    m_form->reviewGrid()->selectRow(0);
    QLineEdit *accNum = m_form->findChild<QLineEdit *>(QStringLiteral("AccNumEdit"));
    const QColor unmarked = accNum->palette().color(QPalette::Base);
    m_form->PatientSpecimenData1Click();
    // A scanner types key by key, then Enter.
    QTest::keyClicks(accNum, scanned);
    QTest::keyClick(accNum, Qt::Key_Return);
    QCOMPARE(accNum->text(), shown);
    // A cut both changes the base colour and adds a tooltip; neither happens when the text fits.
    const bool cut = shown != scanned;
    QCOMPARE(accNum->palette().color(QPalette::Base) != unmarked, cut);
    QCOMPARE(accNum->toolTip().isEmpty(), !cut);

    // Each run clears the dialog log, answers Yes to any confirmation, and sets a print file so
    // Print can write without a real dialog.
    auto run = [&] {
        m_dialogs->clear();
        m_dialogs->answers = {Answer::Yes};
        m_dialogs->printFileName = QDir(m_dir->path()).filePath(QStringLiteral("report.pdf"));
        m_form->findChild<QAction *>(command)->trigger();
    };
    run();
    const bool printing = command == QLatin1String("Print1");
    // A marked field refuses the command. There is one warning starting with the label "Lab
    // Number" and the limit, quoting the kept text; one beep; no print dialog; no question; no
    // record changes. The window stays on page 1 with focus on the field.
    if (cut) {
        const QStringList warnings = m_dialogs->texts(Kind::Warning);
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].startsWith(QStringLiteral("Lab Number: more was typed, scanned or pasted than its %1 "
                                                       "characters")
                                            .arg(setting.isEmpty() ? 10 : setting.toInt())),
                 qPrintable(warnings[0]));
        QVERIFY2(warnings[0].contains(QLatin1Char('"') + shown + QLatin1Char('"')), qPrintable(warnings[0]));
        QCOMPARE(m_dialogs->beeps, 1);
        QCOMPARE(m_dialogs->printDialogs, 0);
        QVERIFY(m_dialogs->texts(Kind::Question).isEmpty());
        QCOMPARE(m_form->results().count(), 1);
        QCOMPARE(m_form->results().record(0).field(NameField), QStringLiteral("One"));
        QCOMPARE(page(), 1);
        QCOMPARE(m_form->focusWidget(), accNum);

        // Corrected (any change), the mark goes and the command runs.
        QTest::keyClick(accNum, Qt::Key_Backspace);
        QTest::keyClicks(accNum, QStringLiteral("1"));
        QCOMPARE(accNum->palette().color(QPalette::Base), unmarked);
        run();
    }
    // After going through: Print opens one print dialog. Otherwise the stored accession number
    // equals the field text, at row 1 for Append and row 0 for Insert (before the highlighted
    // record) or Replace.
    QVERIFY(m_dialogs->texts(Kind::Warning).isEmpty());
    if (printing)
        QCOMPARE(m_dialogs->printDialogs, 1);
    else
        QCOMPARE(m_form->results().record(command == QLatin1String("Append1") ? 1 : 0).field(SpecNumField),
                 accNum->text());
}

void TestResults::accessionNumberLengthPastTheReportIsSaidAtStart()
{
    // A length of 30 exceeds the 20 the report prints. The window is built directly, since the
    // expected start-up warning would fail makeForm.
    QFile ini(QDir(m_dir->path()).filePath(QStringLiteral("crvle.ini")));
    QVERIFY(ini.open(QIODevice::Append));
    ini.write("[Details]\nAccNumLength=30\n");
    ini.close();
    m_form = new TForm1(m_dir->path());
    QCOMPARE(m_dialogs->texts(Kind::Warning),
             QStringList(QStringLiteral("Some settings of the configuration file are used otherwise than written:\n\n"
                                        "crvle.ini: [Details]: AccNumLength is 30; the report prints at most 20 "
                                        "characters, and 20 are used.")));
    QLineEdit *accNum = m_form->findChild<QLineEdit *>(QStringLiteral("AccNumEdit"));
    // 25 characters typed, 20 kept: the field uses the capped length, not the written one.
    QTest::keyClicks(accNum, QStringLiteral("1").repeated(25));
    QCOMPARE(accNum->text(), QStringLiteral("1").repeated(20));
}

void TestResults::whatTheGridCannotShowIsKeptAndNamed()
{
    // Made with Linux tools: LF line ends; then a line of sixteen fields
    // and one beyond 1000 characters.
    QByteArray file;
    // Five LF-ended records. Record 6 has sixteen fields (two extra tabs). Record 7 has 1,100
    // characters added to its last field.
    for (const char *name : {"1", "2", "3", "4", "5"})
        file += recordLine(fields("S6B", "00", "", "", "", name)).replace("\r\n", "\n");
    file += fields("S6B", "00", "", "", "", "6").join(QLatin1Char('\t')).toLatin1() + "\textra\tmore\n";
    file += fields("S6B", "00", "", "", "", "7").join(QLatin1Char('\t')).toLatin1() + QByteArray(1100, 'n') + "\n";
    QVERIFY(fixtures::writeText(QDir(m_dir->path()).filePath(QStringLiteral("crvle.cvr")), file));
    // Built directly because loading warns. One warning covers all three findings, and all seven
    // records still load.
    m_form = new TForm1(m_dir->path());
    QCOMPARE(recordNames(), QStringList({"1", "2", "3", "4", "5", "6", "7"}));
    const QStringList warnings = m_dialogs->texts(Kind::Warning);
    QCOMPARE(warnings.size(), 1);
    QVERIFY(warnings[0].contains(QStringLiteral("LF line ends")));
    QVERIFY(warnings[0].contains(QStringLiteral("Record 6 has more than fourteen fields")));
    QVERIFY(warnings[0].contains(QStringLiteral("Record 7 is longer than 1000 characters")));

    // Saved, every byte of every record is still there.
    QVERIFY(m_form->Save1Click());
    const QByteArray saved = fixtures::readBytes(QDir(m_dir->path()).filePath(QStringLiteral("crvle.cvr")));
    // Saving keeps every byte, the extra fields and the long line included, and only writes each
    // line end as CR LF.
    QCOMPARE(saved, QByteArray(file).replace("\n", "\r\n"));
}

void TestResults::unsavedChangesComeBackAfterACrash_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("askedAgain");
    // Cancel neither restores nor discards, so the same question comes again at the next start.
    QTest::newRow("Yes restores") << int(Answer::Yes) << QStringList({"One", "a", "b"}) << false;
    QTest::newRow("No discards") << int(Answer::No) << QStringList({"One"}) << false;
    QTest::newRow("Cancel keeps them for later") << int(Answer::Cancel) << QStringList({"One"}) << true;
}

void TestResults::unsavedChangesComeBackAfterACrash()
{
    QFETCH(int, answer);
    QFETCH(QStringList, names);
    QFETCH(bool, askedAgain);
    // Two unsaved appends, "a" and "b", then the window is deleted without close(). Deleting a
    // widget sends no close event, so no save question runs and the changes stay behind in the
    // state folder.
    makeForm(recordLine(fields("S6B", "00", "", "", "", "One")));
    for (const char *name : {"a", "b"}) {
        m_form->details()->setFromRecord(QString(), QString(), QString::fromLatin1(name), QString(), QString(), {});
        m_dialogs->answers = {Answer::Yes};
        m_form->Append1Click();
    }
    // The window goes without closing, as in a crash.
    delete m_form;
    m_form = nullptr;
    m_dialogs->clear();

    m_dialogs->answers = {Answer(answer)};
    // The next start asks "Restore Unsaved Changes" once, counting "2 records added". Only Yes
    // brings the records back and marks the window changed.
    m_form = new TForm1(m_dir->path());
    const QStringList questions = m_dialogs->texts(Kind::Question);
    QCOMPARE(questions.size(), 1);
    QCOMPARE(m_dialogs->shown[0].title, QStringLiteral("Restore Unsaved Changes"));
    QVERIFY2(questions[0].contains(QStringLiteral("2 records added")), qPrintable(questions[0]));
    QCOMPARE(recordNames(), names);
    QCOMPARE(m_form->ResultsChanged(), answer == int(Answer::Yes));
    QCOMPARE(m_form->isWindowModified(), answer == int(Answer::Yes));

    // A further start with No queued. It asks again after Cancel, and after Yes because the
    // restored changes were never saved, but not after No.
    delete m_form;
    m_form = nullptr;
    m_dialogs->clear();
    m_dialogs->answers = {Answer::No};
    m_form = new TForm1(m_dir->path());
    QCOMPARE(m_dialogs->texts(Kind::Question).size(), askedAgain || answer == int(Answer::Yes) ? 1 : 0);
}

void TestResults::twoWindowsOnOneFileKeepEveryRecord()
{
    // Two windows on one crvle.cvr. The second is told the file is open on this machine's host
    // name and still loads its one record.
    makeForm(recordLine(fields("S6B", "00", "", "", "", "One")));
    auto *second = new TForm1(m_dir->path());
    // The second is told who has the file open, and opens it too.
    const QStringList notes = m_dialogs->texts(Kind::Information);
    QCOMPARE(notes.size(), 1);
    QVERIFY2(notes[0].contains(QStringLiteral("is open on workstation %1").arg(QSysInfo::machineHostName())),
             qPrintable(notes[0]));
    QCOMPARE(second->results().count(), 1);

    m_dialogs->clear();
    m_form->details()->setFromRecord(QString(), QString(), QStringLiteral("first's"), QString(), QString(), {});
    m_dialogs->answers = {Answer::Yes};
    m_form->Append1Click();
    // The first window saves "first's". When the second saves "second's", it merges the record
    // saved elsewhere and reports one merged record in its single information message.
    QVERIFY(m_form->Save1Click());
    second->details()->setFromRecord(QString(), QString(), QStringLiteral("second's"), QString(), QString(), {});
    m_dialogs->answers = {Answer::Yes};
    second->Append1Click();
    QVERIFY(second->Save1Click());
    QCOMPARE(m_dialogs->texts(Kind::Information).size(), 1);
    QVERIFY(m_dialogs->texts(Kind::Information)[0].contains(QStringLiteral("1 record from elsewhere")));
    QStringList secondNames;
    for (int row = 0; row < second->results().count(); ++row)
        secondNames << second->results().record(row).field(NameField);
    // The second window ends with all three in file order and its own new record, row 2,
    // highlighted.
    QCOMPARE(secondNames, QStringList({"One", "first's", "second's"}));
    // The grid shows the merged file, the new record still highlighted.
    QCOMPARE(second->selectedRecordRow(), 2);
    delete second;
}

void TestResults::startUpNamesOtherFilesWithChangesLeftBehind()
{
    makeForm();
    const QString other = QDir(m_dir->path()).filePath(QStringLiteral("other.cvr"));
    // Loads other.cvr, which does not exist on disk, and appends to it. Deleting the window then
    // leaves that change unsaved in the state folder.
    m_form->LoadResults(other);
    m_dialogs->answers = {Answer::Yes};
    m_form->Append1Click();
    // A crash; the next start opens crvle.cvr.
    delete m_form;
    m_form = nullptr;
    m_dialogs->clear();
    // The next start opens crvle.cvr. It asks no restore question, because the leftover changes
    // belong to another file, and one information message names other.cvr and says to open it.
    m_form = new TForm1(m_dir->path());
    const QStringList notes = m_dialogs->texts(Kind::Information);
    QCOMPARE(notes.size(), 1);
    QVERIFY2(notes[0].contains(other) && notes[0].contains(QStringLiteral("Open it")), qPrintable(notes[0]));
    QVERIFY(m_dialogs->texts(Kind::Question).isEmpty());
    // Opening it offers the changes.
    m_dialogs->clear();
    m_dialogs->answers = {Answer::Yes};
    m_dialogs->fileNames = {other};
    // Opening other.cvr brings the restore question. Yes gives back its one record and the changed
    // flag.
    m_form->Open1Click();
    QCOMPARE(m_dialogs->texts(Kind::Question).size(), 1);
    QCOMPARE(m_form->results().count(), 1);
    QVERIFY(m_form->ResultsChanged());
}

void TestResults::recalledNotesWiderThanTheFieldComeBackWhole_data()
{
    QTest::addColumn<int>("wordsPerLine");
    // Kept on a wider screen: each notes line longer than this field; the
    // four lines wrap to more than four here, or to four or fewer.
    QTest::newRow("wrapping to more than four lines") << 40;
    QTest::newRow("wrapping to four lines or fewer") << 9;
}

void TestResults::recalledNotesWiderThanTheFieldComeBackWhole()
{
    QFETCH(int, wordsPerLine);
    QStringList record = fields("S6B", "00", "", "1/1/2020", "A1", "Wide");
    QStringList words;
    for (int i = 0; i < wordsPerLine; ++i)
        words << QStringLiteral("word%1").arg(i);
    record[NotesLine1Field] = words.join(QLatin1Char(' '));
    record[NotesLine2Field] = QStringLiteral("second");
    makeForm(recordLine(record));
    m_form->reviewGrid()->selectRow(0);
    // Recall puts the notes into the field; Replace then rebuilds the record from the window. The
    // row is selected again before Replace, and Yes is queued only then because Recall asks
    // nothing.
    m_form->Recall1Click();
    m_dialogs->answers = {Answer::Yes};
    m_form->reviewGrid()->selectRow(0);
    m_form->Replace1Click();
    const QStringList replaced = m_form->results().record(0).fields();
    // All four note fields come back exactly as stored: the long line is not split at the field's
    // wrap points.
    QCOMPARE(replaced.mid(NotesLine1Field), record.mid(NotesLine1Field));
}

// File > Export writes what the grid shows, unsaved changes included; the
// dialog's choice is offered again next time; cancelling either dialog
// writes nothing; a file that cannot be written is named.
void TestResults::exportWritesTheRecordsAsShown()
{
    // Two saved records plus one unsaved appended record. The second record's date field cannot be
    // read as a date.
    makeForm(recordLine(fields("S6B", "00", "", "1/2/2025", "A1", "One"))
             + recordLine(fields("S6B", "00", "", "not a date", "A2", "Two")));
    m_dialogs->answers = {Answer::Yes};
    m_form->Append1Click(); // today's date, not saved
    QVERIFY(m_form->ResultsChanged());
    QVERIFY(action("Export1")->isEnabled());

    const QString target = QDir(m_dir->path()).filePath(QStringLiteral("week.csv"));
    m_dialogs->exportChoice.format = resultsexport::Format::Csv;
    // A From date of 1 March 2025 excludes "1/2/2025" whichever way its day and month are read.
    // The unreadable date is still exported, marked "date not readable".
    m_dialogs->exportChoice.from = QDate(2025, 3, 1);
    m_dialogs->fileNames = {target};
    action("Export1")->trigger();
    // The file dialog offers a CSV filter and a name made from the results file's base name,
    // "crvle", with the format's extension.
    QCOMPARE(m_dialogs->fileDialogs.last().filter, QStringLiteral("CSV Files (*.csv)"));
    QCOMPARE(m_dialogs->fileDialogs.last().initialName, QStringLiteral("crvle.csv"));
    const QString written = QString::fromUtf8(fixtures::readBytes(target));
    QVERIFY(!written.contains(QStringLiteral("A1")));
    QVERIFY(written.contains(QStringLiteral("not a date")));
    QVERIFY(written.contains(QStringLiteral("date not readable")));
    // Two of three records are exported, and the written file has three CR LF line ends. The
    // notice gives the counts, the file, and the one record excluded and the one unreadable date.
    QCOMPARE(written.count(QStringLiteral("\r\n")), 3);
    const QStringList notices = m_dialogs->texts(Kind::Information);
    QCOMPARE(notices.size(), 1);
    QVERIFY2(notices[0].startsWith(QStringLiteral("Records exported: 2 of 3.\nFile: ")), qPrintable(notices[0]));
    QVERIFY(notices[0].contains(QStringLiteral("week.csv")));
    QVERIFY(notices[0].contains(QStringLiteral("dated outside the chosen range: 1.")));
    QVERIFY(notices[0].contains(QStringLiteral("date that cannot be read, marked as such: 1.")));
    // Exporting changes nothing of the results file.
    QVERIFY(m_form->ResultsChanged());
    QCOMPARE(m_form->results().count(), 3);

    // The dialog opens with the last choice; cancelling it asks no file.
    m_dialogs->clear();
    m_dialogs->exportAccepted = false;
    action("Export1")->trigger();
    // The second export dialog opens with the first one's From date. Cancelling it skips the file
    // dialog.
    QCOMPARE(m_dialogs->exportDialogs.size(), 2);
    QCOMPARE(m_dialogs->exportDialogs[1].from, std::optional<QDate>(QDate(2025, 3, 1)));
    QVERIFY(m_dialogs->fileDialogs.isEmpty());

    // Cancelling the file dialog writes nothing.
    m_dialogs->exportAccepted = true;
    // A cleared choice with FHIR format and no scripted file name. The file dialog proposes the
    // "json" suffix and nothing is written or reported.
    m_dialogs->exportChoice = {};
    m_dialogs->exportChoice.format = resultsexport::Format::Fhir;
    m_dialogs->fileNames.clear();
    action("Export1")->trigger();
    QCOMPARE(m_dialogs->fileDialogs.last().defaultSuffix, QStringLiteral("json"));
    QVERIFY(m_dialogs->shown.isEmpty());

    // A folder where the file should go.
    const QString folder = QDir(m_dir->path()).filePath(QStringLiteral("taken.hl7"));
    // A folder under the chosen name makes the write fail. One error names it and no success
    // notice follows.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("taken.hl7")));
    m_dialogs->exportChoice.format = resultsexport::Format::Hl7;
    m_dialogs->fileNames = {folder};
    action("Export1")->trigger();
    QCOMPARE(m_dialogs->texts(Kind::Error).size(), 1);
    QVERIFY(m_dialogs->texts(Kind::Error)[0].contains(QStringLiteral("taken.hl7")));
    QVERIFY(m_dialogs->texts(Kind::Information).isEmpty());
}

void TestResults::exportFormKeepsARangeThatMakesSense()
{
    // The form is used without the window. A choice with only a To date checks the HL7 button,
    // leaves From off with its date edit disabled, and round-trips with From empty.
    TExportForm form;
    UserDialogs::ExportChoice choice;
    choice.format = resultsexport::Format::Hl7;
    choice.to = QDate(2026, 1, 31);
    form.setChoice(choice);
    QVERIFY(form.findChild<QRadioButton *>(QStringLiteral("Hl7Radio"))->isChecked());
    QVERIFY(!form.findChild<QDateEdit *>(QStringLiteral("FromDateEdit"))->isEnabled());
    QCOMPARE(form.choice().from, std::optional<QDate>());
    QCOMPARE(form.choice().to, std::optional<QDate>(QDate(2026, 1, 31)));

    // A From after the To: the export button waits and the form says why.
    QPushButton *ok = form.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
    // Turning From on with a date after To disables OK and shows RangeProblemLabel. Equal dates
    // (31 January) are accepted, which re-enables OK and hides the label.
    form.findChild<QCheckBox *>(QStringLiteral("FromCheck"))->setChecked(true);
    form.findChild<QDateEdit *>(QStringLiteral("FromDateEdit"))->setDate(QDate(2026, 2, 1));
    QVERIFY(!ok->isEnabled());
    QVERIFY(!form.findChild<QLabel *>(QStringLiteral("RangeProblemLabel"))->isHidden());
    form.findChild<QDateEdit *>(QStringLiteral("FromDateEdit"))->setDate(QDate(2026, 1, 31));
    QVERIFY(ok->isEnabled());
    QVERIFY(form.findChild<QLabel *>(QStringLiteral("RangeProblemLabel"))->isHidden());
}

QTEST_MAIN(TestResults)
#include "tst_results.moc"
