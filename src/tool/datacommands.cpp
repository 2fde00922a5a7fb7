/*
 * Implements two tool subcommands. compile turns data-set source files into binary data files in
 * an output folder, and check reads a data directory and reports its faults. Each builds its own
 * QCommandLineParser, lets parseOrExit handle parsing, writes diagnostics to context.err and
 * returns ExitOk, ExitProblems or ExitUsage. compile handles each source on its own, so a faulty
 * source does not stop the rest, but any failure sets the final status.
 */
#include "tool/toolcommand.h"
#include "tool/toolsession.h"

#include "engine/shared/textdecode.h"
#include "engine/systemdata/datasetcheck.h"
#include "engine/systemdata/datasetsource.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>

int runCompile(const QStringList &arguments, ToolContext &context)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Compiles data-set sources (one text file per identification system) into the four\n"
        "binary data files the program reads: TestsID.cvw, OrgsID.cvw, NotesID.cvw and\n"
        "ProbsID.cvw, and the organisms' SNOMED CT codes into CodesID.cvw when the source\n"
        "gives any. Nothing is written for a source with faults; each fault is listed\n"
        "as FILE:LINE: text. Exit status 0 when every source compiled, 1 otherwise."));
    parser.addOption({{QStringLiteral("o"), QStringLiteral("out")},
                      QStringLiteral("Folder to write the data files into, made when missing (default: current "
                                     "folder)."),
                      QStringLiteral("DIR"),
                      QStringLiteral(".")});
    parser.addPositionalArgument(QStringLiteral("SOURCE"), QStringLiteral("Data-set source files."),
                                 QStringLiteral("SOURCE..."));
    // A non-negative result from parseOrExit ends the command with that status. A negative one
    // lets it go on.
    if (const int exit = parseOrExit(parser, arguments, context, QStringLiteral("compile")); exit >= 0)
        return exit;
    const QStringList sources = parser.positionalArguments();
    // At least one source is required. With none, nothing is compiled and the usage status is
    // returned.
    if (sources.isEmpty()) {
        context.err << "corvale-tool compile: no source file given\n";
        return ExitUsage;
    }
    // A new system usually goes into a folder of its own, made here as
    // import makes it.
    const QDir outDir(parser.value(QStringLiteral("out")));
    // mkpath also succeeds when the folder already exists, so only a folder that cannot be created
    // stops the command.
    if (!QDir().mkpath(outDir.path())) {
        context.err << "corvale-tool compile: the folder " << QDir::toNativeSeparators(outDir.path())
                    << " cannot be made\n";
        return ExitProblems;
    }

    // Stays ExitOk only if every source opened, compiled cleanly and was written. Each failure
    // sets ExitProblems and moves on to the next source.
    int exit = ExitOk;
    for (const QString &sourcePath : sources) {
        QFile file(sourcePath);
        if (!file.open(QIODevice::ReadOnly)) {
            context.err << sourcePath << ": " << file.errorString() << "\n";
            exit = ExitProblems;
            continue;
        }
        // The whole file is read and decoded to text before parsing, so parsing never sees raw
        // bytes.
        const ParsedSource parsed = parseDataSetSource(decodeUtf8OrCp1252(file.readAll()));
        // Copying the parse problems lets compileDataSet append its own to the same list.
        // Compilation runs only when parsing succeeded.
        std::vector<SourceProblem> problems = parsed.problems;
        CompiledFiles files;
        if (parsed.ok())
            compileDataSet(parsed.source, &files, &problems);
        // Any problem, from parsing or compiling, skips writing for this source, so a faulty
        // source leaves no partial set of files.
        if (!problems.empty()) {
            for (const SourceProblem &problem : problems)
                context.err << sourcePath << ":" << problem.line << ": " << problem.text << "\n";
            exit = ExitProblems;
            continue;
        }
        // The data files are named by the system id read from the source, not by the source's file
        // name.
        const QString id = parsed.source.systemId;
        QString error;
        if (!writeDataFiles(outDir.path(), id, files, &error)) {
            context.err << error << "\n";
            exit = ExitProblems;
        }
    }
    return exit;
}

int runCheck(const QStringList &arguments, ToolContext &context)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Reads a data directory as the program does: \"crvle.ini\" and the four data files of\n"
        "every configured system. Lists every fault found, one line each, naming the file,\n"
        "the record and what is wrong; each missing data file is named. A system's SNOMED CT\n"
        "codes (CodesID.cvw) are checked too: each id's form and Verhoeff check digit, and\n"
        "that it names an organism of the system. When there is no fault, \"no faults\" is\n"
        "said on the error output (standard output stays empty). Exit status 0 when clean,\n"
        "1 when faults were found, 2 on bad usage."));
    parser.addOption({{QStringLiteral("d"), QStringLiteral("dir")},
                      QStringLiteral("The data directory (default: current folder)."),
                      QStringLiteral("DIR"),
                      QStringLiteral(".")});
    if (const int exit = parseOrExit(parser, arguments, context, QStringLiteral("check")); exit >= 0)
        return exit;
    // check takes no positional arguments. The first extra one is named and treated as a usage
    // error.
    if (!parser.positionalArguments().isEmpty()) {
        context.err << "corvale-tool check: unexpected argument " << parser.positionalArguments().first()
                    << "\n";
        return ExitUsage;
    }
    const QString directory = parser.value(QStringLiteral("dir"));
    // A missing folder counts as bad usage (status 2), not as a fault in the data.
    if (!QFileInfo(directory).isDir()) {
        context.err << "corvale-tool check: the folder " << directory << " does not exist\n";
        return ExitUsage;
    }
    // Each entry is already one complete fault line, so it goes to standard output unchanged.
    const QStringList problems = checkDataDirectory(directory);
    for (const QString &line : problems)
        context.out << line << "\n";
    // Silence could be a check that never ran; the faults' lines stay the
    // output's only lines.
    if (problems.isEmpty())
        context.err << "corvale-tool check: no faults in " << QDir::toNativeSeparators(directory) << "\n";
    // Any fault line at all gives ExitProblems. Usage errors returned earlier keep ExitUsage.
    return problems.isEmpty() ? ExitOk : ExitProblems;
}
