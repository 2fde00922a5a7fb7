/*
 * Turns results records into one export document: CSV (plain or with every cell wrapped as a
 * spreadsheet formula), HL7 v2.5.1 ORU^R01 messages, or a FHIR R4 bundle. It also provides the
 * text escaping and identity helpers those formats share. exportRecords first runs prepare, which
 * reads each record's date, drops records outside the from/to range, counts unreadable and future
 * dates, and attaches a version identity (given, or made from the line's hash) and an optional
 * SNOMED code. The chosen records then go to csvDocument, hl7Document or fhirDocument, all sharing
 * one Stamp made once per export. Resource and message ids are name-based UUIDs or hashes, so
 * exporting the same records again gives the same ids.
 */
#include "engine/results/resultsexport.h"

#include "engine/results/sortkeys.h"

#include <QCryptographicHash>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>

namespace resultsexport {

namespace {

// The record's fields in the review grid's order, which is the order of
// the CSV columns.
std::vector<int> fieldsInGridOrder()
{
    // Grid columns count from 1 to ResultsFieldCount; fieldOfGridColumn turns each into the field
    // index Row::field reads, so the CSV header and its cells follow the same order.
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

    // field() uses at(), so an index must lie within wholeLineFields; further() is empty when the
    // line has no fields past ResultsFieldCount.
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
    // Accepts an optional < or >, one to three digits, an optional decimal part after a full stop
    // or a comma, then %, with spaces allowed around each part. " < 0,5 % " gives comparator "<"
    // and number "0.5"; "1000%" does not match, as four digits are too many.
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
    // An invalid time means "now"; every record of one export then carries this same time.
    stamp.created = when.isValid() ? when : QDateTime::currentDateTime();
    // offsetFromUtc is in seconds; the offset goes out as sign, hours and minutes. For 90 minutes
    // west of UTC: offsetMinutes -90, sign '-', magnitude 90, offset "-0130".
    const int offsetMinutes = stamp.created.offsetFromUtc() / 60;
    const QChar sign = offsetMinutes < 0 ? QLatin1Char('-') : QLatin1Char('+');
    const int magnitude = std::abs(offsetMinutes);
    const QString offset = QStringLiteral("%1%2%3")
                               .arg(sign)
                               .arg(magnitude / 60, 2, 10, QLatin1Char('0'))
                               .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
    stamp.hl7Time = stamp.created.toString(QStringLiteral("yyyyMMddHHmmss")) + offset;
    // FHIR splits the same offset with a colon: "-0130" becomes "-01" + ":" + "30".
    stamp.fhirTime = stamp.created.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + offset.left(3)
                     + QLatin1Char(':') + offset.right(2);
    return stamp;
}

// The name space of the ids of records that go by their line: the archive's
// import makes its entries' ids in it, so that a results file and the same
// file brought into the archive give the same identities.
const QUuid kLineNamespace(QStringLiteral("{2b7d5c0e-4f7a-4e8b-9a61-0d3c8e5f1a27}"));
// The name space of the resources' ids made from a record's identity.
const QUuid kResourceNamespace(QStringLiteral("{6f0c3d52-8b0e-4f61-9a55-2f6d3c1e7a10}"));

// How each format names a status. HL7: a withdrawn record's report is
// corrected (OBR-25), each of its observations posted as wrong (OBX-11).
struct StatusNames
{
    const char *csv;
    const char *report;
    const char *observation;
    const char *fhir;
};

StatusNames statusNames(ResultStatus status)
{
    // Final and Corrected return at once; Withdrawn breaks out to the last return, which also
    // answers for any value outside the enum. A withdrawn record's report is C, its observations
    // W, and its FHIR status entered-in-error.
    switch (status) {
    case ResultStatus::Final:
        return {"final", "F", "F", "final"};
    case ResultStatus::Corrected:
        return {"corrected", "C", "C", "corrected"};
    case ResultStatus::Withdrawn:
        break;
    }
    return {"withdrawn", "C", "W", "entered-in-error"};
}

// The organism identified, for the order and its observation: the LOINC
// term for bacteria identified in an isolate (the strip identifies a pure
// isolate, by no method LOINC names), then the local code.
const QString kLoincOrganism = QStringLiteral("42803-7");
const QString kLoincOrganismName = QStringLiteral("Bacteria identified in Isolate");

// One record as it goes out.
struct Prepared
{
    // number is the record's number in the CSV's first column, date is nullopt when the recorded
    // text is not readable as a date, future is set only when a date exists and lies after the
    // export day, and snomed stays empty when no code was found.
    Row row;
    int number = 0;
    std::optional<QDate> date;
    bool future = false;
    RecordVersion version;
    QString snomed;
};

// A whole export grows to hundreds of megabytes: once the first record is
// written, room for all of them is made at once, so that the text is not
// copied over and over as it grows.
void reserveForAll(QByteArray &out, qsizetype before, size_t written, size_t total)
{
    // Runs only after the first record (written == 1), and later calls do nothing. The first
    // record's size times the count, plus a tenth and 4096 bytes, is reserved. Example: a 100-byte
    // header and a 500-byte first record of 1000 give 100 + 500 * 1000 * 11 / 10 + 4096 = 554196
    // bytes.
    if (written == 1 && total > 1)
        out.reserve(before + (out.size() - before) * qsizetype(total) * 11 / 10 + 4096);
}

// --- CSV ---------------------------------------------------------------

// `withStatus`: records with a history (the archive's) say where each
// stands in a last column.
QByteArray csvDocument(const std::vector<Prepared> &records, bool spreadsheet, bool withStatus)
{
    // Headings are read at grid columns 1 onward, the same columns fieldsInGridOrder walks, so
    // each heading sits over its own field.
    const QStringList headings = reviewGridHeadings();
    QStringList header{QStringLiteral("Record")};
    for (int column = 1; column <= ResultsFieldCount; ++column)
        header << headings.at(column);
    header << QStringLiteral("ISO Date") << QStringLiteral("Date Flag") << QStringLiteral("Further Fields");
    if (withStatus)
        header << QStringLiteral("Status");

    // A BOM, so that spreadsheets read the file as UTF-8.
    QByteArray out = QByteArrayLiteral("\xEF\xBB\xBF");
    // Every cell passes through csvField before the commas are added; each row ends in CR LF and
    // is appended as UTF-8.
    auto addRow = [&out](const QStringList &cells) {
        QStringList quoted;
        for (const QString &cell : cells)
            quoted << csvField(cell);
        out += (quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n")).toUtf8();
    };
    addRow(header);
    // The BOM and header size are kept out of reserveForAll's estimate, which grows by the first
    // record's size alone.
    const qsizetype headerSize = out.size();
    size_t written = 0;
    const std::vector<int> order = fieldsInGridOrder();
    for (const Prepared &record : records) {
        QStringList cells;
        for (int field : order)
            cells << record.row.field(field);
        // Three extra columns follow the fields: the date in ISO form (empty when unreadable), a
        // flag saying why a date is doubtful, and the fields past the fourteenth joined by tabs.
        cells << (record.date ? record.date->toString(Qt::ISODate) : QString())
              << (!record.date     ? QStringLiteral("date not readable")
                  : record.future ? QStringLiteral("after the export day")
                                  : QString())
              << record.row.further().join(QLatin1Char('\t'));
        if (withStatus)
            cells << QLatin1String(statusNames(record.version.status).csv);
        // In spreadsheet mode the extra columns are wrapped as well, so a leading "=" or "-" in
        // any cell cannot start a formula of its own.
        if (spreadsheet) {
            for (QString &cell : cells)
                cell = spreadsheetText(cell);
        }
        // The record number is added after the wrapping, so it stays a plain number in a
        // spreadsheet.
        cells.prepend(QString::number(record.number));
        addRow(cells);
        reserveForAll(out, headerSize, ++written, records.size());
    }
    return out;
}

// --- HL7 v2.5.1 --------------------------------------------------------

QString hl7Date(const std::optional<QDate> &date)
{
    // An unreadable date leaves the HL7 date field empty; the recorded text then goes out in an
    // NTE instead.
    return date ? date->toString(QStringLiteral("yyyyMMdd")) : QString();
}

QString hl7MessageText(const Prepared &prepared, const Stamp &stamp, const Options &options)
{
    const Row &record = prepared.row;
    // Every record field goes through hl7Escaped so that its delimiters cannot split segments or
    // fields.
    auto f = [&record](int field) { return hl7Escaped(record.field(field)); };
    const QString accession = f(SpecNumField);
    // The filler number is the record's identity with a fixed second component; the same identity
    // fills ORC-3 and OBR-3.
    const QString filler = prepared.version.identity + QStringLiteral("^Corvale");
    const ResultStatus status = prepared.version.status;
    QStringList segments;
    // MSH-10, the control id, comes from the version's hash, so the same version sent twice
    // carries the same id. MSH-11 is P, MSH-12 the version 2.5.1, and MSH-18 the character set.
    segments << QStringLiteral("MSH|^~\\&|%1|%2|%3|%4|%5||ORU^R01^ORU_R01|%6|P|2.5.1||||||UNICODE UTF-8")
                    .arg(hl7Escaped(options.sendingApplication), hl7Escaped(options.sendingFacility),
                         hl7Escaped(options.receivingApplication), hl7Escaped(options.receivingFacility),
                         stamp.hl7Time, messageControlId(prepared.version.version));
    // The record holds the name as one text: it goes whole into the family
    // name, as a program cannot tell where a given name starts.
    segments << QStringLiteral("PID|1||||%1").arg(f(NameField));
    // The source is the ward or location the specimen came from.
    segments << QStringLiteral("PV1|1|U|%1").arg(f(SourceField));
    // ORC-1 RE: results follow; the accession fills the placer number, the identity the filler
    // number.
    segments << QStringLiteral("ORC|RE|%1|%2").arg(accession, filler);
    // OBR-4 names the LOINC term then the local code, OBR-7 is the date, OBR-15 gets the specimen
    // after a subcomponent separator (empty when there is no specimen), and OBR-25 is the report
    // status.
    segments << QStringLiteral("OBR|1|%1|%2|%3^%4^LN^MICROID^Microbial identification^L|||%5||||||||%6||||||||||%7")
                    .arg(accession, filler, kLoincOrganism, kLoincOrganismName, hl7Date(prepared.date),
                         record.field(SpecimenField).isEmpty() ? QString() : QStringLiteral("&") + f(SpecimenField),
                         QLatin1String(statusNames(status).report));
    // NTE set ids count up from 1 in order: the withdrawal note, the date note, the notes lines,
    // then the further fields.
    int nte = 0;
    if (status == ResultStatus::Withdrawn) {
        segments << QStringLiteral("NTE|%1|L|Withdrawn: the record was deleted; its results are not to be used.")
                        .arg(++nte);
    }
    // The two date notes exclude each other: future is only set when a date was read.
    if (!prepared.date) {
        segments << QStringLiteral("NTE|%1|L|Date as recorded, not readable as a date: %2")
                        .arg(++nte)
                        .arg(f(DateField));
    } else if (prepared.future) {
        segments << QStringLiteral("NTE|%1|L|Date after the day of sending, sent as recorded: %2")
                        .arg(++nte)
                        .arg(f(DateField));
    }
    // A notes line of blanks says nothing: left out, as in the other formats.
    for (int field = NotesLine1Field; field <= NotesLine4Field; ++field) {
        // A notes line of blanks is skipped, and its number is not used, so the set ids stay
        // gapless.
        if (!record.field(field).trimmed().isEmpty())
            segments << QStringLiteral("NTE|%1|L|%2").arg(++nte).arg(f(field));
    }
    for (const QString &further : record.further()) {
        if (!further.trimmed().isEmpty())
            segments << QStringLiteral("NTE|%1|L|Further field of the record: %2").arg(++nte).arg(hl7Escaped(further));
    }

    // OBX set ids count from 1 on their own, apart from the NTE count.
    int obx = 0;
    const QString dateTime = hl7Date(prepared.date);
    const QString observationStatus = QLatin1String(statusNames(status).observation);
    // OBX-2 is the value type, OBX-3 the code, OBX-5 the value, OBX-6 the units, OBX-11 the status
    // and OBX-14 the date.
    auto addObx = [&](const QString &type, const QString &code, const QString &value, const QString &units) {
        segments << QStringLiteral("OBX|%1|%2|%3||%4|%5|||||%6|||%7")
                        .arg(++obx)
                        .arg(type, code, value, units, observationStatus, dateTime);
    };
    const QString organism = record.field(PreferredOrganismIdField);
    // With a SNOMED code the value is code^name^SCT; without one it is ^name, the code and system
    // left empty. An empty organism gives an empty OBX-5.
    addObx(QStringLiteral("CWE"), QStringLiteral("%1^%2^LN^ORGANISM^Organism identified^L").arg(kLoincOrganism, kLoincOrganismName),
           organism.isEmpty() ? QString()
                              : prepared.snomed + QLatin1Char('^') + hl7Escaped(organism)
                                    + (prepared.snomed.isEmpty() ? QString() : QStringLiteral("^SCT")),
           QString());
    addObx(QStringLiteral("ST"), QStringLiteral("IDODDS^Identification probability^L"), f(ProbabilityField), QString());
    const QString percent = record.field(PercentProbField);
    // "99.99%" goes as NM 99.99 with UCUM percent units. "< 0.01%" goes as SN "<^0.01", the
    // comparator in the first component. Any other text goes as escaped ST with no units.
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
    // Each segment ends in CR, the last one too, so messages can follow each other directly in
    // hl7Document's output.
    return segments.join(QLatin1Char('\r')) + QLatin1Char('\r');
}

// The messages are concatenated with no batch header, so the estimate in reserveForAll starts from
// 0.
QByteArray hl7Document(const std::vector<Prepared> &records, const Stamp &stamp, const Options &options)
{
    QByteArray out;
    size_t written = 0;
    for (const Prepared &record : records) {
        out += hl7MessageText(record, stamp, options).toUtf8();
        reserveForAll(out, 0, ++written, records.size());
    }
    return out;
}

// --- FHIR R4 -----------------------------------------------------------

constexpr char kRecordedDateExtension[] = "urn:corvale:fhir:recorded-date";
constexpr char kAccessionSystem[] = "urn:corvale:accession-number";
constexpr char kLocalCodeSystem[] = "urn:corvale:observation-code";
constexpr char kUuidSystem[] = "urn:ietf:rfc:3986";

QJsonObject coding(const QString &system, const QString &code, const QString &display)
{
    return QJsonObject{{QStringLiteral("system"), system},
                       {QStringLiteral("code"), code},
                       {QStringLiteral("display"), display}};
}

// The concepts are the same in every record: made once.
struct Concepts
{
    // local codes a concept in the local code system only; loincAndLocal puts the LOINC organism
    // coding first and the local one after it, with the same text.
    static QJsonObject local(const QString &code, const QString &text)
    {
        return QJsonObject{{QStringLiteral("coding"), QJsonArray{coding(QLatin1String(kLocalCodeSystem), code, text)}},
                           {QStringLiteral("text"), text}};
    }
    static QJsonObject loincAndLocal(const QString &localCode, const QString &text)
    {
        return QJsonObject{{QStringLiteral("coding"),
                            QJsonArray{coding(QStringLiteral("http://loinc.org"), kLoincOrganism, kLoincOrganismName),
                                       coding(QLatin1String(kLocalCodeSystem), localCode, text)}},
                           {QStringLiteral("text"), text}};
    }

    // Concepts are built once for each FhirWriter, and so once for each export.
    const QJsonObject organism = loincAndLocal(QStringLiteral("ORGANISM"), QStringLiteral("Organism identified"));
    const QJsonObject report = loincAndLocal(QStringLiteral("MICROID"), QStringLiteral("Microbial identification"));
    const QJsonObject odds = local(QStringLiteral("IDODDS"), QStringLiteral("Identification probability"));
    const QJsonObject share = local(QStringLiteral("IDSHARE"), QStringLiteral("Identification percentage"));
    const QJsonObject system = local(QStringLiteral("IDSYSTEM"), QStringLiteral("Identification system"));
    const QJsonObject octal = local(QStringLiteral("OCTCODE"), QStringLiteral("Octal profile code"));
};

// Merges the value's key into an object that already holds the code: code plus {"valueString":
// "x"} gives {"code": code, "valueString": "x"}.
QJsonObject component(const QJsonObject &code, const QJsonObject &valueKeyAndValue)
{
    QJsonObject object{{QStringLiteral("code"), code}};
    for (auto it = valueKeyAndValue.begin(); it != valueKeyAndValue.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

// A record's resources, their texts fit for FHIR strings.
class FhirWriter
{
public:
    // The writer keeps a reference to the stamp, so the Stamp must outlive it, as the parameter in
    // fhirDocument does.
    FhirWriter(const Stamp &stamp, FhirBundle bundle) : m_stamp(stamp), m_bundle(bundle) {}
    int replaced() const { return m_replaced; }

    QJsonArray entries(const Prepared &prepared);

private:
    // Every text passes through fhirText, which adds each character it replaces to m_replaced;
    // fhirDocument reports the total as replacedCharacters.
    QString t(const QString &text) { return fhirText(text, &m_replaced); }
    // FHIR strings may not be empty: an empty field is left out.
    void putString(QJsonObject &object, const QString &key, const QString &value)
    {
        // Tested after the replacement, so a value made only of refused or space characters is
        // dropped as empty. Its replacements are still counted.
        const QString text = t(value);
        if (!text.trimmed().isEmpty())
            object.insert(key, text);
    }
    QJsonObject textConcept(const QString &text) { return QJsonObject{{QStringLiteral("text"), t(text)}}; }
    QJsonObject entry(const QString &type, const QString &uuid, const QJsonObject &resource) const;

    const Stamp &m_stamp;
    const FhirBundle m_bundle;
    const Concepts m_concepts;
    int m_replaced = 0;
};

QJsonObject uuidIdentifier(const QString &uuid)
{
    return QJsonObject{{QStringLiteral("system"), QLatin1String(kUuidSystem)},
                       {QStringLiteral("value"), QStringLiteral("urn:uuid:") + uuid}};
}

// fullUrl is the urn:uuid, so references between this record's resources resolve inside the
// bundle. A transaction adds a conditional PUT such as
// "Observation?identifier=urn:ietf:rfc:3986|urn:uuid:<id>".
QJsonObject FhirWriter::entry(const QString &type, const QString &uuid, const QJsonObject &resource) const
{
    QJsonObject object{{QStringLiteral("fullUrl"), QStringLiteral("urn:uuid:") + uuid},
                       {QStringLiteral("resource"), resource}};
    // The resource is made, or updated, by its identifier: sent again, it
    // is the same resource.
    if (m_bundle == FhirBundle::Transaction)
        object.insert(QStringLiteral("request"),
                      QJsonObject{{QStringLiteral("method"), QStringLiteral("PUT")},
                                  {QStringLiteral("url"), QStringLiteral("%1?identifier=%2|urn:uuid:%3")
                                                              .arg(type, QLatin1String(kUuidSystem), uuid)}});
    return object;
}

QJsonArray FhirWriter::entries(const Prepared &prepared)
{
    const Row &record = prepared.row;
    // Name-based (v5) UUIDs of identity + "/" + kind: the same identity gives the same three ids
    // in every export, and the three kinds never share one.
    auto uuidFor = [&](const char *kind) {
        return QUuid::createUuidV5(kResourceNamespace, prepared.version.identity + QLatin1Char('/') + QLatin1String(kind))
            .toString(QUuid::WithoutBraces);
    };
    const QString specimenId = uuidFor("specimen");
    const QString observationId = uuidFor("observation");
    const QString reportId = uuidFor("report");
    const QString status = QLatin1String(statusNames(prepared.version.status).fhir);

    QJsonObject subject;
    putString(subject, QStringLiteral("display"), record.field(NameField));
    // The accession becomes an identifier only when it is not blank; the Specimen takes it as
    // accessionIdentifier and the report adds it to its own identifiers.
    const QString accession = t(record.field(SpecNumField));
    QJsonArray identifiers;
    if (!accession.trimmed().isEmpty())
        identifiers.append(QJsonObject{{QStringLiteral("system"), QLatin1String(kAccessionSystem)},
                                       {QStringLiteral("value"), accession}});
    // The date in ISO form (yyyy-MM-dd); it is only used when prepared.date is set.
    const QString effective = prepared.date ? prepared.date->toString(Qt::ISODate) : QString();
    QJsonArray dateNotes;
    // A future date's note goes to the Observation; an unreadable date has no note here and is
    // reported in the report's conclusion instead.
    if (prepared.future)
        dateNotes.append(QJsonObject{{QStringLiteral("text"), t(QStringLiteral("Date after the day of sending, sent as recorded: ")
                                                                + record.field(DateField))}});

    // Specimen: its type and the ward or location it came from.
    QJsonObject specimen{{QStringLiteral("resourceType"), QStringLiteral("Specimen")},
                         {QStringLiteral("identifier"), QJsonArray{uuidIdentifier(specimenId)}}};
    // Only a withdrawn record's Specimen carries a status; the others leave it out.
    if (prepared.version.status == ResultStatus::Withdrawn)
        specimen.insert(QStringLiteral("status"), QStringLiteral("entered-in-error"));
    if (!identifiers.isEmpty())
        specimen.insert(QStringLiteral("accessionIdentifier"), identifiers.at(0));
    if (!record.field(SpecimenField).trimmed().isEmpty())
        specimen.insert(QStringLiteral("type"), textConcept(record.field(SpecimenField)));
    if (!subject.isEmpty())
        specimen.insert(QStringLiteral("subject"), subject);
    if (prepared.date)
        specimen.insert(QStringLiteral("collection"), QJsonObject{{QStringLiteral("collectedDateTime"), effective}});
    if (!t(record.field(SourceField)).trimmed().isEmpty())
        specimen.insert(QStringLiteral("note"), QJsonArray{QJsonObject{
                                                    {QStringLiteral("text"),
                                                     QStringLiteral("Source (ward/location): ") + t(record.field(SourceField))}}});

    // Observation: the organism, with the odds, the share, the system and
    // the octal code as components, and the notes.
    QJsonObject observation{{QStringLiteral("resourceType"), QStringLiteral("Observation")},
                            {QStringLiteral("identifier"), QJsonArray{uuidIdentifier(observationId)}},
                            {QStringLiteral("status"), status},
                            {QStringLiteral("code"), m_concepts.organism}};
    if (!subject.isEmpty())
        observation.insert(QStringLiteral("subject"), subject);
    if (prepared.date)
        observation.insert(QStringLiteral("effectiveDateTime"), effective);
    const QString organism = t(record.field(PreferredOrganismIdField));
    // With no organism the Observation has no value but a dataAbsentReason; otherwise the value
    // keeps the text as written, while the SNOMED coding's display is trimmed.
    if (organism.trimmed().isEmpty()) {
        observation.insert(QStringLiteral("dataAbsentReason"), textConcept(QStringLiteral("No organism preferred")));
    } else {
        QJsonObject value{{QStringLiteral("text"), organism}};
        if (!prepared.snomed.isEmpty())
            value.insert(QStringLiteral("coding"),
                         QJsonArray{coding(QStringLiteral("http://snomed.info/sct"), prepared.snomed, organism.trimmed())});
        observation.insert(QStringLiteral("valueCodeableConcept"), value);
    }
    observation.insert(QStringLiteral("specimen"),
                       QJsonObject{{QStringLiteral("reference"), QStringLiteral("urn:uuid:") + specimenId}});
    QJsonArray components;
    auto addText = [&](const QJsonObject &code, const QString &value) {
        const QString text = t(value);
        if (!text.trimmed().isEmpty())
            components.append(component(code, QJsonObject{{QStringLiteral("valueString"), text}}));
    };
    addText(m_concepts.odds, record.field(ProbabilityField));
    const QString percent = record.field(PercentProbField);
    // A readable share becomes a Quantity in UCUM percent, with < or > as its comparator; anything
    // else goes in as a text component, if it is not blank.
    if (const std::optional<Share> share = readShare(percent)) {
        QJsonObject quantity{{QStringLiteral("value"), share->number.toDouble()},
                             {QStringLiteral("unit"), QStringLiteral("%")},
                             {QStringLiteral("system"), QStringLiteral("http://unitsofmeasure.org")},
                             {QStringLiteral("code"), QStringLiteral("%")}};
        if (!share->comparator.isEmpty())
            quantity.insert(QStringLiteral("comparator"), share->comparator);
        components.append(component(m_concepts.share,
                                    QJsonObject{{QStringLiteral("valueQuantity"), quantity}}));
    } else {
        addText(m_concepts.share, percent);
    }
    addText(m_concepts.system, record.field(SysIdField));
    addText(m_concepts.octal, record.field(OctIndexField));
    // The component array is only added when some component was kept.
    if (!components.isEmpty())
        observation.insert(QStringLiteral("component"), components);
    // Notes start with the future-date note, if any, then the notes lines and the further fields,
    // each only when not blank.
    QJsonArray notes = dateNotes;
    for (int field = NotesLine1Field; field <= NotesLine4Field; ++field) {
        const QString text = t(record.field(field));
        if (!text.trimmed().isEmpty())
            notes.append(QJsonObject{{QStringLiteral("text"), text}});
    }
    for (const QString &further : record.further()) {
        const QString text = t(further);
        if (!text.trimmed().isEmpty())
            notes.append(QJsonObject{{QStringLiteral("text"), QStringLiteral("Further field of the record: ") + text}});
    }
    if (!notes.isEmpty())
        observation.insert(QStringLiteral("note"), notes);

    // DiagnosticReport: the record as a whole. The date is kept as the
    // record wrote it; a report whose date cannot be read has no effective
    // date and says so in its conclusion.
    QJsonObject report{{QStringLiteral("resourceType"), QStringLiteral("DiagnosticReport")},
                       {QStringLiteral("status"), status},
                       {QStringLiteral("code"), m_concepts.report}};
    // The report's own UUID comes first, then the accession when it has one.
    QJsonArray reportIdentifiers{uuidIdentifier(reportId)};
    for (const QJsonValue &identifier : identifiers)
        reportIdentifiers.append(identifier);
    report.insert(QStringLiteral("identifier"), reportIdentifiers);
    if (!subject.isEmpty())
        report.insert(QStringLiteral("subject"), subject);
    if (prepared.date)
        report.insert(QStringLiteral("effectiveDateTime"), effective);
    // The date as the record wrote it, kept even when it could not be read; it is left out only
    // when blank.
    const QString recordedDate = t(record.field(DateField));
    if (!recordedDate.trimmed().isEmpty())
        report.insert(QStringLiteral("extension"),
                      QJsonArray{QJsonObject{{QStringLiteral("url"), QLatin1String(kRecordedDateExtension)},
                                             {QStringLiteral("valueString"), recordedDate}}});
    report.insert(QStringLiteral("issued"), m_stamp.fhirTime);
    report.insert(QStringLiteral("specimen"),
                  QJsonArray{QJsonObject{{QStringLiteral("reference"), QStringLiteral("urn:uuid:") + specimenId}}});
    report.insert(QStringLiteral("result"),
                  QJsonArray{QJsonObject{{QStringLiteral("reference"), QStringLiteral("urn:uuid:") + observationId}}});
    // Example: organism "Name" with an unreadable date "x" gives Name (date not readable: "x"). A
    // withdrawn record puts the withdrawal sentence before the whole text.
    QString conclusion = organism.trimmed().isEmpty() ? QStringLiteral("No organism preferred") : organism;
    if (!prepared.date)
        conclusion += QStringLiteral(" (date not readable: \"%1\")").arg(recordedDate);
    else if (prepared.future)
        conclusion += QStringLiteral(" (dated after the day of sending: \"%1\")").arg(recordedDate);
    if (prepared.version.status == ResultStatus::Withdrawn)
        conclusion = QStringLiteral("Withdrawn: the record was deleted; its results are not to be used. ") + conclusion;
    report.insert(QStringLiteral("conclusion"), conclusion);

    // The report comes first, then the observation and the specimen it refers to.
    return QJsonArray{entry(QStringLiteral("DiagnosticReport"), reportId, report),
                      entry(QStringLiteral("Observation"), observationId, observation),
                      entry(QStringLiteral("Specimen"), specimenId, specimen)};
}

QByteArray fhirDocument(const std::vector<Prepared> &records, const Stamp &stamp, FhirBundle type, int *replaced)
{
    QJsonObject bundle{{QStringLiteral("resourceType"), QStringLiteral("Bundle")},
                       {QStringLiteral("type"), type == FhirBundle::Transaction ? QStringLiteral("transaction")
                                                                               : QStringLiteral("collection")},
                       {QStringLiteral("timestamp"), stamp.fhirTime}};
    // The header is written alone as compact JSON; it ends in the closing brace, which chop(1)
    // below removes so that the entry array can be put inside.
    QByteArray json = QJsonDocument(bundle).toJson(QJsonDocument::Compact);
    // FHIR arrays are never empty: an export of no records has no entry.
    if (records.empty())
        return json;
    // Entries are written one at a time: one document of a whole year's
    // records would be built and copied several times over.
    json.chop(1);
    json += ",\"entry\":[";
    // first governs the commas across all records' entries, so there is a comma between entries
    // and none before the first.
    bool first = true;
    FhirWriter writer(stamp, type);
    const qsizetype headerSize = json.size();
    size_t written = 0;
    for (const Prepared &record : records) {
        for (const QJsonValue &entry : writer.entries(record)) {
            if (!first)
                json += ',';
            first = false;
            json += QJsonDocument(entry.toObject()).toJson(QJsonDocument::Compact);
        }
        reserveForAll(json, headerSize, ++written, records.size());
    }
    // Closes the entry array and the bundle, then ends the output with a newline.
    json += "]}\n";
    *replaced = writer.replaced();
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

// Both CSV formats share the suffix csv; FHIR files end in json.
constexpr FormatNames kFormats[] = {
    {Format::Csv, "csv", "csv"},
    {Format::CsvSpreadsheet, "csv-spreadsheet", "csv"},
    {Format::Hl7, "hl7", "hl7"},
    {Format::Fhir, "fhir", "json"},
};

// A format not in the table falls back to the first entry.
const FormatNames &namesOf(Format format)
{
    for (const FormatNames &names : kFormats) {
        if (names.format == format)
            return names;
    }
    return kFormats[0];
}

} // namespace

// Matches the trimmed name without regard to case, against names only: "CSV" gives Format::Csv,
// while the suffix "json" gives nullopt.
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

// Reads a record's date with writtenDate from the sort keys, so an export judges dates as the sort
// does.
std::optional<QDate> recordDate(const QString &text, const QDate &today, QChar localeDateSeparator)
{
    return writtenDate(text, today, localeDateSeparator);
}

// Three forms are tried in order: ISO year-month-day, then day, month and four-digit year, then
// the records' own reading.
std::optional<QDate> readRangeBound(const QString &text, const QDate &today, QChar localeDateSeparator,
                                    QString *error)
{
    const QString trimmed = text.trimmed();
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    // A bound with its full year means that year: the sort's rule that
    // moves a date after today back a century is for two-digit years of
    // birth, and a range may well end in the future.
    static const QRegularExpression fullYear(QStringLiteral("^(\\d{1,2})\\s*([/.,-])\\s*(\\d{1,2})\\s*\\2\\s*(\\d{4})$"));
    // The locale's date separator becomes '/', so the full-year pattern also accepts it.
    const QString normalized = QString(trimmed).replace(localeDateSeparator, QLatin1Char('/'));
    // An ISO match that is not a real date (month 13, say) falls through to the error; the other
    // forms are not tried, as the branches are chained.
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
    // The error quotes the text as given, untrimmed.
    if (error)
        *error = QStringLiteral("\"%1\" is not a date (give day/month/year, as records write dates, or yyyy-mm-dd)")
                     .arg(text);
    return std::nullopt;
}

namespace {

// The records that go, each with its date, identity and code.
std::vector<Prepared> prepare(const std::vector<ResultsRecord> &records, const Options &options, Outcome &outcome)
{
    std::vector<Prepared> chosen;
    // The export day is options.today, or the current date when that is invalid; it decides what
    // counts as future.
    const QDate today = options.today.isValid() ? options.today : QDate::currentDate();
    // Line identities are only computed when the given versions do not cover every record;
    // otherwise the vector stays empty and is never indexed, as every i is below versions.size().
    const std::vector<QString> identities =
        options.versions.size() >= records.size() ? std::vector<QString>() : lineIdentities(records);
    for (size_t i = 0; i < records.size(); ++i) {
        // The record number comes from options.recordNumbers where given, otherwise the position
        // counted from 1.
        Prepared prepared{Row(records[i]), i < options.recordNumbers.size() ? options.recordNumbers[i] : int(i) + 1,
                          std::nullopt, false, RecordVersion(), QString()};
        // A date after the export day counts by its own year: no range
        // reaches it by moving it back a century.
        prepared.date = recordDate(prepared.row.field(DateField), today, options.localeDateSeparator);
        // Only readable dates are checked against the range: a record whose date cannot be read is
        // always exported, and counted as unreadable.
        if (prepared.date
            && ((options.from && *prepared.date < *options.from) || (options.to && *prepared.date > *options.to))) {
            ++outcome.outsideRange;
            continue;
        }
        if (!prepared.date)
            ++outcome.unreadableDates;
        prepared.future = prepared.date && *prepared.date > today;
        if (prepared.future)
            ++outcome.futureDates;
        if (i < options.versions.size())
            prepared.version = options.versions[i];
        else
            prepared.version.identity = identities[i];
        // A version without its own version text takes the identity, so HL7's control id is then
        // made from the identity.
        if (prepared.version.version.isEmpty())
            prepared.version.version = prepared.version.identity;
        // snomedOf is looked up by system id and preferred organism; coded counts only the records
        // that got a code.
        if (options.codes) {
            prepared.snomed = options.codes->snomedOf(prepared.row.field(SysIdField),
                                                      prepared.row.field(PreferredOrganismIdField));
            if (!prepared.snomed.isEmpty())
                ++outcome.coded;
        }
        chosen.push_back(std::move(prepared));
    }
    return chosen;
}

} // namespace

// records counts everything given, exported the records left after the range; CSV has a status
// column only when versions are given.
Outcome exportRecords(const std::vector<ResultsRecord> &records, const Options &options)
{
    Outcome outcome;
    outcome.records = int(records.size());
    const std::vector<Prepared> chosen = prepare(records, options, outcome);
    outcome.exported = int(chosen.size());
    const Stamp stamp = makeStamp(options.created);
    switch (options.format) {
    case Format::Csv:
    case Format::CsvSpreadsheet:
        outcome.data = csvDocument(chosen, options.format == Format::CsvSpreadsheet, !options.versions.empty());
        break;
    case Format::Hl7:
        outcome.data = hl7Document(chosen, stamp, options);
        break;
    case Format::Fhir:
        outcome.data = fhirDocument(chosen, stamp, options.bundle, &outcome.replacedCharacters);
        break;
    }
    return outcome;
}

// One record as HL7 with its given version: the range is cleared, so prepare keeps it, and with no
// numbers it is record 1.
QByteArray hl7Message(const ResultsRecord &record, const RecordVersion &version, const Options &options)
{
    Options one = options;
    one.format = Format::Hl7;
    one.from.reset();
    one.to.reset();
    one.versions = {version};
    one.recordNumbers.clear();
    return exportRecords({record}, one).data;
}

// The id is a name-based UUID of the line's SHA-256 hex plus "/" and how often that line came
// before. Lines A, B, A give A/0, B/0, A/1, so equal lines get distinct ids, in the order they
// appear.
std::vector<QString> lineIdentities(const std::vector<ResultsRecord> &records)
{
    std::vector<QString> identities;
    identities.reserve(records.size());
    QHash<QByteArray, int> seen;
    for (const ResultsRecord &record : records) {
        const QByteArray digest = QCryptographicHash::hash(record.line(), QCryptographicHash::Sha256).toHex();
        const int occurrence = seen[digest]++;
        identities.push_back(QUuid::createUuidV5(kLineNamespace, digest + '/' + QByteArray::number(occurrence))
                                 .toString(QUuid::WithoutBraces));
    }
    return identities;
}

// Twenty characters of 5 bits each are read from the SHA-256 bytes, the most significant bits
// first; the alphabet leaves out I, L, O and U.
QString messageControlId(const QString &version)
{
    // Base 32 without the letters that read as digits: 100 bits, so two
    // versions never meet by chance.
    static const char alphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
    const QByteArray hash = QCryptographicHash::hash(version.toUtf8(), QCryptographicHash::Sha256);
    QString id;
    id.reserve(20);
    quint32 buffer = 0;
    int bits = 0;
    // Thirteen bytes (104 bits) feed 20 characters. A first byte 0xFF gives (0xFF >> 3) & 31 = 31,
    // "Z", with 3 bits left over for the next character.
    for (qsizetype i = 0; id.size() < 20; ++i) {
        buffer = (buffer << 8) | quint8(hash.at(i));
        bits += 8;
        while (bits >= 5 && id.size() < 20) {
            bits -= 5;
            id += QLatin1Char(alphabet[(buffer >> bits) & 31]);
        }
    }
    return id;
}

QString spreadsheetText(const QString &text)
{
    // An empty cell stays empty rather than becoming a lone "=".
    if (text.isEmpty())
        return text;
    // One text constant holds at most 255 characters in Excel: a longer
    // text is joined from pieces, not split inside a character.
    constexpr qsizetype piece = 255;
    // Excel's limit on a formula's length.
    constexpr qsizetype longest = 8192;
    QString formula = QStringLiteral("=");
    // The text becomes ="piece"&"piece"..., with quotes doubled inside each piece; 600 characters
    // give pieces of 255, 255 and 90.
    for (qsizetype at = 0; at < text.size();) {
        qsizetype size = std::min(piece, text.size() - at);
        // A piece that would end on a high surrogate, with more text after it, is cut one shorter,
        // so the pair goes whole into the next piece.
        if (at + size < text.size() && text.at(at + size - 1).isHighSurrogate())
            --size;
        if (at > 0)
            formula += QLatin1Char('&');
        formula += QLatin1Char('"') + text.mid(at, size).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
        at += size;
    }
    // Only a formula within the length limit is used; a longer text goes out as itself.
    if (formula.size() <= longest)
        return formula;
    // Longer than any formula may be: the text itself, an apostrophe before
    // it where it would begin a formula.
    static const QString starts = QStringLiteral("=+-@\t\r");
    // Such a text gets an apostrophe before it only when it starts with a character that begins a
    // formula; tab and CR count too.
    return starts.contains(text.at(0)) ? QLatin1Char('\'') + text : text;
}

QString fhirText(const QString &text, int *replaced)
{
    // Refused are the control characters below 0x20 other than tab, LF and CR, and a list of other
    // space and separator characters, the no-break space and the byte order mark among them.
    auto refused = [](char16_t c) {
        if (c < 0x20)
            return c != u'\t' && c != u'\n' && c != u'\r';
        return c == 0x85 || c == 0xA0 || c == 0x1680 || c == 0x180E || (c >= 0x2000 && c <= 0x200A) || c == 0x2028
               || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
    };
    qsizetype i = 0;
    // The text is only copied when it holds a refused character; otherwise it returns unchanged.
    while (i < text.size() && !refused(text.at(i).unicode()))
        ++i;
    if (i == text.size())
        return text;
    // Each refused character becomes a plain space, so the length stays the same; replaced counts
    // them when it is given.
    QString fit = text;
    for (; i < fit.size(); ++i) {
        if (refused(fit.at(i).unicode())) {
            fit[i] = QLatin1Char(' ');
            if (replaced)
                ++*replaced;
        }
    }
    return fit;
}

QString csvField(const QString &text)
{
    // Quoted only when the text holds a comma, quote, CR or LF, or has leading or trailing blanks:
    // ` a"b` becomes `" a""b"`, while `ab` stays bare.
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
    // Uses the default delimiters, which MSH declares; each becomes its escape sequence, so "a|b"
    // becomes "a\F\b".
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
            // Control characters and DEL become a hex escape in upper case: tab becomes "\X09\".
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                escaped += QStringLiteral("\\X%1\\").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
            else
                escaped += c;
        }
    }
    return escaped;
}

QString hl7Unescaped(const QString &text, QChar field, QStringView encoding)
{
    // The encoding characters come in MSH-2 order (component, repetition, escape, subcomponent);
    // any that are not given take the default.
    const QChar component = encoding.size() > 0 ? encoding[0] : QLatin1Char('^');
    const QChar repetition = encoding.size() > 1 ? encoding[1] : QLatin1Char('~');
    const QChar escape = encoding.size() > 2 ? encoding[2] : QLatin1Char('\\');
    const QChar subcomponent = encoding.size() > 3 ? encoding[3] : QLatin1Char('&');
    QString plain;
    plain.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        // An escape character with no closing escape after it is kept as plain text.
        const qsizetype end = text.at(i) == escape ? text.indexOf(escape, i + 1) : -1;
        if (end < 0) {
            plain += text.at(i++);
            continue;
        }
        const QStringView inner = QStringView(text).mid(i + 1, end - i - 1);
        QByteArray hex;
        if (inner == u"F") {
            plain += field;
        } else if (inner == u"S") {
            plain += component;
        } else if (inner == u"T") {
            plain += subcomponent;
        } else if (inner == u"R") {
            plain += repetition;
        } else if (inner == u"E") {
            plain += escape;
        } else if (inner.size() > 1 && inner.size() % 2 == 1 && inner.front() == QLatin1Char('X')
                   && !(hex = QByteArray::fromHex(inner.mid(1).toLatin1())).isEmpty()
                   && hex.toHex().compare(inner.mid(1).toLatin1(), Qt::CaseInsensitive) == 0) {
            plain += QString::fromUtf8(hex);
        } else {
            // An unknown sequence is copied whole, its escape characters included.
            plain += QStringView(text).mid(i, end - i + 1);
        }
        i = end + 1;
    }
    return plain;
}

} // namespace resultsexport
