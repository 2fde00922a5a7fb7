#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// The laboratory archive: an entry for every record command, every Save
// and every printed report, written at that moment and never changed
// afterwards. Each entry is
// chained to the one before it by a SHA-256 over its content and the
// previous entry's hash, so that an entry changed or removed later shows.
namespace archive {

enum class Action { Append, Insert, Replace, Delete, Save, Import, ReportIssued };

// "append", "insert", "replace", "delete", "save", "import", "report
// issued": the names the archive stores and corvale-tool prints.
QString actionName(Action action);
std::optional<Action> actionFromName(const QString &name);

struct Entry
{
    // Made when the entry is made, never again: a delivery retried after a
    // lost acknowledgement finds it in the archive and adds nothing.
    QString id;
    Action action = Action::Append;
    QDateTime timeUtc;         // to the millisecond
    int utcOffsetSeconds = 0;  // of the workstation's local time then
    QString userName;
    QString workstation;
    QString resultsPath;       // the results file the command acted on

    // The record the command wrote (Append, Insert, Replace), took away
    // (Delete) or brought in (Import); a report issued: the details and
    // identification it printed, as a record. Its fields in file order,
    // fourteen or more; empty for none (a Save keeps none).
    QStringList record;
    // Replace and Delete: the record as it was; empty otherwise.
    QStringList previousRecord;

    // The identification on show (none for a Save).
    QString systemId;
    QString dataDigest;        // SHA-256 of the system's four data files, hex
    QString testResults;       // "+", "-" or "?" per strip test, in strip order
    QString additionalTests;   // "Y" or "N" per organism column: in the additional tests
    QString preferredOrganism;
    QString preferredOdds;
    QString preferredPercent;
    QString topOrganism;       // ranked first
    // The report's input (report/reportjson): what Print would print at a
    // record command, what was printed for a report issued; empty for none.
    // A report issued's number is the entry's id.
    QByteArray report;

    // Save: the results file as written.
    QString savedFileDigest;   // SHA-256, hex
    int savedRecords = 0;

    // Given by the archive when the entry is added.
    qint64 sequence = 0;
    QString previousHash;
    QString hash;
    // Read back with texts its hash does not match: changed after it was
    // written. Such an entry is never recalled or printed.
    bool altered = false;

    // Given by the archive when the entry is read: why it does not verify
    // (its hash, its links to the entries beside it, its place in the
    // chain), empty when it does. Not part of the content.
    QString problem;

    bool verifies() const { return problem.isEmpty(); }
    // The record's field, empty when there is none.
    QString recordField(int field) const { return record.value(field); }
    // The day of the workstation's local time when the entry was made.
    QDate localDay() const;
};

// The entry in words for a message: "the append entry made 2026-03-01
// 10:00:00 for accession U-100, Smith, Jane" (the time at the workstation).
QString entryLabel(const Entry &entry);

// A new entry's identity and circumstances: a fresh id, now (UTC and the
// local offset), the login name and the workstation.
Entry newEntry(Action action, const QString &resultsPath);

// The entry's stored texts, in the order the hash takes them. The archive
// stores each as it is here and hashes what it reads back, so a text changed
// in the database in any way changes the hash.
QStringList contentTexts(const Entry &entry);
inline constexpr int ContentTextCount = 22;
// Names of those texts (the columns that hold them).
const char *const *contentColumnNames();
// The entry the stored texts and hash describe; nullopt with `error` set
// when a text cannot be read (a number that is none, an unknown action).
// One whose texts the hash does not match is `altered`.
std::optional<Entry> entryFromContent(const QStringList &texts, const QString &hash, QString *error = nullptr);

// The canonical form the hash is taken over: the tag "corvale-archive-entry
// 1", then each content text as a 4-byte big-endian length and its UTF-8
// bytes. A length prefix keeps "ab"+"c" apart from "a"+"bc".
QByteArray canonicalBytes(const QStringList &texts);
// SHA-256 of the canonical form, lower-case hex (64 characters).
QString entryHash(const QStringList &texts);

// Search keys kept beside an entry, so that a search without regard to
// case still uses an index: the text trimmed and case-folded.
QString searchKey(const QString &text);
// What the archive keeps of a search key: at most SearchKeyBytes of its
// UTF-8, cut between characters, so that a long name in any script still
// fits a database index. `cut` tells whether anything was left off.
inline constexpr int SearchKeyBytes = 600;
QString storedSearchKey(const QString &text, bool *cut = nullptr);
// The smallest text greater than every text that begins with `prefix`
// (empty when there is none), for a prefix search as a range.
QString prefixEnd(const QString &prefix);

// The entry as one JSON text (the local queue keeps waiting entries so)
// and back; nullopt with `error` set for text that is not such an entry.
QByteArray toJson(const Entry &entry);
std::optional<Entry> fromJson(const QByteArray &json, QString *error = nullptr);

} // namespace archive
