// corvale-tool export: a results file for a spreadsheet or a laboratory
// information system.

#include "tool/toolcommand.h"
#include "tool/toolsession.h"

#include "engine/details/dateformat.h"
#include "engine/results/resultsexport.h"
#include "engine/systemdata/organismcodes.h"

#include <QCommandLineParser>
#include <QFileInfo>

// Runs every usage check before any file is read: the argument count, the shared export options,
// --dir, then each date bound and their order. Each of these failures returns ExitUsage (2). Only
// then is the results file loaded, the code book built and the data written, and a failure there
// returns ExitProblems (1).
int runExport(const QStringList &arguments, ToolContext &context)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes the records of a results file as CSV for a spreadsheet, as HL7 v2.5.1\n"
        "ORU^R01 messages or as a FHIR R4 Bundle (JSON) for a laboratory information\n"
        "system. The results file is only read.\n"
        "\n"
        "csv              UTF-8 with a byte order mark, RFC 4180 quoting, CR LF line ends;\n"
        "                 a header row (Record, the review grid's headings, ISO Date, Date\n"
        "                 Flag, Further Fields), then one row per record, each field exact.\n"
        "csv-spreadsheet  the same, each cell of a record written as a text formula\n"
        "                 (=\"0123\") so that a spreadsheet keeps octal codes, odds, dates\n"
        "                 and notes as the text they are and runs nothing.\n"
        "hl7              one message per record, segments ended by CR: MSH, PID (name),\n"
        "                 PV1 (source), ORC and OBR (accession number, date, specimen),\n"
        "                 NTE (notes), OBX (organism, probability, percentage, system,\n"
        "                 octal code). The organism goes as LOINC 42803-7 with its SNOMED\n"
        "                 CT code where the data set gives one.\n"
        "fhir             a Bundle (collection, or transaction with --bundle) with a\n"
        "                 DiagnosticReport, an Observation and a Specimen per record.\n"
        "\n"
        "A record's identity comes from its line and how many equal lines come before it,\n"
        "so exporting the same file again gives the same message and resource ids. Dates\n"
        "are read as written (a two-digit year in this century), never moved: a date after\n"
        "today goes as written and flagged. --from and --to (each optional, both\n"
        "inclusive) take the same forms or yyyy-mm-dd. A record whose date cannot be read\n"
        "is always exported, its date text kept and flagged. A count goes to standard\n"
        "error.\n"
        "\n"
        "Exit status 0 on success, 1 when a file cannot be read or written, 2 on bad\n"
        "usage."));
    // --dir has the default ".", so its value is never empty. It names the folder whose code book
    // goes with the organisms.
    parser.addOption({{QStringLiteral("d"), QStringLiteral("dir")},
                      QStringLiteral("The data folder whose systems' SNOMED CT codes (CodesID.cvw) go with the "
                                     "organisms (default: current folder)."),
                      QStringLiteral("DIR"), QStringLiteral(".")});
    parser.addOption({QStringLiteral("from"), QStringLiteral("Leave out records dated before DATE."),
                      QStringLiteral("DATE")});
    parser.addOption({QStringLiteral("to"), QStringLiteral("Leave out records dated after DATE."),
                      QStringLiteral("DATE")});
    // These shared options are read back twice: by exportOptions to fill the Options, and by
    // writeExportData to choose where the data goes.
    addExportOptions(parser);
    parser.addPositionalArgument(QStringLiteral("RESULTS"), QStringLiteral("The results file (.cvr)."));
    // A non-negative status means parsing has ended the command, for example with help or a parse
    // error. A negative one lets it go on.
    if (const int exit = parseOrExit(parser, arguments, context, QStringLiteral("export")); exit >= 0)
        return exit;
    const QString prefix = QStringLiteral("corvale-tool export: ");
    if (parser.positionalArguments().size() != 1) {
        context.err << prefix << "give exactly one results file\n";
        return ExitUsage;
    }
    // An empty optional means the export options were refused. This function prints nothing more
    // for it and returns ExitUsage.
    std::optional<resultsexport::Options> chosen = exportOptions(parser, prefix, context);
    if (!chosen)
        return ExitUsage;
    // This is a reference into chosen, so the bounds and code book set below go into the same
    // Options that exportRecords receives.
    resultsexport::Options &options = *chosen;
    const QString dir = parser.value(QStringLiteral("dir"));
    // The folder is checked before the results file is read. A missing --dir folder therefore
    // costs exit 2 without loading any records.
    if (!QFileInfo(dir).isDir()) {
        context.err << prefix << "--dir: the folder " << dir << " does not exist\n";
        return ExitUsage;
    }
    // --from and --to go through the same steps. Each is read with the today and date separator
    // carried in the options, so it takes the same forms as a record's date. An option that is not
    // given leaves its bound unset.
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
    // This runs only when both bounds are set. The test is a strict "later than", so equal bounds
    // pass and give a range of one day.
    if (options.from && options.to && *options.from > *options.to) {
        context.err << prefix << "--from is later than --to\n";
        return ExitUsage;
    }

    // The results file is read only after every usage check has passed.
    const std::optional<std::vector<ResultsRecord>> records =
        loadResultsFile(parser.positionalArguments().constFirst(), prefix, context);
    if (!records)
        return ExitProblems;

    // The code book lives in this function's scope and options.codes points to it. It therefore
    // outlives the exportRecords call that uses it.
    organismcodes::CodeBook codes(QFileInfo(dir).absoluteFilePath());
    options.codes = &codes;
    const resultsexport::Outcome outcome = resultsexport::exportRecords(*records, options);
    // The written bytes are exactly outcome.data. If the write fails, the command returns 1 and
    // prints no count.
    if (!writeExportData(parser, outcome.data, prefix, context))
        return ExitProblems;
    // The counts go to standard error, which keeps them apart from the exported data. The line is
    // followed by whatever exportNotes reports for this outcome.
    context.err << QStringLiteral("%1 records, %2 exported, %3 outside the date range, %4 exported with a date "
                                  "that cannot be read (flagged).\n")
                       .arg(outcome.records)
                       .arg(outcome.exported)
                       .arg(outcome.outsideRange)
                       .arg(outcome.unreadableDates)
                << exportNotes(outcome);
    return ExitOk;
}
