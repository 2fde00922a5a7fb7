#pragma once

#include "engine/entry/testresult.h"
#include "engine/identification/calcidtable.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <vector>

class IdSession;
class TestEntry;
struct SystemData;

// Questions a laboratory asks of an identification, answered with the
// program's own calculation: what if one result was misread, and what would
// an additional test tell.
namespace whatif {

// The organism a ranking puts first, with its share of the ranked ones as
// the table shows it; no organism when nothing was ranked.
struct TopChoice
{
    int organism = -1;
    QString name;
    QString share;

    bool operator==(const TopChoice &other) const { return organism == other.organism; }
};

// The ranking of a profile given as one result per strip test.
std::vector<RankedOrganism> rankResults(const std::vector<TestResult> &results, const SystemData &data);
TopChoice topOf(const std::vector<RankedOrganism> &ranked, const SystemData &data,
                const QLocale &locale = QLocale());

// One strip test read the other way, or read as indeterminate.
struct Misreading
{
    int test = 0; // from 0
    QString code;
    TestResult result = TestResult::Positive;   // "+" or "-"
    TestResult opposite = TestResult::Negative; // "-" or "+"
    TopChoice asOpposite;
    TopChoice asIndeterminate;
    // TopChanges: one of the two readings puts another organism first.
    // NoIdentification: otherwise, one of them leaves no organism ranked.
    enum Effect { SameTop, TopChanges, NoIdentification };
    Effect effect = SameTop;
};

// Every strip test whose result is "+" or "-": the top organism when that
// one result is read the other way and when it is read as "?". The tests
// whose single misreading changes the top organism come first, then those
// whose misreading leaves no organism, each group in strip order.
std::vector<Misreading> robustness(const TestEntry &entry, const SystemData &data, const QLocale &locale = QLocale());

// One additional test shown in the table: the top organism if the test
// came out positive, and if it came out negative. Every organism of the
// system is ranked again with the test's result, except those excluded from
// the additional tests in the table; an organism without data for the test
// counts as positive in half its strains, so it keeps the same share of its
// likelihood under either outcome as every other organism does.
struct Outcome
{
    int extraTest = 0; // from 0
    QString name;
    TopChoice ifPositive;
    TopChoice ifNegative;
};

std::vector<Outcome> additionalTestOutcomes(const IdSession &session, const QLocale &locale = QLocale());

} // namespace whatif
