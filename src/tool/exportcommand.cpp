// corvale-tool export: a results file for a spreadsheet or a laboratory
// information system.

#include "tool/toolcommand.h"
#include "tool/toolsession.h"

#include "engine/details/dateformat.h"
#include "engine/results/resultsexport.h"

#include <QCommandLineParser>
#include <QLocale>

int runExport(const QStringList &arguments, ToolContext &context)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes the records of a results file as CSV for a spreadsheet, as HL7 v2.5.1\n"
        "ORU^R01 messages or as a FHIR R4 Bundle (JSON) for a laboratory information\n"
        "system. The results file is only read.\n"
        "\n"
        "csv   UTF-8 with a byte order mark, RFC 4180 quoting, CR LF line ends; a header\n"
        "      row (Record, the review grid's headings, ISO Date, Date Flag, Further\n"
        "      Fields), then one row per record.\n"
        "hl7   one message per record, segments ended by CR: MSH, PID (name), PV1\n"
        "      (source), ORC and OBR (accession number, date, specimen), NTE (notes),\n"
        "      OBX (organism, probability, percentage, system, octal code).\n"
        "fhir  a Bundle of type collection with a DiagnosticReport, an Observation and a\n"
        "      Specimen per record.\n"
        "\n"
        "Dates are read as the review grid's sort reads them. --from and --to (each\n"
        "optional, both inclusive) take the same forms or yyyy-mm-dd. A record whose date\n"
        "cannot be read is always exported, its date text kept and flagged. A count goes\n"
        "to standard error.\n"
        "\n"
        "Exit status 0 on success, 1 when a file cannot be read or written, 2 on bad\n"
        "usage."));
    parser.addOption({QStringLiteral("format"), QStringLiteral("csv, hl7 or fhir."), QStringLiteral("FORMAT")});
    parser.addOption({QStringLiteral("from"), QStringLiteral("Leave out records dated before DATE."),
                      QStringLiteral("DATE")});
    parser.addOption({QStringLiteral("to"), QStringLiteral("Leave out records dated after DATE."),
                      QStringLiteral("DATE")});
    parser.addOption({{QStringLiteral("o"), QStringLiteral("out")},
                      QStringLiteral("Write to FILE (replaced whole) instead of standard output."),
                      QStringLiteral("FILE")});
    parser.addPositionalArgument(QStringLiteral("RESULTS"), QStringLiteral("The results file (.cvr)."));
    if (const int exit = parseOrExit(parser, arguments, context, QStringLiteral("export")); exit >= 0)
        return exit;
    const QString prefix = QStringLiteral("corvale-tool export: ");
    if (parser.positionalArguments().size() != 1) {
        context.err << prefix << "give exactly one results file\n";
        return ExitUsage;
    }
    const std::optional<resultsexport::Format> format = exportFormatOption(parser, prefix, context);
    if (!format)
        return ExitUsage;

    resultsexport::Options options;
    options.format = *format;
    options.today = QDate::currentDate();
    options.localeDateSeparator = dateformat::localeDateSeparator();
    options.created = QDateTime::currentDateTime();
    // The reproducible-builds convention: SOURCE_DATE_EPOCH (seconds since
    // 1970 UTC) is the export's moment, so that one input gives one output.
    bool fixed = false;
    const qint64 epoch = qEnvironmentVariable("SOURCE_DATE_EPOCH").toLongLong(&fixed);
    if (fixed) {
        options.created = QDateTime::fromSecsSinceEpoch(epoch, Qt::UTC);
        options.today = options.created.date();
    }
    for (const char *name : {"from", "to"}) {
        const QString option = QString::fromLatin1(name);
        if (!parser.isSet(option))
            continue;
        QString error;
        const std::optional<QDate> bound = resultsexport::readRangeBound(
            parser.value(option), options.today, options.localeDateSeparator, &error);
        if (!bound) {
            context.err << prefix << "--" << option << ": " << error << "\n";
            return ExitUsage;
        }
        (option == QLatin1String("from") ? options.from : options.to) = bound;
    }
    if (options.from && options.to && *options.from > *options.to) {
        context.err << prefix << "--from is later than --to\n";
        return ExitUsage;
    }

    const std::optional<std::vector<ResultsRecord>> records =
        loadResultsFile(parser.positionalArguments().constFirst(), prefix, context);
    if (!records)
        return ExitProblems;

    const resultsexport::Outcome outcome = resultsexport::exportRecords(*records, options);
    if (!writeExportData(parser, outcome.data, prefix, context))
        return ExitProblems;
    context.err << QStringLiteral("%1 records, %2 exported, %3 outside the date range, %4 exported with a date "
                                  "that cannot be read (flagged).\n")
                       .arg(outcome.records)
                       .arg(outcome.exported)
                       .arg(outcome.outsideRange)
                       .arg(outcome.unreadableDates);
    return ExitOk;
}
