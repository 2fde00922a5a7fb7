// The identification calculation: likelihoods and ranking, odds and
// percentage texts, tests against, comments, the glucose note and the
// choice of additional tests.

#include "identificationfixture.h"

#include "engine/identification/calcidtable.h"
#include "engine/identification/idtablelayout.h"

#include <QtTest>

using idfixture::captionRows;
using idfixture::enterResults;
using idfixture::freshEntry;
using idfixture::Organism;
using idfixture::organismRow;
using idfixture::stripTests;
using idfixture::systemData;

namespace {

// English groups thousands with commas and writes a decimal point, while German groups with dots
// and writes a decimal comma; the expected texts below tell the two apart by this.
const QLocale english(QLocale::English, QLocale::UnitedStates);
const QLocale german(QLocale::German, QLocale::Germany);

// Appends empty strings until the list has `size` entries and never shortens it, so a short
// expectation like {"1/2"} can be compared with all five organism columns.
QStringList padded(QStringList texts, int size)
{
    while (texts.size() < size)
        texts << QString();
    return texts;
}

// A table as the window sets it up, computed once for `results`.
struct Calculation
{
    // Sized from the length of `results`, which is passed for both of freshEntry's size arguments,
    // and filled with those results in the constructor.
    TestEntry entry;
    SystemData data;
    // Persists across run() calls, so inclusions and a preferred column set between runs reach the
    // next calculation.
    IdTable table;
    // Overwritten by each run(); holds the ranked organisms and the note lines the tests inspect.
    CalcResult result;

    // The captions are set before any run. If the results cannot be typed in, qFatal stops the
    // whole test binary rather than letting later comparisons fail on a half-entered profile.
    Calculation(const QString &results, SystemData systemData, const QStringList &codes = {})
        : entry(freshEntry(int(results.size()), int(results.size()), codes)), data(std::move(systemData))
    {
        table.setUpCaptions();
        if (!enterResults(&entry, results))
            qFatal("results not entered");
    }

    // Defaults to a new profile for system "TST" in English. Passing false keeps the user's
    // inclusions and preferred column in the table; true resets them, as newProfileResetsChoices
    // shows.
    void run(bool newProfile = true, const QString &systemId = QStringLiteral("TST"),
             const QLocale &locale = english)
    {
        result = CalcIdTable(table, entry, data, systemId, newProfile, locale);
    }

    QStringList row(int r) const { return organismRow(table, r); }
    // Scans the organism columns only, starting at 1 because column 0 holds the captions; returns
    // -1 when no column carries the name.
    int columnOf(const QString &name) const
    {
        for (int column = 1; column < IdTable::ColumnCount; ++column) {
            if (table.cell(column, IdTable::NameRow) == name)
                return column;
        }
        return -1;
    }
};

// One strip test, typed "+"; the organisms' values for it fall from 900 in
// steps of 100, so that they rank in the order given. `extras` holds, per
// additional test, the organisms' values separated by blanks.
SystemData rankedWithExtras(int organisms, const QStringList &extras)
{
    // With three organisms the strip values are 900, 800 and 700, giving likelihoods 0.9, 0.8 and
    // 0.7 for a "+", so the ranked columns follow the file order.
    std::vector<Organism> list;
    for (int o = 0; o < organisms; ++o)
        list.push_back({QStringLiteral("Org %1").arg(o + 1), {900 - 100 * o}});
    for (const QString &test : extras) {
        // Each entry needs at least `organisms` values, since values.at(o) is read for every
        // organism; "-1" is kept as a number and shows as no data in the tests below.
        const QStringList values = test.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (int o = 0; o < organisms; ++o)
            list[size_t(o)].thousandths.push_back(values.at(o).toInt());
    }
    // Each organism's thousandths end up as its strip value followed by one value per additional
    // test, in the order of `extras`.
    return systemData(stripTests(1), int(extras.size()), list);
}

} // namespace

// Each slot with a _data partner runs once per row added there; the others build their own tables
// through Calculation.
class TestCalcIdTable : public QObject
{
    Q_OBJECT

private slots:
    void ranking_data();
    void ranking();
    void allIndeterminateRanksFirstFiveInFileOrder();
    void likelihoodFactors();
    void manyOrganisms();
    void oddsAndShares_data();
    void oddsAndShares();
    void oddsText_data();
    void oddsText();
    void percentText_data();
    void percentText();
    void twoDecimalsAsTheLocaleWrites();
    void storedValuesShowToOneDecimal();
    void localeReachesTheTable();
    void humanIsolate();
    void testsAgainst_data();
    void testsAgainst();
    void commentsShareNumbers();
    void commentNumbersOutsideTheFile();
    void glucoseNote_data();
    void glucoseNote();
    void glucoseNoteWithNothingRanked();
    void separationThresholds_data();
    void separationThresholds();
    void additionalTestChoice_data();
    void additionalTestChoice();
    void additionalTestCells();
    void ownTextsInAnotherLanguage();
    void newProfileResetsChoices();
    void columnsBeyondRankedAreEmptied();
};

void TestCalcIdTable::ranking_data()
{
    QTest::addColumn<QList<double>>("likelihoods");
    QTest::addColumn<QList<int>>("expected");

    // Only non-zero likelihoods are ranked, at most five; 0.2, 0.5, 0.1 give organisms 1, 0, 2.
    QTest::newRow("fewer than five, best first") << QList<double>{0.2, 0.5, 0.1} << QList<int>{1, 0, 2};
    QTest::newRow("zero never ranked") << QList<double>{0, 0.3, 0, 0} << QList<int>{1};
    QTest::newRow("all zero") << QList<double>{0, 0} << QList<int>{};
    QTest::newRow("equal keep file order") << QList<double>{0.5, 0.5, 0.5} << QList<int>{0, 1, 2};
    QTest::newRow("equal to a middle entry goes after it")
        << QList<double>{0.9, 0.5, 0.1, 0.5} << QList<int>{0, 1, 3, 2};
    QTest::newRow("equal to the full list's fifth stays out")
        << QList<double>{0.9, 0.8, 0.7, 0.6, 0.5, 0.5} << QList<int>{0, 1, 2, 3, 4};
    QTest::newRow("above the fifth pushes it out")
        << QList<double>{0.9, 0.8, 0.7, 0.6, 0.5, 0.55} << QList<int>{0, 1, 2, 3, 5};
    // Trace: organisms 0 to 4 fill the list; 0.6 pushes out 0.1, leaving organism 1's 0.2 fifth;
    // organism 6's 0.2 only equals it and stays out; organism 7's 0.25 replaces it, giving 5, 4,
    // 3, 2, 7.
    QTest::newRow("threshold follows the new fifth")
        << QList<double>{0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.2, 0.25} << QList<int>{5, 4, 3, 2, 7};
    QTest::newRow("below the fifth once full")
        << QList<double>{0.5, 0.5, 0.5, 0.5, 0.5, 0.4} << QList<int>{0, 1, 2, 3, 4};
}

void TestCalcIdTable::ranking()
{
    QFETCH(QList<double>, likelihoods);
    QFETCH(QList<int>, expected);

    // rankOrganisms takes a std::vector, so the QList is copied into one.
    const std::vector<RankedOrganism> ranked =
        rankOrganisms(std::vector<double>(likelihoods.begin(), likelihoods.end()));
    QList<int> order;
    for (const RankedOrganism &r : ranked) {
        order << r.organism;
        // Each ranked entry must carry its organism's likelihood unchanged, not a share of the
        // total.
        QCOMPARE(r.likelihood, likelihoods.at(r.organism));
    }
    QCOMPARE(order, expected);
}

void TestCalcIdTable::allIndeterminateRanksFirstFiveInFileOrder()
{
    Calculation calc(QStringLiteral("??"), systemData(stripTests(2), 0,
                                                      {{"A", {10, 990}},
                                                       {"B", {990, 10}},
                                                       {"C", {500, 0}},
                                                       {"D", {0, 0}},
                                                       {"E", {1000, 1000}},
                                                       {"F", {1000, 0}}}));
    calc.run();
    QCOMPARE(calc.row(IdTable::NameRow), QStringList({"A", "B", "C", "D", "E"}));
    QCOMPARE(calc.row(IdTable::ProbabilityRow), QStringList(5, QStringLiteral("1/1")));
    QCOMPARE(calc.row(IdTable::PercentRow), QStringList(5, QStringLiteral("20.00%")));
    // No test result counts, so nothing speaks against any of them.
    QCOMPARE(calc.row(IdTable::FirstAgainstRow), QStringList(5, QStringLiteral(" ")));
}

void TestCalcIdTable::likelihoodFactors()
{
    // "+" takes p, "-" takes 1 - p, "?" is left out: the third test would
    // rule out one of the first two organisms if it counted either way.
    Calculation calc(QStringLiteral("+-?"), systemData(stripTests(3), 0,
                                                       {{"Alpha", {100, 600, 0}},
                                                        {"Beta", {300, 900, 1000}},
                                                        {"Gamma", {0, 500, 500}},
                                                        {"Delta", {500, 1000, 500}}}));
    calc.run();
    // Alpha is 0.1 × (1 − 0.6) = 0.04 and Beta 0.3 × (1 − 0.9) = 0.03; Gamma's 0 for T1 and
    // Delta's 1000 against a "-" both give 0, so only two columns fill.
    QCOMPARE(calc.row(IdTable::NameRow), QStringList({"Alpha", "Beta", "", "", ""}));
    // Odds are 1/likelihood rounded to a whole number: 1/0.04 = 25, 1/0.03 = 33.3 → 33. Shares are
    // each likelihood over the sum: 0.04 / 0.07 = 57.14%, 0.03 / 0.07 = 42.86%.
    QCOMPARE(calc.row(IdTable::ProbabilityRow), QStringList({"1/25", "1/33", "", "", ""}));
    QCOMPARE(calc.row(IdTable::PercentRow), QStringList({"57.14%", "42.86%", "", "", ""}));
    QCOMPARE(int(calc.result.ranked.size()), 2);
    QCOMPARE(calc.result.ranked[0].organism, 0);
    // Compared within 1e-7 because products of thousandths are not exact in binary.
    QVERIFY(qAbs(calc.result.ranked[0].likelihood - 0.04) < 1e-7);
    QVERIFY(qAbs(calc.result.ranked[1].likelihood - 0.03) < 1e-7);
}

void TestCalcIdTable::manyOrganisms()
{
    // Results + - ?; the third value would rule out every organism with 0
    // there if "?" counted as "+".
    Calculation calc(QStringLiteral("+-?"), systemData(stripTests(3), 0,
                                                       {{"O1", {100, 900, 0}},
                                                        {"O2", {0, 0, 500}},
                                                        {"O3", {500, 500, 1000}},
                                                        {"O4", {900, 100, 0}},
                                                        {"O5", {200, 1000, 500}},
                                                        {"O6", {800, 200, 1000}},
                                                        {"O7", {300, 0, 0}},
                                                        {"O8", {1000, 0, 1000}},
                                                        {"O9", {700, 300, 0}}}));
    calc.run();
    // O8 is 1.0 × 1 = 1.0, O4 0.9 × 0.9 = 0.81, O6 0.64, O9 0.49 and O7 0.3 × 1 = 0.3; O3's 0.25
    // comes sixth, and O2 and O5 are 0.
    QCOMPARE(calc.row(IdTable::NameRow), QStringList({"O8", "O4", "O6", "O9", "O7"}));
    // Every organism's likelihood is the same however many are computed.
    for (const RankedOrganism &r : calc.result.ranked)
        QCOMPARE(r.likelihood, organismLikelihood(calc.entry, calc.data, r.organism));
    // Each organism's likelihood is computed alone and ranked by rankOrganisms, and the table's
    // ranking must match that entry for entry.
    std::vector<double> each;
    for (int o = 0; o < calc.data.organismCount(); ++o)
        each.push_back(organismLikelihood(calc.entry, calc.data, o));
    const std::vector<RankedOrganism> expected = rankOrganisms(each);
    QCOMPARE(calc.result.ranked.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        QCOMPARE(calc.result.ranked[i].organism, expected[i].organism);
}

void TestCalcIdTable::oddsAndShares_data()
{
    // Each list holds one organism's thousandths for the two tests, so with two "+" results a
    // likelihood is their product.
    QTest::addColumn<QList<int>>("first");
    QTest::addColumn<QList<int>>("second");
    QTest::addColumn<QStringList>("odds");
    QTest::addColumn<QStringList>("percent");

    // Both tests typed "+".
    QTest::newRow("one organism above zero") << QList<int>{1000, 500} << QList<int>{0, 1000}
                                             << QStringList{"1/2"} << QStringList{"99.99%"};
    // In the first row First is 1 × 0.5 = 0.5 (odds 1/2) and Second's 0 leaves it unranked, so the
    // lone 100% share shows capped as 99.99%. Here First is 1 and Second 0.001 × 0.001 = 1e-6;
    // First's 99.9999% is capped and Second's 0.0001% falls below 0.01%.
    QTest::newRow("tiny share") << QList<int>{1000, 1000} << QList<int>{1, 1}
                                << QStringList{"1/1", "1/1,000,000"} << QStringList{"99.99%", "< 0.01%"};
    // 0.5 × 0.5 = 0.25 each, so odds 1/4 and equal halves.
    QTest::newRow("even shares") << QList<int>{500, 500} << QList<int>{500, 500}
                                 << QStringList{"1/4", "1/4"} << QStringList{"50.00%", "50.00%"};
}

void TestCalcIdTable::oddsAndShares()
{
    QFETCH(QList<int>, first);
    QFETCH(QList<int>, second);
    QFETCH(QStringList, odds);
    QFETCH(QStringList, percent);

    Calculation calc(QStringLiteral("++"),
                     systemData(stripTests(2), 0,
                                {{"First", std::vector<int>(first.begin(), first.end())},
                                 {"Second", std::vector<int>(second.begin(), second.end())}}));
    calc.run();
    // Only ranked organisms fill cells, so the expectations are padded to the five columns.
    QCOMPARE(calc.row(IdTable::ProbabilityRow), padded(odds, 5));
    QCOMPARE(calc.row(IdTable::PercentRow), padded(percent, 5));
}

void TestCalcIdTable::oddsText_data()
{
    QTest::addColumn<double>("likelihood");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("expected");

    // Below 1e-8 the odds would pass 100,000,000 and the text becomes a fixed limit; exactly 1e-8
    // still prints its own odds, so the boundary is inclusive.
    QTest::newRow("0.000000005") << 0.000000005 << english << "< 1/100,000,000";
    QTest::newRow("just below 1e-8") << 0.0000000099 << english << "< 1/100,000,000";
    QTest::newRow("exactly 1e-8") << 0.00000001 << english << "1/100,000,000";
    QTest::newRow("0.001") << 0.001 << english << "1/1,000";
    QTest::newRow("0.0004") << 0.0004 << english << "1/2,500";
    // 1 / 0.0000012345 = 810,044.55…, which rounds to 810,045; 0.3 gives 3.33… and rounds down to
    // 3.
    QTest::newRow("rounded to whole") << 0.0000012345 << english << "1/810,045";
    QTest::newRow("0.3 rounds down") << 0.3 << english << "1/3";
    QTest::newRow("0.5") << 0.5 << english << "1/2";
    QTest::newRow("1") << 1.0 << english << "1/1";
    // 1 / 0.0004 = 2,500, grouped with the locale's own separator.
    QTest::newRow("German grouping") << 0.0004 << german << "1/2.500";
    // The limit is grouped like the odds beside it, not "< 1/100" to a
    // German reader.
    QTest::newRow("German, below 1e-8") << 0.000000005 << german << "< 1/100.000.000";
}

void TestCalcIdTable::oddsText()
{
    QFETCH(double, likelihood);
    QFETCH(QLocale, locale);
    QFETCH(QString, expected);
    QCOMPARE(::oddsText(likelihood, locale), expected);
}

void TestCalcIdTable::percentText_data()
{
    QTest::addColumn<double>("percent");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("expected");

    // Shares under 0.01 show as a limit rather than as 0.00%.
    QTest::newRow("below 0.01") << 0.0099 << english << "< 0.01%";
    QTest::newRow("exactly 0.01") << 0.01 << english << "0.01%";
    QTest::newRow("just above 0.01") << 0.0149 << english << "0.01%";
    QTest::newRow("87.25") << 87.25 << english << "87.25%";
    QTest::newRow("20") << 20.0 << english << "20.00%";
    QTest::newRow("exactly 99.99") << 99.99 << english << "99.99%";
    // 99.995 would round to 100.00, but anything above 99.99 is capped, so a lone organism's 100%
    // never shows.
    QTest::newRow("just above 99.99") << 99.995 << english << "99.99%";
    QTest::newRow("100 never shows") << 100.0 << english << "99.99%";
    QTest::newRow("German decimal comma") << 87.25 << german << "87,25%";
    QTest::newRow("German, below 0.01") << 0.005 << german << "< 0,01%";
    QTest::newRow("German, exactly 99.99") << 99.99 << german << "99,99%";
    QTest::newRow("German, above 99.99") << 100.0 << german << "99,99%";
}

void TestCalcIdTable::percentText()
{
    QFETCH(double, percent);
    QFETCH(QLocale, locale);
    QFETCH(QString, expected);
    QCOMPARE(::percentText(percent, locale), expected);
}

void TestCalcIdTable::twoDecimalsAsTheLocaleWrites()
{
    // Rounding ties and values a hair from them, then a sweep of the range.
    QList<double> values{0.015, 0.025, 1.005, 12.345, 87.125, 33.335, 66.665, 99.985, 50.0, 10.1};
    // The sweep starts at 0.01 and runs in steps of 0.0049993 up to about 99.991, so 20,000 values
    // fall at varied offsets between hundredths; the last few pass 99.99 and are skipped.
    for (int k = 0; k < 20000; ++k)
        values << 0.01 + k * 0.0049993;
    // QLocale::c() is checked too, covering the decimal characters of three locales.
    for (const QLocale &locale : {english, german, QLocale::c()}) {
        QLocale plain = locale;
        // The expected text is built without group separators; values below 100 never group
        // anyway.
        plain.setNumberOptions(QLocale::OmitGroupSeparator);
        for (const double value : values) {
            // Values above 99.99 are capped instead of written as the locale would; percentText
            // covers those.
            if (value > 99.99)
                continue;
            // The expectation is QLocale's own two-decimal rounding, so percentText must agree
            // with it even for values like 0.015 or 1.005 whose binary forms sit just beside the
            // tie.
            const QString expected = plain.toString(value, 'f', 2) + QLatin1Char('%');
            QVERIFY2(::percentText(value, locale) == expected, qPrintable(expected));
        }
    }
}

void TestCalcIdTable::storedValuesShowToOneDecimal()
{
    // Every value a data file can hold shows as its thousandths / 10.
    for (int stored = 0; stored <= 1000; ++stored) {
        // The thousandths pass through float, so 100 × the value can land a hair off the tenth;
        // percentOneDecimal must still show stored / 10, e.g. 289 as "28.9%" in English and
        // "28,9%" in German.
        const double percent = 100.0 * double(static_cast<float>(stored / 1000.0));
        const QString whole = QString::number(stored / 10);
        const QString tenth = QString::number(stored % 10);
        QCOMPARE(percentOneDecimal(percent, english), whole + QLatin1Char('.') + tenth + QLatin1Char('%'));
        QCOMPARE(percentOneDecimal(percent, german), whole + QLatin1Char(',') + tenth + QLatin1Char('%'));
    }
}

void TestCalcIdTable::localeReachesTheTable()
{
    // First is 0.02 × 0.02 = 0.0004 and Second 0.01 × 0.02 = 0.0002, giving odds 1/2,500 and
    // 1/5,000 and shares 2/3 and 1/3, all written the German way.
    Calculation calc(QStringLiteral("++"),
                     systemData(stripTests(2), 0, {{"First", {20, 20}}, {"Second", {10, 20}}}));
    calc.run(true, QStringLiteral("TST"), german);
    QCOMPARE(calc.row(IdTable::ProbabilityRow), QStringList({"1/2.500", "1/5.000", "", "", ""}));
    QCOMPARE(calc.row(IdTable::PercentRow), QStringList({"66,67%", "33,33%", "", "", ""}));
    // Every factor is under 0.25; for First, T1 and T2 are both 0.02 and strip order puts T1
    // first, and for Second T1's 0.01 is the smallest.
    QCOMPARE(calc.row(IdTable::FirstAgainstRow), QStringList({"T1=2,0%", "T1=1,0%", "", "", ""}));
}

void TestCalcIdTable::humanIsolate()
{
    // All three tie at 0.5 and keep file order; the fourth value 1 shows "Yes", while 0 and 2 both
    // show "No".
    Organism yes{"Yes", {500}, 0, 1};
    Organism no{"No", {500}, 0, 0};
    Organism other{"Other flag", {500}, 0, 2};
    Calculation calc(QStringLiteral("+"), systemData(stripTests(1), 0, {yes, no, other}));
    calc.run();
    QCOMPARE(calc.row(IdTable::HumanIsolateRow), QStringList({"Yes", "No", "No", "", ""}));
}

void TestCalcIdTable::testsAgainst_data()
{
    // Factors are p for "+" and 1 − p for "-". For Mixed they are T1 0.1, T2 0.2, T3 0.05, T4 0.1
    // and T5 1 − 0 = 1, so four are under 0.25 and only the three smallest fit the three rows.
    QTest::addColumn<QString>("organism");
    QTest::addColumn<QStringList>("against");

    // Results + + + + -.
    QTest::newRow("smallest first, equal factors in strip order, fourth dropped")
        << "Mixed" << QStringList{"T3=5.0%", "T1=10.0%", "T4=10.0%"};
    // Positive's T5 factor is 1 − 0.95 = 0.05, but the cell shows the stored 95.0%, not the
    // factor.
    QTest::newRow("a negative result shows the high percentage")
        << "Positive" << QStringList{"T5=95.0%", " ", " "};
    // Every Quarter factor is exactly 0.25, T5's being 1 − 0.75, so only factors strictly below
    // 0.25 count and all three rows hold a single blank.
    QTest::newRow("factors of exactly 0.25 are not against") << "Quarter" << QStringList{" ", " ", " "};
    // Near's T4 is 0.249 and T5 is 1 − 0.751, about the same; T4 comes first.
    QTest::newRow("just below 0.25") << "Near" << QStringList{"T4=24.9%", "T5=75.1%", " "};
}

void TestCalcIdTable::testsAgainst()
{
    QFETCH(QString, organism);
    QFETCH(QStringList, against);

    Calculation calc(QStringLiteral("++++-"), systemData(stripTests(5), 0,
                                                         {{"Mixed", {100, 200, 50, 100, 0}},
                                                          {"Positive", {1000, 1000, 1000, 1000, 950}},
                                                          {"Quarter", {250, 250, 250, 250, 750}},
                                                          {"Near", {1000, 1000, 1000, 249, 751}}}));
    calc.run();
    // Organisms are looked up by name because their columns follow the ranking, not the file
    // order.
    const int column = calc.columnOf(organism);
    QVERIFY(column > 0);
    QStringList rows;
    // The three rows from FirstAgainstRow hold the against texts; unused ones hold a single space,
    // not an empty string.
    for (int row = IdTable::FirstAgainstRow; row < IdTable::FirstAgainstRow + 3; ++row)
        rows << calc.table.cell(column, row);
    QCOMPARE(rows, against);
}

void TestCalcIdTable::commentsShareNumbers()
{
    // Comment indexes count from 1 into this list, and 0 means no comment, as B shows.
    const QStringList comments{"Rare in clinical specimens.", "Check motility.", "CHECK MOTILITY."};
    Calculation calc(QStringLiteral("+"), systemData(stripTests(1), 0,
                                                     {{"A", {900}, 2},
                                                      {"B", {800}, 0},
                                                      {"C", {700}, 1},
                                                      {"D", {600}, 2},
                                                      {"E", {500}, 3}},
                                                     comments));
    // Tags left from an earlier profile.
    for (int column = 1; column < IdTable::ColumnCount; ++column)
        calc.table.setCell(column, IdTable::CommentRow, QStringLiteral(" #7"));
    // In ranking order A (index 2, "Check motility.") takes #1, B has none, C (index 1) takes #2,
    // D repeats index 2 and E's index 3 differs only in case, so both get #1; each leftover " #7"
    // is replaced or cleared.
    calc.run();
    // Numbered in order of first use; texts equal apart from case share one.
    QCOMPARE(calc.row(IdTable::CommentRow), QStringList({" #1", "", " #2", " #1", " #1"}));
    // Each note is the number, a full stop, two spaces and the text of the comment that first took
    // that number.
    QCOMPARE(calc.result.notes,
             QStringList({" #1.  Check motility.", " #2.  Rare in clinical specimens."}));
}

void TestCalcIdTable::commentNumbersOutsideTheFile()
{
    // With one comment in the list, Beyond's index 2 and Negative's −1 name none, so they get no
    // number and add no note; only Sound's 1 does.
    Calculation calc(QStringLiteral("+"), systemData(stripTests(1), 0,
                                                     {{"Beyond", {900}, 2}, {"Negative", {800}, -1}, {"Sound", {700}, 1}},
                                                     {QStringLiteral("Only comment.")}));
    for (int column = 1; column < IdTable::ColumnCount; ++column)
        calc.table.setCell(column, IdTable::CommentRow, QStringLiteral(" #7"));
    calc.run();
    // The leftover tags are cleared in every column, including the two with no organism.
    QCOMPARE(calc.row(IdTable::CommentRow), QStringList({"", "", " #1", "", ""}));
    QCOMPARE(calc.result.notes, QStringList({" #1.  Only comment."}));
}

void TestCalcIdTable::glucoseNote_data()
{
    QTest::addColumn<QString>("systemId");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QChar>("result");
    QTest::addColumn<bool>("note");

    // Only these two system IDs written exactly so, a test coded exactly "GLU" and a "-" for it
    // bring the note; case, other results and a longer code do not.
    QTest::newRow("Q7R, GLU negative") << "Q7R" << "GLU" << QChar('-') << true;
    QTest::newRow("Q3R, GLU negative") << "Q3R" << "GLU" << QChar('-') << true;
    QTest::newRow("other system") << "X45" << "GLU" << QChar('-') << false;
    QTest::newRow("system ID in lower case") << "q7r" << "GLU" << QChar('-') << false;
    QTest::newRow("GLU positive") << "Q7R" << "GLU" << QChar('+') << false;
    QTest::newRow("GLU indeterminate") << "Q7R" << "GLU" << QChar('?') << false;
    QTest::newRow("code in lower case") << "Q7R" << "glu" << QChar('-') << false;
    QTest::newRow("longer code") << "Q3R" << "GLUC" << QChar('-') << false;
}

void TestCalcIdTable::glucoseNote()
{
    QFETCH(QString, systemId);
    QFETCH(QString, code);
    QFETCH(QChar, result);
    QFETCH(bool, note);

    // The first test takes the code and result under test and "IND" is always "+", so A is 0.5 ×
    // 0.5 = 0.25, always ranked with comment #1.
    Calculation calc(QString(result) + QStringLiteral("+"),
                     systemData(stripTests(2, {code, QStringLiteral("IND")}), 0, {{"A", {500, 500}, 1}},
                                {QStringLiteral("A comment.")}),
                     {code, QStringLiteral("IND")});
    calc.run(true, systemId);
    QStringList expected{" #1.  A comment."};
    // The glucose note comes after the numbered comments and is marked " ##." instead of a number.
    if (note)
        expected << QStringLiteral(" ##.  This profile is Glucose negative, perform an Oxidase test.");
    QCOMPARE(calc.result.notes, expected);
}

void TestCalcIdTable::glucoseNoteWithNothingRanked()
{
    // A's 1000 for GLU against a "-" gives 1 − 1 = 0, so nothing ranks and A's comment is never
    // numbered.
    Calculation calc(QStringLiteral("-"),
                     systemData(stripTests(1, {QStringLiteral("GLU")}), 0, {{"A", {1000}, 1}}, {"A comment."}),
                     {QStringLiteral("GLU")});
    calc.table.setPreferredColumn(2); // left over from an earlier profile
    calc.run(true, QStringLiteral("Q3R"));
    QVERIFY(calc.result.ranked.empty());
    QCOMPARE(calc.row(IdTable::NameRow), QStringList(5, QString()));
    // No organism, so none is preferred.
    QCOMPARE(calc.table.preferredColumn(), 0);
    QCOMPARE(calc.row(IdTable::PreferredRow), QStringList(5, QString()));
    // The glucose note depends only on the system and the GLU result, so it appears even with no
    // organism ranked.
    QCOMPARE(calc.result.notes,
             QStringList({" ##.  This profile is Glucose negative, perform an Oxidase test."}));
    // With nothing ranked, the extra test rows hold the no-suitable-tests notice.
    QCOMPARE(captionRows(calc.table, 9, 14), noSuitableTestsNotice());
}

void TestCalcIdTable::separationThresholds_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<bool>("separated");

    // A test separates two organisms when one value is at least 800 and the other at most 199, in
    // either order; 200 and 799 miss by one, and −1 never separates.
    QTest::newRow("800 against 199") << 800 << 199 << true;
    QTest::newRow("800 against 200") << 800 << 200 << false;
    QTest::newRow("799 against 0") << 799 << 0 << false;
    QTest::newRow("0 against 1000") << 0 << 1000 << true;
    QTest::newRow("1000 against no data") << 1000 << -1 << false;
    QTest::newRow("both high") << 900 << 900 << false;
}

void TestCalcIdTable::separationThresholds()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(bool, separated);

    // The two organisms rank 900 then 800 on the strip test, and their values for the one extra
    // test form the pair under test.
    Calculation calc(QStringLiteral("+"),
                     rankedWithExtras(2, {QStringLiteral("%1 %2").arg(first).arg(second)}));
    calc.run();
    // Column 0 shows either the test's name or the notice's first line.
    QCOMPARE(calc.table.cell(0, IdTable::FirstExtraTestRow),
             separated ? QStringLiteral("Extra 1") : noSuitableTestsNotice().at(0));
}

void TestCalcIdTable::additionalTestChoice_data()
{
    QTest::addColumn<int>("organisms");
    QTest::addColumn<QStringList>("extras");
    QTest::addColumn<QList<int>>("excluded");
    QTest::addColumn<QStringList>("shown");

    // In the first row Extra 1 and Extra 2 both separate organisms 1 and 2 and Extra 3 nothing, so
    // both show; a test that adds no new pair still fills a place.
    const QStringList notice = noSuitableTestsNotice();
    // Each entry of `extras` is one additional test: its value for the
    // first, second ... organism.
    QTest::newRow("same single pair: both, lower-numbered first")
        << 2 << QStringList{"900 100", "900 100", "500 500"} << QList<int>{} << QStringList{"Extra 1", "Extra 2"};
    // Extra 1 separates only (1, 3), since 500 is neither high nor low, while Extra 2 separates
    // (1, 2) and (1, 3), so Extra 2 leads and Extra 1 follows.
    QTest::newRow("higher count first, then filling")
        << 3 << QStringList{"900 500 100", "900 100 100"} << QList<int>{} << QStringList{"Extra 2", "Extra 1"};
    // Extra 1 separates six pairs (1 and 2 against 3, 4 and 5) and goes first; then Extra 3 adds
    // the new (3, 4) and (3, 5), while Extra 2's three pairs bring only (1, 2), so Extra 3 comes
    // before it.
    QTest::newRow("covering prefers new pairs to a higher count")
        << 5 << QStringList{"900 900 100 100 100", "900 100 100 100 500", "500 500 900 100 100"} << QList<int>{}
        << QStringList{"Extra 1", "Extra 3", "Extra 2"};
    // Extra 1 and Extra 4 each separate two pairs, and Extra 1 is taken first by its lower number.
    QTest::newRow("ties go to the lower-numbered test")
        << 3 << QStringList{"900 100 100", "500 900 100", "900 100 500", "900 900 100"} << QList<int>{}
        << QStringList{"Extra 1", "Extra 4", "Extra 2", "Extra 3"};
    // Eight identical tests show only their first six, one per extra test row.
    QTest::newRow("at most six")
        << 2 << QStringList(8, QStringLiteral("900 100")) << QList<int>{}
        << QStringList{"Extra 1", "Extra 2", "Extra 3", "Extra 4", "Extra 5", "Extra 6"};
    // Organism 2's −1 in Extra 1 and organism 1's in Extra 2 separate nothing, leaving Extra 3's 0
    // against 1000.
    QTest::newRow("no data never separates")
        << 2 << QStringList{"900 -1", "-1 100", "0 1000"} << QList<int>{} << QStringList{"Extra 3"};
    // The exclusions name table columns, which here follow the file order; excluding column 2
    // takes away Extra 1's only pair (1, 2), while Extra 2 still separates (1, 3).
    QTest::newRow("excluded second organism's pairs do not count")
        << 3 << QStringList{"900 100 500", "900 500 100"} << QList<int>{2} << QStringList{"Extra 2"};
    // Excluding column 1 takes away Extra 1's only pair (1, 2); Extra 2's 900 against 100
    // separates organisms 2 and 3.
    QTest::newRow("excluded first organism's pairs do not count")
        << 3 << QStringList{"900 100 500", "500 900 100"} << QList<int>{1} << QStringList{"Extra 2"};
    // 201 lies above the low limit and 500 is neither high nor low, so the notice shows.
    QTest::newRow("nothing separates: notice") << 2 << QStringList{"900 201", "500 500"} << QList<int>{} << notice;
    // With columns 2 and 3 excluded only one organism is left and no pair exists.
    QTest::newRow("one organism included: notice")
        << 3 << QStringList{"900 100 100"} << QList<int>{2, 3} << notice;
    QTest::newRow("one organism ranked: notice") << 1 << QStringList{"900"} << QList<int>{} << notice;
    QTest::newRow("no additional tests: notice") << 3 << QStringList{} << QList<int>{} << notice;
}

void TestCalcIdTable::additionalTestChoice()
{
    QFETCH(int, organisms);
    QFETCH(QStringList, extras);
    QFETCH(QList<int>, excluded);
    QFETCH(QStringList, shown);

    Calculation calc(QStringLiteral("+"), rankedWithExtras(organisms, extras));
    // The first run ranks as a new profile; exclusions are set afterwards and kept by running with
    // false, since a new profile would reset them.
    calc.run();
    if (!excluded.isEmpty()) {
        for (const int column : excluded)
            calc.table.setInclusion(column, IdTable::Inclusion::Excluded);
        calc.run(false);
    }
    // The six extra test rows take the chosen names from the top, the rest empty.
    QCOMPARE(captionRows(calc.table, IdTable::FirstExtraTestRow, IdTable::LastExtraTestRow), padded(shown, 6));
    // With the notice, every organism cell in those rows is empty as well.
    if (shown == noSuitableTestsNotice()) {
        for (int row = IdTable::FirstExtraTestRow; row <= IdTable::LastExtraTestRow; ++row)
            QCOMPARE(calc.row(row), QStringList(5, QString()));
    }
}

// Marks the table's own texts as a translation would.
QString marked(const char *source)
{
    // Wraps the source text in angle brackets so a translated cell can be told apart from an
    // untouched one.
    return QStringLiteral("<") + QString::fromLatin1(source) + QStringLiteral(">");
}

void TestCalcIdTable::ownTextsInAnotherLanguage()
{
    // The window asks for the captions, the choices and the note in its
    // language; the data's texts and the figures stay as they are, and the
    // English cells (report, corvale-tool) do not change.
    Calculation calc(QStringLiteral("+"), rankedWithExtras(2, {QStringLiteral("500 500")}));
    calc.run();
    const IdTable &table = calc.table;
    // Passing marked asks for the translated text; captions and the preferred choice come back
    // marked, and column 2, not preferred, stays empty.
    QCOMPARE(table.cell(0, IdTable::PreferredRow, marked), QStringLiteral("<Preferred ID Choice>"));
    QCOMPARE(table.cell(0, IdTable::CommentRow, marked), QStringLiteral("<Comment Number>"));
    QCOMPARE(table.cell(1, IdTable::PreferredRow, marked), QStringLiteral("<YES>"));
    QCOMPARE(table.cell(2, IdTable::PreferredRow, marked), QString());
    QCOMPARE(table.cell(1, IdTable::AdditionalTestsRow, marked), QStringLiteral("<Yes>"));
    // Without a translator the human isolate cell stays English; with one it is marked like the
    // other own texts.
    QCOMPARE(table.cell(1, IdTable::HumanIsolateRow), QStringLiteral("Yes"));
    QCOMPARE(table.cell(1, IdTable::HumanIsolateRow, marked), QStringLiteral("<Yes>"));
    // Names from the data and computed figures come back unchanged even when a translator is
    // given.
    QCOMPARE(table.cell(1, IdTable::NameRow, marked), table.cell(1, IdTable::NameRow));
    QCOMPARE(table.cell(1, IdTable::PercentRow, marked), table.cell(1, IdTable::PercentRow));
    QStringList note;
    for (int row = IdTable::FirstExtraTestRow; row <= IdTable::LastExtraTestRow; ++row)
        note << table.cell(0, row, marked);
    // "500 500" separates nothing, so the notice rows come from noSuitableTestsNote in the
    // translator's language.
    QCOMPARE(note, IdTable::noSuitableTestsNote(marked));
    // The leading spaces stay outside the marks, so only the words are translated.
    QCOMPARE(note.at(1), QStringLiteral("  <No suitable>"));
    QCOMPARE(captionRows(table, 9, 14), noSuitableTestsNotice());

    // Once a test separates them, its name stands where the note was, as
    // the data set has it, and the rows below are empty in any language.
    calc.data = rankedWithExtras(2, {QStringLiteral("900 100")});
    // With column 2 excluded only one organism is left; its additional tests cell reads "No",
    // marked as an own text.
    calc.table.setInclusion(2, IdTable::Inclusion::Excluded);
    calc.run(false);
    QCOMPARE(table.cell(2, IdTable::AdditionalTestsRow, marked), QStringLiteral("<No>"));
    calc.table.setInclusion(2, IdTable::Inclusion::Included);
    // Included again, the two organisms are separated by Extra 1's 900 against 100, so its name
    // replaces the notice.
    calc.run(false);
    QCOMPARE(table.cell(0, IdTable::FirstExtraTestRow, marked), QStringLiteral("Extra 1"));
    QCOMPARE(table.cell(0, IdTable::FirstExtraTestRow + 1, marked), QString());
    QCOMPARE(table.cell(0, IdTable::AdditionalTestsRow, marked), QStringLiteral("<Additional Tests>"));

    // The caption column fits the longest of these texts.
    const idtablelayout::Measure length = [](const QString &text) { return int(text.size()); };
    // The width is the longest caption plus 4; with marked each text gains two characters, "  for
    // differentiating" becoming "  <for differentiating>".
    QCOMPARE(idtablelayout::captionColumnWidth(10, length, nullptr),
             int(QStringLiteral("  for differentiating").size()) + 4);
    QCOMPARE(idtablelayout::captionColumnWidth(10, length, marked),
             int(QStringLiteral("  <for differentiating>").size()) + 4);
    // A first argument of 98, larger than any caption here plus 4, is returned as it stands.
    QCOMPARE(idtablelayout::captionColumnWidth(98, length, marked), 98);
}

void TestCalcIdTable::additionalTestCells()
{
    // Three organisms rank 900, 800 and 700; both extra tests separate organisms 1 and 2 (900
    // against 100, 1000 against 0), so both are named and the third row is empty.
    Calculation calc(QStringLiteral("+"), rankedWithExtras(3, {"900 100 -1", "1000 0 250"}));
    calc.run();
    QCOMPARE(captionRows(calc.table, 9, 11), QStringList({"Extra 1", "Extra 2", ""}));
    // Values show as percentages to one decimal, and −1 as "n/a".
    QCOMPARE(calc.row(9), QStringList({"90.0%", "10.0%", "n/a", "", ""}));
    QCOMPARE(calc.row(10), QStringList({"100.0%", "0.0%", "25.0%", "", ""}));

    // Excluded: its cells stay empty while the others show theirs.
    calc.table.setInclusion(3, IdTable::Inclusion::Excluded);
    // Running with false keeps the exclusion, and only that organism's cells are emptied.
    calc.run(false);
    QCOMPARE(calc.row(9), QStringList({"90.0%", "10.0%", "", "", ""}));
    QCOMPARE(calc.row(10), QStringList({"100.0%", "0.0%", "", "", ""}));

    // Without the second organism nothing separates: every cell is emptied.
    calc.table.setInclusion(3, IdTable::Inclusion::Included);
    calc.table.setInclusion(2, IdTable::Inclusion::Excluded);
    // Organisms 1 and 3 remain: 900 against −1 has no data and 1000 against 250 misses the low
    // limit, so the notice returns and every cell is cleared.
    calc.run(false);
    QCOMPARE(captionRows(calc.table, 9, 14), noSuitableTestsNotice());
    QCOMPARE(calc.row(9), QStringList(5, QString()));
    QCOMPARE(calc.row(10), QStringList(5, QString()));
}

void TestCalcIdTable::newProfileResetsChoices()
{
    // Four organisms rank in file order, with one extra test.
    Calculation calc(QStringLiteral("+"), rankedWithExtras(4, {"900 100 900 100"}));
    // Left over from an earlier system.
    for (int column = 1; column < IdTable::ColumnCount; ++column)
        calc.table.setInclusion(column, IdTable::Inclusion::Excluded);
    calc.table.setPreferredColumn(5);
    // A new profile undoes every stale exclusion and the preferred column 5, and marks the first
    // column preferred.
    calc.run(true);
    // Even the fifth column, which has no organism here, reads "Yes".
    QCOMPARE(calc.row(IdTable::AdditionalTestsRow), QStringList(5, QStringLiteral("Yes")));
    QCOMPARE(calc.row(IdTable::PreferredRow), QStringList({"YES", "", "", "", ""}));

    // The user's choices survive a calculation for the same profile.
    calc.table.setPreferredColumn(3);
    calc.table.setInclusion(2, IdTable::Inclusion::Excluded);
    calc.run(false);
    // The preferred column and exclusion set by the user show as they were set.
    QCOMPARE(calc.row(IdTable::PreferredRow), QStringList({"", "", "YES", "", ""}));
    QCOMPARE(calc.row(IdTable::AdditionalTestsRow), QStringList({"Yes", "No", "Yes", "Yes", "Yes"}));
    // Exclusion changes only the additional tests row; the organism keeps its place in the
    // ranking.
    QCOMPARE(calc.row(IdTable::NameRow), QStringList({"Org 1", "Org 2", "Org 3", "Org 4", ""}));

    // A new profile again drops both choices.
    calc.run(true);
    QCOMPARE(calc.row(IdTable::PreferredRow), QStringList({"YES", "", "", "", ""}));
    QCOMPARE(calc.row(IdTable::AdditionalTestsRow), QStringList(5, QStringLiteral("Yes")));
}

void TestCalcIdTable::columnsBeyondRankedAreEmptied()
{
    // With "+-", A is 0.9 × 0.1 = 0.09, B 0.8 × 0.2 = 0.16, C 0.7 × 1 = 0.7, D 0.6 and E 0.1,
    // ranking C, D, B, E, A; each organism's third value is its one extra test.
    Calculation calc(QStringLiteral("+-"), systemData(stripTests(2), 1,
                                                      {{"A", {900, 900, 900}, 1},
                                                       {"B", {800, 800, 100}, 1},
                                                       {"C", {700, 0, 100}, 1},
                                                       {"D", {600, 0, 100}, 1},
                                                       {"E", {100, 0, 100}, 1}},
                                                      {QStringLiteral("A comment.")}));
    calc.run();
    QCOMPARE(calc.row(IdTable::NameRow), QStringList({"C", "D", "B", "E", "A"}));
    // Column 4 (E) is excluded, a stale choice for the new profile below to reset.
    calc.table.setInclusion(4, IdTable::Inclusion::Excluded);
    calc.run(false);

    // Only A and B remain possible.
    QVERIFY(enterResults(&calc.entry, QStringLiteral("++")));
    calc.run(true);
    QCOMPARE(calc.row(IdTable::NameRow), QStringList({"A", "B", "", "", ""}));
    // Every row from PreferredRow up to the additional tests row must be cleared in columns 3 to
    // 5, where B, E and A stood before.
    for (int row = IdTable::PreferredRow; row < IdTable::AdditionalTestsRow; ++row)
        QCOMPARE(calc.row(row).mid(2), QStringList(3, QString()));
    // After the reset the additional tests row reads "Yes" in all five columns.
    QCOMPARE(calc.row(IdTable::AdditionalTestsRow), QStringList(5, QStringLiteral("Yes")));
    // A's 900 and B's 100 separate them, so their values show; the columns beyond stay empty.
    QCOMPARE(calc.row(IdTable::FirstExtraTestRow), QStringList({"90.0%", "10.0%", "", "", ""}));
    // Both point to comment 1, so they share one number and one note.
    QCOMPARE(calc.row(IdTable::CommentRow), QStringList({" #1", " #1", "", "", ""}));
    QCOMPARE(calc.result.notes, QStringList({" #1.  A comment."}));
}

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestCalcIdTable)
#include "tst_calcidtable.moc"
