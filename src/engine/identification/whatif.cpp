#include "whatif.h"

#include "entry/testentry.h"
#include "idsession.h"
#include "systemdata/systemdata.h"

namespace whatif {

QStringList resultsOf(const TestEntry &entry)
{
    QStringList results;
    for (int row = 0; row < entry.rowCount(); ++row)
        results << entry.result(row);
    return results;
}

std::vector<RankedOrganism> rankResults(const QStringList &results, const SystemData &data)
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
    const QStringList results = resultsOf(entry);
    const TopChoice current = topOf(rankResults(results, data), data, locale);
    std::vector<Misreading> changing;
    std::vector<Misreading> keeping;
    for (int t = 0; t < results.size(); ++t) {
        const QString &result = results.at(t);
        if (result != QLatin1String("+") && result != QLatin1String("-"))
            continue;
        Misreading misreading;
        misreading.test = t;
        misreading.code = entry.code(t);
        misreading.result = result;
        misreading.opposite = result == QLatin1String("+") ? QStringLiteral("-") : QStringLiteral("+");
        QStringList changed = results;
        changed[t] = misreading.opposite;
        misreading.asOpposite = topOf(rankResults(changed, data), data, locale);
        changed[t] = QStringLiteral("?");
        misreading.asIndeterminate = topOf(rankResults(changed, data), data, locale);
        misreading.changesTop = !(misreading.asOpposite == current) || !(misreading.asIndeterminate == current);
        (misreading.changesTop ? changing : keeping).push_back(misreading);
    }
    changing.insert(changing.end(), keeping.begin(), keeping.end());
    return changing;
}

std::vector<Outcome> additionalTestOutcomes(const IdSession &session, const QLocale &locale)
{
    std::vector<Outcome> outcomes;
    const SystemData &data = session.data();
    const CalcResult &result = session.lastResult();
    const int strip = data.stripTestCount();
    for (const int extra : result.chosenExtraTests) {
        Outcome outcome;
        outcome.extraTest = extra;
        outcome.name = data.extraTests[size_t(extra)].name;
        for (const bool positive : {true, false}) {
            // Only the organisms included in the additional tests take part.
            std::vector<RankedOrganism> ranked;
            for (int position = 0; position < int(result.ranked.size()); ++position) {
                if (!session.table().cell(position + 1, IdTable::AdditionalTestsRow).contains(QStringLiteral("Yes")))
                    continue;
                RankedOrganism r = result.ranked[size_t(position)];
                const float p = data.probability(r.organism, strip + extra);
                // A test without data for an organism says nothing about it.
                if (p >= 0.0f)
                    r.likelihood *= positive ? double(p) : 1.0 - double(p);
                ranked.push_back(r);
            }
            std::vector<double> likelihoods;
            std::vector<int> organisms;
            for (const RankedOrganism &r : ranked) {
                likelihoods.push_back(r.likelihood);
                organisms.push_back(r.organism);
            }
            std::vector<RankedOrganism> reranked = rankOrganisms(likelihoods, int(likelihoods.size()));
            for (RankedOrganism &r : reranked)
                r.organism = organisms[size_t(r.organism)];
            (positive ? outcome.ifPositive : outcome.ifNegative) = topOf(reranked, data, locale);
        }
        outcomes.push_back(outcome);
    }
    return outcomes;
}

} // namespace whatif
