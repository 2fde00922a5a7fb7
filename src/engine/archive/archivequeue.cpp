#include "engine/archive/archivequeue.h"

#include "engine/shared/statefolder.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace archive {

QString LocalQueue::defaultPath()
{
    const QString folder = stateFolder(QStringLiteral("archive"));
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("waiting.sqlite"));
}

LocalQueue::LocalQueue(const QString &path)
    : m_path(path), m_connection(QStringLiteral("corvale-queue-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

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

bool LocalQueue::ensureOpen(QString *error)
{
    if (m_open)
        return true;
    if (m_path.isEmpty())
        return fail(QStringLiteral("cannot be kept"), QStringLiteral("the folder %1 cannot be made.")
                                                          .arg(QDir::toNativeSeparators(stateFolderPath(QStringLiteral("archive")))),
                    error);
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return fail(QStringLiteral("cannot be kept"),
                    QStringLiteral("Qt's SQLite driver is not installed (Debian package libqt6sql6-sqlite)."), error);
    QSqlDatabase db = QSqlDatabase::contains(m_connection)
                          ? QSqlDatabase::database(m_connection, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000"));
    if (!db.open())
        return fail(QStringLiteral("cannot be opened"), db.lastError().text(), error);
    m_open = true;
    // The file is this user's, on this workstation: a write-ahead log
    // makes each put one write and one sync, as the recovery journal's.
    for (const QString &statement :
         {QStringLiteral("PRAGMA journal_mode=WAL"), QStringLiteral("PRAGMA synchronous=FULL"),
          QStringLiteral("CREATE TABLE IF NOT EXISTS waiting (slot INTEGER PRIMARY KEY AUTOINCREMENT, "
                         "entry_id TEXT NOT NULL UNIQUE, entry TEXT NOT NULL)")}) {
        QSqlQuery query(db);
        if (!query.exec(statement))
            return fail(QStringLiteral("cannot be opened"), query.lastError().text(), error);
    }
    return true;
}

bool LocalQueue::put(const Entry &entry, QString *error)
{
    if (!ensureOpen(error))
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // Put twice (a retry), it waits once.
    query.prepare(QStringLiteral("INSERT OR IGNORE INTO waiting (entry_id, entry) VALUES (?, ?)"));
    query.addBindValue(entry.id);
    query.addBindValue(QString::fromUtf8(toJson(entry)));
    if (!query.exec())
        return fail(QStringLiteral("cannot take an entry"), query.lastError().text(), error);
    return true;
}

std::optional<LocalQueue::Peeked> LocalQueue::peek(int limit, QString *error)
{
    if (!ensureOpen(error))
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT slot, entry FROM waiting ORDER BY slot LIMIT ?"));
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

std::optional<int> LocalQueue::count(QString *error)
{
    if (!ensureOpen(error))
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM waiting")) || !query.next()) {
        fail(QStringLiteral("cannot be read"), query.lastError().text(), error);
        return std::nullopt;
    }
    return query.value(0).toInt();
}

} // namespace archive
