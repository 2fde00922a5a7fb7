// Merging a results file that changed on disk while it was open: records
// counted as a multiset, kept in the order they have here, nothing that
// either side added or changed lost.

#include "engine/results/resultsmerge.h"

#include <QtTest>

namespace {

// One record per letter; "B'" is B replaced.
std::vector<ResultsRecord> records(const QString &letters)
{
    // Each space-separated name becomes a record with only NameField set. Records built from the
    // same name are therefore alike, which the rows with two X records rely on.
    std::vector<ResultsRecord> result;
    for (const QString &name : letters.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QStringList fields(ResultsFieldCount, QString());
        fields[NameField] = name;
        result.push_back(ResultsRecord::fromFields(fields));
    }
    return result;
}

// Turns records back into space-separated names, so an outcome can be compared with one string.
QString letters(const std::vector<ResultsRecord> &list)
{
    QStringList names;
    for (const ResultsRecord &record : list)
        names << record.field(NameField);
    return names.join(QLatin1Char(' '));
}

} // namespace

// Each row merges `theirs` and `mine`, both taken from `base`, and checks the order of the result
// and three counters.
class TestResultsMerge : public QObject
{
    Q_OBJECT

private slots:
    void merge_data();
    void merge();
    void bigFileMergesEveryRecord();
};

void TestResultsMerge::merge_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("theirs");
    QTest::addColumn<QString>("mine");
    QTest::addColumn<QString>("replaced"); // base records replaced here
    QTest::addColumn<QString>("merged");
    // fromElsewhere counts records only the other side added or replaced; goneElsewhere counts
    // records deleted there and kept here; bothSides counts base records changed on both sides.
    QTest::addColumn<int>("fromElsewhere");
    QTest::addColumn<int>("goneElsewhere");
    QTest::addColumn<int>("bothSides");

    // Records added on the other side come before records added here: A B + T + M gives A B T M.
    QTest::newRow("both appended") << "A B" << "A B T" << "A B M" << "" << "A B T M" << 1 << 0 << 0;
    // Each side's X is counted on its own, as in a multiset, so two equal appends give two X
    // records.
    QTest::newRow("two equal records appended on two workstations")
        << "A" << "A X" << "A X" << "" << "A X X" << 1 << 0 << 0;
    QTest::newRow("a line added by another program, nothing changed here")
        << "A B" << "A T B" << "A B" << "" << "A T B" << 1 << 0 << 0;
    QTest::newRow("nothing changed elsewhere") << "A B" << "A B" << "B A M" << "" << "B A M" << 0 << 0 << 0;
    QTest::newRow("deleted elsewhere") << "A B C" << "A C" << "A B C M" << "" << "A C M" << 0 << 1 << 0;
    // B was deleted elsewhere but replaced here, so B' is kept, and bothSides counts it once.
    QTest::newRow("deleted elsewhere, replaced here") << "A B C" << "A C" << "A B' C" << "B" << "A B' C" << 0 << 0
                                                      << 1;
    // Both replacements are kept, the other side's first: B" then B'.
    QTest::newRow("replaced differently on both sides")
        << "A B C" << "A B\" C" << "A B' C" << "B" << "A B\" B' C" << 1 << 0 << 1;
    QTest::newRow("replaced alike on both sides") << "A B C" << "A B' C" << "A B' C" << "B" << "A B' B' C" << 1
                                                  << 0 << 1;
    // B was deleted here but replaced elsewhere, so the other side's B' stays.
    QTest::newRow("deleted here, replaced elsewhere") << "A B C" << "A B' C" << "A C" << "" << "A B' C" << 1 << 0
                                                      << 0;
    QTest::newRow("deleted on both sides") << "A B C" << "A C" << "A C M" << "" << "A C M" << 0 << 0 << 0;
    QTest::newRow("one of two equal records deleted on both sides")
        << "A X X" << "A X" << "A X" << "" << "A X" << 0 << 0 << 0;
    QTest::newRow("inserted before the first elsewhere") << "A B" << "T A B" << "A B M" << "" << "T A B M" << 1 << 0
                                                         << 0;
    // T follows B in `theirs`, so it goes right after B in this side's order, A B T C, not at the
    // end.
    QTest::newRow("sorted here, appended elsewhere") << "C A B" << "C A B T" << "A B C" << "" << "A B T C" << 1 << 0
                                                     << 0;
    QTest::newRow("sorted elsewhere, nothing changed here") << "C A B" << "A B C" << "C A B" << "" << "A B C" << 0
                                                            << 0 << 0;
    // Both base records were deleted elsewhere, so only M, added here, is left.
    QTest::newRow("file emptied elsewhere") << "A B" << "" << "A B M" << "" << "M" << 0 << 2 << 0;
    QTest::newRow("new file made elsewhere meanwhile") << "" << "T U" << "M" << "" << "T U M" << 2 << 0 << 0;
}

void TestResultsMerge::merge()
{
    QFETCH(QString, base);
    QFETCH(QString, theirs);
    QFETCH(QString, mine);
    QFETCH(QString, replaced);
    QFETCH(QString, merged);
    QFETCH(int, fromElsewhere);
    QFETCH(int, goneElsewhere);
    QFETCH(int, bothSides);
    // The fourth argument lists the base records replaced here. The big test further down uses the
    // call without it.
    const resultsmerge::Outcome outcome =
        resultsmerge::merge(records(base), records(theirs), records(mine), records(replaced));
    QCOMPARE(letters(outcome.records), merged);
    QCOMPARE(outcome.fromElsewhere, fromElsewhere);
    QCOMPARE(outcome.goneElsewhere, goneElsewhere);
    QCOMPARE(outcome.changedOnBothSides, bothSides);
}

void TestResultsMerge::bigFileMergesEveryRecord()
{
    // 20,000 records; elsewhere 500 appended and every 100th deleted, here
    // 700 appended and the whole file sorted backwards.
    std::vector<ResultsRecord> base;
    auto record = [](const QString &name) {
        QStringList fields(ResultsFieldCount, QString());
        fields[NameField] = name;
        return ResultsRecord::fromFields(fields);
    };
    for (int i = 0; i < 20000; ++i)
        base.push_back(record(QStringLiteral("b%1").arg(i)));
    std::vector<ResultsRecord> theirs;
    for (int i = 0; i < 20000; ++i) {
        // Every 100th record is deleted elsewhere: i = 0, 100, …, 19900, which is 200 records.
        if (i % 100 != 0)
            theirs.push_back(base[size_t(i)]);
    }
    for (int i = 0; i < 500; ++i)
        theirs.push_back(record(QStringLiteral("t%1").arg(i)));
    std::vector<ResultsRecord> mine(base.rbegin(), base.rend());
    for (int i = 0; i < 700; ++i)
        mine.push_back(record(QStringLiteral("m%1").arg(i)));

    const resultsmerge::Outcome outcome = resultsmerge::merge(base, theirs, mine);
    // 20000 - 200 deleted + 500 from elsewhere + 700 from here = 21000.
    QCOMPARE(int(outcome.records.size()), 20000 - 200 + 500 + 700);
    QCOMPARE(outcome.fromElsewhere, 500);
    QCOMPARE(outcome.goneElsewhere, 200);
    QSet<QString> names;
    for (const ResultsRecord &r : outcome.records)
        names.insert(r.field(NameField));
    // All names are distinct, so a set as large as the result shows no record came out twice.
    QCOMPARE(int(names.size()), int(outcome.records.size()));
    QVERIFY(names.contains(QStringLiteral("t499")) && names.contains(QStringLiteral("m699")));
    // b100 was deleted elsewhere (100 % 100 == 0) and is gone; b101 stays.
    QVERIFY(!names.contains(QStringLiteral("b100")) && names.contains(QStringLiteral("b101")));
    // The order here (backwards) stands.
    QCOMPARE(outcome.records.front().field(NameField), QStringLiteral("b19999"));
}

QTEST_GUILESS_MAIN(TestResultsMerge)
#include "tst_resultsmerge.moc"
