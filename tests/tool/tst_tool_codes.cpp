// A laboratory's chart with SNOMED CT codes, as its data manager brings it
// in and its interface manager sends results: import, check, export read
// back by python-hl7 and the official FHIR R4 schema; the messages that wait
// for the LIS, listed.

#include "fixtures.h"
#include "toolrunner.h"

#include "engine/lis/lisoutbox.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The chart is the import source: a header row, then one organism per row with three test values
// and a SNOMED CT code in the last column. Proteus mirabilis leaves that column empty, so its
// exports carry a name without a code. Rows end in CRLF, as a spreadsheet writes them.
const QByteArray kChart = "Organism,Indole,Methyl red,Citrate,snomed\r\n"
                          "Escherichia coli,98,99,1,112283007\r\n"
                          "Klebsiella pneumoniae,0,10,98,56415008\r\n"
                          "Proteus mirabilis,2,97,65,\r\n";

// Escherichia coli, then Proteus mirabilis (no code).
const QByteArray kResults = "C3X\t4\tEscherichia coli\t1/3\t99.9%\t12/12/2026\tAC1\tNg\tUrine\tWard 5\t\t\t\t\r\n"
                            "C3X\t3\tProteus mirabilis\t1/7\t95.0%\t12/12/2026\tAC2\tOh\tBlood\t\t\t\t\t\r\n";

} // namespace

// All tests share one temporary folder. initTestCase imports the chart into it once, and every
// later test reads, checks or exports that folder, so each depends on that import.
// wrongCheckDigitIsNamed edits the codes file there and writes the kept bytes back, so the tests
// after it see the imported state.
class TestToolCodes : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so every slot works in the same folder, which is removed
    // with the object.
    QTemporaryDir m_dir;
    // Full path of a file in the shared folder; the file need not exist yet.
    QString path(const QString &name) const { return QDir(m_dir.path()).filePath(name); }

    // Runs the Python reader named by CORVALE_READ_EXPORT on an exported file and returns what it
    // prints, parsed as JSON: an array or an object, whichever the top level is. A refusal by the
    // reader is logged and gives a null value, so the caller's comparisons fail instead of the
    // test crashing.
    QJsonValue readBack(const QString &kind, const QString &file)
    {
#ifndef CORVALE_READ_EXPORT
        // Without the reader there is nothing to run; exportsCarryTheCodes skips before it calls
        // this, so the null value is never compared.
        Q_UNUSED(kind)
        Q_UNUSED(file)
        return QJsonValue();
#else
        QStringList arguments{QStringLiteral(CORVALE_READ_EXPORT), kind, file};
        // Only FHIR is validated against a schema, so only it gets the schema path as a third
        // argument.
        if (kind == QLatin1String("fhir"))
            arguments << QStringLiteral(CORVALE_FHIR_SCHEMA);
        const ToolRun run = runProgram(QStringLiteral("/usr/bin/python3"), arguments);
        // A non-zero exit means the reader rejected the file; its error output goes to the test
        // log, beside the comparison that then fails.
        if (run.exitCode != 0) {
            qWarning().noquote() << kind << "refused:" << run.err;
            return QJsonValue();
        }
        // Invalid JSON gives a null document, which is neither array nor object, so an empty
        // object is returned.
        const QJsonDocument document = QJsonDocument::fromJson(run.out.toUtf8());
        return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
#endif
    }

private slots:
    // Writes the chart, a results file and a crvle.ini that configures system C3X, then imports
    // the chart. A failed QVERIFY here skips every test, and none of them could run without the
    // imported files.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(fixtures::writeText(path(QStringLiteral("chart.csv")), kChart));
        QVERIFY(fixtures::writeText(path(QStringLiteral("crvle.cvr")), kResults));
        // The ini is joined from fixture sections; the C3X system section is what import's
        // --system and the later check and export find.
        const QString ini = fixtures::captionsSection() + fixtures::plainSection(1, 1, QStringLiteral("&Other"))
                            + fixtures::plainSection(2, 1, QStringLiteral("&Charts"))
                            + fixtures::systemSection(3, 2, QStringLiteral("C3X"), QStringLiteral("C3X"), 3, 0,
                                                      QStringLiteral("Chart"));
        QVERIFY(fixtures::writeText(path(QStringLiteral("crvle.ini")), ini.toUtf8()));
        // The import writes into --out, the folder that already holds crvle.ini, so check and
        // export later find both in one --dir.
        const ToolRun run = runTool({QStringLiteral("import"), QStringLiteral("--system"), QStringLiteral("C3X"),
                                     QStringLiteral("--strip"), QStringLiteral("3"), QStringLiteral("--out"), m_dir.path(),
                                     path(QStringLiteral("chart.csv"))});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    }

    // The codes are kept beside the data files, and the folder is clean.
    void importedCodesPassCheck()
    {
        QCOMPARE(fixtures::readBytes(path(QStringLiteral("CodesC3X.cvw"))).count('\n'), 3);
        // check must pass with the codes file in place, so a valid codes file is no fault.
        const ToolRun check = runTool({QStringLiteral("check"), QStringLiteral("--dir"), m_dir.path()});
        QVERIFY2(check.exitCode == 0, qPrintable(check.out + check.err));
        const ToolRun table = runTool({QStringLiteral("export-table"), QStringLiteral("--dir"), m_dir.path(),
                                       QStringLiteral("--system"), QStringLiteral("C3X")});
        QCOMPARE(table.exitCode, 0);
        QVERIFY2(table.lines().at(0).trimmed().endsWith(QStringLiteral(",snomed")), qPrintable(table.out));
        QVERIFY(table.lines().at(2).trimmed().endsWith(QStringLiteral(",112283007")));
    }

    // A mistyped code: import refuses the table and names the cell; check
    // names the line of a codes file edited by hand.
    void wrongCheckDigitIsNamed()
    {
        // A separate folder, so the refused import cannot touch the shared one.
        QTemporaryDir other;
        QByteArray chart = kChart;
        // One digit of the Klebsiella pneumoniae code is changed, and the tool must catch it by
        // its check digit.
        chart.replace("56415008", "56415006");
        const QString table = QDir(other.path()).filePath(QStringLiteral("chart.csv"));
        QVERIFY(fixtures::writeText(table, chart));
        const ToolRun imported = runTool({QStringLiteral("import"), QStringLiteral("--system"), QStringLiteral("C3X"),
                                          QStringLiteral("--strip"), QStringLiteral("3"), QStringLiteral("--out"),
                                          other.path(), table});
        QCOMPARE(imported.exitCode, 1);
        QVERIFY2(imported.err.contains(table + QStringLiteral(":3:5: \"56415006\" has a wrong check digit")),
                 qPrintable(imported.err));
        // No organisms file is written: one bad cell stops the whole import, not only its row.
        QVERIFY(!QFile::exists(QDir(other.path()).filePath(QStringLiteral("OrgsC3X.cvw"))));

        // The second half edits the shared folder's codes file by hand and restores it afterwards.
        const QString codes = path(QStringLiteral("CodesC3X.cvw"));
        const QByteArray kept = fixtures::readBytes(codes);
        QByteArray edited = kept;
        // Only the check digit of the Escherichia coli code changes. The appended line names an
        // organism the chart does not hold.
        edited.replace("112283007", "112283004");
        edited += "6265002\tCitrobacter freundii\n";
        QVERIFY(fixtures::writeText(codes, edited));
        // The kept bytes go back before any comparison, because a failing QCOMPARE returns at once
        // and would leave the edited file for the later tests.
        const ToolRun check = runTool({QStringLiteral("check"), QStringLiteral("--dir"), m_dir.path()});
        QVERIFY(fixtures::writeText(codes, kept));
        QCOMPARE(check.exitCode, 1);
        // check reports to standard output, while import reports to standard error; both faults
        // come from one run, so check goes on after the first.
        QVERIFY2(check.out.contains(QStringLiteral("CodesC3X.cvw: line 2: \"112283004\" has a wrong check digit")),
                 qPrintable(check.out));
        QVERIFY2(check.out.contains(QStringLiteral("\"Citrobacter freundii\" is no organism of OrgsC3X.cvw")),
                 qPrintable(check.out));
    }

    // The codes come out beside the organisms: HL7 read back by python-hl7,
    // FHIR valid against the official schema; no code where the data set
    // gives none.
    void exportsCarryTheCodes()
    {
#ifndef CORVALE_READ_EXPORT
        // QSKIP ends the test here, so nothing below runs without the reader.
        QSKIP("The exports are read back by python-hl7 and the FHIR schema, which this build (Windows) does not have");
#endif
        const QString hl7 = path(QStringLiteral("out.hl7"));
        // HL7 export of the two records in crvle.cvr, with the codes taken from the imported
        // folder given by --dir.
        ToolRun run = runTool({QStringLiteral("export"), path(QStringLiteral("crvle.cvr")), QStringLiteral("--dir"),
                               m_dir.path(), QStringLiteral("--format"), QStringLiteral("hl7"), QStringLiteral("--out"), hl7});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // Only one of the two records has a code, since Proteus mirabilis has none in the chart.
        QVERIFY2(run.err.contains(QStringLiteral("1 records with their organism's SNOMED CT code.")), qPrintable(run.err));
        const QJsonArray messages = readBack(QStringLiteral("hl7"), hl7).toArray();
        QCOMPARE(messages.size(), 2);
        // Finds the first OBX segment of message m and returns its field 5. The reader gives each
        // message as an array of segments, each an array of fields with the segment name at index
        // 0. A message without an OBX segment gives null, which fails the comparison.
        auto organism = [&](int m) {
            for (const QJsonValue &segment : messages.at(m).toArray()) {
                if (segment.toArray().at(0).toString() == QLatin1String("OBX"))
                    return segment.toArray().at(5);
            }
            return QJsonValue();
        };
        // With a code, the value has three components: code, name and the coding system SCT.
        QCOMPARE(organism(0).toArray(), QJsonArray({"112283007", "Escherichia coli", "SCT"}));
        // Without a code, the first component is empty and no coding system follows.
        QCOMPARE(organism(1).toArray(), QJsonArray({QString(), "Proteus mirabilis"}));

        const QString fhir = path(QStringLiteral("out.json"));
        run = runTool({QStringLiteral("export"), path(QStringLiteral("crvle.cvr")), QStringLiteral("--dir"), m_dir.path(),
                       QStringLiteral("--format"), QStringLiteral("fhir"), QStringLiteral("--bundle"),
                       QStringLiteral("transaction"), QStringLiteral("--out"), fhir});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const QJsonObject bundle = readBack(QStringLiteral("fhir"), fhir).toObject();
        // The bundle type is the one --bundle asked for.
        QCOMPARE(bundle.value(QStringLiteral("type")).toString(), QStringLiteral("transaction"));
        // Entry 1 holds the Escherichia coli result, whose first coding must carry its code.
        const QJsonObject value = bundle.value(QStringLiteral("entry")).toArray().at(1).toObject().value(QStringLiteral("resource"))
                                      .toObject().value(QStringLiteral("valueCodeableConcept")).toObject();
        QCOMPARE(value.value(QStringLiteral("coding")).toArray().at(0).toObject().value(QStringLiteral("code")).toString(),
                 QStringLiteral("112283007"));
    }

    // Each row has options that must be refused with exit 2, and a part of the message that names
    // the fault.
    void badExportOptions_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown bundle") << QStringList{"--format", "fhir", "--bundle", "batch"} << "--bundle: \"batch\"";
        // The folder does not exist, so the tool refuses before it reads any data.
        QTest::newRow("no such folder") << QStringList{"--format", "hl7", "--dir", "/nonexistent/x"} << "--dir: the folder";
        // The message for an unknown format lists the formats that are accepted.
        QTest::newRow("unknown format") << QStringList{"--format", "xlsx"} << "csv, csv-spreadsheet, hl7 or fhir";
    }

    void badExportOptions()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, message);
        // The results file exists, so each refusal comes only from the row's options.
        const ToolRun run = runTool(QStringList{QStringLiteral("export"), path(QStringLiteral("crvle.cvr"))} + options);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
    }

    // What waits for the LIS and what it refused, as the tool lists them.
    void lisQueueListsKeptMessages()
    {
        // The outbox does not exist yet.
        const QString outbox = path(QStringLiteral("outbox.sqlite"));
        ToolRun run = runTool({QStringLiteral("lis"), QStringLiteral("queue"), QStringLiteral("--outbox"), outbox});
        QCOMPARE(run.exitCode, 0);
        // An empty queue still prints one line, and listing does not create the database.
        QCOMPARE(run.lines().size(), 1);
        QVERIFY(!QFile::exists(outbox));
        {
            // In its own scope, so the Outbox object has ended before the tool opens the same
            // file.
            lis::Outbox kept(outbox);
            lis::Message message;
            message.controlId = QStringLiteral("ABCDEFGHJKMNPQRSTVWX");
            // The tab in the accession tests the listing, whose columns are tab-separated.
            message.accession = QStringLiteral("AC\t7");
            message.status = QStringLiteral("C");
            message.made = QDateTime(QDate(2026, 12, 13), QTime(9, 30));
            message.body = "MSH|...";
            // Two messages that differ only in control ID.
            QVERIFY(kept.put(message, nullptr));
            message.controlId = QStringLiteral("0123456789ABCDEFGHJK");
            QVERIFY(kept.put(message, nullptr));
            // Both levels of the optional must hold a value for a waiting message to be there.
            const std::optional<std::optional<lis::Message>> first = kept.firstWaiting(nullptr);
            QVERIFY(first && *first);
            // The first message put is the one refused, as its control ID in the listing shows.
            QVERIFY(kept.refuse((*first)->slot, QStringLiteral("AE: unknown patient"), nullptr));
        }
        run = runTool({QStringLiteral("lis"), QStringLiteral("queue"), QStringLiteral("--outbox"), outbox});
        QCOMPARE(run.exitCode, 0);
        // A header line, then one line per message, with the refused one first.
        QCOMPARE(run.lines().size(), 3);
        const QStringList refused = run.lines().at(1).split(QLatin1Char('\t'));
        QCOMPARE(refused.value(1), QStringLiteral("refused"));
        QCOMPARE(refused.value(3), QStringLiteral("ABCDEFGHJKMNPQRSTVWX"));
        // The tab in the accession comes out as a space, so the columns stay in place.
        QCOMPARE(refused.value(4), QStringLiteral("AC 7"));
        QCOMPARE(refused.value(6), QStringLiteral("AE: unknown patient"));
        QCOMPARE(run.lines().at(2).split(QLatin1Char('\t')).value(1), QStringLiteral("waiting"));
        // The count goes to standard error and the listing to standard output.
        QCOMPARE(run.err, QStringLiteral("2 messages kept (1 waiting, 1 refused).\n"));
    }
};

QTEST_GUILESS_MAIN(TestToolCodes)
#include "tst_tool_codes.moc"
