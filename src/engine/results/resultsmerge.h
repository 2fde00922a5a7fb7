#pragma once

#include "engine/results/resultsrecord.h"

#include <QByteArray>

#include <vector>

// Three-way merge of a results file that changed on disk while it was
// open here. base: the records as last loaded or saved here; theirs: the
// records on disk now; mine: the records here now.
//
// Records are compared by their whole line and counted as a multiset, so
// two equal records appended on two workstations are two records. For
// each distinct record the result holds mine + theirs - base copies, but
// never fewer than both sides still hold (when both dropped one of two
// equal records, that was most likely the same one). So a record added
// elsewhere is kept, a record deleted elsewhere goes unless it was changed
// here (then the changed version stays), and a record replaced on both
// sides is kept in both versions.
//
// Order: the records in the order they have here; a record from elsewhere
// goes right after the record that precedes it on disk (at the start when
// none does). When nothing changed here the result is the disk's records.
namespace resultsmerge {

struct Outcome
{
    std::vector<ResultsRecord> records;
    // Records in the result that were not here: added or changed elsewhere.
    int fromElsewhere = 0;
    // Records that were here and are gone: deleted or changed elsewhere.
    int goneElsewhere = 0;
    // Records replaced here that were also changed or deleted elsewhere.
    int changedOnBothSides = 0;
};

// `replacedHere`: the records of `base` that were replaced here.
Outcome merge(const std::vector<ResultsRecord> &base, const std::vector<ResultsRecord> &theirs,
              const std::vector<ResultsRecord> &mine, const std::vector<ResultsRecord> &replacedHere = {});

} // namespace resultsmerge
