// corvale-tool archive: the laboratory archive named by crvle.ini, searched,
// filled from old results files, exported and verified.

#include "tool/toolcommand.h"
#include "tool/toolsession.h"

#include "engine/archive/archivehistory.h"
#include "engine/archive/archiveimport.h"
#include "engine/archive/archivesettings.h"
#include "engine/archive/archivestore.h"
#include "engine/config/systemconfig.h"
#include "engine/details/dateformat.h"
#include "engine/results/resultsexport.h"
#include "engine/shared/linecodec.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <memory>

namespace {

const QString kPrefix = QStringLiteral("corvale-tool archive");

QString prefixOf(const QString &sub)
{
    return kPrefix + QLatin1Char(' ') + sub + QStringLiteral(": ");
}

void addDirOption(QCommandLineParser &parser)
{
    parser.addOption({{QStringLiteral("d"), QStringLiteral("dir")},
                      QStringLiteral("The working folder whose crvle.ini names the archive; without an [Archive] "
                                     "section, the archive is corvale-archive.sqlite there (default: current "
                                     "folder)."),
                      QStringLiteral("DIR"),
                      QStringLiteral(".")});
}

void addQueryOptions(QCommandLineParser &parser)
{
    parser.addOption({QStringLiteral("accession"), QStringLiteral("Entries of this accession number (the whole "
                                                                  "number, any case)."),
                      QStringLiteral("NUMBER")});
    parser.addOption({QStringLiteral("name"), QStringLiteral("Entries whose name begins with TEXT (any case)."),
                      QStringLiteral("TEXT")});
    parser.addOption({QStringLiteral("from"), QStringLiteral("Entries made on DATE or later (yyyy-mm-dd or as "
                                                             "records write dates)."),
                      QStringLiteral("DATE")});
    parser.addOption({QStringLiteral("to"), QStringLiteral("Entries made on DATE or earlier."), QStringLiteral("DATE")});
    parser.addOption({QStringLiteral("organism"), QStringLiteral("Entries whose preferred organism begins with TEXT "
                                                                 "(any case)."),
                      QStringLiteral("TEXT")});
    parser.addOption({QStringLiteral("system"), QStringLiteral("Entries of this system ID."), QStringLiteral("ID")});
}

// The query the options give; nothing (the reason printed) for a date
// that is none.
std::optional<archive::Query> queryOf(const QCommandLineParser &parser, const QString &prefix, ToolContext &context)
{
    archive::Query query;
    query.accession = parser.value(QStringLiteral("accession"));
    query.name = parser.value(QStringLiteral("name"));
    query.organism = parser.value(QStringLiteral("organism"));
    query.systemId = parser.value(QStringLiteral("system"));
    const QDate today = QDate::currentDate();
    for (const char *name : {"from", "to"}) {
        const QString option = QString::fromLatin1(name);
        if (!parser.isSet(option))
            continue;
        QString error;
        const std::optional<QDate> bound =
            resultsexport::readRangeBound(parser.value(option), today, dateformat::localeDateSeparator(), &error);
        if (!bound) {
            context.err << prefix << "--" << option << ": " << error << "\n";
            return std::nullopt;
        }
        (option == QLatin1String("from") ? query.from : query.to) = bound;
    }
    if (query.from && query.to && *query.from > *query.to) {
        context.err << prefix << "--from is later than --to\n";
        return std::nullopt;
    }
    return query;
}

// The archive crvle.ini in --dir names; nothing (the reason printed) when
// the section cannot be used or the archive cannot be reached. Only import
// makes a SQLite archive that is not there: a search in the wrong folder
// must not answer with an empty archive of its own making.
enum class Missing { Make, Refuse };

std::unique_ptr<archive::Store> openArchive(const QCommandLineParser &parser, const QString &prefix,
                                            ToolContext &context, Missing missing = Missing::Refuse)
{
    const QString dir = parser.value(QStringLiteral("dir"));
    if (!QFileInfo(dir).isDir()) {
        context.err << prefix << "the folder " << dir << " does not exist\n";
        return nullptr;
    }
    const archive::SettingsRead settings = archive::readSettings(QFileInfo(dir).absoluteFilePath());
    if (!settings.ok()) {
        context.err << prefix << settings.error << "\n";
        return nullptr;
    }
    if (settings.settings.driver == archive::Settings::Driver::Sqlite && missing == Missing::Refuse
        && !QFileInfo::exists(settings.settings.sqlitePath)) {
        context.err << prefix << "there is no archive in " << QDir::toNativeSeparators(dir) << ": "
                    << QDir::toNativeSeparators(settings.settings.sqlitePath)
                    << " does not exist, and crvle.ini there names no other ([Archive]).\n";
        return nullptr;
    }
    auto store = std::make_unique<archive::Store>(settings.settings);
    QString error;
    if (!store->open(&error)) {
        context.err << prefix << error << "\n";
        return nullptr;
    }
    return store;
}

// A TSV cell: the characters that would end it become blanks.
QString cell(QString text)
{
    for (QChar &ch : text) {
        if (ch == QLatin1Char('\t') || ch == QLatin1Char('\r') || ch == QLatin1Char('\n'))
            ch = QLatin1Char(' ');
    }
    return text;
}

// The time at the workstation, with its offset: 2026-03-01T10:00:00.000+01:00.
QString localTime(const archive::Entry &entry)
{
    QDateTime local = entry.timeUtc.toOffsetFromUtc(entry.utcOffsetSeconds);
    return local.toString(Qt::ISODateWithMs);
}

int runSearch(const QStringList &arguments, ToolContext &context)
{
    const QString prefix = prefixOf(QStringLiteral("search"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Prints the archive's entries that match every condition given, newest first, as\n"
        "TSV (UTF-8, a TAB between cells) with a header row: Entry (its number), Time (at\n"
        "the workstation, with its offset from UTC), User, Workstation, Action (append,\n"
        "insert, replace, delete, save or import), the record's fourteen fields in the\n"
        "column order of the Results File page, Test Results (+, - or ? per test),\n"
        "Additional Tests (Y or N per organism column), Top Organism and Results File.\n"
        "Without a condition, every entry. Exit status 0 on success (also when nothing\n"
        "matches), 1 when the archive cannot be read, 2 on bad usage."));
    addDirOption(parser);
    addQueryOptions(parser);
    if (const int exit = parseOrExit(parser, arguments, context, QStringLiteral("archive search")); exit >= 0)
        return exit;
    if (!noArguments(parser, prefix, context))
        return ExitUsage;
    const std::optional<archive::Query> query = queryOf(parser, prefix, context);
    if (!query)
        return ExitUsage;
    const std::unique_ptr<archive::Store> store = openArchive(parser, prefix, context);
    if (!store)
        return ExitProblems;

    const QStringList headings = reviewGridHeadings();
    QStringList header{QStringLiteral("Entry"), QStringLiteral("Time"), QStringLiteral("User"),
                       QStringLiteral("Workstation"), QStringLiteral("Action")};
    for (int column = 1; column <= ResultsFieldCount; ++column)
        header << headings.at(column);
    header << QStringLiteral("Test Results") << QStringLiteral("Additional Tests") << QStringLiteral("Top Organism")
           << QStringLiteral("Results File");
    context.out << header.join(QLatin1Char('\t')) << "\n";
    int found = 0;
    QString error;
    const bool searched = store->search(*query, [&](const archive::Entry &entry) {
        QStringList row{QString::number(entry.sequence), localTime(entry), cell(entry.userName),
                        cell(entry.workstation), archive::actionName(entry.action)};
        for (int column = 1; column <= ResultsFieldCount; ++column)
            row << cell(entry.recordField(fieldOfGridColumn(column)));
        row << entry.testResults << entry.additionalTests << cell(entry.topOrganism) << cell(entry.resultsPath);
        context.out << row.join(QLatin1Char('\t')) << "\n";
        ++found;
        return true;
    }, &error);
    context.out.flush();
    if (!searched) {
        context.err << prefix << error << "\n";
        return ExitProblems;
    }
    context.err << QStringLiteral("%1 entries found.\n").arg(found);
    return ExitOk;
}

int runArchiveImport(const QStringList &arguments, ToolContext &context)
{
    const QString prefix = prefixOf(QStringLiteral("import"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Brings the records of results files into the archive: an entry per record, marked\n"
        "as imported (action import), made now by you on this workstation. A record the\n"
        "archive holds already (the same line, as often as in this file, from this file or\n"
        "a copy of it) is not brought in again, so importing a file twice adds it once and\n"
        "a file that has grown adds only its new records. The results files are only read.\n"
        "A line per file tells how many records were added. Exit status 0 when every file\n"
        "was imported, 1 when a file cannot be read or the archive cannot be written\n"
        "(what was added stays; importing again adds the rest), 2 on bad usage."));
    addDirOption(parser);
    parser.addPositionalArgument(QStringLiteral("RESULTS"), QStringLiteral("Results files (.cvr)."),
                                 QStringLiteral("RESULTS..."));
    if (const int exit = parseOrExit(parser, arguments, context, QStringLiteral("archive import")); exit >= 0)
        return exit;
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty()) {
        context.err << prefix << "give one or more results files\n";
        return ExitUsage;
    }
    // Opened once a file has been read: a command that brings nothing in
    // makes no archive.
    std::unique_ptr<archive::Store> store;
    int exit = ExitOk;
    for (const QString &file : files) {
        const std::optional<std::vector<ResultsRecord>> records = loadResultsFile(file, prefix, context);
        if (!records) {
            exit = ExitProblems;
            continue;
        }
        if (!store) {
            store = openArchive(parser, prefix, context, Missing::Make);
            if (!store)
                return ExitProblems;
        }
        QString error;
        archive::ImportOutcome outcome;
        const bool imported =
            archive::importRecords(*store, *records, QFileInfo(file).absoluteFilePath(), &error, &outcome).has_value();
        context.out << QStringLiteral("%1: %2 records, %3 added, %4 already in the archive.\n")
                           .arg(file)
                           .arg(outcome.records)
                           .arg(outcome.added)
                           .arg(outcome.alreadyThere);
        if (!imported) {
            context.err << prefix << file << ": " << error << "\n";
            exit = ExitProblems;
        }
    }
    return exit;
}

int runArchiveExport(const QStringList &arguments, ToolContext &context)
{
    const QString prefix = prefixOf(QStringLiteral("export"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes the records the archive keeps, each as it stands now, in the formats of\n"
        "\"corvale-tool export\": CSV for a spreadsheet, HL7 v2.5.1 ORU^R01 messages or a FHIR\n"
        "R4 Bundle. Each record follows its history: the entry that brought it in (append,\n"
        "insert, import) gives it its identity, and every message and resource id comes from\n"
        "it. A record never changed goes as final; one replaced goes as its latest version,\n"
        "corrected (HL7 result status C, FHIR corrected); one deleted goes as withdrawn (HL7\n"
        "W, FHIR entered-in-error), never as final again. A record goes by the number of the\n"
        "entry that made its latest version (the CSV's Record column). The search options\n"
        "choose the records whose latest version they match; --from and --to are the days\n"
        "the entries were made. Organisms' SNOMED CT codes come from the data set in --dir.\n"
        "A count goes to standard error. Exit status 0 on success, 1 when the archive cannot\n"
        "be read or the output cannot be written, 2 on bad usage."));
    addDirOption(parser);
    addQueryOptions(parser);
    addExportOptions(parser);
    if (const int exit = parseOrExit(parser, arguments, context, QStringLiteral("archive export")); exit >= 0)
        return exit;
    if (!noArguments(parser, prefix, context))
        return ExitUsage;
    std::optional<resultsexport::Options> options = exportOptions(parser, prefix, context);
    if (!options)
        return ExitUsage;
    std::optional<archive::Query> query = queryOf(parser, prefix, context);
    if (!query)
        return ExitUsage;
    const std::vector<archive::Action> recordActions{archive::Action::Append, archive::Action::Insert,
                                                     archive::Action::Replace, archive::Action::Delete,
                                                     archive::Action::Import};
    query->actions = recordActions;
    query->newestFirst = false;
    const std::unique_ptr<archive::Store> store = openArchive(parser, prefix, context);
    if (!store)
        return ExitProblems;

    // The entries the conditions choose; then the whole history, which
    // says where each record stands.
    QSet<QString> chosen;
    QString error;
    bool searched = store->search(*query, [&](const archive::Entry &entry) {
        chosen.insert(entry.id);
        return true;
    }, &error);
    archive::History history;
    archive::Query everything;
    everything.actions = recordActions;
    everything.newestFirst = false;
    searched = searched && store->search(everything, [&](const archive::Entry &entry) {
        history.add(entry);
        return true;
    }, &error);
    if (!searched) {
        context.err << prefix << error << "\n";
        return ExitProblems;
    }
    std::vector<ResultsRecord> records;
    int corrected = 0;
    int withdrawn = 0;
    for (const archive::Version &version : history.current()) {
        if (!chosen.contains(version.version.version))
            continue;
        records.push_back(ResultsRecord::fromLine(linecodec::encodeNew(version.record.join(QLatin1Char('\t')))));
        options->recordNumbers.push_back(int(version.sequence));
        options->versions.push_back(version.version);
        corrected += version.version.status == resultsexport::ResultStatus::Corrected ? 1 : 0;
        withdrawn += version.version.status == resultsexport::ResultStatus::Withdrawn ? 1 : 0;
    }
    organismcodes::CodeBook codes(QFileInfo(parser.value(QStringLiteral("dir"))).absoluteFilePath());
    options->codes = &codes;
    const resultsexport::Outcome outcome = resultsexport::exportRecords(records, *options);
    if (!writeExportData(parser, outcome.data, prefix, context))
        return ExitProblems;
    context.err << QStringLiteral("%1 records exported (%2 corrected, %3 withdrawn), %4 of them with a date that "
                                  "cannot be read (flagged).\n")
                       .arg(outcome.exported)
                       .arg(corrected)
                       .arg(withdrawn)
                       .arg(outcome.unreadableDates)
                << exportNotes(outcome);
    return ExitOk;
}

int runVerify(const QStringList &arguments, ToolContext &context)
{
    const QString prefix = prefixOf(QStringLiteral("verify"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Walks the archive's chain of entries in number order and checks each entry's\n"
        "SHA-256 against its content and the entry before it, that no number is missing,\n"
        "and that the last entry is the one the archive names as its last. Names the first\n"
        "entry that does not match (exit status 1), or says how many entries were verified\n"
        "(exit status 0). Exit status 1 also when the archive cannot be read, 2 on bad\n"
        "usage."));
    addDirOption(parser);
    if (const int exit = parseOrExit(parser, arguments, context, QStringLiteral("archive verify")); exit >= 0)
        return exit;
    if (!noArguments(parser, prefix, context))
        return ExitUsage;
    const std::unique_ptr<archive::Store> store = openArchive(parser, prefix, context);
    if (!store)
        return ExitProblems;
    QString error;
    const archive::Verification verification = store->verify(&error);
    if (!error.isEmpty()) {
        context.err << prefix << error << "\n";
        return ExitProblems;
    }
    if (!verification.intact) {
        context.out << verification.problem << "\n";
        context.out << QStringLiteral("%1 entries before it verified; the archive, %2, does not match from entry "
                                      "%3 on.\n")
                           .arg(verification.verified)
                           .arg(store->settings().describe())
                           .arg(verification.failedSequence);
        return ExitProblems;
    }
    context.out << QStringLiteral("%1 entries verified: the chain of %2 is unbroken.\n")
                       .arg(verification.verified)
                       .arg(store->settings().describe());
    return ExitOk;
}

struct Subcommand
{
    const char *name;
    int (*run)(const QStringList &, ToolContext &);
    const char *summary;
};

const Subcommand kSubcommands[] = {
    {"search", runSearch, "print matching entries as TSV, newest first"},
    {"import", runArchiveImport, "bring results files in, an entry per record"},
    {"export", runArchiveExport, "write archived records, each as it stands now, as CSV, HL7 or FHIR"},
    {"verify", runVerify, "check the hash chain; name the first entry that does not match"},
};

void printArchiveUsage(QTextStream &stream)
{
    stream << "Usage: corvale-tool archive SUBCOMMAND [--dir DIR] [OPTIONS]\n\n"
              "The laboratory archive: an entry for every record command and every Save,\n"
              "with who, where and when, chained by SHA-256. --dir names the working folder\n"
              "whose crvle.ini names the archive ([Archive]; without it the SQLite file\n"
              "corvale-archive.sqlite there).\n\nSubcommands:\n";
    for (const Subcommand &sub : kSubcommands)
        stream << QStringLiteral("  %1  %2\n").arg(QString::fromLatin1(sub.name), -8).arg(QString::fromLatin1(sub.summary));
    stream << "\n\"corvale-tool archive SUBCOMMAND --help\" describes a subcommand's options.\n";
}

} // namespace

int runArchive(const QStringList &arguments, ToolContext &context)
{
    if (arguments.isEmpty()) {
        printArchiveUsage(context.err);
        return ExitUsage;
    }
    const QString name = arguments.constFirst();
    if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
        printArchiveUsage(context.out);
        return ExitOk;
    }
    for (const Subcommand &sub : kSubcommands) {
        if (name == QLatin1String(sub.name))
            return sub.run(arguments.mid(1), context);
    }
    context.err << kPrefix << ": unknown subcommand \"" << name << "\"\n\n";
    printArchiveUsage(context.err);
    return ExitUsage;
}
