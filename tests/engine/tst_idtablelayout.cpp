// Presentation rules of the identification grid: fitting the organism
// columns and where a cell's text goes.

#include "engine/identification/idtable.h"
#include "engine/identification/idtablelayout.h"

#include <QtTest>

using idtablelayout::ColumnWidths;

namespace {

// One pixel per character keeps every width readable in the table below.
int characters(const QString &text)
{
    // Measure callback for AdjustIdTableCols: a text's width in pixels is its length, so 48
    // characters are 48 pixels.
    return int(text.size());
}

QList<int> toList(const ColumnWidths &widths)
{
    // QCOMPARE compares and prints QLists, so the widths are copied into one.
    return QList<int>(widths.begin(), widths.end());
}

} // namespace

class TestIdTableLayout : public QObject
{
    Q_OBJECT

private slots:
    void fitColumns_data();
    void fitColumns();
    void measuredRows_data();
    void measuredRows();
    void cellTextPlace_data();
    void cellTextPlace();
};

void TestIdTableLayout::fitColumns_data()
{
    QTest::addColumn<QList<int>>("nameWidths");
    QTest::addColumn<QList<int>>("expected");

    // Grid 414 pixels, column 0 98; an organism column is its name plus 12.
    QTest::newRow("natural 300: +2 each, column 1 +1, 5 free")
        << QList<int>{48, 48, 48, 48, 48} << QList<int>{98, 63, 62, 62, 62, 62};
    // The expected rows follow one rule: free space is 316 (414 less 98) less the natural sum, 5
    // pixels of it stay unused, and the rest is split evenly with the remainder to column 1. Names
    // of 48 leave 16 free, 11 after the 5, so each column gets +2 and column 1 gets +1 more.
    QTest::newRow("uneven names keep their differences")
        << QList<int>{38, 58, 48, 48, 48} << QList<int>{98, 53, 72, 62, 62, 62};
    QTest::newRow("10 free: +1 each, nothing left over")
        << QList<int>{54, 48, 48, 48, 48} << QList<int>{98, 67, 61, 61, 61, 61};
    // 9 free leaves 4 after the 5, too few for a pixel each, so column 1 alone grows from 67 to
    // 71.
    QTest::newRow("9 free: column 1 alone takes 4")
        << QList<int>{55, 48, 48, 48, 48} << QList<int>{98, 71, 60, 60, 60, 60};
    QTest::newRow("6 free: column 1 alone takes 1")
        << QList<int>{58, 48, 48, 48, 48} << QList<int>{98, 71, 60, 60, 60, 60};
    QTest::newRow("5 free: unchanged") << QList<int>{59, 48, 48, 48, 48} << QList<int>{98, 71, 60, 60, 60, 60};
    QTest::newRow("2 free: unchanged") << QList<int>{62, 48, 48, 48, 48} << QList<int>{98, 74, 60, 60, 60, 60};
    // Natural widths of 112 sum to 560, beyond 316, so nothing is shrunk.
    QTest::newRow("wider than the grid: natural widths")
        << QList<int>{100, 100, 100, 100, 100} << QList<int>{98, 112, 112, 112, 112, 112};
    // Empty names keep the 12: a natural 60 leaves 251 after the 5, so 50 each and 1 over, the
    // same widths as names of 48.
    QTest::newRow("no organisms") << QList<int>{0, 0, 0, 0, 0} << QList<int>{98, 63, 62, 62, 62, 62};
}

void TestIdTableLayout::fitColumns()
{
    QFETCH(QList<int>, nameWidths);
    QFETCH(QList<int>, expected);

    IdTable table;
    table.setUpCaptions();
    for (int column = 1; column < IdTable::ColumnCount; ++column)
        table.setCell(column, IdTable::NameRow, QString(nameWidths.at(column - 1), QLatin1Char('n')));
    const ColumnWidths widths = idtablelayout::AdjustIdTableCols(table, 414, 98, characters);
    QCOMPARE(toList(widths), expected);
}

void TestIdTableLayout::measuredRows_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("measured");

    QTest::newRow("name") << 0 << true;
    QTest::newRow("preferred choice") << 1 << false;
    QTest::newRow("probability") << 2 << true;
    QTest::newRow("additional tests") << 8 << true;
    QTest::newRow("first additional test") << 9 << true;
    QTest::newRow("comment number") << 15 << true;
}

void TestIdTableLayout::measuredRows()
{
    QFETCH(int, row);
    QFETCH(bool, measured);

    // A 300-pixel text in column 2, every other organism cell empty: it
    // makes the columns wider than the grid when it counts. The choice
    // rows show the choice's text, measured as 300 pixels here.
    IdTable table;
    // The preferred and additional-tests rows show text that setPreferredColumn and setInclusion
    // put there; every other row gets a 300-character text.
    if (row == IdTable::PreferredRow)
        table.setPreferredColumn(2);
    else if (row == IdTable::AdditionalTestsRow)
        table.setInclusion(2, IdTable::Inclusion::Included);
    else
        table.setCell(2, row, QString(300, QLatin1Char('w')));
    const QString wide = table.cell(2, row);
    // With an empty cell, the unmeasured expectation would hold whether or not the row counts.
    QVERIFY(!wide.isEmpty());
    auto measure = [&](const QString &text) { return text == wide ? 300 : characters(text); };
    const ColumnWidths widths = idtablelayout::AdjustIdTableCols(table, 414, 98, measure);
    // Measured: 312 plus four empty columns of 12 plus 98 is 458, over 414, so widths stay
    // natural. Unmeasured: every column is empty, as in the no-organisms row.
    const QList<int> expected = measured ? QList<int>{98, 12, 312, 12, 12, 12} : QList<int>{98, 63, 62, 62, 62, 62};
    QCOMPARE(toList(widths), expected);
}

void TestIdTableLayout::cellTextPlace_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("columnWidth");
    QTest::addColumn<int>("textWidth");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("bold");

    QTest::newRow("caption") << 0 << 3 << 98 << 60 << 2 << 2 << false;
    QTest::newRow("caption of row 1 is not bold") << 0 << 1 << 98 << 60 << 2 << 2 << false;
    // Column 60, text 20: x is (60-20)/2 = 20, and this row is drawn from the top, at y 0.
    QTest::newRow("preferred mark: bold, at the top") << 2 << 1 << 60 << 20 << 20 << 0 << true;
    // Free space of 39 halves to 19.5, and integer division gives 19.
    QTest::newRow("centred, odd space") << 2 << 3 << 60 << 21 << 19 << 2 << false;
    // (50-61)/2 is -5.5, truncated toward zero to -5, so the text starts left of the column.
    QTest::newRow("wider than the column, toward zero") << 2 << 0 << 50 << 61 << -5 << 2 << false;
}

void TestIdTableLayout::cellTextPlace()
{
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(int, columnWidth);
    QFETCH(int, textWidth);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(bool, bold);

    const idtablelayout::TextPlace place = idtablelayout::cellTextPlace(column, row, columnWidth, textWidth);
    QCOMPARE(place.x, x);
    QCOMPARE(place.y, y);
    QCOMPARE(place.bold, bold);
}

QTEST_GUILESS_MAIN(TestIdTableLayout)
#include "tst_idtablelayout.moc"
