// Sort keys of review grid cells, and the order of the records by them.

#include "engine/results/sortkeys.h"

#include <QCollator>
#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>

namespace {

// Fixed "today" for the date rows, so the century rule gives the same keys whenever the tests run:
// a date after it is moved back a century.
const QDate kToday(2026, 12, 12);

// Copies a row's keys into the vector type that sortOrder takes.
std::vector<QString> keyList(const QStringList &keys)
{
    return std::vector<QString>(keys.begin(), keys.end());
}

// Turns sortOrder's vector of record indices into a QList, so QCOMPARE can check it against a
// row's expected list.
QList<int> toList(const std::vector<int> &order)
{
    return QList<int>(order.begin(), order.end());
}

} // namespace

class TestSortKeys : public QObject
{
    Q_OBJECT

private slots:
    void separatorsAreInterchangeable_data();
    void separatorsAreInterchangeable();
    void dateKey_data();
    void dateKey();
    void otherColumnsKeepTheirText();
    void choiceColumns();
    void order_data();
    void order();
    void orderIsSortedPermutation_data();
    void orderIsSortedPermutation();
};

// Builds twelve rows: each of four texts, written with a different separator character, is checked
// under each of three separator arguments.
void TestSortKeys::separatorsAreInterchangeable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("separator");

    const QStringList texts{"3-4-2020", "3.4.2020", "3,4,2020", "3/4/2020"};
    for (const QChar separator : {QChar('/'), QChar('.'), QChar('-')}) {
        for (const QString &text : texts)
            QTest::addRow("%s with %c", qPrintable(text), separator.toLatin1()) << text << separator;
    }
}

// Whichever separator argument is passed, the text may use '-', '.', ',' or '/', and each row must
// give 20200403, read day first.
void TestSortKeys::separatorsAreInterchangeable()
{
    QFETCH(QString, text);
    QFETCH(QChar, separator);
    QCOMPARE(dateSortKey(text, kToday, separator), QStringLiteral("20200403"));
}

// Each row pairs a text and today's date with the expected key: eight digits for year, month and
// day, or a single blank when the text is not a date.
void TestSortKeys::dateKey_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("key");

    // The key for text that is no date; date keys are all digits, and the order rows below expect
    // this blank to sort before them.
    const QString none = QStringLiteral(" ");
    const QDate in1999(1999, 6, 1);

    QTest::newRow("day and month padded") << "03/04/2020" << kToday << "20200403";
    QTest::newRow("today itself stays") << "12/12/2026" << kToday << "20261212";
    // 13/12/2026 is after kToday, so the year drops by 100: 2026 becomes 1926.
    QTest::newRow("tomorrow goes back a century") << "13/12/2026" << kToday << "19261213";
    QTest::newRow("future year goes back a century") << "1/1/2030" << kToday << "19300101";
    // 9999 is after 2026, so it becomes 9899; the key keeps four year digits.
    QTest::newRow("9999 goes back a century") << "31/12/9999" << kToday << "98991231";

    // One- and two-digit years take today's century: with kToday, 26 reads 2026, but 27 gives
    // 2027, after today, so it falls back to 1927; 99 likewise becomes 2099 and then 1999.
    QTest::newRow("two-digit year, past") << "3/4/26" << kToday << "20260403";
    QTest::newRow("two-digit year 00") << "3/4/00" << kToday << "20000403";
    QTest::newRow("two-digit year in the future") << "3/4/99" << kToday << "19990403";
    QTest::newRow("two-digit year next year") << "3/4/27" << kToday << "19270403";
    QTest::newRow("one-digit year") << "3/4/5" << kToday << "20050403";
    QTest::newRow("one-digit year 0") << "3/4/0" << kToday << "20000403";
    // With 1999 as today, 05 gives 1905 rather than 2005, so the century comes from today's date,
    // not from a fixed pivot.
    QTest::newRow("two-digit year, today's century 1900") << "3/4/99" << in1999 << "19990403";
    QTest::newRow("two-digit year, later in 1900s") << "3/4/05" << in1999 << "19050403";

    // Three or four digits are kept as written and padded with zeros to four; year 0 and
    // five-digit years give no key.
    QTest::newRow("three-digit year as written") << "3/4/999" << kToday << "09990403";
    QTest::newRow("three-digit year with zero") << "3/4/020" << kToday << "00200403";
    QTest::newRow("four-digit year with zeros") << "3/4/0020" << kToday << "00200403";
    QTest::newRow("year 0 written out") << "3/4/000" << kToday << none;
    QTest::newRow("five-digit year") << "3/4/02020" << kToday << none;

    // Without a year, today's year is used, and 25/12/2026, being after kToday, drops to 1926.
    QTest::newRow("day and month only") << "3/4" << kToday << "20260403";
    QTest::newRow("day and month only, later this year") << "25/12" << kToday << "19261225";
    QTest::newRow("day and month with separator") << "3/4/" << kToday << "20260403";
    // One trailing separator, with or without blanks, is accepted, but a second one or an empty
    // field is not.
    QTest::newRow("trailing separator") << "3/4/2020/" << kToday << "20200403";
    QTest::newRow("trailing separator and blanks") << "3/4/2020 / " << kToday << "20200403";
    QTest::newRow("two trailing separators") << "3/4/2020//" << kToday << none;
    QTest::newRow("empty year between separators") << "3/4//2020" << kToday << none;

    // Spaces may surround the numbers and separators, but they may not replace a separator or
    // split a number, and a tab is not treated as a space.
    QTest::newRow("blanks everywhere") << "  3 /  4 / 2020  " << kToday << "20200403";
    QTest::newRow("blanks instead of separators") << "3 4 2020" << kToday << none;
    QTest::newRow("blank inside a number") << "3/4/20 20" << kToday << none;
    QTest::newRow("tab is not a blank") << "3/4/2020\t" << kToday << none;

    // Day and month are checked against the calendar after the century rule: 29/2/2400 becomes
    // 2300, which is not a leap year, so that text gives no key.
    QTest::newRow("31 February") << "31/2/2020" << kToday << none;
    QTest::newRow("month 13") << "3/13/2020" << kToday << none;
    QTest::newRow("day 0") << "0/4/2020" << kToday << none;
    QTest::newRow("month 0") << "3/0/2020" << kToday << none;
    QTest::newRow("leap day") << "29/2/2024" << kToday << "20240229";
    QTest::newRow("leap day, future, leap a century back") << "29/2/2028" << kToday << "19280229";
    QTest::newRow("leap day, future, no leap a century back") << "29/2/2400" << kToday << none;
    // 99 becomes 2099, which is after today, and then 1999; neither year has a 29 February.
    QTest::newRow("leap day of a two-digit non-leap year") << "29/2/99" << kToday << none;

    // Anything other than ASCII digits, spaces and the four separators fails, as do signs and
    // numbers too large to read.
    QTest::newRow("empty") << "" << kToday << none;
    QTest::newRow("blanks only") << "   " << kToday << none;
    QTest::newRow("day only") << "3" << kToday << none;
    QTest::newRow("day and separator") << "3/" << kToday << none;
    QTest::newRow("separator first") << "/3/4" << kToday << none;
    QTest::newRow("letters") << "abc" << kToday << none;
    QTest::newRow("month name") << "3 Apr 2020" << kToday << none;
    QTest::newRow("text after the date") << "3/4/2020x" << kToday << none;
    QTest::newRow("text before the date") << "x3/4/2020" << kToday << none;
    QTest::newRow("plus sign") << "+3/4/2020" << kToday << none;
    QTest::newRow("minus sign becomes a separator") << "-3/4/2020" << kToday << none;
    QTest::newRow("negative month") << "3/-4/2020" << kToday << none;
    QTest::newRow("other punctuation") << "3:4:2020" << kToday << none;
    QTest::newRow("huge day") << "99999999999999999999999/4/2020" << kToday << none;
    QTest::newRow("huge year") << "3/4/99999999999999999999999" << kToday << none;
    QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("\u0663/\u0664/\u0662\u0660\u0662\u0660") << kToday
                                         << none;
    QTest::newRow("full-width digits") << QString::fromUtf8("\uFF13/\uFF14/\uFF12\uFF10\uFF12\uFF10") << kToday
                                       << none;
    // An invalid today gives no key, even for a well-formed date.
    QTest::newRow("no valid today") << "3/4/2020" << QDate() << none;
}

void TestSortKeys::dateKey()
{
    QFETCH(QString, text);
    QFETCH(QDate, today);
    QFETCH(QString, key);
    QCOMPARE(dateSortKey(text, today, QLatin1Char('/')), key);
}

// cellSortKey uses the date key only when its flag is true; otherwise the text comes back as it
// stands, including blanks and a null string.
void TestSortKeys::otherColumnsKeepTheirText()
{
    QCOMPARE(cellSortKey(QStringLiteral("3/4/2020"), true, kToday, QLatin1Char('/')), QStringLiteral("20200403"));
    QCOMPARE(cellSortKey(QStringLiteral("not a date"), true, kToday, QLatin1Char('/')), QStringLiteral(" "));
    QCOMPARE(cellSortKey(QStringLiteral(" 3/4/2020 "), false, kToday, QLatin1Char('/')),
             QStringLiteral(" 3/4/2020 "));
    QCOMPARE(cellSortKey(QString(), false, kToday, QLatin1Char('/')), QString());
}

// Each sort choice from 0 to SortChoiceCount - 1 maps to the column at that index in this list; a
// choice outside that range gives -1.
void TestSortKeys::choiceColumns()
{
    const QList<int> columns{1, 2, 3, 4, 6, 9, 10};
    for (int choice = 0; choice < SortChoiceCount; ++choice)
        QCOMPARE(sortChoiceColumn(choice), columns[choice]);
    QCOMPARE(sortChoiceColumn(-1), -1);
    QCOMPARE(sortChoiceColumn(SortChoiceCount), -1);
}

// Each row gives the expected ascending order as record indices; order() also checks that the
// descending order is its exact reverse.
void TestSortKeys::order_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QList<int>>("ascending");

    // The traces of the quicksort are worked out by hand; with two keys x, y
    // the pair swaps exactly when y does not sort after x.
    for (const char *locale : {"C", "en_GB"}) {
        // Adds a row named after the locale and puts the locale in the first column, so each row
        // below is added once for each locale.
        const auto row = [locale](const char *name) -> QTestData & {
            return QTest::addRow("%s: %s", locale, name) << QString::fromLatin1(locale);
        };
        row("no record") << QStringList{} << QList<int>{};
        row("one record") << QStringList{"x"} << QList<int>{0};
        // Strings compare character by character, so "10" sorts before "9".
        row("10 before 9") << QStringList{"9", "10"} << QList<int>{1, 0};
        row("ordered pair stays") << QStringList{"10", "9"} << QList<int>{0, 1};
        row("already in order") << QStringList{"a", "b", "c", "d", "e"} << QList<int>{0, 1, 2, 3, 4};
        row("reverse order") << QStringList{"e", "d", "c", "b", "a"} << QList<int>{4, 3, 2, 1, 0};
        // Case is ignored, so the two names tie, and a tie swaps the pair: the order is {1, 0}
        // whichever spelling comes first.
        row("case ignored, upper first") << QStringList{"SMITH", "Smith"} << QList<int>{1, 0};
        row("case ignored, lower first") << QStringList{"Smith", "SMITH"} << QList<int>{1, 0};
        // Equal keys do not keep their input order; the quicksort reverses three equal keys.
        row("equal keys reversed") << QStringList{"x", "x", "x"} << QList<int>{2, 1, 0};
        row("mixed case, equal keys moved") << QStringList{"b", "a", "B", "a"} << QList<int>{3, 1, 0, 2};
        // The blank key " " collates before the digit keys, so both blanks come first.
        row("blank date keys first") << QStringList{"20200403", " ", "19300101", " "} << QList<int>{3, 1, 2, 0};
        // An empty key sorts before a blank one.
        row("empty text before blank") << QStringList{" ", ""} << QList<int>{1, 0};
    }
    // The locale's own collation, not the order of the character codes.
    QTest::newRow("C: accent by code") << "C" << QStringList{QString::fromUtf8("\u00e1"), "b"} << QList<int>{1, 0};
    QTest::newRow("en_GB: accent beside its letter")
        << "en_GB" << QStringList{QString::fromUtf8("\u00e1"), "b"} << QList<int>{0, 1};
    QTest::newRow("de_DE: umlaut beside its letter")
        << "de_DE" << QStringList{"z", QString::fromUtf8("\u00e4")} << QList<int>{1, 0};
    // Swedish collates ä after z, so the pair keeps its order there, while in German ä sorts with
    // a and moves first.
    QTest::newRow("sv_SE: umlaut after z") << "sv_SE" << QStringList{"z", QString::fromUtf8("\u00e4")}
                                           << QList<int>{0, 1};
}

// sortOrder's second argument asks for descending order, which must be the exact reverse of the
// ascending result, ties included.
void TestSortKeys::order()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, keys);
    QFETCH(QList<int>, ascending);

    QCOMPARE(toList(sortOrder(keyList(keys), false, QLocale(locale))), ascending);
    QList<int> descending = ascending;
    std::reverse(descending.begin(), descending.end());
    QCOMPARE(toList(sortOrder(keyList(keys), true, QLocale(locale))), descending);
}

// Each locale is tried with 2000 keys, drawn either from 5 seeds, which gives many duplicates, or
// from 100000 seeds.
void TestSortKeys::orderIsSortedPermutation_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("distinct");

    QTest::newRow("C, many equal keys") << "C" << 2000 << 5;
    QTest::newRow("C, few equal keys") << "C" << 2000 << 100000;
    QTest::newRow("en_GB, many equal keys") << "en_GB" << 2000 << 5;
    QTest::newRow("en_GB, few equal keys") << "en_GB" << 2000 << 100000;
}

void TestSortKeys::orderIsSortedPermutation()
{
    QFETCH(QString, locale);
    QFETCH(int, count);
    QFETCH(int, distinct);

    // Mixed case, blanks and digits, so that the collation's equal keys
    // and ties are exercised at scale.
    QRandomGenerator random(20260412);
    // The fixed seed keeps the keys, and any failing position, the same from run to run. The
    // string holds eight characters, so each seed is read as four base-8 digits; seeds above 4095
    // repeat the keys of lower seeds, so the 100000 rows hold at most 4096 distinct keys.
    const QString letters = QStringLiteral(" aAbB1\u00e9Z");
    std::vector<QString> keys;
    for (int k = 0; k < count; ++k) {
        quint32 seed = random.bounded(distinct);
        QString key;
        for (int c = 0; c < 4; ++c) {
            key += letters[int(seed % quint32(letters.size()))];
            seed /= quint32(letters.size());
        }
        keys.push_back(key);
    }

    // The check uses its own case-insensitive collator for the same locale, which is the rule
    // sortOrder's result is held to.
    QCollator collator{QLocale(locale)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const std::vector<int> order = sortOrder(keys, false, QLocale(locale));
    QCOMPARE(order.size(), keys.size());
    // Sorting a copy of the order must give 0 to count - 1, which shows that each record appears
    // exactly once.
    std::vector<int> seen = order;
    std::sort(seen.begin(), seen.end());
    for (int k = 0; k < count; ++k)
        QCOMPARE(seen[size_t(k)], k);
    // Each adjacent pair must be in non-descending collation order; the failure message gives the
    // position.
    for (size_t p = 1; p < order.size(); ++p)
        QVERIFY2(collator.compare(keys[size_t(order[p - 1])], keys[size_t(order[p])]) <= 0, qPrintable(QString::number(p)));
}

QTEST_APPLESS_MAIN(TestSortKeys)
#include "tst_sortkeys.moc"
