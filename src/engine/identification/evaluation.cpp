/*
 * For each organism of the data set this builds its most typical strip, ranks every organism for
 * that strip with whatif::rankResults and records the top choice and the top's percent share,
 * counting organisms that come out as themselves at a share of 90 or more. It then tests every
 * unordered pair of organisms for a strip test that separates them and lists the pairs that none
 * does.
 */
#include "engine/identification/evaluation.h"

#include "engine/identification/calcidtable.h"
#include "engine/systemdata/systemdata.h"

namespace evaluation {

bool separatedByStrip(const SystemData &data, int first, int second)
{
    for (int t = 0; t < data.stripTestCount(); ++t) {
        if (separates(data.probability(first, t), data.probability(second, t)))
            return true;
    }
    return false;
}

Report evaluateDataSet(const SystemData &data, const QLocale &locale)
{
    Report report;
    for (int o = 0; o < data.organismCount(); ++o) {
        OrganismResult result;
        result.organism = o;
        for (int t = 0; t < data.stripTestCount(); ++t) {
            // A probability of exactly 0.5 counts as positive.
            result.typicalStrip.push_back(double(data.probability(o, t)) >= 0.5 ? TestResult::Positive
                                                                                 : TestResult::Negative);
        }
        const std::vector<RankedOrganism> ranked = whatif::rankResults(result.typicalStrip, data);
        result.top = whatif::topOf(ranked, data, locale);
        // rankOrganisms never ranks likelihood 0, so a non-empty ranking has a positive total. An
        // empty ranking leaves share at 0. Example: ranked likelihoods 0.03 and 0.01 give 100 x
        // 0.03 / 0.04 = 75.
        if (!ranked.empty()) {
            double total = 0.0;
            for (const RankedOrganism &r : ranked)
                total += r.likelihood;
            result.share = 100.0 * ranked.front().likelihood / total;
        }
        result.identifiesAsItself = result.top.organism == o;
        if (result.identifiesAsItself && result.share >= 90.0)
            ++report.selfAtNinety;
        report.organisms.push_back(result);
    }
    for (int a = 0; a < data.organismCount(); ++a) {
        // Starting b at a + 1 visits each pair once, with first below second.
        for (int b = a + 1; b < data.organismCount(); ++b) {
            if (!separatedByStrip(data, a, b))
                report.inseparable.push_back({a, b});
        }
    }
    return report;
}

} // namespace evaluation
