// Entering results and working with the identification table in the real
// window, driven by keys, clicks and menu commands.

#include "cvunit1.h"
#include "fixtures.h"
#include "scripteddialogs.h"

#include "entry/octalcodeedit.h"
#include "entry/testsgridview.h"
#include "identification/idtablegridview.h"

#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// System AB7 (7 tests, MaxNulls 2): four organisms whose typical strips
// differ; system BIG has 45 tests.
void writeFixture(const QString &dir)
{
    DataSetSource ab7 = fixtures::source(QStringLiteral("AB7"), 7, 2);
    ab7.comments << QStringLiteral("Check purity.") << QStringLiteral("Confirm by serology.");
    fixtures::addOrganism(&ab7, QStringLiteral("Alpha"), {99, 99, 1, 1, 1, 1, 1, 90, 10}, 1);
    fixtures::addOrganism(&ab7, QStringLiteral("Beta"), {1, 99, 99, 1, 1, 1, 1, 10, 90}, 2);
    fixtures::addOrganism(&ab7, QStringLiteral("Gamma"), {1, 1, 99, 99, 1, 1, 1, 50, 50}, 1);
    fixtures::addOrganism(&ab7, QStringLiteral("Delta"), {50, 50, 50, 50, 50, 50, 50, 95, 5}, 0, false);
    QVERIFY(fixtures::writeDataFiles(dir, ab7));

    DataSetSource big = fixtures::source(QStringLiteral("BIG"), 45);
    std::vector<double> values(45, 50.0);
    fixtures::addOrganism(&big, QStringLiteral("Even"), values);
    QVERIFY(fixtures::writeDataFiles(dir, big));

    const QString ini = fixtures::captionsSection() + fixtures::plainSection(1, 1, QStringLiteral("&A"))
                        + fixtures::systemSection(2, 2, QStringLiteral("BIG"), QStringLiteral("BIG"), 45, 0,
                                                  QStringLiteral("Big"))
                        + fixtures::plainSection(3, 1, QStringLiteral("&B"))
                        + fixtures::systemSection(4, 2, QStringLiteral("AB7"), QStringLiteral("AB7"), 7, 2,
                                                  QStringLiteral("Seven tests"));
    QVERIFY(fixtures::writeText(QDir(dir).filePath(QStringLiteral("crvle.ini")), ini.toUtf8()));
}

QString results(const TForm1 &form)
{
    QString text;
    for (int row = 0; row < form.testEntry().rowCount(); ++row)
        text += form.testEntry().result(row);
    return text;
}

} // namespace

class TestIdentification : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void keysStepDownTheStrip_data();
    void keysStepDownTheStrip();
    void indeterminateLimitBeepsAndWarns();
    void popupMenuActsOnTheRowUnderThePointer();
    void doubleClickTogglesTheResult();
    void typingTheOctalCode_data();
    void typingTheOctalCode();
    void octalFieldFontFollowsTheTestCount();
    void tableShowsTheRankedOrganisms();
    void doubleClickAndEnterOnTheTable();
    void organismMenu();
    void commentMemoScrollBar();
    void columnsShareTheGridWidth();

private:
    QTemporaryDir *m_dir = nullptr;
    ScriptedDialogs *m_dialogs = nullptr;
    TForm1 *m_form = nullptr;

    TestsGridView *grid() const { return m_form->findChild<TestsGridView *>(QStringLiteral("TestsGrid")); }
    OctalCodeEdit *octal() const { return m_form->findChild<OctalCodeEdit *>(QStringLiteral("OctCodeEdit")); }
    IdTableGridView *idGrid() const { return m_form->findChild<IdTableGridView *>(QStringLiteral("IdTableGrid")); }
};

void TestIdentification::init()
{
    m_dir = new QTemporaryDir;
    writeFixture(m_dir->path());
    m_dialogs = new ScriptedDialogs;
    m_form = new TForm1(m_dir->path());
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    QCOMPARE(m_form->currentSystem(), 2);
    QVERIFY(m_dialogs->shown.isEmpty());
}

void TestIdentification::cleanup()
{
    delete m_form;
    delete m_dialogs;
    delete m_dir;
}

void TestIdentification::keysStepDownTheStrip_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("currentRow");
    QTest::addColumn<QString>("code");

    QTest::newRow("plus and minus") << "+-+" << "+-+----" << 3 << "500";
    QTest::newRow("shortcuts = _ /") << "=_/" << "+-?----" << 3 << "400";
    QTest::newRow("wraps after the last test") << "-------+" << "+------" << 1 << "400";
    QTest::newRow("other keys ignored") << "a+b" << "+------" << 1 << "400";
    QTest::newRow("same result still steps") << "--+" << "--+----" << 3 << "100";
}

void TestIdentification::keysStepDownTheStrip()
{
    QFETCH(QString, keys);
    QFETCH(QString, expected);
    QFETCH(int, currentRow);
    QFETCH(QString, code);
    grid()->setFocus();
    QTest::keyClicks(grid(), keys);
    QCOMPARE(results(*m_form), expected);
    QCOMPARE(grid()->currentIndex().row(), currentRow);
    QCOMPARE(m_form->testEntry().currentRow(), currentRow);
    QCOMPARE(octal()->text(), code);
}

void TestIdentification::indeterminateLimitBeepsAndWarns()
{
    grid()->setFocus();
    QTest::keyClicks(grid(), QStringLiteral("??"));
    const int calculations = m_form->session().calculationCount();
    QTest::keyClicks(grid(), QStringLiteral("?"));
    QCOMPARE(results(*m_form), QStringLiteral("?\?-----"));
    QCOMPARE(m_dialogs->beeps, 1);
    QCOMPARE(m_dialogs->shown.size(), 1);
    QCOMPARE(m_dialogs->shown[0].kind, ScriptedDialogs::Kind::Warning);
    QCOMPARE(m_dialogs->shown[0].title, QStringLiteral("Warning"));
    QCOMPARE(m_dialogs->shown[0].text, QStringLiteral("Maximum number of indeterminate results is 2."));
    QCOMPARE(m_form->testEntry().currentRow(), 2); // the refused row stays current
    QCOMPARE(m_form->session().calculationCount(), calculations);

    // Changing one "?" frees a place for another.
    grid()->showCurrentRow(0);
    m_form->TestsGridMouseUp(0);
    QTest::keyClicks(grid(), QStringLiteral("+"));
    m_form->TestsGridMouseUp(4);
    QTest::keyClicks(grid(), QStringLiteral("?"));
    QCOMPARE(results(*m_form), QStringLiteral("+?--?--"));
    QCOMPARE(m_form->testEntry().indeterminateCount(), 2);
}

void TestIdentification::popupMenuActsOnTheRowUnderThePointer()
{
    const QRect rowRect = grid()->visualRect(grid()->model()->index(3, 1));
    QContextMenuEvent event(QContextMenuEvent::Mouse, rowRect.center(), grid()->viewport()->mapToGlobal(rowRect.center()));
    QApplication::sendEvent(grid()->viewport(), &event);
    QMenu *menu = m_form->testPopupMenu();
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(m_form->testEntry().currentRow(), 3);
    QStringList captions;
    for (QAction *action : menu->actions())
        captions << action->text();
    QCOMPARE(captions, QStringList({"Positive Result  (+)", "Negative Result  (-)", "Indeterminate Result  (?)"}));
    menu->actions().at(0)->trigger();
    menu->hide();
    QCOMPARE(results(*m_form), QStringLiteral("---+---"));
    QCOMPARE(m_form->testEntry().currentRow(), 3); // the menu does not step on
    m_form->findChild<QAction *>(QStringLiteral("IndeterminateResult"))->trigger();
    QCOMPARE(results(*m_form), QStringLiteral("---?---"));
    QCOMPARE(m_form->testEntry().indeterminateCount(), 1);
}

void TestIdentification::doubleClickTogglesTheResult()
{
    const QRect rowRect = grid()->visualRect(grid()->model()->index(1, 2));
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, rowRect.center());
    QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, rowRect.center());
    QCOMPARE(results(*m_form), QStringLiteral("-+-----"));
    QCOMPARE(octal()->text(), QStringLiteral("200"));
    QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, rowRect.center());
    QCOMPARE(results(*m_form), QStringLiteral("-------"));

    // "?" becomes "-", and the table is computed again though the digit stays.
    m_form->TestsGridKeyPress(QLatin1Char('?'), false);
    const int calculations = m_form->session().calculationCount();
    QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, rowRect.center());
    QCOMPARE(results(*m_form), QStringLiteral("-------"));
    QCOMPARE(m_form->testEntry().indeterminateCount(), 0);
    QCOMPARE(m_form->session().calculationCount(), calculations + 1);
}

void TestIdentification::typingTheOctalCode_data()
{
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("currentRow");

    QTest::newRow("7 first sets tests 1 to 3") << 0 << "7" << "700" << "+++----" << 3;
    QTest::newRow("8 and 9 refused") << 0 << "89" << "000" << "-------" << 0;
    QTest::newRow("last digit of 7 tests: only 0 and 4") << 2 << "1234" << "004" << "------+" << 6;
    QTest::newRow("backspace shows 0 again") << 0 << "75\b" << "700" << "+++----" << 6;
    QTest::newRow("letters type nothing") << 0 << "a6" << "600" << "++-----" << 3;
}

void TestIdentification::typingTheOctalCode()
{
    QFETCH(int, caret);
    QFETCH(QString, keys);
    QFETCH(QString, code);
    QFETCH(QString, expected);
    QFETCH(int, currentRow);
    octal()->setFocus();
    octal()->setCursorPosition(caret);
    for (const QChar ch : keys) {
        if (ch == QLatin1Char('\b'))
            QTest::keyClick(octal(), Qt::Key_Backspace);
        else
            QTest::keyClicks(octal(), QString(ch));
    }
    QCOMPARE(octal()->text(), code);
    QCOMPARE(results(*m_form), expected);
    QCOMPARE(m_form->testEntry().currentRow(), currentRow);
    QCOMPARE(grid()->currentIndex().row(), currentRow);
}

void TestIdentification::octalFieldFontFollowsTheTestCount()
{
    QCOMPARE(octal()->font().family(), QStringLiteral("Courier New"));
    const int narrow = octal()->width();
    m_form->SystemMenu(1);
    QCOMPARE(m_form->currentSystem(), 1);
    QCOMPARE(octal()->text(), QString(15, QLatin1Char('0')));
    QCOMPARE(octal()->font().family(), QStringLiteral("Arial"));
    QVERIFY(octal()->width() > narrow);
    QCOMPARE(octal()->width(), QFontMetrics(octal()->font()).horizontalAdvance(QString(15, QLatin1Char('0'))) + 4);
}

void TestIdentification::tableShowsTheRankedOrganisms()
{
    grid()->setFocus();
    QTest::keyClicks(grid(), QStringLiteral("++-----"));
    const IdTable &table = m_form->idTable();
    QCOMPARE(table.cell(1, 0), QStringLiteral("Alpha"));
    QCOMPARE(table.cell(1, 1), QStringLiteral("YES"));
    QCOMPARE(table.cell(1, 4), QStringLiteral("Yes"));
    QCOMPARE(idGrid()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Alpha"));
    QCOMPARE(idGrid()->model()->index(0, 0).data().toString(), QStringLiteral("YES"));
    // The current cell is row 1 of column 1 after a new profile.
    QCOMPARE(idGrid()->currentIndex(), idGrid()->model()->index(0, 0));
    QCOMPARE(m_form->findChild<QPlainTextEdit *>(QStringLiteral("NotesMemo"))->toPlainText(),
             m_form->session().notes().join(QLatin1Char('\n')));
}

void TestIdentification::doubleClickAndEnterOnTheTable()
{
    grid()->setFocus();
    QTest::keyClicks(grid(), QStringLiteral("++-----"));
    const int ranked = m_form->session().rankedCount();
    QVERIFY(ranked >= 3);

    // Double click on row 1 of column 3: the preferred organism moves.
    const QRect preferred = idGrid()->visualRect(idGrid()->model()->index(0, 2));
    QTest::mouseClick(idGrid()->viewport(), Qt::LeftButton, {}, preferred.center());
    QTest::mouseDClick(idGrid()->viewport(), Qt::LeftButton, {}, preferred.center());
    QCOMPARE(m_form->idTable().cell(1, 1), QString());
    QCOMPARE(m_form->idTable().cell(3, 1), QStringLiteral("YES"));
    QCOMPARE(m_form->session().preferredColumn(), 3);

    // Enter on row 8 of column 2 excludes that organism.
    const int calculations = m_form->session().calculationCount();
    m_form->findChild<IdTableGridView *>()->showCurrentCell(2, 8);
    m_form->IdTableGridMouseUp(2, 8);
    idGrid()->setFocus();
    QTest::keyClick(idGrid(), Qt::Key_Return);
    QCOMPARE(m_form->idTable().cell(2, 8), QStringLiteral("No"));
    QCOMPARE(m_form->session().calculationCount(), calculations + 1);
    QCOMPARE(m_form->idTable().cell(3, 1), QStringLiteral("YES")); // kept by a recalculation without a new profile
}

void TestIdentification::organismMenu()
{
    grid()->setFocus();
    QTest::keyClicks(grid(), QStringLiteral("++-----"));
    const QString name = m_form->idTable().cell(3, 0);

    // A right click on the third organism's name picks its row 1.
    QVERIFY(m_form->IdTableGridMouseUp(3, 0));
    QCOMPARE(m_form->session().currentCell().row, 1);
    m_form->IdPopupMenuPopup();
    QAction *preferredOrg = m_form->findChild<QAction *>(QStringLiteral("PreferredOrg"));
    QAction *extraTestsOrg = m_form->findChild<QAction *>(QStringLiteral("ExtraTestsOrg"));
    QCOMPARE(preferredOrg->text(), QStringLiteral("Select %1 as Preferred ID Choice").arg(name));
    QVERIFY(preferredOrg->isEnabled());
    QCOMPARE(extraTestsOrg->text(), QStringLiteral("Exclude %1 from Additional Tests Calculation").arg(name));

    preferredOrg->trigger();
    QCOMPARE(m_form->session().preferredColumn(), 3);
    extraTestsOrg->trigger();
    QCOMPARE(m_form->idTable().cell(3, 8), QStringLiteral("No"));

    m_form->IdPopupMenuPopup();
    QVERIFY(!preferredOrg->isEnabled());
    QCOMPARE(extraTestsOrg->text(), QStringLiteral("Include %1 in Additional Tests Calculation").arg(name));

    // No menu on the captions or outside the cells.
    QVERIFY(!m_form->IdTableGridMouseUp(0, 3));
    QVERIFY(!m_form->IdTableGridMouseUp(-1, -1));

    // A real right click on a name opens the menu.
    const QHeaderView *names = idGrid()->horizontalHeader();
    const QPoint namePoint(names->sectionViewportPosition(0) + 5, 5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, namePoint, names->viewport()->mapToGlobal(namePoint));
    QApplication::sendEvent(names->viewport(), &event);
    QTRY_VERIFY(m_form->idPopupMenu()->isVisible());
    m_form->idPopupMenu()->hide();
    QCOMPARE(m_form->session().currentCell().column, 1);
}

void TestIdentification::commentMemoScrollBar()
{
    auto *memo = m_form->findChild<QPlainTextEdit *>(QStringLiteral("NotesMemo"));
    grid()->setFocus();
    QTest::keyClicks(grid(), QStringLiteral("?\?-----"));
    // Two distinct comments on a big offscreen screen: no scroll bar.
    QCOMPARE(m_form->session().notes().size(), 2);
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(memo->textCursor().position(), 0);
}

void TestIdentification::columnsShareTheGridWidth()
{
    grid()->setFocus();
    QTest::keyClicks(grid(), QStringLiteral("+------"));
    int total = 0;
    for (int column = 0; column < 6; ++column)
        total += idGrid()->tableColumnWidth(column);
    // Short texts: the organism columns fill the grid but for 5 pixels
    // (column 0 keeps the width the window's scaling gave it).
    QCOMPARE(total, idGrid()->gridWidth() - 5);
}

QTEST_MAIN(TestIdentification)
#include "tst_identification.moc"
