#include "engine/results/resultsmerge.h"

#include <QHash>

#include <algorithm>

namespace resultsmerge {

namespace {

struct Counts
{
    int base = 0;
    int theirs = 0;
    int mine = 0;
    int result = 0;
    // Filled while the result is laid out.
    int mineKept = 0;    // how many of mine's copies stay
    int theirsNew = 0;   // how many of theirs' copies are added
    int mineSeen = 0;
    int theirsSeen = 0;
};

} // namespace

Outcome merge(const std::vector<ResultsRecord> &base, const std::vector<ResultsRecord> &theirs,
              const std::vector<ResultsRecord> &mine, const std::vector<ResultsRecord> &replacedHere)
{
    Outcome outcome;
    if (mine == base) {
        outcome.records = theirs;
        QHash<QByteArray, int> had;
        for (const ResultsRecord &record : mine)
            ++had[record.line()];
        for (const ResultsRecord &record : theirs) {
            auto it = had.find(record.line());
            if (it != had.end() && it.value() > 0)
                --it.value();
            else
                ++outcome.fromElsewhere;
        }
        for (auto it = had.cbegin(); it != had.cend(); ++it)
            outcome.goneElsewhere += it.value();
        return outcome;
    }
    if (theirs == base) {
        outcome.records = mine;
        return outcome;
    }

    QHash<QByteArray, Counts> counts;
    counts.reserve(qsizetype(std::max({base.size(), theirs.size(), mine.size()})));
    for (const ResultsRecord &record : base)
        ++counts[record.line()].base;
    for (const ResultsRecord &record : theirs)
        ++counts[record.line()].theirs;
    for (const ResultsRecord &record : mine)
        ++counts[record.line()].mine;
    for (Counts &c : counts) {
        c.result = std::max(c.theirs + c.mine - c.base, std::min(c.theirs, c.mine));
        c.mineKept = std::min(c.mine, c.result);
        c.theirsNew = c.result - c.mineKept;
        outcome.goneElsewhere += c.mine - c.mineKept;
        outcome.fromElsewhere += c.theirsNew;
    }

    // Mine's records that stay, in mine's order; of equal records the
    // first ones stay.
    std::vector<int> kept; // indexes into mine
    kept.reserve(mine.size());
    QHash<QByteArray, std::vector<int>> keptSlots; // line -> positions in `kept`
    for (int i = 0; i < int(mine.size()); ++i) {
        Counts &c = counts[mine[size_t(i)].line()];
        if (c.mineSeen++ < c.mineKept) {
            keptSlots[mine[size_t(i)].line()].push_back(int(kept.size()));
            kept.push_back(i);
        }
    }

    // Theirs' records in their order: the last copies of a record beyond
    // what stays of mine are new; the others stand for mine's copies and
    // are the places new records follow.
    std::vector<std::vector<int>> after(kept.size() + 1); // slot 0: the start
    int anchor = 0;
    for (int j = 0; j < int(theirs.size()); ++j) {
        const QByteArray &line = theirs[size_t(j)].line();
        Counts &c = counts[line];
        const int occurrence = c.theirsSeen++;
        const int keptInTheirs = c.theirs - c.theirsNew;
        if (occurrence >= keptInTheirs) {
            after[size_t(anchor)].push_back(j);
            continue;
        }
        const auto places = keptSlots.constFind(line);
        if (places != keptSlots.cend() && occurrence < int(places->size()))
            anchor = (*places)[size_t(occurrence)] + 1;
    }

    outcome.records.reserve(kept.size() + size_t(outcome.fromElsewhere));
    for (size_t slot = 0; slot <= kept.size(); ++slot) {
        if (slot > 0)
            outcome.records.push_back(mine[size_t(kept[slot - 1])]);
        for (const int j : after[slot])
            outcome.records.push_back(theirs[size_t(j)]);
    }

    QHash<QByteArray, int> replaced;
    for (const ResultsRecord &record : replacedHere)
        ++replaced[record.line()];
    for (auto it = replaced.cbegin(); it != replaced.cend(); ++it) {
        const auto c = counts.constFind(it.key());
        if (c != counts.cend() && c->theirs < c->base)
            outcome.changedOnBothSides += std::min(it.value(), c->base - c->theirs);
    }
    return outcome;
}

} // namespace resultsmerge
