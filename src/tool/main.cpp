// corvale-tool: the command-line companion of the program, for data
// managers and quality control. Every subcommand uses the program's engine.

#include "engine/shared/platform.h"
#include "tool/toolcommand.h"

#include <QCoreApplication>
#if CORVALE_TOOL_REPORT
#include <QGuiApplication>
#endif

#include <cstring>
#include <memory>

#include <cstdio>

namespace {

struct Command
{
    const char *name;
    int (*run)(const QStringList &, ToolContext &);
    const char *summary;
};

const Command kCommands[] = {
    {"compile", runCompile, "turn data-set sources into the four binary data files of each system"},
    {"check", runCheck, "read a data directory as the program does and list every fault"},
    {"import", runImport, "make a system's data files from a percent table (CSV or TSV)"},
    {"export-table", runExportTable, "write a system's data set back as a percent table or source"},
    {"identify", runIdentify, "identify one profile and print the identification table"},
#if CORVALE_TOOL_REPORT
    {"report", runReport, "write the printed report of one identification as a PDF file"},
#endif
    {"evaluate", runEvaluate, "check that a data set's organisms identify as themselves"},
    {"recheck", runRecheck, "list the records on file whose identification the current data change"},
    {"export", runExport, "write a results file as CSV, HL7 v2 messages or a FHIR bundle"},
    {"archive", runArchive, "search, import into, export and verify the laboratory archive"},
    {"lis", runLis, "list the messages for the LIS that wait on this workstation or were refused"},
};

void printUsage(QTextStream &stream)
{
    stream << "Usage: corvale-tool COMMAND [OPTIONS]\n\nCommands:\n";
    for (const Command &command : kCommands)
        stream << QStringLiteral("  %1  %2\n").arg(QString::fromLatin1(command.name), -12)
                      .arg(QString::fromLatin1(command.summary));
    stream << "\n\"corvale-tool COMMAND --help\" describes a command's options; the manual page\n"
              "(\"man corvale-tool\") describes them all.\n";
}

// The toolkit's own remarks (a runtime folder it chose for itself where
// XDG_RUNTIME_DIR is unset, as under cron or ssh; a database driver's
// note) are no part of what the tool says: scripts read its error output,
// and every failure is told there in the tool's own words. Only the
// toolkit's critical and fatal messages pass.
void quietToolkit(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtCriticalMsg && type != QtFatalMsg)
        return;
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char *argv[])
{
    qInstallMessageHandler(quietToolkit);
    // The report needs fonts and a paint device (to wrap the notes and draw
    // the page), so it runs with a GUI application on the offscreen
    // platform; the rest needs no GUI.
    std::unique_ptr<QCoreApplication> app;
#if CORVALE_TOOL_REPORT
    if (argc > 1 && std::strcmp(argv[1], "report") == 0) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    }
#endif
    if (!app)
        app = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvale-tool"));
    // The same bytes on every system: what goes to a file with --out goes
    // to standard output unchanged.
    platform::useBinaryStandardStreams();

    QTextStream out(stdout);
    QTextStream err(stderr);
    ToolContext context{out, err};

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    if (arguments.isEmpty()) {
        printUsage(err);
        return ExitUsage;
    }
    const QString name = arguments.takeFirst();
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help")) {
        printUsage(out);
        return ExitOk;
    }
    for (const Command &command : kCommands) {
        if (name == QLatin1String(command.name))
            return command.run(arguments, context);
    }
    err << "corvale-tool: unknown command \"" << name << "\"\n\n";
    printUsage(err);
    return ExitUsage;
}
