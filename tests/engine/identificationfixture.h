#pragma once

// Tiny in-memory systems for the entry and identification tests: a strip of
// a few tests, a few organisms with probabilities in thousandths as the
// data files store them.

#include "engine/config/systemconfig.h"
#include "engine/entry/testentry.h"
#include "engine/identification/idtable.h"
#include "engine/systemdata/systemdata.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace idfixture {

inline SystemRow systemRow(const QString &id, int numTests, int maxNulls)
{
    SystemRow row;
    row.id = id;
    row.numTests = numTests;
    row.numDigits = digitsForTests(numTests);
    row.maxNulls = maxNulls;
    row.title = QStringLiteral("Test system ") + id;
    return row;
}

// Codes T1, T2 ... unless given.
inline std::vector<TestInfo> stripTests(int count, const QStringList &codes = {})
{
    std::vector<TestInfo> tests;
    for (int i = 0; i < count; ++i) {
        const QString code = i < codes.size() ? codes.at(i) : QStringLiteral("T%1").arg(i + 1);
        tests.push_back({code, QStringLiteral("Test %1").arg(i + 1)});
    }
    return tests;
}

// An entry as a newly chosen system leaves it: every result "-", code zeros.
inline TestEntry freshEntry(int numTests, int maxNulls, const QStringList &codes = {})
{
    TestEntry entry;
    entry.reset(systemRow(QStringLiteral("TST"), numTests, maxNulls), stripTests(numTests, codes));
    entry.resetCode();
    return entry;
}

inline QString resultsOf(const TestEntry &entry)
{
    return resultsText(entry.results());
}

// Types the results from the first test, as the user would; the tests
// after them keep theirs.
inline bool enterResults(TestEntry *entry, const QString &results)
{
    entry->setCurrentRow(0);
    for (const QChar sign : results) {
        const std::optional<TestResult> result = resultFromSign(sign);
        if (!result || entry->typeResult(*result).refused)
            return false;
    }
    return resultsOf(*entry).startsWith(results);
}

struct Organism
{
    QString name;
    // Strip tests, then additional tests; -1: no data. Values not given are
    // 500, which neither separates two organisms nor speaks against one.
    std::vector<int> thousandths;
    int comment = 0;
    quint8 humanFlag = 1;
};

inline SystemData systemData(const std::vector<TestInfo> &tests, int extraCount,
                             const std::vector<Organism> &organisms, const QStringList &comments = {})
{
    SystemData data;
    data.tests = tests;
    for (int a = 1; a <= extraCount; ++a)
        data.extraTests.push_back({QStringLiteral("X%1").arg(a), QStringLiteral("Extra %1").arg(a)});
    data.comments = comments;
    int number = 0;
    for (const Organism &o : organisms) {
        OrganismRow row;
        row.number = ++number;
        row.name = o.name;
        row.commentNumber = o.comment;
        row.humanFlag = o.humanFlag;
        data.organisms.push_back(row);
        for (int t = 0; t < data.testCount(); ++t) {
            const int stored = t < int(o.thousandths.size()) ? o.thousandths[size_t(t)] : 500;
            // As the probabilities file is read: thousandths over 1000, to single precision.
            data.probabilities.push_back(static_cast<float>(stored / 1000.0));
        }
    }
    return data;
}

// The texts of one row in the organism columns 1 to 5.
inline QStringList organismRow(const IdTable &table, int row)
{
    QStringList texts;
    for (int column = 1; column < IdTable::ColumnCount; ++column)
        texts << table.cell(column, row);
    return texts;
}

inline QStringList captionRows(const IdTable &table, int first, int last)
{
    QStringList texts;
    for (int row = first; row <= last; ++row)
        texts << table.cell(0, row);
    return texts;
}

} // namespace idfixture
