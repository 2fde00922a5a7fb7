// The main window: creation steps, System menu, choosing systems, View and
// Help commands.

#include "app/appidentity.h"
#include "app/cvunit1.h"
#include "ui/archive/archivecontroller.h"
#include "ui/archive/findarchiveform.h"
#include "fixtures.h"
#include "app/helpwindow.h"
#include "app/htmlhelp.h"
#include "ui/identification/idtablegridview.h"
#include "scripteddialogs.h"

#include "engine/systemdata/datafiles.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QToolButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

namespace {

// Qt Test suite for the main window TForm1, built each time over a QTemporaryDir that holds a
// crvle.ini plus per-system data files written through the fixtures helpers. Every test creates
// ScriptedDialogs before constructing the form, so any message raised while the window builds
// itself is already recorded in its shown list when the checks run. The anonymous-namespace
// helpers split into builders (systemSource, writeFixture) and readers (child, labelText,
// markedSystems, menuCaptions) that look the window's parts up by object name. System tags count
// only the system sections, in file order: in writeFixture AB1 is 1, CD2 is 2 and BAD is 3, which
// is why start-up checks expect 2. Tests that change application-wide state (palette, working
// folder, the help binding) put it back through qScopeGuard, so a failing QVERIFY cannot leak it
// into later tests.
DataSetSource systemSource(const QString &id, int tests, int organisms)
{
    DataSetSource source = fixtures::source(id, tests, 1);
    // One comment line gives the system a non-empty comments list;
    // dataWarningsAreShownAndTheSystemLoads later makes an organism name comment 9, which is
    // beyond it.
    source.comments << QStringLiteral("A comment");
    // Each organism gets tests + 1 values from (o * 7 + t * 13) % 100, so they are fixed from run
    // to run and differ between organisms: with 4 tests, organism 1 (o = 0) gets 0, 13, 26, 39, 52
    // and organism 2 gets 7, 20, 33, 46, 59.
    for (int o = 0; o < organisms; ++o) {
        std::vector<double> values;
        for (int t = 0; t <= tests; ++t)
            values.push_back((o * 7 + t * 13) % 100);
        // Names are 1-based, as in "CD2 organism 3", while o counts from 0.
        fixtures::addOrganism(&source, QStringLiteral("%1 organism %2").arg(id).arg(o + 1), values);
    }
    return source;
}

// AB1 in the first submenu, CD2 first in the second (chosen at start-up),
// and BAD two levels down with a probabilities file that is too short.
void writeFixture(const QString &dir)
{
    // Sections are numbered in file order and the second argument is the depth in the System menu,
    // as systemMenuFollowsTheLevels shows; the fifth is the number of tests, matching the grid row
    // counts checked later (5 for CD2, 4 for AB1).
    const QString ini = fixtures::captionsSection() + fixtures::plainSection(1, 1, QStringLiteral("&Short"))
                        + fixtures::systemSection(2, 2, QStringLiteral("AB1 strip"), QStringLiteral("ab1"), 4, 1,
                                                  QStringLiteral("Alpha Beta One"))
                        + fixtures::plainSection(3, 1, QStringLiteral("&Main"))
                        + fixtures::systemSection(4, 2, QStringLiteral("CD2 strip"), QStringLiteral("CD2"), 5, 2,
                                                  QStringLiteral("Charlie Delta Two"))
                        + fixtures::plainSection(5, 2, QStringLiteral("&Deeper"))
                        + fixtures::systemSection(6, 3, QStringLiteral("BAD strip"), QStringLiteral("BAD"), 3, 0,
                                                  QStringLiteral("Broken"));
    // A failing QVERIFY inside this void helper returns only from the helper; the failure is still
    // recorded, but the calling test carries on and builds its form over whatever was written.
    QVERIFY(fixtures::writeText(QDir(dir).filePath(QStringLiteral("crvle.ini")), ini.toUtf8()));
    QVERIFY(fixtures::writeDataFiles(dir, systemSource(QStringLiteral("AB1"), 4, 6)));
    QVERIFY(fixtures::writeDataFiles(dir, systemSource(QStringLiteral("CD2"), 5, 8)));
    // BAD gets a complete set of data files first, so its only fault is the probabilities file cut
    // down just below.
    QVERIFY(fixtures::writeDataFiles(dir, systemSource(QStringLiteral("BAD"), 3, 3)));
    QFile probs(QDir(dir).filePath(QStringLiteral("ProbsBAD.cvw")));
    // QFile::resize works by file name without opening the file; it sets ProbsBAD.cvw to 20 bytes,
    // so loading BAD hits "Read beyond end of file", as failedLoadKeepsThePreviousSystem expects.
    QVERIFY(probs.resize(20));
}

// findChild searches the whole subtree by object name, not only direct children; a lookup that
// finds nothing stops the entire test run through qFatal rather than dereferencing null later.
template <typename T>
T *child(const QObject &parent, const char *name)
{
    T *found = parent.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// Shorthand for the text of a named QLabel, with the same fatal stop when the label is absent.
QString labelText(const TForm1 &form, const char *name)
{
    return child<QLabel>(form, name)->text();
}

// The SystemTable rows whose System menu items carry the check mark.
QList<int> markedSystems(const TForm1 &form)
{
    QList<int> tags;
    // Tags run from 1 through systems.size() inclusive, so they are 1-based; with writeFixture's
    // three systems this asks actions 1, 2 and 3 whether they are checked.
    for (int tag = 1; tag <= int(form.config().systems.size()); ++tag) {
        if (form.actionForSystem(tag)->isChecked())
            tags << tag;
    }
    return tags;
}

// Flattens a menu tree depth first, adding two spaces of indent per submenu level, so Main's
// Deeper reads "  &Deeper" and BAD beneath it "    BAD strip"; separators have no text and so
// appear as the bare indent, and an empty string at the top level.
QStringList menuCaptions(const QMenu *menu, const QString &indent = QString())
{
    QStringList lines;
    for (QAction *action : menu->actions()) {
        lines << indent + action->text();
        if (action->menu())
            lines << menuCaptions(action->menu(), indent + QStringLiteral("  "));
    }
    return lines;
}

} // namespace

// Each private slot is one test that QTEST_MAIN runs in declaration order; a slot ending in _data
// fills the rows that its namesake runs once each, reading them back through QFETCH.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void startupShowsTheChosenSystem();
    void captionsComeFromTheConfiguration();
    void configurationTextsAreShownAsWritten();
    void messageBoxesKeepTheirTitleAndShowTextAsWritten_data();
    void messageBoxesKeepTheirTitleAndShowTextAsWritten();
    void messageBoxesStandWhereTheyAreSeen_data();
    void messageBoxesStandWhereTheyAreSeen();
    void menusHoldEveryCommand();
    void systemMenuFollowsTheLevels();
    void systemWithEntriesInsideIsChosenFromItsSubmenu();
    void choosingAnotherSystem();
    void choosingTheCurrentSystemAgainResets();
    void failedLoadKeepsThePreviousSystem();
    void missingConfigurationFile();
    void singleGroupMenuStartsWithItsFirstSystem();
    void failedStartupSystemLeavesNoSystemNamed();
    void headingAsStartupEntryIsReported();
    void dataWarningsAreShownAndTheSystemLoads();
    void viewMenuShowsPages();
    void standardShortcuts_data();
    void standardShortcuts();
    void shownPageTakesTheFocus();
    void everyInputHasAnAccessibleName();
    void everyPartAScreenReaderMeetsIsNamed();
    void toolGlyphsStandOutFromTheirButtons_data();
    void toolGlyphsStandOutFromTheirButtons();
    void helpCommands_data();
    void helpCommands();
    void helpWithoutViewerIsSilent();
    void missingHelpFileIsReportedInTheHelpWindow();
};

void TestMainWindow::startupShowsTheChosenSystem()
{
    QTemporaryDir dir;
    writeFixture(dir.path());
    ScriptedDialogs dialogs;
    TForm1 form(dir.path());

    // The ternary keeps the failure message from indexing an empty list; when the check fails, the
    // first dialog's text is printed.
    QVERIFY2(dialogs.shown.isEmpty(), qPrintable(dialogs.shown.isEmpty() ? QString() : dialogs.shown[0].text));
    // The title marks unsaved changes of the results file; there are none.
    QCOMPARE(form.windowTitle(), QStringLiteral("Corvale 2009[*]"));
    QVERIFY(!form.isWindowModified());
    QVERIFY(form.windowState() & Qt::WindowMaximized);
    // Tag 2 is CD2, the second system section in writeFixture.
    QCOMPARE(form.currentSystem(), 2);
    QCOMPARE(markedSystems(form), QList<int>{2});
    QCOMPARE(labelText(form, "SysIdPanel"), QStringLiteral("CD2"));
    QCOMPARE(labelText(form, "SysTitlePanel"), QStringLiteral("Charlie Delta Two"));
    QCOMPARE(labelText(form, "IdTitlePanel"), QStringLiteral("IDENTIFICATION TABLE for Charlie Delta Two"));
    QCOMPARE(labelText(form, "SaveTitlePanel"), QStringLiteral("crvle.cvr"));
    // The octal code shows "00" while every test row still shows "-" as its result, as the loop
    // below checks.
    QCOMPARE(child<QLineEdit>(form, "OctCodeEdit")->text(), QStringLiteral("00"));

    const QTableView *grid = child<QTableView>(form, "TestsGrid");
    // Five rows, one per CD2 test, each reading "-", then "T1".."T5", then "Test 1".."Test 5"
    // across its three columns.
    QCOMPARE(grid->model()->rowCount(), 5);
    for (int row = 0; row < 5; ++row) {
        QCOMPARE(grid->model()->index(row, 0).data().toString(), QStringLiteral("-"));
        QCOMPARE(grid->model()->index(row, 1).data().toString(), QStringLiteral("T%1").arg(row + 1));
        QCOMPARE(grid->model()->index(row, 2).data().toString(), QStringLiteral("Test %1").arg(row + 1));
    }
    QCOMPARE(grid->currentIndex().row(), 0);
    // Column widths are fixed pixel values, so a change of style or font must not alter them.
    QCOMPARE(grid->columnWidth(0), 15);
    QCOMPARE(grid->columnWidth(1), 30);
    QCOMPARE(grid->columnWidth(2), 150);
    // Eight organisms, as systemSource("CD2", 5, 8) wrote them.
    QCOMPARE(form.systemData().organismCount(), 8);
    QCOMPARE(form.testEntry().indeterminateCount(), 0);

    const IdTableGridView *idGrid = child<IdTableGridView>(form, "IdTableGrid");
    QCOMPARE(idGrid->tableColumnWidth(0), 98);
    QCOMPARE(form.idTable().cell(0, 1), QStringLiteral("Preferred ID Choice"));
    QCOMPARE(form.idTable().cell(0, 15), QStringLiteral("Comment Number"));
    QCOMPARE(idGrid->model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("Preferred ID Choice"));
    QCOMPARE(idGrid->rowHeight(3), 16); // "Human Isolate"
    QCOMPARE(idGrid->rowHeight(2), 15);
    QCOMPARE(child<QTabWidget>(form, "TabbedNotebook1")->currentIndex(), 0);

    // The date field shows today as d/m/yyyy with the locale's separator.
    const QString date = child<QLineEdit>(form, "DateEdit")->text();
    // Only the year at the end and the unpadded day at the start are checked, because the
    // separator between the parts follows the locale.
    QVERIFY2(date.endsWith(QString::number(QDate::currentDate().year())), qPrintable(date));
    QVERIFY(date.startsWith(QString::number(QDate::currentDate().day())));
}

void TestMainWindow::captionsComeFromTheConfiguration()
{
    QTemporaryDir dir;
    writeFixture(dir.path());
    // The captions checked here come from fixtures::captionsSection, written by writeFixture.
    ScriptedDialogs dialogs;
    TForm1 form(dir.path());
    const QTabWidget *notebook = child<QTabWidget>(form, "TabbedNotebook1");
    QCOMPARE(notebook->tabText(0), QStringLiteral("Organism Identification"));
    QCOMPARE(notebook->tabText(1), QStringLiteral("Patient Details"));
    QCOMPARE(notebook->tabText(2), QStringLiteral("Results File"));
    QCOMPARE(labelText(form, "AccNumLabel"), QStringLiteral("Lab Number"));
    QCOMPARE(labelText(form, "SpecLabel"), QStringLiteral("Sample Type"));
    QCOMPARE(labelText(form, "SourceLabel"), QStringLiteral("Ward"));
    // The View menu items carry the same captions as the tabs, each with "&" put in front as its
    // access key.
    QCOMPARE(child<QAction>(form, "OrganismID1")->text(), QStringLiteral("&Organism Identification"));
    QCOMPARE(child<QAction>(form, "PatientSpecimenData1")->text(), QStringLiteral("&Patient Details"));
    QCOMPARE(child<QAction>(form, "ReviewData1")->text(), QStringLiteral("&Results File"));
}

void TestMainWindow::configurationTextsAreShownAsWritten()
{
    QTemporaryDir dir;
    // Captions and system names are filled with markup and ampersands; both system sections use
    // AB1 data, one at depth 1 (tag 1) and one at depth 2 (tag 2), and tag 2 is the one in use at
    // start-up.
    const QString ini =
        QStringLiteral("[Captions]\nSpecDetailsTitle=<b>Patient</b> & Sample &amp; Co\nAccNumCaption=<b>Lab</b> No\n"
                       "SpecTypeCaption=<i>Sample</i>\nSourceCaption=Ward & <br> Bed\n\n")
        + fixtures::plainSection(1, 1, QStringLiteral("&Short"))
        + fixtures::systemSection(2, 1, QStringLiteral("<b>AB1</b>"), QStringLiteral("AB1"), 4, 1,
                                  QStringLiteral("<b>Alpha</b> &amp; Beta"))
        + fixtures::systemSection(3, 2, QStringLiteral("AB1 strip"), QStringLiteral("AB1"), 4, 1,
                                  QStringLiteral("<b>Alpha</b> &amp; Beta"));
    QVERIFY(fixtures::writeText(QDir(dir.path()).filePath(QStringLiteral("crvle.ini")), ini.toUtf8()));
    QVERIFY(fixtures::writeDataFiles(dir.path(), systemSource(QStringLiteral("AB1"), 4, 6)));
    ScriptedDialogs dialogs;
    TForm1 form(dir.path());
    QCOMPARE(form.currentSystem(), 2);
    QCOMPARE(labelText(form, "AccNumLabel"), QStringLiteral("<b>Lab</b> No"));
    // An "&" of the file's is text: on the tab, in the View menu (which
    // keeps its own access key) and where a message names the field.
    QTabBar *tabs = child<QTabWidget>(form, "TabbedNotebook1")->tabBar();
    // The tab's name is read as assistive tools receive it; the single "&" and the literal "&amp;"
    // must both survive.
    QAccessibleInterface *tabsShown = QAccessible::queryAccessibleInterface(tabs);
    QCOMPARE(tabsShown->child(1)->text(QAccessible::Name), QStringLiteral("<b>Patient</b> & Sample &amp; Co"));
    const QString viewItem = child<QAction>(form, "PatientSpecimenData1")->text();
    // QKeySequence::mnemonic returns Alt plus the character after the first lone "&"; Alt+< shows
    // the access key sits on the caption's first character, "<", so the file's own "& Sample" does
    // not become the key.
    QCOMPARE(QKeySequence::mnemonic(viewItem), QKeySequence(Qt::ALT | Qt::Key_Less));
    QAccessibleInterface *viewShown = QAccessible::queryAccessibleInterface(child<QMenu>(form, "View1"));
    QCOMPARE(viewShown->child(1)->text(QAccessible::Name), QStringLiteral("<b>Patient</b> & Sample &amp; Co"));
    QCOMPARE(labelText(form, "SourceLabel"), QStringLiteral("Ward & <br> Bed"));
    QCOMPARE(labelText(form, "SysTitlePanel"), QStringLiteral("<b>Alpha</b> &amp; Beta"));
    QCOMPARE(labelText(form, "IdTitlePanel"), QStringLiteral("IDENTIFICATION TABLE for <b>Alpha</b> &amp; Beta"));
    // The tool bar repeats the accession number and the name as typed.
    QTest::keyClicks(child<QLineEdit>(form, "AccNumEdit"), QStringLiteral("A<b>1&2"));
    QTest::keyClicks(child<QLineEdit>(form, "NameEdit"), QStringLiteral("<i>Jo</i> &amp;"));
    QCOMPARE(labelText(form, "AccDisplayLabel"), QStringLiteral("A<b>1&2"));
    QCOMPARE(labelText(form, "NameDisplayLabel"), QStringLiteral("<i>Jo</i> &amp;"));
    // Every label of the window, those the file fills among them.
    for (const QLabel *label : form.findChildren<QLabel *>())
        QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));
}

void TestMainWindow::messageBoxesKeepTheirTitleAndShowTextAsWritten_data()
{
    // kind picks the UserDialogs call in the switch of the test: 0 warning, 1 information, 2
    // error, 3 question, 4 warningYesNoCancel; title is both what is passed and what the box must
    // show.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::newRow("warning") << 0 << "Warning";
    QTest::newRow("information") << 1 << "Corvale 2009";
    QTest::newRow("error") << 2 << "Corvale 2009";
    QTest::newRow("question") << 3 << "Confirm";
    QTest::newRow("save-changes question") << 4 << "Warning";
}

// The real message boxes: the title is the one given, and text quoting a
// file shows its "<b>" as written. No display name is set for the
// program, as the toolkit would add it to every dialog's title.
void TestMainWindow::messageBoxesKeepTheirTitleAndShowTextAsWritten()
{
    QFETCH(int, kind);
    QFETCH(QString, title);
    setApplicationIdentity();
    // applicationDisplayName falls back to applicationName when no display name was set, so
    // equality here shows that none was.
    QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());

    const QString text = QStringLiteral("crvle.ini: [Captions]: <b>Lab</b> No");
    QString shownTitle;
    int shownFormat = -1;
    QString shownText;
    // The zero-delay timer fires only once the blocking call below has entered the box's modal
    // event loop; it records what the box shows and rejects it so that the call returns. A QVERIFY
    // inside it returns only from the lambda, and the default -1 format then fails the comparison
    // further down.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        shownTitle = box->windowTitle();
        shownFormat = box->textFormat();
        shownText = box->text();
        box->reject();
    });
    UserDialogs &real = UserDialogs::instance();
    switch (kind) {
    case 0: real.warning(nullptr, title, text); break;
    case 1: real.information(nullptr, title, text); break;
    case 2: real.error(nullptr, title, text); break;
    case 3: real.question(nullptr, title, text); break;
    default: real.warningYesNoCancel(nullptr, title, text); break;
    }
    QCOMPARE(shownTitle, title);
    QCOMPARE(shownFormat, int(Qt::PlainText));
    QCOMPARE(shownText, text);
}

void TestMainWindow::messageBoxesStandWhereTheyAreSeen_data()
{
    // kind picks the call in the switch below: 0 warning, 1 question, 2 confirmDefaultNo;
    // windowShown says whether the parent is on screen before the box opens.
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("windowShown");
    QTest::newRow("warning, window not yet shown") << 0 << false;
    QTest::newRow("question, window not yet shown") << 1 << false;
    QTest::newRow("question defaulting to No, window not yet shown") << 2 << false;
    QTest::newRow("warning over the window shown") << 0 << true;
}

// A box of the main window's creation (the window not yet shown, at its
// design place) stands in the middle of the screen, not over that place;
// once the window is shown, over the window.
void TestMainWindow::messageBoxesStandWhereTheyAreSeen()
{
    QFETCH(int, kind);
    QFETCH(bool, windowShown);
    // A plain widget at a fixed place stands in as the parent; when it is not shown, its geometry
    // is only the place it was given.
    QWidget window;
    window.setGeometry(40, 60, 300, 200);
    if (windowShown) {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    QPoint centre;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        // QTRY_VERIFY polls until the box is visible, so its frame geometry reflects where it was
        // finally placed.
        QTRY_VERIFY(box->isVisible());
        centre = box->frameGeometry().center();
        box->reject();
    });
    UserDialogs &real = UserDialogs::instance();
    const QString text = QStringLiteral("No identification system was chosen.");
    switch (kind) {
    case 0: real.warning(&window, QStringLiteral("Corvale 2009"), text); break;
    case 1: real.question(&window, QStringLiteral("Confirm"), text); break;
    default: real.confirmDefaultNo(&window, QStringLiteral("Confirm"), text); break;
    }
    // Shown parent: the box's centre must match the parent frame's centre. Hidden parent: the
    // centre of the screen's available area.
    const QPoint expected = windowShown ? window.frameGeometry().center()
                                        : window.screen()->availableGeometry().center();
    // Up to 4 pixels of combined x and y difference is allowed for rounding in frame sizes.
    QVERIFY2((centre - expected).manhattanLength() <= 4,
             qPrintable(QStringLiteral("%1,%2 rather than %3,%4").arg(centre.x()).arg(centre.y()).arg(expected.x()).arg(expected.y())));
}

void TestMainWindow::menusHoldEveryCommand()
{
    QTemporaryDir dir;
    writeFixture(dir.path());
    ScriptedDialogs dialogs;
    TForm1 form(dir.path());
    QStringList menus;
    // Top-level menus in bar order; their texts keep the "&" access-key markers.
    for (QAction *action : form.menuBar()->actions())
        menus << action->text();
    QCOMPARE(menus, QStringList({"&File", "&Edit", "&System", "&View", "&Help"}));

    // Separators appear as empty strings, so the expected list pins both the commands and where
    // the groups break.
    const QStringList file = menuCaptions(child<QMenu>(form, "File1"));
    QCOMPARE(file, QStringList({"&New...", "&Open...", "", "&Save", "Save &As...", "&Export...", "", "&Print...",
                                "P&rint Setup...", "", "E&xit"}));
    const QStringList edit = menuCaptions(child<QMenu>(form, "Edit1"));
    QCOMPARE(edit, QStringList({"&Append...", "&Insert...", "R&eplace...", "&Delete...", "", "&Sort...", "",
                                "&Recall", "", "&Find in Archive..."}));
    const QStringList help = menuCaptions(child<QMenu>(form, "Help1"));
    QCOMPARE(help, QStringList({"&Contents", "&Search for Help On...", "&How to Use Help", "", "&About..."}));

    // Pairs of tool button object name and the tool tip it must carry.
    const char *hints[][2] = {{"SpeedButton1", "New results file"},
                              {"SpeedButton2", "Open results file"},
                              {"SpeedButton3", "Save results file"},
                              {"SpeedButton4", "Print report"}};
    for (const auto &hint : hints)
        QCOMPARE(child<QWidget>(form, hint[0])->toolTip(), QString::fromLatin1(hint[1]));
    QCOMPARE(child<QWidget>(form, "SysIdPanel")->toolTip(), QStringLiteral("The current system ID"));
    QCOMPARE(child<QWidget>(form, "SaveTitlePanel")->toolTip(), QStringLiteral("The current results file"));
}

void TestMainWindow::systemMenuFollowsTheLevels()
{
    QTemporaryDir dir;
    writeFixture(dir.path());
    ScriptedDialogs dialogs;
    TForm1 form(dir.path());
    // Depth drives nesting: Deeper at depth 2 sits under Main, BAD at depth 3 under Deeper, each
    // level adding two spaces of indent.
    QCOMPARE(menuCaptions(form.systemMenu()),
             QStringList({"&Short", "  AB1 strip", "&Main", "  CD2 strip", "  &Deeper", "    BAD strip"}));
}

// A submenu heading cannot be clicked, so a system that has entries
// inside it is offered as the first item of its own submenu.
void TestMainWindow::systemWithEntriesInsideIsChosenFromItsSubmenu()
{
    QTemporaryDir dir;
    // AB1 at depth 1 is followed by CD2 at depth 2, so AB1 has an entry inside it and becomes a
    // submenu; AB1 is tag 1, CD2 tag 2.
    const QString ini = fixtures::captionsSection() + fixtures::plainSection(1, 1, QStringLiteral("&Short"))
                        + fixtures::systemSection(2, 1, QStringLiteral("&AB1 strip"), QStringLiteral("AB1"), 4, 1,
                                                  QStringLiteral("Alpha Beta One"))
                        + fixtures::systemSection(3, 2, QStringLiteral("CD2 strip"), QStringLiteral("CD2"), 5, 2,
                                                  QStringLiteral("Charlie Delta Two"));
    QVERIFY(fixtures::writeText(QDir(dir.path()).filePath(QStringLiteral("crvle.ini")), ini.toUtf8()));
    QVERIFY(fixtures::writeDataFiles(dir.path(), systemSource(QStringLiteral("AB1"), 4, 6)));
    QVERIFY(fixtures::writeDataFiles(dir.path(), systemSource(QStringLiteral("CD2"), 5, 8)));
    ScriptedDialogs dialogs;
    TForm1 form(dir.path());
    QVERIFY(dialogs.shown.isEmpty());
    QCOMPARE(form.currentSystem(), 2);
    // The submenu "&AB1 strip" holds AB1 itself first, then a separator (shown as the bare
    // indent), then CD2.
    QCOMPARE(menuCaptions(form.systemMenu()),
             QStringList({"&Short", "&AB1 strip", "  &AB1 strip", "  ", "  CD2 strip"}));

    // Index 1 is the submenu heading of AB1; index 0 is the "&Short" heading.
    QMenu *submenu = form.systemMenu()->actions().at(1)->menu();
    QVERIFY(submenu);
    QAction *first = submenu->actions().constFirst();
    // actionForSystem returns the item inside the submenu, not the heading, so triggering it is
    // what chooses AB1.
    QCOMPARE(form.actionForSystem(1), first);
    QVERIFY(first->isEnabled());
    first->trigger();
    QCOMPARE(form.currentSystem(), 1);
    QCOMPARE(labelText(form, "SysIdPanel"), QStringLiteral("AB1"));
    QCOMPARE(markedSystems(form), QList<int>{1});
}

void TestMainWindow::choosingAnotherSystem()
{
    QTemporaryDir dir;
    writeFixture(dir.path());
    ScriptedDialogs dialogs;
    TForm1 form(dir.path());
    // Starts on page 2 so the check below can show that choosing a system brings back page 0.
    child<QTabWidget>(form, "TabbedNotebook1")->setCurrentIndex(2);

    // QAction::trigger emits triggered synchronously, so the switch to AB1 (4 tests, 6 organisms)
    // is complete on return.
    form.actionForSystem(1)->trigger();
    QCOMPARE(form.currentSystem(), 1);
    QCOMPARE(markedSystems(form), QList<int>{1});
    QCOMPARE(labelText(form, "SysIdPanel"), QStringLiteral("AB1"));
    QCOMPARE(labelText(form, "SysTitlePanel"), QStringLiteral("Alpha Beta One"));
    QCOMPARE(child<QTableView>(form, "TestsGrid")->model()->rowCount(), 4);
    QCOMPARE(child<QLineEdit>(form, "OctCodeEdit")->text(), QStringLiteral("00"));
    QCOMPARE(form.systemData().organismCount(), 6);
    QCOMPARE(child<QTabWidget>(form, "TabbedNotebook1")->currentIndex(), 0);
    QVERIFY(dialogs.shown.isEmpty());
}

void TestMainWindow::choosingTheCurrentSystemAgainResets()
{
    QTemporaryDir dir;
    writeFixture(dir.path());
    ScriptedDialogs dialogs;
    TForm1 form(dir.path());
    QTableView *grid = child<QTableView>(form, "TestsGrid");
    // Moves the current row to 3 first, so the check below can tell whether choosing again puts it
    // back to 0.
    grid->setCurrentIndex(grid->model()->index(3, 0));
    // SystemMenu is called directly with the tag already in use; the checks show this rebuilds the
    // entry state rather than being ignored.
    form.SystemMenu(2);
    QCOMPARE(form.currentSystem(), 2);
    QCOMPARE(grid->currentIndex().row(), 0);
    QCOMPARE(form.testEntry().result(3), TestResult::Negative);
}

void TestMainWindow::failedLoadKeepsThePreviousSystem()
{
    QTemporaryDir dir;
    writeFixture(dir.path());
    ScriptedDialogs dialogs;
    TForm1 form(dir.path());
    // Tag 3 is BAD, whose probabilities file writeFixture cut to 20 bytes.
    form.actionForSystem(3)->trigger();

    QCOMPARE(dialogs.shown.size(), 1);
    QCOMPARE(dialogs.shown[0].kind, ScriptedDialogs::Kind::Error);
    QCOMPARE(dialogs.shown[0].title, QStringLiteral("Corvale 2009"));
    // The error text begins with the reason, a blank line, then the file name, and it also names
    // the system that stays in use.
    QVERIFY2(dialogs.shown[0].text.startsWith(QStringLiteral("Read beyond end of file.\n\nProbsBAD.cvw: ")),
             qPrintable(dialogs.shown[0].text));
    QVERIFY(dialogs.shown[0].text.contains(QStringLiteral("system CD2 stays in use")));
    // After the failure, tag, check mark, labels, organism count and grid all still describe CD2.
    QCOMPARE(form.currentSystem(), 2);
    QCOMPARE(markedSystems(form), QList<int>{2});
    QCOMPARE(labelText(form, "SysIdPanel"), QStringLiteral("CD2"));
    QCOMPARE(form.systemData().organismCount(), 8);
    QCOMPARE(child<QTableView>(form, "TestsGrid")->model()->rowCount(), 5);
    // No override cursor must be left behind on the failure path either.
    QVERIFY(!QApplication::overrideCursor());
}

void TestMainWindow::missingConfigurationFile()
{
    // The folder stays empty, so there is no crvle.ini.
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    TForm1 form(dir.path());
    // Every configured caption falls back to "ERROR", and the View item is "&ERROR" with its
    // access key added.
    QCOMPARE(child<QTabWidget>(form, "TabbedNotebook1")->tabText(1), QStringLiteral("ERROR"));
    QCOMPARE(child<QAction>(form, "PatientSpecimenData1")->text(), QStringLiteral("&ERROR"));
    QCOMPARE(labelText(form, "AccNumLabel"), QStringLiteral("ERROR"));
    QVERIFY(form.systemMenu()->actions().isEmpty());
    QCOMPARE(form.currentSystem(), 0);
    // One message, which says what to do.
    QCOMPARE(dialogs.shown.size(), 1);
    const QString message = dialogs.shown[0].text;
    QCOMPARE(dialogs.shown[0].kind, ScriptedDialogs::Kind::Error);
    for (const QString &said : {QStringLiteral("crvle.ini was not found in the working folder ") + dir.path(),
                                QStringLiteral("\"corvale\" command"), QStringLiteral("CORVALE_DATA_DIR"),
                                QStringLiteral("The demonstration data are in ")})
        QVERIFY2(message.contains(said), qPrintable(message));
    // Takes the text after "The demonstration data are in ", drops its final character, and
    // requires a crvle.ini to exist in that folder, so the path given is usable.
    QVERIFY2(QFile::exists(QDir(message.section(QStringLiteral("The demonstration data are in "), 1).chopped(1))
                               .filePath(QStringLiteral("crvle.ini"))),
             qPrintable(message));
}

void TestMainWindow::singleGroupMenuStartsWithItsFirstSystem()
{
    // A laboratory with one kind of strip: one group, no second entry.
    QTemporaryDir dir;
    // One heading at depth 1 with two systems at depth 2; CD2 comes first and so is tag 1.
    const QString ini = fixtures::captionsSection() + fixtures::plainSection(1, 1, QStringLiteral("&Strips"))
                        + fixtures::systemSection(2, 2, QStringLiteral("CD2 strip"), QStringLiteral("CD2"), 5, 2,
                                                  QStringLiteral("Charlie Delta Two"))
                        + fixtures::systemSection(3, 2, QStringLiteral("AB1 strip"), QStringLiteral("AB1"), 4, 1,
                                                  QStringLiteral("Alpha"));
    QVERIFY(fixtures::writeText(QDir(dir.path()).filePath(QStringLiteral("crvle.ini")), ini.toUtf8()));
    QVERIFY(fixtures::writeDataFiles(dir.path(), systemSource(QStringLiteral("CD2"), 5, 8)));
    QVERIFY(fixtures::writeDataFiles(dir.path(), systemSource(QStringLiteral("AB1"), 4, 6)));
    ScriptedDialogs dialogs;
    TForm1 form(dir.path());
    // value(0) yields a default entry when the list is empty, so the failure message is safe to
    // build either way.
    QVERIFY2(dialogs.shown.isEmpty(), qPrintable(dialogs.shown.value(0).text));
    QCOMPARE(form.currentSystem(), 1);
    QCOMPARE(labelText(form, "SysIdPanel"), QStringLiteral("CD2"));
}

void TestMainWindow::failedStartupSystemLeavesNoSystemNamed()
{
    QTemporaryDir dir;
    writeFixture(dir.path());
    // Without TestsCD2.cvw, loading the start-up system CD2 fails.
    QVERIFY(QFile::remove(QDir(dir.path()).filePath(QStringLiteral("TestsCD2.cvw"))));
    ScriptedDialogs dialogs;
    TForm1 form(dir.path());
    QCOMPARE(form.currentSystem(), 0);
    // texts filters the recorded messages by kind; exactly one error must be among them.
    QCOMPARE(dialogs.texts(ScriptedDialogs::Kind::Error).size(), 1);
    QVERIFY(dialogs.shown[0].text.startsWith(QStringLiteral("File not found.\n\nTestsCD2.cvw")));
    // With no system loaded, the system labels are empty, the grid has no rows and no System item
    // is checked.
    QCOMPARE(labelText(form, "SysIdPanel"), QString());
    QCOMPARE(labelText(form, "SysTitlePanel"), QString());
    QCOMPARE(child<QTableView>(form, "TestsGrid")->model()->rowCount(), 0);
    QCOMPARE(markedSystems(form), QList<int>());
    // Another system can still be chosen.
    form.actionForSystem(1)->trigger();
    QCOMPARE(form.currentSystem(), 1);
    QCOMPARE(markedSystems(form), QList<int>{1});
}

void TestMainWindow::headingAsStartupEntryIsReported()
{
    QTemporaryDir dir;
    // Three headings, then CD2 at depth 3 as the only system and so tag 1; the checks show the
    // start-up choice falls on the heading "Enterics".
    const QString ini = fixtures::captionsSection() + fixtures::plainSection(1, 1, QStringLiteral("&Short"))
                        + fixtures::plainSection(2, 1, QStringLiteral("&Main"))
                        + fixtures::plainSection(3, 2, QStringLiteral("&Enterics"))
                        + fixtures::systemSection(4, 3, QStringLiteral("CD2 strip"), QStringLiteral("CD2"), 5, 2,
                                                  QStringLiteral("Charlie Delta Two"));
    QVERIFY(fixtures::writeText(QDir(dir.path()).filePath(QStringLiteral("crvle.ini")), ini.toUtf8()));
    QVERIFY(fixtures::writeDataFiles(dir.path(), systemSource(QStringLiteral("CD2"), 5, 8)));
    ScriptedDialogs dialogs;
    TForm1 form(dir.path());
    QCOMPARE(form.currentSystem(), 0);
    const QStringList errors = dialogs.texts(ScriptedDialogs::Kind::Error);
    QCOMPARE(dialogs.shown.size(), 1);
    QCOMPARE(errors.size(), 1);
    // The one error begins with the general sentence and then names the heading by its caption
    // without the "&".
    QVERIFY2(errors[0].startsWith(QStringLiteral("No identification system was chosen")), qPrintable(errors[0]));
    QVERIFY2(errors[0].contains(QStringLiteral("\"Enterics\", is a heading")), qPrintable(errors[0]));
    QCOMPARE(labelText(form, "SysIdPanel"), QString());
    QCOMPARE(markedSystems(form), QList<int>());
    form.actionForSystem(1)->trigger();
    QCOMPARE(form.currentSystem(), 1);
}

void TestMainWindow::dataWarningsAreShownAndTheSystemLoads()
{
    QTemporaryDir dir;
    writeFixture(dir.path());
    // Organism 2 of AB1 names a comment the comments file does not have.
    QFile orgs(QDir(dir.path()).filePath(QStringLiteral("OrgsAB1.cvw")));
    // ReadWrite without Truncate overwrites the four bytes in place and leaves the rest of the
    // file as written.
    QVERIFY(orgs.open(QIODevice::ReadWrite));
    orgs.seek(datafiles::OrganismRecordSize + 32);
    QByteArray value;
    datafiles::appendInt32(&value, 9);
    orgs.write(value);
    orgs.close();

    ScriptedDialogs dialogs;
    TForm1 form(dir.path());
    // Chooses AB1 explicitly, since start-up loads CD2.
    form.SystemMenu(1);
    QCOMPARE(form.currentSystem(), 1);
    const QStringList warnings = dialogs.texts(ScriptedDialogs::Kind::Warning);
    // The bad reference raises a warning, not an error, and AB1 still becomes the current system.
    QCOMPARE(warnings.size(), 1);
    QVERIFY(warnings[0].contains(QStringLiteral("OrgsAB1.cvw: record 2: ")));
    QVERIFY(warnings[0].contains(QStringLiteral("comment number 9")));
}

void TestMainWindow::viewMenuShowsPages()
{
    QTemporaryDir dir;
    writeFixture(dir.path());
    ScriptedDialogs dialogs;
    TForm1 form(dir.path());
    QTabWidget *notebook = child<QTabWidget>(form, "TabbedNotebook1");
    // The actions run in the order 2, 1, 0, so each trigger changes the page; starting with
    // OrganismID1 on page 0 would pass without doing anything.
    const char *actions[] = {"ReviewData1", "PatientSpecimenData1", "OrganismID1"};
    const int pages[] = {2, 1, 0};
    for (int i = 0; i < 3; ++i) {
        child<QAction>(form, actions[i])->trigger();
        QCOMPARE(notebook->currentIndex(), pages[i]);
    }
}

void TestMainWindow::standardShortcuts_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QKeySequence>("keys");
    // Each row gives an action's object name and one key sequence its shortcut list must contain.
    QTest::newRow("new") << "New1" << QKeySequence(Qt::CTRL | Qt::Key_N);
    QTest::newRow("open") << "Open1" << QKeySequence(Qt::CTRL | Qt::Key_O);
    QTest::newRow("save") << "Save1" << QKeySequence(Qt::CTRL | Qt::Key_S);
    QTest::newRow("save as") << "SaveAs1" << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
    QTest::newRow("print") << "Print1" << QKeySequence(Qt::CTRL | Qt::Key_P);
    QTest::newRow("exit") << "Exit1" << QKeySequence(Qt::CTRL | Qt::Key_Q);
    QTest::newRow("help") << "Contents1" << QKeySequence(Qt::Key_F1);
    QTest::newRow("find in archive") << "FindinArchive1" << QKeySequence(Qt::CTRL | Qt::Key_F);
}

void TestMainWindow::standardShortcuts()
{
    QFETCH(QString, action);
    QFETCH(QKeySequence, keys);
    QTemporaryDir dir;
    writeFixture(dir.path());
    ScriptedDialogs dialogs;
    TForm1 form(dir.path());
    // shortcuts() returns every binding, so the row's keys only need to be among them.
    QVERIFY(form.findChild<QAction *>(action)->shortcuts().contains(keys));

    // The keys work while a details field has the focus.
    if (action == QLatin1String("Print1")) {
        // The scripted print dialog is counted but declined, so no printing follows the key press.
        dialogs.printAccepted = false;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // Shows the patient page; shownPageTakesTheFocus shows this puts the focus on AccNumEdit.
        form.PatientSpecimenData1Click();
        // Ctrl+P must reach the Print command from inside the field and type nothing into it,
        // hence the empty text checked below.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(dialogs.printDialogs, 1);
        QCOMPARE(child<QLineEdit>(form, "AccNumEdit")->text(), QString());
    }
    if (action == QLatin1String("FindinArchive1")) {
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.PatientSpecimenData1Click();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
        // Ctrl+F from the same field must open the archive find form while the field stays empty.
        QVERIFY(form.archiveController()->findForm() && form.archiveController()->findForm()->isVisible());
        QCOMPARE(child<QLineEdit>(form, "AccNumEdit")->text(), QString());
    }
}

// A page shown from the View menu, a tab or a command takes the keys at
// its first control.
void TestMainWindow::shownPageTakesTheFocus()
{
    QTemporaryDir dir;
    writeFixture(dir.path());
    ScriptedDialogs dialogs;
    TForm1 form(dir.path());
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    child<QAction>(form, "PatientSpecimenData1")->trigger();
    QCOMPARE(QApplication::focusWidget(), child<QWidget>(form, "AccNumEdit"));
    // Typing into the focus widget and reading AccNumEdit back shows that the focus is real, not
    // only reported.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("A1"));
    QCOMPARE(child<QLineEdit>(form, "AccNumEdit")->text(), QStringLiteral("A1"));
    child<QAction>(form, "ReviewData1")->trigger();
    QCOMPARE(QApplication::focusWidget(), child<QWidget>(form, "ReviewGrid"));
    child<QAction>(form, "OrganismID1")->trigger();
    QCOMPARE(QApplication::focusWidget(), child<QWidget>(form, "TestsGrid"));
    // Switching tabs by index moves the focus just as the View commands do.
    child<QTabWidget>(form, "TabbedNotebook1")->setCurrentIndex(1);
    QCOMPARE(QApplication::focusWidget(), child<QWidget>(form, "AccNumEdit"));
}

void TestMainWindow::everyInputHasAnAccessibleName()
{
    QTemporaryDir dir;
    writeFixture(dir.path());
    ScriptedDialogs dialogs;
    TForm1 form(dir.path());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    int inputs = 0;
    for (QWidget *widget : form.findChildren<QWidget *>()) {
        // Counts line edits, combo boxes, plain text edits, item views and buttons as inputs.
        const bool input = qobject_cast<QLineEdit *>(widget) || qobject_cast<QComboBox *>(widget)
                           || qobject_cast<QPlainTextEdit *>(widget) || qobject_cast<QAbstractItemView *>(widget)
                           || qobject_cast<QAbstractButton *>(widget);
        // Parts of other controls (a header, a pick list's pop-up list)
        // are not inputs of their own.
        if (!input || !form.centralWidget()->isAncestorOf(widget)
            || qobject_cast<QAbstractItemView *>(widget->parentWidget()))
            continue;
        // A combo box's pop-up list is an item view whose parent is the combo, and so is skipped
        // too.
        if (qobject_cast<QAbstractItemView *>(widget) && qobject_cast<QComboBox *>(widget->parentWidget()))
            continue;
        ++inputs;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible);
        QVERIFY2(!accessible->text(QAccessible::Name).trimmed().isEmpty(), qPrintable(widget->objectName()));
    }
    // At least 15 inputs must have been checked, so the filters above cannot pass the test by
    // skipping everything.
    QVERIFY(inputs >= 15);
    // Named after the captions the configuration file gives.
    const auto nameOf = [&](const char *name) {
        return QAccessible::queryAccessibleInterface(child<QWidget>(form, name))->text(QAccessible::Name);
    };
    QCOMPARE(nameOf("AccNumEdit"), QStringLiteral("Lab Number"));
    QCOMPARE(nameOf("SpecCombo"), QStringLiteral("Sample Type"));
    QCOMPARE(nameOf("SourceCombo"), QStringLiteral("Ward"));
    QCOMPARE(nameOf("OctCodeEdit"), QStringLiteral("Octal Code"));
}

// Walking the window as a screen reader does, on every page: each part it
// meets, focusable or holding others (the client area, the bars, the
// notebook, its pages, the panels), has a name. Texts name themselves;
// scroll bars and the parts of grids and menus are their controls'.
void TestMainWindow::everyPartAScreenReaderMeetsIsNamed()
{
    QTemporaryDir dir;
    writeFixture(dir.path());
    ScriptedDialogs dialogs;
    TForm1 form(dir.path());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QStringList unnamed;
    int parts = 0;
    // A std::function lets the lambda call itself for child nodes; the path collects page and role
    // numbers to tell apart unnamed parts in the failure message.
    std::function<void(QAccessibleInterface *, const QString &)> walk = [&](QAccessibleInterface *node,
                                                                             const QString &path) {
        const QAccessible::Role role = node->role();
        const QString name = node->text(QAccessible::Name).trimmed();
        const QString here = path + QLatin1Char('/') + QString::number(role);
        // Static texts, scroll bars, pop-up menus and menu items are neither counted nor searched
        // further.
        if (role == QAccessible::StaticText || role == QAccessible::ScrollBar || role == QAccessible::PopupMenu
            || role == QAccessible::MenuItem)
            return;
        ++parts;
        if (name.isEmpty()) {
            QObject *object = node->object();
            unnamed << here + QLatin1Char(' ') + (object ? QString::fromLatin1(object->metaObject()->className())
                                                               + QLatin1Char(' ') + object->objectName()
                                                         : QString());
        }
        // Tables, lists, trees and tab lists must carry a name themselves, but their rows and tabs
        // are not walked.
        if (role == QAccessible::Table || role == QAccessible::List || role == QAccessible::Tree
            || role == QAccessible::PageTabList)
            return;
        for (int i = 0; i < node->childCount(); ++i) {
            if (QAccessibleInterface *child = node->child(i))
                walk(child, here);
        }
    };
    // The walk is repeated for each of the three pages, so the parts of every page are visited.
    for (int page = 0; page < 3; ++page) {
        child<QTabWidget>(form, "TabbedNotebook1")->setCurrentIndex(page);
        QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&form);
        for (int i = 0; i < window->childCount(); ++i)
            walk(window->child(i), QString::number(page));
    }
    // More than 30 parts must be visited, so the skip rules cannot leave the walk almost empty.
    QVERIFY(parts > 30);
    // Bars and panels shared by every page are met once per page, so each unnamed part is listed
    // once.
    unnamed.removeDuplicates();
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char('\n'))));
}

void TestMainWindow::toolGlyphsStandOutFromTheirButtons_data()
{
    // button is the colour given to the Button, Window and Base roles; changedWhileRunning applies
    // the palette after the form is built rather than before.
    QTest::addColumn<QColor>("button");
    QTest::addColumn<bool>("changedWhileRunning");
    QTest::newRow("light buttons") << QColor(239, 239, 239) << false;
    QTest::newRow("dark buttons") << QColor(53, 53, 53) << false;
    QTest::newRow("dark theme chosen while running") << QColor(42, 46, 50) << true;
}

// The outermost pixels of each tool button's glyph differ clearly from the
// button's colour, light or dark theme.
void TestMainWindow::toolGlyphsStandOutFromTheirButtons()
{
    QFETCH(QColor, button);
    QFETCH(bool, changedWhileRunning);
    const QPalette before = QApplication::palette();
    QPalette theme = before;
    // Text colour goes with lightness: 239 grey gets black, while 53 grey and (42, 46, 50) get
    // white.
    const QColor text = button.lightness() < 128 ? QColor(Qt::white) : QColor(Qt::black);
    for (const QPalette::ColorRole role : {QPalette::Button, QPalette::Window, QPalette::Base})
        theme.setColor(role, button);
    theme.setColor(QPalette::ButtonText, text);
    theme.setColor(QPalette::WindowText, text);
    // The guard puts back the application palette even when a QVERIFY returns early.
    const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });

    QTemporaryDir dir;
    writeFixture(dir.path());
    ScriptedDialogs dialogs;
    if (!changedWhileRunning)
        QApplication::setPalette(theme);
    TForm1 form(dir.path());
    if (changedWhileRunning) {
        QApplication::setPalette(theme);
        // The theme's change, then the drawing it asks for.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    for (const char *name : {"SpeedButton1", "SpeedButton2", "SpeedButton3", "SpeedButton4"}) {
        // Each glyph is taken at 16 by 16 pixels.
        const QImage glyph = child<QToolButton>(form, name)->icon().pixmap(16, 16).toImage();
        // Drawing the glyph over a solid button colour gives the pixels a user would actually see.
        QImage shown(glyph.size(), QImage::Format_ARGB32);
        shown.fill(button);
        QPainter(&shown).drawImage(0, 0, glyph);
        // A pixel counts as glyph when it is inside the image and more than half opaque; positions
        // off the image count as outside.
        auto inside = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < glyph.width() && y < glyph.height() && qAlpha(glyph.pixel(x, y)) > 128;
        };
        double contrast = 0;
        int edge = 0;
        for (int y = 0; y < glyph.height(); ++y) {
            for (int x = 0; x < glyph.width(); ++x) {
                // Keeps only edge pixels: glyph pixels with at least one of their four neighbours
                // outside the glyph.
                if (!inside(x, y) || (inside(x - 1, y) && inside(x + 1, y) && inside(x, y - 1) && inside(x, y + 1)))
                    continue;
                ++edge;
                // qGray weights red, green and blue as 11, 16 and 5 over 32, giving 0..255. A
                // black edge on the 239 button adds 239; a mid-grey 128 edge on the 53 button adds
                // 75.
                contrast += std::abs(qGray(shown.pixel(x, y)) - qGray(button.rgb()));
            }
        }
        // A glyph with no opaque pixels fails here, and this also keeps the average below from
        // dividing by zero.
        QVERIFY(edge > 0);
        // The mean grey difference over all edge pixels must reach 80.
        QVERIFY2(contrast / edge >= 80, qPrintable(QStringLiteral("%1: %2").arg(name).arg(contrast / edge)));
    }
}

void TestMainWindow::helpCommands_data()
{
    // action is the command's object name; page is the file the help window must show.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("page");
    QTest::newRow("Contents") << "Contents1" << "hs10.htm";
    QTest::newRow("Search for Help On") << "SearchforHelpOn1" << "index.htm";
    QTest::newRow("How to Use Help") << "HowtoUseHelp1" << "helpuse.htm";
}

void TestMainWindow::helpCommands()
{
    QFETCH(QString, action);
    QFETCH(QString, page);
    QTemporaryDir dir;
    writeFixture(dir.path());
    const QString helpDir = QDir(dir.path()).filePath(QStringLiteral("help/crvleh"));
    QVERIFY(QDir().mkpath(helpDir));
    // Each help page has its own file name as heading text, which the check on the browser text
    // relies on.
    for (const char *name : {"hs10.htm", "index.htm", "helpuse.htm"})
        QVERIFY(fixtures::writeText(QDir(helpDir).filePath(QString::fromLatin1(name)),
                                    QByteArray("<html><body><h1>") + name + "</h1></body></html>"));
    const QString previous = QDir::currentPath();
    // The working folder is switched to the fixture folder, and the guard below restores it even
    // on failure.
    QDir::setCurrent(dir.path());
    auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });

    ScriptedDialogs dialogs;
    // Help is explicitly set as available, whatever an earlier test left.
    HtmlHelpBinding::setUnavailable(false);
    TForm1 form(dir.path());
    form.findChild<QAction *>(action)->trigger();
    HelpWindow *help = HtmlHelpBinding::window();
    QVERIFY(help);
    QVERIFY(help->isVisible());
    QCOMPARE(help->currentPage(), page);
    QVERIFY(!help->showsMissingFile());
    // The page's text contains its own name, so the right file was loaded and not only named.
    QVERIFY(help->browser()->toPlainText().contains(page));
    QVERIFY(dialogs.shown.isEmpty());
    help->close();
}

void TestMainWindow::helpWithoutViewerIsSilent()
{
    QTemporaryDir dir;
    writeFixture(dir.path());
    ScriptedDialogs dialogs;
    // Marks help as unavailable; the guard sets it back for the tests after this one.
    HtmlHelpBinding::setUnavailable(true);
    auto restore = qScopeGuard([] { HtmlHelpBinding::setUnavailable(false); });
    TForm1 form(dir.path());
    // Counted after the form is built, so only windows opened by the help commands would change
    // the count.
    const int windowsBefore = int(QApplication::topLevelWidgets().size());
    for (const char *name : {"Contents1", "SearchforHelpOn1", "HowtoUseHelp1"})
        child<QAction>(form, name)->trigger();
    QCOMPARE(int(QApplication::topLevelWidgets().size()), windowsBefore);
    // The help window may not exist at all, or may exist without being shown.
    QVERIFY(!HtmlHelpBinding::window() || !HtmlHelpBinding::window()->isVisible());
    QVERIFY(dialogs.shown.isEmpty());
}

void TestMainWindow::missingHelpFileIsReportedInTheHelpWindow()
{
    HtmlHelpBinding::setUnavailable(false);
    HelpWindow window;
    // No help files exist here, so the window must report the missing file inside itself.
    window.showPage(QString(), QStringLiteral("crvleh"), QStringLiteral("hs10.htm"));
    QVERIFY(window.showsMissingFile());
    QVERIFY(window.browser()->toPlainText().contains(QStringLiteral("could not be found")));
}

// QTEST_MAIN creates the application object and runs the slots; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
