/*
 * Implements the evaluate and recheck subcommands, the two quality checks on data sets.
 * runEvaluate opens the data through a ToolSession, has evaluateDataSet build one report, and
 * prints its four sections from that report. runRecheck reads crvle.ini from the data directory
 * and loads the results file. It passes the system configuration and the records to recheckRecords
 * and prints one TAB-separated line per finding. Both write their listing to standard output and
 * count lines or problems to standard error. Both return ExitProblems when something is listed, so
 * a script can rely on the exit status alone.
 */
#include "tool/toolcommand.h"

#include "tool/toolsession.h"

#include "engine/identification/evaluation.h"
#include "engine/results/recheck.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

int runEvaluate(const QStringList &arguments, ToolContext &context)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "The quality report of one identification system's data set. For each organism its\n"
        "most typical strip (each test \"+\" where the organism is positive in 50 % or more\n"
        "of strains, else \"-\") is identified with the program's own calculation.\n"
        "\n"
        "Output, TAB-separated, in sections:\n"
        "  --not identified as themselves   organism, typical strip, top organism, share\n"
        "  --inseparable pairs              two organisms that no strip test separates (no\n"
        "                                   test with one at least 80 % and the other at\n"
        "                                   most 20 % positive)\n"
        "  --organisms                      every organism: typical strip, top, share\n"
        "  --summary                        how many organisms identify as themselves at\n"
        "                                   90 % share or more\n"
        "A laboratory runs it after building or changing a data set: organisms in the first\n"
        "two sections need further tests or a comment telling users how to separate them.\n"
        "\n"
        "Exit status 0 when every organism identifies as itself and every pair is separated,\n"
        "1 when the report lists problems or the data cannot be loaded, 2 on bad usage."));
    // The data options select the data folder and system, as for identify.
    addDataOptions(parser);
    if (const int exit = parseOrExit(parser, arguments, context, QStringLiteral("evaluate")); exit >= 0)
        return exit;
    ToolSession tool;
    // A non-zero status from opening the data ends the command unchanged, so 1 covers data that
    // cannot be loaded.
    if (const int exit = tool.open(parser, context, QStringLiteral("evaluate")); exit != ExitOk)
        return exit;
    // Every section reads this one SystemData, and organism indices in the report are positions in
    // its organisms list.
    const SystemData &data = tool.session().data();
    const evaluation::Report report = evaluation::evaluateDataSet(data);
    // The index is converted to size_t and used unchecked, so every organism number in the report
    // must be a valid position.
    auto nameOf = [&](int organism) { return data.organisms[size_t(organism)].name; };
    // A top organism below zero means nothing ranked for that strip, and "(none)" takes the name's
    // place. Both the first and third sections use this one line format.
    auto line = [&](const evaluation::OrganismResult &r) {
        return QStringList{nameOf(r.organism), resultsText(r.typicalStrip),
                           r.top.organism < 0 ? QStringLiteral("(none)") : r.top.name, r.top.share}
            .join(QLatin1Char('\t'));
    };
    // notSelf is counted while the first section is printed, and it later decides the exit status.
    int notSelf = 0;
    context.out << "--not identified as themselves\n";
    // report.organisms is walked twice: first filtered to those that fail, then in full for the
    // organisms section.
    for (const evaluation::OrganismResult &r : report.organisms) {
        if (!r.identifiesAsItself) {
            context.out << line(r) << "\n";
            ++notSelf;
        }
    }
    context.out << "--inseparable pairs\n";
    for (const evaluation::Pair &pair : report.inseparable)
        context.out << nameOf(pair.first) << "\t" << nameOf(pair.second) << "\n";
    context.out << "--organisms\n";
    for (const evaluation::OrganismResult &r : report.organisms)
        context.out << line(r) << "\n";
    // The summary compares selfAtNinety with the full organism count, as in "38 of 40 organisms
    // identify as themselves".
    context.out << "--summary\n"
                << QStringLiteral("%1 of %2 organisms identify as themselves at 90 % share or more.")
                       .arg(report.selfAtNinety)
                       .arg(data.organismCount())
                << "\n";
    // Only failures to identify as itself and inseparable pairs set the status. An organism that
    // identifies as itself below 90 % share lowers the summary count without making the exit
    // status 1.
    return notSelf == 0 && report.inseparable.empty() ? ExitOk : ExitProblems;
}

int runRecheck(const QStringList &arguments, ToolContext &context)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Re-identifies every record of a results file with the current data sets: each\n"
        "record's octal code is entered into its system as the program's Recall enters it.\n"
        "A record is listed when the data have changed its identification: the organism it\n"
        "keeps as preferred now shows another probability or percent probability than the\n"
        "record holds, or no longer ranks among the five. A kept organism that is not the\n"
        "top one (a deliberate choice) is not listed while its texts stay the same; a\n"
        "record with no preferred organism is not compared. One TAB-separated line per\n"
        "record listed: record number, date, accession number, kept organism, its stored\n"
        "probability and percent probability, what changed (\"probability changed\",\n"
        "\"percent changed\", \"no longer ranks\", \"unknown system ID\" for a system that\n"
        "is not configured, \"system ID not loaded\"), the kept organism's probability and\n"
        "percent probability now (empty when it no longer ranks), the top organism now and\n"
        "its share. The results file is only read. A count goes to standard error.\n"
        "\n"
        "A laboratory runs it after a data set is updated, to find the identifications on\n"
        "file that the new data would give differently.\n"
        "\n"
        "Exit status 0 when no record is listed, 1 when some are (or a file cannot be\n"
        "read), 2 on bad usage."));
    // The default "." makes the value always present, so crvle.ini is looked for in the current
    // folder.
    parser.addOption({{QStringLiteral("d"), QStringLiteral("dir")},
                      QStringLiteral("The data directory holding crvle.ini and the systems' files "
                                     "(default: current folder)."),
                      QStringLiteral("DIR"),
                      QStringLiteral(".")});
    parser.addPositionalArgument(QStringLiteral("RESULTS"), QStringLiteral("The results file (.cvr)."));
    if (const int exit = parseOrExit(parser, arguments, context, QStringLiteral("recheck")); exit >= 0)
        return exit;
    const QString prefix = QStringLiteral("corvale-tool recheck: ");
    if (parser.positionalArguments().size() != 1) {
        context.err << prefix << "give exactly one results file\n";
        return ExitUsage;
    }
    const QString directory = parser.value(QStringLiteral("dir"));
    // The configuration file name is joined to the directory as given, whether relative or
    // absolute.
    const QString iniPath = QDir(directory).filePath(QString::fromLatin1(ConfigFileName));
    const ProfileFile profile = ProfileFile::load(iniPath);
    // A missing crvle.ini is a file problem, so it returns 1 rather than 2, and the results file
    // is not read.
    if (!profile.exists()) {
        context.err << prefix << iniPath << ": File not found.\n";
        return ExitProblems;
    }
    const std::optional<std::vector<ResultsRecord>> records =
        loadResultsFile(parser.positionalArguments().constFirst(), prefix, context);
    if (!records)
        return ExitProblems;

    // The records are rechecked against the systems that this crvle.ini configures, using the
    // files found in the same directory.
    const recheck::Report report = recheck::recheckRecords(directory, readSystemConfig(profile), *records);
    // Problems are printed but never change the exit status, which depends only on the findings.
    for (const QString &problem : report.problems)
        context.err << prefix << problem << "\n";
    for (const recheck::Finding &f : report.findings) {
        QString what;
        // The two system kinds carry the record's system ID in their text. The three comparison
        // kinds have fixed texts.
        switch (f.kind) {
        case recheck::Finding::ProbabilityChanged:
            what = QStringLiteral("probability changed");
            break;
        case recheck::Finding::PercentChanged:
            what = QStringLiteral("percent changed");
            break;
        case recheck::Finding::NoLongerRanks:
            what = QStringLiteral("no longer ranks");
            break;
        case recheck::Finding::UnknownSystem:
            what = QStringLiteral("unknown system %1").arg(f.sysId);
            break;
        case recheck::Finding::SystemNotLoaded:
            what = QStringLiteral("system %1 not loaded").arg(f.sysId);
            break;
        }
        // Only a record whose system was loaded was compared. For a compared record an empty top
        // means no organism ranks now and prints "(none)"; for the two system kinds the top is
        // written as it stands.
        const bool compared = f.kind != recheck::Finding::UnknownSystem && f.kind != recheck::Finding::SystemNotLoaded;
        const QString top = compared && f.currentTop.isEmpty() ? QStringLiteral("(none)") : f.currentTop;
        // The eleven columns follow the order given in the help text, with empty strings left as
        // empty cells.
        context.out << QStringList{QString::number(f.record), f.date, f.accNum, f.stored, f.storedProbability,
                                   f.storedPercent, what, f.currentProbability, f.currentPercent, top,
                                   f.currentShare}
                           .join(QLatin1Char('\t'))
                    << "\n";
    }
    // The listed count is the number of findings, the same number of lines as went to standard
    // output.
    context.err << QStringLiteral("%1 records, %2 rechecked, %3 listed.\n")
                       .arg(report.records)
                       .arg(report.rechecked)
                       .arg(report.findings.size());
    // Any finding makes the status 1, matching the help text.
    return report.findings.empty() ? ExitOk : ExitProblems;
}
