// corvale-tool import and export-table: a system's data set from and to a
// percent table as laboratories keep them in spreadsheets.

#include "tool/toolcommand.h"
#include "tool/toolsession.h"

#include "engine/config/systemconfig.h"
#include "engine/systemdata/organismcodes.h"
#include "engine/systemdata/percenttable.h"
#include "engine/systemdata/systemdata.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace {

// "LO,HI" in percent.
bool parseClamp(const QString &text, double *low, double *high)
{
    // Anything but exactly two comma-separated parts leaves both flags false, so the result is
    // false. Both bounds are written as soon as there are two parts, even when the range is then
    // refused. Examples: "1,99" and "0,100" pass, "50,10" fails because low exceeds high, and
    // "-1,99" fails on the lower bound.
    const QStringList parts = text.split(QLatin1Char(','));
    bool okLow = false;
    bool okHigh = false;
    if (parts.size() == 2) {
        *low = parts[0].trimmed().toDouble(&okLow);
        *high = parts[1].trimmed().toDouble(&okHigh);
    }
    return okLow && okHigh && *low >= 0 && *high <= 100 && *low <= *high;
}

// Builds the DataSetSource that export-table renders. The four data files supply the tests,
// additional tests, comments and probabilities, and the system's codes file supplies the SNOMED
// codes. It keeps test order and organism order, so a table written from it and imported again
// lines up column for column.
DataSetSource sourceOf(const SystemData &data, const QString &id, const QString &directory)
{
    // Codes are keyed by organism name. A later line with the same name replaces the earlier one,
    // and an organism with no line gets an empty code from value().
    QHash<QString, QString> snomed;
    for (const organismcodes::Line &line : organismcodes::readCodesFile(directory, id).lines)
        snomed.insert(line.organism, line.snomed);
    DataSetSource source;
    source.systemId = id;
    for (const TestInfo &test : data.tests)
        source.tests.push_back({test.code, test.name});
    for (const TestInfo &test : data.extraTests)
        source.additional.push_back({test.code, test.name});
    source.comments = data.comments;
    // Each organism gets one value per test counted by testCount(), in test order, matching the
    // header that exportTable writes.
    for (int o = 0; o < data.organismCount(); ++o) {
        const OrganismRow &row = data.organisms[size_t(o)];
        DataSetSource::Organism organism;
        organism.name = row.name;
        organism.commentNumber = row.commentNumber;
        organism.human = row.isHumanIsolate();
        organism.snomed = snomed.value(row.name);
        // The rounding sends 0.0125 to 13 (lround rounds halves away from zero) and 0.95 to 950;
        // any negative probability, whatever its size, is stored as -1.
        for (int t = 0; t < data.testCount(); ++t) {
            // The files hold thousandths; below zero is no data.
            const long thousandths = std::lround(double(data.probability(o, t)) * 1000.0);
            organism.thousandths.push_back(thousandths < 0 ? -1 : int(thousandths));
        }
        source.organisms.push_back(organism);
    }
    return source;
}

} // namespace

// Validates every option into percenttable::Options, then reads and imports the table and compiles
// the data set. Only after that does it make the output folder and write the files, so a table
// with faults writes nothing. The report and the crvle.ini section go to standard output. Returns
// ExitUsage for bad options, ExitProblems for file or table faults, and ExitOk otherwise.
int runImport(const QStringList &arguments, ToolContext &context)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Makes a system's four data files from a percent table as a laboratory keeps it in a\n"
        "spreadsheet: CSV (comma or semicolon, RFC 4180 quoting) or TSV, each line UTF-8 or\n"
        "Windows-1252 (a table whose lines differ is read and said so), or Unicode Text (UTF-16).\n"
        "The header (line 1, or --header-line N below titles): a first cell, then one test name\n"
        "a column; columns headed \"short name\",\n"
        "\"comment\" and \"human\" are not tests. An optional row whose first cell is \"code\"\n"
        "gives the tests' short codes (else they are made from the names); a column headed\n"
        "\"snomed\" gives each organism's SNOMED CT concept id (its check digit verified;\n"
        "empty for none), written to CodesID.cvw beside the data files. Then one row per\n"
        "organism: its name, then percent positive per test (\".\" or \",\" decimal sign), \"<1\",\n"
        "\">99\" (also \"< 1\"), a symbol (+ 95, - 5 with any dash or minus sign, d 50, v 50,\n"
        "w 75, (+) 75) or ND/n.d./empty for no data (50 % on\n"
        "the strip, no data for an additional test). Percentages are clamped to 1-99 % unless\n"
        "--clamp says otherwise. Writes the four files into --out and prints the crvle.ini\n"
        "section to add. Every fault is listed as FILE:LINE:COLUMN: text (FILE: text for the\n"
        "table as a whole); exit status 1."));
    parser.addOption({QStringLiteral("system"), QStringLiteral("The new system's ID (one to three characters; written upper-cased, as the program reads it)."),
                      QStringLiteral("ID")});
    parser.addOption({QStringLiteral("strip"),
                      QStringLiteral("The first N test columns are the strip; the rest (at most 50 tests in "
                                     "all) are additional tests."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("title"), QStringLiteral("The system's title for crvle.ini."),
                      QStringLiteral("TEXT")});
    parser.addOption({QStringLiteral("max-nulls"),
                      QStringLiteral("How many indeterminate results the strip allows (crvle.ini MaxNulls; "
                                     "default 0)."),
                      QStringLiteral("K"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("clamp"),
                      QStringLiteral("Keep every percentage within LO to HI percent (default 1,99; 0,100 keeps "
                                     "them as they are)."),
                      QStringLiteral("LO,HI"), QStringLiteral("1,99")});
    parser.addOption({QStringLiteral("symbol"),
                      QStringLiteral("Take symbol SYM as PERCENT, e.g. --symbol d=40; may be given several "
                                     "times."),
                      QStringLiteral("SYM=PERCENT")});
    parser.addOption({QStringLiteral("abbreviate"),
                      QStringLiteral("Make names the data files cannot hold fit instead of refusing them: "
                                     "shorten them (tests 20 characters, organisms 24) and write Greek "
                                     "letters and other characters outside Western European text as "
                                     "Latin letters.")});
    parser.addOption({QStringLiteral("header-line"),
                      QStringLiteral("The header is on line N; the lines above it (a title, a source) are "
                                     "left out (default 1)."),
                      QStringLiteral("N"), QStringLiteral("1")});
    parser.addOption({QStringLiteral("footnotes"),
                      QStringLiteral("Drop a footnote mark after a percentage (98a, 33*, 95^c) instead of "
                                     "refusing the value; every value so read is listed.")});
    parser.addOption({{QStringLiteral("o"), QStringLiteral("out")},
                      QStringLiteral("Folder to write the data files into (default: current folder)."),
                      QStringLiteral("DIR"), QStringLiteral(".")});
    parser.addPositionalArgument(QStringLiteral("TABLE"), QStringLiteral("The percent table (.csv or .tsv)."));
    // parseOrExit gives -1 to go on. Any other value means help was printed or the parse failed,
    // and that value is the exit status.
    if (const int exit = parseOrExit(parser, arguments, context, QStringLiteral("import")); exit >= 0)
        return exit;
    const QString prefix = QStringLiteral("corvale-tool import: ");
    if (parser.positionalArguments().size() != 1) {
        context.err << prefix << "give exactly one table file\n";
        return ExitUsage;
    }
    percenttable::Options options;
    options.systemId = parser.value(QStringLiteral("system"));
    bool ok = false;
    // toInt leaves ok false both when --strip is absent and when its value is not a whole number,
    // so one check covers both cases.
    options.strip = parser.value(QStringLiteral("strip")).toInt(&ok);
    if (options.systemId.isEmpty() || !ok) {
        context.err << prefix << "--system ID and --strip N are needed\n";
        return ExitUsage;
    }
    // The program reads crvle.ini's System values upper-cased and cut to
    // three characters, and looks for the data files by that ID.
    if (options.systemId.size() > 3 || !isSafeSystemId(options.systemId)) {
        context.err << prefix << "--system: \"" << options.systemId
                    << "\" is not a system ID (at most three characters, none that a file name cannot hold)\n";
        return ExitUsage;
    }
    // From here on only the normalized ID is used, both for the file names and for the printed
    // System= line.
    options.systemId = systemIdOf(options.systemId);
    // MaxNulls is not an import option. It is only checked here and echoed into the printed
    // crvle.ini section.
    const int maxNulls = parser.value(QStringLiteral("max-nulls")).toInt(&ok);
    if (!ok || maxNulls < 0) {
        context.err << prefix << "--max-nulls must be a count, not \"" << parser.value(QStringLiteral("max-nulls"))
                    << "\"\n";
        return ExitUsage;
    }
    if (!parseClamp(parser.value(QStringLiteral("clamp")), &options.clampLow, &options.clampHigh)) {
        context.err << prefix << "--clamp must be LO,HI percent with LO <= HI, not \""
                    << parser.value(QStringLiteral("clamp")) << "\"\n";
        return ExitUsage;
    }
    for (const QString &symbol : parser.values(QStringLiteral("symbol"))) {
        // The last '=' splits the argument, so the symbol itself may hold '='. "d=40" gives key
        // "d" and 40. "=40" (equals 0) and "d" (equals -1) are refused. Keys are trimmed and
        // lower-cased, so "D=40" and "d=40" name the same symbol.
        const qsizetype equals = symbol.lastIndexOf(QLatin1Char('='));
        const double percent = symbol.mid(equals + 1).toDouble(&ok);
        if (equals <= 0 || !ok || percent < 0 || percent > 100) {
            context.err << prefix << "--symbol must be SYM=PERCENT, not \"" << symbol << "\"\n";
            return ExitUsage;
        }
        options.symbols.insert(symbol.left(equals).trimmed().toLower(), percent);
    }
    options.abbreviate = parser.isSet(QStringLiteral("abbreviate"));
    options.footnotes = parser.isSet(QStringLiteral("footnotes"));
    options.headerLine = parser.value(QStringLiteral("header-line")).toInt(&ok);
    if (!ok || options.headerLine < 1) {
        context.err << prefix << "--header-line must be a line number from 1, not \""
                    << parser.value(QStringLiteral("header-line")) << "\"\n";
        return ExitUsage;
    }
    // The folder is only named here; it is made after the table has compiled.
    const QDir outDir(parser.value(QStringLiteral("out")));

    const QString tablePath = parser.positionalArguments().first();
    QFile file(tablePath);
    if (!file.open(QIODevice::ReadOnly)) {
        context.err << tablePath << ": " << file.errorString() << "\n";
        return ExitProblems;
    }
    // The whole file is read into memory. A table mixing UTF-8 and Windows-1252 lines is still
    // imported, and only this notice is printed.
    const CsvTable table = readCsvTable(file.readAll());
    if (!table.mixedEncoding.isEmpty())
        context.err << tablePath << ": " << table.mixedEncoding << "\n";
    const percenttable::Imported imported = percenttable::importTable(table, options);
    for (const percenttable::Problem &problem : imported.problems) {
        context.err << tablePath;
        if (problem.line > 0)
            context.err << ":" << problem.line;
        if (problem.line > 0 && problem.column > 0)
            context.err << ":" << problem.column;
        context.err << ": " << problem.text << "\n";
    }
    if (!imported.tooLong.isEmpty()) {
        context.err << tablePath << ": the data files cannot hold these names (too long, or with characters "
                                    "outside Western European text); give the organisms a \"short name\" column, "
                                    "change the test names, or use --abbreviate:\n";
        for (const QString &line : imported.tooLong)
            context.err << "  " << line << "\n";
    }
    // Every problem and every too-long name is printed before this return, so one run lists all
    // faults of the table.
    if (!imported.ok())
        return ExitProblems;

    CompiledFiles files;
    std::vector<SourceProblem> problems;
    // Compile problems carry no position, so only the table's path prefixes them.
    if (!compileDataSet(imported.source, &files, &problems)) {
        for (const SourceProblem &problem : problems)
            context.err << tablePath << ": " << problem.text << "\n";
        return ExitProblems;
    }
    const QString id = imported.source.systemId;
    // A new system usually goes into a folder of its own, made here.
    if (!QDir().mkpath(outDir.path())) {
        context.err << prefix << "the folder " << QDir::toNativeSeparators(outDir.path()) << " cannot be made\n";
        return ExitProblems;
    }
    QString error;
    // The error from writeDataFiles is printed without the command prefix, because it already
    // names the file.
    if (!writeDataFiles(outDir.path(), id, files, &error)) {
        context.err << error << "\n";
        return ExitProblems;
    }

    // Each report line begins with ';', like the other comment lines printed below, so it reads as
    // a comment in crvle.ini.
    for (const QString &line : imported.abbreviated)
        context.out << "; abbreviated: " << line << "\n";
    for (const QString &line : imported.marksDropped)
        context.out << "; footnote mark dropped: " << line << "\n";
    // Without --title, ID "Q7R" and table "/x/lab.csv" give "Q7R (from lab.csv)". Both MenuText
    // and TitleText are cut to 50 characters.
    const QString title = parser.isSet(QStringLiteral("title"))
                              ? parser.value(QStringLiteral("title"))
                              : QStringLiteral("%1 (from %2)").arg(id, QFileInfo(tablePath).fileName());
    // NumTests counts only the strip tests; the additional tests are not part of it.
    const int tests = int(imported.source.tests.size());
    context.out << "; " << imported.source.organisms.size() << " organisms, " << tests << " strip tests, "
                << imported.source.additional.size() << " additional tests written to "
                << QDir::toNativeSeparators(outDir.absolutePath()) << ".\n"
                << "; Add this section to crvle.ini where it belongs in the System menu, N being the next number:\n"
                << "[MenuItemN]\n"
                << "Level=2\n"
                << "MenuText=" << id << " - " << title.left(50) << "\n"
                << "System=" << id << "\n"
                << "NumTests=" << tests << "\n"
                << "MaxNulls=" << maxNulls << "\n"
                << "TitleText=" << title.left(50) << "\n";
    return ExitOk;
}

int runExportTable(const QStringList &arguments, ToolContext &context)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes a system's data set back as a percent table (the CSV that \"corvale-tool import\"\n"
        "reads: header row of test names, \"code\" row, one row per organism with its comment\n"
        "and human flag, and a \"snomed\" column when the system's organisms have SNOMED CT\n"
        "codes; values in percent, ND for no data; a \"comment\" row for each comment when one\n"
        "is used by no organism) or as compile's readable source. csv-semicolon is for\n"
        "spreadsheets set to a language that writes a decimal comma: its values have one, and\n"
        "the file begins with a UTF-8 byte-order mark.\n"
        "Import the table with --clamp 0,100 (and compile the source) to get the same data back."));
    addDataOptions(parser);
    parser.addOption({QStringLiteral("format"),
                      QStringLiteral("csv (comma, decimal point), csv-semicolon (decimal comma, UTF-8 byte-order "
                                     "mark), tsv, or source (default csv)."),
                      QStringLiteral("FORMAT"), QStringLiteral("csv")});
    parser.addOption({{QStringLiteral("o"), QStringLiteral("out")},
                      QStringLiteral("The file to write (default: standard output)."), QStringLiteral("FILE")});
    if (const int exit = parseOrExit(parser, arguments, context, QStringLiteral("export-table")); exit >= 0)
        return exit;
    const QString prefix = QStringLiteral("corvale-tool export-table: ");
    const QString format = parser.value(QStringLiteral("format"));
    const QStringList formats{QStringLiteral("csv"), QStringLiteral("csv-semicolon"), QStringLiteral("tsv"),
                              QStringLiteral("source")};
    if (!formats.contains(format)) {
        context.err << prefix << "unknown format \"" << format << "\" (csv, csv-semicolon, tsv or source)\n";
        return ExitUsage;
    }
    ToolSession session;
    // open prints its own messages; a non-zero status is passed on unchanged.
    if (const int exit = session.open(parser, context, QStringLiteral("export-table")); exit != ExitOk)
        return exit;
    const DataSetSource source = sourceOf(session.session().data(), session.session().system().id, session.directory());

    QString text;
    if (format == QLatin1String("source")) {
        // The source has no quoting: texts that would read otherwise are named.
        QStringList unfit;
        // Every name that the source format would misread is gathered first, so one refusal lists
        // them all.
        for (const auto &organism : source.organisms) {
            if (organism.name.contains(QLatin1Char('|')) || organism.name.contains(QLatin1Char('#')))
                unfit << QStringLiteral("organism \"%1\"").arg(organism.name);
        }
        for (const auto *list : {&source.tests, &source.additional}) {
            for (const auto &test : *list) {
                if (test.code.contains(QLatin1Char(' ')) || test.code.contains(QLatin1Char('#'))
                    || test.name.contains(QLatin1Char('#')))
                    unfit << QStringLiteral("test \"%1 %2\"").arg(test.code, test.name);
            }
        }
        for (const QString &comment : source.comments) {
            if (comment.contains(QLatin1Char('#')))
                unfit << QStringLiteral("comment \"%1\"").arg(comment);
        }
        if (!unfit.isEmpty()) {
            context.err << prefix << "the source format cannot hold \"|\" in names, \"#\" anywhere or blanks in "
                                     "codes; export as csv instead. Concerned: "
                        << unfit.join(QStringLiteral(", ")) << "\n";
            return ExitProblems;
        }
        text = percenttable::exportSource(source, session.session().system().title);
    } else {
        // tsv uses a tab, csv-semicolon uses ';' (the decimal comma is applied by exportTable),
        // and every other table format uses ','.
        const QChar delimiter = format == QLatin1String("tsv")             ? QLatin1Char('\t')
                                : format == QLatin1String("csv-semicolon") ? QLatin1Char(';')
                                                                           : QLatin1Char(',');
        text = percenttable::exportTable(source, delimiter);
        // A spreadsheet of a semicolon locale takes a file without the
        // mark for its own 8-bit code.
        if (delimiter == QLatin1Char(';'))
            text.prepend(QChar(0xFEFF));
    }
    // The UTF-8 bytes go only to the --out file. Standard output takes the text through its stream
    // instead.
    const QByteArray bytes = text.toUtf8();
    if (!parser.isSet(QStringLiteral("out"))) {
        context.out << text;
        return ExitOk;
    }
    QString error;
    // Export files are written with Holds::Other, the same kind writeDataFiles uses for data that
    // hold no patient details.
    if (!writeToolFile(parser.value(QStringLiteral("out")), bytes, &error, platform::Holds::Other)) {
        context.err << prefix << error << "\n";
        return ExitProblems;
    }
    return ExitOk;
}
