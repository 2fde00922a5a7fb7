#pragma once

#include "engine/archive/archiveentry.h"
#include "engine/results/resultsexport.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <vector>

// A record's history, as the archive's entries tell it: the entry that
// brought it in (Append, Insert, Import) gives it its identity; a Replace
// whose record as it was is the record now makes a corrected version of it,
// a Delete a withdrawn one. Exports and live sending send each record by
// that identity, so a corrected record replaces what was sent, and a
// deleted one is never sent as final again.
namespace archive {

// Which identity holds which record: a record is found by the results file
// and its fields; equal records of one file are taken oldest first.
class Holdings
{
public:
    virtual ~Holdings() = default;
    // Takes the identity that holds `record` in `resultsPath` (else in any
    // results file, as a file saved under a new name keeps its records).
    virtual std::optional<QString> take(const QString &resultsPath, const QString &record) = 0;
    virtual void hold(const QString &resultsPath, const QString &record, const QString &identity) = 0;
};

class MemoryHoldings : public Holdings
{
public:
    std::optional<QString> take(const QString &resultsPath, const QString &record) override;
    void hold(const QString &resultsPath, const QString &record, const QString &identity) override;

private:
    QHash<QString, std::deque<QString>> m_byPathAndRecord;
    QHash<QString, std::deque<QString>> m_byRecord;
};

struct Version
{
    resultsexport::RecordVersion version;
    // The record this version sends: the one written, or the one taken
    // away (withdrawn).
    QStringList record;
    qint64 sequence = 0; // the entry that made the version
};

// The version an entry makes, with `holdings` brought up to date; nullopt
// for an entry that changes no record (Save).
std::optional<Version> versionOf(const Entry &entry, Holdings &holdings);

// Each record's current version, in the order the records came in, from
// entries given oldest first.
class History
{
public:
    void add(const Entry &entry);
    // The records, each as it stands now.
    std::vector<Version> current() const;

private:
    MemoryHoldings m_holdings;
    QHash<QString, size_t> m_index;
    std::vector<Version> m_versions;
};

} // namespace archive
