// corvale-tool's quality reports: identify --robustness and --outcomes,
// evaluate and recheck, as a data manager runs them.

#include "fixtures.h"

#include "toolrunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Returns the lines after the first line equal to `heading`, stopping before the next line that
// starts with "--" or at the end. It returns an empty list when the heading is absent. For
// example, {"x", "--a", "1", "2", "--b"} with "--a" gives {"1", "2"}. The heading must match a
// whole line, and a section that is present but has no lines also comes back empty.
QStringList section(const QStringList &lines, const QString &heading)
{
    const int start = int(lines.indexOf(heading));
    if (start < 0)
        return {};
    QStringList result;
    for (int i = start + 1; i < lines.size() && !lines.at(i).startsWith(QLatin1String("--")); ++i)
        result << lines.at(i);
    return result;
}

const QString kDemo = QStringLiteral(CORVALE_DEMO_DATA);
// One sign per test, 24 in all, so the robustness check below expects exactly 24 lines.
const QString kEcoli = QStringLiteral("++-----+-++-+++-++---+++");

} // namespace

class TestToolQuality : public QObject
{
    Q_OBJECT

private slots:
    void robustnessListsEveryReadTestChangingOnesFirst();
    void outcomesOfTheShownAdditionalTests();
    void evaluateTheDemoData();
    void evaluateFindsAnInseparablePair();
    void recheckReadsOnlyAndListsChanges();
};

// Each robustness line has 9 tab-separated fields. The code checks field 0 as the test number,
// field 2 as the read sign, field 3 as the opposite sign, fields 4 and 6 as the two top names, and
// field 8 as the effect label.
void TestToolQuality::robustnessListsEveryReadTestChangingOnesFirst()
{
    const ToolRun run = runTool({QStringLiteral("identify"), QStringLiteral("--dir"), kDemo, QStringLiteral("--system"),
                             QStringLiteral("Q7R"), QStringLiteral("--results"), kEcoli, QStringLiteral("--robustness")});
    QCOMPARE(run.exitCode, 0);
    const QStringList lines = section(run.lines(), QStringLiteral("--robustness"));
    QCOMPARE(lines.size(), 24); // every test is read + or -
    // Groups in this order; a misreading that leaves no organism is not a
    // change of the top one.
    const QStringList effects{QStringLiteral("TOP CHANGES"), QStringLiteral("NO ID"), QStringLiteral("same top")};
    const QString ecoli = QStringLiteral("Escherichia coli");
    // `group` holds the index of the last effect seen, so the labels must never go back to an
    // earlier group. An unknown label gives index -1, which fails the check even on the first line
    // because `group` starts at 0.
    int group = 0;
    QSet<int> tests;
    QSet<QString> seen;
    for (const QString &line : lines) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        QCOMPARE(fields.size(), 9);
        tests << fields[0].toInt();
        QVERIFY(fields[2] == QLatin1String("+") || fields[2] == QLatin1String("-"));
        QVERIFY(fields[3] != fields[2]);
        const int effect = int(effects.indexOf(fields[8]));
        QVERIFY2(effect >= group, qPrintable(line));
        group = effect;
        seen << fields[8];
        const QStringList tops{fields[4], fields[6]};
        // TOP CHANGES needs at least one top that is a real organism other than E. coli. NO ID
        // needs a "(none)" with E. coli as the only other name. Any other label falls to the last
        // branch, which requires E. coli on both sides.
        if (fields[8] == effects[0])
            QVERIFY2((tops[0] != ecoli && tops[0] != QLatin1String("(none)"))
                         || (tops[1] != ecoli && tops[1] != QLatin1String("(none)")),
                     qPrintable(line));
        else if (fields[8] == effects[1])
            QVERIFY2(tops.contains(QStringLiteral("(none)"))
                         && tops.count(ecoli) + tops.count(QStringLiteral("(none)")) == 2,
                     qPrintable(line));
        else
            QCOMPARE(tops, (QStringList{ecoli, ecoli}));
    }
    // The set drops repeated test numbers, so a size of 24 means every test appears exactly once.
    QCOMPARE(tests.size(), 24);
    // E. coli's strip has tests of each kind (GLU read "-" leaves none).
    QCOMPARE(seen.size(), 3);
}

void TestToolQuality::outcomesOfTheShownAdditionalTests()
{
    const ToolRun run = runTool({QStringLiteral("identify"), QStringLiteral("--dir"), kDemo, QStringLiteral("--system"),
                             QStringLiteral("Q7R"), QStringLiteral("--results"), kEcoli, QStringLiteral("--outcomes")});
    QCOMPARE(run.exitCode, 0);
    const QStringList table = run.lines().mid(9, 6); // rows 9 to 14
    const QStringList lines = section(run.lines(), QStringLiteral("--outcomes"));
    int shown = 0;
    for (const QString &row : table) {
        const QString name = row.section(QLatin1Char('\t'), 0, 0);
        // Blank names and names starting with two spaces are skipped, so only named table rows
        // count. value() returns an empty string past the end, so a missing outcome line fails the
        // comparison instead of reading out of range.
        if (!name.isEmpty() && !name.startsWith(QLatin1String("  ")))
            QCOMPARE(lines.value(shown++).section(QLatin1Char('\t'), 0, 0), name);
    }
    // With `shown` outcome lines matched in order, equal sizes mean there are no extra lines.
    QCOMPARE(lines.size(), shown);
    for (const QString &line : lines) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        QCOMPARE(fields.size(), 7);
        QCOMPARE(fields[1], QStringLiteral("+"));
        QCOMPARE(fields[4], QStringLiteral("-"));
    }
}

// The exit code is only compared after the sections are read, because it depends on whether either
// problem section has lines.
void TestToolQuality::evaluateTheDemoData()
{
    const ToolRun run = runTool({QStringLiteral("evaluate"), QStringLiteral("--dir"), kDemo, QStringLiteral("--system"),
                             QStringLiteral("Q7R")});
    QVERIFY(run.lines().contains(QStringLiteral("--not identified as themselves")));
    QVERIFY(run.lines().contains(QStringLiteral("--inseparable pairs")));
    const QStringList organisms = section(run.lines(), QStringLiteral("--organisms"));
    QCOMPARE(organisms.size(), 43);
    for (const QString &line : organisms)
        QCOMPARE(line.split(QLatin1Char('\t'))[1].size(), 24); // the typical strip
    // The pattern is anchored, so the summary must be the whole last line, with any count before
    // "of 43".
    QVERIFY(QRegularExpression(QStringLiteral("^\\d+ of 43 organisms identify as themselves at 90 % share or more\\.$"))
                .match(run.lines().last())
                .hasMatch());
    // Problems listed means exit 1, none means 0.
    const bool problems = !section(run.lines(), QStringLiteral("--not identified as themselves")).isEmpty()
                          || !section(run.lines(), QStringLiteral("--inseparable pairs")).isEmpty();
    QCOMPARE(run.exitCode, problems ? 1 : 0);
}

void TestToolQuality::evaluateFindsAnInseparablePair()
{
    // The two figures per organism are the per-test values given to the fixture. Beta twin is
    // added last, so it is the last line of --organisms.
    QTemporaryDir dir;
    DataSetSource source = fixtures::source(QStringLiteral("EV2"), 2);
    fixtures::addOrganism(&source, QStringLiteral("Alpha"), {95, 5});
    fixtures::addOrganism(&source, QStringLiteral("Beta"), {5, 95});
    fixtures::addOrganism(&source, QStringLiteral("Beta twin"), {10, 90});
    QVERIFY(fixtures::writeDataFiles(dir.path(), source));
    QVERIFY(fixtures::writeText(QDir(dir.path()).filePath(QStringLiteral("crvle.ini")),
                                fixtures::systemSection(1, 1, QStringLiteral("EV2"), QStringLiteral("EV2"), 2, 0,
                                                        QStringLiteral("Two tests"))
                                    .toUtf8()));
    const ToolRun run = runTool({QStringLiteral("evaluate"), QStringLiteral("--dir"), dir.path(), QStringLiteral("--system"),
                             QStringLiteral("EV2")});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(section(run.lines(), QStringLiteral("--inseparable pairs")), QStringList{QStringLiteral("Beta\tBeta twin")});
    // Beta twin's typical strip (-+) is Beta's, and Beta explains it better.
    QCOMPARE(section(run.lines(), QStringLiteral("--not identified as themselves")),
             QStringList{QStringLiteral("Beta twin\t-+\tBeta\t").append(
                 section(run.lines(), QStringLiteral("--organisms")).last().section(QLatin1Char('\t'), 3))});
}

void TestToolQuality::recheckReadsOnlyAndListsChanges()
{
    // The demo files are copied into a temporary folder so the archive can be written beside them
    // without touching the demo folder.
    QTemporaryDir dir;
    const QDir demo(kDemo);
    for (const QString &name : demo.entryList(QDir::Files))
        QVERIFY(QFile::copy(demo.filePath(name), QDir(dir.path()).filePath(name)));
    // E. coli's code kept as E. coli, and as its runner-up by choice, with
    // the texts the table shows; as E. coli with texts the data no longer
    // give; as an organism the code does not rank; and a record of a
    // system the folder does not have.
    const QByteArray file = "Q7R\t60267307\tEscherichia coli\t1/21\t99.99%\t1/2/2025\tA1\tOne\t\t\t\t\t\t\r\n"
                            "Q7R\t60267307\tE. coli (inactive)\t1/246,907\t< 0.01%\t2/2/2025\tA2\tTwo\t\t\t\t\t\t\r\n"
                            "Q7R\t60267307\tEscherichia coli\t1/9\t99.99%\t3/2/2025\tA3\tThree\t\t\t\t\t\t\r\n"
                            "Q7R\t60267307\tKlebsiella oxytoca\t1/9\t51.00%\t4/2/2025\tA4\tFour\t\t\t\t\t\t\r\n"
                            "ZZ9\t1\tAlpha\t\t\t5/2/2025\tA5\tFive\t\t\t\t\t\t\r\n";
    const QString results = QDir(dir.path()).filePath(QStringLiteral("archive.cvr"));
    QVERIFY(fixtures::writeText(results, file));
    // The time is taken before the run, so an unchanged time shows the tool did not rewrite the
    // file.
    const QDateTime modified = QFileInfo(results).lastModified();

    const ToolRun run = runTool({QStringLiteral("recheck"), QStringLiteral("--dir"), dir.path(), results});
    // Exit 1 follows from records being listed; the cut-down file below checks exit 0 when none
    // are.
    QCOMPARE(run.exitCode, 1);
    // Records 1 and 2 match and are not listed. Output numbers count records from 1. Record 5's
    // system is unknown, so its figures stay empty.
    QCOMPARE(run.lines(),
             (QStringList{"3\t3/2/2025\tA3\tEscherichia coli\t1/9\t99.99%\tprobability changed\t1/21\t99.99%\t"
                          "Escherichia coli\t99.99%",
                          "4\t4/2/2025\tA4\tKlebsiella oxytoca\t1/9\t51.00%\tno longer ranks\t\t\t"
                          "Escherichia coli\t99.99%",
                          "5\t5/2/2025\tA5\tAlpha\t\t\tunknown system ZZ9\t\t\t\t"}));
    // Of the 5 records, 4 are rechecked because the ZZ9 record is not; 3 of those are listed.
    QVERIFY2(run.err.contains(QStringLiteral("5 records, 4 rechecked, 3 listed.")), qPrintable(run.err));
    // Identical bytes prove the archive was only read.
    QCOMPARE(fixtures::readBytes(results), file);
    QCOMPARE(QFileInfo(results).lastModified(), modified);

    // Only the matching records: nothing listed, exit 0.
    QVERIFY(fixtures::writeText(results, file.left(file.indexOf("\r\nQ7R\t60267307\tEscherichia coli\t1/9") + 2)));
    const ToolRun clean = runTool({QStringLiteral("recheck"), QStringLiteral("--dir"), dir.path(), results});
    QCOMPARE(clean.exitCode, 0);
    QVERIFY(clean.lines().isEmpty());
}

QTEST_GUILESS_MAIN(TestToolQuality)
#include "tst_tool_quality.moc"
