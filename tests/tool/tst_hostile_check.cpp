// corvale-tool check on broken data directories: every fault named, one
// line each, exit status 1; nothing outside the directory opened.

#include "hostiledatasets.h"

#include "toolrunner.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Runs the tool's check subcommand on one data directory and returns the ToolRun whose lines, err
// and exitCode each test compares.
ToolRun check(const QString &dir)
{
    return runTool({QStringLiteral("check"), QStringLiteral("--dir"), dir});
}

// A data directory inside a folder of its own, so that anything opened next
// to it is seen.
struct Fixture
{
    // The folder around the data directory; the fault tests watch this path rather than dir, so a
    // file the tool opens beside data is caught as well. It is removed with the Fixture.
    QTemporaryDir root;
    QString dir;

    // Makes the data subfolder and writes the sound base into it; the tests check
    // QTest::currentTestFailed right after building a Fixture, so a failure recorded here stops
    // them before the tool runs.
    Fixture()
    {
        dir = QDir(root.path()).filePath(QStringLiteral("data"));
        QDir().mkpath(dir);
        hostile::writeSoundBase(dir);
    }
};

} // namespace

class TestHostileCheck : public QObject
{
    Q_OBJECT

private slots:
    void soundBaseIsClean();
    void soundVariantsAreClean_data();
    void soundVariantsAreClean();
    void everyFaultIsNamed_data();
    void everyFaultIsNamed();
};

void TestHostileCheck::soundBaseIsClean()
{
    Fixture fixture;
    // Without this return the tool would run on a half-written directory and report faults that
    // belong to the fixture.
    if (QTest::currentTestFailed())
        return;
    const ToolRun run = check(fixture.dir);
    // A sound directory prints nothing on standard output; its error output ends with the "no
    // faults in" line naming the directory, and the exit status is 0.
    QCOMPARE(run.lines(), QStringList());
    QVERIFY2(run.err.endsWith(QStringLiteral(": no faults in ") + fixture.dir + QLatin1Char('\n')), qPrintable(run.err));
    QCOMPARE(run.exitCode, 0);
}

// Unusual but sound data: the check must not cry wolf.
void TestHostileCheck::soundVariantsAreClean_data()
{
    // Each row holds a function that alters the sound base through a DataDir; the test calls it
    // after the Fixture is built and before the check runs.
    QTest::addColumn<std::function<void(const hostile::DataDir &)>>("mutate");
    using hostile::DataDir;
    const QString orgs = QStringLiteral("OrgsBRK.cvw");
    QTest::newRow("human flag of 7") << std::function<void(const DataDir &)>([=](const DataDir &d) {
        // Writes the single byte 7 at the HumanFlagField offset of organism record 1.
        d.patch(orgs, hostile::organismRecord(1) + hostile::HumanFlagField, QByteArray(1, char(7)));
    });
    QTest::newRow("name filling its field") << std::function<void(const DataDir &)>([=](const DataDir &d) {
        d.patch(orgs, hostile::organismRecord(2) + hostile::NameField,
                hostile::shortString("Twenty-seven characters ok!", datafiles::OrganismNameChars));
    });
    QTest::newRow("NumTests in hexadecimal") << std::function<void(const DataDir &)>([](const DataDir &d) {
        d.writeIni(hostile::iniText(QStringLiteral("System=BRK\nNumTests=0x6\nMaxNulls=2\n")));
    });
    QTest::newRow("long lower-case system value") << std::function<void(const DataDir &)>([](const DataDir &d) {
        d.writeIni(hostile::iniText(QStringLiteral("System=brkxyz\nNumTests=6\n")));
    });
    QTest::newRow("Level -1 ending the menu") << std::function<void(const DataDir &)>([](const DataDir &d) {
        d.writeIni(hostile::iniText(hostile::BrokenSectionKeys, QStringLiteral("[MenuItem5]\nLevel=-1\n")));
    });
}

void TestHostileCheck::soundVariantsAreClean()
{
    QFETCH(std::function<void(const hostile::DataDir &)>, mutate);
    Fixture fixture;
    mutate(hostile::DataDir(fixture.dir));
    if (QTest::currentTestFailed())
        return;
    const ToolRun run = check(fixture.dir);
    QCOMPARE(run.lines(), QStringList());
    QCOMPARE(run.exitCode, 0);
}

void TestHostileCheck::everyFaultIsNamed_data()
{
    QTest::addColumn<int>("index");
    // Rows carry an index and not the case itself; the test calls hostile::cases() again and picks
    // the case by that index.
    const std::vector<hostile::Case> cases = hostile::cases();
    for (int i = 0; i < int(cases.size()); ++i)
        QTest::newRow(cases[size_t(i)].name) << i;
}

void TestHostileCheck::everyFaultIsNamed()
{
    QFETCH(int, index);
    const hostile::Case broken = hostile::cases()[size_t(index)];
    Fixture fixture;
    broken.mutate(hostile::DataDir(fixture.dir));
    if (QTest::currentTestFailed())
        return;

    // The watch starts after mutate, so the fixture's own writes are not counted and only files
    // the tool opens under the root folder are.
    hostile::OpenWatch watch;
    QVERIFY(watch.watch(fixture.root.path()));
    const ToolRun run = check(fixture.dir);

    // A broken directory must name each expected fault as one output line, leave the error output
    // empty and exit with 1.
    QCOMPARE(run.lines(), broken.lines);
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(watch.opened(), QStringList());
}

QTEST_GUILESS_MAIN(TestHostileCheck)
#include "tst_hostile_check.moc"
