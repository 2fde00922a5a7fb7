#pragma once

#include "engine/entry/testresult.h"
#include "engine/identification/whatif.h"

#include <QLocale>
#include <QString>

#include <vector>

struct SystemData;

// The data set's own quality: does each organism's most typical strip
// identify it, and which organisms can the strip not tell apart.
namespace evaluation {

struct OrganismResult
{
    int organism = 0;
    // Positive where the organism is positive half the time or more.
    std::vector<TestResult> typicalStrip;
    whatif::TopChoice top;
    double share = 0.0;   // the top organism's share, in percent
    bool identifiesAsItself = false;
};

struct Pair
{
    int first = 0;
    int second = 0;
};

struct Report
{
    std::vector<OrganismResult> organisms;
    std::vector<Pair> inseparable; // no strip test with one >= 0.8 and the other <= 0.2
    int selfAtNinety = 0;          // identify as themselves at 90 % share or more
};

Report evaluateDataSet(const SystemData &data, const QLocale &locale = QLocale());
bool separatedByStrip(const SystemData &data, int first, int second);

} // namespace evaluation
