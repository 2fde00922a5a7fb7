// Entering results and working with the identification table in the real
// window, driven by keys, clicks and menu commands.

#include "app/cvunit1.h"
#include "fixtures.h"
#include "scripteddialogs.h"

#include "ui/entry/octalcodeedit.h"
#include "ui/entry/testsgridview.h"
#include "ui/identification/idtablegridview.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QInputMethodEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// System AB7 (7 tests, MaxNulls 2): four organisms whose typical strips
// differ; system BIG has 45 tests.
void writeFixture(const QString &dir)
{
    // AB7 is the system the window starts on (tag 2), so every test that does not switch system
    // works on these seven tests; at three tests per octal digit its code has three digits, and
    // the last digit covers only test 7.
    DataSetSource ab7 = fixtures::source(QStringLiteral("AB7"), 7, 2);
    ab7.comments << QStringLiteral("Check purity.") << QStringLiteral("Confirm by serology.");
    fixtures::addOrganism(&ab7, QStringLiteral("Alpha"), {99, 99, 1, 1, 1, 1, 1, 90, 10}, 1);
    fixtures::addOrganism(&ab7, QStringLiteral("Beta"), {1, 99, 99, 1, 1, 1, 1, 10, 90}, 2);
    fixtures::addOrganism(&ab7, QStringLiteral("Gamma"), {1, 1, 99, 99, 1, 1, 1, 50, 50}, 1);
    fixtures::addOrganism(&ab7, QStringLiteral("Delta"), {50, 50, 50, 50, 50, 50, 50, 95, 5}, 0, false);
    QVERIFY(fixtures::writeDataFiles(dir, ab7));

    // BIG: a six-letter short code, wider than its column, and five equal
    // organisms with comments of their own (five memo lines).
    DataSetSource big = fixtures::source(QStringLiteral("BIG"), 45);
    // This code is wider than the code column, which testCellsStayInTheirCell relies on to check
    // that painting stays inside the cell.
    big.tests[0].code = QStringLiteral("WWWWWW");
    // All 45 values are equal, so the five organisms cannot be told apart; the "five comments" row
    // expects five note lines for this system with no result typed.
    std::vector<double> values(45, 50.0);
    for (int i = 1; i <= 5; ++i) {
        big.comments << QStringLiteral("Comment number %1.").arg(i);
        fixtures::addOrganism(&big, QStringLiteral("Even %1").arg(i), values, i);
    }
    QVERIFY(fixtures::writeDataFiles(dir, big));

    // NOF: every organism is positive for test 1, so the all-negative
    // strip fits none.
    DataSetSource nof = fixtures::source(QStringLiteral("NOF"), 3);
    fixtures::addOrganism(&nof, QStringLiteral("Always one"), {100, 50, 50});
    fixtures::addOrganism(&nof, QStringLiteral("Always two"), {100, 90, 10});
    QVERIFY(fixtures::writeDataFiles(dir, nof));

    // System tags follow the order of the system sections, not their section numbers: BIG is tag
    // 1, AB7 tag 2 and NOF tag 3, as init and the SystemMenu calls below rely on.
    const QString ini = fixtures::captionsSection() + fixtures::plainSection(1, 1, QStringLiteral("&A"))
                        + fixtures::systemSection(2, 2, QStringLiteral("BIG"), QStringLiteral("BIG"), 45, 0,
                                                  QStringLiteral("Big"))
                        + fixtures::plainSection(3, 1, QStringLiteral("&B"))
                        + fixtures::systemSection(4, 2, QStringLiteral("AB7"), QStringLiteral("AB7"), 7, 2,
                                                  QStringLiteral("Seven tests"))
                        + fixtures::systemSection(5, 2, QStringLiteral("NOF"), QStringLiteral("NOF"), 3, 0,
                                                  QStringLiteral("Nothing fits"));
    // The window is later built on this same folder, so it reads this crvle.ini together with the
    // data files written above.
    QVERIFY(fixtures::writeText(QDir(dir).filePath(QStringLiteral("crvle.ini")), ini.toUtf8()));
}

// The pixels of `image` that `paint` leaves at `background` are taken to
// be empty; answers the box around the others.
QRect inkBox(const QImage &image, QRgb background)
{
    // A default QRect is empty, and uniting an empty rect with a 1x1 rect gives that rect, so the
    // result stays empty when every pixel matches the background.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != background)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// The lightest grey among the pixels of `image`.
int lightest(const QImage &image)
{
    // Starts at 0 (black), so an all-black image answers 0; qGray weights red, green and blue, so
    // the grey f0f0f0 gives 240 and 202020 gives 32.
    int light = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            light = qMax(light, qGray(image.pixel(x, y)));
    }
    return light;
}

// Paints one cell with the view's delegate into an image of its own, the
// cell at `topLeft`; the rest of the image keeps `fill`.
QImage paintCell(const QAbstractItemView *view, const QModelIndex &index, const QSize &cellSize,
                 const QPoint &topLeft, const QSize &imageSize, QColor fill, bool selected = false)
{
    // ARGB32 keeps exact colours, so pixels the delegate leaves alone compare equal to fill's
    // rgb() in inkBox.
    QImage image(imageSize, QImage::Format_ARGB32);
    image.fill(fill);
    QStyleOptionViewItem option;
    // The cell rectangle sits at topLeft inside a possibly larger image, so anything drawn outside
    // it shows up as changed pixels around the cell.
    option.rect = QRect(topLeft, cellSize);
    // Only the enabled state and, if asked, the selected state are set; no focus or hover state is
    // given, so the picture is of a plain cell.
    option.state = QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
    QPainter painter(&image);
    // Only the delegate paints here; the view's own background, grid lines and headers are not
    // drawn into the image.
    view->itemDelegate()->paint(&painter, option, index);
    // Painting ends before the image is returned, so every stroke is in it.
    painter.end();
    return image;
}

// One sign per test row, first test first: for AB7 with test 1 positive, test 2 negative and test
// 3 indeterminate this gives "+-?----".
QString results(const TForm1 &form)
{
    QString text;
    for (int row = 0; row < form.testEntry().rowCount(); ++row)
        text += resultSign(form.testEntry().result(row));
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
    void octalFieldTakesTextOnlyThroughTheKeyFilter();
    void keyboardFocusPutsTheCaretOnTheFirstDigit_data();
    void keyboardFocusPutsTheCaretOnTheFirstDigit();
    void systemMenuByKeysGivesTheKeysBack_data();
    void systemMenuByKeysGivesTheKeysBack();
    void octalFieldFontFollowsTheTestCount();
    void testCellsStayInTheirCell();
    void tableShowsTheRankedOrganisms();
    void profileThatNoOrganismFits();
    void doubleClickAndEnterOnTheTable();
    void gridsIgnoreLetters();
    void organismMenu();
    void preferredRowFollowsTheGridFont();
    void textColoursComeFromThePalette_data();
    void textColoursComeFromThePalette();
    void commentMemoShowsEveryLine_data();
    void commentMemoShowsEveryLine();
    void columnsShareTheGridWidth();

private:
    // Made fresh in init and deleted in cleanup around each test function, so no test sees
    // another's results, system or window state.
    QTemporaryDir *m_dir = nullptr;
    ScriptedDialogs *m_dialogs = nullptr;
    TForm1 *m_form = nullptr;

    // Looked up by object name at each call rather than kept, so they always refer to the form
    // built in the current init; findChild gives nullptr if no child has the name.
    TestsGridView *grid() const { return m_form->findChild<TestsGridView *>(QStringLiteral("TestsGrid")); }
    OctalCodeEdit *octal() const { return m_form->findChild<OctalCodeEdit *>(QStringLiteral("OctCodeEdit")); }
    IdTableGridView *idGrid() const { return m_form->findChild<IdTableGridView *>(QStringLiteral("IdTableGrid")); }
};

void TestIdentification::init()
{
    // The fixture files are written before the window is built, since its constructor reads
    // crvle.ini and loads the start-up system from this folder.
    m_dir = new QTemporaryDir;
    writeFixture(m_dir->path());
    // Created before the form, so that the check below, that the window came up without any
    // message, covers its construction.
    m_dialogs = new ScriptedDialogs;
    m_form = new TForm1(m_dir->path());
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    // Tag 2 is AB7, so every test starts on seven tests with all results negative, row 0 current
    // and the code "000".
    QCOMPARE(m_form->currentSystem(), 2);
    QVERIFY(m_dialogs->shown.isEmpty());
}

void TestIdentification::cleanup()
{
    // Deleted in reverse order of creation: the window goes first, while the dialogs and the
    // folder it was built on still exist.
    delete m_form;
    delete m_dialogs;
    delete m_dir;
}

// Each row types keys into the grid from AB7's all-negative strip on row 0, and gives the strip
// afterwards, the row then current and the octal code.
void TestIdentification::keysStepDownTheStrip_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("currentRow");
    QTest::addColumn<QString>("code");

    // "+-+" sets tests 1 to 3 and leaves row 3 current; the first digit is 4 + 1 = 5, since test 1
    // counts 4, test 2 counts 2 and test 3 counts 1.
    QTest::newRow("plus and minus") << "+-+" << "+-+----" << 3 << "500";
    // "?" counts as 0 in the code, so "+-?" gives only test 1's 4.
    QTest::newRow("shortcuts = _ /") << "=_/" << "+-?----" << 3 << "400";
    // Seven "-" step through all seven rows and wrap back to row 0, which the "+" then sets,
    // leaving row 1 current.
    QTest::newRow("wraps after the last test") << "-------+" << "+------" << 1 << "400";
    QTest::newRow("other keys ignored") << "a+b" << "+------" << 1 << "400";
    // Typing "-" on a row that is already negative still moves down one row.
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
    // Both the view's current index and the entry's current row are compared, since the grid and
    // the entry each keep one and they must agree.
    QCOMPARE(grid()->currentIndex().row(), currentRow);
    QCOMPARE(m_form->testEntry().currentRow(), currentRow);
    QCOMPARE(octal()->text(), code);
}

void TestIdentification::indeterminateLimitBeepsAndWarns()
{
    grid()->setFocus();
    // Two "?" reach AB7's limit of two indeterminate results; the third, typed on row 2, is the
    // one refused.
    QTest::keyClicks(grid(), QStringLiteral("??"));
    // Counted before the refused key, to show that the refusal triggers no calculation.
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
    // Makes row 0 the entry's current row, as a click would, after showCurrentRow moved the view
    // there.
    m_form->TestsGridMouseUp(0);
    // Replacing row 0's "?" by "+" drops the indeterminate count to 1, so the "?" typed on row 4
    // is accepted.
    QTest::keyClicks(grid(), QStringLiteral("+"));
    m_form->TestsGridMouseUp(4);
    QTest::keyClicks(grid(), QStringLiteral("?"));
    QCOMPARE(results(*m_form), QStringLiteral("+?--?--"));
    QCOMPARE(m_form->testEntry().indeterminateCount(), 2);
}

void TestIdentification::popupMenuActsOnTheRowUnderThePointer()
{
    // Row 3, column 1 is test 4's code cell; the event goes to the viewport, where the view
    // receives context menu events.
    const QRect rowRect = grid()->visualRect(grid()->model()->index(3, 1));
    QContextMenuEvent event(QContextMenuEvent::Mouse, rowRect.center(), grid()->viewport()->mapToGlobal(rowRect.center()));
    QApplication::sendEvent(grid()->viewport(), &event);
    QMenu *menu = m_form->testPopupMenu();
    // QTRY_VERIFY keeps processing events until the menu is visible, or fails at its timeout.
    QTRY_VERIFY(menu->isVisible());
    // The right click made row 3 current before the menu opened, so the menu's items act on that
    // row.
    QCOMPARE(m_form->testEntry().currentRow(), 3);
    QStringList captions;
    for (QAction *action : menu->actions())
        captions << action->text();
    QCOMPARE(captions, QStringList({"Positive Result  (+)", "Negative Result  (-)", "Indeterminate Result  (?)"}));
    // The first item is "Positive Result", so row 3 becomes "+".
    menu->actions().at(0)->trigger();
    menu->hide();
    QCOMPARE(results(*m_form), QStringLiteral("---+---"));
    QCOMPARE(m_form->testEntry().currentRow(), 3); // the menu does not step on
    // The IndeterminateResult action, found by object name, also acts on the current row 3, not on
    // the row after it.
    m_form->findChild<QAction *>(QStringLiteral("IndeterminateResult"))->trigger();
    QCOMPARE(results(*m_form), QStringLiteral("---?---"));
    QCOMPARE(m_form->testEntry().indeterminateCount(), 1);
}

void TestIdentification::doubleClickTogglesTheResult()
{
    // Row 1, column 2 is test 2's name cell; the single click makes row 1 current before the
    // double click.
    const QRect rowRect = grid()->visualRect(grid()->model()->index(1, 2));
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, rowRect.center());
    QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, rowRect.center());
    QCOMPARE(results(*m_form), QStringLiteral("-+-----"));
    // Test 2 counts 2 in the first digit, so "-+-----" reads "200".
    QCOMPARE(octal()->text(), QStringLiteral("200"));
    QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, rowRect.center());
    QCOMPARE(results(*m_form), QStringLiteral("-------"));

    // "?" becomes "-", and the table is computed again though the digit stays.
    m_form->TestsGridKeyPress(QLatin1Char('?'), false);
    // Row 1 now holds "?", which counts as 0 in the code just as "-" does.
    const int calculations = m_form->session().calculationCount();
    QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, rowRect.center());
    QCOMPARE(results(*m_form), QStringLiteral("-------"));
    QCOMPARE(m_form->testEntry().indeterminateCount(), 0);
    // Exactly one calculation for the toggle, even though the octal code stays "000".
    QCOMPARE(m_form->session().calculationCount(), calculations + 1);
}

void TestIdentification::typingTheOctalCode_data()
{
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("currentRow");
    QTest::addColumn<bool>("paste");

    // A paste of the same text (Ctrl+V) ends where typing it ends.
    struct Case
    {
        const char *name;
        // Position of the caret in the octal field before the keys; 0 is the first digit.
        int caret;
        const char *keys;
        const char *code;
        const char *expected;
        // The test row that is current after the keys, checked both in the entry and in the grid.
        int currentRow;
    };
    // Traced for two rows: "182" from digit 1 gives 1 (test 3), drops 8 without moving the caret,
    // then 2 sets test 5, the middle test of digit 2, so "120" and "--+-+--"; "3 9-5" gives 3 = 2
    // + 1 (tests 2 and 3), types nothing for the space, 9 and "-", then 5 = 4 + 1 (tests 4 and 6),
    // so "350".
    const Case cases[] = {
        {"7 first sets tests 1 to 3", 0, "7", "700", "+++----", 3},
        {"8 and 9 refused", 0, "89", "000", "-------", 0},
        {"a refused digit is skipped, not the rest", 0, "182", "120", "--+-+--", 6},
        {"9 amid digits", 0, "3 9-5", "350", "-+++-+-", 6},
        {"last digit of 7 tests: only 0 and 4", 2, "1234", "004", "------+", 6},
        {"backspace shows 0 again", 0, "75\b", "700", "+++----", 6},
        {"letters type nothing", 0, "a6", "600", "++-----", 3},
        {"past the last digit nothing is typed", 1, "4444", "044", "---+--+", 6},
    };
    for (const Case &c : cases) {
        for (const bool paste : {false, true}) {
            // Rows whose keys contain a backspace get no pasted variant, since "\b" in pasted text
            // would be a character, not the Backspace key.
            if (paste && QByteArray(c.keys).contains('\b'))
                continue;
            // Each case becomes two rows, named with " (typed)" or " (pasted)", and with the same
            // expected outcome.
            QTest::newRow(QByteArray(c.name).append(paste ? " (pasted)" : " (typed)").constData())
                << c.caret << QString::fromLatin1(c.keys) << QString::fromLatin1(c.code)
                << QString::fromLatin1(c.expected) << c.currentRow << paste;
        }
    }
}

void TestIdentification::typingTheOctalCode()
{
    QFETCH(int, caret);
    QFETCH(QString, keys);
    QFETCH(QString, code);
    QFETCH(QString, expected);
    QFETCH(int, currentRow);
    QFETCH(bool, paste);
    octal()->setFocus();
    octal()->setCursorPosition(caret);
    if (paste) {
        // The keys are put on the clipboard and delivered by the platform's Paste shortcut, so a
        // paste goes through the same filter as typing.
        QApplication::clipboard()->setText(keys);
        QTest::keySequence(octal(), QKeySequence::Paste);
    } else {
        // Each character is sent as its own key, with "\b" sent as the Backspace key so that it
        // deletes instead of inserting a control character.
        for (const QChar ch : keys) {
            if (ch == QLatin1Char('\b'))
                QTest::keyClick(octal(), Qt::Key_Backspace);
            else
                QTest::keyClicks(octal(), QString(ch));
        }
    }
    QCOMPARE(octal()->text(), code);
    QCOMPARE(results(*m_form), expected);
    QCOMPARE(m_form->testEntry().currentRow(), currentRow);
    QCOMPARE(grid()->currentIndex().row(), currentRow);
}

void TestIdentification::octalFieldTakesTextOnlyThroughTheKeyFilter()
{
    octal()->setFocus();
    octal()->setCursorPosition(0);

    // An input method's text is typed key by key: 9 is refused, the letter
    // types nothing, 6 overwrites the first digit.
    QInputMethodEvent composing(QStringLiteral("9"), {});
    // A preedit string on its own changes nothing; only the commit string below is applied to the
    // field.
    QApplication::sendEvent(octal(), &composing);
    QCOMPARE(octal()->text(), QStringLiteral("000"));
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("9x6"));
    QApplication::sendEvent(octal(), &committed);
    // From "000" with the caret on digit 1, 9 and x are refused and 6 = 4 + 2 sets tests 1 and 2.
    QCOMPARE(octal()->text(), QStringLiteral("600"));
    QCOMPARE(results(*m_form), QStringLiteral("++-----"));

    // The line edit's own insertion (its selection paste, undo and drop
    // go that way) is turned away whole; the next digit typed still
    // changes only its own group.
    octal()->insert(QStringLiteral("00009x900"));
    // The text is still "600": the insert was turned away whole, not filtered down to its digits.
    QCOMPARE(octal()->text(), QStringLiteral("600"));
    // Home puts the caret back on the first digit; typing 6 there again leaves "600", so the
    // refused insert changed nothing else.
    QTest::keyClick(octal(), Qt::Key_Home);
    QTest::keyClicks(octal(), QStringLiteral("6"));
    QCOMPARE(octal()->text(), QStringLiteral("600"));
    QCOMPARE(results(*m_form), QStringLiteral("++-----"));

    // The middle button pastes the selection through the key filter where
    // the platform has one, and changes nothing where it has none.
    QClipboard *clipboard = QApplication::clipboard();
    // A separate selection clipboard exists only on some platforms, so the expected text depends
    // on this.
    const bool selection = clipboard->supportsSelection();
    if (selection)
        clipboard->setText(QStringLiteral("5x9"), QClipboard::Selection);
    // The point (1, mid height) is over the first digit, so "5x9" pasted there sets it to 5 (tests
    // 1 and 3), and the x and the 9 are refused.
    QTest::mouseClick(octal(), Qt::MiddleButton, {}, QPoint(1, octal()->height() / 2));
    QCOMPARE(octal()->text(), selection ? QStringLiteral("500") : QStringLiteral("600"));
    QCOMPARE(results(*m_form), selection ? QStringLiteral("+-+----") : QStringLiteral("++-----"));
    // The entry's code text and the field must agree after every way of editing.
    QCOMPARE(m_form->testEntry().codeText(), octal()->text());
}

void TestIdentification::keyboardFocusPutsTheCaretOnTheFirstDigit_data()
{
    QTest::addColumn<int>("reason");
    QTest::newRow("Tab") << int(Qt::TabFocusReason);
    QTest::newRow("Shift+Tab") << int(Qt::BacktabFocusReason);
}

void TestIdentification::keyboardFocusPutsTheCaretOnTheFirstDigit()
{
    QFETCH(int, reason);
    // Waits for the window to be active, so that the focus changes below send real focus-in events
    // carrying their reason.
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    octal()->setFocus();
    // The caret is put at the end first, so only the keyboard focus-in can bring it back to digit
    // 0.
    octal()->setCursorPosition(3);
    grid()->setFocus();
    // Focus leaves and comes back with a Tab or Shift+Tab reason; both must land on digit 0 with
    // nothing selected.
    octal()->setFocus(Qt::FocusReason(reason));
    QVERIFY(octal()->hasFocus());
    QVERIFY(!octal()->hasSelectedText());
    QCOMPARE(octal()->cursorPosition(), 0);
    // 7 then overwrites the first digit instead of being typed at the end.
    QTest::keyClicks(octal(), QStringLiteral("7"));
    QCOMPARE(octal()->text(), QStringLiteral("700"));
    QCOMPARE(results(*m_form), QStringLiteral("+++----"));
}

void TestIdentification::systemMenuByKeysGivesTheKeysBack_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("code");
    // The caret is on the third digit before the menu; after the switch "7=" still gives 7 in the
    // first digit, so the caret went back to digit 1 and "=" typed nothing in the field.
    QTest::newRow("octal field, caret on the third digit") << "octal" << "700000000000000";
    // In the grid, "7" types nothing and "=" sets test 1, so the code starts with 4.
    QTest::newRow("test grid") << "grid" << "400000000000000";
    // From a details field the keys also end up in the grid, as the same expected code shows.
    QTest::newRow("a details field, on a page no longer shown") << "details" << "400000000000000";
}

void TestIdentification::systemMenuByKeysGivesTheKeysBack()
{
    QFETCH(QString, before);
    QFETCH(QString, code);
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    if (before == QLatin1String("octal")) {
        octal()->setFocus(Qt::MouseFocusReason);
        octal()->setCursorPosition(2);
    } else if (before == QLatin1String("grid")) {
        grid()->setFocus(Qt::MouseFocusReason);
    } else {
        // The PatientSpecimenData1 action shows the details page and gives AccNumEdit the focus;
        // QTRY waits until it has it.
        m_form->findChild<QAction *>(QStringLiteral("PatientSpecimenData1"))->trigger();
        QTRY_VERIFY(QApplication::focusWidget() == m_form->findChild<QWidget *>(QStringLiteral("AccNumEdit")));
    }

    // System, the first heading's submenu, its system (BIG), from the keys.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
    // Alt+S opens the System menu as a popup, which activePopupWidget returns once it is shown.
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Right);
    // Right opens the first heading's submenu, named MenuItem1, whose item is BIG.
    QTRY_COMPARE(QApplication::activePopupWidget()->objectName(), QStringLiteral("MenuItem1"));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
    // Return picks BIG, tag 1, and the popups then close.
    QTRY_COMPARE(m_form->currentSystem(), 1);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QCoreApplication::processEvents(); // as the user's next key would wait

    // What is typed next goes to the entry, the code from its first digit.
    // (The offscreen platform leaves no window active once a popup has
    // gone: the keys go to the window's focus widget.)
    QWidget *keys = m_form->focusWidget();
    // The field or the grid takes the keys, depending on which of them had focus before the menu.
    QVERIFY(keys == octal() || keys == grid());
    QTest::keyClicks(keys, QStringLiteral("7="));
    QCOMPARE(octal()->text(), code);
    QCOMPARE(m_form->testEntry().result(0), TestResult::Positive);
}

void TestIdentification::octalFieldFontFollowsTheTestCount()
{
    // With seven tests the field uses Courier New; BIG's 45 tests switch it to Arial and make it
    // wider.
    QCOMPARE(octal()->font().family(), QStringLiteral("Courier New"));
    const int narrow = octal()->width();
    m_form->SystemMenu(1);
    QCOMPARE(m_form->currentSystem(), 1);
    // 45 tests at three per digit give 15 digits, all 0 for a fresh strip.
    QCOMPARE(octal()->text(), QString(15, QLatin1Char('0')));
    QCOMPARE(octal()->font().family(), QStringLiteral("Arial"));
    QVERIFY(octal()->width() > narrow);
    // The width is exactly the advance of fifteen zeros in the field's font, plus 4 pixels.
    QCOMPARE(octal()->width(), QFontMetrics(octal()->font()).horizontalAdvance(QString(15, QLatin1Char('0'))) + 4);
}

void TestIdentification::testCellsStayInTheirCell()
{
    m_form->SystemMenu(1);
    // Column 1 of row 0 is test 1's code, set to "WWWWWW" in the fixture.
    const QModelIndex code = grid()->model()->index(0, 1);
    QCOMPARE(code.data().toString(), QStringLiteral("WWWWWW"));
    const QSize cell(grid()->columnWidth(1), grid()->rowHeight(0));
    // The text must really overflow its cell; otherwise staying inside the cell would prove
    // nothing.
    QVERIFY(QFontMetrics(grid()->font()).horizontalAdvance(code.data().toString()) > cell.width());

    // Drawn into a larger image, the code leaves everything outside its
    // cell (the name's cell beside it) untouched.
    const QColor outside(Qt::magenta);
    // An offset of (20, 4) in an image four cells wide and 8 pixels taller leaves room on each
    // side for any drawing that escapes the cell.
    const QPoint topLeft(20, 4);
    const QImage image = paintCell(grid(), code, cell, topLeft, QSize(cell.width() * 4, cell.height() + 8), outside);
    const QRect ink = inkBox(image, outside.rgb());
    QVERIFY(!ink.isEmpty());
    QVERIFY2(QRect(topLeft, cell).contains(ink),
             qPrintable(QStringLiteral("drawn at %1,%2 %3x%4").arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())));
}

void TestIdentification::tableShowsTheRankedOrganisms()
{
    grid()->setFocus();
    // On AB7 the strip "++-----" ranks Alpha first.
    QTest::keyClicks(grid(), QStringLiteral("++-----"));
    const IdTable &table = m_form->idTable();
    // IdTable cells are addressed as (column, row), with row 0 holding the organism names and
    // column 1 the first organism; the grid shows the names as headers, so table cell (1, 1) is
    // model index (0, 0).
    QCOMPARE(table.cell(1, 0), QStringLiteral("Alpha"));
    QCOMPARE(table.cell(1, 1), QStringLiteral("YES"));
    QCOMPARE(table.cell(1, 4), QStringLiteral("Yes"));
    QCOMPARE(idGrid()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Alpha"));
    QCOMPARE(idGrid()->model()->index(0, 0).data().toString(), QStringLiteral("YES"));
    // The current cell is row 1 of column 1 after a new profile.
    QCOMPARE(idGrid()->currentIndex(), idGrid()->model()->index(0, 0));
    // The memo shows the session's notes, one per line.
    QCOMPARE(m_form->findChild<QPlainTextEdit *>(QStringLiteral("NotesMemo"))->toPlainText(),
             m_form->session().notes().join(QLatin1Char('\n')));
}

void TestIdentification::profileThatNoOrganismFits()
{
    // Switching to NOF (tag 3) gives an all-negative strip, which no organism fits.
    m_form->SystemMenu(3);
    QCOMPARE(m_form->currentSystem(), 3);
    const QString said = QStringLiteral("No organism fits this profile.");
    QCOMPARE(idGrid()->notice(), said);
    // The same notice is also the grid's accessible description and the memo's text.
    QCOMPARE(idGrid()->accessibleDescription(), said);
    QCOMPARE(m_form->findChild<QPlainTextEdit *>(QStringLiteral("NotesMemo"))->toPlainText(), said);
    // The notice covers the empty organism cells: they show its ink.
    const QImage shown = idGrid()->viewport()->grab().toImage();
    // The union of model cells (0, 0) and (6, 4) covers the organism cells; the pixel 2 pixels in
    // from its corner is taken as the background, so any other colour there is the notice's ink.
    const QRect cells = idGrid()->visualRect(idGrid()->model()->index(0, 0))
                        | idGrid()->visualRect(idGrid()->model()->index(6, 4));
    QVERIFY(!inkBox(shown.copy(cells), shown.pixel(cells.topLeft() + QPoint(2, 2))).isEmpty());

    // Append asks before it keeps a record without an organism; the
    // default keeps none.
    const int records = m_form->results().count();
    // With no answers scripted, the question takes its default, No, and no record is added.
    m_form->Append1Click();
    QCOMPARE(m_dialogs->texts(ScriptedDialogs::Kind::QuestionDefaultNo),
             QStringList(said + QStringLiteral(" The record would name no organism.\n\nKeep the record without an "
                                               "organism?")));
    QCOMPARE(m_form->results().count(), records);
    m_dialogs->clear();
    // Two Yes answers: one for the question about a record without an organism, and one for
    // Append's own question.
    m_dialogs->answers = {UserDialogs::Answer::Yes, UserDialogs::Answer::Yes};
    m_form->Append1Click();
    QCOMPARE(m_form->results().count(), records + 1);
    // The kept record's preferred organism field is empty.
    QCOMPARE(m_form->results().record(records).field(PreferredOrganismIdField), QString());

    // Once an organism fits, the notice goes and Append asks only its own
    // question.
    grid()->setFocus();
    // "+" on test 1 makes the strip fit NOF's organisms, which are both positive for test 1.
    QTest::keyClicks(grid(), QStringLiteral("+"));
    QCOMPARE(idGrid()->notice(), QString());
    QVERIFY(!m_form->session().notes().contains(said));
    m_dialogs->clear();
    // Only one answer this time, because the question about a record without an organism is no
    // longer asked.
    m_dialogs->answers = {UserDialogs::Answer::Yes};
    m_form->Append1Click();
    QVERIFY(m_dialogs->texts(ScriptedDialogs::Kind::QuestionDefaultNo).isEmpty());
    QCOMPARE(m_form->results().record(records + 1).field(PreferredOrganismIdField), QStringLiteral("Always one"));
    // Saved, so that no journal of these records is offered to the next test.
    m_form->findChild<QAction *>(QStringLiteral("Save1"))->trigger();
    QVERIFY(!m_form->ResultsChanged());
}

void TestIdentification::doubleClickAndEnterOnTheTable()
{
    grid()->setFocus();
    QTest::keyClicks(grid(), QStringLiteral("++-----"));
    // At least three organisms must be ranked, so that column 3 exists for the double click below.
    const int ranked = m_form->session().rankedCount();
    QVERIFY(ranked >= 3);

    // Double click on row 1 of column 3: the preferred organism moves.
    const QRect preferred = idGrid()->visualRect(idGrid()->model()->index(0, 2));
    // Model index (0, 2) is table row 1 of column 3; the click makes it current before the double
    // click.
    QTest::mouseClick(idGrid()->viewport(), Qt::LeftButton, {}, preferred.center());
    QTest::mouseDClick(idGrid()->viewport(), Qt::LeftButton, {}, preferred.center());
    // The "YES" mark moves from column 1 to column 3.
    QCOMPARE(m_form->idTable().cell(1, 1), QString());
    QCOMPARE(m_form->idTable().cell(3, 1), QStringLiteral("YES"));
    QCOMPARE(m_form->session().preferredColumn(), 3);

    // Enter on row 8 of column 2 excludes that organism.
    const int calculations = m_form->session().calculationCount();
    // showCurrentCell and IdTableGridMouseUp take (column, row) in table terms, standing in for a
    // click on row 8 of column 2.
    m_form->findChild<IdTableGridView *>()->showCurrentCell(2, 8);
    m_form->IdTableGridMouseUp(2, 8);
    idGrid()->setFocus();
    QTest::keyClick(idGrid(), Qt::Key_Return);
    QCOMPARE(m_form->idTable().cell(2, 8), QStringLiteral("No"));
    QCOMPARE(m_form->session().calculationCount(), calculations + 1);
    QCOMPARE(m_form->idTable().cell(3, 1), QStringLiteral("YES")); // kept by a recalculation without a new profile
}

void TestIdentification::gridsIgnoreLetters()
{
    grid()->setFocus();
    QTest::keyClicks(grid(), QStringLiteral("++-----"));
    // The strip before the letters are typed, to show that they change nothing.
    const QString entered = results(*m_form);

    // The test grid: letters match codes and names ("T2", "Test 2"), yet
    // the current row stays.
    const QRect name = grid()->visualRect(grid()->model()->index(2, 2));
    // Test 3's name cell is clicked to make row 2 current.
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, name.center());
    QCOMPARE(m_form->testEntry().currentRow(), 2);
    // Letters could match test codes or names by keyboard search, but the current row must stay at
    // 2.
    QTest::keyClicks(grid(), QStringLiteral("tt"));
    QCOMPARE(grid()->currentIndex().row(), 2);
    QCOMPARE(m_form->testEntry().currentRow(), 2);
    QCOMPARE(results(*m_form), entered);

    // The table: "y" would find "Yes" in rows 4 and 8, and Enter would then
    // exclude the organism.
    const QRect odds = idGrid()->visualRect(idGrid()->model()->index(1, 0));
    // Model index (1, 0) is table row 2 of column 1.
    QTest::mouseClick(idGrid()->viewport(), Qt::LeftButton, {}, odds.center());
    QCOMPARE(m_form->session().currentCell().row, 2);
    const int calculations = m_form->session().calculationCount();
    QTest::keyClicks(idGrid(), QStringLiteral("yy"));
    QCOMPARE(idGrid()->currentIndex(), idGrid()->model()->index(1, 0));
    // With the current cell still on row 2, Return excludes nothing and runs no calculation.
    QTest::keyClick(idGrid(), Qt::Key_Return);
    QCOMPARE(m_form->session().currentCell().row, 2);
    QCOMPARE(m_form->idTable().cell(1, 8), QStringLiteral("Yes"));
    QCOMPARE(m_form->session().calculationCount(), calculations);
}

void TestIdentification::organismMenu()
{
    grid()->setFocus();
    QTest::keyClicks(grid(), QStringLiteral("++-----"));
    // The name in table row 0 of column 3, the third organism.
    const QString name = m_form->idTable().cell(3, 0);

    // A right click on the third organism's name picks its row 1.
    QVERIFY(m_form->IdTableGridMouseUp(3, 0));
    QCOMPARE(m_form->session().currentCell().row, 1);
    // Sets the items' captions and enabled states for the current column's organism, so it is
    // called before each check of them.
    m_form->IdPopupMenuPopup();
    QAction *preferredOrg = m_form->findChild<QAction *>(QStringLiteral("PreferredOrg"));
    QAction *extraTestsOrg = m_form->findChild<QAction *>(QStringLiteral("ExtraTestsOrg"));
    QCOMPARE(preferredOrg->text(), QStringLiteral("Select %1 as Preferred ID Choice").arg(name));
    QVERIFY(preferredOrg->isEnabled());
    QCOMPARE(extraTestsOrg->text(), QStringLiteral("Exclude %1 from Additional Tests Calculation").arg(name));

    preferredOrg->trigger();
    // PreferredOrg makes column 3 the preferred one; ExtraTestsOrg then turns its row 8 to "No".
    QCOMPARE(m_form->session().preferredColumn(), 3);
    extraTestsOrg->trigger();
    QCOMPARE(m_form->idTable().cell(3, 8), QStringLiteral("No"));

    m_form->IdPopupMenuPopup();
    // Once preferred, the organism cannot be chosen again, and the exclude item now offers to
    // include it.
    QVERIFY(!preferredOrg->isEnabled());
    QCOMPARE(extraTestsOrg->text(), QStringLiteral("Include %1 in Additional Tests Calculation").arg(name));

    // No menu on the captions or outside the cells.
    QVERIFY(!m_form->IdTableGridMouseUp(0, 3));
    QVERIFY(!m_form->IdTableGridMouseUp(-1, -1));

    // A real right click on a name opens the menu.
    const QHeaderView *names = idGrid()->horizontalHeader();
    // 5 pixels into header section 0, over the first organism's name.
    const QPoint namePoint(names->sectionViewportPosition(0) + 5, 5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, namePoint, names->viewport()->mapToGlobal(namePoint));
    QApplication::sendEvent(names->viewport(), &event);
    QTRY_VERIFY(m_form->idPopupMenu()->isVisible());
    m_form->idPopupMenu()->hide();
    // The right click on the header picks column 1, the first organism.
    QCOMPARE(m_form->session().currentCell().column, 1);
}

void TestIdentification::preferredRowFollowsTheGridFont()
{
    grid()->setFocus();
    QTest::keyClicks(grid(), QStringLiteral("++-----"));
    // Model index (0, 0) is the preferred organism's "YES".
    const QModelIndex yes = idGrid()->model()->index(0, 0);
    QCOMPARE(yes.data().toString(), QStringLiteral("YES"));

    // 9 points bold beside the grid's 9 pixels, as designed.
    QFont design = idGrid()->font();
    design.setPixelSize(9);
    QCOMPARE(IdTableGridView::preferredRowFont(design).pointSizeF(), 9.0);
    QVERIFY(IdTableGridView::preferredRowFont(design).bold());

    // When the window's scaling doubles the grid's font, "YES" doubles too.
    auto yesWidth = [&](int pixels) {
        QFont font = idGrid()->font();
        font.setPixelSize(pixels);
        idGrid()->setFont(font);
        const QColor fill(Qt::magenta);
        // The 200x60 cell fills the whole image, so everything in it is the delegate's drawing.
        const QImage image = paintCell(idGrid(), yes, QSize(200, 60), QPoint(0, 0), QSize(200, 60), fill);
        // The cell's own background and grid lines are not ink.
        const QImage inner = image.copy(0, 0, 199, 59);
        // The pixel at (0, 0) is the cell's own background, so inkBox measures the text alone.
        return inkBox(inner, inner.pixel(0, 0)).width();
    };
    const int small = yesWidth(9);
    const int large = yesWidth(18);
    // Doubling the pixel size must widen the text at least 1.7 times, which leaves room for
    // rounding of glyph widths: for example 20 pixels at size 9 needs 34 or more at size 18.
    QVERIFY2(small > 0 && large >= small * 17 / 10, qPrintable(QStringLiteral("%1 and %2").arg(small).arg(large)));
}

void TestIdentification::textColoursComeFromThePalette_data()
{
    QTest::addColumn<QString>("cell");
    QTest::newRow("test grid") << "test grid";
    QTest::newRow("table cell") << "table cell";
    QTest::newRow("table captions") << "table captions";
    QTest::newRow("organism names") << "organism names";
}

void TestIdentification::textColoursComeFromThePalette()
{
    QFETCH(QString, cell);
    grid()->setFocus();
    QTest::keyClicks(grid(), QStringLiteral("++-----"));

    // A dark palette: light texts on dark grounds.
    QPalette dark = m_form->palette();
    // Grounds at 0x20 and grid lines at 0x50 stay far below the 0xc0 threshold, so only text in
    // the light 0xf0 can pass it.
    for (const QPalette::ColorRole ground : {QPalette::Base, QPalette::Button, QPalette::Window, QPalette::Highlight})
        dark.setColor(ground, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::Mid, QColor(0x50, 0x50, 0x50)); // grid lines
    for (const QPalette::ColorRole text : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText, QPalette::HighlightedText})
        dark.setColor(text, QColor(0xf0, 0xf0, 0xf0));
    // Set on the form, so its children inherit the palette unless they set their own.
    m_form->setPalette(dark);

    QImage image;
    if (cell == QLatin1String("test grid")) {
        const QModelIndex name = grid()->model()->index(1, 2);
        // Test 2's name cell, painted over a black image.
        image = paintCell(grid(), name, QSize(grid()->columnWidth(2), grid()->rowHeight(1)), QPoint(0, 0),
                          QSize(grid()->columnWidth(2), grid()->rowHeight(1)), Qt::black);
    } else if (cell == QLatin1String("table cell")) {
        const QModelIndex percent = idGrid()->model()->index(2, 0); // not the current cell
        image = paintCell(idGrid(), percent, QSize(100, 15), QPoint(0, 0), QSize(100, 15), Qt::black);
    } else if (cell == QLatin1String("table captions")) {
        // Headers are grabbed whole, since they paint themselves rather than going through the
        // item delegate.
        image = idGrid()->verticalHeader()->grab().toImage();
    } else {
        image = idGrid()->horizontalHeader()->grab().toImage();
    }
    // A lightest grey above 192 shows that some text pixel was drawn in the palette's light text
    // colour rather than in a fixed dark one.
    QVERIFY2(lightest(image) > 0xc0, qPrintable(QStringLiteral("lightest grey %1").arg(lightest(image))));
}

void TestIdentification::commentMemoShowsEveryLine_data()
{
    QTest::addColumn<int>("system");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("lines");

    QTest::newRow("two comments") << 2 << "?\?-----" << 2;
    // BIG, tag 1, with no keys typed.
    QTest::newRow("five comments") << 1 << "" << 5;
}

void TestIdentification::commentMemoShowsEveryLine()
{
    QFETCH(int, system);
    QFETCH(QString, keys);
    QFETCH(int, lines);
    auto *memo = m_form->findChild<QPlainTextEdit *>(QStringLiteral("NotesMemo"));
    // Switches only when needed, since AB7 is already current after init.
    if (system != m_form->currentSystem())
        m_form->SystemMenu(system);
    grid()->setFocus();
    QTest::keyClicks(grid(), keys);
    QCOMPARE(m_form->session().notes().size(), lines);
    // The memo's cursor is at the start, so its first line is in view.
    QCOMPARE(memo->textCursor().position(), 0);

    // Each line is in view, or the scroll bar brings it there.
    auto lastLineShown = [memo] {
        QTextCursor end(memo->document());
        end.movePosition(QTextCursor::End);
        const QRect line = memo->cursorRect(end);
        // The cursor rectangle at the document's end must lie within the viewport's height.
        return line.top() >= 0 && line.bottom() < memo->viewport()->height();
    };
    QScrollBar *bar = memo->verticalScrollBar();
    if (lines == 5) // more lines than the memo's height holds
        QVERIFY(!lastLineShown());
    if (!lastLineShown()) {
        // QTRY waits for the scroll bar, which appears only once the memo has been laid out.
        QTRY_VERIFY(bar->isVisible());
        // Once scrolled to the end, the last line must be in view.
        bar->setValue(bar->maximum());
        QVERIFY(lastLineShown());
    }
}

void TestIdentification::columnsShareTheGridWidth()
{
    grid()->setFocus();
    // "+------" sets test 1 only.
    QTest::keyClicks(grid(), QStringLiteral("+------"));
    int total = 0;
    // The first six table columns are summed, column 0 included.
    for (int column = 0; column < 6; ++column)
        total += idGrid()->tableColumnWidth(column);
    // Short texts: the organism columns fill the grid but for 5 pixels
    // (column 0 keeps the width the window's scaling gave it).
    QCOMPARE(total, idGrid()->gridWidth() - 5);
}

QTEST_MAIN(TestIdentification)
#include "tst_identification.moc"
