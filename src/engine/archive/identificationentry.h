#pragma once

#include "engine/archive/archiveentry.h"
#include "engine/report/reportlayout.h"
#include "engine/results/resultsrecord.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class IdSession;

// Between the identification on show and an archive entry, both ways:
// what the window hands over at a record command or a Save, and what an
// entry gives back for Recall and for printing its report again.
namespace archive {

struct EntryRequest
{
    Action action = Action::Append;
    QString resultsPath;
    // The identification on show; null for none (Delete, or no system).
    const IdSession *session = nullptr;
    QString dataDigest; // dataFilesDigest() of the system on show
    // The report Print would print now; none for Delete.
    std::optional<report::Input> report;
    // Append, Insert, Replace: the record written; Delete: the record
    // taken away; Save: the record the window would write.
    std::optional<ResultsRecord> record;
    // Replace and Delete: the record as it was.
    std::optional<ResultsRecord> previous;
    // Save: the results file as written.
    QByteArray savedFileSha256;
    int savedRecords = 0;
};

// A new entry (fresh id, now, this user and workstation) from what the
// window holds at the command.
Entry buildEntry(const EntryRequest &request);

// SHA-256 (hex) over the four data files of `systemId` in `directory`,
// each as its name and its bytes, in the order tests, organisms, comments,
// probabilities. Empty, with `error` set, when a file cannot be read.
QString dataFilesDigest(const QString &directory, const QString &systemId, QString *error = nullptr);

// What Recall needs from an entry.
struct RecallData
{
    QString systemId;
    QString dataDigest;        // compare with the data on show: changed data identify differently
    QString testResults;       // "+", "-", "?" per strip test; empty for an imported record
    QString octalCode;         // the record's code (all an imported record has)
    QString additionalTests;   // "Y"/"N" per organism column
    QString preferredOrganism;
    // The details, as the record holds them.
    QString date;
    QString accNum;
    QString name;
    QString specimen;
    QString source;
    QStringList notesLines;
};

// Nothing, with `error` saying why, for an entry without a record.
std::optional<RecallData> recallDataOf(const Entry &entry, QString *error = nullptr);

// Puts the entry's identification into `session`, whose system must be the
// entry's: each result as typed in the grid ("?" included), the
// additional tests as they were, the preferred organism. False, with
// `error` saying why, when the system differs or a result is refused (a
// "?" beyond the system's present limit); the session may then hold part.
bool restoreIdentification(IdSession &session, const RecallData &data, QString *error = nullptr);

// The report exactly as it was printed from the entry's moment; nothing,
// with `error` saying why, for an entry that keeps no report.
std::optional<report::Input> reprintInputOf(const Entry &entry, QString *error = nullptr);

} // namespace archive
