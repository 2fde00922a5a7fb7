#pragma once

// Archive entries for the tests: a record's details and circumstances
// given, the rest as a command would leave it.

#include "engine/archive/archiveentry.h"
#include "engine/results/resultsrecord.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace archivefixture {

struct Sample
{
    archive::Action action = archive::Action::Append;
    QString accession;
    QString name;
    QString organism;
    QString system = QStringLiteral("Q7R");
    QDateTime timeUtc = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    int offsetSeconds = 3600;
    bool withRecord = true;
};

inline archive::Entry entry(const Sample &sample)
{
    archive::Entry entry = archive::newEntry(sample.action, QStringLiteral("/lab/crvle.cvr"));
    entry.timeUtc = sample.timeUtc;
    entry.utcOffsetSeconds = sample.offsetSeconds;
    entry.userName = QStringLiteral("tech1");
    entry.workstation = QStringLiteral("bench-3");
    entry.systemId = sample.system;
    entry.testResults = QStringLiteral("+-?+--+-+");
    entry.additionalTests = QStringLiteral("YYNYY");
    entry.preferredOrganism = sample.organism;
    entry.preferredOdds = QStringLiteral("1/20");
    entry.preferredPercent = QStringLiteral("95.00%");
    entry.topOrganism = sample.organism;
    if (sample.withRecord) {
        QStringList fields(ResultsFieldCount, QString());
        fields[SysIdField] = sample.system;
        fields[OctIndexField] = QStringLiteral("511");
        fields[PreferredOrganismIdField] = sample.organism;
        fields[DateField] = QStringLiteral("1/3/2026");
        fields[SpecNumField] = sample.accession;
        fields[NameField] = sample.name;
        entry.record = fields;
    }
    if (sample.action == archive::Action::Replace || sample.action == archive::Action::Delete)
        entry.previousRecord = entry.record;
    return entry;
}

inline archive::Entry entry(const QString &accession, const QString &name = QStringLiteral("Doe, J"))
{
    Sample sample;
    sample.accession = accession;
    sample.name = name;
    sample.organism = QStringLiteral("Escherichia coli");
    return entry(sample);
}

// A statement run on the archive's database behind the program's back, as
// someone with the database's own tools would.
inline QString tamper(const QString &sqlitePath, const QString &statement)
{
    const QString name = QStringLiteral("tamper-") + QUuid::createUuid().toString();
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(sqlitePath);
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            QSqlQuery query(db);
            if (!query.exec(statement))
                error = query.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return error;
}

// The attacker of the help's "How entries are chained", written from that
// text alone and not from the program: the SHA-256 of the tag and each of
// the 22 stored texts as a 4-byte big-endian length and its UTF-8.
inline QString documentedHash(const QStringList &texts)
{
    QByteArray bytes("corvale-archive-entry 1");
    for (const QString &text : texts) {
        const QByteArray utf8 = text.toUtf8();
        const quint32 size = quint32(utf8.size());
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += char((size >> shift) & 0xFF);
        bytes += utf8;
    }
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

inline const QStringList &documentedColumns()
{
    static const QStringList columns{
        "seq",          "entry_id",       "action",         "time_utc",           "utc_offset",
        "user_name",    "workstation",    "results_path",   "record_line",        "previous_line",
        "system_id",    "data_digest",    "test_results",   "additional_tests",   "preferred_organism",
        "preferred_odds", "preferred_percent", "top_organism", "report",           "saved_file_digest",
        "saved_records", "previous_hash"};
    return columns;
}

// Changes entry `from` of a SQLite archive with `change` (a column and its
// new text), then makes the chain whole again from there: each later
// entry's link and hash, and the head. Answers the error, empty when done.
inline QString rewriteChain(const QString &sqlitePath, qint64 from, const QString &column, const QString &value)
{
    const QString name = QStringLiteral("attacker-") + QUuid::createUuid().toString();
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(sqlitePath);
        if (!db.open())
            error = db.lastError().text();
        QString previousHash = QStringLiteral(""); // entry 1 links to nothing: an empty text, not NULL
        QSqlQuery rows(db);
        if (error.isEmpty()
            && !rows.exec(QStringLiteral("SELECT %1, entry_hash FROM corvale_archive_entry WHERE seq >= %2 - 1 ORDER BY seq")
                              .arg(documentedColumns().join(QLatin1Char(',')))
                              .arg(from)))
            error = rows.lastError().text();
        QList<QStringList> changed;
        while (error.isEmpty() && rows.next()) {
            QStringList texts;
            for (int i = 0; i < documentedColumns().size(); ++i)
                texts << rows.value(i).toString();
            if (texts[0].toLongLong() < from) {
                previousHash = rows.value(documentedColumns().size()).toString();
                continue;
            }
            if (texts[0].toLongLong() == from)
                texts[documentedColumns().indexOf(column)] = value;
            texts[21] = previousHash;
            previousHash = documentedHash(texts);
            changed << (texts << previousHash);
        }
        rows.finish();
        for (const QStringList &texts : changed) {
            if (!error.isEmpty())
                break;
            QSqlQuery update(db);
            update.prepare(QStringLiteral("UPDATE corvale_archive_entry SET %1 = ?, previous_hash = ?, entry_hash = ? WHERE seq = ?")
                               .arg(column));
            update.addBindValue(texts[documentedColumns().indexOf(column)]);
            update.addBindValue(texts[21]);
            update.addBindValue(texts[22]);
            update.addBindValue(texts[0].toLongLong());
            if (!update.exec())
                error = update.lastError().text();
        }
        QSqlQuery head(db);
        if (error.isEmpty() && !head.exec(QStringLiteral("UPDATE corvale_archive_head SET last_hash = '%1'").arg(previousHash)))
            error = head.lastError().text();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return error;
}

} // namespace archivefixture
