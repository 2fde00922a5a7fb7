#include "toolcommand.h"

#include "toolsession.h"

#include <QCommandLineParser>

int runIdentify(const QStringList &arguments, ToolContext &context)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Identifies one profile with the program's own calculation and prints the\n"
        "identification table: 16 lines, one per table row, each the six cells of\n"
        "columns 0 to 5 joined by a TAB; then a line \"--\"; then the comment lines.\n"
        "Numbers use the locale of the environment, as the program does.\n"
        "\n"
        "Give the profile either with --results (one character per strip test in\n"
        "strip order: + positive, - negative, ? indeterminate) or with --code (the\n"
        "octal code, typed as into the program's octal code field of a freshly\n"
        "chosen system). Each --toggle COL (1 to 5) then switches that organism's\n"
        "inclusion in the additional tests, as a double click on its \"Additional\n"
        "Tests\" cell does.\n"
        "\n"
        "Exit status 0 on success, 1 when the data or the profile are refused,\n"
        "2 on bad usage."));
    addDataOptions(parser);
    addProfileOptions(parser);
    if (const int exit = parseOrExit(parser, arguments, context, QStringLiteral("identify")); exit >= 0)
        return exit;

    ToolSession tool;
    if (const int exit = tool.open(parser, context, QStringLiteral("identify")); exit != ExitOk)
        return exit;
    if (const int exit = tool.applyProfile(parser, context, QStringLiteral("identify")); exit != ExitOk)
        return exit;
    printTable(tool.session(), context.out);
    return ExitOk;
}
