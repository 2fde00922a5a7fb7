// Robustness, test outcomes, data-set evaluation and the archive re-check,
// on fixtures whose answers are known by construction.

#include "fixtures.h"

#include "engine/config/profilefile.h"
#include "engine/identification/evaluation.h"
#include "engine/identification/idsession.h"
#include "engine/identification/whatif.h"
#include "engine/results/recheck.h"
#include "engine/systemdata/systemdata.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

SystemRow rowFor(const DataSetSource &source, int maxNulls = 3)
{
    SystemRow row;
    row.id = source.systemId;
    row.numTests = int(source.tests.size());
    row.numDigits = digitsForTests(row.numTests);
    row.maxNulls = maxNulls;
    return row;
}

SystemData load(const DataSetSource &source)
{
    QTemporaryDir dir;
    if (!fixtures::writeDataFiles(dir.path(), source))
        qFatal("fixture not written");
    SystemDataLoad loaded = loadSystemData(dir.path(), rowFor(source));
    if (!loaded.ok())
        qFatal("fixture not loaded");
    return std::move(loaded.data);
}

// Three tests. Alpha and Beta differ only in test 3, where Alpha is
// nearly always positive and Beta nearly never: a profile ++x is Alpha when
// test 3 reads +, Beta when it reads -. Gamma is negative throughout.
DataSetSource flipSource()
{
    DataSetSource source = fixtures::source(QStringLiteral("FL1"), 3, 2);
    fixtures::addOrganism(&source, QStringLiteral("Alpha"), {95, 95, 90, 95, 5});
    fixtures::addOrganism(&source, QStringLiteral("Beta"), {95, 95, 10, 5, -1});
    fixtures::addOrganism(&source, QStringLiteral("Gamma"), {5, 5, 5, 50, 50});
    return source;
}

QStringList rankedNames(const IdSession &session)
{
    QStringList names;
    for (int column = 1; column <= IdTable::OrganismColumns; ++column) {
        if (!session.table().cell(column, 0).isEmpty())
            names << session.table().cell(column, 0);
    }
    return names;
}

} // namespace

class TestWhatIf : public QObject
{
    Q_OBJECT

private slots:
    void oneMisreadTestChangesTheTop();
    void misreadingThatLeavesNoOrganism();
    void outcomesOfAnAdditionalTest();
    void outcomesLeaveOutExcludedOrganisms();
    void outcomesRankEveryOrganism_data();
    void outcomesRankEveryOrganism();
    void inseparablePairAndSelfIdentification();
    void recheckFindsChangedIdentifications_data();
    void recheckFindsChangedIdentifications();
    void probabilityTextsAcrossLocales_data();
    void probabilityTextsAcrossLocales();
};

void TestWhatIf::oneMisreadTestChangesTheTop()
{
    const DataSetSource source = flipSource();
    IdSession session(QLocale::c());
    session.setSystem(rowFor(source), load(source));
    QString error;
    QVERIFY(session.applyResults(QStringLiteral("+++"), &error));
    QCOMPARE(session.table().cell(1, 0), QStringLiteral("Alpha"));

    const std::vector<whatif::Misreading> list = whatif::robustness(session.entry(), session.data(), QLocale::c());
    QCOMPARE(list.size(), size_t(3));
    // Test 3 comes first: read "-" it gives Beta; read "?" Alpha and Beta tie
    // and Alpha stays first by file order, Gamma taking a sliver.
    QCOMPARE(list[0].test, 2);
    QCOMPARE(list[0].effect, whatif::Misreading::TopChanges);
    QCOMPARE(list[0].result, TestResult::Positive);
    QCOMPARE(list[0].opposite, TestResult::Negative);
    QCOMPARE(list[0].asOpposite.name, QStringLiteral("Beta"));
    QCOMPARE(list[0].asIndeterminate.name, QStringLiteral("Alpha"));
    const double tied = 0.95 * 0.95;
    const double gamma = 0.05 * 0.05;
    QCOMPARE(list[0].asIndeterminate.share, QString::number(100.0 * tied / (2 * tied + gamma), 'f', 2) + QLatin1Char('%'));
    for (size_t i = 1; i < list.size(); ++i) {
        QCOMPARE(list[i].effect, whatif::Misreading::SameTop);
        QCOMPARE(list[i].asOpposite.name, QStringLiteral("Alpha"));
    }
    // Indeterminate results are not misreadings.
    QVERIFY(session.applyResults(QStringLiteral("?+-"), &error));
    QCOMPARE(whatif::robustness(session.entry(), session.data(), QLocale::c()).size(), size_t(2));
}

void TestWhatIf::misreadingThatLeavesNoOrganism()
{
    // Every organism is always positive in test 1, so a "-" there leaves
    // none; test 2 separates Alpha from Beta; test 3 separates nothing.
    DataSetSource source = fixtures::source(QStringLiteral("NI1"), 3);
    fixtures::addOrganism(&source, QStringLiteral("Alpha"), {100, 90, 50});
    fixtures::addOrganism(&source, QStringLiteral("Beta"), {100, 10, 50});
    IdSession session(QLocale::c());
    session.setSystem(rowFor(source), load(source));
    QString error;
    QVERIFY(session.applyResults(QStringLiteral("+++"), &error));

    const std::vector<whatif::Misreading> list = whatif::robustness(session.entry(), session.data(), QLocale::c());
    QCOMPARE(list.size(), size_t(3));
    QCOMPARE(list[0].test, 1);
    QCOMPARE(list[0].effect, whatif::Misreading::TopChanges);
    QCOMPARE(list[1].test, 0);
    QCOMPARE(list[1].effect, whatif::Misreading::NoIdentification);
    QCOMPARE(list[1].asOpposite.organism, -1);
    QCOMPARE(list[1].asIndeterminate.name, QStringLiteral("Alpha"));
    QCOMPARE(list[2].test, 2);
    QCOMPARE(list[2].effect, whatif::Misreading::SameTop);
}

void TestWhatIf::outcomesOfAnAdditionalTest()
{
    const DataSetSource source = flipSource();
    IdSession session(QLocale::c());
    session.setSystem(rowFor(source), load(source));
    QString error;
    // Test 3 indeterminate: Alpha and Beta tie; extra test 1 (95 vs 5)
    // separates them.
    QVERIFY(session.applyResults(QStringLiteral("++?"), &error));
    const std::vector<whatif::Outcome> outcomes = whatif::additionalTestOutcomes(session, QLocale::c());
    QCOMPARE(outcomes.size(), size_t(1));
    QCOMPARE(outcomes[0].name, QStringLiteral("Extra 1"));
    QCOMPARE(outcomes[0].ifPositive.name, QStringLiteral("Alpha"));
    QCOMPARE(outcomes[0].ifNegative.name, QStringLiteral("Beta"));
    // 0.95 x LA against 0.05 x LB with LA = LB (Gamma is far behind).
    const double la = 0.95 * 0.95, lg = 0.05 * 0.05;
    const double positiveShare = 100.0 * la * 0.95 / (la * 0.95 + la * 0.05 + lg * 0.5);
    QCOMPARE(outcomes[0].ifPositive.share, QString::number(positiveShare, 'f', 2) + QLatin1Char('%'));
}

void TestWhatIf::outcomesLeaveOutExcludedOrganisms()
{
    const DataSetSource source = flipSource();
    IdSession session(QLocale::c());
    session.setSystem(rowFor(source), load(source));
    QString error;
    QVERIFY(session.applyResults(QStringLiteral("++?"), &error));
    // Alpha excluded: the outcome is Beta either way, or Gamma.
    session.toggleIncluded(1);
    for (const whatif::Outcome &outcome : whatif::additionalTestOutcomes(session, QLocale::c())) {
        QVERIFY(outcome.ifPositive.name != QLatin1String("Alpha"));
        QVERIFY(outcome.ifNegative.name != QLatin1String("Alpha"));
    }
}

void TestWhatIf::outcomesRankEveryOrganism_data()
{
    // One strip test read "+", one additional test. Each organism is
    // "Name strip% extra%"; -1 is no data.
    QTest::addColumn<QString>("organisms");
    QTest::addColumn<QString>("ifPositive");
    QTest::addColumn<QString>("ifNegative");

    // Alpha and Beta tie on the strip and the test separates them; NoData
    // ties with them too but the test says nothing about it, so it must not
    // come out ahead under both outcomes.
    QTest::newRow("no data is neutral") << "Alpha 90 99; Beta 90 1; NoData 90 -1" << "Alpha" << "Beta";
    QTest::newRow("no data ranked first") << "NoData 90 -1; Alpha 90 99; Beta 90 1" << "Alpha" << "Beta";
    // Six organisms tie on the strip; the sixth is left out of the table by
    // file order, yet fits a positive result best.
    QTest::newRow("left out by the tie rule")
        << "One 90 90; Two 90 10; Three 90 10; Four 90 10; Five 90 10; Six 90 99" << "Six" << "Two";
    // Far below the five shown on the strip, Rare is the only organism a
    // positive result fits.
    QTest::newRow("below the fifth")
        << "One 90 0; Two 90 0; Three 90 0; Four 90 0; Five 90 85; Rare 80 100" << "Rare" << "One";
}

void TestWhatIf::outcomesRankEveryOrganism()
{
    QFETCH(QString, organisms);
    QFETCH(QString, ifPositive);
    QFETCH(QString, ifNegative);
    DataSetSource source = fixtures::source(QStringLiteral("OC1"), 1, 1);
    for (const QString &organism : organisms.split(QLatin1Char(';'))) {
        const QStringList parts = organism.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        fixtures::addOrganism(&source, parts[0], {parts[1].toDouble(), parts[2].toDouble()});
    }
    IdSession session(QLocale::c());
    session.setSystem(rowFor(source), load(source));
    QString error;
    QVERIFY(session.applyResults(QStringLiteral("+"), &error));
    const std::vector<whatif::Outcome> outcomes = whatif::additionalTestOutcomes(session, QLocale::c());
    QCOMPARE(outcomes.size(), size_t(1));
    QCOMPARE(outcomes[0].ifPositive.name, ifPositive);
    QCOMPARE(outcomes[0].ifNegative.name, ifNegative);
}

void TestWhatIf::inseparablePairAndSelfIdentification()
{
    DataSetSource source = fixtures::source(QStringLiteral("EV1"), 3);
    fixtures::addOrganism(&source, QStringLiteral("Alpha"), {90, 10, 90});
    // Beta and Gamma differ by less than 80/20 on every test.
    fixtures::addOrganism(&source, QStringLiteral("Beta"), {10, 90, 70});
    fixtures::addOrganism(&source, QStringLiteral("Gamma"), {15, 85, 60});
    const SystemData data = load(source);
    const evaluation::Report report = evaluation::evaluateDataSet(data, QLocale::c());
    QCOMPARE(report.inseparable.size(), size_t(1));
    QCOMPARE(report.inseparable[0].first, 1);
    QCOMPARE(report.inseparable[0].second, 2);
    QCOMPARE(resultsText(report.organisms[0].typicalStrip), QStringLiteral("+-+"));
    QVERIFY(report.organisms[0].identifiesAsItself);
    // Gamma's typical strip is Beta's too, and Beta explains it better.
    QCOMPARE(resultsText(report.organisms[2].typicalStrip), QStringLiteral("-++"));
    QVERIFY(!report.organisms[2].identifiesAsItself);
    QCOMPARE(report.organisms[2].top.name, QStringLiteral("Beta"));
    QVERIFY(report.selfAtNinety <= 2);
}

void TestWhatIf::recheckFindsChangedIdentifications_data()
{
    // Profile +++ ranks Alpha, Beta, Gamma. The record keeps organism column
    // `kept` (0: none) with the texts the table showed under `locale`; then
    // the data set changes as `change` says.
    QTest::addColumn<QString>("sysId");
    QTest::addColumn<int>("kept");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("kind"); // -1: not listed

    const int notListed = -1;
    QTest::newRow("top, unchanged") << "FL1" << 1 << "C" << "" << notListed;
    QTest::newRow("deliberate second choice, unchanged") << "FL1" << 2 << "C" << "" << notListed;
    QTest::newRow("written under another locale") << "FL1" << 2 << "de_DE" << "" << notListed;
    QTest::newRow("no organism kept") << "FL1" << 0 << "C" << "Beta" << notListed;
    QTest::newRow("kept organism's data") << "FL1" << 2 << "C" << "Beta" << int(recheck::Finding::ProbabilityChanged);
    QTest::newRow("another organism's data") << "FL1" << 1 << "C" << "Gamma" << int(recheck::Finding::PercentChanged);
    QTest::newRow("kept organism ruled out") << "FL1" << 3 << "C" << "Gamma out"
                                             << int(recheck::Finding::NoLongerRanks);
    QTest::newRow("unknown system") << "ZZZ" << 1 << "C" << "" << int(recheck::Finding::UnknownSystem);
}

void TestWhatIf::recheckFindsChangedIdentifications()
{
    QFETCH(QString, sysId);
    QFETCH(int, kept);
    QFETCH(QString, locale);
    QFETCH(QString, change);
    QFETCH(int, kind);

    QTemporaryDir dir;
    DataSetSource source = flipSource();
    const QString ini = fixtures::systemSection(1, 1, QStringLiteral("FL1"), QStringLiteral("FL1"), 3, 1, QStringLiteral("Flip"));
    const SystemConfig config = readSystemConfig(ProfileFile::fromText(ini));

    // The record as Append builds it from the table on screen.
    IdSession session{QLocale(locale)};
    session.setSystem(rowFor(source), load(source));
    QString error;
    QVERIFY(session.applyResults(QStringLiteral("+++"), &error));
    QCOMPARE(rankedNames(session), (QStringList{"Alpha", "Beta", "Gamma"}));
    QStringList fields(14, QString());
    fields[SysIdField] = sysId;
    fields[OctIndexField] = QStringLiteral("7");
    if (kept > 0) {
        fields[PreferredOrganismIdField] = session.table().cell(kept, 0);
        fields[ProbabilityField] = session.table().cell(kept, 2);
        fields[PercentProbField] = session.table().cell(kept, 3);
    }
    fields[SpecNumField] = QStringLiteral("A1");
    fields[DateField] = QStringLiteral("1/2/2025");
    const std::vector<ResultsRecord> records{ResultsRecord::fromFields(fields)};

    if (change == QLatin1String("Beta"))
        source.organisms[1].thousandths[2] = 200; // 1/11 becomes 1/6
    else if (change == QLatin1String("Gamma"))
        source.organisms[2].thousandths[0] = 500; // Alpha keeps 1/1, its share drops
    else if (change == QLatin1String("Gamma out"))
        source.organisms[2].thousandths[0] = 0;
    QVERIFY(fixtures::writeDataFiles(dir.path(), source));

    const recheck::Report report = recheck::recheckRecords(dir.path(), config, records, QLocale::c());
    QCOMPARE(report.records, 1);
    QCOMPARE(report.rechecked, sysId == QLatin1String("FL1") && kept > 0 ? 1 : 0);
    if (kind < 0) {
        QCOMPARE(report.findings.size(), size_t(0));
        return;
    }
    QCOMPARE(report.findings.size(), size_t(1));
    const recheck::Finding &f = report.findings[0];
    QCOMPARE(int(f.kind), kind);
    QCOMPARE(f.record, 1);
    QCOMPARE(f.accNum, QStringLiteral("A1"));
    QCOMPARE(f.date, QStringLiteral("1/2/2025"));
    QCOMPARE(f.stored, fields[PreferredOrganismIdField]);
    QCOMPARE(f.storedProbability, fields[ProbabilityField]);
    QCOMPARE(f.storedPercent, fields[PercentProbField]);
    if (kind == recheck::Finding::ProbabilityChanged)
        QCOMPARE(f.currentProbability, QStringLiteral("1/6"));
    if (kind == recheck::Finding::PercentChanged) {
        QCOMPARE(f.currentProbability, fields[ProbabilityField]);
        QVERIFY(f.currentPercent != fields[PercentProbField]);
    }
    if (kind == recheck::Finding::NoLongerRanks)
        QVERIFY(f.currentProbability.isEmpty() && f.currentPercent.isEmpty());
    if (kind != recheck::Finding::UnknownSystem)
        QCOMPARE(f.currentTop, QStringLiteral("Alpha"));
}

void TestWhatIf::probabilityTextsAcrossLocales_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("same");
    QTest::newRow("grouping") << "1/2.500" << "1/2,500" << true;
    QTest::newRow("decimal comma") << "87,25%" << "87.25%" << true;
    QTest::newRow("fixed text") << "< 1/100,000,000" << "< 1/100,000,000" << true;
    QTest::newRow("odds differ") << "1/2,500" << "1/2,501" << false;
    QTest::newRow("share differs") << "87.25%" << "87.26%" << false;
    QTest::newRow("below the floor") << "< 0.01%" << "0.01%" << false;
    QTest::newRow("empty stored") << "" << "1/1" << false;
}

void TestWhatIf::probabilityTextsAcrossLocales()
{
    QFETCH(QString, stored);
    QFETCH(QString, current);
    QFETCH(bool, same);
    QCOMPARE(recheck::sameProbabilityText(stored, current), same);
}

QTEST_GUILESS_MAIN(TestWhatIf)
#include "tst_whatif.moc"
