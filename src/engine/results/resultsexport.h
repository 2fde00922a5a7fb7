#pragma once

#include "engine/results/resultsrecord.h"
#include "engine/systemdata/organismcodes.h"

#include <QByteArray>
#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// Results records written for other programs: a spreadsheet (CSV), a
// laboratory information system (HL7 v2.5.1 ORU^R01 messages, or a FHIR R4
// Bundle in JSON). The program's Export dialog, `corvale-tool export`, the
// archive's export and live sending all write through here.
namespace resultsexport {

// Csv is the exact text of every field; CsvSpreadsheet writes each of a
// record's cells so that a spreadsheet opening the file keeps it as text.
enum class Format { Csv, CsvSpreadsheet, Hl7, Fhir };

// Where a record stands in its history: as first written, replaced by a
// newer version, or taken back (deleted).
enum class ResultStatus { Final, Corrected, Withdrawn };

// The FHIR bundle: a collection to read, or a transaction whose entries
// create or update their resources by identifier.
enum class FhirBundle { Collection, Transaction };

// Who a record is, and which version of it goes out.
struct RecordVersion
{
    // The record's identity (a UUID), the same for each of its versions:
    // every message and resource id is made from it, so that the same
    // record sent again files nowhere twice.
    QString identity;
    // This version's own id (a UUID), the seed of the HL7 message control
    // ID; empty: the identity (a record without history).
    QString version;
    ResultStatus status = ResultStatus::Final;
};

// "csv", "csv-spreadsheet", "hl7", "fhir" (any case); nullopt for any
// other text.
std::optional<Format> formatFromName(const QString &name);
QString formatName(Format format);
// The usual suffix of a file of that format, without the dot.
QString formatSuffix(Format format);

struct Options
{
    Format format = Format::Csv;
    // Records dated before `from` or after `to` are left out; a record
    // whose date cannot be read is always exported, flagged.
    std::optional<QDate> from;
    std::optional<QDate> to;
    // How record dates are read (as the sort reads them): the day that
    // decides the century of two-digit years, and the locale's own date
    // separator, which is accepted besides / - . and ,.
    QDate today;
    QChar localeDateSeparator = QLatin1Char('/');
    // When the export was made: the messages' and the bundle's time stamp
    // and the seed of their identifiers.
    QDateTime created;
    // The number each record goes by (the CSV's Record column), one per
    // record; empty: its position in the list, from 1. The archive's
    // records go by their entry numbers.
    std::vector<int> recordNumbers;
    // Each record's identity, version and status, one per record; empty:
    // each is final and its identity comes from its line (lineIdentities).
    std::vector<RecordVersion> versions;
    FhirBundle bundle = FhirBundle::Collection;
    // The organisms' SNOMED CT codes of the data folder; none given: no
    // codes, the organism goes as text alone.
    organismcodes::CodeBook *codes = nullptr;
    // MSH-3 to MSH-6.
    QString sendingApplication = QStringLiteral("Corvale");
    QString sendingFacility = QStringLiteral("Laboratory");
    QString receivingApplication;
    QString receivingFacility;
};

struct Outcome
{
    QByteArray data;
    int records = 0;         // records in the file
    int exported = 0;        // records written
    int outsideRange = 0;    // records left out by the date range
    int unreadableDates = 0; // records written whose date could not be read
    int futureDates = 0;     // records written dated after the export day (flagged)
    int coded = 0;           // records whose organism went with its SNOMED CT code
    // FHIR: characters its strings may not hold, each sent as a blank.
    int replacedCharacters = 0;
};

// A record without history goes by its line: the identity of each record is
// a UUID made from its line and how many equal lines come before it, so the
// same file, or a copy of it, gives the same identities (the archive's
// import gives its entries these ids too).
std::vector<QString> lineIdentities(const std::vector<ResultsRecord> &records);

// The HL7 message control ID (MSH-10) of a version: 20 characters, the
// most HL7 v2.5.1 allows, taken from the version's SHA-256.
QString messageControlId(const QString &version);

// The message of one version of one record, as live sending sends it
// (the MSH-10 is messageControlId of the version).
QByteArray hl7Message(const ResultsRecord &record, const RecordVersion &version, const Options &options);

// A record's date as written (a two-digit year in today's century, never
// moved back); nullopt when it is not a date.
std::optional<QDate> recordDate(const QString &text, const QDate &today, QChar localeDateSeparator);

// A --from/--to bound or a dialog entry: a date as records write it
// (d/m/yyyy and the sort's other forms) or yyyy-mm-dd. nullopt, with
// `error` saying why, when it is neither.
std::optional<QDate> readRangeBound(const QString &text, const QDate &today, QChar localeDateSeparator,
                                    QString *error);

Outcome exportRecords(const std::vector<ResultsRecord> &records, const Options &options);

// The pieces, for tests and for whoever needs one format's rules.
QString csvField(const QString &text);
// HL7 v2 escape sequences for the delimiters |^~\& and for control
// characters, as free text in a field must carry them.
QString hl7Escaped(const QString &text);
// The text an HL7 field carries, its escape sequences for the delimiters
// and \Xhh..\ read back (the delimiters as the message's MSH-1 and MSH-2
// declare them); any other escape sequence stays as written.
QString hl7Unescaped(const QString &text, QChar field = QLatin1Char('|'),
                     QStringView encoding = u"^~\\&");
// A cell of the spreadsheet CSV (before CSV quoting): a text formula
// ="..." that spreadsheets show as the text itself, whatever it looks like.
QString spreadsheetText(const QString &text);
// Text as a FHIR string may hold it: each character the R4 schema's string
// pattern refuses (control characters but TAB, CR and LF; blanks other than
// the space) becomes a space; `replaced` counts them.
QString fhirText(const QString &text, int *replaced);

} // namespace resultsexport
