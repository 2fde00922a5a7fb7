// Robustness, test outcomes, data-set evaluation and the archive re-check,
// on fixtures whose answers are known by construction.

#include "fixtures.h"

#include "config/profilefile.h"
#include "identification/evaluation.h"
#include "identification/idsession.h"
#include "identification/whatif.h"
#include "results/recheck.h"
#include "systemdata/systemdata.h"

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
    void recheckFindsChangedIdentifications();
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
    QCOMPARE(list[0].opposite, QStringLiteral("-"));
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
    session.setCurrentCell(1, IdTable::AdditionalTestsRow);
    session.IdTableGridDblClick();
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
    QCOMPARE(report.organisms[0].typicalStrip, QStringLiteral("+-+"));
    QVERIFY(report.organisms[0].identifiesAsItself);
    // Gamma's typical strip is Beta's too, and Beta explains it better.
    QCOMPARE(report.organisms[2].typicalStrip, QStringLiteral("-++"));
    QVERIFY(!report.organisms[2].identifiesAsItself);
    QCOMPARE(report.organisms[2].top.name, QStringLiteral("Beta"));
    QVERIFY(report.selfAtNinety <= 2);
}

void TestWhatIf::recheckFindsChangedIdentifications()
{
    QTemporaryDir dir;
    DataSetSource source = flipSource();
    QVERIFY(fixtures::writeDataFiles(dir.path(), source));
    const QString ini = fixtures::systemSection(1, 1, QStringLiteral("FL1"), QStringLiteral("FL1"), 3, 1, QStringLiteral("Flip"));
    const SystemConfig config = readSystemConfig(ProfileFile::fromText(ini));

    auto record = [](const char *sysId, const char *code, const char *organism, const char *acc) {
        QStringList fields(14, QString());
        fields[SysIdField] = QString::fromLatin1(sysId);
        fields[OctIndexField] = QString::fromLatin1(code);
        fields[PreferredOrganismIdField] = QString::fromLatin1(organism);
        fields[SpecNumField] = QString::fromLatin1(acc);
        fields[DateField] = QStringLiteral("1/2/2025");
        return ResultsRecord::fromFields(fields);
    };
    // Code 7 is +++ (Alpha); code 6 is ++- (Beta).
    const std::vector<ResultsRecord> records = {record("FL1", "7", "Alpha", "A1"), record("FL1", "6", "Beta", "A2"),
                                                record("ZZZ", "7", "Alpha", "A3")};
    recheck::Report before = recheck::recheckRecords(dir.path(), config, records, QLocale::c());
    QCOMPARE(before.rechecked, 2);
    QCOMPARE(before.findings.size(), size_t(1));
    QCOMPARE(before.findings[0].kind, recheck::Finding::UnknownSystem);
    QCOMPARE(before.findings[0].record, 3);

    // The data set changes: Beta now turns test 3 positive as often as Alpha.
    source.organisms[1].thousandths[2] = 900;
    source.organisms[1].thousandths[0] = 990;
    source.organisms[1].thousandths[1] = 990;
    QVERIFY(fixtures::writeDataFiles(dir.path(), source));
    const recheck::Report after = recheck::recheckRecords(dir.path(), config, records, QLocale::c());
    // Record 1 now identifies as Beta; record 2 still does; record 3 stays unknown.
    QCOMPARE(after.findings.size(), size_t(2));
    QCOMPARE(after.findings[1].kind, recheck::Finding::UnknownSystem);
    QCOMPARE(after.findings[0].record, 1);
    QCOMPARE(after.findings[0].stored, QStringLiteral("Alpha"));
    QCOMPARE(after.findings[0].currentTop, QStringLiteral("Beta"));
    QCOMPARE(after.findings[0].accNum, QStringLiteral("A1"));
    QCOMPARE(after.findings[0].date, QStringLiteral("1/2/2025"));
    QVERIFY(after.findings[0].currentShare.endsWith(QLatin1Char('%')));
}

QTEST_GUILESS_MAIN(TestWhatIf)
#include "tst_whatif.moc"
