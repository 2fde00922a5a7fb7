// corvale-tool import and export-table, run as a data manager runs them.

#include "fixtures.h"
#include "toolrunner.h"

#include "engine/systemdata/datafiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Path to a comma-separated percentage chart in the test data folder; the imports here succeed
// with it using --strip 24, so it has at least 24 test columns. The usage rows also use it as a
// valid table so that only the option under test is at fault.
const QString kChart = QStringLiteral(CORVALE_TEST_DATA "/percent-chart.csv");

} // namespace

// Each slot runs corvale-tool through runTool and judges it by exit code, standard output, error
// output and the files left in a temporary folder. By QtTest's naming rule, each slot ending in
// _data supplies rows to the slot of the same name without the suffix.
class TestToolTable : public QObject
{
    Q_OBJECT

private slots:
    void importedChartPassesCheck();
    void faultsNamedByLineAndColumn();
    void outFolderIsMadeWhenMissing();
    void chartsAsLaboratoriesSaveThem_data();
    void chartsAsLaboratoriesSaveThem();
    void usage_data();
    void usage();
    void exportedDataSetsComeBackTheSame_data();
    void exportedDataSetsComeBackTheSame();
};

// The steps must run in order: import writes the data files and prints a menu section, the section
// goes into a crvle.ini, and only then can check and identify read that folder.
void TestToolTable::importedChartPassesCheck()
{
    QTemporaryDir dir;
    const ToolRun run = runTool({QStringLiteral("import"), QStringLiteral("--system"), QStringLiteral("P7R"),
                                 QStringLiteral("--strip"), QStringLiteral("24"), QStringLiteral("--title"),
                                 QStringLiteral("Enteric chart"), QStringLiteral("--max-nulls"), QStringLiteral("2"),
                                 QStringLiteral("--out"), dir.path(), kChart});
    // Failures show the tool's error output, so a broken import is explained in the test log.
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // Import must write all four data files for the system, with names built by datafiles from the
    // system ID.
    for (const QString &name : {datafiles::testsFileName(QStringLiteral("P7R")), datafiles::organismsFileName(QStringLiteral("P7R")),
                                datafiles::commentsFileName(QStringLiteral("P7R")),
                                datafiles::probabilitiesFileName(QStringLiteral("P7R"))})
        QVERIFY2(QFile::exists(QDir(dir.path()).filePath(name)), qPrintable(name));
    // The section printed, placed in a configuration, and the folder checked.
    QString section = run.out.mid(run.out.indexOf(QStringLiteral("\n[MenuItemN]\n")) + 1);
    // The printed section carries --strip as NumTests, --max-nulls as MaxNulls and --title as
    // TitleText, in that order.
    QVERIFY(section.contains(QStringLiteral("NumTests=24\nMaxNulls=2\nTitleText=Enteric chart\n")));
    // The printed section uses the placeholder N; it becomes 3 because two menu items are written
    // ahead of it below.
    section.replace(QStringLiteral("[MenuItemN]"), QStringLiteral("[MenuItem3]"));
    QFile ini(QDir(dir.path()).filePath(QStringLiteral("crvle.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // Only the minimum the configuration check is given: a Captions group and two level-1 menu
    // items, with the imported section as the third.
    ini.write("[Captions]\nSpecDetailsTitle=x\nAccNumCaption=x\nSpecTypeCaption=x\nSourceCaption=x\n\n"
              "[MenuItem1]\nLevel=1\nMenuText=Other\n\n[MenuItem2]\nLevel=1\nMenuText=Charts\n\n"
              + section.toUtf8());
    ini.close();
    const ToolRun check = runTool({QStringLiteral("check"), QStringLiteral("--dir"), dir.path()});
    // Check passes silently: any text on its output fails the test, even when the exit code is 0.
    QCOMPARE(check.out, QString());
    QCOMPARE(check.exitCode, 0);
    // The results string has 24 signs, one for each stripped test.
    const ToolRun identify = runTool({QStringLiteral("identify"), QStringLiteral("--dir"), dir.path(),
                                      QStringLiteral("--system"), QStringLiteral("P7R"), QStringLiteral("--results"),
                                      QStringLiteral("++-----+-++-++++++---+++")});
    // The best match is printed first, as a tab, then the organism name, then a tab.
    QVERIFY2(identify.out.startsWith(QStringLiteral("\tEscherichia coli\t")), qPrintable(identify.out));
}

void TestToolTable::faultsNamedByLineAndColumn()
{
    QTemporaryDir dir;
    const QString table = QDir(dir.path()).filePath(QStringLiteral("chart.tsv"));
    QFile file(table);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The header has two tests and a yes/no column; row 2 has a non-number, row 3 an out-of-range
    // number and a bad yes/no, and row 4 a name too long for the data files.
    file.write("Organism\tIndole\tUrease\thuman\n"
               "Alpha\t90\tmany\tyes\n"
               "Beta\t101\t5\tperhaps\n"
               "A very long organism name indeed\t1\t2\t\n");
    file.close();
    const ToolRun run = runTool({QStringLiteral("import"), QStringLiteral("--system"), QStringLiteral("T1"),
                                 QStringLiteral("--strip"), QStringLiteral("1"), QStringLiteral("--out"), dir.path(), table});
    // Faults in the table give exit code 1, which is distinct from the 2 that usage errors give.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(table + QStringLiteral(":2:3: \"many\" (Urease) is not a percentage")), qPrintable(run.err));
    QVERIFY(run.err.contains(table + QStringLiteral(":3:2: \"101\" (Indole)")));
    // The yes/no fault names the column header, human, not the cell value.
    QVERIFY(run.err.contains(table + QStringLiteral(":3:4: \"human\" must be yes or no")));
    QVERIFY(run.err.contains(QStringLiteral("the data files cannot hold these names")));
    // A name fault points at column 1 of its row.
    QVERIFY(run.err.contains(QStringLiteral("4:1: organism \"A very long organism name indeed\"")));
    // Nothing is written for a table with faults.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("chart.tsv")});
}

void TestToolTable::chartsAsLaboratoriesSaveThem_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    // A said that starts with ';' is looked for on standard output. Any other value must follow
    // the table's path on the error output.
    QTest::addColumn<QString>("said"); // on the error output, after the file's name; or on the output
    // A base table with one organism, shared by several rows; its second line is valid UTF-8.
    const QByteArray utf8 = "Organism,Indole,Urease\nEscherichia co\xc3\xbcli,90,10\n";
    // A third line that is not UTF-8 is still accepted, with exit code 0, but it draws a warning
    // that names the line.
    QTest::newRow("a Windows-1252 line among UTF-8 ones")
        << utf8 + "Proteus m\xfcller,5,95\n" << QStringList() << 0
        << ": line 3 is not UTF-8 as the other lines are, and was read as Windows-1252: check the names there";
    QStringEncoder encoder(QStringConverter::Utf16LE);
    // A UTF-16LE file with a byte order mark, tab separators and CRLF line ends; it must still
    // read as one organism.
    const QByteArray unicodeText = encoder.encode(QString::fromUtf8("\ufeffOrganism\tIndole\tUrease\r\nAlpha\t90\t10\r\n"));
    QTest::newRow("Unicode Text (UTF-16)") << unicodeText << QStringList() << 0 << "; 1 organisms";
    // A title line of three cells, two of them empty, comes before the header. Without
    // --header-line, the title is taken as a header with no tests.
    const QByteArray titled = "Percent positive after 48 h,,\n" + utf8;
    QTest::newRow("a title, not skipped") << titled << QStringList() << 1 << ":1:1: no test columns: if this line is a title";
    QTest::newRow("a title skipped") << titled << QStringList{"--header-line", "2"} << 0 << "; 1 organisms";
    // Two test columns cannot supply five stripped tests. This fault concerns the whole table, so
    // the path is followed by no line number.
    QTest::newRow("a fault of the whole table") << utf8 << QStringList{"--strip", "5"} << 1
                                                << ": --strip 5: the table has 2 test columns";
    // The cells use chart spellings such as "< 1", "> 99", "n.d." and "ND", some of them
    // non-ASCII; all of them import without a fault.
    const QByteArray spellings = "Organism,Indole,Urease,ONPG\nAlpha,< 1,\xe2\x80\x93,n.d.\nBeta,> 99,\xe2\x88\x92,ND\n";
    QTest::newRow("spellings of charts") << spellings << QStringList() << 0 << "; 2 organisms";
    const QByteArray marked = "Organism,Indole,Urease\nAlpha,98a,33*\nBeta,95^c,5\n";
    // A digit followed by a letter, star or caret counts as a footnote mark. Without --footnotes,
    // the first mark found refuses the table and points at the option.
    QTest::newRow("footnote marks refused") << marked << QStringList() << 1
                                            << ":2:2: \"98a\" (Indole) is a percentage with a footnote mark: --footnotes drops such marks";
    // With --footnotes, each dropped mark is reported on standard output with its place and the
    // value kept.
    QTest::newRow("footnote marks dropped") << marked << QStringList{"--footnotes"} << 0
                                            << "; footnote mark dropped: 2:3: \"33*\" read as 33";
}

void TestToolTable::chartsAsLaboratoriesSaveThem()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    QTemporaryDir dir;
    const QString table = dir.filePath(QStringLiteral("chart.csv"));
    QFile file(table);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    // The out folder does not exist yet, so every successful row also relies on import creating
    // it.
    QStringList arguments{QStringLiteral("import"), QStringLiteral("--system"), QStringLiteral("T1"),
                          QStringLiteral("--out"), dir.filePath(QStringLiteral("out"))};
    // Import refuses to run without --strip, as the usage rows show, so 1 is supplied unless the
    // row gives its own value.
    if (!options.contains(QStringLiteral("--strip")))
        arguments << QStringLiteral("--strip") << QStringLiteral("1");
    const ToolRun run = runTool(arguments + options + QStringList{table});
    QVERIFY2(run.exitCode == exitCode, qPrintable(run.err));
    const bool onOutput = said.startsWith(QLatin1Char(';'));
    // The combined outputs are printed on failure because a message may land on either stream.
    QVERIFY2(onOutput ? run.out.contains(said) : run.err.contains(table + said), qPrintable(run.err + run.out));
    // A fault without a place of its own is not put at line 0.
    QVERIFY2(!run.err.contains(QStringLiteral(":0")), qPrintable(run.err));
}

void TestToolTable::usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // Each row must end in exit code 2. The message is a fragment of the error text, not the whole
    // line.
    QTest::newRow("no table") << QStringList{"import", "--system", "A", "--strip", "1"} << "exactly one table";
    QTest::newRow("no strip") << QStringList{"import", "--system", "A", kChart} << "--strip N are needed";
    QTest::newRow("bad clamp") << QStringList{"import", "--system", "A", "--strip", "1", "--clamp", "50,10", kChart}
                               << "--clamp must be";
    QTest::newRow("bad symbol") << QStringList{"import", "--system", "A", "--strip", "1", "--symbol", "d", kChart}
                                << "--symbol must be";
    // Four characters are refused; IDs of one and three characters are accepted elsewhere in this
    // file.
    QTest::newRow("system ID too long") << QStringList{"import", "--system", "ABCD", "--strip", "1", kChart}
                                        << "\"ABCD\" is not a system ID";
    // Line numbers count from 1, so 0 is a usage error and not a table fault.
    QTest::newRow("header line") << QStringList{"import", "--system", "A", "--strip", "1", "--header-line", "0", kChart}
                                 << "--header-line must be a line number";
    QTest::newRow("export format") << QStringList{"export-table", "--dir", CORVALE_DEMO_DATA, "--system", "Q3R", "--format", "xls"}
                                   << "unknown format";
}

void TestToolTable::outFolderIsMadeWhenMissing()
{
    QTemporaryDir dir;
    // Both systems and P7R are missing, so import has to create two levels of folders.
    const QString out = dir.filePath(QStringLiteral("systems/P7R"));
    // Typed in lower case, the ID is the one the program will look for.
    const ToolRun made = runTool({QStringLiteral("import"), QStringLiteral("--system"), QStringLiteral("p7r"),
                                  QStringLiteral("--strip"), QStringLiteral("24"), QStringLiteral("--out"), out, kChart});
    QCOMPARE(made.exitCode, 0);
    QVERIFY(QFile::exists(out + QStringLiteral("/TestsP7R.cvw")));
    // Below a file no folder can be made: named, and nothing written.
    const ToolRun refused = runTool({QStringLiteral("import"), QStringLiteral("--system"), QStringLiteral("P7R"),
                                     QStringLiteral("--strip"), QStringLiteral("24"), QStringLiteral("--out"),
                                     kChart + QStringLiteral("/x"), kChart});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains(QStringLiteral("cannot be made")), qPrintable(refused.err));
}

void TestToolTable::usage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const ToolRun run = runTool(arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
}

void TestToolTable::exportedDataSetsComeBackTheSame_data()
{
    QTest::addColumn<QString>("system");
    QTest::addColumn<int>("strip");
    // The strip value for each system is passed to the import of that system's own exported table.
    QTest::newRow("Q3R") << "Q3R" << 12;
    QTest::newRow("X45") << "X45" << 45;
}

// The test makes two round trips from the demo data: a table export imported again, and a source
// export compiled again. Both must reproduce the demo files byte for byte.
void TestToolTable::exportedDataSetsComeBackTheSame()
{
    QFETCH(QString, system);
    QFETCH(int, strip);
    QTemporaryDir dir;
    const QDir out(dir.path());
    // The table and source output folders are made first, so that each round trip writes its own
    // set of files.
    QVERIFY(out.mkdir(QStringLiteral("table")));
    QVERIFY(out.mkdir(QStringLiteral("source")));
    const QString demo = QStringLiteral(CORVALE_DEMO_DATA);
    const ToolRun table = runTool({QStringLiteral("export-table"), QStringLiteral("--dir"), demo, QStringLiteral("--system"),
                                   system, QStringLiteral("--format"), QStringLiteral("csv-semicolon"), QStringLiteral("--out"),
                                   out.filePath(QStringLiteral("table.csv"))});
    QCOMPARE(table.exitCode, 0);
    // For a spreadsheet of a decimal-comma language: marked as UTF-8.
    QVERIFY(fixtures::readBytes(out.filePath(QStringLiteral("table.csv"))).startsWith("\xef\xbb\xbforganism;"));
    // The clamp is given as low,high; the bad-clamp usage row shows that 50,10 is refused.
    const ToolRun imported = runTool({QStringLiteral("import"), QStringLiteral("--system"), system, QStringLiteral("--strip"),
                                      QString::number(strip), QStringLiteral("--clamp"), QStringLiteral("0,100"),
                                      QStringLiteral("--out"), out.filePath(QStringLiteral("table")),
                                      out.filePath(QStringLiteral("table.csv"))});
    QVERIFY2(imported.exitCode == 0, qPrintable(imported.err));
    const ToolRun source = runTool({QStringLiteral("export-table"), QStringLiteral("--dir"), demo, QStringLiteral("--system"),
                                    system, QStringLiteral("--format"), QStringLiteral("source"), QStringLiteral("--out"),
                                    out.filePath(QStringLiteral("source.txt"))});
    QCOMPARE(source.exitCode, 0);
    const ToolRun compiled = runTool({QStringLiteral("compile"), QStringLiteral("--out"), out.filePath(QStringLiteral("source")),
                                      out.filePath(QStringLiteral("source.txt"))});
    QVERIFY2(compiled.exitCode == 0, qPrintable(compiled.err));
    // The comparison uses every one of the four data files, from both round trips, against the
    // demo folder's copies.
    for (const QString &name : {datafiles::testsFileName(system), datafiles::organismsFileName(system),
                                datafiles::commentsFileName(system), datafiles::probabilitiesFileName(system)}) {
        const QByteArray original = fixtures::readBytes(QDir(demo).filePath(name));
        QVERIFY2(fixtures::readBytes(out.filePath(QStringLiteral("table/") + name)) == original, qPrintable(name));
        QVERIFY2(fixtures::readBytes(out.filePath(QStringLiteral("source/") + name)) == original, qPrintable(name));
    }
}

QTEST_GUILESS_MAIN(TestToolTable)
#include "tst_tool_table.moc"
