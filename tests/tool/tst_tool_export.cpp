// corvale-tool export, run as a laboratory's interface manager runs it.

#include "fixtures.h"
#include "toolrunner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Two records, one in Windows-1252 and one whose date cannot be read.
const QByteArray kResults = "Q7R\t60267307\tEscherichia coli\t1/21\t99.99%\t12/12/2025\tAC1\tRen\xe9\tUrine\tWard 5\t\t\t\t\r\n"
                            "Q7R\t0\t\t\t\tsoon\tAC2\tZo\xeb\tBlood\t\t\t\t\t\r\n";

} // namespace

// initTestCase writes one results file into the shared folder. Every test exports from it, and
// formats also writes its output files there.
class TestToolExport : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Path of the results file, set in initTestCase.
    QString m_results;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_results = m_dir.filePath(QStringLiteral("crvle.cvr"));
        QFile file(m_results);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Raw bytes, so the Windows-1252 letters reach the tool unchanged; formats later compares
        // the file with kResults to show that export leaves it alone.
        file.write(kResults);
    }

    void formats_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("starts");
        QTest::addColumn<QByteArray>("stamp");
        // The CSV starts with a UTF-8 byte order mark before its header; its stamp is CRLF, the
        // line end its rows must keep.
        QTest::newRow("csv") << QStringLiteral("csv") << QByteArray("\xEF\xBB\xBFRecord,Date,") << QByteArray("\r\n");
        // The format name in upper case must be accepted too.
        QTest::newRow("hl7") << QStringLiteral("HL7") << QByteArray("MSH|^~\\&|Corvale|")
                             << QByteArray("|20260101000000+0000|");
        // Each stamp is the time that SOURCE_DATE_EPOCH sets, in that format's own notation.
        QTest::newRow("fhir") << QStringLiteral("fhir") << QByteArray("{") << QByteArray("\"2026-01-01T00:00:00+00:00\"");
    }

    // To standard output or to a file, the same bytes (on every system: no
    // line end is changed on the way out); the count to standard error; the
    // results file untouched. SOURCE_DATE_EPOCH fixes the export's time.
    void formats()
    {
        QFETCH(QString, format);
        QFETCH(QByteArray, starts);
        QFETCH(QByteArray, stamp);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A fixed epoch makes both runs write the same time, so the two outputs can be compared
        // byte for byte.
        environment.insert(QStringLiteral("SOURCE_DATE_EPOCH"), QStringLiteral("1767225600"));
        const ToolRun toStandardOutput =
            runProgram(QStringLiteral(CORVALE_TOOL),
                       {QStringLiteral("export"), m_results, QStringLiteral("--format"), format}, environment);
        QCOMPARE(toStandardOutput.exitCode, 0);
        // Raw bytes are checked, because the decoded text would hide the line ends.
        const QByteArray &standardOutput = toStandardOutput.outBytes;
        QVERIFY2(standardOutput.startsWith(starts), standardOutput.left(80).constData());
        QVERIFY2(standardOutput.contains(stamp), standardOutput.left(200).constData());
        // No doubled carriage return: each CRLF leaves as it was written, not as CR CR LF.
        QVERIFY(!standardOutput.contains("\r\r"));
        // The Windows-1252 names come out as UTF-8 text.
        QVERIFY(toStandardOutput.out.contains(QString::fromUtf8("René")));
        QVERIFY(toStandardOutput.out.contains(QString::fromUtf8("Zoë")));
        // Both records are exported, the one with the unreadable date flagged, not dropped;
        // neither has a code.
        QCOMPARE(toStandardOutput.err,
                 QStringLiteral("2 records, 2 exported, 0 outside the date range, 1 exported with a date that "
                                "cannot be read (flagged).\n0 records with their organism's SNOMED CT code.\n"));

        const QString out = m_dir.filePath(QStringLiteral("out-") + format);
        const ToolRun run = runProgram(QStringLiteral(CORVALE_TOOL), {QStringLiteral("export"), m_results,
                                       QStringLiteral("--format"), format, QStringLiteral("--out"), out},
                                       environment);
        QCOMPARE(run.exitCode, 0);
        // With --out, nothing goes to standard output.
        QVERIFY(run.out.isEmpty());
        // The file holds exactly the bytes that standard output got.
        QCOMPARE(fixtures::readBytes(out), standardOutput);
        QCOMPARE(fixtures::readBytes(m_results), kResults);
    }

    void range()
    {
        // --from in ISO notation and --to as day/month/year: both forms are read.
        const ToolRun run = runTool({QStringLiteral("export"), m_results, QStringLiteral("--format"),
                                     QStringLiteral("csv"), QStringLiteral("--from"), QStringLiteral("2026-01-01"),
                                     QStringLiteral("--to"), QStringLiteral("31/12/2026")});
        QCOMPARE(run.exitCode, 0);
        // AC1's date lies before --from, so it is left out.
        QVERIFY(!run.out.contains(QStringLiteral("AC1")));
        // AC2's date cannot be read, so it is exported and flagged, not counted outside the range.
        QVERIFY(run.out.contains(QStringLiteral("AC2")));
        QVERIFY2(run.err.startsWith(QStringLiteral("2 records, 1 exported, 1 outside the date range, 1 exported")),
                 qPrintable(run.err));
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // Stands for the results path, which exists only after initTestCase; refusals puts the
        // path in.
        const QString results = QStringLiteral("RESULTS");
        // Exit 2 for arguments refused before any file is read; 1 for a file that cannot be read
        // or written.
        QTest::newRow("no format") << QStringList{results} << 2 << QStringLiteral("--format is needed");
        QTest::newRow("unknown format") << QStringList{results, QStringLiteral("--format"), QStringLiteral("xml")} << 2
                                        << QStringLiteral("\"xml\" is not a format");
        // Day 31 does not exist in month 2, so the date is refused though its form is valid.
        QTest::newRow("bad from") << QStringList{results, QStringLiteral("--format"), QStringLiteral("csv"),
                                                 QStringLiteral("--from"), QStringLiteral("31/2/2026")}
                                  << 2 << QStringLiteral("--from: \"31/2/2026\" is not a date");
        // 2/1 is later than 1/1 whether read as day/month or month/day.
        QTest::newRow("backwards range")
            << QStringList{results, QStringLiteral("--format"), QStringLiteral("csv"), QStringLiteral("--from"),
                           QStringLiteral("2/1/2026"), QStringLiteral("--to"), QStringLiteral("1/1/2026")}
            << 2 << QStringLiteral("--from is later than --to");
        QTest::newRow("no results file") << QStringList{QStringLiteral("missing.cvr"), QStringLiteral("--format"),
                                                        QStringLiteral("csv")}
                                         << 1 << QStringLiteral("missing.cvr: File not found.");
        // The message only has to name the file.
        QTest::newRow("unwritable out") << QStringList{results, QStringLiteral("--format"), QStringLiteral("csv"),
                                                       QStringLiteral("--out"), QStringLiteral("no/such/folder/x.csv")}
                                        << 1 << QStringLiteral("x.csv");
    }

    void refusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        arguments.replaceInStrings(QStringLiteral("RESULTS"), m_results);
        const ToolRun run = runTool(QStringList{QStringLiteral("export")} + arguments, m_dir.path());
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // A refused export writes nothing to standard output.
        QVERIFY(run.out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestToolExport)
#include "tst_tool_export.moc"
