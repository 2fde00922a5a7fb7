// corvale-tool import and export-table, run as a data manager runs them.

#include "fixtures.h"
#include "toolrunner.h"

#include "engine/systemdata/datafiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kChart = QStringLiteral(CORVALE_TEST_DATA "/percent-chart.csv");

} // namespace

class TestToolTable : public QObject
{
    Q_OBJECT

private slots:
    void importedChartPassesCheck();
    void faultsNamedByLineAndColumn();
    void outFolderIsMadeWhenMissing();
    void usage_data();
    void usage();
    void exportedDataSetsComeBackTheSame_data();
    void exportedDataSetsComeBackTheSame();
};

void TestToolTable::importedChartPassesCheck()
{
    QTemporaryDir dir;
    const ToolRun run = runTool({QStringLiteral("import"), QStringLiteral("--system"), QStringLiteral("P7R"),
                                 QStringLiteral("--strip"), QStringLiteral("24"), QStringLiteral("--title"),
                                 QStringLiteral("Enteric chart"), QStringLiteral("--max-nulls"), QStringLiteral("2"),
                                 QStringLiteral("--out"), dir.path(), kChart});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    for (const QString &name : {datafiles::testsFileName(QStringLiteral("P7R")), datafiles::organismsFileName(QStringLiteral("P7R")),
                                datafiles::commentsFileName(QStringLiteral("P7R")),
                                datafiles::probabilitiesFileName(QStringLiteral("P7R"))})
        QVERIFY2(QFile::exists(QDir(dir.path()).filePath(name)), qPrintable(name));
    // The section printed, placed in a configuration, and the folder checked.
    QString section = run.out.mid(run.out.indexOf(QStringLiteral("\n[MenuItemN]\n")) + 1);
    QVERIFY(section.contains(QStringLiteral("NumTests=24\nMaxNulls=2\nTitleText=Enteric chart\n")));
    section.replace(QStringLiteral("[MenuItemN]"), QStringLiteral("[MenuItem3]"));
    QFile ini(QDir(dir.path()).filePath(QStringLiteral("crvle.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Captions]\nSpecDetailsTitle=x\nAccNumCaption=x\nSpecTypeCaption=x\nSourceCaption=x\n\n"
              "[MenuItem1]\nLevel=1\nMenuText=Other\n\n[MenuItem2]\nLevel=1\nMenuText=Charts\n\n"
              + section.toUtf8());
    ini.close();
    const ToolRun check = runTool({QStringLiteral("check"), QStringLiteral("--dir"), dir.path()});
    QCOMPARE(check.out, QString());
    QCOMPARE(check.exitCode, 0);
    const ToolRun identify = runTool({QStringLiteral("identify"), QStringLiteral("--dir"), dir.path(),
                                      QStringLiteral("--system"), QStringLiteral("P7R"), QStringLiteral("--results"),
                                      QStringLiteral("++-----+-++-++++++---+++")});
    QVERIFY2(identify.out.startsWith(QStringLiteral("\tEscherichia coli\t")), qPrintable(identify.out));
}

void TestToolTable::faultsNamedByLineAndColumn()
{
    QTemporaryDir dir;
    const QString table = QDir(dir.path()).filePath(QStringLiteral("chart.tsv"));
    QFile file(table);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Organism\tIndole\tUrease\thuman\n"
               "Alpha\t90\tmany\tyes\n"
               "Beta\t101\t5\tperhaps\n"
               "A very long organism name indeed\t1\t2\t\n");
    file.close();
    const ToolRun run = runTool({QStringLiteral("import"), QStringLiteral("--system"), QStringLiteral("T1"),
                                 QStringLiteral("--strip"), QStringLiteral("1"), QStringLiteral("--out"), dir.path(), table});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(table + QStringLiteral(":2:3: \"many\" (Urease) is not a percentage")), qPrintable(run.err));
    QVERIFY(run.err.contains(table + QStringLiteral(":3:2: \"101\" (Indole)")));
    QVERIFY(run.err.contains(table + QStringLiteral(":3:4: \"human\" must be yes or no")));
    QVERIFY(run.err.contains(QStringLiteral("the data files cannot hold these names")));
    QVERIFY(run.err.contains(QStringLiteral("4:1: organism \"A very long organism name indeed\"")));
    // Nothing is written for a table with faults.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("chart.tsv")});
}

void TestToolTable::usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("no table") << QStringList{"import", "--system", "A", "--strip", "1"} << "exactly one table";
    QTest::newRow("no strip") << QStringList{"import", "--system", "A", kChart} << "--strip N are needed";
    QTest::newRow("bad clamp") << QStringList{"import", "--system", "A", "--strip", "1", "--clamp", "50,10", kChart}
                               << "--clamp must be";
    QTest::newRow("bad symbol") << QStringList{"import", "--system", "A", "--strip", "1", "--symbol", "d", kChart}
                                << "--symbol must be";
    QTest::newRow("system ID too long") << QStringList{"import", "--system", "ABCD", "--strip", "1", kChart}
                                        << "\"ABCD\" is not a system ID";
    QTest::newRow("export format") << QStringList{"export-table", "--dir", CORVALE_DEMO_DATA, "--system", "Q3R", "--format", "xls"}
                                   << "unknown format";
}

void TestToolTable::outFolderIsMadeWhenMissing()
{
    QTemporaryDir dir;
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
    QTest::newRow("Q3R") << "Q3R" << 12;
    QTest::newRow("X45") << "X45" << 45;
}

void TestToolTable::exportedDataSetsComeBackTheSame()
{
    QFETCH(QString, system);
    QFETCH(int, strip);
    QTemporaryDir dir;
    const QDir out(dir.path());
    QVERIFY(out.mkdir(QStringLiteral("table")));
    QVERIFY(out.mkdir(QStringLiteral("source")));
    const QString demo = QStringLiteral(CORVALE_DEMO_DATA);
    const ToolRun table = runTool({QStringLiteral("export-table"), QStringLiteral("--dir"), demo, QStringLiteral("--system"),
                                   system, QStringLiteral("--format"), QStringLiteral("csv-semicolon"), QStringLiteral("--out"),
                                   out.filePath(QStringLiteral("table.csv"))});
    QCOMPARE(table.exitCode, 0);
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
    for (const QString &name : {datafiles::testsFileName(system), datafiles::organismsFileName(system),
                                datafiles::commentsFileName(system), datafiles::probabilitiesFileName(system)}) {
        const QByteArray original = fixtures::readBytes(QDir(demo).filePath(name));
        QVERIFY2(fixtures::readBytes(out.filePath(QStringLiteral("table/") + name)) == original, qPrintable(name));
        QVERIFY2(fixtures::readBytes(out.filePath(QStringLiteral("source/") + name)) == original, qPrintable(name));
    }
}

QTEST_GUILESS_MAIN(TestToolTable)
#include "tst_tool_table.moc"
