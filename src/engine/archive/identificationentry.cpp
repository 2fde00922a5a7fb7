// The one place of the archive that reads and drives the identification
// session, so that a change of its interface touches nothing else here.

#include "engine/archive/identificationentry.h"

#include "engine/identification/idsession.h"
#include "engine/report/reportjson.h"
#include "engine/systemdata/datafiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace archive {

namespace {

void describeIdentification(const IdSession &session, Entry *entry)
{
    const Identification identification = session.identification();
    entry->systemId = identification.systemId;
    entry->testResults = resultsText(session.entry().results());
    const IdTable &table = session.table();
    for (int column = 1; column <= IdTable::OrganismColumns; ++column)
        entry->additionalTests += table.isIncluded(column) ? QLatin1Char('Y') : QLatin1Char('N');
    if (const std::optional<IdentifiedOrganism> &preferred = identification.preferred) {
        entry->preferredOrganism = preferred->name;
        entry->preferredOdds = preferred->oddsText;
        entry->preferredPercent = preferred->percentText;
    }
    if (identification.top)
        entry->topOrganism = identification.top->name;
}

} // namespace

Entry buildEntry(const EntryRequest &request)
{
    Entry entry = newEntry(request.action, request.resultsPath);
    if (request.record)
        entry.record = request.record->wholeLineFields();
    if (request.previous)
        entry.previousRecord = request.previous->wholeLineFields();
    if (request.session && request.session->hasSystem()) {
        describeIdentification(*request.session, &entry);
        entry.dataDigest = request.dataDigest;
    } else if (!entry.record.isEmpty()) {
        entry.systemId = entry.recordField(SysIdField);
    }
    if (request.report)
        entry.report = report::toJson(*request.report);
    entry.savedFileDigest = QString::fromLatin1(request.savedFileSha256.toHex());
    entry.savedRecords = request.savedRecords;
    return entry;
}

QString dataFilesDigest(const QString &directory, const QString &systemId, QString *error)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const QDir dir(directory);
    for (const QString &name : {datafiles::testsFileName(systemId), datafiles::organismsFileName(systemId),
                                datafiles::commentsFileName(systemId), datafiles::probabilitiesFileName(systemId)}) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            if (error)
                *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(file.fileName()), file.errorString());
            return QString();
        }
        const QByteArray bytes = file.readAll();
        const QByteArray nameBytes = name.toUtf8();
        hash.addData(QByteArray::number(nameBytes.size()) + ':' + nameBytes);
        hash.addData(QByteArray::number(bytes.size()) + ':');
        hash.addData(bytes);
    }
    return QString::fromLatin1(hash.result().toHex());
}

namespace {

bool refuseAltered(const Entry &entry, QString *error)
{
    if (!entry.altered)
        return false;
    if (error)
        *error = QStringLiteral("Entry %1 does not match its checksum: it was changed after it was written, and "
                                "is not used. \"corvale-tool archive verify\" checks the archive.")
                     .arg(entry.sequence);
    return true;
}

} // namespace

std::optional<RecallData> recallDataOf(const Entry &entry, QString *error)
{
    if (refuseAltered(entry, error))
        return std::nullopt;
    if (entry.record.isEmpty()) {
        if (error)
            *error = QStringLiteral("Entry %1 (%2) holds no record to recall.").arg(entry.sequence).arg(actionName(entry.action));
        return std::nullopt;
    }
    RecallData data;
    data.systemId = entry.systemId.isEmpty() ? entry.recordField(SysIdField) : entry.systemId;
    data.dataDigest = entry.dataDigest;
    data.testResults = entry.testResults;
    data.octalCode = entry.recordField(OctIndexField);
    data.additionalTests = entry.additionalTests;
    data.preferredOrganism = entry.recordField(PreferredOrganismIdField);
    data.date = entry.recordField(DateField);
    data.accNum = entry.recordField(SpecNumField);
    data.name = entry.recordField(NameField);
    data.specimen = entry.recordField(SpecimenField);
    data.source = entry.recordField(SourceField);
    for (int field = NotesLine1Field; field <= NotesLine4Field; ++field)
        data.notesLines << entry.recordField(field);
    return data;
}

bool restoreIdentification(IdSession &session, const RecallData &data, QString *error)
{
    auto refuse = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!session.hasSystem() || session.system().id != data.systemId)
        return refuse(QStringLiteral("The entry was made with system %1; the system on show is %2.")
                          .arg(data.systemId, session.hasSystem() ? session.system().id : QStringLiteral("none")));
    if (data.testResults.isEmpty()) {
        // A record brought in from a results file has its code only.
        session.writeOctalCode(data.octalCode);
    } else {
        QString why;
        if (!session.applyResults(data.testResults, &why))
            return refuse(QStringLiteral("The entry's results cannot be put back: %1").arg(why));
    }
    for (int column = 1; column <= IdTable::OrganismColumns && column <= data.additionalTests.size(); ++column) {
        const bool wanted = data.additionalTests.at(column - 1) == QLatin1Char('Y');
        if (wanted != session.table().isIncluded(column))
            session.toggleIncluded(column);
    }
    session.markPreferred(data.preferredOrganism);
    return true;
}

std::optional<report::Input> reprintInputOf(const Entry &entry, QString *error)
{
    if (refuseAltered(entry, error))
        return std::nullopt;
    if (entry.report.isEmpty()) {
        if (error)
            *error = QStringLiteral("Entry %1 (%2) keeps no report: %3.")
                         .arg(entry.sequence)
                         .arg(actionName(entry.action),
                              entry.action == Action::Import ? QStringLiteral("it was brought in from a results file")
                                                             : QStringLiteral("no identification was on show"));
        return std::nullopt;
    }
    QString why;
    std::optional<report::Input> input = report::fromJson(entry.report, &why);
    if (!input && error)
        *error = QStringLiteral("Entry %1: %2").arg(entry.sequence).arg(why);
    return input;
}

} // namespace archive
