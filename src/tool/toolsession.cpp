/*
 * Gives the subcommands their shared helpers: option parsing with a rewritten help text, common
 * option sets, export option checks, output writing, and ToolSession, which loads crvle.ini and
 * one system's data files. ToolSession::open must succeed before applyProfile, which works on the
 * loaded system. File output goes through writeToolFile, which writes each file atomically and
 * turns its error into one line. Every helper reports its faults on context.err with the command's
 * prefix.
 */
#include "tool/toolsession.h"

#include "engine/details/dateformat.h"
#include "engine/results/resultsfile.h"
#include "engine/shared/atomicfile.h"
#include "engine/systemdata/datafiles.h"
#include "engine/systemdata/organismcodes.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>

// Must be called after all of a command's options have been added, since the parse and the help
// text use them. QCommandLineParser::parse takes the first element as the program name, hence the
// prepended "corvale-tool COMMAND". Returns ExitUsage on a parse error, ExitOk after help, and -1
// to go on.
int parseOrExit(QCommandLineParser &parser, const QStringList &arguments, ToolContext &context,
                const QString &command)
{
    parser.addHelpOption();
    QStringList all = arguments;
    all.prepend(QStringLiteral("corvale-tool ") + command);
    if (!parser.parse(all)) {
        context.err << "corvale-tool " << command << ": " << parser.errorText() << "\n";
        return ExitUsage;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        // The usage line names the command, not the path the tool was
        // started by: "Usage: corvale-tool compile [options] SOURCE...".
        QString help = parser.helpText();
        const QString usage = QStringLiteral("Usage: ");
        // When " [options]" is missing, end is -1 and the help is printed unchanged.
        const qsizetype end = help.indexOf(QStringLiteral(" [options]"));
        if (help.startsWith(usage) && end > usage.size())
            help.replace(usage.size(), end - usage.size(), QStringLiteral("corvale-tool ") + command);
        context.out << help;
        return ExitOk;
    }
    return -1;
}

// True when there are no positional arguments. Otherwise it names only the first one and returns
// false.
bool noArguments(const QCommandLineParser &parser, const QString &prefix, ToolContext &context)
{
    if (parser.positionalArguments().isEmpty())
        return true;
    context.err << prefix << "unexpected argument \"" << parser.positionalArguments().constFirst() << "\"\n";
    return false;
}

void addExportOptions(QCommandLineParser &parser)
{
    parser.addOption({QStringLiteral("format"), QStringLiteral("csv, csv-spreadsheet, hl7 or fhir."),
                      QStringLiteral("FORMAT")});
    parser.addOption({QStringLiteral("bundle"),
                      QStringLiteral("fhir: collection (the default), or transaction, whose entries create or "
                                     "update their resources by identifier."),
                      QStringLiteral("TYPE"), QStringLiteral("collection")});
    parser.addOption({{QStringLiteral("o"), QStringLiteral("out")},
                      QStringLiteral("Write to FILE (replaced whole) instead of standard output."),
                      QStringLiteral("FILE")});
}

// Prints a message and returns nullopt on any fault. --format has no default and is required.
// --bundle is compared trimmed and lower-cased, so " Transaction " is accepted and anything but
// the two names is refused.
std::optional<resultsexport::Options> exportOptions(const QCommandLineParser &parser, const QString &prefix,
                                                    ToolContext &context)
{
    const QString formats = QStringLiteral("csv, csv-spreadsheet, hl7 or fhir");
    if (!parser.isSet(QStringLiteral("format"))) {
        context.err << prefix << "--format is needed: " << formats << "\n";
        return std::nullopt;
    }
    const std::optional<resultsexport::Format> format =
        resultsexport::formatFromName(parser.value(QStringLiteral("format")));
    if (!format) {
        context.err << prefix << "--format: \"" << parser.value(QStringLiteral("format")) << "\" is not a format ("
                    << formats << ")\n";
        return std::nullopt;
    }
    resultsexport::Options options;
    options.format = *format;
    const QString bundle = parser.value(QStringLiteral("bundle")).trimmed().toLower();
    if (bundle == QLatin1String("transaction")) {
        options.bundle = resultsexport::FhirBundle::Transaction;
    } else if (bundle != QLatin1String("collection")) {
        context.err << prefix << "--bundle: \"" << parser.value(QStringLiteral("bundle"))
                    << "\" is not a bundle type (collection or transaction)\n";
        return std::nullopt;
    }
    options.today = QDate::currentDate();
    options.localeDateSeparator = dateformat::localeDateSeparator();
    options.created = QDateTime::currentDateTime();
    // The reproducible-builds convention: SOURCE_DATE_EPOCH (seconds since
    // 1970 UTC) is the export's moment, so that one input gives one output.
    bool fixed = false;
    // toLongLong fails when the variable is unset or not a number, and then the current clock
    // stays in use. With it set, today is taken as the UTC date of that moment rather than the
    // local date.
    const qint64 epoch = qEnvironmentVariable("SOURCE_DATE_EPOCH").toLongLong(&fixed);
    if (fixed) {
        options.created = QDateTime::fromSecsSinceEpoch(epoch, Qt::UTC);
        options.today = options.created.date();
    }
    return options;
}

// The SNOMED line is always present. The future-date and replaced-character lines appear only when
// their counts are above zero.
QString exportNotes(const resultsexport::Outcome &outcome)
{
    QString notes;
    if (outcome.futureDates > 0)
        notes += QStringLiteral("%1 records dated after today, sent with their dates as written and flagged.\n")
                     .arg(outcome.futureDates);
    notes += QStringLiteral("%1 records with their organism's SNOMED CT code.\n").arg(outcome.coded);
    if (outcome.replacedCharacters > 0)
        notes += QStringLiteral("%1 characters a FHIR text cannot hold (control characters, blanks other than the "
                                "space) were sent as spaces.\n")
                     .arg(outcome.replacedCharacters);
    return notes;
}

// Without --out, the stream is flushed first, so text already buffered in context.out comes before
// the raw bytes written to stdout through QFile. A short write counts as failure.
bool writeExportData(const QCommandLineParser &parser, const QByteArray &data, const QString &prefix,
                     ToolContext &context)
{
    if (parser.isSet(QStringLiteral("out"))) {
        QString error;
        if (!writeToolFile(parser.value(QStringLiteral("out")), data, &error)) {
            context.err << prefix << error << "\n";
            return false;
        }
        return true;
    }
    context.out.flush();
    QFile standardOutput;
    if (!standardOutput.open(stdout, QIODevice::WriteOnly) || standardOutput.write(data) != data.size()) {
        context.err << prefix << "standard output cannot be written\n";
        return false;
    }
    return true;
}

void addDataOptions(QCommandLineParser &parser)
{
    parser.addOption({{QStringLiteral("d"), QStringLiteral("dir")},
                      QStringLiteral("The data directory holding crvle.ini and the system's files "
                                     "(default: current folder)."),
                      QStringLiteral("DIR"),
                      QStringLiteral(".")});
    parser.addOption({{QStringLiteral("s"), QStringLiteral("system")},
                      QStringLiteral("The ID of a system configured in crvle.ini, e.g. Q7R; as in "
                                     "crvle.ini, letter case does not matter and only the first three "
                                     "characters count."),
                      QStringLiteral("ID")});
}

void addProfileOptions(QCommandLineParser &parser)
{
    parser.addOption({QStringLiteral("results"),
                      QStringLiteral("One result per strip test, in strip order: +, - or ?."),
                      QStringLiteral("STRING")});
    parser.addOption({QStringLiteral("code"),
                      QStringLiteral("The octal code, one digit per group of three tests."),
                      QStringLiteral("OCTAL")});
    parser.addOption({QStringLiteral("toggle"),
                      QStringLiteral("Switch organism column COL (1 to 5) in or out of the additional "
                                     "tests; may be given several times."),
                      QStringLiteral("COL")});
}

// Checks the folder and --system before reading crvle.ini. A missing folder or --system gives
// ExitUsage; a missing ini, an unknown system or failed data give ExitProblems. m_directory is set
// even when a later check fails.
int ToolSession::open(const QCommandLineParser &parser, ToolContext &context, const QString &command)
{
    const QString prefix = QStringLiteral("corvale-tool ") + command + QStringLiteral(": ");
    m_directory = parser.value(QStringLiteral("dir"));
    if (!QFileInfo(m_directory).isDir()) {
        context.err << prefix << "the folder " << m_directory << " does not exist\n";
        return ExitUsage;
    }
    if (!parser.isSet(QStringLiteral("system"))) {
        context.err << prefix << "--system is required\n";
        return ExitUsage;
    }
    const QString iniPath = QDir(m_directory).filePath(QString::fromLatin1(ConfigFileName));
    const ProfileFile profile = ProfileFile::load(iniPath);
    if (!profile.exists()) {
        context.err << prefix << iniPath << ": File not found.\n";
        return ExitProblems;
    }
    m_config = readSystemConfig(profile);
    const QString given = parser.value(QStringLiteral("system"));
    // The given ID is normalized first, so "q7r" and "Q7R" find the same system. A tag of 0 means
    // no configured system matched.
    const int tag = m_config.findSystem(systemIdOf(given));
    if (tag == 0) {
        QStringList ids;
        for (const SystemRow &row : m_config.systems)
            ids << row.id;
        context.err << prefix << "system \"" << given << "\" is not configured in " << iniPath
                    << (ids.isEmpty() ? QStringLiteral(" (it configures none)")
                                      : QStringLiteral(" (it configures %1)").arg(ids.join(QStringLiteral(", "))))
                    << "\n";
        return ExitProblems;
    }
    const SystemRow &system = *m_config.system(tag);
    SystemDataLoad load = loadSystemData(m_directory, system);
    if (!load.ok()) {
        context.err << prefix << oneLine(load.error()) << "\n";
        return ExitProblems;
    }
    // Warnings are printed but do not stop the command.
    for (const DataProblem &warning : load.warnings())
        context.err << prefix << "warning: " << warning.describe() << "\n";
    // The loaded data are moved into the session, so load.data is not used afterwards.
    m_session.setSystem(system, std::move(load.data));
    return ExitOk;
}

// Needs a session opened by open. Exactly one of --results and --code must be given. A code must
// have exactly the system's numDigits characters, and every digit is offered to beginCodeEdit at
// its own place before editCode takes the whole code. --toggle columns are applied in the order
// given.
int ToolSession::applyProfile(const QCommandLineParser &parser, ToolContext &context, const QString &command)
{
    const QString prefix = QStringLiteral("corvale-tool ") + command + QStringLiteral(": ");
    const bool haveResults = parser.isSet(QStringLiteral("results"));
    const bool haveCode = parser.isSet(QStringLiteral("code"));
    if (haveResults == haveCode) {
        context.err << prefix << "give exactly one of --results and --code\n";
        return ExitUsage;
    }
    QString error;
    if (haveResults) {
        if (!m_session.applyResults(parser.value(QStringLiteral("results")), &error)) {
            context.err << prefix << error << "\n";
            return ExitProblems;
        }
    } else {
        const QString code = parser.value(QStringLiteral("code"));
        const int digits = m_session.system().numDigits;
        if (code.size() != digits) {
            context.err << prefix << "the code has " << code.size() << " digits; system "
                        << m_session.system().id << " has " << digits << ".\n";
            return ExitProblems;
        }
        for (int i = 0; i < code.size(); ++i) {
            const QChar ch = code.at(i);
            // Non-digits are refused here. Whether a digit may stand at place i is left to
            // beginCodeEdit.
            const bool digit = ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
            if (!digit || !m_session.beginCodeEdit(ch, i)) {
                context.err << prefix << "digit " << (i + 1) << " (\"" << ch << "\") cannot be typed at that "
                            << "place of the octal code.\n";
                return ExitProblems;
            }
        }
        m_session.editCode(code);
    }
    for (const QString &value : parser.values(QStringLiteral("toggle"))) {
        bool ok = false;
        const int column = value.toInt(&ok);
        // The accepted range comes from IdTable::OrganismColumns.
        if (!ok || column < 1 || column > IdTable::OrganismColumns) {
            context.err << prefix << "--toggle takes an organism column from 1 to 5, not \"" << value << "\"\n";
            return ExitUsage;
        }
        m_session.toggleIncluded(column);
    }
    return ExitOk;
}

// Prints every cell, tab-separated row by row, then a "--" line, then the session's notes one per
// line.
void printTable(const IdSession &session, QTextStream &out)
{
    for (int row = 0; row < IdTable::RowCount; ++row) {
        QStringList cells;
        for (int column = 0; column < IdTable::ColumnCount; ++column)
            cells << session.table().cell(column, row);
        out << cells.join(QLatin1Char('\t')) << "\n";
    }
    out << "--\n";
    for (const QString &line : session.notes())
        out << line << "\n";
}

QString oneLine(const FileError &error)
{
    // Only blank-line paragraph breaks become spaces, so "a\n\nb" gives "a b"; a single newline
    // stays as it is.
    return error.message().replace(QStringLiteral("\n\n"), QStringLiteral(" "));
}

// On failure *error holds the one-line message and the result is false; on success *error is left
// untouched.
bool writeToolFile(const QString &path, const QByteArray &bytes, QString *error, platform::Holds holds)
{
    const FileError failure = writeFileAtomically(path, bytes, holds);
    if (failure.isError()) {
        *error = oneLine(failure);
        return false;
    }
    return true;
}

namespace {

// The codes belong to the data set just written: without any, a codes file
// of an earlier data set would give its organisms' codes to these.
bool writeCodesFile(const QDir &dir, const QString &systemId, const QByteArray &codes, QString *error)
{
    // With codes, the file is written. Without codes, a file left by an earlier data set is
    // removed; a file that does not exist is not an error.
    const QString path = dir.filePath(organismcodes::codesFileName(systemId));
    if (!codes.isEmpty())
        return writeToolFile(path, codes, error, platform::Holds::Other);
    QFile stale(path);
    if (stale.exists() && !stale.remove()) {
        *error = QStringLiteral("%1: %2 (it holds the codes of an earlier data set)").arg(path, stale.errorString());
        return false;
    }
    return true;
}

} // namespace

// Writes tests, organisms, comments, probabilities and then codes. The && chain stops at the first
// failure, leaving the files before it written and *error naming the one that failed.
bool writeDataFiles(const QString &directory, const QString &systemId, const CompiledFiles &files, QString *error)
{
    const QDir dir(directory);
    // A system's data hold no patient details.
    const platform::Holds holds = platform::Holds::Other;
    return writeToolFile(dir.filePath(datafiles::testsFileName(systemId)), files.tests, error, holds)
           && writeToolFile(dir.filePath(datafiles::organismsFileName(systemId)), files.organisms, error, holds)
           && writeToolFile(dir.filePath(datafiles::commentsFileName(systemId)), files.comments, error, holds)
           && writeToolFile(dir.filePath(datafiles::probabilitiesFileName(systemId)), files.probabilities, error,
                            holds)
           && writeCodesFile(dir, systemId, files.codes, error);
}

// Returns nullopt after printing when the file is missing or cannot be read. Notices are printed,
// but the records are still returned.
std::optional<std::vector<ResultsRecord>> loadResultsFile(const QString &path, const QString &prefix,
                                                          ToolContext &context)
{
    resultsfile::Load load = resultsfile::load(path);
    if (!load.exists) {
        context.err << prefix << path << ": File not found.\n";
        return std::nullopt;
    }
    if (load.error.isError()) {
        context.err << prefix << oneLine(load.error) << "\n";
        return std::nullopt;
    }
    for (const QString &notice : load.notices)
        context.err << prefix << path << ": " << notice << "\n";
    return std::move(load.records);
}
