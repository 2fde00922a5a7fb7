// corvale-tool compile and check, run as a user runs them.

#include "fixtures.h"

#include "engine/systemdata/datafiles.h"

#include "toolrunner.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Copies the files of from, without subfolders, into to. Each copy is checked, and QFile::copy
// does not overwrite a file that already exists.
void copyFolder(const QString &from, const QString &to)
{
    const QDir source(from);
    for (const QString &name : source.entryList(QDir::Files))
        QVERIFY(QFile::copy(source.filePath(name), QDir(to).filePath(name)));
}

} // namespace

// Each test runs the tool as its own process, on the demonstration data or a temporary copy, and
// checks exit code, standard output and standard error.
class TestToolData : public QObject
{
    Q_OBJECT

private slots:
    void demoDataIsClean();
    void brokenCopyNamesEveryProblem();
    void folderWithoutDataFilesNamesEveryFile();
    void compileWritesFourFilesPerSystem();
    void compileMakesAMissingOutFolder();
    void compileReportsSourceFaults();
    void usage_data();
    void usage();
    void noToolkitRemarksWithoutARuntimeFolder_data();
    void noToolkitRemarksWithoutARuntimeFolder();
};

void TestToolData::demoDataIsClean()
{
    // The demonstration data must pass check.
    const ToolRun run = runTool({QStringLiteral("check"), QStringLiteral("--dir"), QStringLiteral(CORVALE_DEMO_DATA)});
    // Faults go to standard output, so for a clean folder it stays empty.
    QCOMPARE(run.out, QString());
    // Silence is not all: a clean folder is said to be one.
    QCOMPARE(run.err, QStringLiteral("corvale-tool check: no faults in %1\n")
                          .arg(QDir::toNativeSeparators(QStringLiteral(CORVALE_DEMO_DATA))));
    QCOMPARE(run.exitCode, 0);
}

void TestToolData::brokenCopyNamesEveryProblem()
{
    QTemporaryDir dir;
    // A copy, so the damage below never reaches the demonstration data.
    copyFolder(QStringLiteral(CORVALE_DEMO_DATA), dir.path());
    // A truncated probabilities file, 151 organisms and a menu entry that
    // skips a level.
    QFile probs(QDir(dir.path()).filePath(QStringLiteral("ProbsQ7R.cvw")));
    // Half the bytes are cut off; the test only needs the message to start with the file name.
    QVERIFY(probs.resize(probs.size() / 2));
    QFile orgs(QDir(dir.path()).filePath(QStringLiteral("OrgsQ3R.cvw")));
    // Sets the organisms file to exactly 151 records, which check must still report.
    QVERIFY(orgs.resize(151 * datafiles::OrganismRecordSize));
    QFile ini(QDir(dir.path()).filePath(QStringLiteral("crvle.ini")));
    QVERIFY(ini.open(QIODevice::Append));
    // The appended entry is at level 5; the expected message says it follows level 3, so it skips
    // level 4.
    ini.write("\n[MenuItem7]\nLevel=5\nMenuText=Too deep\n");
    ini.close();

    const ToolRun run = runTool({QStringLiteral("check"), QStringLiteral("--dir"), dir.path()});
    QCOMPARE(run.exitCode, 1);
    // Empty parts are dropped, so the trailing newline adds no line.
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Exactly three faults, with crvle.ini first and then the data files in the order shown.
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines[0].startsWith(QStringLiteral("crvle.ini: [MenuItem7]: Level 5 follows level 3")), qPrintable(lines[0]));
    QVERIFY2(lines[1].startsWith(QStringLiteral("OrgsQ3R.cvw: The file holds 151 organisms")), qPrintable(lines[1]));
    QVERIFY2(lines[2].startsWith(QStringLiteral("ProbsQ7R.cvw: The file holds ")), qPrintable(lines[2]));
}

void TestToolData::folderWithoutDataFilesNamesEveryFile()
{
    QTemporaryDir dir;
    // Only crvle.ini is copied, so every data file of every system it configures is missing.
    QVERIFY(QFile::copy(QDir(QStringLiteral(CORVALE_DEMO_DATA)).filePath(QStringLiteral("crvle.ini")),
                        QDir(dir.path()).filePath(QStringLiteral("crvle.ini"))));
    const ToolRun run = runTool({QStringLiteral("check"), QStringLiteral("--dir"), dir.path()});
    QCOMPARE(run.exitCode, 1);
    QStringList expected;
    // Three systems with four files each gives 12 messages, in the order Tests, Orgs, Notes,
    // Probs. The whole list is compared, so the order is tested too.
    for (const char *id : {"Q3R", "Q7R", "X45"}) {
        for (const char *prefix : {"Tests", "Orgs", "Notes", "Probs"})
            expected << QStringLiteral("%1%2.cvw: File not found.").arg(QLatin1String(prefix), QLatin1String(id));
    }
    QCOMPARE(run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
}

void TestToolData::compileWritesFourFilesPerSystem()
{
    QTemporaryDir dir;
    const QString source = QDir(dir.path()).filePath(QStringLiteral("T1.txt"));
    // A minimal source with one test and one organism, whose GLU value is 90.
    QVERIFY(fixtures::writeText(source, "[system]\nid = T1\n[tests]\nGLU Glucose\n[organisms]\n"
                                        "name | comment | human | GLU |\nOne | 0 | yes | 90 |\n"));
    const ToolRun run = runTool({QStringLiteral("compile"), QStringLiteral("--out"), dir.path(), source});
    // A successful compile writes nothing to standard error.
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, 0);
    for (const char *name : {"TestsT1.cvw", "OrgsT1.cvw", "NotesT1.cvw", "ProbsT1.cvw"})
        QVERIFY2(QFile::exists(QDir(dir.path()).filePath(QString::fromLatin1(name))), name);
    // One organism and one test give a probabilities file of exactly 4 bytes.
    QCOMPARE(QFileInfo(QDir(dir.path()).filePath(QStringLiteral("ProbsT1.cvw"))).size(), 4);
}

void TestToolData::compileMakesAMissingOutFolder()
{
    QTemporaryDir dir;
    const QString source = QDir(dir.path()).filePath(QStringLiteral("T3.txt"));
    QVERIFY(fixtures::writeText(source, "[system]\nid = T3\n[tests]\nGLU Glucose\n[organisms]\n"
                                        "name | comment | human | GLU |\nOne | 0 | yes | 90 |\n"));
    // Two folder levels that do not exist yet; compile must make both.
    const QString out = QDir(dir.path()).filePath(QStringLiteral("systems/T3"));
    const ToolRun run = runTool({QStringLiteral("compile"), QStringLiteral("--out"), out, source});
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, 0);
    QVERIFY(QFile::exists(QDir(out).filePath(QStringLiteral("TestsT3.cvw"))));
    // Below a file no folder can be made: named, and nothing written.
    const ToolRun refused = runTool({QStringLiteral("compile"), QStringLiteral("--out"), source + QStringLiteral("/x"), source});
    QCOMPARE(refused.exitCode, 1);
    // Exit 1, as for a failed write, not 2 as for bad usage.
    QVERIFY2(refused.err.contains(QStringLiteral("cannot be made")), qPrintable(refused.err));
}

void TestToolData::compileReportsSourceFaults()
{
    QTemporaryDir dir;
    const QString source = QDir(dir.path()).filePath(QStringLiteral("T2.txt"));
    // The same source as above, but with 190, more than any percentage.
    QVERIFY(fixtures::writeText(source, "[system]\nid = T2\n[tests]\nGLU Glucose\n[organisms]\n"
                                        "name | comment | human | GLU |\nOne | 0 | yes | 190 |\n"));
    const ToolRun run = runTool({QStringLiteral("compile"), QStringLiteral("--out"), dir.path(), source});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.startsWith(source + QStringLiteral(":7: Bad percentage \"190\"")), qPrintable(run.err));
    // No TestsT2.cvw: a fault in the source leaves no file written, not only the faulty one.
    QVERIFY(!QFile::exists(QDir(dir.path()).filePath(QStringLiteral("TestsT2.cvw"))));
}

void TestToolData::usage_data()
{
    // Exit 2 means a usage error and 0 means help; no row here reads a data file.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("no command") << QStringList() << 2;
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << 2;
    QTest::newRow("unknown option") << QStringList{"check", "--nonsense"} << 2;
    // A --dir that does not exist counts as usage, exit 2. A missing data file in an existing
    // folder exits 1, as in folderWithoutDataFilesNamesEveryFile.
    QTest::newRow("missing folder") << QStringList{"check", "--dir", "/nonexistent/folder"} << 2;
    QTest::newRow("compile without sources") << QStringList{"compile"} << 2;
    QTest::newRow("help") << QStringList{"--help"} << 0;
    QTest::newRow("check help") << QStringList{"check", "--help"} << 0;
}

void TestToolData::usage()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QCOMPARE(runTool(arguments).exitCode, exitCode);
}

void TestToolData::noToolkitRemarksWithoutARuntimeFolder_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Each row gives the whole expected error output; empty means the tool writes nothing there.
    QTest::addColumn<QString>("err"); // all the error output may say

    QTest::newRow("--help") << QStringList{"--help"} << QString();
    QStringList commands{"compile", "check", "import", "export-table", "identify", "evaluate", "recheck", "export",
                         "archive"};
    const QString demo = QStringLiteral(CORVALE_DEMO_DATA);
#ifndef Q_OS_WIN // the report comes to Windows with the window
    // report joins the command list only where it is built apart from Windows.
    commands << QStringLiteral("report");
    // REPORT is replaced by the test function with a path in its own temporary folder.
    QTest::newRow("report written") << QStringList{"report", "--dir", demo, "--system", "Q7R", "--code", "00000000", "--out",
                                                   "REPORT"}
                                    << QString();
#endif
    for (const QString &command : commands)
        QTest::addRow("%s --help", qPrintable(command)) << QStringList{command, "--help"} << QString();
    // The one row that expects error output is check's line for a clean folder; any toolkit
    // message beside it fails the comparison.
    QTest::newRow("check of a clean folder")
        << QStringList{"check", "--dir", demo}
        << QStringLiteral("corvale-tool check: no faults in %1\n").arg(QDir::toNativeSeparators(demo));
}

// As under cron or ssh: no XDG_RUNTIME_DIR. The error output holds what the
// tool says and nothing of the toolkit's.
void TestToolData::noToolkitRemarksWithoutARuntimeFolder()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, err);
    QTemporaryDir dir;
    // Every argument equal to REPORT becomes r.pdf in a folder that lasts for this row.
    arguments.replaceInStrings(QStringLiteral("REPORT"), dir.filePath(QStringLiteral("r.pdf")));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With no runtime folder and no platform set, a toolkit warning would show in run.err.
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    const ToolRun run = runProgram(QStringLiteral(CORVALE_TOOL), arguments, environment);
    // Every row, the report included, must succeed.
    QCOMPARE(run.exitCode, 0);
    // Exact comparison, so one extra line from the toolkit fails the row.
    QCOMPARE(run.err, err);
}

QTEST_GUILESS_MAIN(TestToolData)
#include "tst_tool_data.moc"
