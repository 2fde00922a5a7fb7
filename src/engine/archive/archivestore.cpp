/*
 * Keeps an append-only, hash-chained archive of entries in SQLite or PostgreSQL over one named Qt
 * connection per Store. Each entry gets the next number, holds the hash of the entry before as its
 * last content text and carries its own hash over that content; a one-row head table records the
 * last number and hash. appendOnce extends chain and head in one transaction, appenders taking
 * turns through the head's lock, and on PostgreSQL a definer-rights function and guard triggers
 * are the only way in. Reads join each row to the head and its neighbours so readRow can say
 * whether it verifies, verifyOnce walks the whole chain, and patiently retries busy failures and
 * reconnects once after a dropped connection.
 */
#include "engine/archive/archivestore.h"

#include "engine/results/resultsrecord.h"
#include "engine/shared/platform.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>
#include <QVariant>

#include <algorithm>
#include <array>

namespace archive {

namespace {

// Table and function names, used as they are on SQLite and prefixed by the connection's current
// schema on PostgreSQL; the three functions exist only on PostgreSQL.
const QString kEntryTable = QStringLiteral("corvale_archive_entry");
const QString kHeadTable = QStringLiteral("corvale_archive_head");
const QString kSchemaTable = QStringLiteral("corvale_archive_schema");
const QString kLockFunction = QStringLiteral("corvale_archive_lock");
const QString kAppendFunction = QStringLiteral("corvale_archive_append");
const QString kGuardFunction = QStringLiteral("corvale_archive_guard");

// Any number, as long as it stays the same: every program making the
// tables at once takes this lock first.
constexpr qint64 kCreateLockKey = 0x436f7276616c65; // "Corvale"

// Read in slices, so that a long walk holds no lock for long.
constexpr int kVerifySlice = 5000;

// On SQLite a batch of fewer than 50 entries skips the id look-up and relies on the insert's ON
// CONFLICT; larger batches are looked up 500 ids per statement.
constexpr size_t kLookUpFirst = 50;
constexpr size_t kLookUpSlice = 500;

// A statement waits this long for a lock before the program looks whether
// it should go on waiting (its patience, a window closing); then it tries
// again after a pause.
constexpr int kSqliteBusyMilliseconds = 200;
// PostgreSQL's lock_timeout: a statement waiting longer for a lock fails, kindOf counts that as
// Busy, and patiently tries again.
constexpr char kPostgresqlLockTimeout[] = "2s";
// The pause between two tries of a busy operation in patiently.
constexpr int kPauseMilliseconds = 25;

// The content columns that hold numbers; the rest hold text.
bool isNumberColumn(const QString &name)
{
    // Stored as integers (INTEGER on SQLite, BIGINT on PostgreSQL) and bound as numbers; the
    // append function casts them with ::bigint.
    return name == QLatin1String("seq") || name == QLatin1String("utc_offset")
           || name == QLatin1String("saved_records");
}

// Content column names in table order; seq comes first and the previous hash last, positions the
// append function, readRow and verifyOnce read by.
QStringList contentColumns()
{
    QStringList columns;
    const char *const *names = contentColumnNames();
    for (int i = 0; i < ContentTextCount; ++i)
        columns << QString::fromLatin1(names[i]);
    return columns;
}

// ("e", [seq, entry_id]) gives [e.seq, e.entry_id].
QStringList prefixed(const QString &table, const QStringList &columns)
{
    QStringList names;
    for (const QString &column : columns)
        names << table + QLatin1Char('.') + column;
    return names;
}

// The columns kept beside the content for searching; derived from it, so
// verify checks them too.
struct Keys
{
    QString day;
    QString accession;
    QString name;
    QString organism;
    QString system;

    bool operator==(const Keys &other) const
    {
        return day == other.day && accession == other.accession && name == other.name
               && organism == other.organism && system == other.system;
    }
};

// The key columns in the one order used by the tables, the SQLite insert, the append batch,
// entrySelect and readRow.
const QStringList kKeyColumns{QStringLiteral("entry_day"), QStringLiteral("accession_key"),
                              QStringLiteral("name_key"), QStringLiteral("organism_key"),
                              QStringLiteral("system_key")};

// An entry without a record falls back to its own preferredOrganism.
QString organismOf(const Entry &entry)
{
    return entry.record.isEmpty() ? entry.preferredOrganism : entry.recordField(PreferredOrganismIdField);
}

// The entry's own systemId wins; the record's field is used only when it is empty.
QString systemOf(const Entry &entry)
{
    return entry.systemId.isEmpty() ? entry.recordField(SysIdField) : entry.systemId;
}

// day is the entry's local day as YYYY-MM-DD; `key` turns each searchable field into its stored
// form, so passing searchKey instead of cutKey gives the uncut keys older archives hold.
Keys keysOf(const Entry &entry, QString (*key)(const QString &))
{
    Keys keys;
    keys.day = entry.localDay().toString(Qt::ISODate);
    keys.accession = key(entry.recordField(SpecNumField));
    keys.name = key(entry.recordField(NameField));
    keys.organism = key(organismOf(entry));
    keys.system = key(systemOf(entry));
    return keys;
}

// storedSearchKey also takes a second, defaulted argument, so its address does not fit the plain
// function pointer keysOf takes; this wrapper does.
QString cutKey(const QString &text)
{
    return storedSearchKey(text);
}

Keys keysOf(const Entry &entry)
{
    return keysOf(entry, cutKey);
}

// Archives written before keys were cut keep a long text's key whole.
bool keysMatch(const Keys &stored, const Entry &entry)
{
    return stored == keysOf(entry) || stored == keysOf(entry, searchKey);
}

// A number column's text goes in as a qint64; QString::toLongLong gives 0 for a text that is not a
// number.
QVariant bindable(bool number, const QString &text)
{
    if (number)
        return QVariant(text.toLongLong());
    // An empty text is stored as one, never as NULL.
    return QVariant(text.isNull() ? QString::fromLatin1("") : text);
}

// Prefers the database's own message, then Qt's, then a fixed text, and folds runs of whitespace
// so a message of several lines fits in one sentence.
QString sqlText(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("no reason given by the database");
    return text.simplified();
}

// Sorts a failure by what is done next: Busy and Content leave the connection open and only end
// the transaction (see fail), while Unreachable and Other close it.
Store::Failure kindOf(const QSqlError &error, bool postgresql)
{
    using Failure = Store::Failure;
    const QString code = error.nativeErrorCode();
    if (postgresql) {
        if (error.type() == QSqlError::ConnectionError)
            return Failure::Unreachable;
        // No SQLSTATE: the connection itself failed.
        if (code.isEmpty() || code.startsWith(QLatin1String("08")) || code.startsWith(QLatin1String("57P")))
            return Failure::Unreachable;
        if (code == QLatin1String("55P03") || code == QLatin1String("57014") || code == QLatin1String("40001")
            || code == QLatin1String("40P01"))
            return Failure::Busy;
        // Data exceptions, integrity constraints, program limits (an index
        // row too large): what the entry holds.
        if (code.startsWith(QLatin1String("22")) || code.startsWith(QLatin1String("23"))
            || code.startsWith(QLatin1String("54")))
            return Failure::Content;
        return Failure::Other;
    }
    // Qt's SQLite driver calls every failed step a connection error: the
    // code tells what it was.
    bool ok = false;
    // SQLite's extended codes keep the primary code in the low byte: 2067 & 0xFF = 19, a
    // constraint failure, so it is counted as Content.
    const int primary = code.toInt(&ok) & 0xFF;
    // A code that is not a number: only the error's type is left to go by.
    if (!ok)
        return error.type() == QSqlError::ConnectionError ? Failure::Unreachable : Failure::Other;
    switch (primary) {
    case 5:  // SQLITE_BUSY
    case 6:  // SQLITE_LOCKED
        return Failure::Busy;
    case 18: // SQLITE_TOOBIG
    case 19: // SQLITE_CONSTRAINT
    case 20: // SQLITE_MISMATCH
        return Failure::Content;
    case 14: // SQLITE_CANTOPEN
        return Failure::Unreachable;
    default:
        return error.type() == QSqlError::ConnectionError ? Failure::Unreachable : Failure::Other;
    }
}

// U+FFFF, a noncharacter, is the escape stored() uses on PostgreSQL, whose text type cannot hold a
// NUL.
const QChar kEscape(char16_t(0xFFFF));

// Why an entry read from the archive does not verify by itself, from what
// the row and its neighbours hold; empty when it does.
struct Surroundings
{
    // Each *Present flag tells a LEFT JOIN that found its row from one that found none, which the
    // hash texts cannot tell: a missing row reads as an empty text.
    bool headPresent = false;
    qint64 headSeq = 0;
    QString headHash;
    bool previousPresent = false;
    QString previousStoredHash; // the entry before's entry_hash
    bool nextPresent = false;
    QString nextLink;           // the entry after's previous_hash
    // One further on each side: a single row written behind the program's
    // back, which nothing is chained to, lies between an entry and the one
    // it is chained to.
    QString twoBackStoredHash;
    QString twoAheadLink;
};

// Checks, in order, the head, the number's range, the entry's own hash, its back link, then its
// forward link or the head's hash, and last the search keys, returning the first problem. A link
// also counts when it skips one row: entry 5 whose previous hash equals entry 3's stored hash is
// chained back, with row 4 taken as written behind the program's back.
QString problemOf(const Entry &entry, const QStringList &texts, const Keys &stored, const Surroundings &around)
{
    const qint64 seq = entry.sequence;
    if (!around.headPresent)
        return QStringLiteral("The row that names the archive's last entry is missing: no entry can be verified.");
    if (seq < 1 || seq > around.headSeq) {
        return QStringLiteral("Entry %1 lies outside the archive's chain of entries 1 to %2: the program did not "
                              "write it there.")
            .arg(seq)
            .arg(around.headSeq);
    }
    if (entryHash(texts) != entry.hash)
        return QStringLiteral("Entry %1 does not match its hash: it was changed after it was written.").arg(seq);
    // Entry 1 is chained back only with an empty previous hash, the hash a new head starts with.
    const bool chainedBack = seq == 1 ? entry.previousHash.isEmpty()
                                      : (around.previousPresent && around.previousStoredHash == entry.previousHash)
                                            || (!around.twoBackStoredHash.isEmpty()
                                                && around.twoBackStoredHash == entry.previousHash);
    if (!chainedBack) {
        if (seq > 1 && !around.previousPresent)
            return QStringLiteral("Entry %1 follows a missing entry %2.").arg(seq).arg(seq - 1);
        return QStringLiteral("Entry %1 is not chained to the entry before it as that is now: one of them was "
                              "changed after they were written.")
            .arg(seq);
    }
    // The last entry must match the head's hash; any other needs a next row whose link, or the
    // link two rows ahead, is its hash.
    if (seq == around.headSeq) {
        if (entry.hash != around.headHash) {
            return QStringLiteral("Entry %1, the last, does not match the hash the archive keeps for its last "
                                  "entry.")
                .arg(seq);
        }
    } else if (!around.nextPresent) {
        return QStringLiteral("Entry %1 is followed by a missing entry %2.").arg(seq).arg(seq + 1);
    } else if (around.nextLink != entry.hash && around.twoAheadLink != entry.hash) {
        return QStringLiteral("Entry %1 is not the entry that entry %2 was chained to: one of them was changed "
                              "after they were written.")
            .arg(seq)
            .arg(seq + 1);
    }
    if (!keysMatch(stored, entry))
        return QStringLiteral("Entry %1: its search columns do not match its content.").arg(seq);
    return QString();
}

// Runs the statements in order and stops at the first one refused, giving
// its error; the caller rolls the transaction back.
bool execInOrder(const QSqlDatabase &db, const QStringList &statements, QSqlError *failed)
{
    // Each statement gets its own QSqlQuery on the same connection, so a BEGIN and COMMIT in the
    // list bracket the ones between.
    for (const QString &statement : statements) {
        QSqlQuery query(db);
        if (!query.exec(statement)) {
            *failed = query.lastError();
            return false;
        }
    }
    return true;
}

} // namespace

// Queries prepared once per connection and kept for its life; close() drops them, since they
// belong to the connection it closes.
struct Store::Statements
{
    explicit Statements(const QSqlDatabase &db) : head(db), insert(db), updateHead(db), append(db) {}
    QSqlQuery head;       // locks the head: last number, hash, highest number
    QSqlQuery insert;     // SQLite: one entry
    QSqlQuery updateHead; // SQLite
    QSqlQuery append;     // PostgreSQL: the function, a batch at a time
};

// A fresh UUID in the connection name keeps every Store on a connection of its own; nothing is
// opened until ensureOpen.
Store::Store(const Settings &settings)
    : m_settings(settings),
      m_connection(QStringLiteral("corvale-archive-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

// close() first drops the prepared queries and the handle, so no query of the connection is alive
// when removeDatabase runs.
Store::~Store()
{
    close();
    QSqlDatabase::removeDatabase(m_connection);
}

bool Store::isOpen() const
{
    return m_open;
}

// The prepared queries go first: they belong to the connection being closed.
void Store::close()
{
    m_statements.reset();
    if (QSqlDatabase::contains(m_connection)) {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    m_open = false;
}

// Records the kind for patiently and closes the connection, so the next ensureOpen connects anew.
bool Store::fail(const QString &what, const QString &detail, QString *error, Failure failure)
{
    if (error)
        *error = QStringLiteral("The archive, %1, %2: %3").arg(m_settings.describe(), what, detail);
    m_failure = failure;
    close();
    return false;
}

// The kind decides: Busy and Content only roll back, anything else closes the connection. A
// PostgreSQL privilege refusal (code 42501, also what the guard triggers raise) gets a note on the
// role the user needs.
bool Store::fail(const QString &what, const QSqlError &sqlError, QString *error)
{
    const Failure failure = kindOf(sqlError, isPostgresql());
    if (failure == Failure::Busy || failure == Failure::Content) {
        // The connection is sound: only this transaction goes.
        if (error)
            *error = QStringLiteral("The archive, %1, %2: %3").arg(m_settings.describe(), what, sqlText(sqlError));
        rollback();
        m_failure = failure;
        return false;
    }
    QString detail = sqlText(sqlError);
    if (isPostgresql() && sqlError.nativeErrorCode() == QLatin1String("42501")) {
        detail += QStringLiteral(" (the database user %1 may only read the archive and append to it as a member of "
                                 "the role %2; \"corvale-tool archive init\", run by the database's owner, makes the "
                                 "tables and that role)")
                      .arg(m_settings.user.isEmpty() ? QStringLiteral("of this login") : m_settings.user,
                           QLatin1String(WorkstationRole));
    }
    return fail(what, detail, error, failure);
}

// Changes only PostgreSQL texts holding a NUL or the escape: "a", NUL, "b" becomes "a", escape,
// "0", "b", and an escape becomes two escapes; unstored reverses it.
QString Store::stored(const QString &text) const
{
    if (!isPostgresql() || (!text.contains(QChar(0)) && !text.contains(kEscape)))
        return text;
    QString escaped;
    escaped.reserve(text.size() + 8);
    for (const QChar ch : text) {
        if (ch == QChar(0))
            escaped += kEscape, escaped += QLatin1Char('0');
        else if (ch == kEscape)
            escaped += kEscape, escaped += kEscape;
        else
            escaped += ch;
    }
    return escaped;
}

// An escape at the very end, with nothing after it, is kept as it is.
QString Store::unstored(const QString &text) const
{
    if (!isPostgresql() || !text.contains(kEscape))
        return text;
    QString plain;
    plain.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == kEscape && i + 1 < text.size()) {
            ++i;
            plain += text.at(i) == QLatin1Char('0') ? QChar(0) : text.at(i);
        } else {
            plain += text.at(i);
        }
    }
    return plain;
}

// Runs `operation` until it succeeds. A Busy failure is tried again every 25 ms until
// interrupted() or the patience deadline; a failure that closed a connection open before the try
// is tried once more, ensureOpen then connecting again; anything else gives up. `mayRetry`, when
// given, can forbid any further try, and m_failure is cleared before each try so an old kind never
// decides.
bool Store::patiently(const std::function<bool()> &operation, const std::function<bool()> &mayRetry)
{
    const QDeadlineTimer deadline(m_patienceMilliseconds);
    bool reconnected = false;
    for (;;) {
        const bool wasOpen = m_open;
        m_failure = Failure::None;
        if (operation())
            return true;
        if (mayRetry && !mayRetry())
            return false;
        if (m_failure == Failure::Busy) {
            if (interrupted() || deadline.hasExpired())
                return false;
            QThread::msleep(kPauseMilliseconds);
            continue;
        }
        // A connection the server dropped (a restart) shows only when
        // used: made again, the operation is tried once more.
        if (wasOpen && !m_open && !reconnected) {
            reconnected = true;
            continue;
        }
        return false;
    }
}

// close() first, so open always makes a new connection and checks the tables again.
bool Store::open(QString *error)
{
    close();
    return patiently([&] { return ensureOpen(error); });
}

// Picks the Qt driver, connects, sets session limits and learns the schema on PostgreSQL, then
// runs createTables; m_open is set only when all of it succeeds. A connection that cannot be made
// fails as Unreachable, so patiently does not wait on it.
bool Store::ensureOpen(QString *error)
{
    if (m_open)
        return true;
    const QString driver = isPostgresql() ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
    if (!QSqlDatabase::isDriverAvailable(driver)) {
        return fail(QStringLiteral("cannot be used"),
                    isPostgresql() ? QStringLiteral("Qt's PostgreSQL driver is not installed (Debian package "
                                                    "libqt6sql6-psql).")
                                   : QStringLiteral("Qt's SQLite driver is not installed (Debian package "
                                                    "libqt6sql6-sqlite)."),
                    error);
    }
    QSqlDatabase db = QSqlDatabase::contains(m_connection) ? QSqlDatabase::database(m_connection, false)
                                                           : QSqlDatabase::addDatabase(driver, m_connection);
    if (isPostgresql()) {
        db.setHostName(m_settings.host);
        if (m_settings.port > 0)
            db.setPort(m_settings.port);
        db.setDatabaseName(m_settings.database);
        db.setUserName(m_settings.user);
        // An unreachable server must not hold the window for long, nor a
        // network gone quiet keep a connection that is dead.
        db.setConnectOptions(QStringLiteral("connect_timeout=5;application_name=corvale;keepalives=1;"
                                            "keepalives_idle=30;keepalives_interval=10;keepalives_count=3;"
                                            "tcp_user_timeout=60000"));
    } else {
        // The folder is not made here: a missing folder fails as Unreachable.
        if (!QFileInfo(m_settings.sqlitePath).absoluteDir().exists())
            return fail(QStringLiteral("cannot be opened"), QStringLiteral("its folder does not exist."), error,
                        Failure::Unreachable);
        // Patient details: a new archive is made with its folder's group
        // and for nobody else (SQLite gives its journal the same access).
        if (!QFileInfo::exists(m_settings.sqlitePath))
            platform::closeHandle(platform::createNew(m_settings.sqlitePath));
        db.setDatabaseName(m_settings.sqlitePath);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kSqliteBusyMilliseconds));
    }
    if (!db.open())
        return fail(QStringLiteral("cannot be reached"), sqlText(db.lastError()), error, Failure::Unreachable);
    if (isPostgresql()) {
        // No statement waits for ever: a lock held elsewhere is waited for
        // in short steps (see patiently()), anything else has a limit.
        for (const QString &statement :
             {QStringLiteral("SET statement_timeout = '60s'"),
              QStringLiteral("SET lock_timeout = '%1'").arg(QLatin1String(kPostgresqlLockTimeout)),
              QStringLiteral("SET idle_in_transaction_session_timeout = '120s'")}) {
            QSqlQuery query(db);
            if (!query.exec(statement))
                return fail(QStringLiteral("cannot be used"), query.lastError(), error);
        }
        QSqlQuery schema(db);
        // quote_ident gives the schema name in the form the SQL built later (schema, dot, name)
        // needs; a NULL answer means the search_path names no schema that exists.
        if (!schema.exec(QStringLiteral("SELECT quote_ident(current_schema())")) || !schema.next()
            || schema.value(0).isNull())
            return fail(QStringLiteral("cannot be used"), QStringLiteral("the database names no schema to use."),
                        error);
        m_schema = schema.value(0).toString();
    } else {
        // The indexes of a large archive are read at random places: a
        // cache of 32 MB keeps their upper levels in memory.
        QSqlQuery(db).exec(QStringLiteral("PRAGMA cache_size = -32768"));
    }
    if (!createTables(error)) {
        close();
        return false;
    }
    m_open = true;
    return true;
}

// Reads the version from the schema table. When it is missing or older, the tables are made or
// brought up (on SQLite here, on PostgreSQL in setUpPostgresql) and the version is read again.
// After that only a version equal to SchemaVersion passes: a newer one is left alone, one below 1
// is not valid, and one still older could not be brought up.
bool Store::createTables(QString *error)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlError readError;
    auto readVersion = [&](int *version) {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("SELECT version FROM %1").arg(kSchemaTable)) || !query.next()) {
            readError = query.lastError();
            return false;
        }
        *version = query.value(0).toInt();
        return true;
    };
    int version = 0;
    const bool present = readVersion(&version);
    // A PostgreSQL user refused even the read is told so at once, rather than trying to make
    // tables it could not.
    if (!present && isPostgresql() && readError.nativeErrorCode() == QLatin1String("42501"))
        return fail(QStringLiteral("cannot be read"), readError, error);
    if (!present || version < SchemaVersion) {
        if (isPostgresql()) {
            // Made, or brought up from version 1, by the tables' owner.
            if (!setUpPostgresql(error))
                return false;
        } else {
            // On SQLite, seq INTEGER PRIMARY KEY makes seq the rowid, so rows are kept and walked
            // in number order.
            const QString columnsSql = [&] {
                QStringList columns;
                for (const QString &column : contentColumns()) {
                    if (column == QLatin1String("seq"))
                        columns << QStringLiteral("seq INTEGER PRIMARY KEY");
                    else if (column == QLatin1String("entry_id"))
                        columns << QStringLiteral("entry_id TEXT NOT NULL UNIQUE");
                    else
                        columns << QStringLiteral("%1 %2 NOT NULL")
                                       .arg(column, isNumberColumn(column) ? QStringLiteral("INTEGER")
                                                                           : QStringLiteral("TEXT"));
                }
                columns << QStringLiteral("entry_hash TEXT NOT NULL");
                for (const QString &column : kKeyColumns)
                    columns << QStringLiteral("%1 TEXT NOT NULL").arg(column);
                return columns.join(QStringLiteral(", "));
            }();
            // A new identity for the archive, used only when the schema row is made or an older
            // row has none.
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            QStringList statements;
            statements << QStringLiteral("BEGIN IMMEDIATE");
            if (version > 0) {
                // Version 1: the identity is added; the entries stay as they are.
                statements << QStringLiteral("ALTER TABLE %1 ADD COLUMN archive_id TEXT").arg(kSchemaTable)
                           << QStringLiteral("UPDATE %1 SET archive_id = '%2' WHERE archive_id IS NULL")
                                  .arg(kSchemaTable, id)
                           << QStringLiteral("UPDATE %1 SET version = %2").arg(kSchemaTable).arg(SchemaVersion);
            } else {
                statements << QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (version INTEGER NOT NULL, archive_id "
                                             "TEXT NOT NULL)")
                                  .arg(kSchemaTable)
                           << QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (id INTEGER PRIMARY KEY, last_seq INTEGER "
                                             "NOT NULL, last_hash TEXT NOT NULL)")
                                  .arg(kHeadTable)
                           << QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(kEntryTable, columnsSql);
                for (const QString &column : kKeyColumns)
                    statements << QStringLiteral("CREATE INDEX IF NOT EXISTS %1_%2 ON %1 (%2, seq)").arg(kEntryTable, column);
                // When two programs both found no tables, BEGIN IMMEDIATE makes them take turns,
                // and the second finds everything made: IF NOT EXISTS and WHERE NOT EXISTS leave
                // one schema row and one head row. The head starts at number 0 with an empty hash,
                // which entry 1 links to.
                statements << QStringLiteral("INSERT INTO %1 (version, archive_id) SELECT %2, '%3' WHERE NOT EXISTS "
                                             "(SELECT 1 FROM %1)")
                                  .arg(kSchemaTable)
                                  .arg(SchemaVersion)
                                  .arg(id)
                           << QStringLiteral("INSERT INTO %1 (id, last_seq, last_hash) SELECT 1, 0, '' WHERE NOT EXISTS "
                                             "(SELECT 1 FROM %1)")
                                  .arg(kHeadTable);
            }
            statements << QStringLiteral("COMMIT");
            for (int i = 0; i < statements.size(); ++i) {
                QSqlQuery query(db);
                if (!query.exec(statements[i]))
                    return fail(QStringLiteral("cannot make its tables"), query.lastError(), error);
                // Another program may have brought it up to date meanwhile.
                if (i == 0 && version > 0) {
                    // Read after BEGIN IMMEDIATE holds the write lock, so it sees what another
                    // program committed; the COMMIT ends a transaction that changed nothing,
                    // before the ALTER would fail on a column already there.
                    int now = 0;
                    if (readVersion(&now) && now >= SchemaVersion) {
                        QSqlQuery(db).exec(QStringLiteral("COMMIT"));
                        break;
                    }
                }
            }
        }
        if (!readVersion(&version))
            return fail(QStringLiteral("cannot be read"), QStringLiteral("its version is missing."), error);
    }
    if (version > SchemaVersion) {
        return fail(QStringLiteral("is left as it is"),
                    QStringLiteral("it was set up by a newer version of Corvale (archive version %1; this program "
                                   "knows version %2 and older).")
                        .arg(version)
                        .arg(SchemaVersion),
                    error);
    }
    if (version < 1)
        return fail(QStringLiteral("cannot be read"), QStringLiteral("its version %1 is not valid.").arg(version), error);
    if (version < SchemaVersion) {
        return fail(QStringLiteral("cannot be used"),
                    QStringLiteral("its tables are of version %1 and could not be brought up to version %2; "
                                   "\"corvale-tool archive init\", run by the database's owner, does it.")
                        .arg(version)
                        .arg(SchemaVersion),
                    error);
    }
    return true;
}

// Makes or brings up the PostgreSQL archive in one transaction under an advisory lock: tables,
// indexes, the guard, lock and append functions, rights, the schema and head rows, and the
// triggers. Each statement can run again on an archive already set up (IF NOT EXISTS, CREATE OR
// REPLACE, WHERE NOT EXISTS, DROP then CREATE), so this runs both for a new archive and for one
// being brought up.
bool Store::setUpPostgresql(QString *error)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    const QString s = m_schema + QLatin1Char('.');
    QStringList columns;
    for (const QString &column : contentColumns()) {
        if (column == QLatin1String("seq"))
            columns << QStringLiteral("seq BIGINT PRIMARY KEY");
        else if (column == QLatin1String("entry_id"))
            columns << QStringLiteral("entry_id TEXT NOT NULL UNIQUE");
        else
            columns << QStringLiteral("%1 %2 NOT NULL").arg(column, isNumberColumn(column) ? QStringLiteral("BIGINT")
                                                                                         : QStringLiteral("TEXT"));
    }
    columns << QStringLiteral("entry_hash TEXT NOT NULL");
    // The key columns compare byte by byte under COLLATE "C", so the prefix ranges searchOnce
    // builds follow code-point order whatever the database's locale.
    for (const QString &column : kKeyColumns)
        columns << QStringLiteral("%1 TEXT COLLATE \"C\" NOT NULL").arg(column);

    // The batch is a JSON array of entries, each an array of its content
    // texts, its hash and its keys, in the table's column order.
    QStringList targets = contentColumns();
    targets << QStringLiteral("entry_hash") << kKeyColumns;
    // Column i of the table is read from the JSON row as r.v->>i, numbers cast to bigint: column
    // 0, seq, becomes (r.v->>0)::bigint.
    QStringList values;
    for (int i = 0; i < targets.size(); ++i) {
        const QString value = QStringLiteral("r.v->>%1").arg(i);
        values << (isNumberColumn(targets[i]) ? QStringLiteral("(%1)::bigint").arg(value) : value);
    }
    // In a batch row the hash sits right after the content, at ContentTextCount, and the previous
    // hash is the last content text. With lag() over the batch's order, the append function checks
    // that each row's number is greater than the one before (the first's, than the head's) and
    // that its previous hash is the hash before it (the first's, the head's). Then it inserts the
    // rows and moves the head to the last: head 7 with hash H, then rows 8 (previous H, hash A)
    // and 10 (previous A) pass and leave head 10.
    const int hashIndex = ContentTextCount;
    const int previousIndex = ContentTextCount - 1;
    // Definer-rights functions run with the owner's rights, so their search_path is fixed to the
    // system catalog and the archive's schema, with pg_temp last.
    const QString searchPath = QStringLiteral("SET search_path = pg_catalog, %1, pg_temp").arg(m_schema);
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);

    QStringList statements;
    // pg_advisory_xact_lock with a fixed key makes programs setting up the same database take
    // turns, and lets go at COMMIT or ROLLBACK. The guard lets an insert into either table through
    // when the append function has set its appending flag, but an update only of the head, so
    // entries can never be changed or deleted outside maintenance. The lock function reads the
    // head FOR UPDATE, so its caller holds the head until its transaction ends.
    statements
        << QStringLiteral("BEGIN") << QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kCreateLockKey)
        << QStringLiteral("CREATE TABLE IF NOT EXISTS %1%2 (version INTEGER NOT NULL, archive_id TEXT)").arg(s, kSchemaTable)
        << QStringLiteral("ALTER TABLE %1%2 ADD COLUMN IF NOT EXISTS archive_id TEXT").arg(s, kSchemaTable)
        << QStringLiteral("CREATE TABLE IF NOT EXISTS %1%2 (id INTEGER PRIMARY KEY, last_seq BIGINT NOT NULL, "
                          "last_hash TEXT NOT NULL)")
               .arg(s, kHeadTable)
        << QStringLiteral("CREATE TABLE IF NOT EXISTS %1%2 (%3)").arg(s, kEntryTable, columns.join(QStringLiteral(", ")));
    // Each (key, seq) index serves a search on that key in number order.
    for (const QString &column : kKeyColumns)
        statements << QStringLiteral("CREATE INDEX IF NOT EXISTS %2_%3 ON %1%2 (%3, seq)").arg(s, kEntryTable, column);
    // Every change but an append through the function is refused, to the
    // owner too, unless the owner sets corvale.maintenance for the
    // transaction (the help's maintenance path).
    statements << QStringLiteral(
                      "CREATE OR REPLACE FUNCTION %1%2() RETURNS trigger LANGUAGE plpgsql AS $body$\n"
                      "BEGIN\n"
                      "  IF coalesce(current_setting('corvale.maintenance', true), '') = 'on' THEN\n"
                      "    IF TG_LEVEL = 'STATEMENT' THEN RETURN NULL; END IF;\n"
                      "    IF TG_OP = 'DELETE' THEN RETURN OLD; END IF;\n"
                      "    RETURN NEW;\n"
                      "  END IF;\n"
                      "  IF coalesce(current_setting('corvale.appending', true), '') = 'on'\n"
                      "     AND (TG_OP = 'INSERT' OR (TG_OP = 'UPDATE' AND TG_TABLE_NAME = '%3')) THEN\n"
                      "    RETURN NEW;\n"
                      "  END IF;\n"
                      "  RAISE EXCEPTION 'Corvale''s archive only takes entries through %4: % on % is refused', "
                      "TG_OP, TG_TABLE_NAME\n"
                      "    USING ERRCODE = 'insufficient_privilege',\n"
                      "          HINT = 'Maintenance by the database owner: SET LOCAL corvale.maintenance = on in a "
                      "transaction.';\n"
                      "END\n"
                      "$body$")
                      .arg(s, kGuardFunction, kHeadTable, kAppendFunction)
               << QStringLiteral("CREATE OR REPLACE FUNCTION %1%2(OUT head_seq BIGINT, OUT head_hash TEXT)\n"
                                 "LANGUAGE plpgsql SECURITY DEFINER %3 AS $body$\n"
                                 "BEGIN\n"
                                 "  SELECT h.last_seq, h.last_hash INTO head_seq, head_hash FROM %4 h WHERE h.id = 1 "
                                 "FOR UPDATE;\n"
                                 "  IF NOT FOUND THEN RAISE EXCEPTION 'the row of the last entry is missing'; END IF;\n"
                                 "END\n"
                                 "$body$")
                      .arg(s, kLockFunction, searchPath, kHeadTable)
               << QStringLiteral(
                      "CREATE OR REPLACE FUNCTION %1%2(batch TEXT) RETURNS INTEGER\n"
                      "LANGUAGE plpgsql SECURITY DEFINER %3 SET corvale.appending = 'on' AS $body$\n"
                      "DECLARE\n"
                      "  entries JSONB := batch::jsonb;\n"
                      "  head_seq BIGINT; head_hash TEXT; taken INTEGER; chained BOOLEAN;\n"
                      "  end_seq BIGINT; end_hash TEXT;\n"
                      "BEGIN\n"
                      "  SELECT h.last_seq, h.last_hash INTO head_seq, head_hash FROM %4 h WHERE h.id = 1 FOR UPDATE;\n"
                      "  IF NOT FOUND THEN RAISE EXCEPTION 'the row of the last entry is missing'; END IF;\n"
                      "  SELECT count(*), coalesce(bool_and(ok), true) INTO taken, chained FROM (\n"
                      "    SELECT (r.v->>0)::bigint > coalesce(lag((r.v->>0)::bigint) OVER (ORDER BY r.i), head_seq)\n"
                      "           AND r.v->>%6 = coalesce(lag(r.v->>%7) OVER (ORDER BY r.i), head_hash) AS ok\n"
                      "    FROM jsonb_array_elements(entries) WITH ORDINALITY AS r(v, i)) c;\n"
                      "  IF NOT chained THEN\n"
                      "    RAISE EXCEPTION 'the entries do not go on from entry % of the chain', head_seq;\n"
                      "  END IF;\n"
                      "  IF taken = 0 THEN RETURN 0; END IF;\n"
                      "  INSERT INTO %5 (%8)\n"
                      "    SELECT %9 FROM jsonb_array_elements(entries) AS r(v);\n"
                      "  end_seq := (entries->(taken - 1)->>0)::bigint;\n"
                      "  end_hash := entries->(taken - 1)->>%7;\n"
                      "  UPDATE %4 SET last_seq = end_seq, last_hash = end_hash WHERE id = 1;\n"
                      "  RETURN taken;\n"
                      "END\n"
                      "$body$")
                      .arg(s, kAppendFunction, searchPath, kHeadTable, kEntryTable)
                      .arg(previousIndex)
                      .arg(hashIndex)
                      .arg(targets.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")))
               << QStringLiteral("REVOKE ALL ON FUNCTION %1%2(), %1%3(TEXT) FROM PUBLIC").arg(s, kLockFunction, kAppendFunction)
               << QStringLiteral("REVOKE ALL ON %1%2, %1%3, %1%4 FROM PUBLIC").arg(s, kEntryTable, kHeadTable, kSchemaTable)
               << QStringLiteral("SET LOCAL corvale.maintenance = 'on'")
               << QStringLiteral("INSERT INTO %1%2 (version, archive_id) SELECT %3, '%4' WHERE NOT EXISTS (SELECT 1 FROM %1%2)")
                      .arg(s, kSchemaTable)
                      .arg(SchemaVersion)
                      .arg(id)
               << QStringLiteral("UPDATE %1%2 SET archive_id = '%3' WHERE archive_id IS NULL OR archive_id = ''")
                      .arg(s, kSchemaTable, id)
               << QStringLiteral("UPDATE %1%2 SET version = %3 WHERE version < %3").arg(s, kSchemaTable).arg(SchemaVersion)
               << QStringLiteral("INSERT INTO %1%2 (id, last_seq, last_hash) SELECT 1, 0, '' WHERE NOT EXISTS (SELECT 1 "
                                 "FROM %1%2)")
                      .arg(s, kHeadTable);
    // On an archive set up before, the triggers already stand, which is why the schema and head
    // rows above are written with maintenance set for this transaction only. The triggers are
    // dropped and made again so they use the current guard; TRUNCATE gets a trigger of its own, as
    // insert, update and delete triggers do not fire for it.
    for (const QString &table : {kEntryTable, kHeadTable}) {
        statements << QStringLiteral("DROP TRIGGER IF EXISTS %2_guard ON %1%2").arg(s, table)
                   << QStringLiteral("CREATE TRIGGER %2_guard BEFORE INSERT OR UPDATE OR DELETE ON %1%2 FOR EACH STATEMENT "
                                     "EXECUTE FUNCTION %1%3()")
                          .arg(s, table, kGuardFunction)
                   << QStringLiteral("DROP TRIGGER IF EXISTS %2_truncate_guard ON %1%2").arg(s, table)
                   << QStringLiteral("CREATE TRIGGER %2_truncate_guard BEFORE TRUNCATE ON %1%2 FOR EACH STATEMENT "
                                     "EXECUTE FUNCTION %1%3()")
                          .arg(s, table, kGuardFunction);
    }
    statements << QStringLiteral("COMMIT");
    QSqlError sqlError;
    // Any failure rolls the whole set-up back, advisory lock included; a privilege refusal means
    // the user does not own the objects, and only the owner can run this.
    if (!execInOrder(db, statements, &sqlError)) {
        rollback();
        if (sqlError.nativeErrorCode() == QLatin1String("42501")) {
            return fail(QStringLiteral("cannot be set up"),
                        QStringLiteral("%1 (its tables are missing or of an older version, and only the "
                                       "database's owner may make them: run \"corvale-tool archive init\" as "
                                       "the owner)")
                            .arg(sqlText(sqlError)),
                        error);
        }
        return fail(QStringLiteral("cannot make its tables"), sqlError, error);
    }
    return true;
}

// Opens, which on PostgreSQL already makes or brings up the tables when needed. On PostgreSQL it
// then runs the set-up again whatever the version, so functions, rights and triggers take this
// program's form. Last it makes the workstation role when missing and grants it the schema's use,
// SELECT on the three tables and EXECUTE on the two functions. `done` collects sentences for the
// user.
bool Store::initialise(QStringList *done, QString *error)
{
    close();
    if (!patiently([&] { return ensureOpen(error); }))
        return false;
    if (!isPostgresql()) {
        if (done)
            *done << QStringLiteral("The archive's tables are there (version %1).").arg(SchemaVersion);
        return true;
    }
    return patiently([&] {
        // ensureOpen again, since a second try may follow a dropped connection.
        if (!ensureOpen(error) || !setUpPostgresql(error))
            return false;
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        const QString s = m_schema + QLatin1Char('.');
        const QString role = QLatin1String(WorkstationRole);
        const QStringList statements{
            QStringLiteral("BEGIN"),
            QStringLiteral("DO $body$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = '%1') "
                           "THEN CREATE ROLE %1 NOLOGIN; END IF; END $body$")
                .arg(role),
            QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(m_schema, role),
            QStringLiteral("GRANT SELECT ON %1%2, %1%3, %1%4 TO %5").arg(s, kEntryTable, kHeadTable, kSchemaTable, role),
            QStringLiteral("GRANT EXECUTE ON FUNCTION %1%2(), %1%3(TEXT) TO %4").arg(s, kLockFunction, kAppendFunction, role),
            QStringLiteral("COMMIT")};
        QSqlError sqlError;
        if (!execInOrder(db, statements, &sqlError)) {
            rollback();
            if (sqlError.nativeErrorCode() == QLatin1String("42501")) {
                return fail(QStringLiteral("cannot be set up"),
                            QStringLiteral("%1 (making the role %2 needs the right CREATEROLE; an administrator "
                                           "may make it instead, CREATE ROLE %2 NOLOGIN, and init be run again)")
                                .arg(sqlText(sqlError), role),
                            error);
            }
            return fail(QStringLiteral("cannot be set up"), sqlError, error);
        }
        if (done) {
            *done << QStringLiteral("The archive's tables are there (version %1), with the functions %2 and %3 and "
                                    "triggers that refuse any other change to the entries and the head.")
                         .arg(SchemaVersion)
                         .arg(kLockFunction, kAppendFunction)
                  << QStringLiteral("The role %1 may read the archive and append through %2, nothing else; make "
                                    "the workstations' logins members of it (GRANT %1 TO login).")
                         .arg(role, kAppendFunction);
        }
        return true;
    });
}

// Acts only on an open connection, and its result is not looked at, so it may be called whether or
// not a transaction is open.
void Store::rollback()
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (db.isOpen())
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
}

// On PostgreSQL head calls the lock function and append the append function; on SQLite head reads
// the head row, which needs no lock of its own because BEGIN IMMEDIATE holds the write lock. ON
// CONFLICT (entry_id) DO NOTHING makes an id already there insert no row, which appendOnce reads
// as zero rows affected.
bool Store::prepareStatements(QString *error)
{
    if (m_statements)
        return true;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    // Prepared once for the connection: each statement saves a round trip
    // to the server every time.
    auto statements = std::make_unique<Statements>(db);
    bool prepared = false;
    if (isPostgresql()) {
        prepared = statements->head.prepare(
                       QStringLiteral("SELECT head_seq, head_hash FROM %1.%2()").arg(m_schema, kLockFunction))
                   && statements->append.prepare(QStringLiteral("SELECT %1.%2(?)").arg(m_schema, kAppendFunction));
    } else {
        QStringList columns = contentColumns();
        columns << QStringLiteral("entry_hash") << kKeyColumns;
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        prepared = statements->head.prepare(QStringLiteral("SELECT last_seq, last_hash FROM %1 WHERE id = 1").arg(kHeadTable))
                   && statements->insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT (entry_id) DO "
                                                                "NOTHING")
                                                     .arg(kEntryTable, columns.join(QStringLiteral(", ")),
                                                          marks.join(QStringLiteral(", "))))
                   && statements->updateHead.prepare(
                       QStringLiteral("UPDATE %1 SET last_seq = ?, last_hash = ? WHERE id = 1").arg(kHeadTable));
    }
    // The first query with an error names the cause; the half-prepared set is dropped so the next
    // call prepares all of it again.
    if (!prepared) {
        QSqlError sqlError;
        for (const QSqlQuery *query : {&statements->head, &statements->insert, &statements->updateHead, &statements->append}) {
            if (query->lastError().isValid()) {
                sqlError = query->lastError();
                break;
            }
        }
        statements.reset();
        return fail(QStringLiteral("cannot be written"), sqlError, error);
    }
    m_statements = std::move(statements);
    return true;
}

// patiently repeats the whole append; each try starts again from the entries' content, as
// appendOnce gives them new numbers and hashes or clears them.
std::optional<Store::Added> Store::append(std::vector<Entry> &entries, QString *error)
{
    std::optional<Added> added;
    patiently([&] {
        added = appendOnce(entries, error);
        return added.has_value();
    });
    return added;
}

// In one transaction: lock and read the head, note stray rows beyond it, find the ids already
// there, number and hash each new entry from the last link, write them (row by row on SQLite, one
// batch through the function on PostgreSQL), move the head and commit. Entries are changed in
// place: added ones keep their number, previous hash and hash, while those already there, and
// every entry after a failure, have them cleared.
std::optional<Store::Added> Store::appendOnce(std::vector<Entry> &entries, QString *error)
{
    if (!ensureOpen(error) || !prepareStatements(error))
        return std::nullopt;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    Statements &statements = *m_statements;
    // Nothing was added: no entry keeps a number or hash it was given.
    auto forget = [&entries] {
        for (Entry &entry : entries) {
            entry.sequence = 0;
            entry.previousHash.clear();
            entry.hash.clear();
        }
    };
    // Every failed statement ends here: fail decides by the error's kind whether the connection
    // stays, and the entries lose what they were given.
    auto abandon = [&](const QSqlQuery &query) {
        fail(QStringLiteral("cannot be written"), query.lastError(), error);
        rollback();
        forget();
        return std::nullopt;
    };
    {
        QSqlQuery begin(db);
        // BEGIN IMMEDIATE takes SQLite's write lock at once, so two appenders wait at the start
        // rather than both reading the same head.
        if (!begin.exec(isPostgresql() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE")))
            return abandon(begin);
    }
    // The head's row lock makes appenders take turns; each sees the head
    // the one before it left.
    if (!statements.head.exec())
        return abandon(statements.head);
    // The transaction is rolled back before fail closes the connection.
    if (!statements.head.next()) {
        rollback();
        fail(QStringLiteral("cannot be written"), QStringLiteral("the row of its last entry is missing."), error);
        return std::nullopt;
    }
    const qint64 headSeq = statements.head.value(0).toLongLong();
    QString lastHash = statements.head.value(1).toString();
    qint64 lastSeq = headSeq;
    // finish() lets go of the head query's result so the prepared statement can run again in the
    // next append.
    statements.head.finish();
    // A row beyond the head was not written by the program: its number is
    // passed over and nothing is chained to it, so that it never becomes a
    // link, verify names it, and no workstation is held up by it.
    QSet<qint64> taken;
    {
        QSqlQuery beyond(db);
        beyond.setForwardOnly(true);
        // At most 10000 such numbers are noted; a new entry's number skips each, so head 7 with a
        // stray row 8 gives the next entry number 9.
        beyond.prepare(QStringLiteral("SELECT seq FROM %1 WHERE seq > ? ORDER BY seq LIMIT 10000").arg(kEntryTable));
        beyond.addBindValue(headSeq);
        if (!beyond.exec())
            return abandon(beyond);
        while (beyond.next())
            taken.insert(beyond.value(0).toLongLong());
    }

    // The ids the archive holds already are looked up first, so that an
    // entry there costs no hash and no insert (on PostgreSQL always: the
    // function takes whole batches).
    QSet<QString> present;
    if (isPostgresql() && !entries.empty()) {
        // The whole batch's ids in one round trip.
        QJsonArray ids;
        for (const Entry &entry : entries)
            ids.append(stored(entry.id));
        QSqlQuery lookUp(db);
        lookUp.setForwardOnly(true);
        // The ids go as one JSON array, unpacked by the server, so the statement's text is the
        // same whatever the batch size.
        lookUp.prepare(QStringLiteral("SELECT entry_id FROM %1 WHERE entry_id IN (SELECT jsonb_array_elements_text(?::jsonb))")
                           .arg(kEntryTable));
        lookUp.addBindValue(QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact)));
        if (!lookUp.exec())
            return abandon(lookUp);
        while (lookUp.next())
            present.insert(unstored(lookUp.value(0).toString()));
    } else if (entries.size() >= kLookUpFirst) {
        // 500 ids per statement: 1200 entries take three look-ups, of 500, 500 and 200.
        for (size_t start = 0; start < entries.size(); start += kLookUpSlice) {
            const size_t end = std::min(entries.size(), start + kLookUpSlice);
            QStringList marks;
            for (size_t i = start; i < end; ++i)
                marks << QStringLiteral("?");
            QSqlQuery lookUp(db);
            lookUp.setForwardOnly(true);
            lookUp.prepare(QStringLiteral("SELECT entry_id FROM %1 WHERE entry_id IN (%2)")
                               .arg(kEntryTable, marks.join(QLatin1Char(','))));
            for (size_t i = start; i < end; ++i)
                lookUp.addBindValue(stored(entries[i].id));
            if (!lookUp.exec())
                return abandon(lookUp);
            while (lookUp.next())
                present.insert(unstored(lookUp.value(0).toString()));
        }
    }
    Added added;
    // Which content columns are numbers, worked out once for the batch.
    std::array<bool, ContentTextCount> numbers{};
    const QStringList contentNames = contentColumns();
    for (int column = 0; column < ContentTextCount; ++column)
        numbers[size_t(column)] = isNumberColumn(contentNames[column]);
    QJsonArray batch;
    for (Entry &entry : entries) {
        // Already in the archive: counted, and given no number, so the chain goes on from the same
        // last link.
        if (present.contains(entry.id)) {
            ++added.alreadyThere;
            entry.sequence = 0;
            entry.previousHash.clear();
            entry.hash.clear();
            continue;
        }
        // Numbered after the last link, past numbers taken by stray rows, and chained to the last
        // link's hash; contentTexts then includes number and link, so the hash covers both.
        entry.sequence = lastSeq + 1;
        while (taken.contains(entry.sequence))
            ++entry.sequence;
        entry.previousHash = lastHash;
        const QStringList texts = contentTexts(entry);
        entry.hash = entryHash(texts);
        const Keys keys = keysOf(entry);
        const QStringList keyTexts{keys.day, keys.accession, keys.name, keys.organism, keys.system};
        // The row's order, content then hash then keys, is the order the append function reads by
        // position; texts and keys pass through stored() so a NUL survives.
        if (isPostgresql()) {
            QJsonArray row;
            for (const QString &text : texts)
                row.append(stored(text));
            row.append(entry.hash);
            for (const QString &key : keyTexts)
                row.append(stored(key.isNull() ? QString::fromLatin1("") : key));
            batch.append(row);
        } else {
            for (int column = 0; column < ContentTextCount; ++column)
                statements.insert.addBindValue(bindable(numbers[size_t(column)], texts[column]));
            statements.insert.addBindValue(entry.hash);
            for (const QString &key : keyTexts)
                statements.insert.addBindValue(key.isNull() ? QString::fromLatin1("") : key);
            if (!statements.insert.exec())
                return abandon(statements.insert);
            const bool inserted = statements.insert.numRowsAffected() != 0;
            statements.insert.finish();
            // Nothing inserted: an entry of that id is there (a delivery
            // made again), and the chain goes on from the same head.
            if (!inserted) {
                ++added.alreadyThere;
                entry.sequence = 0;
                entry.previousHash.clear();
                entry.hash.clear();
                continue;
            }
        }
        // The same entry twice in one batch is added once.
        present.insert(entry.id);
        lastSeq = entry.sequence;
        lastHash = entry.hash;
        ++added.added;
    }
    // Nothing new: the head stays and the function is not called, but the transaction still
    // commits, which ends it and frees the head.
    if (added.added > 0) {
        if (isPostgresql()) {
            // The function checks the chain again against the head it locks and refuses a batch
            // that does not go on from it.
            statements.append.addBindValue(QString::fromUtf8(QJsonDocument(batch).toJson(QJsonDocument::Compact)));
            if (!statements.append.exec())
                return abandon(statements.append);
            statements.append.finish();
        } else {
            statements.updateHead.addBindValue(lastSeq);
            statements.updateHead.addBindValue(lastHash);
            if (!statements.updateHead.exec())
                return abandon(statements.updateHead);
            statements.updateHead.finish();
        }
    }
    // A COMMIT that fails goes through abandon like any other step.
    QSqlQuery commit(db);
    if (!commit.exec(QStringLiteral("COMMIT")))
        return abandon(commit);
    return added;
}

namespace {

// The columns every read of entries selects: the entry (e), the head (h),
// the entry before (p) and the one after (n), so that each entry comes
// with what tells whether it verifies.
QString entrySelect()
{
    // The column order here is the order readRow reads by index: content, hash, keys, the head's
    // number and hash, then p, n, pp and nn.
    QStringList columns = prefixed(QStringLiteral("e"), contentColumns());
    columns << QStringLiteral("e.entry_hash") << prefixed(QStringLiteral("e"), kKeyColumns)
            << QStringLiteral("h.last_seq") << QStringLiteral("h.last_hash") << QStringLiteral("p.entry_hash")
            << QStringLiteral("n.previous_hash") << QStringLiteral("pp.entry_hash") << QStringLiteral("nn.previous_hash");
    // A missing neighbour or head gives NULLs from the LEFT JOINs, which readRow turns into the
    // *Present flags.
    return QStringLiteral("SELECT %1 FROM %2 e LEFT JOIN %3 h ON h.id = 1 LEFT JOIN %2 p ON p.seq = e.seq - 1 "
                          "LEFT JOIN %2 n ON n.seq = e.seq + 1 LEFT JOIN %2 pp ON pp.seq = e.seq - 2 "
                          "LEFT JOIN %2 nn ON nn.seq = e.seq + 2")
        .arg(columns.join(QStringLiteral(", ")), kEntryTable, kHeadTable);
}

} // namespace

// Reads by position in entrySelect's order; content, keys and the neighbours' links pass through
// unstored, hashes are kept as stored. A row entryFromContent cannot rebuild gives nullopt with
// `why` set; any other comes back, its problem empty or naming why it does not verify.
std::optional<Entry> Store::readRow(const QSqlQuery &select, QString *why) const
{
    QStringList texts;
    for (int column = 0; column < ContentTextCount; ++column)
        texts << unstored(select.value(column).toString());
    int at = ContentTextCount;
    const QString hash = select.value(at++).toString();
    Keys keys;
    keys.day = select.value(at++).toString();
    keys.accession = unstored(select.value(at++).toString());
    keys.name = unstored(select.value(at++).toString());
    keys.organism = unstored(select.value(at++).toString());
    keys.system = unstored(select.value(at++).toString());
    Surroundings around;
    around.headPresent = !select.value(at).isNull();
    around.headSeq = select.value(at++).toLongLong();
    around.headHash = select.value(at++).toString();
    around.previousPresent = !select.value(at).isNull();
    around.previousStoredHash = select.value(at++).toString();
    around.nextPresent = !select.value(at).isNull();
    around.nextLink = unstored(select.value(at++).toString());
    around.twoBackStoredHash = select.value(at++).toString();
    around.twoAheadLink = unstored(select.value(at++).toString());
    std::optional<Entry> entry = entryFromContent(texts, hash, why);
    if (entry)
        entry->problem = problemOf(*entry, texts, keys, around);
    return entry;
}

bool Store::search(const Query &query, const std::function<bool(const Entry &)> &each, QString *error)
{
    // Set by searchOnce once an entry has been handed over; from then on no failure is tried
    // again.
    bool delivered = false;
    // Once an entry has been handed over, the search is not made again:
    // it must not come twice.
    return patiently([&] { return searchOnce(query, each, &delivered, error); }, [&] { return !delivered; });
}

// Builds one SELECT on entrySelect with a condition for each field asked, the day range and the
// actions, and binds every value. Searched texts go through storedSearchKey as at write time, so
// stored keys are compared with stored keys. `each` is called for each match and ends the walk by
// returning false.
bool Store::searchOnce(const Query &query, const std::function<bool(const Entry &)> &each, bool *delivered,
                       QString *error)
{
    if (!ensureOpen(error))
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QStringList conditions;
    QVariantList values;
    // A text longer than a key keeps is looked for by the key's beginning
    // and then compared whole.
    bool compareWhole = false;
    // A prefix becomes a range on the key: at least the prefix and below prefixEnd of it, the
    // upper bound left out when prefixEnd gives nothing.
    auto addRange = [&](const QString &column, const QString &key) {
        conditions << QStringLiteral("e.%1 >= ?").arg(column);
        values << stored(key);
        const QString end = prefixEnd(stored(key));
        if (!end.isEmpty()) {
            conditions << QStringLiteral("e.%1 < ?").arg(column);
            values << end;
        }
    };
    // An empty key asks for nothing; a key cut short can only be looked for as a range, and the
    // whole field is compared after reading.
    auto addExact = [&](const QString &column, const QString &text) {
        bool cut = false;
        const QString key = storedSearchKey(text, &cut);
        if (key.isEmpty())
            return;
        if (cut) {
            compareWhole = true;
            addRange(column, key);
        } else {
            conditions << QStringLiteral("e.%1 = ?").arg(column);
            values << stored(key);
        }
    };
    auto addPrefix = [&](const QString &column, const QString &text) {
        bool cut = false;
        const QString key = storedSearchKey(text, &cut);
        if (key.isEmpty())
            return;
        compareWhole = compareWhole || cut;
        addRange(column, key);
    };
    addPrefix(QStringLiteral("accession_key"), query.accession);
    addPrefix(QStringLiteral("name_key"), query.name);
    addPrefix(QStringLiteral("organism_key"), query.organism);
    addExact(QStringLiteral("system_key"), query.systemId);
    if (query.from) {
        conditions << QStringLiteral("e.entry_day >= ?");
        values << query.from->toString(Qt::ISODate);
    }
    if (query.to) {
        conditions << QStringLiteral("e.entry_day <= ?");
        values << query.to->toString(Qt::ISODate);
    }
    if (!query.actions.empty()) {
        QStringList marks;
        for (const Action action : query.actions) {
            marks << QStringLiteral("?");
            values << actionName(action);
        }
        conditions << QStringLiteral("e.action IN (%1)").arg(marks.join(QStringLiteral(", ")));
    }
    QString sql = entrySelect();
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    sql += query.newestFirst ? QStringLiteral(" ORDER BY e.seq DESC") : QStringLiteral(" ORDER BY e.seq");
    // With compareWhole some rows read may be dropped, so the LIMIT stays out of the SQL and
    // `given` counts only matches.
    if (query.limit > 0 && !compareWhole)
        sql += QStringLiteral(" LIMIT %1").arg(query.limit);

    // Compares the entry's uncut keys with the query: beginnings for accession, name and organism,
    // equality for the system id; an empty asked text matches anything.
    auto matchesWhole = [&query](const Entry &entry) {
        auto same = [](const QString &field, const QString &asked) {
            return searchKey(asked).isEmpty() || searchKey(field) == searchKey(asked);
        };
        auto begins = [](const QString &field, const QString &asked) {
            return searchKey(field).startsWith(searchKey(asked));
        };
        return begins(entry.recordField(SpecNumField), query.accession) && begins(entry.recordField(NameField), query.name)
               && begins(organismOf(entry), query.organism) && same(systemOf(entry), query.systemId);
    };

    QSqlQuery select(db);
    select.setForwardOnly(true);
    select.prepare(sql);
    for (const QVariant &value : values)
        select.addBindValue(value);
    if (!select.exec())
        return fail(QStringLiteral("cannot be searched"), select.lastError(), error);
    int given = 0;
    while (select.next()) {
        QString why;
        std::optional<Entry> entry = readRow(select, &why);
        // An unreadable row ends the search as Other, which patiently does not try again.
        if (!entry) {
            if (error)
                *error = QStringLiteral("The archive, %1: entry %2 cannot be read (%3); \"corvale-tool archive "
                                        "verify\" checks the archive.")
                             .arg(m_settings.describe(), select.value(0).toString(), why);
            m_failure = Failure::Other;
            return false;
        }
        if (compareWhole && !matchesWhole(*entry))
            continue;
        *delivered = true;
        if (!each(*entry))
            break;
        // query.limit counts entries handed over, not rows read.
        if (query.limit > 0 && ++given >= query.limit)
            break;
    }
    // An error met while stepping through the rows, not only at exec, fails the search.
    if (select.lastError().isValid())
        return fail(QStringLiteral("cannot be searched"), select.lastError(), error);
    return true;
}

// Collects every entry; on failure none is returned, not even those found before it.
std::optional<std::vector<Entry>> Store::search(const Query &query, QString *error)
{
    std::vector<Entry> found;
    if (!search(query, [&found](const Entry &entry) {
            found.push_back(entry);
            return true;
        }, error))
        return std::nullopt;
    return found;
}

// An absent number is not tried again: mayRetry turns false and the error says the archive holds
// no such entry. An entry that reads but does not verify is returned, with its problem set.
std::optional<Entry> Store::entry(qint64 sequence, QString *error)
{
    std::optional<Entry> found;
    bool absent = false;
    patiently([&] {
        if (!ensureOpen(error))
            return false;
        QSqlQuery select(QSqlDatabase::database(m_connection, false));
        select.setForwardOnly(true);
        select.prepare(entrySelect() + QStringLiteral(" WHERE e.seq = ?"));
        select.addBindValue(sequence);
        if (!select.exec())
            return fail(QStringLiteral("cannot be read"), select.lastError(), error);
        if (!select.next()) {
            absent = true;
            return false;
        }
        QString why;
        found = readRow(select, &why);
        if (!found) {
            if (error)
                *error = QStringLiteral("The archive, %1: entry %2 cannot be read (%3).")
                             .arg(m_settings.describe())
                             .arg(sequence)
                             .arg(why);
            m_failure = Failure::Other;
            return false;
        }
        return true;
    }, [&] { return !absent; });
    if (absent && error)
        *error = QStringLiteral("The archive, %1, holds no entry %2.").arg(m_settings.describe()).arg(sequence);
    return found;
}

// Counts every row of the entry table, those outside the chain too.
std::optional<qint64> Store::count(QString *error)
{
    std::optional<qint64> counted;
    patiently([&] {
        if (!ensureOpen(error))
            return false;
        QSqlQuery query(QSqlDatabase::database(m_connection, false));
        if (query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(kEntryTable)) && query.next()) {
            counted = query.value(0).toLongLong();
            return true;
        }
        return fail(QStringLiteral("cannot be read"), query.lastError(), error);
    });
    return counted;
}

// The id is looked up in its stored form, as appendOnce writes it.
std::optional<bool> Store::contains(const QString &id, QString *error)
{
    std::optional<bool> found;
    patiently([&] {
        if (!ensureOpen(error))
            return false;
        QSqlQuery query(QSqlDatabase::database(m_connection, false));
        query.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE entry_id = ?").arg(kEntryTable));
        query.addBindValue(stored(id));
        if (!query.exec())
            return fail(QStringLiteral("cannot be read"), query.lastError(), error);
        found = query.next();
        return true;
    });
    return found;
}

std::optional<Head> Store::head(QString *error)
{
    std::optional<Head> read;
    patiently([&] {
        read = headOnce(error);
        return read.has_value();
    });
    return read;
}

// MIN(archive_id) gives one identity even if the schema table holds several rows.
std::optional<Head> Store::headOnce(QString *error)
{
    if (!ensureOpen(error))
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.exec(QStringLiteral("SELECT (SELECT MIN(archive_id) FROM %1), last_seq, last_hash FROM %2 WHERE id = 1")
                        .arg(kSchemaTable, kHeadTable))) {
        fail(QStringLiteral("cannot be read"), query.lastError(), error);
        return std::nullopt;
    }
    if (!query.next()) {
        if (error)
            *error = QStringLiteral("The archive, %1: the row that names its last entry is missing.").arg(m_settings.describe());
        m_failure = Failure::Other;
        return std::nullopt;
    }
    Head head;
    head.archiveId = query.value(0).toString();
    head.sequence = query.value(1).toLongLong();
    head.hash = query.value(2).toString();
    return head;
}

// Each try starts with an empty failure and a fresh result; `error` tells only why the walk could
// not be made, and what it found is in the result.
Verification Store::verify(QString *error)
{
    QString failure;
    Verification result;
    patiently([&] {
        failure.clear();
        result = verifyOnce(&failure);
        return failure.isEmpty();
    });
    if (error)
        *error = failure;
    return result;
}

// Reads the head, the row count and the identity in one statement, names rows outside 1 to head,
// then walks entries 1 to head in slices by number. It checks that numbers run without a gap, that
// each row matches its hash, can be read and has matching keys, and that its link names the last
// hash taken. A single row written in between is named without ending the walk; any other break
// ends it. problem and failedSequence keep the first problem found, problems keeps them all.
Verification Store::verifyOnce(QString *error)
{
    Verification result;
    auto found = [&result](qint64 sequence, const QString &problem) {
        if (result.intact) {
            result.failedSequence = sequence;
            result.problem = problem;
        }
        result.intact = false;
        result.problems << problem;
    };
    // A read that fails makes the result not intact and sets `error`, so verify tries again.
    auto unreadable = [&](const QSqlQuery &query) {
        fail(QStringLiteral("cannot be read"), query.lastError(), error);
        result.intact = false;
        return result;
    };
    if (!ensureOpen(error)) {
        result.intact = false;
        return result;
    }
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    // The head and the number of rows, read at one moment: entries added
    // while the walk goes on come after the head and are left for the next
    // walk.
    qint64 headSeq = 0;
    QString headHash;
    qint64 rows = 0;
    {
        QSqlQuery head(db);
        if (!head.exec(QStringLiteral("SELECT (SELECT COUNT(*) FROM %1), (SELECT COUNT(*) FROM %2), "
                                      "(SELECT last_seq FROM %1 WHERE id = 1), (SELECT last_hash FROM %1 WHERE id = 1), "
                                      "(SELECT MIN(archive_id) FROM %3)")
                           .arg(kHeadTable, kEntryTable, kSchemaTable)))
            return unreadable(head);
        if (!head.next())
            return unreadable(head);
        const qint64 headRows = head.value(0).toLongLong();
        rows = head.value(1).toLongLong();
        result.head.archiveId = head.value(4).toString();
        if (head.value(2).isNull()) {
            found(0, QStringLiteral("The row that names the last entry is missing."));
            return result;
        }
        headSeq = head.value(2).toLongLong();
        headHash = head.value(3).toString();
        result.head.sequence = headSeq;
        result.head.hash = headHash;
        // Not exactly one head row is named, but the walk goes on against the head read.
        if (headRows != 1) {
            found(0, QStringLiteral("The table %1 holds %2 rows; it holds one, naming the last entry.")
                         .arg(kHeadTable)
                         .arg(headRows));
        }
    }
    // Rows outside 1..head, the first ten named, in one statement with the
    // head it is measured against.
    QString outsideProblem;
    qint64 firstOutside = 0;
    {
        QSqlQuery outside(db);
        outside.setForwardOnly(true);
        // LIMIT 11 fetches one more than is named, so "and more" is known without a count.
        if (!outside.exec(QStringLiteral("SELECT e.seq, h.last_seq FROM %1 e, %2 h WHERE h.id = 1 AND (e.seq < 1 OR "
                                         "e.seq > h.last_seq) ORDER BY e.seq LIMIT 11")
                              .arg(kEntryTable, kHeadTable)))
            return unreadable(outside);
        QStringList numbers;
        qint64 last = headSeq;
        while (outside.next()) {
            if (numbers.isEmpty())
                firstOutside = outside.value(0).toLongLong();
            numbers << outside.value(0).toString();
            last = outside.value(1).toLongLong();
        }
        if (!numbers.isEmpty()) {
            const bool more = numbers.size() > 10;
            if (more)
                numbers.removeLast();
            const bool one = numbers.size() == 1;
            outsideProblem = QStringLiteral("%1 %2%3 %4 outside the archive's chain of entries 1 to %5: the program "
                                            "did not write %6 there.")
                                 .arg(one ? QStringLiteral("Entry") : QStringLiteral("Entries"),
                                      numbers.join(QStringLiteral(", ")),
                                      more ? QStringLiteral(" and more") : QString(),
                                      one ? QStringLiteral("lies") : QStringLiteral("lie"))
                                 .arg(last)
                                 .arg(one ? QStringLiteral("it") : QStringLiteral("them"));
        }
    }
    const QStringList columns = contentColumns();
    const QString sql = QStringLiteral("SELECT %1, entry_hash, %2 FROM %3 WHERE seq > ? AND seq <= ? ORDER BY seq LIMIT %4")
                            .arg(columns.join(QStringLiteral(", ")), kKeyColumns.join(QStringLiteral(", ")), kEntryTable)
                            .arg(kVerifySlice);
    qint64 expected = 1;
    // The chain as walked: the last entry taken into it and the one before
    // (a row chained to by nothing is dropped again), and a row whose link
    // does not match, held until the next row shows whether it was written
    // behind the program's back (the next is chained past it) or its link
    // was changed.
    QString lastHash;
    QString beforeLastHash;
    qint64 lastTaken = 0;
    bool lastMayBeDropped = false;
    qint64 pending = 0;
    // Called when a held row proves not to be one put in between: the row before it loses its
    // count, as either it or the held row's link was changed; the held row itself was never
    // counted.
    auto brokenLink = [&](qint64 sequence) {
        --result.verified;
        found(sequence - 1, QStringLiteral("Entry %1 does not match the hash entry %2 was chained to: entry %1 or the "
                                           "link of entry %2 was changed after they were written.")
                                .arg(sequence - 1)
                                .arg(sequence));
    };
    auto notChainedTo = [&](qint64 sequence) {
        found(sequence, QStringLiteral("Entry %1 is not part of the chain: no entry is chained to it, so it was "
                                       "written behind the program's back.")
                            .arg(sequence));
    };
    bool walking = true;
    while (walking) {
        QSqlQuery select(db);
        select.setForwardOnly(true);
        select.prepare(sql);
        select.addBindValue(expected - 1);
        select.addBindValue(headSeq);
        if (!select.exec())
            return unreadable(select);
        int sliceRows = 0;
        while (walking && select.next()) {
            ++sliceRows;
            QStringList texts;
            for (int column = 0; column < ContentTextCount; ++column)
                texts << unstored(select.value(column).toString());
            const QString hash = select.value(ContentTextCount).toString();
            const qint64 sequence = select.value(0).toLongLong();
            const QString link = texts.at(ContentTextCount - 1);
            walking = false;
            // A gap ends the walk: expecting 12 and reading 14, entry 12 is named missing.
            if (sequence != expected) {
                found(expected, QStringLiteral("Entry %1 is missing: the entry after entry %2 is entry %3.")
                                    .arg(expected)
                                    .arg(expected - 1)
                                    .arg(sequence));
                break;
            }
            // With a row held, the break is named as the held row's broken link.
            if (entryHash(texts) != hash) {
                if (pending > 0)
                    brokenLink(pending);
                else
                    found(expected, QStringLiteral("Entry %1 does not match its hash: it was changed after it was "
                                                   "written.")
                                        .arg(expected));
                break;
            }
            QString why;
            const std::optional<Entry> entry = entryFromContent(texts, hash, &why);
            if (!entry) {
                found(expected, QStringLiteral("Entry %1 cannot be read: %2.").arg(expected).arg(why));
                break;
            }
            Keys stored;
            stored.day = select.value(ContentTextCount + 1).toString();
            stored.accession = unstored(select.value(ContentTextCount + 2).toString());
            stored.name = unstored(select.value(ContentTextCount + 3).toString());
            stored.organism = unstored(select.value(ContentTextCount + 4).toString());
            stored.system = unstored(select.value(ContentTextCount + 5).toString());
            if (!keysMatch(stored, *entry)) {
                found(expected, QStringLiteral("Entry %1: its search columns do not match its content, so searches "
                                               "would find it wrongly.")
                                    .arg(expected));
                break;
            }
            walking = true;
            ++expected;
            // Row 5 linked to something else and was held; row 6 links to row 4's hash, so row 5
            // is named as put in between and the walk goes on with row 6 chained to 4.
            if (pending > 0) {
                // The row held is chained past: it was put in between.
                if (link != lastHash) {
                    brokenLink(pending);
                    walking = false;
                    break;
                }
                notChainedTo(pending);
                pending = 0;
            } else if (link != lastHash) {
                // Row 5 was taken, then row 6's link names row 4's hash: row 5 loses its count as
                // the row put in between, and the chain goes back to row 4's hash before row 6 is
                // taken.
                if (lastMayBeDropped && link == beforeLastHash) {
                    // Chained past the last row taken: that one is the row
                    // put in between.
                    --result.verified;
                    notChainedTo(lastTaken);
                    lastHash = beforeLastHash;
                } else {
                    pending = sequence;
                    continue;
                }
            }
            beforeLastHash = lastHash;
            lastHash = hash;
            lastTaken = sequence;
            lastMayBeDropped = true;
            ++result.verified;
        }
        if (select.lastError().isValid())
            return unreadable(select);
        // A slice shorter than 5000 means no rows remain up to the head.
        if (sliceRows < kVerifySlice)
            break;
    }
    // The walk reached the end without a break. A row still held has nothing after it to show it
    // was put in between, so it counts as a broken link; rows ending before the head's number
    // (head 100, last row 97) name the first missing one, 98.
    if (walking) {
        if (pending > 0) {
            brokenLink(pending);
        } else if (expected - 1 != headSeq) {
            found(expected, QStringLiteral("Entry %1 is missing: the archive's last entry is entry %2, but entries go "
                                           "only to %3.")
                                .arg(expected)
                                .arg(headSeq)
                                .arg(expected - 1));
        } else if (lastHash != headHash) {
            // The last row's hash differs from the head's, so that row loses its count.
            --result.verified;
            found(headSeq, QStringLiteral("Entry %1, the last, does not match the hash the archive keeps for its last "
                                          "entry: it was changed after it was written.")
                               .arg(headSeq));
        }
    }
    // Named after the walk, so failedSequence keeps the first chain problem when there is one.
    if (!outsideProblem.isEmpty())
        found(firstOutside, outsideProblem);
    // As many rows as the head says: with every number unique, none
    // missing and none outside the chain, nothing else can be there.
    if (rows != headSeq && result.intact)
        found(0, QStringLiteral("The archive holds %1 entries, but its last entry is entry %2.").arg(rows).arg(headSeq));
    else if (rows != headSeq)
        result.problems << QStringLiteral("The archive holds %1 entries, but its last entry is entry %2.").arg(rows).arg(headSeq);
    return result;
}

} // namespace archive
