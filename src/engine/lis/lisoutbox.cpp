/*
 * Keeps a durable queue of messages for the laboratory information system in an SQLite file, plus
 * a table of identities held by results record. Every public call first goes through ensureOpen,
 * which opens the file lazily and creates the tables. Any failed step goes through fail, which
 * stores the error text, closes the connection and clears m_open, so the next call opens it again.
 * Messages are read oldest first by slot: put adds one as waiting, remove drops one once it is
 * sent, and refuse keeps it with the answer but out of the waiting queue.
 */
#include "engine/lis/lisoutbox.h"

#include "engine/shared/statefolder.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace lis {

namespace {

Message messageOf(const QSqlQuery &query)
{
    Message message;
    // Columns are read by position, so the order in kColumns must match these indices. Any state
    // text other than refused reads as Waiting.
    message.slot = query.value(0).toLongLong();
    message.state = query.value(1).toString() == QLatin1String("refused") ? MessageState::Refused
                                                                          : MessageState::Waiting;
    message.controlId = query.value(2).toString();
    message.accession = query.value(3).toString();
    message.status = query.value(4).toString();
    // This parses the same ISO format that put writes, so milliseconds survive the round trip.
    message.made = QDateTime::fromString(query.value(5).toString(), Qt::ISODateWithMs);
    message.body = query.value(6).toByteArray();
    message.answer = query.value(7).toString();
    return message;
}

const QString kColumns = QStringLiteral("slot, state, control_id, accession, status, made, body, answer");

} // namespace

QString Outbox::defaultPath()
{
    const QString folder = stateFolder(QStringLiteral("lis"));
    // An empty path, given when the state folder is unavailable, makes ensureOpen fail on every
    // call.
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("outbox.sqlite"));
}

Outbox::Outbox(const QString &path)
    : m_path(path), m_connection(QStringLiteral("corvale-lis-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

Outbox::~Outbox()
{
    if (QSqlDatabase::contains(m_connection)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
}

bool Outbox::fail(const QString &what, const QString &detail, QString *error)
{
    m_lastError = QStringLiteral("The messages waiting for the LIS, in %1, %2: %3")
                      .arg(QDir::toNativeSeparators(m_path), what, detail);
    if (error)
        *error = m_lastError;
    if (QSqlDatabase::contains(m_connection))
        QSqlDatabase::database(m_connection, false).close();
    m_open = false;
    return false;
}

bool Outbox::ensureOpen(QString *error)
{
    if (m_open)
        return true;
    if (m_path.isEmpty())
        return fail(QStringLiteral("cannot be kept"),
                    QStringLiteral("the folder %1 cannot be made.")
                        .arg(QDir::toNativeSeparators(stateFolderPath(QStringLiteral("lis")))),
                    error);
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return fail(QStringLiteral("cannot be kept"),
                    QStringLiteral("Qt's SQLite driver is not installed (Debian package libqt6sql6-sqlite)."), error);
    // After a failure the connection was only closed, not removed, so it is reused and reopened
    // rather than added twice under the same name.
    QSqlDatabase db = QSqlDatabase::contains(m_connection)
                          ? QSqlDatabase::database(m_connection, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_path);
    // Waits up to 30 seconds for a lock held by another process instead of failing at once.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000"));
    if (!db.open())
        return fail(QStringLiteral("cannot be opened"), db.lastError().text(), error);
    m_open = true;
    // WAL lets readers proceed while a write is in progress, and synchronous=FULL syncs each
    // commit to disk. The CREATE statements are idempotent, so they run on every open.
    for (const QString &statement :
         {QStringLiteral("PRAGMA journal_mode=WAL"), QStringLiteral("PRAGMA synchronous=FULL"),
          QStringLiteral("CREATE TABLE IF NOT EXISTS message (slot INTEGER PRIMARY KEY AUTOINCREMENT, "
                         "state TEXT NOT NULL, control_id TEXT NOT NULL UNIQUE, accession TEXT NOT NULL, "
                         "status TEXT NOT NULL, made TEXT NOT NULL, body BLOB NOT NULL, answer TEXT NOT NULL)"),
          QStringLiteral("CREATE TABLE IF NOT EXISTS holding (slot INTEGER PRIMARY KEY AUTOINCREMENT, "
                         "results_path TEXT NOT NULL, record TEXT NOT NULL, identity TEXT NOT NULL)"),
          QStringLiteral("CREATE INDEX IF NOT EXISTS holding_record ON holding (record)")}) {
        QSqlQuery query(db);
        if (!query.exec(statement))
            return fail(QStringLiteral("cannot be opened"), query.lastError().text(), error);
    }
    return true;
}

bool Outbox::put(const Message &message, QString *error)
{
    if (!ensureOpen(error))
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // Put twice, it goes once.
    query.prepare(QStringLiteral("INSERT OR IGNORE INTO message (state, control_id, accession, status, made, body, "
                                 "answer) VALUES ('waiting', ?, ?, ?, ?, ?, '')"));
    query.addBindValue(message.controlId);
    query.addBindValue(message.accession);
    query.addBindValue(message.status);
    query.addBindValue(message.made.toString(Qt::ISODateWithMs));
    query.addBindValue(message.body);
    if (!query.exec())
        return fail(QStringLiteral("cannot take a message"), query.lastError().text(), error);
    return true;
}

// The outer optional is empty on a database error; the inner one is empty when no message is
// waiting.
std::optional<std::optional<Message>> Outbox::firstWaiting(QString *error)
{
    if (!ensureOpen(error))
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // AUTOINCREMENT never reuses a slot, so the lowest waiting slot is the oldest message put.
    if (!query.exec(QStringLiteral("SELECT %1 FROM message WHERE state = 'waiting' ORDER BY slot LIMIT 1").arg(kColumns))) {
        fail(QStringLiteral("cannot be read"), query.lastError().text(), error);
        return std::nullopt;
    }
    if (!query.next())
        return std::optional<Message>();
    return std::optional<Message>(messageOf(query));
}

bool Outbox::remove(qint64 slot, QString *error)
{
    if (!ensureOpen(error))
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("DELETE FROM message WHERE slot = ?"));
    query.addBindValue(slot);
    if (!query.exec())
        return fail(QStringLiteral("cannot let a sent message go"), query.lastError().text(), error);
    return true;
}

bool Outbox::refuse(qint64 slot, const QString &answer, QString *error)
{
    if (!ensureOpen(error))
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // A refused message stays in the table for all() to list, but firstWaiting and waitingCount no
    // longer see it.
    query.prepare(QStringLiteral("UPDATE message SET state = 'refused', answer = ? WHERE slot = ?"));
    query.addBindValue(answer);
    query.addBindValue(slot);
    if (!query.exec())
        return fail(QStringLiteral("cannot set a refused message aside"), query.lastError().text(), error);
    return true;
}

std::optional<std::vector<Message>> Outbox::all(QString *error)
{
    if (!ensureOpen(error))
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT %1 FROM message ORDER BY slot").arg(kColumns))) {
        fail(QStringLiteral("cannot be read"), query.lastError().text(), error);
        return std::nullopt;
    }
    std::vector<Message> messages;
    while (query.next())
        messages.push_back(messageOf(query));
    return messages;
}

std::optional<int> Outbox::waitingCount(QString *error)
{
    if (!ensureOpen(error))
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // A COUNT query without GROUP BY yields one row, so a missing row is treated as a read failure
    // as well.
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM message WHERE state = 'waiting'")) || !query.next()) {
        fail(QStringLiteral("cannot be read"), query.lastError().text(), error);
        return std::nullopt;
    }
    return query.value(0).toInt();
}

// Errors are not passed to the caller here; they only set m_lastError. A nullopt result means
// either that no holder exists or that the read failed.
std::optional<QString> Outbox::take(const QString &resultsPath, const QString &record)
{
    if (!ensureOpen(nullptr))
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // The oldest holder in the same results file, else in any (a file
    // saved under a new name keeps its records).
    query.prepare(QStringLiteral("SELECT slot, identity FROM holding WHERE record = ? "
                                 "ORDER BY results_path = ? DESC, slot LIMIT 1"));
    // Values bind in placeholder order: record, then resultsPath. The expression results_path = ?
    // is 1 for a match and 0 otherwise, so DESC ranks the same file's rows first and slot then
    // picks the oldest.
    query.addBindValue(record);
    query.addBindValue(resultsPath);
    if (!query.exec()) {
        fail(QStringLiteral("cannot be read"), query.lastError().text(), nullptr);
        return std::nullopt;
    }
    if (!query.next())
        return std::nullopt;
    const qint64 slot = query.value(0).toLongLong();
    const QString identity = query.value(1).toString();
    QSqlQuery remove(QSqlDatabase::database(m_connection, false));
    remove.prepare(QStringLiteral("DELETE FROM holding WHERE slot = ?"));
    remove.addBindValue(slot);
    // The identity is returned even when the delete fails, so the same holder may be taken again
    // by a later call.
    if (!remove.exec())
        fail(QStringLiteral("cannot let a record go"), remove.lastError().text(), nullptr);
    return identity;
}

void Outbox::hold(const QString &resultsPath, const QString &record, const QString &identity)
{
    if (!ensureOpen(nullptr))
        return;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // No column here is unique: holding a record twice queues two rows, and take hands them out
    // oldest first.
    query.prepare(QStringLiteral("INSERT INTO holding (results_path, record, identity) VALUES (?, ?, ?)"));
    query.addBindValue(resultsPath);
    query.addBindValue(record);
    query.addBindValue(identity);
    if (!query.exec())
        fail(QStringLiteral("cannot keep a record's identity"), query.lastError().text(), nullptr);
}

} // namespace lis
