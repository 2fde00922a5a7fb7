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
    // Records the archive refuses for what they hold: left out, the others
    // added.
    struct Refused
    {
        int record = 0; // its place in the file, from 1
        QString reason;
    };
    std::vector<Refused> refused;
};

std::vector<Entry> importEntries(const std::vector<ResultsRecord> &records, const QString &resultsPath);

// Writes the entries 5,000 at a time. A batch the archive refuses for
// what an entry holds is split until that entry is found; it is named in
// the outcome and the rest go in. On any other failure `error` says why
// and `outcome` (when given) what was added before it: importing again
// adds the rest.
std::optional<ImportOutcome> importRecords(Store &store, const std::vector<ResultsRecord> &records,
                                           const QString &resultsPath, QString *error,
                                           ImportOutcome *outcome = nullptr);

} // namespace archive
