// The patient and specimen details page on its own: field limits,
// the tool bar mirrors, the four-line notes, Clear, the pick lists' menus
// and their word-list files.

#include "scripteddialogs.h"

#include "ui/details/detailspage.h"
#include "engine/details/wordlist.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

#include <unistd.h>

namespace {

using Kind = ScriptedDialogs::Kind;

// The page on its own, with the two tool bar labels that repeat the
// accession number and the name, wired as the main window wires them.
class DetailsWindow : public QWidget
{
public:
    // Builds the page at the window's full size, copies its control pointers once for the tests,
    // and wires the two mirror labels to the page's signals. The fixed date gives the date field a
    // known text, which enterGoesOnToTheNextField checks is left unchanged.
    DetailsWindow()
    {
        resize(640, 380);
        page = new DetailsPage(this);
        page->resize(size());
        // A copy of the pointers. It stays valid as long as the page lives, which is the window's
        // lifetime.
        controls = page->controls();
        accDisplayLabel = new QLabel(this);
        accDisplayLabel->setGeometry(10, 0, 60, 15);
        nameDisplayLabel = new QLabel(this);
        nameDisplayLabel->setGeometry(80, 0, 100, 15);
        QObject::connect(page, &DetailsPage::accNumChanged, accDisplayLabel, &QLabel::setText);
        QObject::connect(page, &DetailsPage::nameChanged, nameDisplayLabel, &QLabel::setText);
        page->setDate(QStringLiteral("6/12/2026"));
    }

    DetailsPage *page = nullptr;
    DetailsPage::Controls controls;
    QLabel *accDisplayLabel = nullptr;
    QLabel *nameDisplayLabel = nullptr;
};

// Any text other than spec picks the source list; pickMenu chooses between the two menus the same
// way.
QComboBox *pickCombo(const DetailsWindow &w, const QString &which)
{
    return which == QLatin1String("spec") ? w.controls.specCombo : w.controls.sourceCombo;
}

QMenu *pickMenu(const DetailsWindow &w, const QString &which)
{
    return which == QLatin1String("spec") ? w.page->specPopupMenu() : w.page->sourcePopupMenu();
}

// The entries' texts in list order, so a whole list can be compared at once.
QStringList items(const QComboBox *combo)
{
    QStringList result;
    for (int i = 0; i < combo->count(); ++i)
        result << combo->itemText(i);
    return result;
}

// Types `keys` into `widget`: "\n" is Enter, "|" Shift+Enter, "^" Ctrl+Home;
// letters beyond ASCII come as text without a key code.
void type(QWidget *widget, const QString &keys)
{
    for (const QChar key : keys) {
        if (key.unicode() > 0x7F) {
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(key), Qt::NoModifier);
            continue;
        }
        if (key == QLatin1Char('\n'))
            QTest::keyClick(widget, Qt::Key_Return);
        else if (key == QLatin1Char('|'))
            QTest::keyClick(widget, Qt::Key_Return, Qt::ShiftModifier);
        else if (key == QLatin1Char('^'))
            QTest::keyClick(widget, Qt::Key_Home, Qt::ControlModifier);
        else
            QTest::keyClicks(widget, QString(key));
    }
}

// A file that cannot be opened yields a marker text rather than empty bytes, so it never matches
// an expected empty content by chance.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

// True only when the file opened and every byte was written. WriteOnly truncates any file already
// there.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Space-separated words word0, word1 and so on; words(3) is "word0 word1 word2", 17 characters.
// Large counts give texts long enough to wrap in the notes field.
QString words(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QStringLiteral("word%1").arg(i);
    return list.join(QLatin1Char(' '));
}

} // namespace

// init and cleanup run around every test function and every data row. Each therefore starts with
// an empty temporary folder, no recorded beeps or dialogs, and a new window.
class TestDetails : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void typingLimits_data();
    void typingLimits();
    void pastePastALimitIsRefusedWhole_data();
    void pastePastALimitIsRefusedWhole();
    void pastedLineBreaksBecomeBlanks();
    void refusalAtTheAccessionNumberMarksItUntilChanged();
    void notesPastTheirLengthAreRefused();
    void longerTextsFromTheProgramStayWhole();
    void mirrorsShowTheFields();
    void notesLimit_data();
    void notesLimit();
    void longNoteStopsAtFourDisplayedLines();
    void recalledNoteWiderThanTheFieldIsKeptWhole();
    void recallSetsTheDetails();
    void notesReadBack_data();
    void notesReadBack();
    void clearLeavesDateAndLists();
    void enterGoesOnToTheNextField();
    void popupMenuStates_data();
    void popupMenuStates();
    void insertAndDeleteItems();
    void defaultListsWithoutFiles();
    void filesReplaceDefaultsAndAreWrittenBack();
    void failedSave_data();
    void failedSave();
    void unreadableFileIsNotReplaced();
    void unchangedListsThatCannotBeWrittenSayNothing();

private:
    void openMenu(const QString &which);

    QTemporaryDir *m_dir = nullptr;
    ScriptedDialogs *m_dialogs = nullptr;
    DetailsWindow *m_window = nullptr;
};

void TestDetails::init()
{
    m_dir = new QTemporaryDir;
    m_dialogs = new ScriptedDialogs;
    m_window = new DetailsWindow;
}

void TestDetails::cleanup()
{
    // Deleted in reverse order of creation, the window first and the temporary folder last.
    // Deleting the folder removes every file a test wrote.
    delete m_window;
    delete m_dialogs;
    delete m_dir;
}

// Opens the pick list's context menu the way a right click on its text does.
void TestDetails::openMenu(const QString &which)
{
    QLineEdit *edit = pickCombo(*m_window, which)->lineEdit();
    // The signal is emitted directly with a point inside the edit, so the page's handler runs
    // without a real mouse event. The check then requires the menu to be showing.
    emit edit->customContextMenuRequested(QPoint(5, 5));
    QVERIFY(pickMenu(*m_window, which)->isVisible());
}

void TestDetails::typingLimits_data()
{
    // The fields' object names and the character limit each one enforces on typing.
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("limit");

    QTest::newRow("accession number") << "AccNumEdit" << 10;
    QTest::newRow("name") << "NameEdit" << 24;
    QTest::newRow("specimen type") << "SpecCombo" << 20;
    QTest::newRow("source") << "SourceCombo" << 20;
    QTest::newRow("date") << "DateEdit" << 30;
}

void TestDetails::typingLimits()
{
    QFETCH(QString, field);
    QFETCH(int, limit);
    QWidget *widget = m_window->findChild<QWidget *>(field);
    QVERIFY(widget);
    QLineEdit *edit = qobject_cast<QLineEdit *>(widget);
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        edit = combo->lineEdit();
    const auto cut = [limit](const QString &text) { return limit < 0 ? text : text.left(limit); };
    edit->clear();
    // Forty digits, past every limit. For the accession number 10 come in and 30 beep.
    const QString typed = QStringLiteral("0123456789").repeated(4);
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), cut(typed));
    // Each refused key beeps and says what the limit is.
    QCOMPARE(m_dialogs->beeps, int(typed.size()) - limit);
    QVERIFY2(m_window->page->lastLimitNote().contains(QString::number(limit)),
             qPrintable(m_window->page->lastLimitNote()));
    // The field keeps its limit after the program has shortened the text.
    edit->setText(QStringLiteral("abc"));
    // After "abc" is set, the forty digits leave "abc" plus their first limit - 3. For the
    // accession number that is "abc0123456".
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), cut(QStringLiteral("abc") + typed));
}

void TestDetails::pastePastALimitIsRefusedWhole_data()
{
    // caption is the field's name as the refusal note spells it. way is how the text arrives: as a
    // Ctrl+V paste or as a committed input-method string.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("limit");
    for (const char *way : {"clipboard", "input method"}) {
        QTest::addRow("accession number, %s", way) << "AccNumEdit" << way << "Accession Number" << 10;
        QTest::addRow("name, %s", way) << "NameEdit" << way << "Name" << 24;
        QTest::addRow("specimen type, %s", way) << "SpecCombo" << way << "Specimen Type" << 20;
        QTest::addRow("source, %s", way) << "SourceCombo" << way << "Source (Ward/Location)" << 20;
        QTest::addRow("date, %s", way) << "DateEdit" << way << "Date" << 30;
    }
}

void TestDetails::pastePastALimitIsRefusedWhole()
{
    QFETCH(QString, field);
    QFETCH(QString, way);
    QFETCH(QString, caption);
    QFETCH(int, limit);
    // Shown and exposed so the edit can take the focus before the paste.
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QWidget *widget = m_window->findChild<QWidget *>(field);
    QLineEdit *edit = qobject_cast<QLineEdit *>(widget);
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        edit = combo->lineEdit();
    // Starts from two characters with the caret at the end, so each inserted text lands after
    // them.
    edit->setText(QStringLiteral("12"));
    edit->setFocus();
    edit->end(false);

    // A scanned barcode one digit too long, then a 2,000-character text:
    // neither comes in cut, and the field keeps what it had.
    for (const QString &text : {QStringLiteral("9").repeated(limit - 1), QStringLiteral("x").repeated(2000)}) {
        // Both texts overflow. "12" plus limit - 1 nines is limit + 1 characters, 11 for the
        // accession number, one over. Each refusal adds exactly one beep.
        const int beeps = m_dialogs->beeps;
        if (way == QLatin1String("clipboard")) {
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        } else {
            // A commit string goes through the same check as a paste and is refused the same way.
            QInputMethodEvent event;
            event.setCommitString(text);
            QCoreApplication::sendEvent(edit, &event);
        }
        QCOMPARE(edit->text(), QStringLiteral("12"));
        QCOMPARE(m_dialogs->beeps, beeps + 1);
        QCOMPARE(m_window->page->lastLimitNote(),
                 QStringLiteral("%1: at most %2 characters. What was typed or pasted was not entered.").arg(caption).arg(limit));
    }
    // What fits comes in whole.
    QGuiApplication::clipboard()->setText(QStringLiteral("3").repeated(limit - 2));
    // "12" plus limit - 2 threes is exactly limit characters, 10 for the accession number, so
    // nothing is refused.
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit->text(), QStringLiteral("12") + QStringLiteral("3").repeated(limit - 2));
}

void TestDetails::refusalAtTheAccessionNumberMarksItUntilChanged()
{
    DetailsPage *page = m_window->page;
    QLineEdit *accNum = m_window->controls.accNumEdit;
    // A field counts as marked only when the page keeps a refusal text and the edit shows a tool
    // tip.
    auto marked = [&] { return !page->accNumRefusal().isEmpty() && !accNum->toolTip().isEmpty(); };

    // Typed up to the length: no mark.
    QTest::keyClicks(accNum, QStringLiteral("0123456789"));
    QVERIFY(!marked());
    // One more: refused, and the field is marked.
    QTest::keyClicks(accNum, QStringLiteral("X"));
    QCOMPARE(accNum->text(), QStringLiteral("0123456789"));
    QVERIFY(marked());
    // Any change the user makes removes the mark.
    QTest::keyClick(accNum, Qt::Key_Backspace);
    QVERIFY(!marked());

    // A paste too long is refused whole: the field keeps the number before,
    // which is marked too.
    QApplication::clipboard()->setText(QStringLiteral("ACC-2026-0001"));
    accNum->setFocus();
    QTest::keySequence(accNum, QKeySequence::Paste);
    // The nine characters plus the 13 of the paste would make 22, past 10, so none of the paste
    // comes in.
    QCOMPARE(accNum->text(), QStringLiteral("012345678"));
    QVERIFY(marked());
    // Clear and Recall put what they put, unmarked.
    page->ClearButtonClick();
    QVERIFY(!marked());
    QTest::keyClicks(accNum, QStringLiteral("0123456789X"));
    QVERIFY(marked());
    // The arguments are date, accession number, name, specimen, source and note lines; only the
    // number is given here.
    page->setFromRecord(QStringLiteral("1/1/2026"), QStringLiteral("R1"), QString(), QString(), QString(), {});
    QVERIFY(!marked());

    // A longer length from crvle.ini takes the whole number.
    page->setAccNumLength(16);
    page->ClearButtonClick();
    // 13 characters are within the new limit of 16, so nothing is refused or marked.
    QTest::keyClicks(accNum, QStringLiteral("ACC-2026-0001"));
    QCOMPARE(accNum->text(), QStringLiteral("ACC-2026-0001"));
    QVERIFY(!marked());
}

void TestDetails::pastedLineBreaksBecomeBlanks()
{
    // A cell copied from a spreadsheet or a laboratory system.
    QLineEdit *edit = m_window->controls.nameEdit;
    edit->setFocus();
    QGuiApplication::clipboard()->setText(QStringLiteral("Smith\tJohn\r\n"));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    // Tab, carriage return and line feed each become one blank, so the text keeps its length: the
    // two trailing blanks stand for the \r\n.
    QCOMPARE(edit->text(), QStringLiteral("Smith John  "));
    // name() gives the text as shown, trailing blanks included.
    QCOMPARE(m_window->page->name(), QStringLiteral("Smith John  "));
}

void TestDetails::notesPastTheirLengthAreRefused()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // Shown so the memo can take the focus for the paste.
    QPlainTextEdit *memo = m_window->controls.userNotesMemo;
    type(memo, QStringLiteral("kept"));
    memo->setFocus();
    // 2,000 characters against the 800 allowed: refused whole, leaving "kept", with one beep.
    QGuiApplication::clipboard()->setText(QStringLiteral("x").repeated(2000));
    QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(memo->toPlainText(), QStringLiteral("kept"));
    QCOMPARE(m_dialogs->beeps, 1);
    QVERIFY(m_window->page->lastLimitNote().startsWith(QStringLiteral("Notes: at most 800 characters.")));

    // Nor do lines past the fourth come in.
    QGuiApplication::clipboard()->setText(QStringLiteral("\n2\n3\n4\n5\n6"));
    // "kept" plus this text would be six lines, two past the four allowed, so it is refused whole
    // too.
    QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(memo->toPlainText(), QStringLiteral("kept"));
    QCOMPARE(m_dialogs->beeps, 2);
    QCOMPARE(m_window->page->lastLimitNote(),
             QStringLiteral("Notes: at most 4 lines. What was typed or pasted was not entered."));
}

void TestDetails::longerTextsFromTheProgramStayWhole()
{
    DetailsPage *page = m_window->page;
    // Each text is longer than its typing limit. The number has 15 characters against 10, the name
    // 36 against 24, the specimen 28 against 20, and the source 27 against 20.
    const QString accNum = QStringLiteral("ACC-2026-000123");
    const QString name = QStringLiteral("Bartholomew Featherstonehaugh-Smythe");
    const QString specimen = QStringLiteral("Bronchoalveolar lavage fluid");
    page->setFromRecord(QString(), accNum, name, specimen, QStringLiteral("Intensive Care Unit, bed 12"), {});
    QCOMPARE(page->accNum(), accNum);
    QCOMPARE(page->name(), name);
    QCOMPARE(page->specimen(), specimen);
    QCOMPARE(page->source(), QStringLiteral("Intensive Care Unit, bed 12"));
    QCOMPARE(m_window->accDisplayLabel->text(), accNum);

    // Such a text can be shortened, but not lengthened past the limit.
    QLineEdit *edit = m_window->controls.accNumEdit;
    // With the caret in mid-text at 15 characters, any insertion is refused.
    edit->setCursorPosition(3);
    QTest::keyClicks(edit, QStringLiteral("X"));
    QCOMPARE(edit->text(), accNum);
    edit->end(false);
    // Six backspaces leave 9 characters. Y then makes 10, the limit, and Z is refused.
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), accNum.left(9));
    QTest::keyClicks(edit, QStringLiteral("YZ"));
    QCOMPARE(edit->text(), accNum.left(9) + QLatin1Char('Y'));

    // A long entry of a word-list file, chosen from the list, shows whole.
    QVERIFY(writeFile(QDir(m_dir->path()).filePath(QStringLiteral("Specimen.cvw")),
                      "Blood\r\nBronchoalveolar lavage fluid\r\n"));
    // The file replaces the default list with two entries, the second one 28 characters long.
    page->loadWordLists(m_dir->path());
    QComboBox *combo = m_window->controls.specCombo;
    combo->clearEditText();
    // Two Down keys end on the second entry. Choosing it from the list puts all 28 characters in
    // the field, past the 20 allowed by typing.
    QTest::keyClick(combo, Qt::Key_Down);
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(combo->currentIndex(), 1);
    QCOMPARE(page->specimen(), specimen);
}

void TestDetails::mirrorsShowTheFields()
{
    const DetailsPage::Controls &c = m_window->controls;
    QLabel *accDisplay = m_window->accDisplayLabel;
    QLabel *nameDisplay = m_window->nameDisplayLabel;
    QTest::keyClicks(c.accNumEdit, QStringLiteral("A<b>1&2"));
    type(c.nameEdit, QStringLiteral("Zoë O'Hara"));
    // The mirrors get the exact texts, markup characters and letters past ASCII included, and they
    // follow each edit.
    QCOMPARE(accDisplay->text(), QStringLiteral("A<b>1&2"));
    QCOMPARE(nameDisplay->text(), QStringLiteral("Zoë O'Hara"));
    QTest::keyClick(c.accNumEdit, Qt::Key_Backspace);
    QCOMPARE(accDisplay->text(), QStringLiteral("A<b>1&"));

    // The labels are wired only to the page's two signals, so recall and Clear must emit them for
    // the mirrors to change.
    m_window->page->setFromRecord(QString(), QStringLiteral("R1"), QStringLiteral("Recalled"), QString(), QString(),
                                  {});
    QCOMPARE(accDisplay->text(), QStringLiteral("R1"));
    QCOMPARE(nameDisplay->text(), QStringLiteral("Recalled"));
    m_window->page->ClearButtonClick();
    QCOMPARE(accDisplay->text(), QString());
    QCOMPARE(nameDisplay->text(), QString());
}

void TestDetails::notesLimit_data()
{
    // keys is typed with type(). expected is the note afterwards and caret the cursor position in
    // characters, with each line break counting as one.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("caret");

    // "one", "two", "three" and "four" are 3 + 3 + 5 + 4 = 15 characters plus three breaks, so the
    // caret ends at 18; a trailing Enter makes 19.
    QTest::newRow("four lines") << "one\ntwo\nthree\nfour" << "one\ntwo\nthree\nfour" << 18;
    QTest::newRow("Enter after the fourth line stays") << "one\ntwo\nthree\nfour\n"
                                                       << "one\ntwo\nthree\nfour\n" << 19;
    // A key that would make a fifth line is refused; nothing typed goes.
    QTest::newRow("character on the fifth line") << "one\ntwo\nthree\nfour\nf" << "one\ntwo\nthree\nfour\n" << 19;
    // A break ending the fourth line is kept, but a second Enter is refused. Four characters and
    // four breaks leave the caret at 8.
    QTest::newRow("second Enter after the fourth line") << "1\n2\n3\n4\n\n" << "1\n2\n3\n4\n" << 8;
    // Four empty lines count as four, so x would start a fifth and is refused; the caret stays at
    // 4.
    QTest::newRow("empty lines count") << "\n\n\n\nx" << "\n\n\n\n" << 4;
    QTest::newRow("Enter at the start would push out the last line") << "1\n2\n3\n4^\n" << "1\n2\n3\n4" << 0;
    // Shift+Enter breaks count like Enter: the break after 4 stays and 5 is refused.
    QTest::newRow("Shift+Enter breaks count") << "1\n2\n3|4|5" << "1\n2\n3\n4\n" << 8;
    // A wrapped line takes two of the four.
    const QString wide = QStringLiteral("gamma ").repeated(10).trimmed();
    // alpha, beta and the two displayed lines of wide fill four lines. An Enter at the start would
    // make five, so it is refused.
    QTest::newRow("Enter that would push a wrapped line onto a fifth")
        << "alpha\nbeta\n" + wide + "^\n" << "alpha\nbeta\n" + wide << 0;
}

void TestDetails::notesLimit()
{
    QFETCH(QString, keys);
    QFETCH(QString, expected);
    QFETCH(int, caret);
    m_window->show();
    // Shown first so the memo has its displayed width, on which the wrapped-line row rests.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QPlainTextEdit *memo = m_window->controls.userNotesMemo;
    type(memo, keys);
    QCOMPARE(memo->toPlainText(), expected);
    QCOMPARE(memo->textCursor().position(), caret);
}

void TestDetails::longNoteStopsAtFourDisplayedLines()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QPlainTextEdit *memo = m_window->controls.userNotesMemo;
    // 200 words, far more than four lines hold, typed one character at a time until the first
    // beep.
    const QString text = words(200);
    int typed = 0;
    // typed also counts the refused character, hence typed - 1 below.
    while (typed < text.size() && m_dialogs->beeps == 0)
        QTest::keyClicks(memo, QString(text[typed++]));
    QVERIFY2(m_dialogs->beeps == 1, "the note never reached a fifth line");
    // The note is what was typed up to the refused key, wrapped on four
    // displayed lines; those lines are what a record takes.
    QCOMPARE(memo->toPlainText(), text.left(typed - 1));
    // Joined without separators, the lines give back the note exactly, so no character is lost at
    // the wrap points. The fourth line is not empty.
    const QStringList lines = m_window->page->notesLines();
    QCOMPARE(lines.join(QString()), memo->toPlainText());
    QVERIFY(!lines[3].isEmpty());
    // Typed at the start: what fits comes in, the rest is refused, and the
    // note itself keeps every character.
    QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);
    // 25 characters typed at the start: some come in before the note would need a fifth line.
    QTest::keyClicks(memo, QStringLiteral("XXXXXXXXXXXXXXXXXXXXXXXXX"));
    const QString now = memo->toPlainText();
    // The old note stays whole as the tail, and fewer than all 25 came in, so at least one was
    // refused.
    QVERIFY2(now.endsWith(text.left(typed - 1)) && now.size() < typed - 1 + 25, qPrintable(now));
    QVERIFY(m_window->page->lastLimitNote().startsWith(QStringLiteral("Notes: at most 4 lines.")));
}

void TestDetails::recalledNoteWiderThanTheFieldIsKeptWhole()
{
    // A record recalled before the page was ever shown, its note written
    // on a wider screen: shown whole, read back as the record's line.
    QVERIFY(!m_window->isVisible());
    // 60 words on one line, wider than the memo, and a second line b.
    m_window->page->setFromRecord(QString(), QString(), QString(), QString(), QString(), {words(60), QStringLiteral("b")});
    QPlainTextEdit *memo = m_window->controls.userNotesMemo;
    QCOMPARE(memo->toPlainText(), words(60) + QStringLiteral("\nb"));
    // The record's lines come back as given, padded with empty lines to four, not split where the
    // memo wraps.
    QCOMPARE(m_window->page->notesLines(), QStringList({words(60), "b", "", ""}));
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // Showing the window does not rewrap the note into displayed lines: the first line still reads
    // back whole.
    QCOMPARE(m_window->page->notesLines(), QStringList({words(60), "b", "", ""}));
    // It may be shortened, not lengthened.
    memo->moveCursor(QTextCursor::End);
    // One backspace removes b, leaving the line break after the first line.
    QTest::keyClick(memo, Qt::Key_Backspace);
    QCOMPARE(memo->toPlainText(), words(60) + QStringLiteral("\n"));
    const int beeps = m_dialogs->beeps;
    // Lengthening is refused with at least one beep, and the first line reads back unchanged.
    QTest::keyClicks(memo, QStringLiteral("more and more words to make it longer still"));
    QVERIFY(m_dialogs->beeps > beeps);
    QCOMPARE(m_window->page->notesLines().value(0), words(60));
}

void TestDetails::recallSetsTheDetails()
{
    DetailsPage *page = m_window->page;
    const QComboBox *spec = m_window->controls.specCombo;
    // The specimen list before the recall, to show that recall leaves it as it was.
    const QStringList before = items(spec);
    page->setFromRecord(QStringLiteral("1/2/2003"), QStringLiteral("AC1"), QStringLiteral("Zoë 王"),
                        QStringLiteral("Pleural fluid"), QStringLiteral("Ward 9"),
                        {QStringLiteral("first"), QString(), QStringLiteral("third"), QString()});
    QCOMPARE(page->date(), QStringLiteral("1/2/2003"));
    QCOMPARE(page->accNum(), QStringLiteral("AC1"));
    QCOMPARE(page->name(), QStringLiteral("Zoë 王"));
    QCOMPARE(page->specimen(), QStringLiteral("Pleural fluid"));
    QCOMPARE(page->source(), QStringLiteral("Ward 9"));
    QCOMPARE(items(spec), before);
    // The recalled source is shown but not added to the empty source list.
    QCOMPARE(m_window->controls.sourceCombo->count(), 0);
    // Empty note lines keep their places among the four.
    QCOMPARE(page->notesLines(), (QStringList{"first", "", "third", ""}));

    // A text of the list is shown as it is stored; the list is not consulted.
    page->setFromRecord(QString(), QString(), QString(), QStringLiteral("blood"), QString(), {});
    QCOMPARE(page->specimen(), QStringLiteral("blood"));
    // An empty date in the record replaces the date shown. No note lines read back as four empty
    // ones.
    QCOMPARE(page->date(), QString());
    QCOMPARE(page->notesLines(), QStringList(4, QString()));
    QCOMPARE(m_window->controls.userNotesMemo->toPlainText(), QString());
}

void TestDetails::notesReadBack_data()
{
    // lines goes to setFromRecord, memo is the note text it must show, and expected is what
    // notesLines then gives.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("four lines") << QStringList{"a", "b", "c", "d"} << "a\nb\nc\nd" << QStringList{"a", "b", "c", "d"};
    QTest::newRow("empty lines at the end") << QStringList{"a", "", "", ""} << "a" << QStringList{"a", "", "", ""};
    QTest::newRow("empty lines between") << QStringList{"", "b", "", "d"} << "\nb\n\nd"
                                         << QStringList{"", "b", "", "d"};
    // Missing lines come back empty, so each row reads back four lines.
    QTest::newRow("fewer than four") << QStringList{"a"} << "a" << QStringList{"a", "", "", ""};
    QTest::newRow("none") << QStringList{} << "" << QStringList{"", "", "", ""};
    // A fifth line is neither shown nor read back.
    QTest::newRow("a record's four lines, no more") << QStringList{"a", "b", "c", "d", "e"} << "a\nb\nc\nd"
                                                    << QStringList{"a", "b", "c", "d"};
    // A break inside a record line becomes a blank, so the line stays one line: "a\nb" shows and
    // reads back as "a b".
    QTest::newRow("line break inside a line") << QStringList{"a\nb", "c", "d", "e"} << "a b\nc\nd\ne"
                                              << QStringList{"a b", "c", "d", "e"};
}

void TestDetails::notesReadBack()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, memo);
    QFETCH(QStringList, expected);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_window->page->setFromRecord(QString(), QString(), QString(), QString(), QString(), lines);
    QCOMPARE(m_window->controls.userNotesMemo->toPlainText(), memo);
    QCOMPARE(m_window->page->notesLines(), expected);
    // After a recall the cursor is at the start of the note.
    QCOMPARE(m_window->controls.userNotesMemo->textCursor().position(), 0);
}

void TestDetails::clearLeavesDateAndLists()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    const DetailsPage::Controls &c = m_window->controls;
    DetailsPage *page = m_window->page;
    // Adds Ward 1 to the empty source list. The test then picks index 2 of the specimen list, Eye
    // in the default list, and recalls a record with it.
    QTest::keyClicks(c.sourceCombo->lineEdit(), QStringLiteral("Ward 1"));
    page->InsertSourceItemClick();
    c.specCombo->setCurrentIndex(2);
    page->setFromRecord(QStringLiteral("1/1/2001"), QStringLiteral("A1"), QStringLiteral("N"), page->specimen(),
                        QStringLiteral("Ward 1"), {QStringLiteral("note")});
    const QStringList specItems = items(c.specCombo);
    // The focus is put on the name field so the check after Clear can see it move.
    c.nameEdit->setFocus();

    QTest::mouseClick(c.clearButton, Qt::LeftButton);
    QCOMPARE(page->accNum(), QString());
    QCOMPARE(page->name(), QString());
    QCOMPARE(page->specimen(), QString());
    QCOMPARE(page->source(), QString());
    // After Clear no entry stays chosen in the specimen list.
    QCOMPARE(c.specCombo->currentIndex(), -1);
    QCOMPARE(c.userNotesMemo->toPlainText(), QString());
    // The date is not cleared, and neither list loses an entry.
    QCOMPARE(page->date(), QStringLiteral("1/1/2001"));
    QCOMPARE(items(c.specCombo), specItems);
    QCOMPARE(items(c.sourceCombo), QStringList{"Ward 1"});
    // The focus goes back to the accession number field, where the next entry starts.
    QCOMPARE(m_window->focusWidget(), c.accNumEdit);
}

// A barcode scanner ends the number with Enter: the next field takes what
// follows. The notes keep Enter for their lines.
void TestDetails::enterGoesOnToTheNextField()
{
    m_window->show();
    // Active, not only exposed, because keyboard focus is given only within the active window.
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    const DetailsPage::Controls &c = m_window->controls;
    c.accNumEdit->setFocus();
    // Each key goes where the focus is at the time, as a scanner's do.
    for (const QString &field : {QStringLiteral("A123\n"), QStringLiteral("Smith\n"), QStringLiteral("blood\n"),
                                 QStringLiteral("Ward 4\n")})
        type(QApplication::focusWidget(), field);
    QCOMPARE(c.accNumEdit->text(), QStringLiteral("A123"));
    QCOMPARE(c.nameEdit->text(), QStringLiteral("Smith"));
    // The combo box matched the typed "blood" to its entry "Blood".
    QCOMPARE(c.specCombo->currentText(), QStringLiteral("Blood"));
    QCOMPARE(c.sourceCombo->currentText(), QStringLiteral("Ward 4"));
    // Enter in the source field moves on to the notes.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(c.userNotesMemo));
    type(QApplication::focusWidget(), QStringLiteral("one\ntwo"));
    // Inside the notes Enter makes a new line and the focus stays.
    QCOMPARE(c.userNotesMemo->toPlainText(), QStringLiteral("one\ntwo"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(c.userNotesMemo));
    c.dateEdit->setFocus();
    type(QApplication::focusWidget(), QStringLiteral("\n"));
    // Enter in the date field goes round to the accession number and leaves the date as the window
    // set it.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(c.accNumEdit));
    QCOMPARE(c.dateEdit->text(), QStringLiteral("6/12/2026"));
    QVERIFY(m_dialogs->shown.isEmpty());
}

void TestDetails::popupMenuStates_data()
{
    // which is spec or source. insert and remove are the expected enabled states of the menu's two
    // items.
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("insert");
    QTest::addColumn<bool>("remove");

    QTest::newRow("empty text") << "spec" << "" << false << false;
    QTest::newRow("entry of the list") << "spec" << "Blood" << false << true;
    // A match that ignores case counts as an entry, so only delete is enabled.
    QTest::newRow("entry in other case") << "spec" << "blood" << false << true;
    // Neither a prefix nor a text with a trailing blank matches an entry, so only insert is
    // enabled.
    QTest::newRow("start of an entry") << "spec" << "Bloo" << true << false;
    QTest::newRow("entry with a space") << "spec" << "Blood " << true << false;
    // The source list starts empty, so only insert can apply, and only to a non-empty text.
    QTest::newRow("empty list, empty text") << "source" << "" << false << false;
    QTest::newRow("empty list, new text") << "source" << "Ward 5" << true << false;
}

void TestDetails::popupMenuStates()
{
    QFETCH(QString, which);
    QFETCH(QString, text);
    QFETCH(bool, insert);
    QFETCH(bool, remove);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QComboBox *combo = pickCombo(*m_window, which);
    // Set rather than typed: typing would complete "Bloo" to "Blood".
    combo->setEditText(text);
    // The focus is put elsewhere first, so the check below shows the menu moving it.
    m_window->controls.accNumEdit->setFocus();

    openMenu(which);
    QMenu *menu = pickMenu(*m_window, which);
    const QList<QAction *> actions = menu->actions();
    QCOMPARE(actions.size(), 2);
    QCOMPARE(actions[0]->text(), QStringLiteral("&Insert Item into List"));
    QCOMPARE(actions[1]->text(), QStringLiteral("&Delete Item from List"));
    QCOMPARE(actions[0]->isEnabled(), insert);
    QCOMPARE(actions[1]->isEnabled(), remove);
    // The menu gives the pick list the keyboard focus.
    QVERIFY(m_window->focusWidget() == combo || m_window->focusWidget() == combo->lineEdit());
    menu->close();
}

void TestDetails::insertAndDeleteItems()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QComboBox *spec = m_window->controls.specCombo;
    QMenu *menu = m_window->page->specPopupMenu();
    // The menu's items as the menu would show them; opening the real menu
    // moves the focus, and the combo box then matches its text to an entry.
    auto choose = [&](int item) {
        // Runs the page's handler for the menu without showing it, then triggers item 0 to insert
        // or item 1 to delete. The item must be enabled.
        m_window->page->SpecPopupMenuPopup();
        QAction *action = menu->actions().value(item);
        QVERIFY(action->isEnabled());
        action->trigger();
    };

    // "blood" finds "Blood"; deleting it leaves the text in the field.
    // (Typed, it would be completed to "Blood".)
    spec->setEditText(QStringLiteral("blood"));
    // Deleting removes the entry Blood while the field keeps blood as set.
    choose(1);
    QCOMPARE(items(spec), (QStringList{"Ear", "Eye", "Faeces", "Sputum", "Urine", "Wound"}));
    QCOMPARE(spec->currentText(), QStringLiteral("blood"));

    // Now it is new, and goes in at its sorted place.
    choose(0);
    // The order ignores case: blood sorts before Ear.
    QCOMPARE(items(spec), (QStringList{"blood", "Ear", "Eye", "Faeces", "Sputum", "Urine", "Wound"}));
    QCOMPARE(spec->currentText(), QStringLiteral("blood"));
    spec->clearEditText();
    QTest::keyClicks(spec->lineEdit(), QStringLiteral("Throat"));
    // Throat goes in between Sputum and Urine.
    choose(0);
    QCOMPARE(items(spec), (QStringList{"blood", "Ear", "Eye", "Faeces", "Sputum", "Throat", "Urine", "Wound"}));

    // Deleting the chosen entry brings no other entry into the field.
    spec->setCurrentIndex(2);
    QCOMPARE(spec->currentText(), QStringLiteral("Eye"));
    choose(1);
    QCOMPARE(spec->currentText(), QStringLiteral("Eye"));
    QCOMPARE(items(spec), (QStringList{"blood", "Ear", "Faeces", "Sputum", "Throat", "Urine", "Wound"}));

    // The first entry of an empty list.
    QComboBox *source = m_window->controls.sourceCombo;
    QTest::keyClicks(source->lineEdit(), QStringLiteral("Ward 5"));
    m_window->page->SourcePopupMenuPopup();
    m_window->page->InsertSourceItemClick();
    QCOMPARE(items(source), QStringList{"Ward 5"});
    QCOMPARE(source->currentText(), QStringLiteral("Ward 5"));
    // A second insert of the same text adds no duplicate.
    m_window->page->InsertSourceItemClick();
    QCOMPARE(items(source), QStringList{"Ward 5"});

    // Each entry is written in list order with \r\n after it, the last entry included.
    QVERIFY(m_window->page->saveWordLists(m_dir->path()));
    QCOMPARE(readFile(QDir(m_dir->path()).filePath(QStringLiteral("Specimen.cvw"))),
             QByteArray("blood\r\nEar\r\nFaeces\r\nSputum\r\nThroat\r\nUrine\r\nWound\r\n"));
    QCOMPARE(readFile(QDir(m_dir->path()).filePath(QStringLiteral("Source.cvw"))), QByteArray("Ward 5\r\n"));
    QVERIFY(m_dialogs->shown.isEmpty());
}

void TestDetails::defaultListsWithoutFiles()
{
    // The temporary folder holds no files. The seven default specimen entries therefore stand and
    // the source list is empty, with no dialog and nothing chosen.
    m_window->page->loadWordLists(m_dir->path());
    QCOMPARE(items(m_window->controls.specCombo),
             (QStringList{"Blood", "Ear", "Eye", "Faeces", "Sputum", "Urine", "Wound"}));
    QCOMPARE(m_window->controls.sourceCombo->count(), 0);
    QCOMPARE(m_window->page->specimen(), QString());
    QCOMPARE(m_window->page->source(), QString());
    QVERIFY(m_dialogs->shown.isEmpty());

    // An empty file is an empty list.
    QVERIFY(writeFile(QDir(m_dir->path()).filePath(QStringLiteral("Specimen.cvw")), QByteArray()));
    m_window->page->loadWordLists(m_dir->path());
    // An empty file gives an empty list, not the defaults.
    QCOMPARE(m_window->controls.specCombo->count(), 0);
}

void TestDetails::filesReplaceDefaultsAndAreWrittenBack()
{
    const QDir dir(m_dir->path());
    // Lines end in \n, \r\n or \r, and each file holds bytes past ASCII.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("Specimen.cvw")), "Urine\nabscess\r\nZo\xEB\rpus"));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("Source.cvw")), "Ward 2\r\n\xE7\x8E\x8B\r\nWard 1\r\n"));
    m_window->page->loadWordLists(m_dir->path());
    QVERIFY(m_dialogs->shown.isEmpty());
    // Entries are sorted ignoring case: abscess, pus, Urine, Zoë.
    QCOMPARE(items(m_window->controls.specCombo), (QStringList{"abscess", "pus", "Urine", "Zoë"}));
    QCOMPARE(items(m_window->controls.sourceCombo), (QStringList{"Ward 1", "Ward 2", "王"}));
    QCOMPARE(m_window->page->specimen(), QString());

    // Written back in sorted order with \r\n endings, and the bytes past ASCII come out as they
    // were read.
    QVERIFY(m_window->page->saveWordLists(m_dir->path()));
    QCOMPARE(readFile(dir.filePath(QStringLiteral("Specimen.cvw"))),
             QByteArray("abscess\r\npus\r\nUrine\r\nZo\xEB\r\n"));
    QCOMPARE(readFile(dir.filePath(QStringLiteral("Source.cvw"))),
             QByteArray("Ward 1\r\nWard 2\r\n\xE7\x8E\x8B\r\n"));
}

void TestDetails::failedSave_data()
{
    QTest::addColumn<QString>("obstacle");
    // A read-only folder is no obstacle: the files are written in place.
    QTest::newRow("folder in place of the file") << "folder";
}

void TestDetails::failedSave()
{
    QFETCH(QString, obstacle);
    const QDir dir(m_dir->path());
    const QString specimenPath = dir.filePath(QStringLiteral("Specimen.cvw"));
    const QString sourcePath = dir.filePath(QStringLiteral("Source.cvw"));
    // Both files exist and an insert changes each list, so both lists have changes to save.
    QVERIFY(writeFile(specimenPath, "Blood\r\n"));
    QVERIFY(writeFile(sourcePath, "Ward 1\r\n"));
    DetailsPage *page = m_window->page;
    page->loadWordLists(m_dir->path());
    QTest::keyClicks(m_window->controls.specCombo->lineEdit(), QStringLiteral("Urine"));
    page->InsertSpecItemClick();
    QTest::keyClicks(m_window->controls.sourceCombo->lineEdit(), QStringLiteral("Ward 2"));
    page->InsertSourceItemClick();

    // Root is checked once, because both the set-up and the restoring below depend on it.
    const bool root = ::geteuid() == 0;
    if (obstacle == QLatin1String("folder")) {
        // A folder with the file's name takes its place, so the file cannot be created there.
        QVERIFY(QFile::remove(specimenPath));
        QVERIFY(dir.mkdir(QStringLiteral("Specimen.cvw")));
    } else if (root) {
        // Permissions do not stop root; the immutable attribute does.
        if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), m_dir->path()}) != 0)
            QSKIP("running as root where chattr +i is not available");
    } else {
        QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }

    const bool saved = page->saveWordLists(m_dir->path());

    // For the other obstacles the folder is made writable again before any check. A failing check
    // therefore cannot leave a folder that the temporary directory is unable to remove.
    if (obstacle != QLatin1String("folder")) {
        if (root)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_dir->path()});
        QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QVERIFY(!saved);
    // Exactly one error dialog: its first line names the file and its text gives the whole path.
    QCOMPARE(m_dialogs->shown.size(), 1);
    QCOMPARE(m_dialogs->shown[0].kind, Kind::Error);
    QCOMPARE(m_dialogs->shown[0].title, QStringLiteral("Corvale 2009"));
    QCOMPARE(m_dialogs->shown[0].text.section(QLatin1Char('\n'), 0, 0),
             QStringLiteral("Cannot create file Specimen.cvw."));
    QVERIFY(m_dialogs->shown[0].text.contains(specimenPath));
    if (obstacle != QLatin1String("folder"))
        QCOMPARE(readFile(specimenPath), QByteArray("Blood\r\n"));
    // The saving stopped there.
    QCOMPARE(readFile(sourcePath), QByteArray("Ward 1\r\n"));

    // Once the way is clear, both are written.
    if (obstacle == QLatin1String("folder"))
        QVERIFY(dir.rmdir(QStringLiteral("Specimen.cvw")));
    // With the obstacle gone, saving succeeds and each file holds its list with the inserted
    // entry.
    QVERIFY(page->saveWordLists(m_dir->path()));
    QCOMPARE(readFile(specimenPath), QByteArray("Blood\r\nUrine\r\n"));
    QCOMPARE(readFile(sourcePath), QByteArray("Ward 1\r\nWard 2\r\n"));
}

void TestDetails::unreadableFileIsNotReplaced()
{
    const QDir dir(m_dir->path());
    // A folder in place of Specimen.cvw. Loading it fails with one error naming its path, the
    // specimen list keeps its defaults, and the source file still loads.
    QVERIFY(dir.mkdir(QStringLiteral("Specimen.cvw")));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("Source.cvw")), "Ward 1\r\n"));
    m_window->page->loadWordLists(m_dir->path());
    QCOMPARE(m_dialogs->texts(Kind::Error).size(), 1);
    QVERIFY(m_dialogs->texts(Kind::Error)[0].contains(dir.filePath(QStringLiteral("Specimen.cvw"))));
    QCOMPARE(items(m_window->controls.specCombo),
             (QStringList{"Blood", "Ear", "Eye", "Faeces", "Sputum", "Urine", "Wound"}));
    QCOMPARE(items(m_window->controls.sourceCombo), QStringList{"Ward 1"});

    // The dialogs recorded so far are dropped, so the save below is checked on its own.
    m_dialogs->clear();
    QTest::keyClicks(m_window->controls.sourceCombo->lineEdit(), QStringLiteral("Ward 2"));
    m_window->page->InsertSourceItemClick();
    // The specimen list is unchanged, so its path is left alone: no dialog appears, the folder
    // stays, and only Source.cvw is written.
    QVERIFY(m_window->page->saveWordLists(m_dir->path()));
    QVERIFY(m_dialogs->shown.isEmpty());
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("Specimen.cvw"))).isDir());
    QCOMPARE(readFile(dir.filePath(QStringLiteral("Source.cvw"))), QByteArray("Ward 1\r\nWard 2\r\n"));
}

void TestDetails::unchangedListsThatCannotBeWrittenSayNothing()
{
    // Nothing would be lost: no message at every exit where the lists
    // cannot be written.
    const QDir dir(m_dir->path());
    QVERIFY(dir.mkdir(QStringLiteral("Specimen.cvw")));
    QVERIFY(dir.mkdir(QStringLiteral("Source.cvw")));
    // Folders stand in place of both files and neither list has changed, so saving reports success
    // with no dialog.
    QVERIFY(m_window->page->saveWordLists(m_dir->path()));
    QVERIFY(m_dialogs->shown.isEmpty());
    // A change would be lost: then it is said.
    QTest::keyClicks(m_window->controls.sourceCombo->lineEdit(), QStringLiteral("Ward 2"));
    m_window->page->InsertSourceItemClick();
    // Now only the source list has a change, so the single error names Source.cvw.
    QVERIFY(!m_window->page->saveWordLists(m_dir->path()));
    QCOMPARE(m_dialogs->texts(Kind::Error).size(), 1);
    QVERIFY(m_dialogs->texts(Kind::Error)[0].startsWith(QStringLiteral("Cannot create file Source.cvw.")));
}

QTEST_MAIN(TestDetails)
#include "tst_details.moc"
