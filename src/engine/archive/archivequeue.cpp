/*
 * Keeps archive entries waiting in a local SQLite table, one row per entry id, with the archive
 * location it is meant for and a set-aside reason that stays NULL while the row waits. Every
 * public call first goes through ensureOpen. It opens the connection on first use and, when the
 * file at the path is no longer the one opened, copies what the old connection can still read into
 * a new file. The autoincrement slot gives delivery order: peek hands out rows by slot, and the
 * caller later passes delivered slots to remove, or a single refused one to setAside. Any SQL
 * failure goes through fail, which closes the connection so that the next call opens it again.
 */
#include "engine/archive/archivequeue.h"

#include "engine/shared/platform.h"
#include "engine/shared/statefolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace archive {

namespace {

// One waiting row as makeAgain carries it from the removed file to the new one; setAside is a
// QVariant so that a NULL (still waiting) is bound back as NULL rather than becoming a text.
struct Row
{
    QString id;
    QString entry;
    // The archive location; empty for rows put before it was recorded.
    QString archive;
    QVariant setAside;
};

} // namespace

// Empty when stateFolder gives no folder; ensureOpen then reports that the folder cannot be made
// instead of opening an empty path.
QString LocalQueue::defaultPath()
{
    const QString folder = stateFolder(QStringLiteral("archive"));
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("waiting.sqlite"));
}

// A fresh UUID in the connection name keeps two queues in one process, even on the same file, from
// sharing a QSqlDatabase connection; nothing is opened until the first call.
LocalQueue::LocalQueue(const QString &path)
    : m_path(path), m_connection(QStringLiteral("corvale-queue-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

// The handle is closed in its own scope so that no QSqlDatabase copy of the connection is alive
// when removeDatabase runs, which would otherwise warn that the connection is still in use.
LocalQueue::~LocalQueue()
{
    if (QSqlDatabase::contains(m_connection)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
}

// Always returns false so callers can return it directly; closing here and clearing m_open makes
// the next call open again, which also notices a file replaced in the meantime.
bool LocalQueue::fail(const QString &what, const QString &detail, QString *error)
{
    if (error)
        *error = QStringLiteral("The entries waiting for the archive, in %1, %2: %3")
                     .arg(QDir::toNativeSeparators(m_path), what, detail);
    if (QSqlDatabase::contains(m_connection))
        QSqlDatabase::database(m_connection, false).close();
    m_open = false;
    return false;
}

// An empty identity, as for a file that is gone, never counts as the same, so a removed file
// always leads to makeAgain.
bool LocalQueue::stillTheSameFile() const
{
    const QByteArray identity = platform::fileIdentity(m_path);
    return !identity.isEmpty() && identity == m_identity;
}

// Swapping with an empty string hands the message over and clears it, so each piece of news is
// given once.
QString LocalQueue::takeNews()
{
    QString news;
    news.swap(m_news);
    return news;
}

// Reuses the named connection when it was added before (a reopen after fail or makeAgain),
// otherwise adds it; then sets up the table and adds the columns an older file lacks. m_open and
// m_identity are set only after every step succeeds, so a failed open leaves the queue closed.
bool LocalQueue::openConnection(QString *error)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return fail(QStringLiteral("cannot be kept"),
                    QStringLiteral("Qt's SQLite driver is not installed (Debian package libqt6sql6-sqlite)."), error);
    QSqlDatabase db = QSqlDatabase::contains(m_connection)
                          ? QSqlDatabase::database(m_connection, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_path);
    // Short waits: another program of the user holds the file only for a
    // moment, and a delivery that has to wait tries again later.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        return fail(QStringLiteral("cannot be opened"), db.lastError().text(), error);
    // A rollback journal, not a write-ahead log: a connection to a file
    // removed behind it would, when it closes, delete the log of the file
    // made again under the same name.
    for (const QString &statement :
         {QStringLiteral("PRAGMA journal_mode=DELETE"), QStringLiteral("PRAGMA synchronous=FULL"),
          QStringLiteral("CREATE TABLE IF NOT EXISTS waiting (slot INTEGER PRIMARY KEY AUTOINCREMENT, "
                         "entry_id TEXT NOT NULL UNIQUE, entry TEXT NOT NULL, archive TEXT NOT NULL DEFAULT '', "
                         "set_aside TEXT)")}) {
        // synchronous=FULL syncs every commit, so an entry put before a crash is still there
        // afterwards; AUTOINCREMENT never hands out a slot again after rows are removed, so slot
        // order stays put order.
        QSqlQuery query(db);
        if (!query.exec(statement))
            return fail(QStringLiteral("cannot be opened"), query.lastError().text(), error);
    }
    // A file of an earlier version: its entries' archive is not recorded.
    QStringList columns;
    {
        QSqlQuery info(db);
        info.exec(QStringLiteral("PRAGMA table_info(waiting)"));
        while (info.next())
            columns << info.value(1).toString();
    }
    // Each missing column is added; a "duplicate column" error means another program added it
    // between the check and the ALTER, and is taken as done.
    for (const auto &[column, definition] :
         {std::pair{QStringLiteral("archive"), QStringLiteral("TEXT NOT NULL DEFAULT ''")},
          std::pair{QStringLiteral("set_aside"), QStringLiteral("TEXT")}}) {
        if (columns.contains(column))
            continue;
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("ALTER TABLE waiting ADD COLUMN %1 %2").arg(column, definition))
            && !query.lastError().text().contains(QLatin1String("duplicate column")))
            return fail(QStringLiteral("cannot be opened"), query.lastError().text(), error);
    }
    // Taken after the file exists and its table is in place; stillTheSameFile compares the file at
    // the path against this.
    m_identity = platform::fileIdentity(m_path);
    m_open = true;
    return true;
}

// The old rows are read in slot order before the connection closes, and opening again at the same
// path makes the new file. If that fails nothing is copied, m_news gives the reason and m_open
// stays false, so ensureOpen goes on to try openConnection once more and report its error. Copied
// rows get new slots in their old order and keep their archive and set-aside reason.
void LocalQueue::makeAgain()
{
    // The connection still reads the removed file: what waited in it goes
    // into a new one.
    std::vector<Row> rows;
    {
        QSqlQuery query(QSqlDatabase::database(m_connection, false));
        query.setForwardOnly(true);
        if (query.exec(QStringLiteral("SELECT entry_id, entry, archive, set_aside FROM waiting ORDER BY slot"))) {
            while (query.next())
                rows.push_back({query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                                query.value(3)});
        }
    }
    QSqlDatabase::database(m_connection, false).close();
    m_open = false;
    const QString folder = QFileInfo(m_path).absolutePath();
    // Only a folder made here is given owner-only rights (read, write, enter); an existing folder
    // keeps its own.
    if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QString error;
    if (!openConnection(&error)) {
        m_news = QStringLiteral("The file of waiting archive entries, %1, was removed while the program ran and "
                                "cannot be made again: %2")
                     .arg(QDir::toNativeSeparators(m_path), error);
        return;
    }
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    // The whole copy is one transaction: one sync at COMMIT instead of one per row.
    QSqlQuery(db).exec(QStringLiteral("BEGIN IMMEDIATE"));
    int kept = 0;
    for (const Row &row : rows) {
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT OR IGNORE INTO waiting (entry_id, entry, archive, set_aside) VALUES "
                                      "(?, ?, ?, ?)"));
        insert.addBindValue(row.id);
        insert.addBindValue(row.entry);
        insert.addBindValue(row.archive);
        insert.addBindValue(row.setAside);
        // exec also succeeds when OR IGNORE drops a row whose id the new file already holds
        // (another program may have made it again first), so kept counts those rows too.
        if (insert.exec())
            ++kept;
    }
    QSqlQuery(db).exec(QStringLiteral("COMMIT"));
    m_news = QStringLiteral("The file of waiting archive entries was made again. %1 was removed while the program "
                            "ran; the %2 entries that waited in it wait in the new one.")
                 .arg(QDir::toNativeSeparators(m_path))
                 .arg(kept);
}

// Three cases: open on the same file, nothing to do; open but the file was removed or replaced,
// makeAgain reopens it; closed (never opened, closed by fail, or makeAgain failed), open anew
// unless no path could be given.
bool LocalQueue::ensureOpen(QString *error)
{
    if (m_open) {
        if (stillTheSameFile())
            return true;
        makeAgain();
        if (m_open)
            return true;
    }
    if (m_path.isEmpty())
        return fail(QStringLiteral("cannot be kept"), QStringLiteral("the folder %1 cannot be made.")
                                                          .arg(QDir::toNativeSeparators(stateFolderPath(QStringLiteral("archive")))),
                    error);
    return openConnection(error);
}

// The entry is kept as its JSON text; with the UNIQUE entry_id, a second put of an id already
// waiting leaves the first row, its slot and its archive as they were.
bool LocalQueue::put(const Entry &entry, const QString &archive, QString *error)
{
    if (!ensureOpen(error))
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // Put twice (a retry), it waits once.
    query.prepare(QStringLiteral("INSERT OR IGNORE INTO waiting (entry_id, entry, archive) VALUES (?, ?, ?)"));
    query.addBindValue(entry.id);
    query.addBindValue(QString::fromUtf8(toJson(entry)));
    query.addBindValue(archive);
    if (!query.exec())
        return fail(QStringLiteral("cannot take an entry"), query.lastError().text(), error);
    return true;
}

// Rows for other archives and rows set aside are passed over. A row whose JSON cannot be parsed
// still takes one of the `limit` places: with limit 3 and slots 4, 7, 9 and 12 waiting, 7
// unreadable, entries holds 4 and 9 and unreadable names 7. That row is never removed here, so it
// comes back on every peek.
std::optional<LocalQueue::Peeked> LocalQueue::peek(const QString &archive, int limit, QString *error)
{
    if (!ensureOpen(error))
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT slot, entry FROM waiting WHERE archive = ? AND set_aside IS NULL ORDER BY "
                                 "slot LIMIT ?"));
    query.addBindValue(archive);
    query.addBindValue(limit);
    if (!query.exec()) {
        fail(QStringLiteral("cannot be read"), query.lastError().text(), error);
        return std::nullopt;
    }
    Peeked peeked;
    while (query.next()) {
        const qint64 slot = query.value(0).toLongLong();
        QString why;
        std::optional<Entry> entry = fromJson(query.value(1).toString().toUtf8(), &why);
        if (entry)
            peeked.entries.push_back({slot, std::move(*entry)});
        else
            peeked.unreadable << QStringLiteral("waiting entry %1: %2").arg(slot).arg(why);
    }
    return peeked;
}

// Deletes by slot, the numbers from peek; slots no longer in the file are passed over. An empty
// list returns at once, without opening the file.
bool LocalQueue::remove(const std::vector<qint64> &places, QString *error)
{
    if (places.empty())
        return true;
    if (!ensureOpen(error))
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QStringList numbers;
    for (const qint64 slot : places)
        numbers << QString::number(slot);
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("DELETE FROM waiting WHERE slot IN (%1)").arg(numbers.join(QLatin1Char(',')))))
        return fail(QStringLiteral("cannot let delivered entries go"), query.lastError().text(), error);
    return true;
}

// Set-aside rows are left out, so count and setAsideCount together give every row for that
// archive.
std::optional<int> LocalQueue::count(const QString &archive, QString *error)
{
    if (!ensureOpen(error))
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM waiting WHERE archive = ? AND set_aside IS NULL"));
    query.addBindValue(archive);
    if (!query.exec() || !query.next()) {
        fail(QStringLiteral("cannot be read"), query.lastError().text(), error);
        return std::nullopt;
    }
    return query.value(0).toInt();
}

std::optional<int> LocalQueue::setAsideCount(const QString &archive, QString *error)
{
    if (!ensureOpen(error))
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM waiting WHERE archive = ? AND set_aside IS NOT NULL"));
    query.addBindValue(archive);
    if (!query.exec() || !query.next()) {
        fail(QStringLiteral("cannot be read"), query.lastError().text(), error);
        return std::nullopt;
    }
    return query.value(0).toInt();
}

// An empty reason becomes "refused": a row stored with an empty reason would be set aside, yet
// list() would show it like one still waiting.
bool LocalQueue::setAside(qint64 slot, const QString &reason, QString *error)
{
    if (!ensureOpen(error))
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("UPDATE waiting SET set_aside = ? WHERE slot = ?"));
    query.addBindValue(reason.isEmpty() ? QStringLiteral("refused") : reason);
    query.addBindValue(slot);
    if (!query.exec())
        return fail(QStringLiteral("cannot set an entry aside"), query.lastError().text(), error);
    return true;
}

// The rows keep their slots, so peek offers them again in their old place, ahead of entries put
// later; numRowsAffected gives how many came back.
std::optional<int> LocalQueue::takeBackSetAside(const QString &archive, QString *error)
{
    if (!ensureOpen(error))
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("UPDATE waiting SET set_aside = NULL WHERE archive = ? AND set_aside IS NOT NULL"));
    query.addBindValue(archive);
    if (!query.exec()) {
        fail(QStringLiteral("cannot be written"), query.lastError().text(), error);
        return std::nullopt;
    }
    return query.numRowsAffected();
}

// Reads every row with an empty archive and gives `archive` to those whose results file lies in
// `folder`, comparing canonical paths so that a link to the folder counts as the same folder. Rows
// that cannot be parsed, have no results path, or whose folder no longer exists (canonicalFilePath
// is then empty) stay unaddressed. An empty `folder` adopts nothing and answers 0 without opening
// the file.
std::optional<int> LocalQueue::adoptUnaddressed(const QString &archive, const QString &folder, QString *error)
{
    if (folder.isEmpty())
        return 0;
    if (!ensureOpen(error))
        return std::nullopt;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    std::vector<qint64> mine;
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("SELECT slot, entry FROM waiting WHERE archive = ''"))) {
            fail(QStringLiteral("cannot be read"), query.lastError().text(), error);
            return std::nullopt;
        }
        const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
        while (query.next()) {
            const std::optional<Entry> entry = fromJson(query.value(1).toString().toUtf8());
            if (!entry || entry->resultsPath.isEmpty())
                continue;
            const QString resultsFolder = QFileInfo(QFileInfo(entry->resultsPath).absolutePath()).canonicalFilePath();
            if (!resultsFolder.isEmpty() && resultsFolder == canonicalFolder)
                mine.push_back(query.value(0).toLongLong());
        }
    }
    for (const qint64 slot : mine) {
        QSqlQuery update(db);
        // archive = '' is checked again in the UPDATE, so a row another program adopted after the
        // read keeps the archive it was given.
        update.prepare(QStringLiteral("UPDATE waiting SET archive = ? WHERE slot = ? AND archive = ''"));
        update.addBindValue(archive);
        update.addBindValue(slot);
        if (!update.exec()) {
            fail(QStringLiteral("cannot be written"), update.lastError().text(), error);
            return std::nullopt;
        }
    }
    return int(mine.size());
}

// Every row, whatever its archive or state; a row that cannot be parsed is listed with no entry
// and the parse error in unreadable, instead of failing the whole list.
std::optional<std::vector<LocalQueue::Listed>> LocalQueue::list(QString *error)
{
    if (!ensureOpen(error))
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT slot, archive, set_aside, entry FROM waiting ORDER BY slot"))) {
        fail(QStringLiteral("cannot be read"), query.lastError().text(), error);
        return std::nullopt;
    }
    std::vector<Listed> listed;
    while (query.next()) {
        Listed row;
        row.slot = query.value(0).toLongLong();
        row.archive = query.value(1).toString();
        row.setAside = query.value(2).toString();
        row.entry = fromJson(query.value(3).toString().toUtf8(), &row.unreadable);
        listed.push_back(std::move(row));
    }
    return listed;
}

} // namespace archive
