#include "engine/archive/archiveimport.h"

#include "engine/results/resultsexport.h"

#include <functional>

namespace archive {

namespace {

constexpr int kBatch = 5000;

} // namespace

std::vector<Entry> importEntries(const std::vector<ResultsRecord> &records, const QString &resultsPath)
{
    std::vector<Entry> entries;
    entries.reserve(records.size());
    // The ids a results file's own export gives its records.
    const std::vector<QString> ids = resultsexport::lineIdentities(records);
    // One moment, user and workstation for the whole file: finding them
    // for each record costs more than the rest of its entry.
    const Entry circumstances = newEntry(Action::Import, resultsPath);
    for (size_t i = 0; i < records.size(); ++i) {
        const ResultsRecord &record = records[i];
        Entry entry = circumstances;
        entry.id = ids[i];
        entry.record = record.wholeLineFields();
        entry.systemId = entry.recordField(SysIdField);
        entry.preferredOrganism = entry.recordField(PreferredOrganismIdField);
        entry.preferredOdds = entry.recordField(ProbabilityField);
        entry.preferredPercent = entry.recordField(PercentProbField);
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::optional<ImportOutcome> importRecords(Store &store, const std::vector<ResultsRecord> &records,
                                           const QString &resultsPath, QString *error, ImportOutcome *outcome)
{
    ImportOutcome done;
    done.records = int(records.size());
    std::vector<Entry> entries = importEntries(records, resultsPath);
    // Entries [start, end) go in, split in halves while the archive refuses
    // one of them for its content.
    std::function<bool(size_t, size_t)> add = [&](size_t start, size_t end) {
        std::vector<Entry> batch(entries.begin() + qsizetype(start), entries.begin() + qsizetype(end));
        const std::optional<Store::Added> added = store.append(batch, error);
        if (added) {
            done.added += added->added;
            done.alreadyThere += added->alreadyThere;
            return true;
        }
        if (store.failure() != Store::Failure::Content)
            return false;
        if (end - start == 1) {
            done.refused.push_back({int(start) + 1, error ? *error : QString()});
            return true;
        }
        const size_t middle = start + (end - start) / 2;
        return add(start, middle) && add(middle, end);
    };
    for (size_t start = 0; start < entries.size(); start += kBatch) {
        if (!add(start, std::min(entries.size(), start + kBatch))) {
            if (outcome)
                *outcome = done;
            return std::nullopt;
        }
    }
    if (error && !done.refused.empty())
        error->clear();
    if (outcome)
        *outcome = done;
    return done;
}

} // namespace archive
