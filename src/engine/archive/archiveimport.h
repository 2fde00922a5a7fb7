#pragma once

#include "engine/archive/archivestore.h"
#include "engine/results/resultsrecord.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

// Results files brought into the archive: an entry per record, marked as
// imported (action Import), made now by this user. An imported record's
// entry id is made from the record's line and how many equal lines come
// before it in the file, so that importing the same file again, or a copy
// of it, adds nothing, and a file that has grown adds its new records.
namespace archive {

struct ImportOutcome
{
    int records = 0;
    int added = 0;
    int alreadyThere = 0;
};

std::vector<Entry> importEntries(const std::vector<ResultsRecord> &records, const QString &resultsPath);

// Writes the entries 5,000 at a time; on failure `error` says why and
// `outcome` (when given) what was added before it: importing again adds
// the rest.
std::optional<ImportOutcome> importRecords(Store &store, const std::vector<ResultsRecord> &records,
                                           const QString &resultsPath, QString *error,
                                           ImportOutcome *outcome = nullptr);

} // namespace archive
