// corvale-tool archive: the laboratory archive named by crvle.ini, searched,
// filled from old results files, exported and verified.

#include "tool/toolcommand.h"
#include "tool/toolsession.h"

#include "engine/archive/archivehistory.h"
#include "engine/archive/archiveimport.h"
#include "engine/archive/archivesettings.h"
#include "engine/archive/archivequeue.h"
#include "engine/archive/archivestore.h"
#include "engine/archive/archivewitness.h"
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

// Declared here because search, import and export call it before its definition below.
// problemToErr chooses whether a witness problem goes to standard error or to standard output.
bool checkAgainstWitness(archive::Store &store, bool intact, ToolContext &context, const QString &prefix,
                         bool problemToErr = false);

const QString kPrefix = QStringLiteral("corvale-tool archive");

// Gives, for example, "corvale-tool archive search: ", the start of every error line a subcommand
// prints.
QString prefixOf(const QString &sub)
{
    return kPrefix + QLatin1Char(' ') + sub + QStringLiteral(": ");
}

void addDirOption(QCommandLineParser &parser)
{
    // Shared by every subcommand except queue. Its default "." makes the current folder the
    // working folder.
    parser.addOption({{QStringLiteral("d"), QStringLiteral("dir")},
                      QStringLiteral("The working folder whose crvle.ini names the archive; without an [Archive] "
                                     "section, the archive is corvale-archive.sqlite there (default: current "
                                     "folder)."),
                      QStringLiteral("DIR"),
                      QStringLiteral(".")});
}

void addQueryOptions(QCommandLineParser &parser)
{
    // Shared by search and export, which turn these options into a Query through queryOf.
    parser.addOption({QStringLiteral("accession"), QStringLiteral("Entries whose accession number begins with "
                                                                  "NUMBER (any case)."),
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
    // Today's date is passed to readRangeBound, so dates given relative to today are resolved
    // against a single day for both bounds.
    const QDate today = QDate::currentDate();
    // --from and --to are parsed the same way. The loop writes each result into query.from or
    // query.to, and stops at the first bound that cannot be read.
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
    // Only a range whose start is after its end is refused; equal dates give a single day.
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
    // A folder that does not exist is refused before crvle.ini is looked for.
    if (!QFileInfo(dir).isDir()) {
        context.err << prefix << "the folder " << dir << " does not exist\n";
        return nullptr;
    }
    // Settings are read from the absolute path, so a relative --dir gives the same settings as the
    // absolute one.
    const archive::SettingsRead settings = archive::readSettings(QFileInfo(dir).absoluteFilePath());
    if (!settings.ok()) {
        context.err << prefix << settings.error << "\n";
        return nullptr;
    }
    // Only a SQLite archive can be missing as a file; an archive behind any other driver is left
    // for open() to reach or fail.
    if (settings.settings.driver == archive::Settings::Driver::Sqlite && missing == Missing::Refuse
        && !QFileInfo::exists(settings.settings.sqlitePath)) {
        context.err << prefix << "there is no archive in " << QDir::toNativeSeparators(dir) << ": "
                    << QDir::toNativeSeparators(settings.settings.sqlitePath)
                    << " does not exist, and crvle.ini there names no other ([Archive]).\n";
        return nullptr;
    }
    // The store is returned only once open() succeeds. On failure the store is dropped and the
    // caller gets null, with the reason already printed.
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
    // Example: "a\tb\r\nc" becomes "a b  c", so one cell can never split a TSV row or line.
    for (QChar &ch : text) {
        if (ch == QLatin1Char('\t') || ch == QLatin1Char('\r') || ch == QLatin1Char('\n'))
            ch = QLatin1Char(' ');
    }
    return text;
}

// The time at the workstation, with its offset: 2026-03-01T10:00:00.000+01:00.
QString localTime(const archive::Entry &entry)
{
    // The entry's own stored offset is used, not the machine's, so an entry shows the workstation
    // time it was made at wherever the search runs.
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
        "Additional Tests (Y or N per organism column), Top Organism, Results File and\n"
        "Problem: empty for an entry that verifies, else why it does not (its hash, its\n"
        "links to the entries beside it, a number outside the chain); such an entry is\n"
        "listed so that it is seen, never to be used. Without a condition, every entry.\n"
        "Exit status 0 on success (also when nothing matches), 1 when the archive cannot\n"
        "be read or an entry listed does not verify, 2 on bad usage."));
    addDirOption(parser);
    addQueryOptions(parser);
    // parseOrExit gives a non-negative status when the command should end there, for --help or a
    // parse error, and a negative value when it should go on.
    if (const int exit = parseOrExit(parser, arguments, context, QStringLiteral("archive search")); exit >= 0)
        return exit;
    if (!noArguments(parser, prefix, context))
        return ExitUsage;
    // The query is checked before the archive is opened, so a bad date ends with the usage status
    // without touching the archive.
    const std::optional<archive::Query> query = queryOf(parser, prefix, context);
    if (!query)
        return ExitUsage;
    const std::unique_ptr<archive::Store> store = openArchive(parser, prefix, context);
    if (!store)
        return ExitProblems;

    // Grid columns 1 to ResultsFieldCount give the fourteen record fields in the Results File
    // page's order; column 0 is not used here.
    const QStringList headings = reviewGridHeadings();
    QStringList header{QStringLiteral("Entry"), QStringLiteral("Time"), QStringLiteral("User"),
                       QStringLiteral("Workstation"), QStringLiteral("Action")};
    for (int column = 1; column <= ResultsFieldCount; ++column)
        header << headings.at(column);
    header << QStringLiteral("Test Results") << QStringLiteral("Additional Tests") << QStringLiteral("Top Organism")
           << QStringLiteral("Results File") << QStringLiteral("Problem");
    context.out << header.join(QLatin1Char('\t')) << "\n";
    int found = 0;
    int unverified = 0;
    QString error;
    // The callback returns true to ask for the next entry, and is called newest first. An entry
    // that does not verify is still printed, with its Problem cell filled.
    const bool searched = store->search(*query, [&](const archive::Entry &entry) {
        QStringList row{QString::number(entry.sequence), localTime(entry), cell(entry.userName),
                        cell(entry.workstation), archive::actionName(entry.action)};
        for (int column = 1; column <= ResultsFieldCount; ++column)
            row << cell(entry.recordField(fieldOfGridColumn(column)));
        row << cell(entry.testResults) << cell(entry.additionalTests) << cell(entry.topOrganism)
            << cell(entry.resultsPath) << cell(entry.problem);
        context.out << row.join(QLatin1Char('\t')) << "\n";
        ++found;
        if (!entry.verifies())
            ++unverified;
        return true;
    }, &error);
    // Standard output is flushed before anything else goes to standard error, so the TSV is
    // complete before the count or any error is written.
    context.out.flush();
    if (!searched) {
        context.err << prefix << error << "\n";
        return ExitProblems;
    }
    // The count goes to standard error so that standard output holds only the TSV.
    context.err << (found == 1 ? QStringLiteral("1 entry found.\n") : QStringLiteral("%1 entries found.\n").arg(found));
    if (unverified > 0) {
        context.err << prefix
                    << QStringLiteral("%1 of them do not verify (see the Problem column): \"corvale-tool archive "
                                      "verify\" names what is wrong.\n")
                           .arg(unverified);
        // With unverified entries the command ends here, so the witness is neither checked nor
        // updated.
        return ExitProblems;
    }
    // What was read is witnessed, and an archive cut or rewritten since
    // this workstation saw it named.
    if (!checkAgainstWitness(*store, true, context, prefix, true))
        return ExitProblems;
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
        "A line per file tells how many records were added; a record the archive refuses\n"
        "for what it holds is named, and the others go in. Exit status 0 when every record\n"
        "was imported, 1 when a file cannot be read, a record was refused or the archive\n"
        "cannot be written (what was added stays; importing again adds the rest), 2 on bad\n"
        "usage."));
    addDirOption(parser);
    parser.addPositionalArgument(QStringLiteral("RESULTS"), QStringLiteral("Results files (.cvr)."),
                                 QStringLiteral("RESULTS..."));
    if (const int exit = parseOrExit(parser, arguments, context, QStringLiteral("archive import")); exit >= 0)
        return exit;
    const QStringList files = parser.positionalArguments();
    // At least one results file is required; without one the command is a usage error.
    if (files.isEmpty()) {
        context.err << prefix << "give one or more results files\n";
        return ExitUsage;
    }
    // Opened once a file has been read: a command that brings nothing in
    // makes no archive.
    std::unique_ptr<archive::Store> store;
    int exit = ExitOk;
    for (const QString &file : files) {
        // A file that cannot be loaded sets the exit status to 1, and the remaining files are
        // still imported.
        const std::optional<std::vector<ResultsRecord>> records = loadResultsFile(file, prefix, context);
        if (!records) {
            exit = ExitProblems;
            continue;
        }
        // The archive is opened, and made if it is a missing SQLite file, only once the first file
        // has loaded. If it cannot be opened, no later file is tried.
        if (!store) {
            store = openArchive(parser, prefix, context, Missing::Make);
            if (!store)
                return ExitProblems;
        }
        QString error;
        archive::ImportOutcome outcome;
        // importRecords fills outcome even when it fails, so the per-file count line is printed
        // either way; has_value() says whether the import as a whole went through.
        const bool imported =
            archive::importRecords(*store, *records, QFileInfo(file).absoluteFilePath(), &error, &outcome).has_value();
        context.out << QStringLiteral("%1: %2 records, %3 added, %4 already in the archive%5.\n")
                           .arg(file)
                           .arg(outcome.records)
                           .arg(outcome.added)
                           .arg(outcome.alreadyThere)
                           .arg(outcome.refused.empty() ? QString()
                                                        : QStringLiteral(", %1 refused").arg(outcome.refused.size()));
        // Each refused record is named and makes the exit status 1; the file's other records stay
        // imported.
        for (const archive::ImportOutcome::Refused &refused : outcome.refused) {
            context.err << prefix << file << ": record " << refused.record << " was not brought in: " << refused.reason
                        << "\n";
            exit = ExitProblems;
        }
        if (!imported) {
            context.err << prefix << file << ": " << error << "\n";
            exit = ExitProblems;
        }
    }
    // When no file loaded, no store was opened, so there is nothing to check against the witness.
    if (store && !checkAgainstWitness(*store, true, context, prefix, true))
        exit = ExitProblems;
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
        "An entry that does not verify is left out, of the history too, and named. A count\n"
        "goes to standard error. Exit status 0 on success, 1 when the archive cannot be read,\n"
        "an entry was left out or the output cannot be written, 2 on bad usage."));
    addDirOption(parser);
    addQueryOptions(parser);
    addExportOptions(parser);
    if (const int exit = parseOrExit(parser, arguments, context, QStringLiteral("archive export")); exit >= 0)
        return exit;
    if (!noArguments(parser, prefix, context))
        return ExitUsage;
    // Export options are checked before the query, and both before the archive is opened, so usage
    // errors never touch the archive.
    std::optional<resultsexport::Options> options = exportOptions(parser, prefix, context);
    if (!options)
        return ExitUsage;
    std::optional<archive::Query> query = queryOf(parser, prefix, context);
    if (!query)
        return ExitUsage;
    // These are the actions that make or change a record. Save entries and any other action are
    // kept out of both passes.
    const std::vector<archive::Action> recordActions{archive::Action::Append, archive::Action::Insert,
                                                     archive::Action::Replace, archive::Action::Delete,
                                                     archive::Action::Import};
    query->actions = recordActions;
    // Oldest first, so each record's history is added in the order it was made.
    query->newestFirst = false;
    const std::unique_ptr<archive::Store> store = openArchive(parser, prefix, context);
    if (!store)
        return ExitProblems;

    // The entries the conditions choose; then the whole history, which
    // says where each record stands.
    QSet<QString> chosen;
    QString error;
    QStringList leftOut;
    // First pass: the ids of the verifying entries that match the conditions. An entry that does
    // not verify is noted in leftOut by its problem and never chosen.
    bool searched = store->search(*query, [&](const archive::Entry &entry) {
        if (!entry.verifies())
            leftOut << entry.problem;
        else
            chosen.insert(entry.id);
        return true;
    }, &error);
    archive::History history;
    archive::Query everything;
    everything.actions = recordActions;
    everything.newestFirst = false;
    // Second pass: every record entry, with no conditions, builds the whole history. It runs only
    // if the first pass succeeded, and both share one error.
    searched = searched && store->search(everything, [&](const archive::Entry &entry) {
        // An entry that does not verify says nothing of where a record stands.
        if (entry.verifies())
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
    // history.current() gives each record's latest version. A record goes only when the id its
    // version names is among the chosen entries.
    for (const archive::Version &version : history.current()) {
        if (!chosen.contains(version.version.version))
            continue;
        // The stored fields are joined with tabs and encoded as a new line, then parsed back, so
        // the exporter receives the same ResultsRecord a results file would give.
        records.push_back(ResultsRecord::fromLine(linecodec::encodeNew(version.record.join(QLatin1Char('\t')))));
        // recordNumbers and versions grow alongside records, so entry i of each list describes
        // records[i].
        options->recordNumbers.push_back(int(version.sequence));
        options->versions.push_back(version.version);
        corrected += version.version.status == resultsexport::ResultStatus::Corrected ? 1 : 0;
        withdrawn += version.version.status == resultsexport::ResultStatus::Withdrawn ? 1 : 0;
    }
    organismcodes::CodeBook codes(QFileInfo(parser.value(QStringLiteral("dir"))).absoluteFilePath());
    // options keeps a pointer to this local CodeBook; it stays valid only through the
    // exportRecords call below.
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
    // The left-out entries are named after the count, each on its own line.
    for (const QString &problem : leftOut)
        context.err << prefix << "left out: " << problem << "\n";
    // The witness is checked even when entries were left out. Either a left-out entry or a witness
    // problem gives exit status 1.
    const bool asSeen = checkAgainstWitness(*store, true, context, prefix, true);
    return leftOut.isEmpty() && asSeen ? ExitOk : ExitProblems;
}

// The archive against what this workstation saw of it; what it saw now is
// kept when nothing is wrong. False when something is (printed).
bool checkAgainstWitness(archive::Store &store, bool intact, ToolContext &context, const QString &prefix,
                         bool problemToErr)
{
    // The witness is the record of this workstation's past sightings, kept at the default path.
    archive::Witness witness(archive::Witness::defaultPath());
    QString error;
    const std::optional<archive::WitnessCheck> check = archive::checkWitness(store, witness, &error);
    // A check that cannot run at all is reported on standard error and counts as a problem.
    if (!check) {
        context.err << prefix << error << "\n";
        return false;
    }
    // A mismatch goes to standard error for the commands that print data on standard output, and
    // to standard output for verify, which lists its findings there.
    if (!check->problem.isEmpty()) {
        if (problemToErr)
            context.err << prefix << check->problem << "\n";
        else
            context.out << check->problem << "\n";
        return false;
    }
    // A new sighting is recorded only when the caller says the archive is intact and the check
    // found nothing wrong. If it cannot be stored, a warning is printed but the check still
    // passes.
    if (intact && !archive::recordSighting(witness, store.settings(), check->head.archiveId, check->head.sequence,
                                           check->head.hash, &error))
        context.err << prefix << "what was seen cannot be kept on this workstation: " << error << "\n";
    return true;
}

int runVerify(const QStringList &arguments, ToolContext &context)
{
    const QString prefix = prefixOf(QStringLiteral("verify"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Checks the whole archive: one row naming the last entry (the head); every entry\n"
        "numbered within 1 to the head, and as many as the head says; the chain walked in\n"
        "number order, each entry's SHA-256 against its content and the entry before it,\n"
        "its search columns against its content; the last entry against the head. Then\n"
        "the archive against what this workstation saw of it before (the highest entry it\n"
        "wrote or read, and that entry's hash), and, with --checkpoint, against a\n"
        "checkpoint kept elsewhere: an archive rewritten or cut since shows there even\n"
        "when its chain was made again whole. Names what is wrong (exit status 1), or says\n"
        "how many entries were verified (exit status 0). Exit status 1 also when the\n"
        "archive cannot be read, 2 on bad usage."));
    addDirOption(parser);
    parser.addOption({QStringLiteral("checkpoint"),
                      QStringLiteral("Also check the archive against FILE, written by \"corvale-tool archive "
                                     "checkpoint\"."),
                      QStringLiteral("FILE")});
    if (const int exit = parseOrExit(parser, arguments, context, QStringLiteral("archive verify")); exit >= 0)
        return exit;
    if (!noArguments(parser, prefix, context))
        return ExitUsage;
    std::optional<archive::Sighting> checkpoint;
    // The checkpoint is read before the archive is opened. A file that cannot be opened gives
    // status 1; content that is not a checkpoint gives status 2.
    if (parser.isSet(QStringLiteral("checkpoint"))) {
        const QString path = parser.value(QStringLiteral("checkpoint"));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            context.err << prefix << path << ": " << file.errorString() << "\n";
            return ExitProblems;
        }
        QString why;
        checkpoint = archive::readCheckpoint(file.readAll(), &why);
        if (!checkpoint) {
            context.err << prefix << path << ": " << why << "\n";
            return ExitUsage;
        }
    }
    const std::unique_ptr<archive::Store> store = openArchive(parser, prefix, context);
    if (!store)
        return ExitProblems;
    QString error;
    // A non-empty error means the archive could not be read, as opposed to read but not verifying.
    const archive::Verification verification = store->verify(&error);
    if (!error.isEmpty()) {
        context.err << prefix << error << "\n";
        return ExitProblems;
    }
    // Each problem the chain walk found is listed on standard output before the witness and
    // checkpoint results.
    for (const QString &problem : verification.problems)
        context.out << problem << "\n";
    bool intact = verification.intact;
    // intact is passed to the witness check, so an archive whose chain is broken never has its
    // head recorded as seen.
    if (!checkAgainstWitness(*store, intact, context, prefix))
        intact = false;
    if (checkpoint) {
        // A checkpoint from another archive is reported without comparing heads.
        if (checkpoint->archiveId != verification.head.archiveId) {
            context.out << QStringLiteral("The checkpoint is of another archive (%1); this one is %2.\n")
                               .arg(checkpoint->archiveId, verification.head.archiveId);
            intact = false;
        } else {
            // compareWithSighting gives nothing when the comparison cannot be made (status 1), an
            // empty string when the archive agrees with the checkpoint, and otherwise what
            // differs.
            const std::optional<QString> problem = archive::compareWithSighting(
                *store, verification.head, *checkpoint,
                QStringLiteral("the checkpoint of %1").arg(checkpoint->timeUtc.toString(Qt::ISODate)), &error);
            if (!problem) {
                context.err << prefix << error << "\n";
                return ExitProblems;
            }
            if (!problem->isEmpty()) {
                context.out << *problem << "\n";
                intact = false;
            }
        }
    }
    // verified counts the entries that verified from entry 1 on, so a broken archive still says
    // how far the chain held.
    if (!intact) {
        context.out << QStringLiteral("The archive, %1, does not verify: %2 entries from entry 1 on verified.\n")
                           .arg(store->settings().describe())
                           .arg(verification.verified);
        return ExitProblems;
    }
    context.out << QStringLiteral("%1 entries verified: the chain of %2 is unbroken.\n")
                       .arg(verification.verified)
                       .arg(store->settings().describe());
    return ExitOk;
}

int runCheckpoint(const QStringList &arguments, ToolContext &context)
{
    const QString prefix = prefixOf(QStringLiteral("checkpoint"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Prints the archive's head for a record kept elsewhere (on paper, in another\n"
        "system, with the auditor): the archive's identity, where it is, the number and\n"
        "SHA-256 of its last entry, and the time. \"corvale-tool archive verify\n"
        "--checkpoint FILE\" later names an archive rewritten or cut since. The last entry\n"
        "must verify against its hash and the head; run verify first for the whole chain.\n"
        "Exit status 0 on success, 1 when the archive cannot be read or its last entry does\n"
        "not verify, 2 on bad usage."));
    addDirOption(parser);
    parser.addOption({{QStringLiteral("o"), QStringLiteral("out")},
                      QStringLiteral("Write to FILE (replaced whole) instead of standard output."),
                      QStringLiteral("FILE")});
    if (const int exit = parseOrExit(parser, arguments, context, QStringLiteral("archive checkpoint")); exit >= 0)
        return exit;
    if (!noArguments(parser, prefix, context))
        return ExitUsage;
    const std::unique_ptr<archive::Store> store = openArchive(parser, prefix, context);
    if (!store)
        return ExitProblems;
    QString error;
    const std::optional<archive::Head> head = store->head(&error);
    if (!head) {
        context.err << prefix << error << "\n";
        return ExitProblems;
    }
    // A head with sequence 0 names no entry, so an empty archive gets a checkpoint without an
    // entry check.
    if (head->sequence > 0) {
        const std::optional<archive::Entry> last = store->entry(head->sequence, &error);
        if (!last) {
            context.err << prefix << error << "\n";
            return ExitProblems;
        }
        if (!last->verifies()) {
            context.err << prefix << last->problem << "\n";
            return ExitProblems;
        }
    }
    // The witness is checked before the checkpoint is written, so a checkpoint is never made for
    // an archive that disagrees with what this workstation saw.
    if (!checkAgainstWitness(*store, true, context, prefix))
        return ExitProblems;
    archive::Sighting seen;
    seen.archiveId = head->archiveId;
    seen.location = store->settings().location();
    seen.where = store->settings().describe();
    seen.sequence = head->sequence;
    seen.hash = head->hash;
    seen.timeUtc = QDateTime::currentDateTimeUtc();
    // writeExportData writes to --out when it is given and to standard output otherwise.
    if (!writeExportData(parser, archive::checkpointText(seen), prefix, context))
        return ExitProblems;
    return ExitOk;
}

int runInit(const QStringList &arguments, ToolContext &context)
{
    const QString prefix = prefixOf(QStringLiteral("init"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Makes the archive's tables, or brings older ones up to date. On PostgreSQL, run\n"
        "once by the database's owner (who needs the right CREATEROLE for the role, or an\n"
        "administrator makes it first): it also makes the functions through which entries\n"
        "are appended, triggers that refuse any other change to the entries, and the role\n"
        "corvale_workstation, which may read the archive and append through those\n"
        "functions, nothing else. Make the workstations' logins members of that role.\n"
        "Running it again changes no entry. Exit status 0 on success, 1 when the archive\n"
        "cannot be set up, 2 on bad usage."));
    addDirOption(parser);
    if (const int exit = parseOrExit(parser, arguments, context, QStringLiteral("archive init")); exit >= 0)
        return exit;
    if (!noArguments(parser, prefix, context))
        return ExitUsage;
    // init may make a missing SQLite archive, like import.
    const std::unique_ptr<archive::Store> store = openArchive(parser, prefix, context, Missing::Make);
    if (!store)
        return ExitProblems;
    QStringList done;
    QString error;
    if (!store->initialise(&done, &error)) {
        context.err << prefix << error << "\n";
        return ExitProblems;
    }
    // A head that cannot be read does not fail init; the archive is then shown as "?".
    const std::optional<archive::Head> head = store->head(&error);
    context.out << QStringLiteral("The archive, %1 (archive %2):\n")
                       .arg(store->settings().describe(), head ? head->archiveId : QStringLiteral("?"));
    for (const QString &line : done)
        context.out << "  " << line << "\n";
    return ExitOk;
}

int runQueue(const QStringList &arguments, ToolContext &context)
{
    const QString prefix = prefixOf(QStringLiteral("queue"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Lists the archive entries waiting on this workstation for your user, in the order\n"
        "they were made, as TSV (UTF-8) with a header row: Slot, State (waiting, or set\n"
        "aside: the archive refuses it for what it holds), Archive (where it is to go),\n"
        "Entry (its action, time and record) and Reason (why it was set aside). Entries\n"
        "set aside are tried again at the next start of the program. The file is only\n"
        "read. Exit status 0 on success (also when nothing waits), 1 when the file cannot\n"
        "be read or an entry is set aside, 2 on bad usage."));
    if (const int exit = parseOrExit(parser, arguments, context, QStringLiteral("archive queue")); exit >= 0)
        return exit;
    if (!noArguments(parser, prefix, context))
        return ExitUsage;
    // When there is no queue file, or no path for one, nothing waits: the header and a zero count
    // are printed and the status is 0.
    const QString path = archive::LocalQueue::defaultPath();
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        context.out << "Slot\tState\tArchive\tEntry\tReason\n";
        context.err << "0 entries wait on this workstation.\n";
        return ExitOk;
    }
    archive::LocalQueue queue(path);
    QString error;
    const std::optional<std::vector<archive::LocalQueue::Listed>> listed = queue.list(&error);
    if (!listed) {
        context.err << prefix << error << "\n";
        return ExitProblems;
    }
    context.out << "Slot\tState\tArchive\tEntry\tReason\n";
    int setAside = 0;
    for (const archive::LocalQueue::Listed &row : *listed) {
        // An entry with a reason is one the archive refused; an empty reason means it is still
        // waiting.
        const bool aside = !row.setAside.isEmpty();
        setAside += aside ? 1 : 0;
        // A slot whose entry cannot be read is still listed, with the reason it cannot be read in
        // place of its label.
        const QString label = row.entry ? archive::entryLabel(*row.entry)
                                        : QStringLiteral("(cannot be read: %1)").arg(row.unreadable);
        context.out << row.slot << "\t" << (aside ? "set aside" : "waiting") << "\t"
                    << (row.archive.isEmpty() ? QStringLiteral("(not recorded; the folder of its results file)")
                                              : cell(row.archive))
                    << "\t" << cell(label) << "\t" << cell(row.setAside) << "\n";
    }
    context.err << QStringLiteral("%1 entries wait on this workstation, %2 of them set aside.\n")
                       .arg(listed->size())
                       .arg(setAside);
    // Any entry set aside gives status 1, even though the listing itself succeeded.
    return setAside > 0 ? ExitProblems : ExitOk;
}

// One archive subcommand: the name typed after "archive", the function that runs it with the
// remaining arguments, and its line in the usage text.
struct Subcommand
{
    const char *name;
    int (*run)(const QStringList &, ToolContext &);
    const char *summary;
};

// Lookup goes by exact name in this order, and the usage text lists the subcommands in this order
// too.
const Subcommand kSubcommands[] = {
    {"search", runSearch, "print matching entries as TSV, newest first"},
    {"import", runArchiveImport, "bring results files in, an entry per record"},
    {"export", runArchiveExport, "write archived records, each as it stands now, as CSV, HL7 or FHIR"},
    {"verify", runVerify, "check the whole archive and what was seen of it; name what is wrong"},
    {"checkpoint", runCheckpoint, "print the archive's head for a record kept elsewhere"},
    {"init", runInit, "make the tables (PostgreSQL: the role corvale_workstation too)"},
    {"queue", runQueue, "list the entries waiting on this workstation, and those set aside"},
};

void printArchiveUsage(QTextStream &stream)
{
    stream << "Usage: corvale-tool archive SUBCOMMAND [--dir DIR] [OPTIONS]\n\n"
              "The laboratory archive: an entry for every record command, every Save and\n"
              "every printed report, with who, where and when, chained by SHA-256. --dir\n"
              "names the working folder whose crvle.ini names the archive ([Archive]; without\n"
              "it the SQLite file corvale-archive.sqlite there).\n\nSubcommands:\n";
    for (const Subcommand &sub : kSubcommands)
        stream << QStringLiteral("  %1  %2\n").arg(QString::fromLatin1(sub.name), -10).arg(QString::fromLatin1(sub.summary));
    stream << "\n\"corvale-tool archive SUBCOMMAND --help\" describes a subcommand's options.\n";
}

} // namespace

int runArchive(const QStringList &arguments, ToolContext &context)
{
    // Without a subcommand, usage goes to standard error with status 2. Asked for with --help or
    // -h, it goes to standard output with status 0.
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
    // An unknown subcommand is named, followed by the usage text, on standard error.
    context.err << kPrefix << ": unknown subcommand \"" << name << "\"\n\n";
    printArchiveUsage(context.err);
    return ExitUsage;
}
