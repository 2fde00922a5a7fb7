// corvale-tool identify on the demonstration data.

#include "fixtures.h"

#include "toolrunner.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// corvale-tool in the C locale unless told otherwise, as the expected texts are.
ToolRun runLocalized(const QStringList &arguments, const QString &locale = QStringLiteral("C.UTF-8"))
{
    // Same as runToolInLocale, with C.UTF-8 as the default, so numbers look as the expected texts
    // show them.
    return runToolInLocale(arguments, locale);
}

// Runs identify on system Q7R of the demonstration data, with extra appended, and copies the run
// out when run is given. The output is split on line ends, so output ending in a newline gives a
// last empty element.
QStringList identify(const QStringList &extra, ToolRun *run = nullptr)
{
    QStringList arguments{QStringLiteral("identify"), QStringLiteral("--dir"), QStringLiteral(CORVALE_DEMO_DATA),
                          QStringLiteral("--system"), QStringLiteral("Q7R")};
    const ToolRun result = runLocalized(arguments + extra);
    if (run)
        *run = result;
    return result.out.split(QLatin1Char('\n'));
}

// A typical Escherichia coli on the 24-test strip.
const QString kEcoli = QStringLiteral("++-----+-++-+++-++---+++");

} // namespace

class TestToolIdentify : public QObject
{
    Q_OBJECT

private slots:
    void printsTheTableContract();
    void codeGivesTheSameTableAsResults();
    void toggleSwitchesAnOrganism();
    void numbersFollowTheLocale();
    void profileThatNoOrganismFits();
    void systemIdAsTheProgramReadsIt_data();
    void systemIdAsTheProgramReadsIt();
    void refusals_data();
    void refusals();
    void badDataFile();
};

void TestToolIdentify::printsTheTableContract()
{
    ToolRun run;
    const QStringList lines = identify({QStringLiteral("--results"), kEcoli}, &run);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QString());
    QVERIFY(run.out.endsWith(QLatin1Char('\n')));
    // Only LF line ends, on every system.
    QVERIFY(!run.out.contains(QLatin1Char('\r')));
    // 16 table rows, the "--" line and at least one memo line.
    QVERIFY(lines.size() >= 18);
    // Each table row has a label column and five organism columns, so five tabs.
    for (int row = 0; row < 16; ++row)
        QCOMPARE(lines[row].count(QLatin1Char('\t')), 5);
    QCOMPARE(lines[16], QStringLiteral("--"));
    const QStringList names = lines[0].split(QLatin1Char('\t'));
    QCOMPARE(names[0], QString());
    QCOMPARE(names[1], QStringLiteral("Escherichia coli"));
    QCOMPARE(lines[1].split(QLatin1Char('\t'))[1], QStringLiteral("YES"));
    QCOMPARE(lines[1].split(QLatin1Char('\t'))[0], QStringLiteral("Preferred ID Choice"));
    // Row 8 reads Yes for all five organisms.
    QCOMPARE(lines[8].split(QLatin1Char('\t')).mid(1), QStringList(5, QStringLiteral("Yes")));
    QCOMPARE(lines[15].split(QLatin1Char('\t'))[0], QStringLiteral("Comment Number"));
    // The memo's lines follow the "--" line, numbered as the table shows them.
    QVERIFY(lines[17].startsWith(QStringLiteral(" #1.  ")));
}

void TestToolIdentify::codeGivesTheSameTableAsResults()
{
    ToolRun fromResults;
    identify({QStringLiteral("--results"), kEcoli}, &fromResults);
    // ++- --- -+- ++- +++ -++ --- +++ gives 6 0 2 6 7 3 0 7.
    ToolRun fromCode;
    // Each group of three results gives one octal digit, where + in the first, second and third
    // place counts 4, 2 and 1. So this code and kEcoli are the same profile.
    identify({QStringLiteral("--code"), QStringLiteral("60267307")}, &fromCode);
    QCOMPARE(fromCode.exitCode, 0);
    // The whole output is compared, not just a few cells.
    QCOMPARE(fromCode.out, fromResults.out);
}

void TestToolIdentify::toggleSwitchesAnOrganism()
{
    // Toggling 3 twice puts it back, so only organism 2 ends up switched.
    const QStringList lines =
        identify({QStringLiteral("--results"), kEcoli, QStringLiteral("--toggle"), QStringLiteral("2"),
                  QStringLiteral("--toggle"), QStringLiteral("3"), QStringLiteral("--toggle"), QStringLiteral("3")});
    const QStringList row8 = lines[8].split(QLatin1Char('\t'));
    // Only column 2 of row 8 turns to No.
    QCOMPARE(row8.mid(1), QStringList({"Yes", "No", "Yes", "Yes", "Yes"}));
    // The excluded organism has no additional-test values.
    for (int row = 9; row <= 14; ++row)
        QCOMPARE(lines[row].split(QLatin1Char('\t'))[2], QString());
}

void TestToolIdentify::numbersFollowTheLocale()
{
#ifdef Q_OS_WIN
    QSKIP("on Windows the locale is the user's regional setting, not LC_ALL or LANG");
#endif
    ToolRun c;
    identify({QStringLiteral("--results"), kEcoli}, &c);
    ToolRun german;
    const QStringList args{QStringLiteral("identify"), QStringLiteral("--dir"), QStringLiteral(CORVALE_DEMO_DATA),
                           QStringLiteral("--system"), QStringLiteral("Q7R"), QStringLiteral("--results"), kEcoli};
    german = runLocalized(args, QStringLiteral("de_DE.UTF-8"));
    QCOMPARE(german.exitCode, 0);
    // Row 2, column 2 holds a number that has a comma in the C locale.
    const QString cOdds = c.out.split(QLatin1Char('\n'))[2].split(QLatin1Char('\t'))[2];
    const QString deOdds = german.out.split(QLatin1Char('\n'))[2].split(QLatin1Char('\t'))[2];
    QVERIFY2(cOdds.contains(QLatin1Char(',')), qPrintable(cOdds));
    // The German output has a full stop where C has a comma, since the two locales use different
    // group separators.
    QCOMPARE(deOdds, QString(cOdds).replace(QLatin1Char(','), QLatin1Char('.')));
    const QString dePercent = german.out.split(QLatin1Char('\n'))[5].split(QLatin1Char('\t'))[1];
    // Row 5, column 1 has a decimal comma in German, unless it is empty.
    QVERIFY2(dePercent.contains(QLatin1Char(',')) || dePercent.trimmed() == QLatin1String(""), qPrintable(dePercent));
}

void TestToolIdentify::profileThatNoOrganismFits()
{
    // The all-negative Q7R strip fits no organism of the demonstration data:
    // the comment lines say so before the glucose-negative note, and the
    // organism cells stay empty.
    const QStringList lines = identify({QStringLiteral("--code"), QStringLiteral("00000000")});
    const qsizetype dashes = lines.indexOf(QStringLiteral("--"));
    // The table keeps its 16 rows even when nothing fits.
    QCOMPARE(dashes, 16);
    // The last element is empty because the output ends in a newline.
    QCOMPARE(lines.mid(dashes + 1),
             QStringList({QStringLiteral("No organism fits this profile."),
                          QStringLiteral(" ##.  This profile is Glucose negative, perform an Oxidase test."), QString()}));
    // The header row's label and five organism cells are all empty.
    QCOMPARE(lines[0], QStringLiteral("\t\t\t\t\t"));
}

void TestToolIdentify::systemIdAsTheProgramReadsIt_data()
{
    // crvle.ini's System values are upper-cased and cut to three characters.
    QTest::addColumn<QString>("id");
    // Each id must give the same output as Q7R.
    QTest::newRow("lower case") << "q7r";
    QTest::newRow("mixed case") << "Q7r";
    QTest::newRow("four characters") << "q7rx";
}

void TestToolIdentify::systemIdAsTheProgramReadsIt()
{
    QFETCH(QString, id);
    ToolRun exact;
    identify({QStringLiteral("--code"), QStringLiteral("60267307")}, &exact);
    ToolRun given;
    // --system is given twice: first the helper's Q7R, then the row's id.
    identify({QStringLiteral("--system"), id, QStringLiteral("--code"), QStringLiteral("60267307")}, &given);
    QCOMPARE(given.err, QString());
    QCOMPARE(given.exitCode, 0);
    // Each spelling must give identical output and no error.
    QCOMPARE(given.out, exact.out);
}

void TestToolIdentify::refusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    // "?\?" keeps the question marks apart in the source, so no trigraph is formed; the string
    // holds four, one more than allowed.
    QTest::newRow("too many indeterminate results")
        << QStringList{"--results", "?\?\?\?--------------------"} << 1 << "Maximum number of indeterminate results is 3.";
    // Three results for a strip of 24.
    QTest::newRow("results of the wrong length") << QStringList{"--results", "+-+"} << 1 << "3 results given";
    QTest::newRow("not a result") << QStringList{"--results", "++x---------------------"} << 1 << "not a result";
    QTest::newRow("code of the wrong length") << QStringList{"--code", "777"} << 1 << "the code has 3 digits";
    // 8 is not an octal digit, and the message names its place, digit 3.
    QTest::newRow("digit 8") << QStringList{"--code", "00800000"} << 1 << "digit 3";
    // The expected message builds CORVALE_DEMO_DATA into the literal by joining adjacent strings;
    // the list of systems comes from the demonstration crvle.ini.
    QTest::newRow("unknown system") << QStringList{"--system", "ZZZ", "--code", "0"} << 1
                                    << "not configured in " CORVALE_DEMO_DATA "/crvle.ini (it configures Q3R, Q7R, X45)";
    // Exit 2: the options contradict each other, whatever their values.
    QTest::newRow("results and code") << QStringList{"--results", "+", "--code", "0"} << 2 << "exactly one";
    QTest::newRow("neither") << QStringList{} << 2 << "exactly one";
    // The table shows five organisms, so toggle 6 is out of range.
    QTest::newRow("toggle out of range") << QStringList{"--code", "00000000", "--toggle", "6"} << 2 << "--toggle";
}

void TestToolIdentify::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    ToolRun run;
    // identify puts the row's arguments after --dir and --system Q7R.
    identify(arguments, &run);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
}

void TestToolIdentify::badDataFile()
{
    QTemporaryDir dir;
    const QDir demo(QStringLiteral(CORVALE_DEMO_DATA));
    for (const QString &name : demo.entryList(QDir::Files))
        QVERIFY(QFile::copy(demo.filePath(name), QDir(dir.path()).filePath(name)));
    // 100 bytes is shorter than the file must be, so reading it fails.
    QVERIFY(QFile(QDir(dir.path()).filePath(QStringLiteral("ProbsQ7R.cvw"))).resize(100));
    const ToolRun run = runLocalized({QStringLiteral("identify"), QStringLiteral("--dir"), dir.path(), QStringLiteral("--system"),
                             QStringLiteral("Q7R"), QStringLiteral("--code"), QStringLiteral("00000000")});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("Read beyond end of file. ProbsQ7R.cvw")), qPrintable(run.err));
    // Nothing is printed when the data cannot be read.
    QCOMPARE(run.out, QString());
}

QTEST_GUILESS_MAIN(TestToolIdentify)
#include "tst_tool_identify.moc"
