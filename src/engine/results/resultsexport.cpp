#include "engine/results/resultsexport.h"

#include "engine/results/sortkeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUuid>

namespace resultsexport {

namespace {

// The record's fields in the review grid's order, which is the order of
// the CSV columns.
std::vector<int> fieldsInGridOrder()
{
    std::vector<int> fields;
    for (int column = 1; column <= ResultsFieldCount; ++column)
        fields.push_back(fieldOfGridColumn(column));
    return fields;
}

// A record's fields as the whole line holds them: the review grid shows a
// line's first 1000 characters only, an export carries all of it, and the
// fields after the fourteenth too.
struct Row
{
    QStringList fields;

    explicit Row(const ResultsRecord &record) : fields(record.wholeLineFields()) {}
    QString field(int field) const { return fields.at(field); }
    QStringList further() const { return fields.mid(ResultsFieldCount); }
};

// "99.99%", "99,99%" or "< 0.01%" as a comparator and a number with a
// full stop for its decimal sign; nullopt when the text is not such a
// share.
struct Share
{
    QString comparator; // empty, "<" or ">"
    QString number;
};

std::optional<Share> readShare(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*([<>]?)\\s*([0-9]{1,3})(?:[.,]([0-9]+))?\\s*%\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    Share share;
    share.comparator = match.captured(1);
    share.number = match.captured(2);
    if (!match.captured(3).isEmpty())
        share.number += QLatin1Char('.') + match.captured(3);
    return share;
}

// Identifiers and times of one export.
struct Stamp
{
    QDateTime created;
    QString hl7Time;  // yyyyMMddHHmmss+zzzz
    QString fhirTime; // ISO 8601 with offset
};

Stamp makeStamp(const QDateTime &when)
{
    Stamp stamp;
    stamp.created = when.isValid() ? when : QDateTime::currentDateTime();
    const int offsetMinutes = stamp.created.offsetFromUtc() / 60;
    const QChar sign = offsetMinutes < 0 ? QLatin1Char('-') : QLatin1Char('+');
    const int magnitude = std::abs(offsetMinutes);
    const QString offset = QStringLiteral("%1%2%3")
                               .arg(sign)
                               .arg(magnitude / 60, 2, 10, QLatin1Char('0'))
                               .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
    stamp.hl7Time = stamp.created.toString(QStringLiteral("yyyyMMddHHmmss")) + offset;
    stamp.fhirTime = stamp.created.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + offset.left(3)
                     + QLatin1Char(':') + offset.right(2);
    return stamp;
}

// --- CSV ---------------------------------------------------------------

QByteArray csvDocument(const std::vector<Row> &records, const std::vector<int> &numbers,
                       const std::vector<std::optional<QDate>> &dates)
{
    const QStringList headings = reviewGridHeadings();
    QStringList header{QStringLiteral("Record")};
    for (int column = 1; column <= ResultsFieldCount; ++column)
        header << headings.at(column);
    header << QStringLiteral("ISO Date") << QStringLiteral("Date Flag") << QStringLiteral("Further Fields");

    QString text;
    auto addRow = [&text](const QStringList &cells) {
        QStringList quoted;
        for (const QString &cell : cells)
            quoted << csvField(cell);
        text += quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    };
    addRow(header);
    const std::vector<int> order = fieldsInGridOrder();
    for (size_t i = 0; i < records.size(); ++i) {
        QStringList row{QString::number(numbers[i])};
        for (int field : order)
            row << records[i].field(field);
        row << (dates[i] ? dates[i]->toString(Qt::ISODate) : QString())
            << (dates[i] ? QString() : QStringLiteral("date not readable"))
            << records[i].further().join(QLatin1Char('\t'));
        addRow(row);
    }
    // A BOM, so that spreadsheets read the file as UTF-8.
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

// --- HL7 v2.5.1 --------------------------------------------------------

QString hl7Date(const std::optional<QDate> &date)
{
    return date ? date->toString(QStringLiteral("yyyyMMdd")) : QString();
}

QString hl7Message(const Row &record, int number, const std::optional<QDate> &date, const Stamp &stamp)
{
    auto f = [&record](int field) { return hl7Escaped(record.field(field)); };
    const QString accession = f(SpecNumField);
    QStringList segments;
    segments << QStringLiteral("MSH|^~\\&|Corvale|Laboratory|||%1||ORU^R01^ORU_R01|%2|P|2.5.1||||||UNICODE UTF-8")
                    .arg(stamp.hl7Time, QStringLiteral("CVR%1-%2").arg(stamp.created.toString(QStringLiteral("yyyyMMddHHmmsszzz"))).arg(number));
    // The record holds the name as one text: it goes whole into the family
    // name, as a program cannot tell where a given name starts.
    segments << QStringLiteral("PID|1||||%1").arg(f(NameField));
    // The source is the ward or location the specimen came from.
    segments << QStringLiteral("PV1|1|U|%1").arg(f(SourceField));
    segments << QStringLiteral("ORC|RE|%1|%1").arg(accession);
    segments << QStringLiteral("OBR|1|%1|%1|MICROID^Microbial identification^L|||%2||||||||%3||||||||||F")
                    .arg(accession, hl7Date(date), record.field(SpecimenField).isEmpty()
                                                       ? QString()
                                                       : QStringLiteral("&") + f(SpecimenField));
    int nte = 0;
    if (!date) {
        segments << QStringLiteral("NTE|%1|L|Date as recorded, not readable as a date: %2")
                        .arg(++nte)
                        .arg(f(DateField));
    }
    // A notes line of blanks says nothing: left out, as in the other formats.
    for (int field = NotesLine1Field; field <= NotesLine4Field; ++field) {
        if (!record.field(field).trimmed().isEmpty())
            segments << QStringLiteral("NTE|%1|L|%2").arg(++nte).arg(f(field));
    }
    for (const QString &further : record.further()) {
        if (!further.trimmed().isEmpty())
            segments << QStringLiteral("NTE|%1|L|Further field of the record: %2").arg(++nte).arg(hl7Escaped(further));
    }

    int obx = 0;
    const QString dateTime = hl7Date(date);
    auto addObx = [&](const QString &type, const QString &code, const QString &value, const QString &units) {
        segments << QStringLiteral("OBX|%1|%2|%3||%4|%5|||||F|||%6")
                        .arg(++obx)
                        .arg(type, code, value, units, dateTime);
    };
    const QString organism = record.field(PreferredOrganismIdField);
    addObx(QStringLiteral("CWE"), QStringLiteral("ORGANISM^Organism identified^L"),
           organism.isEmpty() ? QString() : QStringLiteral("^") + hl7Escaped(organism), QString());
    addObx(QStringLiteral("ST"), QStringLiteral("IDODDS^Identification probability^L"), f(ProbabilityField), QString());
    const QString percent = record.field(PercentProbField);
    if (const std::optional<Share> share = readShare(percent)) {
        if (share->comparator.isEmpty())
            addObx(QStringLiteral("NM"), QStringLiteral("IDSHARE^Identification percentage^L"), share->number,
                   QStringLiteral("%^percent^UCUM"));
        else
            addObx(QStringLiteral("SN"), QStringLiteral("IDSHARE^Identification percentage^L"),
                   hl7Escaped(share->comparator) + QLatin1Char('^') + share->number, QStringLiteral("%^percent^UCUM"));
    } else {
        addObx(QStringLiteral("ST"), QStringLiteral("IDSHARE^Identification percentage^L"), hl7Escaped(percent),
               QString());
    }
    addObx(QStringLiteral("ST"), QStringLiteral("IDSYSTEM^Identification system^L"), f(SysIdField), QString());
    addObx(QStringLiteral("ST"), QStringLiteral("OCTCODE^Octal profile code^L"), f(OctIndexField), QString());
    return segments.join(QLatin1Char('\r')) + QLatin1Char('\r');
}

QByteArray hl7Document(const std::vector<Row> &records, const std::vector<int> &numbers,
                       const std::vector<std::optional<QDate>> &dates, const Stamp &stamp)
{
    QString text;
    for (size_t i = 0; i < records.size(); ++i)
        text += hl7Message(records[i], numbers[i], dates[i], stamp);
    return text.toUtf8();
}

// --- FHIR R4 -----------------------------------------------------------

// FHIR strings may not be empty: an empty field is left out.
void putString(QJsonObject &object, const QString &key, const QString &value)
{
    if (!value.trimmed().isEmpty())
        object.insert(key, value);
}

QJsonObject textConcept(const QString &text)
{
    return QJsonObject{{QStringLiteral("text"), text}};
}

QJsonObject component(const QString &name, const QJsonObject &valueKeyAndValue)
{
    QJsonObject object{{QStringLiteral("code"), textConcept(name)}};
    for (auto it = valueKeyAndValue.begin(); it != valueKeyAndValue.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

QJsonObject fhirEntry(const QString &uuid, const QJsonObject &resource)
{
    return QJsonObject{{QStringLiteral("fullUrl"), QStringLiteral("urn:uuid:") + uuid},
                       {QStringLiteral("resource"), resource}};
}

constexpr char kRecordedDateExtension[] = "urn:corvale:fhir:recorded-date";
constexpr char kAccessionSystem[] = "urn:corvale:accession-number";

QJsonArray fhirEntries(const Row &record, int number, const std::optional<QDate> &date,
                       const Stamp &stamp)
{
    auto uuidFor = [&](const char *kind) {
        const QString name = QStringLiteral("%1/%2/%3").arg(stamp.created.toMSecsSinceEpoch()).arg(number).arg(QLatin1String(kind));
        return QUuid::createUuidV5(QUuid(QStringLiteral("{6f0c3d52-8b0e-4f61-9a55-2f6d3c1e7a10}")), name)
            .toString(QUuid::WithoutBraces);
    };
    const QString specimenId = uuidFor("specimen");
    const QString observationId = uuidFor("observation");
    const QString reportId = uuidFor("report");

    QJsonObject subject;
    putString(subject, QStringLiteral("display"), record.field(NameField));
    const QString accession = record.field(SpecNumField);
    QJsonArray identifiers;
    if (!accession.trimmed().isEmpty())
        identifiers.append(QJsonObject{{QStringLiteral("system"), QLatin1String(kAccessionSystem)},
                                       {QStringLiteral("value"), accession}});
    const QString effective = date ? date->toString(Qt::ISODate) : QString();

    // Specimen: its type and the ward or location it came from.
    QJsonObject specimen{{QStringLiteral("resourceType"), QStringLiteral("Specimen")}};
    if (!identifiers.isEmpty())
        specimen.insert(QStringLiteral("accessionIdentifier"), identifiers.at(0));
    if (!record.field(SpecimenField).trimmed().isEmpty())
        specimen.insert(QStringLiteral("type"), textConcept(record.field(SpecimenField)));
    if (!subject.isEmpty())
        specimen.insert(QStringLiteral("subject"), subject);
    if (date)
        specimen.insert(QStringLiteral("collection"), QJsonObject{{QStringLiteral("collectedDateTime"), effective}});
    if (!record.field(SourceField).trimmed().isEmpty())
        specimen.insert(QStringLiteral("note"), QJsonArray{QJsonObject{
                                                    {QStringLiteral("text"),
                                                     QStringLiteral("Source (ward/location): ") + record.field(SourceField)}}});

    // Observation: the organism, with the odds, the share, the system and
    // the octal code as components, and the notes.
    QJsonObject observation{{QStringLiteral("resourceType"), QStringLiteral("Observation")},
                            {QStringLiteral("status"), QStringLiteral("final")},
                            {QStringLiteral("code"), textConcept(QStringLiteral("Organism identified"))}};
    if (!subject.isEmpty())
        observation.insert(QStringLiteral("subject"), subject);
    if (date)
        observation.insert(QStringLiteral("effectiveDateTime"), effective);
    const QString organism = record.field(PreferredOrganismIdField);
    if (organism.trimmed().isEmpty())
        observation.insert(QStringLiteral("dataAbsentReason"), textConcept(QStringLiteral("No organism preferred")));
    else
        observation.insert(QStringLiteral("valueCodeableConcept"), textConcept(organism));
    observation.insert(QStringLiteral("specimen"),
                       QJsonObject{{QStringLiteral("reference"), QStringLiteral("urn:uuid:") + specimenId}});
    QJsonArray components;
    auto addText = [&](const QString &name, const QString &value) {
        if (!value.trimmed().isEmpty())
            components.append(component(name, QJsonObject{{QStringLiteral("valueString"), value}}));
    };
    addText(QStringLiteral("Identification probability"), record.field(ProbabilityField));
    const QString percent = record.field(PercentProbField);
    if (const std::optional<Share> share = readShare(percent)) {
        QJsonObject quantity{{QStringLiteral("value"), share->number.toDouble()},
                             {QStringLiteral("unit"), QStringLiteral("%")},
                             {QStringLiteral("system"), QStringLiteral("http://unitsofmeasure.org")},
                             {QStringLiteral("code"), QStringLiteral("%")}};
        if (!share->comparator.isEmpty())
            quantity.insert(QStringLiteral("comparator"), share->comparator);
        components.append(component(QStringLiteral("Identification percentage"),
                                    QJsonObject{{QStringLiteral("valueQuantity"), quantity}}));
    } else {
        addText(QStringLiteral("Identification percentage"), percent);
    }
    addText(QStringLiteral("Identification system"), record.field(SysIdField));
    addText(QStringLiteral("Octal profile code"), record.field(OctIndexField));
    if (!components.isEmpty())
        observation.insert(QStringLiteral("component"), components);
    QJsonArray notes;
    for (int field = NotesLine1Field; field <= NotesLine4Field; ++field) {
        if (!record.field(field).trimmed().isEmpty())
            notes.append(QJsonObject{{QStringLiteral("text"), record.field(field)}});
    }
    for (const QString &further : record.further()) {
        if (!further.trimmed().isEmpty())
            notes.append(QJsonObject{{QStringLiteral("text"), QStringLiteral("Further field of the record: ") + further}});
    }
    if (!notes.isEmpty())
        observation.insert(QStringLiteral("note"), notes);

    // DiagnosticReport: the record as a whole. The date is kept as the
    // record wrote it; a report whose date cannot be read has no effective
    // date and says so in its conclusion.
    QJsonObject report{{QStringLiteral("resourceType"), QStringLiteral("DiagnosticReport")},
                       {QStringLiteral("status"), QStringLiteral("final")},
                       {QStringLiteral("code"), textConcept(QStringLiteral("Microbial identification"))}};
    if (!identifiers.isEmpty())
        report.insert(QStringLiteral("identifier"), identifiers);
    if (!subject.isEmpty())
        report.insert(QStringLiteral("subject"), subject);
    if (date)
        report.insert(QStringLiteral("effectiveDateTime"), effective);
    if (!record.field(DateField).trimmed().isEmpty())
        report.insert(QStringLiteral("extension"),
                      QJsonArray{QJsonObject{{QStringLiteral("url"), QLatin1String(kRecordedDateExtension)},
                                             {QStringLiteral("valueString"), record.field(DateField)}}});
    report.insert(QStringLiteral("issued"), stamp.fhirTime);
    report.insert(QStringLiteral("specimen"),
                  QJsonArray{QJsonObject{{QStringLiteral("reference"), QStringLiteral("urn:uuid:") + specimenId}}});
    report.insert(QStringLiteral("result"),
                  QJsonArray{QJsonObject{{QStringLiteral("reference"), QStringLiteral("urn:uuid:") + observationId}}});
    QString conclusion = organism.trimmed().isEmpty() ? QStringLiteral("No organism preferred") : organism;
    if (!date)
        conclusion += QStringLiteral(" (date not readable: \"%1\")").arg(record.field(DateField));
    report.insert(QStringLiteral("conclusion"), conclusion);

    return QJsonArray{fhirEntry(reportId, report), fhirEntry(observationId, observation),
                      fhirEntry(specimenId, specimen)};
}

QByteArray fhirDocument(const std::vector<Row> &records, const std::vector<int> &numbers,
                        const std::vector<std::optional<QDate>> &dates, const Stamp &stamp)
{
    QJsonObject bundle{{QStringLiteral("resourceType"), QStringLiteral("Bundle")},
                       {QStringLiteral("type"), QStringLiteral("collection")},
                       {QStringLiteral("timestamp"), stamp.fhirTime}};
    QByteArray json = QJsonDocument(bundle).toJson(QJsonDocument::Compact);
    // FHIR arrays are never empty: an export of no records has no entry.
    if (records.empty())
        return json;
    // Entries are written one at a time: one document of a whole year's
    // records would be built and copied several times over.
    json.chop(1);
    json += ",\"entry\":[";
    bool first = true;
    for (size_t i = 0; i < records.size(); ++i) {
        for (const QJsonValue &entry : fhirEntries(records[i], numbers[i], dates[i], stamp)) {
            if (!first)
                json += ',';
            first = false;
            json += QJsonDocument(entry.toObject()).toJson(QJsonDocument::Compact);
        }
    }
    json += "]}\n";
    return json;
}

} // namespace

namespace {

struct FormatNames
{
    Format format;
    const char *name;
    const char *suffix;
};

constexpr FormatNames kFormats[] = {
    {Format::Csv, "csv", "csv"},
    {Format::Hl7, "hl7", "hl7"},
    {Format::Fhir, "fhir", "json"},
};

const FormatNames &namesOf(Format format)
{
    for (const FormatNames &names : kFormats) {
        if (names.format == format)
            return names;
    }
    return kFormats[0];
}

} // namespace

std::optional<Format> formatFromName(const QString &name)
{
    const QString lower = name.trimmed().toLower();
    for (const FormatNames &names : kFormats) {
        if (lower == QLatin1String(names.name))
            return names.format;
    }
    return std::nullopt;
}

QString formatName(Format format)
{
    return QString::fromLatin1(namesOf(format).name);
}

QString formatSuffix(Format format)
{
    return QString::fromLatin1(namesOf(format).suffix);
}

std::optional<QDate> recordDate(const QString &text, const QDate &today, QChar localeDateSeparator)
{
    const QString key = dateSortKey(text, today, localeDateSeparator);
    if (key.size() != 8)
        return std::nullopt;
    const QDate date = QDate::fromString(key, QStringLiteral("yyyyMMdd"));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<QDate> readRangeBound(const QString &text, const QDate &today, QChar localeDateSeparator,
                                    QString *error)
{
    const QString trimmed = text.trimmed();
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    // A bound with its full year means that year: the sort's rule that
    // moves a date after today back a century is for two-digit years of
    // birth, and a range may well end in the future.
    static const QRegularExpression fullYear(QStringLiteral("^(\\d{1,2})\\s*([/.,-])\\s*(\\d{1,2})\\s*\\2\\s*(\\d{4})$"));
    const QString normalized = QString(trimmed).replace(localeDateSeparator, QLatin1Char('/'));
    if (const QRegularExpressionMatch match = iso.match(trimmed); match.hasMatch()) {
        const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
        if (date.isValid())
            return date;
    } else if (const QRegularExpressionMatch full = fullYear.match(normalized); full.hasMatch()) {
        const QDate date(full.captured(4).toInt(), full.captured(3).toInt(), full.captured(1).toInt());
        if (date.isValid())
            return date;
    } else if (std::optional<QDate> date = recordDate(trimmed, today, localeDateSeparator)) {
        return date;
    }
    if (error)
        *error = QStringLiteral("\"%1\" is not a date (give day/month/year, as records write dates, or yyyy-mm-dd)")
                     .arg(text);
    return std::nullopt;
}

Outcome exportRecords(const std::vector<ResultsRecord> &records, const Options &options)
{
    Outcome outcome;
    outcome.records = int(records.size());
    std::vector<Row> chosen;
    std::vector<int> numbers;
    std::vector<std::optional<QDate>> dates;
    const QDate today = options.today.isValid() ? options.today : QDate::currentDate();
    for (size_t i = 0; i < records.size(); ++i) {
        Row row(records[i]);
        const std::optional<QDate> date = recordDate(row.field(DateField), today, options.localeDateSeparator);
        if (date && ((options.from && *date < *options.from) || (options.to && *date > *options.to))) {
            ++outcome.outsideRange;
            continue;
        }
        if (!date)
            ++outcome.unreadableDates;
        chosen.push_back(std::move(row));
        numbers.push_back(i < options.recordNumbers.size() ? options.recordNumbers[i] : int(i) + 1);
        dates.push_back(date);
    }
    outcome.exported = int(chosen.size());
    const Stamp stamp = makeStamp(options.created);
    switch (options.format) {
    case Format::Csv:
        outcome.data = csvDocument(chosen, numbers, dates);
        break;
    case Format::Hl7:
        outcome.data = hl7Document(chosen, numbers, dates, stamp);
        break;
    case Format::Fhir:
        outcome.data = fhirDocument(chosen, numbers, dates, stamp);
        break;
    }
    return outcome;
}

QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')) && text.trimmed() == text)
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString hl7Escaped(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            escaped += QStringLiteral("\\E\\");
            break;
        case '|':
            escaped += QStringLiteral("\\F\\");
            break;
        case '^':
            escaped += QStringLiteral("\\S\\");
            break;
        case '&':
            escaped += QStringLiteral("\\T\\");
            break;
        case '~':
            escaped += QStringLiteral("\\R\\");
            break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                escaped += QStringLiteral("\\X%1\\").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
            else
                escaped += c;
        }
    }
    return escaped;
}

} // namespace resultsexport
