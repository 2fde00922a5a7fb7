#pragma once

#include "engine/results/resultsrecord.h"

#include <QByteArray>
#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// Results records written for other programs: a spreadsheet (CSV), a
// laboratory information system (HL7 v2.5.1 ORU^R01 messages, or a FHIR R4
// Bundle in JSON). The program's Export dialog and `corvale-tool export`
// both write through here.
namespace resultsexport {

enum class Format { Csv, Hl7, Fhir };

// "csv", "hl7", "fhir" (any case); nullopt for any other text.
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
    // The number each record goes by (the CSV's Record column, the HL7
    // control IDs, the FHIR identifiers), one per record; empty: its
    // position in the list, from 1. The archive's records go by their
    // entry numbers.
    std::vector<int> recordNumbers;
};

struct Outcome
{
    QByteArray data;
    int records = 0;         // records in the file
    int exported = 0;        // records written
    int outsideRange = 0;    // records left out by the date range
    int unreadableDates = 0; // records written whose date could not be read
};

// A record's date as the sort reads it; nullopt when it is not a date.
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

} // namespace resultsexport
