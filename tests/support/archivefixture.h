#pragma once

// Archive entries for the tests: a record's details and circumstances
// given, the rest as a command would leave it.

#include "engine/archive/archiveentry.h"
#include "engine/results/resultsrecord.h"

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

} // namespace archivefixture
