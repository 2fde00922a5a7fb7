// Results written for spreadsheets and laboratory systems, read back by
// real parsers: Python's csv module, python-hl7, and jsonschema with the
// official FHIR R4 schema.

#include "engine/results/resultsexport.h"
#include "engine/shared/linecodec.h"

#include <QDir>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace resultsexport;

namespace {

// The export day, handed to every export through Options::today. Future-date flags, two-digit
// years and range bounds are judged against it rather than against the clock.
const QDate kToday(2026, 12, 13);

// Fields in file order: system, octal code, organism, odds, share, date,
// accession number, name, specimen, source, four lines of notes.
ResultsRecord record(const QStringList &fields)
{
    // The fields go through as given, in file order. A list shorter than the record's field count
    // is accepted, as some records below show.
    return ResultsRecord::fromFields(fields);
}

// Every character the formats must carry: delimiters of CSV and HL7,
// quotes, leading blanks, accents and other scripts in a UTF-8 line and in
// a Windows-1252 line, a control character, a share below 0.01 %, an
// empty organism, a date that cannot be read, a German decimal comma.
std::vector<ResultsRecord> hostileRecords()
{
    // Four records, used by index throughout. 0 carries CSV and HL7 delimiters, quotes, a
    // formula-like note and a control character. 1 is a Windows-1252 line. 2 has no organism, an
    // unreadable date and a share with a comparator. 3 has a share with a decimal comma and an
    // octal code with leading zeros.
    std::vector<ResultsRecord> records;
    records.push_back(record({QStringLiteral("Q7R"), QStringLiteral("60267307"), QStringLiteral("Escherichia coli"),
                              QStringLiteral("1/21"), QStringLiteral("99.99%"), QStringLiteral("12/12/2026"),
                              QStringLiteral("AC|1001^a~b\\c&d"), QString::fromUtf8("Müller, Zoë — 王小明"),
                              QStringLiteral("Urine, mid-stream"), QStringLiteral("Ward \"5\""),
                              QStringLiteral("=SUM(A1) 1,5 mg"), QStringLiteral("  leading blanks"), QString(),
                              QStringLiteral("ctrl") + QChar(1) + QStringLiteral("char")}));
    // A line as an older program wrote it, in Windows-1252.
    records.push_back(ResultsRecord::fromLine(QByteArray("E20\t5144572\tSalmonella Typhi\t1/1,234\t87.5%\t1/2/26\tB2\t"
                                                         "Ren\xe9 \x80uro \x93quoted\x94\tBlood\tICU\tline one\t\t\t")));
    records.push_back(record({QStringLiteral("Q7R"), QStringLiteral("0"), QString(), QStringLiteral("< 1/100,000,000"),
                              QStringLiteral("< 0.01%"), QStringLiteral("last Tuesday"), QString(), QString()}));
    records.push_back(record({QStringLiteral("Q7R"), QStringLiteral("00000001"), QStringLiteral("Proteus mirabilis"),
                              QStringLiteral("1/3"), QStringLiteral("99,50%"), QStringLiteral("3.4.2025"),
                              QStringLiteral("C-3"), QStringLiteral("Ng"), QStringLiteral("Wound"), QString()}));
    return records;
}

// Today and the creation time are fixed, with a one-hour offset from UTC, so two exports of the
// same records can be compared apart from whatever a test changes.
Options options(Format format)
{
    Options o;
    o.format = format;
    o.today = kToday;
    o.created = QDateTime(QDate(2026, 12, 13), QTime(10, 15, 30), Qt::OffsetFromUTC, 3600);
    return o;
}

} // namespace

class TestResultsExport : public QObject
{
    Q_OBJECT

private:
    // Holds every file handed to the parsers. m_files numbers them export1, export2 and so on, so
    // each call writes a new file.
    QTemporaryDir m_dir;
    int m_files = 0;

    // The file read back by readexport.py; fails the test when the parser
    // refuses it.
    QJsonValue readBack(const QString &kind, const QByteArray &bytes)
    {
        // Writes the bytes, runs readexport.py under python3 with the kind and the path (plus the
        // FHIR schema for fhir), and parses its standard output as JSON. A write failure or a
        // non-zero exit gives a null value, which the callers' toArray and toObject turn into
        // empty results that fail their comparisons.
        const QString path = m_dir.filePath(QStringLiteral("export%1").arg(++m_files));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QJsonValue();
        file.close();
        QStringList arguments{QStringLiteral(CORVALE_READ_EXPORT), kind, path};
        if (kind == QLatin1String("fhir"))
            arguments << QStringLiteral(CORVALE_FHIR_SCHEMA);
        QProcess process;
        process.start(QStringLiteral("/usr/bin/python3"), arguments);
        // Waits at most two minutes for the parser.
        process.waitForFinished(120000);
        const QByteArray out = process.readAllStandardOutput();
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            qWarning().noquote() << kind << "parser refused the export:" << process.readAllStandardError();
            return QJsonValue();
        }
        const QJsonDocument document = QJsonDocument::fromJson(out);
        // HL7 comes back as an array of messages, CSV and FHIR as objects.
        return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    }

private slots:
    // Checks once that the FHIR schema file exists and that python3 can import hl7 and jsonschema.
    // A missing tool then fails here, with its install hint, rather than in every test.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(QFile::exists(QStringLiteral(CORVALE_FHIR_SCHEMA)),
                 "the FHIR R4 schema is missing: scripts/test.sh fetches it (scripts/fetch-validators.sh)");
        QProcess probe;
        probe.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-c"), QStringLiteral("import hl7, jsonschema")});
        QVERIFY(probe.waitForFinished(60000));
        QVERIFY2(probe.exitCode() == 0, "python3-hl7 and python3-jsonschema are needed: scripts/install-deps.sh");
    }

    void csvReadsBackFieldForField()
    {
        const std::vector<ResultsRecord> records = hostileRecords();
        const Outcome outcome = exportRecords(records, options(Format::Csv));
        QVERIFY(outcome.data.startsWith("\xEF\xBB\xBF"));
        const QJsonObject read = readBack(QStringLiteral("csv"), outcome.data).toObject();
        // The reader reports whether rows end in CR LF.
        QVERIFY(read.value(QStringLiteral("crlf")).toBool());
        const QJsonArray rows = read.value(QStringLiteral("rows")).toArray();
        // One header row plus one row per record.
        QCOMPARE(rows.size(), int(records.size()) + 1);

        QStringList header;
        for (const QJsonValue &cell : rows.at(0).toArray())
            header << cell.toString();
        QCOMPARE(header.first(), QStringLiteral("Record"));
        // Columns 1 to ResultsFieldCount carry the review grid's headings without its first, in
        // grid order. Below, fieldOfGridColumn maps each of them back to its field.
        QCOMPARE(header.mid(1, ResultsFieldCount), reviewGridHeadings().mid(1));
        // Three columns follow the fields: the date in ISO form, a flag on that date, and any
        // fields beyond the count.
        QCOMPARE(header.mid(ResultsFieldCount + 1), QStringList({QStringLiteral("ISO Date"), QStringLiteral("Date Flag"),
                                                                 QStringLiteral("Further Fields")}));

        // Each record's date is read day first. Record 1's "1/2/26" becomes day 1 of month 2, with
        // its two-digit year placed in this century, and record 2's words give an empty cell.
        const QStringList expectedIso{QStringLiteral("2026-12-12"), QStringLiteral("2026-02-01"), QString(),
                                      QStringLiteral("2025-04-03")};
        for (int r = 0; r < int(records.size()); ++r) {
            const QJsonArray row = rows.at(r + 1).toArray();
            QCOMPARE(row.size(), header.size());
            // The first column numbers the records from 1, in input order.
            QCOMPARE(row.at(0).toString(), QString::number(r + 1));
            // Every field comes back exactly as the record holds it, delimiters, quotes, leading
            // blanks and the control character included.
            for (int column = 1; column <= ResultsFieldCount; ++column)
                QCOMPARE(row.at(column).toString(), records[size_t(r)].field(fieldOfGridColumn(column)));
            QCOMPARE(row.at(ResultsFieldCount + 1).toString(), expectedIso.at(r));
            // The flag reads "date not readable" exactly where no ISO date could be given, and is
            // empty otherwise.
            QCOMPARE(row.at(ResultsFieldCount + 2).toString(),
                     expectedIso.at(r).isEmpty() ? QStringLiteral("date not readable") : QString());
        }
        // The Windows-1252 line arrives as the characters it holds.
        QCOMPARE(rows.at(2).toArray().at(3).toString(), QString::fromUtf8("René €uro “quoted”"));
    }

    void hl7ParsesIntoSegmentsAndFields()
    {
        const std::vector<ResultsRecord> records = hostileRecords();
        const Outcome outcome = exportRecords(records, options(Format::Hl7));
        // Segments end with CR alone; no line feed appears anywhere in the output.
        QVERIFY(!outcome.data.contains('\n'));
        const QJsonArray messages = readBack(QStringLiteral("hl7"), outcome.data).toArray();
        // One message per record.
        QCOMPARE(messages.size(), int(records.size()));

        QSet<QString> controlIds;
        // Each message comes back as a list of segments, and each segment as a list of fields with
        // the segment name at 0. Segments are grouped by name so they can be looked up.
        for (int m = 0; m < messages.size(); ++m) {
            const ResultsRecord &source = records[size_t(m)];
            QHash<QString, QList<QJsonArray>> segments;
            QStringList names;
            for (const QJsonValue &segment : messages.at(m).toArray()) {
                const QJsonArray fields = segment.toArray();
                names << fields.at(0).toString();
                segments[fields.at(0).toString()] << fields;
            }
            // The number of NTE segments varies per record, so the expected order is built around
            // their count: the five fixed leading segments, then the notes, then five OBX.
            const int notes = names.count(QStringLiteral("NTE"));
            QStringList expectedNames{QStringLiteral("MSH"), QStringLiteral("PID"), QStringLiteral("PV1"),
                                      QStringLiteral("ORC"), QStringLiteral("OBR")};
            for (int n = 0; n < notes; ++n)
                expectedNames << QStringLiteral("NTE");
            for (int n = 0; n < 5; ++n)
                expectedNames << QStringLiteral("OBX");
            QCOMPARE(names, expectedNames);

            const QJsonArray msh = segments[QStringLiteral("MSH")].first();
            // Indices follow python-hl7's numbering of MSH fields: 9 is the message type, 12 the
            // version, 18 the character set and 10 the control id.
            QCOMPARE(msh.at(9).toArray(), QJsonArray({QStringLiteral("ORU"), QStringLiteral("R01"), QStringLiteral("ORU_R01")}));
            QCOMPARE(msh.at(12).toString(), QStringLiteral("2.5.1"));
            QCOMPARE(msh.at(18).toString(), QStringLiteral("UNICODE UTF-8"));
            controlIds.insert(msh.at(10).toString());

            // PID-5 carries the name and PV1-3 the source, each unescaped by the parser back to
            // the record's text.
            QCOMPARE(segments[QStringLiteral("PID")].first().at(5).toString(), source.field(NameField));
            QCOMPARE(segments[QStringLiteral("PV1")].first().at(3).toString(), source.field(SourceField));
            const QJsonArray obr = segments[QStringLiteral("OBR")].first();
            // The specimen number is the order number in both OBR-2 and ORC-2.
            QCOMPARE(obr.at(2).toString(), source.field(SpecNumField));
            QCOMPARE(segments[QStringLiteral("ORC")].first().at(2).toString(), source.field(SpecNumField));
            // OBR-15 holds the specimen as its second component, with the first left empty.
            if (!source.field(SpecimenField).isEmpty())
                QCOMPARE(obr.at(15).toArray(), QJsonArray({QString(), source.field(SpecimenField)}));

            QStringList noteTexts;
            for (const QJsonArray &nte : segments.value(QStringLiteral("NTE")))
                noteTexts << nte.at(3).toString();
            QStringList expectedNotes;
            // Record 2's unreadable date is sent as the first note, with the text as recorded.
            // Notes lines that are blank after trimming give no NTE.
            if (m == 2)
                expectedNotes << QStringLiteral("Date as recorded, not readable as a date: last Tuesday");
            for (int field = NotesLine1Field; field <= NotesLine4Field; ++field) {
                if (!source.field(field).trimmed().isEmpty())
                    expectedNotes << source.field(field);
            }
            QCOMPARE(noteTexts, expectedNotes);

            // OBX order: organism, odds, share, system id, octal code. The organism goes as a
            // coded value with an empty code; the others go as text.
            const QList<QJsonArray> obx = segments.value(QStringLiteral("OBX"));
            if (!source.field(PreferredOrganismIdField).isEmpty())
                QCOMPARE(obx.at(0).at(5).toArray(), QJsonArray({QString(), source.field(PreferredOrganismIdField)}));
            QCOMPARE(obx.at(1).at(5).toString(), source.field(ProbabilityField));
            QCOMPARE(obx.at(3).at(5).toString(), source.field(SysIdField));
            QCOMPARE(obx.at(4).at(5).toString(), source.field(OctIndexField));
        }
        // Every message has a control id of its own.
        QCOMPARE(controlIds.size(), messages.size());

        // Dates, and the share as a number (NM) or with its comparator (SN).
        auto field = [&](int message, const QString &segment, int index, int number) {
            // Returns field number number of the index-th segment named segment in message number
            // message.
            QList<QJsonArray> found;
            for (const QJsonValue &s : messages.at(message).toArray()) {
                if (s.toArray().at(0).toString() == segment)
                    found << s.toArray();
            }
            return found.at(index).at(number);
        };
        // OBR-7 carries the date as YYYYMMDD, and is empty where the date cannot be read.
        QCOMPARE(field(0, QStringLiteral("OBR"), 0, 7).toString(), QStringLiteral("20261212"));
        QCOMPARE(field(1, QStringLiteral("OBR"), 0, 7).toString(), QStringLiteral("20260201"));
        QCOMPARE(field(2, QStringLiteral("OBR"), 0, 7).toString(), QString());
        // "99.99%" gives type NM and the bare number. "< 0.01%" gives SN, with the comparator and
        // the number as separate components. The decimal comma of "99,50%" becomes a point.
        QCOMPARE(field(0, QStringLiteral("OBX"), 2, 2).toString(), QStringLiteral("NM"));
        QCOMPARE(field(0, QStringLiteral("OBX"), 2, 5).toString(), QStringLiteral("99.99"));
        QCOMPARE(field(2, QStringLiteral("OBX"), 2, 2).toString(), QStringLiteral("SN"));
        QCOMPARE(field(2, QStringLiteral("OBX"), 2, 5).toArray(), QJsonArray({QStringLiteral("<"), QStringLiteral("0.01")}));
        QCOMPARE(field(3, QStringLiteral("OBX"), 2, 5).toString(), QStringLiteral("99.50"));
    }

    // The grid shows a line's first 1000 characters and fourteen fields; an
    // export carries the whole line.
    void overlongRecordsExportWhole()
    {
        // 1500 n's followed by END: longer than the grid's 1000 characters, so only an export that
        // carries the whole line reaches the END.
        const QString longNote = QString(1500, QLatin1Char('n')) + QStringLiteral("END");
        QByteArray line = "Q7R\t1\tEscherichia coli\t1/21\t99.99%\t1/2/2026\tAC9\tLong\tUrine\tWard\t";
        line += longNote.toLatin1() + "\t\t\t\tfifteenth\tsixteenth";
        const std::vector<ResultsRecord> records{ResultsRecord::fromLine(line)};
        QVERIFY(records[0].isOverlong());

        const QJsonArray rows = readBack(QStringLiteral("csv"), exportRecords(records, options(Format::Csv)).data)
                                    .toObject().value(QStringLiteral("rows")).toArray();
        const QJsonArray row = rows.at(1).toArray();
        QCOMPARE(row.at(gridColumnOfField(NotesLine1Field)).toString(), longNote);
        // The last column holds the fields beyond the count, joined back with their tab.
        QCOMPARE(row.last().toString(), QStringLiteral("fifteenth\tsixteenth"));

        const QByteArray hl7 = exportRecords(records, options(Format::Hl7)).data;
        QVERIFY(hl7.contains(longNote.toLatin1()));
        // HL7 carries each extra field as an NTE note with its own wording; the note for the
        // sixteenth field is number 3.
        QVERIFY(hl7.contains("NTE|3|L|Further field of the record: sixteenth\r"));

        const QJsonObject bundle = readBack(QStringLiteral("fhir"), exportRecords(records, options(Format::Fhir)).data).toObject();
        const QJsonArray notes = bundle.value(QStringLiteral("entry")).toArray().at(1).toObject()
                                     .value(QStringLiteral("resource")).toObject().value(QStringLiteral("note")).toArray();
        // Entry 1 is the observation. It has three notes: the long notes line, then one for each
        // further field. The empty notes lines give none.
        QCOMPARE(notes.size(), 3);
        QCOMPARE(notes.at(0).toObject().value(QStringLiteral("text")).toString(), longNote);
    }

    void hl7Escapes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain") << QStringLiteral("Ward 5") << QStringLiteral("Ward 5");
        QTest::newRow("delimiters") << QStringLiteral("a|b^c~d&e") << QStringLiteral("a\\F\\b\\S\\c\\R\\d\\T\\e");
        QTest::newRow("escape character first") << QStringLiteral("\\F\\") << QStringLiteral("\\E\\F\\E\\");
        // Control characters go as \X, their two hex digits and a closing backslash. Characters
        // outside ASCII stay as they are.
        QTest::newRow("control characters") << QStringLiteral("a") + QChar(1) + QChar(0x1c) + QChar(0x7f)
                                            << QStringLiteral("a\\X01\\\\X1C\\\\X7F\\");
        QTest::newRow("accents stay") << QString::fromUtf8("Zoë 王") << QString::fromUtf8("Zoë 王");
    }

    void hl7Escapes()
    {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(hl7Escaped(text), escaped);
    }

    void fhirBundleValidates()
    {
        const std::vector<ResultsRecord> records = hostileRecords();
        const Outcome outcome = exportRecords(records, options(Format::Fhir));
        const QJsonObject bundle = readBack(QStringLiteral("fhir"), outcome.data).toObject();
        QCOMPARE(bundle.value(QStringLiteral("resourceType")).toString(), QStringLiteral("Bundle"));
        QCOMPARE(bundle.value(QStringLiteral("type")).toString(), QStringLiteral("collection"));
        const QJsonArray entries = bundle.value(QStringLiteral("entry")).toArray();
        // Each record gives three entries in a fixed order (DiagnosticReport, Observation,
        // Specimen), which the indices 3r, 3r+1 and 3r+2 below rely on.
        QCOMPARE(entries.size(), 3 * int(records.size()));

        // Collected across all records to show that no two entries share a fullUrl.
        QSet<QString> fullUrls;
        for (int r = 0; r < int(records.size()); ++r) {
            const ResultsRecord &source = records[size_t(r)];
            const QJsonObject report = entries.at(3 * r).toObject().value(QStringLiteral("resource")).toObject();
            const QJsonObject observation =
                entries.at(3 * r + 1).toObject().value(QStringLiteral("resource")).toObject();
            const QJsonObject specimen = entries.at(3 * r + 2).toObject().value(QStringLiteral("resource")).toObject();
            for (int e = 0; e < 3; ++e)
                fullUrls.insert(entries.at(3 * r + e).toObject().value(QStringLiteral("fullUrl")).toString());
            QCOMPARE(report.value(QStringLiteral("resourceType")).toString(), QStringLiteral("DiagnosticReport"));
            QCOMPARE(observation.value(QStringLiteral("resourceType")).toString(), QStringLiteral("Observation"));
            QCOMPARE(specimen.value(QStringLiteral("resourceType")).toString(), QStringLiteral("Specimen"));
            // Each reference points at an entry of the same record.
            QCOMPARE(report.value(QStringLiteral("result")).toArray().at(0).toObject().value(QStringLiteral("reference")).toString(),
                     entries.at(3 * r + 1).toObject().value(QStringLiteral("fullUrl")).toString());
            // The observation's specimen reference names the specimen entry of the same record.
            QCOMPARE(observation.value(QStringLiteral("specimen")).toObject().value(QStringLiteral("reference")).toString(),
                     entries.at(3 * r + 2).toObject().value(QStringLiteral("fullUrl")).toString());

            // With no organism, the observation carries dataAbsentReason instead of a value.
            const QString organism = source.field(PreferredOrganismIdField);
            if (organism.isEmpty())
                QVERIFY(observation.contains(QStringLiteral("dataAbsentReason")));
            else
                QCOMPARE(observation.value(QStringLiteral("valueCodeableConcept")).toObject().value(QStringLiteral("text")).toString(),
                         organism);
            if (!source.field(NameField).isEmpty())
                QCOMPARE(report.value(QStringLiteral("subject")).toObject().value(QStringLiteral("display")).toString(),
                         source.field(NameField));
            // The date as the record wrote it is kept; an unreadable one
            // gives no effective date.
            QCOMPARE(report.value(QStringLiteral("extension")).toArray().at(0).toObject().value(QStringLiteral("valueString")).toString(),
                     source.field(DateField));
            // Only record 2, whose date is words, has no effectiveDateTime.
            QCOMPARE(report.contains(QStringLiteral("effectiveDateTime")), r != 2);
        }
        QCOMPARE(fullUrls.size(), entries.size());

        // The share as a quantity, with its comparator where it has one.
        auto share = [&](int r) {
            // Returns the valueQuantity of the component whose code text is "Identification
            // percentage", or an empty object if no component has it.
            const QJsonObject observation = entries.at(3 * r + 1).toObject().value(QStringLiteral("resource")).toObject();
            for (const QJsonValue &c : observation.value(QStringLiteral("component")).toArray()) {
                if (c.toObject().value(QStringLiteral("code")).toObject().value(QStringLiteral("text")).toString()
                    == QLatin1String("Identification percentage"))
                    return c.toObject().value(QStringLiteral("valueQuantity")).toObject();
            }
            return QJsonObject();
        };
        QCOMPARE(share(0).value(QStringLiteral("value")).toDouble(), 99.99);
        QCOMPARE(share(2).value(QStringLiteral("comparator")).toString(), QStringLiteral("<"));
        // The decimal comma is read as a point, giving 99.5.
        QCOMPARE(share(3).value(QStringLiteral("value")).toDouble(), 99.5);
    }

    void emptyExportsStayValid_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("csv") << int(Format::Csv);
        QTest::newRow("hl7") << int(Format::Hl7);
        QTest::newRow("fhir") << int(Format::Fhir);
    }

    // A results file with no record, or a range that holds none.
    void emptyExportsStayValid()
    {
        QFETCH(int, format);
        const Outcome outcome = exportRecords({}, options(Format(format)));
        QCOMPARE(outcome.exported, 0);
        // HL7 with no records is empty. CSV and FHIR still give something their parsers accept.
        if (Format(format) == Format::Hl7)
            QVERIFY(outcome.data.isEmpty());
        else
            QVERIFY(!readBack(formatName(Format(format)), outcome.data).isNull());
    }

    void dateRange_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QList<int>>("exported");
        QTest::addColumn<int>("outside");
        QTest::addColumn<int>("unreadable");
        // Records: 1 on 12/12/2026, 2 on 1/2/26, 3 undated ("last
        // Tuesday"), 4 on 3.4.2025.
        QTest::newRow("no range") << QString() << QString() << QList<int>{1, 2, 3, 4} << 0 << 1;
        // Record numbers as in the comment above. A bound at the start of record 1's year drops
        // record 4, dated the year before. The inclusive "to" bound keeps record 2, dated on that
        // very day, and drops record 1. Record 3 is in every list and in every unreadable count.
        QTest::newRow("from") << QStringLiteral("1/1/2026") << QString() << QList<int>{1, 2, 3} << 1 << 1;
        QTest::newRow("to, inclusive") << QString() << QStringLiteral("2026-02-01") << QList<int>{2, 3, 4} << 1 << 1;
        QTest::newRow("one day") << QStringLiteral("12/12/2026") << QStringLiteral("12/12/2026") << QList<int>{1, 3} << 2 << 1;
        QTest::newRow("none in range") << QStringLiteral("1/1/2000") << QStringLiteral("31/12/2000") << QList<int>{3} << 3 << 1;
    }

    // Records outside the range are left out and counted; a record whose
    // date cannot be read is always written.
    void dateRange()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QList<int>, exported);
        QFETCH(int, outside);
        QFETCH(int, unreadable);
        Options o = options(Format::Csv);
        // Bounds are read like record dates, against kToday with '/' as the separator. An empty
        // string leaves the bound unset.
        if (!from.isEmpty())
            o.from = readRangeBound(from, kToday, QLatin1Char('/'), nullptr);
        if (!to.isEmpty())
            o.to = readRangeBound(to, kToday, QLatin1Char('/'), nullptr);
        const Outcome outcome = exportRecords(hostileRecords(), o);
        // records counts every input record, whether it was written or not.
        QCOMPARE(outcome.records, 4);
        QCOMPARE(outcome.exported, exported.size());
        QCOMPARE(outcome.outsideRange, outside);
        QCOMPARE(outcome.unreadableDates, unreadable);
        const QJsonArray rows = readBack(QStringLiteral("csv"), outcome.data).toObject().value(QStringLiteral("rows")).toArray();
        QList<int> numbers;
        // Column 0 keeps each record's input number, so a filtered export lists 2, 3, 4 rather
        // than renumbering from 1.
        for (int r = 1; r < rows.size(); ++r)
            numbers << rows.at(r).toArray().at(0).toString().toInt();
        QCOMPARE(numbers, exported);
    }

    void rangeBounds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("expected");
        // Read as a record's dates are: day first.
        QTest::newRow("as records write it") << QStringLiteral("1/2/2026") << QDate(2026, 2, 1);
        QTest::newRow("ISO") << QStringLiteral("2026-02-01") << QDate(2026, 2, 1);
        QTest::newRow("two-digit year, dots") << QStringLiteral("01.02.26") << QDate(2026, 2, 1);
        // Read as records are: in this century, never moved back.
        QTest::newRow("two-digit year after today") << QStringLiteral("1/2/40") << QDate(2040, 2, 1);
        // A full year is taken as written, even when it is after the export day.
        QTest::newRow("full year after today") << QStringLiteral("31/12/2027") << QDate(2027, 12, 31);
        QTest::newRow("full year, dots") << QStringLiteral("1.2.2030") << QDate(2030, 2, 1);
        // Month 2 has no day 31, so the result is no date and an error.
        QTest::newRow("no such day") << QStringLiteral("31/2/2026") << QDate();
        QTest::newRow("ISO, no such month") << QStringLiteral("2026-13-01") << QDate();
        QTest::newRow("words") << QStringLiteral("yesterday") << QDate();
        QTest::newRow("empty") << QString() << QDate();
    }

    void rangeBounds()
    {
        QFETCH(QString, text);
        QFETCH(QDate, expected);
        QString error;
        // Any error message is written into error. The returned optional holds no date when the
        // text is not one.
        const std::optional<QDate> date = readRangeBound(text, kToday, QLatin1Char('/'), &error);
        QCOMPARE(date.value_or(QDate()), expected);
        // There is an error exactly when no date comes back, and it quotes the text as given.
        QCOMPARE(error.isEmpty(), expected.isValid());
        if (!expected.isValid())
            QVERIFY(error.contains(QLatin1Char('"') + text + QLatin1Char('"')));
    }

    // The organism's SNOMED CT code from the data folder, beside its text;
    // the LOINC code of the observation with the local one; an organism
    // the folder gives no code goes as text alone.
    void codesGoWithTheOrganism()
    {
        QTemporaryDir data;
        QFile codesFile(QDir(data.path()).filePath(QStringLiteral("CodesQ7R.cvw")));
        QVERIFY(codesFile.open(QIODevice::WriteOnly));
        // A comment line, then one code and organism per line, tab separated. Of the hostile
        // records only record 0's organism is listed, so coded is 1.
        codesFile.write("# codes\n112283007\tEscherichia coli\n56415008\tKlebsiella pneumoniae\n");
        codesFile.close();
        // Reads the codes from the data folder; the export looks organisms up in this book through
        // Options::codes.
        organismcodes::CodeBook codes(data.path());
        const std::vector<ResultsRecord> records = hostileRecords();
        Options o = options(Format::Hl7);
        o.codes = &codes;
        Outcome outcome = exportRecords(records, o);
        QCOMPARE(outcome.coded, 1);
        const QJsonArray messages = readBack(QStringLiteral("hl7"), outcome.data).toArray();
        auto firstObx = [&](int m) {
            for (const QJsonValue &segment : messages.at(m).toArray()) {
                if (segment.toArray().at(0).toString() == QLatin1String("OBX"))
                    return segment.toArray();
            }
            return QJsonArray();
        };
        // OBX-3 pairs the LOINC code of the observation with the local code in the second triple.
        QCOMPARE(firstObx(0).at(3).toArray(),
                 QJsonArray({"42803-7", "Bacteria identified in Isolate", "LN", "ORGANISM", "Organism identified", "L"}));
        // A coded organism goes as code, text and the SCT coding system.
        QCOMPARE(firstObx(0).at(5).toArray(), QJsonArray({"112283007", "Escherichia coli", "SCT"}));
        // Record 3's organism has no code, so it goes with the code empty and its text.
        QCOMPARE(firstObx(3).at(5).toArray(), QJsonArray({QString(), "Proteus mirabilis"}));

        o.format = Format::Fhir;
        outcome = exportRecords(records, o);
        const QJsonArray entries = readBack(QStringLiteral("fhir"), outcome.data).toObject().value(QStringLiteral("entry")).toArray();
        const QJsonObject observation = entries.at(1).toObject().value(QStringLiteral("resource")).toObject();
        const QJsonObject value = observation.value(QStringLiteral("valueCodeableConcept")).toObject();
        // In FHIR the same code goes in the first coding of valueCodeableConcept.
        QCOMPARE(value.value(QStringLiteral("coding")).toArray().at(0).toObject().value(QStringLiteral("system")).toString(),
                 QStringLiteral("http://snomed.info/sct"));
        QCOMPARE(value.value(QStringLiteral("coding")).toArray().at(0).toObject().value(QStringLiteral("code")).toString(),
                 QStringLiteral("112283007"));
        const QJsonArray code = observation.value(QStringLiteral("code")).toObject().value(QStringLiteral("coding")).toArray();
        QCOMPARE(code.at(0).toObject().value(QStringLiteral("code")).toString(), QStringLiteral("42803-7"));
        QCOMPARE(code.at(1).toObject().value(QStringLiteral("code")).toString(), QStringLiteral("ORGANISM"));
        // Entry 10 is record 3's observation (3 × 3 + 1). Its organism has no code, so it carries
        // text only and no coding.
        const QJsonObject uncoded = entries.at(10).toObject().value(QStringLiteral("resource")).toObject();
        QVERIFY(!uncoded.value(QStringLiteral("valueCodeableConcept")).toObject().contains(QStringLiteral("coding")));
    }

    // Exported again, later, the same records give the same ids: MSH-10
    // (at most 20 characters, one per message, also for equal lines) and
    // the resources' identifiers and full URLs.
    void sameRecordsSameIds()
    {
        std::vector<ResultsRecord> records = hostileRecords();
        // Five records now, the last equal to the first; it must still get ids of its own.
        records.push_back(records.front()); // an equal line: a record of its own
        Options first = options(Format::Hl7);
        Options later = first;
        // Three days later. The creation time must not feed into any id, and the output size stays
        // the same.
        later.created = later.created.addDays(3);
        QCOMPARE(exportRecords(records, first).data.size(), exportRecords(records, later).data.size());
        auto controlIds = [&](const Options &o) {
            QStringList ids;
            for (const QJsonValue &message : readBack(QStringLiteral("hl7"), exportRecords(records, o).data).toArray())
                ids << message.toArray().at(0).toArray().at(10).toString();
            return ids;
        };
        const QStringList ids = controlIds(first);
        QCOMPARE(controlIds(later), ids);
        // The ids are equal between the two exports, distinct across the five messages, and each
        // exactly 20 characters long.
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
        for (const QString &id : ids)
            QVERIFY2(id.size() == 20, qPrintable(id));

        first.format = later.format = Format::Fhir;
        // Collects each entry's fullUrl and first identifier value, in entry order.
        auto identities = [&](const Options &o) {
            QStringList found;
            const QJsonObject bundle = readBack(QStringLiteral("fhir"), exportRecords(records, o).data).toObject();
            for (const QJsonValue &entry : bundle.value(QStringLiteral("entry")).toArray()) {
                const QJsonObject resource = entry.toObject().value(QStringLiteral("resource")).toObject();
                found << entry.toObject().value(QStringLiteral("fullUrl")).toString()
                      << resource.value(QStringLiteral("identifier")).toArray().at(0).toObject().value(QStringLiteral("value")).toString();
            }
            return found;
        };
        const QStringList resources = identities(first);
        QCOMPARE(identities(later), resources);
        // The set of collected values has as many members as there are entries, which is half the
        // list, since each entry adds two values.
        QCOMPARE(QSet<QString>(resources.begin(), resources.end()).size(), resources.size() / 2);
    }

    void statuses_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("observation");
        QTest::addColumn<QString>("fhir");
        QTest::newRow("final") << int(ResultStatus::Final) << "F" << "F" << "final";
        QTest::newRow("corrected") << int(ResultStatus::Corrected) << "C" << "C" << "corrected";
        // A withdrawn version goes as a corrected report holding withdrawn observations; FHIR
        // marks both entered-in-error.
        QTest::newRow("withdrawn") << int(ResultStatus::Withdrawn) << "C" << "W" << "entered-in-error";
    }

    // A version's status in OBR-25 and each OBX-11, and in the FHIR
    // resources, which a transaction bundle updates by identifier.
    void statuses()
    {
        QFETCH(int, status);
        QFETCH(QString, report);
        QFETCH(QString, observation);
        QFETCH(QString, fhir);
        // Record 0 alone, with one version given for it.
        const std::vector<ResultsRecord> records{hostileRecords().front()};
        Options o = options(Format::Hl7);
        // The version's identity goes in OBR-3, and its version string gives MSH-10 through
        // messageControlId.
        o.versions = {RecordVersion{QStringLiteral("0b5c8e64-2d1a-4f7e-9a3b-5c6d7e8f9a01"),
                                    QStringLiteral("7f6e5d4c-3b2a-4190-8f7e-6d5c4b3a2910"), ResultStatus(status)}};
        const QJsonArray segments = readBack(QStringLiteral("hl7"), exportRecords(records, o).data).toArray().at(0).toArray();
        for (const QJsonValue &segment : segments) {
            const QJsonArray fields = segment.toArray();
            if (fields.at(0).toString() == QLatin1String("OBR")) {
                QCOMPARE(fields.at(25).toString(), report);
                QCOMPARE(fields.at(3).toArray().at(0).toString(), o.versions[0].identity);
            }
            if (fields.at(0).toString() == QLatin1String("OBX"))
                QCOMPARE(fields.at(11).toString(), observation);
            if (fields.at(0).toString() == QLatin1String("MSH"))
                QCOMPARE(fields.at(10).toString(), messageControlId(o.versions[0].version));
        }
        o.format = Format::Fhir;
        // A transaction bundle updates resources by identifier: every entry gets a PUT whose URL
        // searches that resource type by its identifier.
        o.bundle = FhirBundle::Transaction;
        const QJsonObject bundle = readBack(QStringLiteral("fhir"), exportRecords(records, o).data).toObject();
        QCOMPARE(bundle.value(QStringLiteral("type")).toString(), QStringLiteral("transaction"));
        const QJsonArray entries = bundle.value(QStringLiteral("entry")).toArray();
        // The first two entries, the report and the observation, carry the status.
        for (int e = 0; e < 2; ++e)
            QCOMPARE(entries.at(e).toObject().value(QStringLiteral("resource")).toObject().value(QStringLiteral("status")).toString(), fhir);
        for (const QJsonValue &entry : entries) {
            const QJsonObject request = entry.toObject().value(QStringLiteral("request")).toObject();
            const QJsonObject resource = entry.toObject().value(QStringLiteral("resource")).toObject();
            QCOMPARE(request.value(QStringLiteral("method")).toString(), QStringLiteral("PUT"));
            QCOMPARE(request.value(QStringLiteral("url")).toString(),
                     resource.value(QStringLiteral("resourceType")).toString() + QStringLiteral("?identifier=urn:ietf:rfc:3986|")
                         + resource.value(QStringLiteral("identifier")).toArray().at(0).toObject().value(QStringLiteral("value")).toString());
        }
    }

    void awkwardCharactersInFhir_data()
    {
        QTest::addColumn<QString>("character");
        QTest::newRow("no-break space") << QString(QChar(0x00A0));
        QTest::newRow("ideographic space") << QString(QChar(0x3000));
        QTest::newRow("line separator") << QString(QChar(0x2028));
        QTest::newRow("paragraph separator") << QString(QChar(0x2029));
        QTest::newRow("vertical tab") << QString(QChar(0x000B));
        QTest::newRow("form feed") << QString(QChar(0x000C));
        QTest::newRow("unit separator") << QString(QChar(0x001F));
        QTest::newRow("next line") << QString(QChar(0x0085));
        QTest::newRow("byte order mark") << QString(QChar(0xFEFF));
        QTest::newRow("start of heading") << QString(QChar(0x0001));
    }

    // Each character the R4 schema's string pattern refuses, in every
    // text field and alone in one: the bundle validates, the character
    // goes as a space and is counted; HL7 and CSV carry it unchanged.
    void awkwardCharactersInFhir()
    {
        QFETCH(QString, character);
        QStringList fields{QStringLiteral("Q7R"), QStringLiteral("1") + character, QStringLiteral("E.") + character + QStringLiteral("coli"),
                           QStringLiteral("1/3") + character, QStringLiteral("50%"), QStringLiteral("12/12/2026"),
                           QStringLiteral("AC") + character + QStringLiteral("1"), character,
                           QStringLiteral("Urine") + character, character + QStringLiteral("Ward"),
                           QStringLiteral("note") + character + QStringLiteral("end"), character, QString(), QString()};
        // encodeNew turns the tab-joined fields into a line, and expected counts the character's
        // UTF-8 form in that line.
        const std::vector<ResultsRecord> records{ResultsRecord::fromLine(linecodec::encodeNew(fields.join(QLatin1Char('\t'))))};
        const int expected = int(records[0].line().count(character.toUtf8()));
        Options o = options(Format::Fhir);
        const Outcome outcome = exportRecords(records, o);
        QVERIFY(!readBack(QStringLiteral("fhir"), outcome.data).isNull());
        QVERIFY(outcome.replacedCharacters >= expected - 2); // the name and a notes line of it alone are left out
        // Whatever the character, at least one replacement is counted.
        QVERIFY(outcome.replacedCharacters > 0);
        // fhirText puts one space in the character's place; passing nullptr takes no count.
        const QString fit = fhirText(QStringLiteral("a") + character + QStringLiteral("b"), nullptr);
        QCOMPARE(fit, QStringLiteral("a b"));
        // The CSV keeps the character's bytes unchanged.
        QVERIFY(exportRecords(records, options(Format::Csv)).data.contains(character.toUtf8()));
    }

    // A record dated after the export day keeps its year everywhere, is
    // flagged, and a range counts it by that year.
    void futureDateKeepsItsYear()
    {
        // One record is dated the day after the export day, the other has a two-digit year after
        // the export year. Both keep their year and both are flagged.
        const std::vector<ResultsRecord> records{
            record({"Q7R", "1", "Escherichia coli", "1/3", "50%", "14/12/2026", "F1"}),
            record({"Q7R", "1", "Escherichia coli", "1/3", "50%", "1/1/27", "F2"})};
        Options o = options(Format::Hl7);
        Outcome outcome = exportRecords(records, o);
        QCOMPARE(outcome.futureDates, 2);
        QVERIFY(outcome.data.contains("|20261214|"));
        QVERIFY(outcome.data.contains("|20270101|"));
        // No date has been moved back a century.
        QVERIFY(!outcome.data.contains("|1926"));
        // The full-year date gets an NTE saying it was sent as recorded.
        QVERIFY(outcome.data.contains("NTE|1|L|Date after the day of sending, sent as recorded: 14/12/2026\r"));
        o.format = Format::Csv;
        const QJsonArray rows = readBack(QStringLiteral("csv"), exportRecords(records, o).data).toObject().value(QStringLiteral("rows")).toArray();
        QCOMPARE(rows.at(1).toArray().at(ResultsFieldCount + 1).toString(), QStringLiteral("2026-12-14"));
        // The CSV flag marks the date as after the export day.
        QCOMPARE(rows.at(1).toArray().at(ResultsFieldCount + 2).toString(), QStringLiteral("after the export day"));
        o.from = QDate(2026, 12, 14);
        o.to = QDate(2026, 12, 31);
        outcome = exportRecords(records, o);
        // A range from the day after the export day to the end of that year holds only the first
        // record, since the second falls in the next year.
        QCOMPARE(outcome.exported, 1);
        o.from = QDate(1926, 1, 1);
        o.to = QDate(1927, 12, 31);
        // A range a century earlier holds neither record, so neither was read into that century.
        QCOMPARE(exportRecords(records, o).exported, 0);
        o.format = Format::Fhir;
        o.from.reset();
        o.to.reset();
        // FHIR gives the future date, unchanged, as the effective date.
        const QJsonObject bundle = readBack(QStringLiteral("fhir"), exportRecords(records, o).data).toObject();
        QCOMPARE(bundle.value(QStringLiteral("entry")).toArray().at(0).toObject().value(QStringLiteral("resource")).toObject()
                     .value(QStringLiteral("effectiveDateTime")).toString(),
                 QStringLiteral("2026-12-14"));
    }

    void spreadsheetText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cell");
        // The cell is wrapped as a formula that returns the text, so leading zeros survive.
        QTest::newRow("octal code") << "0123" << "=\"0123\"";
        // Quotes inside are doubled.
        QTest::newRow("quotes") << "say \"hi\"" << "=\"say \"\"hi\"\"\"";
        QTest::newRow("formula") << "=SUM(A1)" << "=\"=SUM(A1)\"";
        QTest::newRow("empty") << "" << "";
        // 300 characters are split into a 255-character string and the 45 left over, joined with
        // &.
        QTest::newRow("300 characters") << QString(300, QLatin1Char('x'))
                                        << "=\"" + QString(255, QLatin1Char('x')) + "\"&\"" + QString(45, QLatin1Char('x')) + "\"";
        // Text too long for a formula becomes the text with a leading apostrophe instead.
        QTest::newRow("longer than a formula") << "=" + QString(9000, QLatin1Char('x')) << "'=" + QString(9000, QLatin1Char('x'));
    }

    void spreadsheetText()
    {
        QFETCH(QString, text);
        QFETCH(QString, cell);
        QCOMPARE(resultsexport::spreadsheetText(text), cell);
    }

    // The spreadsheet CSV opened by LibreOffice (as a user's double click
    // does, its default import) and saved back as CSV: every cell of a
    // record is still its text, and no formula of a note has run.
    void spreadsheetCsvStaysTextInLibreOffice()
    {
        // Values that a spreadsheet would otherwise read as numbers, booleans, dates, times or
        // formulas, plus a 300-character note that needs the split form.
        const std::vector<ResultsRecord> records{
            record({"Q7R", "0123", "Escherichia coli", "1/3", "99.5%", "1/2/2026", "007", "TRUE", "1E5", "-5",
                    "=SUM(1;2)", "@cmd", "+1", "12:30"}),
            record({"Q7R", "00000001", "Proteus mirabilis", "1/1,234", "0,5%", "14/12/2026", "1-2", "Ng", "Mar 5",
                    "3.4.2025", QString(300, QLatin1Char('7')), "\"quoted\"", "", ""})};
        const Outcome outcome = exportRecords(records, options(Format::CsvSpreadsheet));
        const QString in = m_dir.filePath(QStringLiteral("sheet.csv"));
        QFile file(in);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(outcome.data);
        file.close();
        const QString outDir = m_dir.filePath(QStringLiteral("converted"));
        QProcess soffice;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // HOME points into the temporary folder, so what soffice writes under HOME lands there.
        environment.insert(QStringLiteral("HOME"), m_dir.filePath(QStringLiteral("office-home")));
        soffice.setProcessEnvironment(environment);
        // Converts without a window to CSV with the filter options given, writing sheet.csv into
        // outDir.
        soffice.start(QStringLiteral("soffice"),
                      {QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                       QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1"), QStringLiteral("--outdir"), outDir, in});
        QVERIFY2(soffice.waitForStarted(30000), "LibreOffice (soffice) is needed: scripts/install-deps.sh");
        QVERIFY(soffice.waitForFinished(180000));
        QFile converted(QDir(outDir).filePath(QStringLiteral("sheet.csv")));
        QVERIFY2(converted.open(QIODevice::ReadOnly), qPrintable(soffice.readAllStandardError()));
        QByteArray bytes = converted.readAll();
        // If the converted file lacks the leading bytes an export starts with, adds them before
        // the CSV reader takes it.
        if (!bytes.startsWith("\xEF\xBB\xBF"))
            bytes.prepend("\xEF\xBB\xBF");
        const QJsonArray rows = readBack(QStringLiteral("csv"), bytes).toObject().value(QStringLiteral("rows")).toArray();
        // The header and the two records, nothing more.
        QCOMPARE(rows.size(), 3);
        for (int r = 0; r < 2; ++r) {
            const QJsonArray row = rows.at(r + 1).toArray();
            // Each grid column after the number must read back as the record's field text, so no
            // cell was turned into a number or a formula's result.
            for (int column = 1; column <= ResultsFieldCount; ++column)
                QCOMPARE(row.at(column).toString(), records[size_t(r)].field(fieldOfGridColumn(column)));
        }
    }
};

QTEST_GUILESS_MAIN(TestResultsExport)
#include "tst_resultsexport.moc"
