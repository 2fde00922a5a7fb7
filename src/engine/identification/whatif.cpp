/*
 * Answers what-if questions by running the likelihood ranking again on changed inputs. rankResults
 * scores every organism for a result vector, and topOf reduces a ranking to its first organism and
 * that organism's percentage of the summed likelihoods. robustness reruns this for each readable
 * strip test, once with the result flipped and once with it blanked. additionalTestOutcomes reuses
 * the entry's strip likelihoods and multiplies in each chosen extra test's probability for a
 * positive and for a negative outcome.
 */
#include "engine/identification/whatif.h"

#include "engine/entry/testentry.h"
#include "engine/identification/idsession.h"
#include "engine/systemdata/systemdata.h"

namespace whatif {

std::vector<RankedOrganism> rankResults(const std::vector<TestResult> &results, const SystemData &data)
{
    std::vector<double> likelihoods(size_t(data.organismCount()));
    for (int o = 0; o < data.organismCount(); ++o)
        likelihoods[size_t(o)] = organismLikelihood(results, data, o);
    return rankOrganisms(likelihoods);
}

TopChoice topOf(const std::vector<RankedOrganism> &ranked, const SystemData &data, const QLocale &locale)
{
    TopChoice top;
    if (ranked.empty())
        return top;
    // The share is taken over the ranked organisms only: likelihoods 0.6, 0.3 and 0.1 give the
    // first 60 percent, whatever the unranked ones scored.
    double total = 0.0;
    for (const RankedOrganism &r : ranked)
        total += r.likelihood;
    top.organism = ranked.front().organism;
    top.name = data.organisms[size_t(top.organism)].name;
    top.share = percentText(100.0 * ranked.front().likelihood / total, locale);
    return top;
}

std::vector<Misreading> robustness(const TestEntry &entry, const SystemData &data, const QLocale &locale)
{
    const std::vector<TestResult> &results = entry.results();
    const TopChoice current = topOf(rankResults(results, data), data, locale);
    std::vector<Misreading> changing;
    std::vector<Misreading> noId;
    std::vector<Misreading> keeping;
    for (int t = 0; t < int(results.size()); ++t) {
        const TestResult result = results[size_t(t)];
        if (result == TestResult::Indeterminate)
            continue;
        Misreading misreading;
        misreading.test = t;
        misreading.code = entry.code(t);
        misreading.result = result;
        // Any result other than Positive is read the other way as Positive.
        misreading.opposite = result == TestResult::Positive ? TestResult::Negative : TestResult::Positive;
        std::vector<TestResult> changed = results;
        changed[size_t(t)] = misreading.opposite;
        misreading.asOpposite = topOf(rankResults(changed, data), data, locale);
        // The same copy is reused: the "?" reading overwrites the opposite one, so each rerun
        // differs from the entry in exactly one test.
        changed[size_t(t)] = TestResult::Indeterminate;
        misreading.asIndeterminate = topOf(rankResults(changed, data), data, locale);
        bool changes = false;
        bool leavesNone = false;
        // TopChoice equality compares only the organism, so a changed percentage alone is not a
        // change. A change in either reading takes precedence over leaving no organism.
        for (const TopChoice &top : {misreading.asOpposite, misreading.asIndeterminate}) {
            if (top.organism >= 0 && !(top == current))
                changes = true;
            else if (top.organism < 0 && current.organism >= 0)
                leavesNone = true;
        }
        misreading.effect = changes      ? Misreading::TopChanges
                            : leavesNone ? Misreading::NoIdentification
                                         : Misreading::SameTop;
        (changes ? changing : leavesNone ? noId : keeping).push_back(misreading);
    }
    // Appending in this order gives the changing tests, then those leaving no identification, then
    // the unchanged ones, each group in strip order.
    changing.insert(changing.end(), noId.begin(), noId.end());
    changing.insert(changing.end(), keeping.begin(), keeping.end());
    return changing;
}

std::vector<Outcome> additionalTestOutcomes(const IdSession &session, const QLocale &locale)
{
    std::vector<Outcome> outcomes;
    const SystemData &data = session.data();
    const CalcResult &result = session.lastResult();
    const int strip = data.stripTestCount();

    // Every organism takes part but those the user excluded in the table:
    // one the ranking left out (below the fifth, or tied with it and later
    // in the file) may be the one a positive result fits best.
    std::vector<bool> excluded(size_t(data.organismCount()), false);
    // Table column position + 1 shows ranked entry position, so exclusion is read by rank.
    // Organisms outside the ranking are never excluded.
    for (int position = 0; position < int(result.ranked.size()); ++position) {
        if (!session.table().isIncluded(position + 1))
            excluded[size_t(result.ranked[size_t(position)].organism)] = true;
    }
    const std::vector<TestResult> &results = session.entry().results();
    std::vector<double> stripLikelihoods(size_t(data.organismCount()), 0.0);
    for (int o = 0; o < data.organismCount(); ++o) {
        // Excluded organisms keep a likelihood of 0 under every outcome.
        if (!excluded[size_t(o)])
            stripLikelihoods[size_t(o)] = organismLikelihood(results, data, o);
    }

    for (const int extra : result.chosenExtraTests) {
        Outcome outcome;
        outcome.extraTest = extra;
        outcome.name = data.extraTests[size_t(extra)].name;
        for (const bool positive : {true, false}) {
            std::vector<double> likelihoods = stripLikelihoods;
            for (int o = 0; o < data.organismCount(); ++o) {
                // Extra tests' probabilities are indexed after the strip tests, hence the offset
                // by the strip test count.
                const float p = data.probability(o, strip + extra);
                // Without data the test is as likely positive as negative
                // for the organism: half its likelihood goes to each
                // outcome, as p and 1 - p share it for the others.
                const double factor = p < 0.0f ? 0.5 : positive ? double(p) : 1.0 - double(p);
                // With p = 0.9, a positive outcome keeps 90 percent of the likelihood and a
                // negative one keeps 10 percent; with p < 0, both keep 50 percent.
                likelihoods[size_t(o)] *= factor;
            }
            (positive ? outcome.ifPositive : outcome.ifNegative) = topOf(rankOrganisms(likelihoods), data, locale);
        }
        outcomes.push_back(outcome);
    }
    return outcomes;
}

} // namespace whatif
