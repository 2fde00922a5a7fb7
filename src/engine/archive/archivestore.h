#pragma once

#include "engine/archive/archiveentry.h"
#include "engine/archive/archivesettings.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSqlError;
class QSqlQuery;

// The archive's database, through Qt SQL: a SQLite file or a PostgreSQL
// database. The program makes and versions its tables itself:
//
//   corvale_archive_schema  one row: the version of these tables (2) and
//                           the archive's identity, a UUID made with them
//   corvale_archive_head    one row: the last entry's number and hash; an
//                           appender locks it, so that entries written at
//                           once from several workstations form one chain,
//                           and a last entry removed later shows
//   corvale_archive_entry   the entries: the content texts the hash covers
//                           (see archiveentry.h), the hash, and search
//                           columns (case-folded accession number, name,
//                           organism and system, cut to SearchKeyBytes, the
//                           day) with indexes
//
// On PostgreSQL the tables belong to the database's owner; the program,
// as a member of the role corvale_workstation, reads them and appends only
// through the function corvale_archive_append (after corvale_archive_lock
// has locked the head), and triggers refuse every other change to the
// entries and the head, also to the owner, unless the owner has set
// corvale.maintenance for the transaction. PostgreSQL's text holds no NUL
// character: there a NUL is kept as U+FFFF "0" and a U+FFFF as two, and
// read back as it was (the hash covers the texts as they were).
//
// Entries are only ever inserted. Every operation answers whether it
// worked; on failure `error` names the archive and what went wrong, and
// failure() says of what kind.
namespace archive {

inline constexpr int SchemaVersion = 2;
// The PostgreSQL role whose members append and read (archive init makes it).
inline constexpr char WorkstationRole[] = "corvale_workstation";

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

// The archive's identity and its last entry, as read at one moment.
struct Head
{
    QString archiveId;
    qint64 sequence = 0; // 0: no entry yet
    QString hash;
};

struct Verification
{
    qint64 verified = 0;        // entries from 1 on whose hash and links match
    bool intact = true;
    qint64 failedSequence = 0;  // the first entry of the chain that does not match
    QString problem;            // the first thing wrong
    QStringList problems;       // everything found wrong, the first first
    Head head;                  // the head the walk went to
};

class Store
{
public:
    // How an operation failed.
    enum class Failure {
        None,
        Unreachable, // no connection, or it was lost
        Busy,        // another program held the archive for longer than the patience
        Content,     // the archive refused an entry for what it holds
        Other,       // anything else (a permission, a damaged file, tables of a newer version)
    };
    // How long an operation waits for another program that holds the
    // archive (a SQLite file locked, PostgreSQL's head row locked).
    static constexpr int DefaultPatienceMilliseconds = 60000;

    explicit Store(const Settings &settings);
    ~Store();
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    const Settings &settings() const { return m_settings; }
    // Asked while waiting for the archive: true ends the wait at once (the
    // operation fails as Busy). From any thread.
    void setInterruption(std::function<bool()> interrupted) { m_interrupted = std::move(interrupted); }
    void setPatience(int milliseconds) { m_patienceMilliseconds = milliseconds; }
    Failure failure() const { return m_failure; }

    // Connects and makes the tables when they are missing (or brings those
    // of version 1 up to date). Further operations connect by themselves;
    // this tells early what is wrong.
    bool open(QString *error);
    void close();
    bool isOpen() const;

    // corvale-tool archive init: as open, and on PostgreSQL, run by the
    // database's owner, also makes the functions and triggers again, the
    // role corvale_workstation and its rights. `done` says what was done.
    bool initialise(QStringList *done, QString *error);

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
    // to stop. Each comes with its problem set when it does not verify by
    // itself (its hash, the links to the entries beside it, a number
    // outside 1..head); such an entry is listed, not used. An entry whose
    // texts cannot be read stops the search with an error naming it.
    bool search(const Query &query, const std::function<bool(const Entry &)> &each, QString *error);
    std::optional<std::vector<Entry>> search(const Query &query, QString *error);
    std::optional<Entry> entry(qint64 sequence, QString *error);
    std::optional<qint64> count(QString *error);
    // Is an entry of this id in the archive?
    std::optional<bool> contains(const QString &id, QString *error);
    // The archive's identity and last entry.
    std::optional<Head> head(QString *error);

    // Checks everything: exactly one head row; every row numbered within
    // 1..head, as many rows as the head says; every number from 1 on, each
    // entry's hash over its texts, each link to the entry before, the
    // search columns against the entry, and the head against the last
    // entry. The walk stops at the first entry that does not match. `error`
    // is set (and the result not intact) when the archive cannot be read.
    Verification verify(QString *error);

private:
    struct Statements;

    // Runs the operation until it works, fails for good, or has waited
    // out the patience for an archive another program holds; a lost
    // connection is made again once. `mayRetry` false stops any retry.
    bool patiently(const std::function<bool()> &operation, const std::function<bool()> &mayRetry = {});
    std::optional<Added> appendOnce(std::vector<Entry> &entries, QString *error);
    bool searchOnce(const Query &query, const std::function<bool(const Entry &)> &each, bool *delivered,
                    QString *error);
    Verification verifyOnce(QString *error);
    std::optional<Head> headOnce(QString *error);
    // An entry as the columns of entrySelect() give it, its problem set.
    std::optional<Entry> readRow(const QSqlQuery &select, QString *why) const;
    bool prepareStatements(QString *error);
    void rollback();
    bool ensureOpen(QString *error);
    bool fail(const QString &what, const QSqlError &sqlError, QString *error);
    bool fail(const QString &what, const QString &detail, QString *error, Failure failure = Failure::Other);
    bool createTables(QString *error);
    bool setUpPostgresql(QString *error);
    bool isPostgresql() const { return m_settings.driver == Settings::Driver::Postgresql; }
    QString stored(const QString &text) const;
    QString unstored(const QString &text) const;
    bool interrupted() const { return m_interrupted && m_interrupted(); }

    Settings m_settings;
    QString m_connection;
    bool m_open = false;
    QString m_schema; // PostgreSQL: the schema of the tables, quoted
    std::unique_ptr<Statements> m_statements;
    std::function<bool()> m_interrupted;
    int m_patienceMilliseconds = DefaultPatienceMilliseconds;
    Failure m_failure = Failure::None;
};

} // namespace archive
