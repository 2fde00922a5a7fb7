// The Sort dialog: its controls, what OK hands to the sorter, Cancel and
// Escape, and the choice kept from one opening to the next.

#include "ui/results/cvsort.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

namespace {

// Headings in the order the combo must show them; index 0, the date, is the only one sorted as a
// date.
const QStringList kHeadings{"Date", "Spec Num", "Name", "Sys ID", "Preferred Organism ID", "Specimen", "Source"};

// One call of the sorter as the recorder saw it.
struct SortCall
{
    int column = -1;
    bool isDate = false;
    bool descending = false;
    // Whether the application's override cursor was the wait cursor during the call.
    bool busyPointer = false;
};

// Records the calls of the sorter, with whether the busy pointer was on.
struct RecordingSorter
{
    QList<SortCall> calls;

    // The lambda captures this, so the recorder must stay alive as long as the form can call the
    // sorter.
    void attach(TSortForm &form)
    {
        form.setSorter([this](int column, bool isDate, bool descending) {
            // The cursor is read at the moment of the call; okSorts also checks it is gone once OK
            // has returned.
            const QCursor *cursor = QApplication::overrideCursor();
            calls << SortCall{column, isDate, descending, cursor && cursor->shape() == Qt::WaitCursor};
        });
    }
};

} // namespace

class TestSortForm : public QObject
{
    Q_OBJECT

private slots:
    void controls();
    void centredOnScreen();
    void okSorts_data();
    void okSorts();
    void keyboard();
    void closingWithoutSorting_data();
    void closingWithoutSorting();
    void lastChoiceStays();
};

void TestSortForm::controls()
{
    TSortForm form(kHeadings);
    QCOMPARE(form.objectName(), QStringLiteral("SortForm"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Sort Results File"));
    // Equal minimum and maximum sizes make the dialog a fixed 338 by 126.
    QCOMPARE(form.minimumSize(), QSize(338, 126));
    QCOMPARE(form.maximumSize(), QSize(338, 126));
    QCOMPARE(form.font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(form.font().pointSize(), 8);

    QCOMPARE(form.GroupBox1()->title(), QStringLiteral(" Sort by "));
    QCOMPARE(form.GroupBox1()->parentWidget(), &form);
    // Geometry is relative to the form, as the group box's parent is the form itself.
    QCOMPARE(form.GroupBox1()->geometry(), QRect(16, 8, 305, 65));

    QComboBox *combo = form.ComboBox1();
    QCOMPARE(combo->parentWidget(), form.GroupBox1());
    QCOMPARE(combo->pos(), QPoint(16, 24));
    QCOMPARE(combo->width(), 177);
    QVERIFY(!combo->isEditable());
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    QCOMPARE(items, kHeadings);
    QCOMPARE(combo->currentIndex(), 0);

    QGroupBox *radios = form.RadioGroup1();
    QCOMPARE(radios->parentWidget(), form.GroupBox1());
    // The titleless radio frame sits inside the Sort by box at x 208, right of the combo, which
    // ends at 16 + 177 = 193.
    QCOMPARE(radios->geometry(), QRect(208, 0, 97, 65));
    QVERIFY(radios->title().isEmpty());
    QCOMPARE(form.ascendingButton()->parentWidget(), radios);
    QCOMPARE(form.descendingButton()->parentWidget(), radios);
    QCOMPARE(form.ascendingButton()->text(), QStringLiteral("&Ascending"));
    QCOMPARE(form.descendingButton()->text(), QStringLiteral("&Descending"));
    QVERIFY(form.ascendingButton()->isChecked());
    QVERIFY(!form.descendingButton()->isChecked());
    QVERIFY(form.ascending());

    QCOMPARE(form.OKButton()->text(), QStringLiteral("OK"));
    QCOMPARE(form.OKButton()->geometry(), QRect(80, 88, 75, 25));
    QVERIFY(form.OKButton()->isDefault());
    QCOMPARE(form.CancelButton()->text(), QStringLiteral("Cancel"));
    QCOMPARE(form.CancelButton()->geometry(), QRect(184, 88, 75, 25));
    QVERIFY(!form.CancelButton()->isDefault());

    // The radio buttons lie inside their frame and do not overlap.
    form.show();
    // The radio buttons' geometries and widths are checked only after the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(radios->rect().contains(form.ascendingButton()->geometry()));
    QVERIFY(radios->rect().contains(form.descendingButton()->geometry()));
    QVERIFY(!form.ascendingButton()->geometry().intersects(form.descendingButton()->geometry()));
    // A button at least as wide as its size hint shows its whole text.
    QVERIFY(form.ascendingButton()->width() >= form.ascendingButton()->sizeHint().width());
    QVERIFY(form.descendingButton()->width() >= form.descendingButton()->sizeHint().width());
}

void TestSortForm::centredOnScreen()
{
    // An owner in a corner: the dialog still comes up in the screen's middle.
    QWidget owner;
    // The owner sits in the screen's top-left corner, so centring on the owner and centring on the
    // screen give different places.
    owner.setGeometry(0, 0, 200, 150);
    owner.show();
    TSortForm form(kHeadings, &owner);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QPoint offset = form.frameGeometry().center() - form.screen()->availableGeometry().center();
    // Up to two pixels of offset in all are allowed for rounding when halving odd sizes.
    QVERIFY2(offset.manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
}

void TestSortForm::okSorts_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("descending");
    // The column passed to the sorter is not the combo index: the mapping skips columns, e.g.
    // Preferred Organism ID (index 4) sorts column 6 and Specimen (index 5) column 9.
    QTest::addColumn<int>("column");

    QTest::newRow("Date ascending") << 0 << false << 1;
    QTest::newRow("Date descending") << 0 << true << 1;
    QTest::newRow("Spec Num") << 1 << false << 2;
    QTest::newRow("Name descending") << 2 << true << 3;
    QTest::newRow("Sys ID") << 3 << false << 4;
    QTest::newRow("Preferred Organism ID") << 4 << false << 6;
    QTest::newRow("Specimen descending") << 5 << true << 9;
    QTest::newRow("Source") << 6 << false << 10;
}

void TestSortForm::okSorts()
{
    QFETCH(int, choice);
    QFETCH(bool, descending);
    QFETCH(int, column);

    TSortForm form(kHeadings);
    RecordingSorter sorter;
    sorter.attach(form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.ComboBox1()->setCurrentIndex(choice);
    // Clicking rather than calling setChecked takes the path a user takes.
    QTest::mouseClick(descending ? form.descendingButton() : form.ascendingButton(), Qt::LeftButton);
    QCOMPARE(form.ascending(), !descending);

    QTest::mouseClick(form.OKButton(), Qt::LeftButton);
    QCOMPARE(sorter.calls.size(), 1);
    QCOMPARE(sorter.calls[0].column, column);
    // Only index 0, Date, is passed as a date sort.
    QCOMPARE(sorter.calls[0].isDate, choice == 0);
    QCOMPARE(sorter.calls[0].descending, descending);
    // The wait cursor is on while the sorter runs and is removed once OK has finished.
    QVERIFY(sorter.calls[0].busyPointer);
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    // OK both accepts and hides the dialog.
    QVERIFY(!form.isVisible());
}

void TestSortForm::keyboard()
{
    TSortForm form(kHeadings);
    RecordingSorter sorter;
    sorter.attach(form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The window must be active for the Alt shortcut to reach it.
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // The mnemonic clicks the button after a short delay.
    QTest::keyClick(form.windowHandle(), Qt::Key_D, Qt::AltModifier);
    QTRY_VERIFY(form.descendingButton()->isChecked());
    form.ComboBox1()->setFocus();
    // Return in the combo triggers the default OK button; the combo is still at Date, so the
    // sorter gets column 1.
    QTest::keyClick(form.ComboBox1(), Qt::Key_Return);
    QCOMPARE(sorter.calls.size(), 1);
    QCOMPARE(sorter.calls[0].column, 1);
    QVERIFY(sorter.calls[0].descending);
    QCOMPARE(form.result(), int(QDialog::Accepted));
}

void TestSortForm::closingWithoutSorting_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Cancel button") << false;
    QTest::newRow("Escape") << true;
}

void TestSortForm::closingWithoutSorting()
{
    QFETCH(bool, escape);

    TSortForm form(kHeadings);
    RecordingSorter sorter;
    sorter.attach(form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // A choice is made first, to show that even a changed choice is not sorted on when the dialog
    // is dismissed.
    form.ComboBox1()->setCurrentIndex(2);
    if (escape)
        QTest::keyClick(form.ComboBox1(), Qt::Key_Escape);
    else
        QTest::mouseClick(form.CancelButton(), Qt::LeftButton);
    QVERIFY(sorter.calls.isEmpty());
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QVERIFY(!form.isVisible());
}

void TestSortForm::lastChoiceStays()
{
    // One form opened twice: whatever the first opening chose must be shown again by the second.
    TSortForm form(kHeadings);
    RecordingSorter sorter;
    sorter.attach(form);

    // Opened modally as the Sort command does; the choice is made inside.
    QTimer::singleShot(0, &form, [&form] {
        form.ComboBox1()->setCurrentIndex(4);
        QTest::mouseClick(form.descendingButton(), Qt::LeftButton);
        QTest::mouseClick(form.OKButton(), Qt::LeftButton);
    });
    QCOMPARE(form.exec(), int(QDialog::Accepted));

    int shownChoice = -1;
    bool shownDescending = false;
    // The second opening only reads what is shown and presses OK without changing anything.
    QTimer::singleShot(0, &form, [&] {
        shownChoice = form.ComboBox1()->currentIndex();
        shownDescending = form.descendingButton()->isChecked();
        QTest::mouseClick(form.OKButton(), Qt::LeftButton);
    });
    QCOMPARE(form.exec(), int(QDialog::Accepted));
    QCOMPARE(shownChoice, 4);
    QVERIFY(shownDescending);
    // Both calls must carry Preferred Organism ID (column 6), descending: the untouched second
    // opening repeats the first sort.
    QCOMPARE(sorter.calls.size(), 2);
    for (const SortCall &call : sorter.calls) {
        QCOMPARE(call.column, 6);
        QVERIFY(!call.isDate);
        QVERIFY(call.descending);
    }
}

QTEST_MAIN(TestSortForm)
#include "tst_sortform.moc"
