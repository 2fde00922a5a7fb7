#include "engine/archive/archivestore.h"

#include "engine/results/resultsrecord.h"
#include "engine/shared/platform.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <algorithm>
#include <array>

namespace archive {

namespace {

const QString kEntryTable = QStringLiteral("corvale_archive_entry");
const QString kHeadTable = QStringLiteral("corvale_archive_head");
const QString kSchemaTable = QStringLiteral("corvale_archive_schema");

// Any number, as long as it stays the same: every program making the
// tables at once takes this lock first.
constexpr qint64 kCreateLockKey = 0x436f7276616c65; // "Corvale"

// Read in slices, so that a long walk holds no lock for long.
constexpr int kVerifySlice = 5000;

constexpr size_t kLookUpFirst = 50;
constexpr size_t kLookUpSlice = 500;

// The content columns that hold numbers; the rest hold text.
bool isNumberColumn(const QString &name)
{
    return name == QLatin1String("seq") || name == QLatin1String("utc_offset")
           || name == QLatin1String("saved_records");
}

QStringList contentColumns()
{
    QStringList columns;
    const char *const *names = contentColumnNames();
    for (int i = 0; i < ContentTextCount; ++i)
        columns << QString::fromLatin1(names[i]);
    return columns;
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

const QStringList kKeyColumns{QStringLiteral("entry_day"), QStringLiteral("accession_key"),
                              QStringLiteral("name_key"), QStringLiteral("organism_key"),
                              QStringLiteral("system_key")};

Keys keysOf(const Entry &entry)
{
    Keys keys;
    keys.day = entry.localDay().toString(Qt::ISODate);
    keys.accession = searchKey(entry.recordField(SpecNumField));
    keys.name = searchKey(entry.recordField(NameField));
    keys.organism = searchKey(entry.record.isEmpty() ? entry.preferredOrganism
                                                     : entry.recordField(PreferredOrganismIdField));
    keys.system = searchKey(entry.systemId.isEmpty() ? entry.recordField(SysIdField) : entry.systemId);
    return keys;
}

QVariant bindable(bool number, const QString &text)
{
    if (number)
        return QVariant(text.toLongLong());
    // An empty text is stored as one, never as NULL.
    return QVariant(text.isNull() ? QString::fromLatin1("") : text);
}

QString sqlError(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("no reason given by the database");
    return text.simplified();
}

} // namespace

struct Store::Statements
{
    explicit Statements(const QSqlDatabase &db) : head(db), insert(db), updateHead(db) {}
    QSqlQuery head;
    QSqlQuery insert;
    QSqlQuery updateHead;
};

Store::Store(const Settings &settings)
    : m_settings(settings),
      m_connection(QStringLiteral("corvale-archive-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

Store::~Store()
{
    close();
    QSqlDatabase::removeDatabase(m_connection);
}

bool Store::isOpen() const
{
    return m_open;
}

void Store::close()
{
    m_statements.reset();
    if (QSqlDatabase::contains(m_connection)) {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    m_open = false;
}

bool Store::fail(const QString &what, const QString &detail, QString *error)
{
    if (error)
        *error = QStringLiteral("The archive, %1, %2: %3").arg(m_settings.describe(), what, detail);
    close();
    return false;
}

bool Store::open(QString *error)
{
    close();
    return ensureOpen(error);
}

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
        // An unreachable server must not hold the window for long.
        db.setConnectOptions(QStringLiteral("connect_timeout=5;application_name=corvale"));
    } else {
        if (!QFileInfo(m_settings.sqlitePath).absoluteDir().exists())
            return fail(QStringLiteral("cannot be opened"), QStringLiteral("its folder does not exist."), error);
        // Patient details: a new archive is made with its folder's group
        // and for nobody else (SQLite gives its journal the same access).
        if (!QFileInfo::exists(m_settings.sqlitePath))
            platform::closeHandle(platform::createNew(m_settings.sqlitePath));
        db.setDatabaseName(m_settings.sqlitePath);
        // Another workstation's entry is written in a moment: wait for it.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=60000"));
    }
    if (!db.open())
        return fail(QStringLiteral("cannot be reached"), sqlError(db.lastError()), error);
    m_open = true;
    if (!isPostgresql()) {
        // The indexes of a large archive are read at random places: a
        // cache of 32 MB keeps their upper levels in memory.
        QSqlQuery(db).exec(QStringLiteral("PRAGMA cache_size = -32768"));
    }
    return createTables(error);
}

bool Store::createTables(QString *error)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    auto readVersion = [&](int *version) {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("SELECT version FROM %1").arg(kSchemaTable)) || !query.next())
            return false;
        *version = query.value(0).toInt();
        return true;
    };
    int version = 0;
    if (!readVersion(&version)) {
        const QString text = QStringLiteral("TEXT");
        const QString keyText = isPostgresql() ? QStringLiteral("TEXT COLLATE \"C\"") : QStringLiteral("TEXT");
        const QString bigint = isPostgresql() ? QStringLiteral("BIGINT") : QStringLiteral("INTEGER");
        QStringList columns;
        for (const QString &column : contentColumns()) {
            if (column == QLatin1String("seq"))
                columns << QStringLiteral("seq %1 PRIMARY KEY").arg(bigint);
            else if (column == QLatin1String("entry_id"))
                columns << QStringLiteral("entry_id %1 NOT NULL UNIQUE").arg(text);
            else
                columns << QStringLiteral("%1 %2 NOT NULL").arg(column, isNumberColumn(column) ? bigint : text);
        }
        columns << QStringLiteral("entry_hash %1 NOT NULL").arg(text);
        for (const QString &column : kKeyColumns)
            columns << QStringLiteral("%1 %2 NOT NULL").arg(column, keyText);

        QStringList statements;
        statements << (isPostgresql() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
        if (isPostgresql())
            statements << QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kCreateLockKey);
        statements << QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (version INTEGER NOT NULL)").arg(kSchemaTable)
                   << QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (id INTEGER PRIMARY KEY, last_seq %2 NOT NULL, "
                                     "last_hash %3 NOT NULL)")
                          .arg(kHeadTable, bigint, text)
                   << QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(kEntryTable, columns.join(QStringLiteral(", ")));
        for (const QString &column : kKeyColumns) {
            statements << QStringLiteral("CREATE INDEX IF NOT EXISTS %1_%2 ON %1 (%2, seq)").arg(kEntryTable, column);
        }
        statements << QStringLiteral("INSERT INTO %1 (version) SELECT %2 WHERE NOT EXISTS (SELECT 1 FROM %1)")
                          .arg(kSchemaTable)
                          .arg(SchemaVersion)
                   << QStringLiteral("INSERT INTO %1 (id, last_seq, last_hash) SELECT 1, 0, '' WHERE NOT EXISTS "
                                     "(SELECT 1 FROM %1)")
                          .arg(kHeadTable)
                   << QStringLiteral("COMMIT");
        for (const QString &statement : statements) {
            QSqlQuery query(db);
            if (!query.exec(statement)) {
                const QString detail = sqlError(query.lastError());
                rollback();
                return fail(QStringLiteral("cannot make its tables"), detail, error);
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
    return true;
}

void Store::rollback()
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (db.isOpen())
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
}

std::optional<Store::Added> Store::append(std::vector<Entry> &entries, QString *error)
{
    // A connection the server dropped (a restart) shows only when used:
    // made again, the append is tried once more. A first try that did
    // commit after all adds nothing the second time, by the entries' ids.
    const bool wasOpen = m_open;
    std::optional<Added> added = appendOnce(entries, error);
    if (!added && wasOpen && !m_open)
        added = appendOnce(entries, error);
    return added;
}

std::optional<Store::Added> Store::appendOnce(std::vector<Entry> &entries, QString *error)
{
    if (!ensureOpen(error))
        return std::nullopt;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!m_statements) {
        // Prepared once for the connection: each statement saves a round
        // trip to the server every time.
        auto statements = std::make_unique<Statements>(db);
        QStringList columns = contentColumns();
        columns << QStringLiteral("entry_hash") << kKeyColumns;
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        const bool prepared =
            statements->head.prepare(QStringLiteral("SELECT last_seq, last_hash FROM %1 WHERE id = 1%2")
                                         .arg(kHeadTable, isPostgresql() ? QStringLiteral(" FOR UPDATE") : QString()))
            && statements->insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT (entry_id) DO NOTHING")
                                              .arg(kEntryTable, columns.join(QStringLiteral(", ")),
                                                   marks.join(QStringLiteral(", "))))
            && statements->updateHead.prepare(
                QStringLiteral("UPDATE %1 SET last_seq = ?, last_hash = ? WHERE id = 1").arg(kHeadTable));
        if (!prepared) {
            const QString detail = sqlError(statements->head.lastError().isValid() ? statements->head.lastError()
                                            : statements->insert.lastError().isValid() ? statements->insert.lastError()
                                                                                       : statements->updateHead.lastError());
            statements.reset();
            fail(QStringLiteral("cannot be written"), detail, error);
            return std::nullopt;
        }
        m_statements = std::move(statements);
    }
    Statements &statements = *m_statements;
    // Nothing was added: no entry keeps a number or hash it was given.
    auto abandon = [&](const QString &what, const QSqlQuery &query) {
        const QString detail = sqlError(query.lastError());
        rollback();
        fail(what, detail, error);
        for (Entry &entry : entries) {
            entry.sequence = 0;
            entry.previousHash.clear();
            entry.hash.clear();
        }
        return std::nullopt;
    };
    {
        QSqlQuery begin(db);
        if (!begin.exec(isPostgresql() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE")))
            return abandon(QStringLiteral("cannot be written"), begin);
    }
    // The head's row lock makes appenders take turns; each sees the head
    // the one before it left.
    if (!statements.head.exec())
        return abandon(QStringLiteral("cannot be written"), statements.head);
    if (!statements.head.next()) {
        rollback();
        fail(QStringLiteral("cannot be written"), QStringLiteral("the row of its last entry is missing."), error);
        return std::nullopt;
    }
    qint64 lastSeq = statements.head.value(0).toLongLong();
    QString lastHash = statements.head.value(1).toString();
    statements.head.finish();

    // A large batch (an import made again, a long queue) looks its ids up
    // first, so that an entry already there costs no hash and no insert.
    QSet<QString> present;
    if (entries.size() >= kLookUpFirst) {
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
                lookUp.addBindValue(entries[i].id);
            if (!lookUp.exec())
                return abandon(QStringLiteral("cannot be written"), lookUp);
            while (lookUp.next())
                present.insert(lookUp.value(0).toString());
        }
    }
    Added added;
    std::array<bool, ContentTextCount> numbers{};
    const QStringList contentNames = contentColumns();
    for (int column = 0; column < ContentTextCount; ++column)
        numbers[size_t(column)] = isNumberColumn(contentNames[column]);
    for (size_t i = 0; i < entries.size(); ++i) {
        Entry &entry = entries[i];
        if (present.contains(entry.id)) {
            ++added.alreadyThere;
            continue;
        }
        entry.sequence = lastSeq + 1;
        entry.previousHash = lastHash;
        const QStringList texts = contentTexts(entry);
        entry.hash = entryHash(texts);
        const Keys keys = keysOf(entry);
        for (int column = 0; column < ContentTextCount; ++column)
            statements.insert.addBindValue(bindable(numbers[size_t(column)], texts[column]));
        statements.insert.addBindValue(entry.hash);
        for (const QString &key : {keys.day, keys.accession, keys.name, keys.organism, keys.system})
            statements.insert.addBindValue(key.isNull() ? QString::fromLatin1("") : key);
        if (!statements.insert.exec())
            return abandon(QStringLiteral("cannot be written"), statements.insert);
        // Nothing inserted: an entry of that id is there (a delivery made
        // again), and the chain goes on from the same head.
        if (statements.insert.numRowsAffected() == 0) {
            ++added.alreadyThere;
            entry.sequence = 0;
            entry.previousHash.clear();
            entry.hash.clear();
        } else {
            lastSeq = entry.sequence;
            lastHash = entry.hash;
            ++added.added;
        }
        statements.insert.finish();
    }
    if (added.added > 0) {
        statements.updateHead.addBindValue(lastSeq);
        statements.updateHead.addBindValue(lastHash);
        if (!statements.updateHead.exec())
            return abandon(QStringLiteral("cannot be written"), statements.updateHead);
        statements.updateHead.finish();
    }
    QSqlQuery commit(db);
    if (!commit.exec(QStringLiteral("COMMIT")))
        return abandon(QStringLiteral("cannot be written"), commit);
    return added;
}

bool Store::search(const Query &query, const std::function<bool(const Entry &)> &each, QString *error)
{
    const bool wasOpen = m_open;
    bool delivered = false;
    if (searchOnce(query, each, &delivered, error))
        return true;
    // Once: an entry already handed over must not come twice.
    return wasOpen && !m_open && !delivered && searchOnce(query, each, &delivered, error);
}

bool Store::searchOnce(const Query &query, const std::function<bool(const Entry &)> &each, bool *delivered,
                       QString *error)
{
    if (!ensureOpen(error))
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QStringList conditions;
    QVariantList values;
    auto addPrefix = [&](const QString &column, const QString &text) {
        const QString key = searchKey(text);
        if (key.isEmpty())
            return;
        conditions << QStringLiteral("%1 >= ?").arg(column);
        values << key;
        const QString end = prefixEnd(key);
        if (!end.isEmpty()) {
            conditions << QStringLiteral("%1 < ?").arg(column);
            values << end;
        }
    };
    addPrefix(QStringLiteral("accession_key"), query.accession);
    addPrefix(QStringLiteral("name_key"), query.name);
    addPrefix(QStringLiteral("organism_key"), query.organism);
    if (!searchKey(query.systemId).isEmpty()) {
        conditions << QStringLiteral("system_key = ?");
        values << searchKey(query.systemId);
    }
    if (query.from) {
        conditions << QStringLiteral("entry_day >= ?");
        values << query.from->toString(Qt::ISODate);
    }
    if (query.to) {
        conditions << QStringLiteral("entry_day <= ?");
        values << query.to->toString(Qt::ISODate);
    }
    if (!query.actions.empty()) {
        QStringList marks;
        for (const Action action : query.actions) {
            marks << QStringLiteral("?");
            values << actionName(action);
        }
        conditions << QStringLiteral("action IN (%1)").arg(marks.join(QStringLiteral(", ")));
    }
    QString sql = QStringLiteral("SELECT %1, entry_hash FROM %2").arg(contentColumns().join(QStringLiteral(", ")), kEntryTable);
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    sql += query.newestFirst ? QStringLiteral(" ORDER BY seq DESC") : QStringLiteral(" ORDER BY seq");
    if (query.limit > 0)
        sql += QStringLiteral(" LIMIT %1").arg(query.limit);

    QSqlQuery select(db);
    select.setForwardOnly(true);
    select.prepare(sql);
    for (const QVariant &value : values)
        select.addBindValue(value);
    if (!select.exec())
        return fail(QStringLiteral("cannot be searched"), sqlError(select.lastError()), error);
    while (select.next()) {
        QStringList texts;
        for (int column = 0; column < ContentTextCount; ++column)
            texts << select.value(column).toString();
        QString why;
        const std::optional<Entry> entry = entryFromContent(texts, select.value(ContentTextCount).toString(), &why);
        if (!entry) {
            if (error)
                *error = QStringLiteral("The archive, %1: entry %2 cannot be read (%3); \"corvale-tool archive "
                                        "verify\" checks the archive.")
                             .arg(m_settings.describe(), texts.value(0), why);
            return false;
        }
        *delivered = true;
        if (!each(*entry))
            break;
    }
    if (select.lastError().isValid())
        return fail(QStringLiteral("cannot be searched"), sqlError(select.lastError()), error);
    return true;
}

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

std::optional<Entry> Store::entry(qint64 sequence, QString *error)
{
    const bool wasOpen = m_open;
    std::optional<Entry> found = entryOnce(sequence, error);
    if (!found && wasOpen && !m_open)
        found = entryOnce(sequence, error);
    return found;
}

std::optional<Entry> Store::entryOnce(qint64 sequence, QString *error)
{
    if (!ensureOpen(error))
        return std::nullopt;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery select(db);
    select.prepare(QStringLiteral("SELECT %1, entry_hash FROM %2 WHERE seq = ?")
                       .arg(contentColumns().join(QStringLiteral(", ")), kEntryTable));
    select.addBindValue(sequence);
    if (!select.exec()) {
        fail(QStringLiteral("cannot be read"), sqlError(select.lastError()), error);
        return std::nullopt;
    }
    if (!select.next()) {
        if (error)
            *error = QStringLiteral("The archive, %1, holds no entry %2.").arg(m_settings.describe()).arg(sequence);
        return std::nullopt;
    }
    QStringList texts;
    for (int column = 0; column < ContentTextCount; ++column)
        texts << select.value(column).toString();
    QString why;
    std::optional<Entry> found = entryFromContent(texts, select.value(ContentTextCount).toString(), &why);
    if (!found && error)
        *error = QStringLiteral("The archive, %1: entry %2 cannot be read (%3).").arg(m_settings.describe()).arg(sequence).arg(why);
    return found;
}

std::optional<qint64> Store::count(QString *error)
{
    const bool wasOpen = m_open;
    for (int attempt = 0;; ++attempt) {
        if (!ensureOpen(error))
            return std::nullopt;
        QSqlQuery query(QSqlDatabase::database(m_connection, false));
        if (query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(kEntryTable)) && query.next())
            return query.value(0).toLongLong();
        fail(QStringLiteral("cannot be read"), sqlError(query.lastError()), error);
        if (attempt > 0 || !wasOpen)
            return std::nullopt;
    }
}

std::optional<bool> Store::contains(const QString &id, QString *error)
{
    const bool wasOpen = m_open;
    for (int attempt = 0;; ++attempt) {
        if (!ensureOpen(error))
            return std::nullopt;
        QSqlQuery query(QSqlDatabase::database(m_connection, false));
        query.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE entry_id = ?").arg(kEntryTable));
        query.addBindValue(id);
        if (query.exec())
            return query.next();
        fail(QStringLiteral("cannot be read"), sqlError(query.lastError()), error);
        if (attempt > 0 || !wasOpen)
            return std::nullopt;
    }
}

Verification Store::verify(QString *error)
{
    const bool wasOpen = m_open;
    QString failure;
    Verification result = verifyOnce(&failure);
    if (!failure.isEmpty() && wasOpen && !m_open) {
        failure.clear();
        result = verifyOnce(&failure);
    }
    if (error)
        *error = failure;
    return result;
}

Verification Store::verifyOnce(QString *error)
{
    Verification result;
    auto broken = [&result](qint64 sequence, const QString &problem) {
        result.intact = false;
        result.failedSequence = sequence;
        result.problem = problem;
        return result;
    };
    auto unreadable = [&](const QSqlQuery &query) {
        fail(QStringLiteral("cannot be read"), sqlError(query.lastError()), error);
        result.intact = false;
        return result;
    };
    if (!ensureOpen(error)) {
        result.intact = false;
        return result;
    }
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    // The head first: entries added while the walk goes on come after it
    // and are left for the next walk.
    qint64 headSeq = 0;
    QString headHash;
    {
        QSqlQuery head(db);
        if (!head.exec(QStringLiteral("SELECT last_seq, last_hash FROM %1 WHERE id = 1").arg(kHeadTable)))
            return unreadable(head);
        if (!head.next())
            return broken(0, QStringLiteral("The row that names the last entry is missing."));
        headSeq = head.value(0).toLongLong();
        headHash = head.value(1).toString();
    }
    const QStringList columns = contentColumns();
    const QString sql = QStringLiteral("SELECT %1, entry_hash, %2 FROM %3 WHERE seq > ? AND seq <= ? ORDER BY seq LIMIT %4")
                            .arg(columns.join(QStringLiteral(", ")), kKeyColumns.join(QStringLiteral(", ")), kEntryTable)
                            .arg(kVerifySlice);
    qint64 expected = 1;
    QString previousHash;
    for (;;) {
        QSqlQuery select(db);
        select.setForwardOnly(true);
        select.prepare(sql);
        select.addBindValue(expected - 1);
        select.addBindValue(headSeq);
        if (!select.exec())
            return unreadable(select);
        int rows = 0;
        while (select.next()) {
            ++rows;
            QStringList texts;
            for (int column = 0; column < ContentTextCount; ++column)
                texts << select.value(column).toString();
            const QString hash = select.value(ContentTextCount).toString();
            const qint64 sequence = select.value(0).toLongLong();
            if (sequence != expected) {
                return broken(expected, QStringLiteral("Entry %1 is missing: the entry after entry %2 is entry %3.")
                                            .arg(expected)
                                            .arg(expected - 1)
                                            .arg(sequence));
            }
            if (texts.at(ContentTextCount - 1) != previousHash) {
                // This entry's link names a hash the entry before no longer
                // has: that one was changed (its hash with it), or this link.
                --result.verified;
                return broken(expected - 1,
                              QStringLiteral("Entry %1 does not match the hash entry %2 was chained to: entry %1 "
                                             "or the link of entry %2 was changed after they were written.")
                                  .arg(expected - 1)
                                  .arg(expected));
            }
            if (entryHash(texts) != hash) {
                return broken(expected, QStringLiteral("Entry %1 does not match its hash: it was changed after it "
                                                       "was written.")
                                            .arg(expected));
            }
            QString why;
            const std::optional<Entry> entry = entryFromContent(texts, hash, &why);
            if (!entry)
                return broken(expected, QStringLiteral("Entry %1 cannot be read: %2.").arg(expected).arg(why));
            Keys stored;
            stored.day = select.value(ContentTextCount + 1).toString();
            stored.accession = select.value(ContentTextCount + 2).toString();
            stored.name = select.value(ContentTextCount + 3).toString();
            stored.organism = select.value(ContentTextCount + 4).toString();
            stored.system = select.value(ContentTextCount + 5).toString();
            if (!(stored == keysOf(*entry))) {
                return broken(expected, QStringLiteral("Entry %1: its search columns do not match its content, so "
                                                       "searches would find it wrongly.")
                                            .arg(expected));
            }
            previousHash = hash;
            ++result.verified;
            ++expected;
        }
        if (select.lastError().isValid())
            return unreadable(select);
        if (rows < kVerifySlice)
            break;
    }
    if (expected - 1 != headSeq) {
        return broken(expected, QStringLiteral("Entry %1 is missing: the archive's last entry is entry %2, but "
                                               "entries go only to %3.")
                                    .arg(expected)
                                    .arg(headSeq)
                                    .arg(expected - 1));
    }
    if (previousHash != headHash) {
        --result.verified;
        return broken(headSeq, QStringLiteral("Entry %1, the last, does not match the hash the archive keeps for "
                                              "its last entry: it was changed after it was written.")
                                   .arg(headSeq));
    }
    return result;
}

} // namespace archive
