/*
 * Implements the identify subcommand, which prints the identification table for one profile. A
 * ToolSession is opened from the data options, then the profile and any toggles are applied to it,
 * and a non-zero status from either step ends the command unchanged. The table is printed from
 * that session, and the same session feeds the optional --robustness and --outcomes sections. Each
 * section is a header line followed by TAB-joined lines built from the whatif results. effectText
 * turns a misreading's effect into the label promised in the help text.
 */
#include "tool/toolcommand.h"

#include "tool/toolsession.h"

#include "engine/identification/whatif.h"

#include <QCommandLineParser>

namespace {

// The return after the switch serves SameTop, and also any value outside the three listed.
QString effectText(whatif::Misreading::Effect effect)
{
    switch (effect) {
    case whatif::Misreading::TopChanges:
        return QStringLiteral("TOP CHANGES");
    case whatif::Misreading::NoIdentification:
        return QStringLiteral("NO ID");
    case whatif::Misreading::SameTop:
        break;
    }
    return QStringLiteral("same top");
}

} // namespace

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
    // The second text is appended to the first rather than replacing it, so help shows both parts
    // in order.
    parser.setApplicationDescription(parser.applicationDescription() + QStringLiteral(
        "\n"
        "--robustness adds, after a line \"--robustness\", one line per strip test read\n"
        "\"+\" or \"-\": test number, short code, the result, the opposite result, the top\n"
        "organism and its share if the test had been read the opposite way, the same if it\n"
        "had been read \"?\" (\"(none)\" when no organism would rank), and \"TOP CHANGES\"\n"
        "when either misreading puts another organism first, \"NO ID\" when neither does\n"
        "but one leaves no organism at all, else \"same top\". \"TOP CHANGES\" lines come\n"
        "first, then \"NO ID\" lines: those are the results to read again before reporting.\n"
        "--outcomes adds, after a line \"--outcomes\", one line per additional test shown in\n"
        "the table: its name, \"+\", the top organism and its share if the test came out\n"
        "positive, \"-\", the same if negative. Every organism of the system is ranked again\n"
        "with the test's result, also those the table does not show, except the ones\n"
        "excluded from the additional tests (--toggle); an organism without data for the\n"
        "test keeps half its likelihood under either outcome. It tells before the test is\n"
        "done what each outcome would mean."));
    addDataOptions(parser);
    addProfileOptions(parser);
    parser.addOption({QStringLiteral("robustness"),
                      QStringLiteral("Show what each single misread result would change.")});
    parser.addOption({QStringLiteral("outcomes"),
                      QStringLiteral("Show what each additional test's outcome would tell.")});
    // A non-negative status from parseOrExit ends the command there, for example with help or a
    // usage error.
    if (const int exit = parseOrExit(parser, arguments, context, QStringLiteral("identify")); exit >= 0)
        return exit;

    ToolSession tool;
    // Opening must come before applying the profile, because the profile is entered into the
    // system that the session has loaded.
    if (const int exit = tool.open(parser, context, QStringLiteral("identify")); exit != ExitOk)
        return exit;
    if (const int exit = tool.applyProfile(parser, context, QStringLiteral("identify")); exit != ExitOk)
        return exit;
    // The table is always printed, whichever optional sections follow it.
    printTable(tool.session(), context.out);
    const IdSession &session = tool.session();
    // A negative organism index means no organism would rank. Only the name is replaced with
    // "(none)"; the share is printed as the engine gives it.
    auto name = [](const whatif::TopChoice &top) {
        return top.organism < 0 ? QStringLiteral("(none)") : top.name;
    };
    if (parser.isSet(QStringLiteral("robustness"))) {
        context.out << "--robustness\n";
        // Lines are printed in the order robustness returns them. The help text's promise of "TOP
        // CHANGES" first and then "NO ID" rests on that order.
        for (const whatif::Misreading &m : whatif::robustness(session.entry(), session.data())) {
            // m.test counts from zero, so the first strip test prints as 1. Both misreadings share
            // one line, each as a name and a share.
            context.out << QStringList{QString::number(m.test + 1), m.code, resultText(m.result), resultText(m.opposite),
                                       name(m.asOpposite), m.asOpposite.share, name(m.asIndeterminate),
                                       m.asIndeterminate.share,
                                       effectText(m.effect)}
                               .join(QLatin1Char('\t'))
                        << "\n";
        }
    }
    if (parser.isSet(QStringLiteral("outcomes"))) {
        context.out << "--outcomes\n";
        // The whole session is passed, so toggles applied with the profile decide which organisms
        // are ranked again.
        for (const whatif::Outcome &o : whatif::additionalTestOutcomes(session)) {
            context.out << QStringList{o.name, QStringLiteral("+"), name(o.ifPositive), o.ifPositive.share,
                                       QStringLiteral("-"), name(o.ifNegative), o.ifNegative.share}
                               .join(QLatin1Char('\t'))
                        << "\n";
        }
    }
    // Reaching here means the table and any requested sections were all printed.
    return ExitOk;
}
