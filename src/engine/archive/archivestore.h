#pragma once

#include "engine/archive/archiveentry.h"
#include "engine/archive/archivesettings.h"

#include <QDate>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The archive's database, through Qt SQL: a SQLite file or a PostgreSQL
// database. The program makes and versions its tables itself:
//
//   corvale_archive_schema  one row: the version of these tables (1)
//   corvale_archive_head    one row: the last entry's number and hash; an
//                           appender locks it, so that entries written at
//                           once from several workstations form one chain,
//                           and a last entry removed later shows
//   corvale_archive_entry   the entries: the content texts the hash covers
//                           (see archiveentry.h), the hash, and search
//                           columns (case-folded accession number, name,
//                           organism and system, the day) with indexes
//
// Entries are only ever inserted. Every operation answers whether it
// worked; on failure `error` names the archive and what went wrong, and
// the connection is dropped, to be made again by the next operation.
namespace archive {

inline constexpr int SchemaVersion = 1;

struct Query
{
    QString accession;          // the beginning of the accession number, any case
    QString name;               // the beginning of the name, any case
    std::optional<QDate> from;  // days the entries were made (the
    std::optional<QDate> to;    // workstation's local day), both included
    QString organism;           // the beginning of the preferred organism, any case
    QString systemId;           // the system ID, any case
    std::vector<Action> actions; // empty: every action
    bool newestFirst = true;
    int limit = 0;              // 0: every entry that matches
};

struct Verification
{
    qint64 verified = 0;        // entries whose hash and link match
    bool intact = true;
    qint64 failedSequence = 0;  // the first entry that does not match
    QString problem;            // what is wrong, naming that entry
};

class Store
{
public:
    explicit Store(const Settings &settings);
    ~Store();
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    const Settings &settings() const { return m_settings; }

    // Connects and makes the tables when they are missing. Further
    // operations connect by themselves; this tells early what is wrong.
    bool open(QString *error);
    void close();
    bool isOpen() const;

    struct Added
    {
        int added = 0;
        int alreadyThere = 0; // an entry of the same id is in the archive
    };
    // Adds the entries in order, in one transaction that holds the chain's
    // head: each gets the next number and its hash, chained to the one
    // before. An entry whose id the archive holds already is left out (a
    // delivery made again). Nothing is added on failure.
    std::optional<Added> append(std::vector<Entry> &entries, QString *error);

    // The entries that match every condition given, newest first (or
    // oldest first); `each` gets them one at a time and may answer false
    // to stop. An entry whose texts cannot be read stops the search with
    // an error naming it.
    bool search(const Query &query, const std::function<bool(const Entry &)> &each, QString *error);
    std::optional<std::vector<Entry>> search(const Query &query, QString *error);
    std::optional<Entry> entry(qint64 sequence, QString *error);
    std::optional<qint64> count(QString *error);
    // Is an entry of this id in the archive?
    std::optional<bool> contains(const QString &id, QString *error);

    // Walks the chain in number order: every number from 1 on, each
    // entry's hash over its texts, each link to the entry before, the
    // search columns against the entry, and the head against the last
    // entry. Stops at the first entry that does not match. `error` is set
    // (and the result not intact) when the archive cannot be read.
    Verification verify(QString *error);

private:
    struct Statements;

    std::optional<Added> appendOnce(std::vector<Entry> &entries, QString *error);
    bool searchOnce(const Query &query, const std::function<bool(const Entry &)> &each, bool *delivered,
                    QString *error);
    Verification verifyOnce(QString *error);
    std::optional<Entry> entryOnce(qint64 sequence, QString *error);
    void rollback();
    bool ensureOpen(QString *error);
    bool fail(const QString &what, const QString &detail, QString *error);
    bool createTables(QString *error);
    bool isPostgresql() const { return m_settings.driver == Settings::Driver::Postgresql; }

    Settings m_settings;
    QString m_connection;
    bool m_open = false;
    std::unique_ptr<Statements> m_statements;
};

} // namespace archive
