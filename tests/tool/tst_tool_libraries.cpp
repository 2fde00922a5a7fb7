// The libraries corvale-tool asks the dynamic loader for: Qt Core and Gui,
// never Qt Widgets or Print Support, so that the tool runs where no widget
// library is installed or wanted (a server, a container).

#include "toolrunner.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

class TestToolLibraries : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void neededLibraries_data();
    void neededLibraries();

private:
    QStringList m_needed;
};

void TestToolLibraries::initTestCase()
{
    // The test command installs binutils: a missing readelf is a broken
    // set-up, not a reason to skip.
    const QString readelf = QStandardPaths::findExecutable(QStringLiteral("readelf"));
    QVERIFY2(!readelf.isEmpty(), "readelf (binutils) is not installed");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    const ToolRun run = runProgram(readelf, {QStringLiteral("--dynamic"), QStringLiteral(CORVALE_TOOL)}, environment);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QRegularExpression needed(QStringLiteral("\\(NEEDED\\)\\s+Shared library: \\[([^\\]]+)\\]"));
    for (auto match = needed.globalMatch(run.out); match.hasNext();)
        m_needed << match.next().captured(1);
    QVERIFY2(!m_needed.isEmpty(), qPrintable(run.out));
}

void TestToolLibraries::neededLibraries_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<bool>("needed");

    QTest::newRow("Qt Widgets") << "libQt6Widgets.so" << false;
    QTest::newRow("Qt Print Support") << "libQt6PrintSupport.so" << false;
    // Those it does use, so that a list read wrong cannot pass.
    QTest::newRow("Qt Gui") << "libQt6Gui.so" << true;
    QTest::newRow("Qt Core") << "libQt6Core.so" << true;
}

void TestToolLibraries::neededLibraries()
{
    QFETCH(QString, library);
    QFETCH(bool, needed);

    bool found = false;
    for (const QString &name : m_needed)
        found = found || name.startsWith(library);
    QVERIFY2(found == needed, qPrintable(m_needed.join(QLatin1Char(' '))));
}

QTEST_GUILESS_MAIN(TestToolLibraries)
#include "tst_tool_libraries.moc"
