// corvale-tool archive, run as a laboratory's quality manager runs it, on
// the SQLite archive of a working folder and on a PostgreSQL server that
// the test starts itself.

#include "archivefixture.h"
#include "fixtures.h"
#include "privatepostgres.h"
#include "toolrunner.h"

#include "engine/archive/archivequeue.h"
#include "engine/archive/archivestore.h"
#include "engine/archive/archivewriter.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace archive;

namespace {

// Four records: a Windows-1252 line, two equal lines (two identifications
// of the same strip), and one with a fifteenth field.
const QByteArray kResults =
    "Q7R\t60267307\tEscherichia coli\t1/21\t99.99%\t12/12/2025\tAC1\tRen\xe9, Anna\tUrine\tWard 5\t\t\t\t\r\n"
    "Q3R\t0140\tProteus mirabilis\t1/3\t87.50%\t13/12/2025\tAC2\tSmith, Jo\tBlood\t\t\t\t\t\r\n"
    "Q3R\t0140\tProteus mirabilis\t1/3\t87.50%\t13/12/2025\tAC2\tSmith, Jo\tBlood\t\t\t\t\t\r\n"
    "Q7R\t11111111\tKlebsiella oxytoca\t1/40\t60.00%\t14/12/2025\tac3\tSMITHERS, Al\tWound\t\tfirst\t\t\t\textra\r\n";

// Thin wrapper over fixtures::writeText that writes the bytes as given; kResults keeps its CRLF
// ends and its Windows-1252 byte.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    return fixtures::writeText(path, bytes);
}

// The values of one column of search's TSV, the header row left out.
QStringList column(const ToolRun &run, const QString &heading)
{
    const QStringList lines = run.lines();
    if (lines.isEmpty())
        return {};
    // The heading's position in the first row; when the heading is absent indexOf gives -1 and
    // value(-1) gives an empty string for every row.
    const int index = int(lines.first().split(QLatin1Char('\t')).indexOf(heading));
    QStringList values;
    for (const QString &line : lines.mid(1))
        values << line.split(QLatin1Char('\t')).value(index);
    return values;
}

// The tool with every warning of the toolkit made fatal: a remark its
// message handler would keep off the error output (a statement a database
// driver could not free) still fails the test.
ToolRun runToolStrictly(const QStringList &arguments, const QString &runtimeDir)
{
    // With QT_FATAL_WARNINGS set, any warning aborts the tool, so the run fails where a plain
    // runTool run would pass.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_FATAL_WARNINGS"), QStringLiteral("1"));
    // Qt warns when the runtime folder has looser permissions than owner-only, and that warning
    // would now be fatal; the callers therefore set the folder to owner read, write and execute
    // first.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    return runProgram(QStringLiteral(CORVALE_TOOL), arguments, environment);
}

} // namespace

class TestToolArchive : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void importTwiceAddsOnce();
    void search_data();
    void search();
    void exportCarriesTheRecords_data();
    void exportCarriesTheRecords();
    void exportSendsWhatWasTakenBackAsWithdrawn();
    void exportFollowsEachRecordsHistory();
    void verifyNamesTheEntryChanged();
    void refused_data();
    void refused();
    void postgresqlEntryAlteredWithPsql();
    void cutTailIsNamedByWitnessAndCheckpoint_data();
    void cutTailIsNamedByWitnessAndCheckpoint();
    void queueListsWhatWaitsAndWhatWasSetAside();

private:
    QString tool(const QStringList &arguments) const;

    // Shared by the tests that follow: initTestCase imports kResults into this folder's archive
    // once, and importTwiceAddsOnce, search and exportCarriesTheRecords rely on those four entries
    // being there.
    QTemporaryDir m_dir;
    // Path of old.cvr in m_dir, holding kResults; tests compare it against the Results File column
    // and against the direct export.
    QString m_results;
};

void TestToolArchive::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_results = m_dir.filePath(QStringLiteral("old.cvr"));
    QVERIFY(writeFile(m_results, kResults));
    // Lives only until initTestCase ends, as it serves this one strict run.
    QTemporaryDir runtime;
    QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The import that fills the shared archive: four entries, numbered 1 to 4 in file order.
    const ToolRun run = runToolStrictly({QStringLiteral("archive"), QStringLiteral("import"), QStringLiteral("--dir"),
                                         m_dir.path(), m_results},
                                        runtime.path());
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // A database driver's warning about a statement it could not free mentions "statement"; the
    // check catches it on the error output as well.
    QVERIFY2(!run.err.contains(QStringLiteral("statement")), qPrintable(run.err));
}

void TestToolArchive::importTwiceAddsOnce()
{
    const QString dir = m_dir.path();
    const QString copy = m_dir.filePath(QStringLiteral("copy.cvr"));
    QVERIFY(writeFile(copy, kResults));
    // Both files hold the same bytes already imported by initTestCase, so each reports 4 records
    // and 0 added. The two equal Q3R lines count as two records, giving 4 rather than 3.
    ToolRun run = runTool({QStringLiteral("archive"), QStringLiteral("import"), QStringLiteral("--dir"), dir,
                           m_results, copy});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.lines(), (QStringList{m_results + QStringLiteral(": 4 records, 0 added, 4 already in the archive."),
                                       copy + QStringLiteral(": 4 records, 0 added, 4 already in the archive.")}));
    // Importing leaves the results file byte for byte as it was.
    QCOMPARE(fixtures::readBytes(m_results), kResults);
    run = runTool({QStringLiteral("archive"), QStringLiteral("verify"), QStringLiteral("--dir"), dir});
    QCOMPARE(run.exitCode, 0);
    // After the repeated import the archive still verifies as four entries, so nothing was added.
    QVERIFY2(run.out.startsWith(QStringLiteral("4 entries verified")), qPrintable(run.out));
    QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("corvale-archive.sqlite"))));
}

void TestToolArchive::search_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("accessions");
    // The import ran today, so a range of today alone matches all four entries and a range ending
    // yesterday matches none.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QString yesterday = QDate::currentDate().addDays(-1).toString(Qt::ISODate);
    // Newest first follows entry numbers 4, 3, 2, 1: ac3, then the two AC2 lines, then AC1.
    QTest::newRow("everything, newest first") << QStringList{} << QStringList{"ac3", "AC2", "AC2", "AC1"};
    // Accession matching ignores case and only matches the start: AC3 finds ac3, "a" finds all
    // four, and "C3", inside ac3 but not at its start, finds none.
    QTest::newRow("accession, any case") << QStringList{"--accession", "AC3"} << QStringList{"ac3"};
    QTest::newRow("accession beginning") << QStringList{"--accession", "a"} << QStringList{"ac3", "AC2", "AC2", "AC1"};
    QTest::newRow("accession, not inside") << QStringList{"--accession", "C3"} << QStringList{};
    // "smith" is a prefix of both "Smith, Jo" (twice) and "SMITHERS, Al", regardless of case.
    QTest::newRow("name beginning") << QStringList{"--name", "smith"} << QStringList{"ac3", "AC2", "AC2"};
    // The name in kResults carries the Windows-1252 byte for é; an upper-case RENÉ given in UTF-8
    // still finds AC1, so the archive holds the name decoded.
    QTest::newRow("name in Windows-1252") << QStringList{"--name", QString::fromUtf8("RENÉ")} << QStringList{"AC1"};
    QTest::newRow("organism") << QStringList{"--organism", "proteus"} << QStringList{"AC2", "AC2"};
    QTest::newRow("system") << QStringList{"--system", "q7r"} << QStringList{"ac3", "AC1"};
    QTest::newRow("made today") << QStringList{"--from", today, "--to", today} << QStringList{"ac3", "AC2", "AC2", "AC1"};
    QTest::newRow("made before today") << QStringList{"--to", yesterday} << QStringList{};
    // Conditions combine: the smith names are AC2 (Q3R, twice) and ac3 (Q7R), and Q7R leaves only
    // ac3.
    QTest::newRow("two conditions") << QStringList{"--name", "smith", "--system", "Q7R"} << QStringList{"ac3"};
}

void TestToolArchive::search()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, accessions);
    const ToolRun run = runTool(QStringList{QStringLiteral("archive"), QStringLiteral("search"), QStringLiteral("--dir"),
                                            m_dir.path()}
                                + options);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // The header row has 24 columns; the first eight and the last are fixed by name.
    const QStringList header = run.lines().value(0).split(QLatin1Char('\t'));
    QCOMPARE(header.mid(0, 8), (QStringList{"Entry", "Time", "User", "Workstation", "Action", "Date", "Spec Num", "Name"}));
    QCOMPARE(header.size(), 24);
    QCOMPARE(header.last(), QStringLiteral("Problem"));
    QCOMPARE(column(run, QStringLiteral("Spec Num")), accessions);
    // The count goes to the error output, singular for exactly one entry.
    QCOMPARE(run.err, accessions.size() == 1 ? QStringLiteral("1 entry found.\n")
                                             : QStringLiteral("%1 entries found.\n").arg(accessions.size()));
    // Every row ends with a line end, the last one too.
    QVERIFY(run.out.endsWith(QLatin1Char('\n')));
    // Each row has as many cells as the header, so empty fields, the fifteenth field included,
    // stay as cells and do not shift columns.
    for (const QString &line : run.lines().mid(1))
        QCOMPARE(line.split(QLatin1Char('\t')).size(), header.size());
    if (options.isEmpty()) {
        // With no option, entries come back numbered 4 down to 1, all as imports; the last row,
        // AC1, shows the name decoded to René, Anna.
        QCOMPARE(column(run, QStringLiteral("Entry")), (QStringList{"4", "3", "2", "1"}));
        QCOMPARE(column(run, QStringLiteral("Action")), QStringList(4, QStringLiteral("import")));
        QCOMPARE(column(run, QStringLiteral("Name")).last(), QString::fromUtf8("René, Anna"));
        // The newest entry records which results file it came from: the m_results path.
        QCOMPARE(column(run, QStringLiteral("Results File")).first(), m_results);
        // The time is read as ISO with milliseconds and must be within an hour of now.
        const QDateTime time = QDateTime::fromString(column(run, QStringLiteral("Time")).first(), Qt::ISODateWithMs);
        QVERIFY(time.isValid() && qAbs(time.secsTo(QDateTime::currentDateTime())) < 3600);
    }
}

void TestToolArchive::exportCarriesTheRecords_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("csv") << QStringLiteral("csv");
    QTest::newRow("hl7") << QStringLiteral("hl7");
    QTest::newRow("fhir") << QStringLiteral("fhir");
}

void TestToolArchive::exportCarriesTheRecords()
{
    // The archive's records exported are the results file's, record for
    // record: the same writer, numbered by entry.
    QFETCH(QString, format);
    // One file from the archive and one straight from the results file, so the two can be
    // compared.
    const QString fromArchive = m_dir.filePath(QStringLiteral("archive.") + format);
    const QString fromFile = m_dir.filePath(QStringLiteral("file.") + format);
    ToolRun run = runTool({QStringLiteral("archive"), QStringLiteral("export"), QStringLiteral("--dir"), m_dir.path(),
                           QStringLiteral("--format"), format, QStringLiteral("--out"), fromArchive});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // Only imports are in the shared archive, so nothing is corrected or withdrawn, no date fails
    // to parse, and no record has a SNOMED CT code.
    QCOMPARE(run.err, QStringLiteral("4 records exported (0 corrected, 0 withdrawn), 0 of them with a date that cannot "
                                     "be read (flagged).\n0 records with their organism's SNOMED CT code.\n"));
    // The plain export subcommand on old.cvr gives the reference output.
    run = runTool({QStringLiteral("export"), m_results, QStringLiteral("--format"), format, QStringLiteral("--out"), fromFile});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QByteArray archived = fixtures::readBytes(fromArchive);
    const QByteArray direct = fixtures::readBytes(fromFile);
    if (format == QLatin1String("csv")) {
        // The same rows, the archive's saying where each record stands.
        QStringList directLines = QString::fromUtf8(direct).split(QStringLiteral("\r\n"));
        for (int i = 0; i < directLines.size() - 1; ++i)
            directLines[i] += i == 0 ? QStringLiteral(",Status") : QStringLiteral(",final");
        QCOMPARE(QString::fromUtf8(archived), directLines.join(QStringLiteral("\r\n")));
        // The Windows-1252 name arrives as UTF-8, quoted because it holds a comma.
        QVERIFY(QString::fromUtf8(archived).contains(QString::fromUtf8("\"René, Anna\"")));
        QVERIFY(archived.contains(",extra,final\r\n"));
    } else if (format == QLatin1String("hl7")) {
        // One MSH segment per record, four in all.
        QCOMPARE(archived.count("MSH|"), 4);
        // The accession 0140 keeps its leading zero as a string value in OBX 5.
        QVERIFY(archived.contains("OBX|5|ST|OCTCODE^Octal profile code^L||0140|"));
        // Apart from entry numbering, the HL7 output from the archive must be exactly as long as
        // the direct one.
        QCOMPARE(archived.size(), direct.size());
    } else {
        const QJsonDocument bundle = QJsonDocument::fromJson(archived);
        // The FHIR bundle for the four records holds 12 entries.
        QCOMPARE(bundle.object().value(QStringLiteral("entry")).toArray().size(), 12);
    }
}

void TestToolArchive::exportSendsWhatWasTakenBackAsWithdrawn()
{
    // Entries the program wrote: an append, a delete of another record, a
    // save. The deleted record goes as withdrawn, never as final; the save
    // changes no record.
    QTemporaryDir dir;
    Settings settings;
    // A fresh folder, so this archive holds only the three entries made below.
    settings.sqlitePath = QDir(dir.path()).filePath(QString::fromLatin1(SqliteFileName));
    {
        // The Store is scoped so it is closed before the tool opens the same file.
        Store store(settings);
        archivefixture::Sample sample;
        sample.accession = QStringLiteral("K-1");
        std::vector<Entry> entries{archivefixture::entry(sample)};
        // The same Sample is reused: only the action and accession change, so the delete is for
        // K-2 and not K-1.
        sample.action = Action::Delete;
        sample.accession = QStringLiteral("K-2");
        entries.push_back(archivefixture::entry(sample));
        sample.action = Action::Save;
        // The Save carries no record, which is why the export below has only two record rows.
        sample.withRecord = false;
        entries.push_back(archivefixture::entry(sample));
        QString error;
        QVERIFY2(store.append(entries, &error), qPrintable(error));
    }
    const ToolRun run = runTool({QStringLiteral("archive"), QStringLiteral("export"), QStringLiteral("--dir"), dir.path(),
                                 QStringLiteral("--format"), QStringLiteral("csv")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // The header plus K-1 and K-2; the save adds no row.
    QCOMPARE(run.lines().size(), 3);
    // Rows are numbered by entry: 1 for K-1, final, and 2 for K-2, withdrawn.
    QVERIFY2(run.lines().at(1).startsWith(QStringLiteral("1,1/3/2026,K-1,")), qPrintable(run.out));
    QVERIFY2(run.lines().at(1).trimmed().endsWith(QStringLiteral(",final")), qPrintable(run.out));
    QVERIFY2(run.lines().at(2).startsWith(QStringLiteral("2,1/3/2026,K-2,")), qPrintable(run.out));
    QVERIFY2(run.lines().at(2).trimmed().endsWith(QStringLiteral(",withdrawn")), qPrintable(run.out));
}

void TestToolArchive::exportFollowsEachRecordsHistory()
{
    // K-1 appended then replaced twice; K-2 appended, replaced, deleted;
    // K-3 appended alone. Each record goes once, as it stands now, by the
    // identity its append gave it.
    QTemporaryDir dir;
    Settings settings;
    settings.sqlitePath = QDir(dir.path()).filePath(QString::fromLatin1(SqliteFileName));
    std::vector<Entry> entries;
    // Builds one entry per call and appends it to entries, so the entry numbers follow the order
    // of the calls; for a replace, was is put as the record's previous name.
    auto add = [&](Action action, const QString &accession, const QString &name, const QString &was = QString()) {
        archivefixture::Sample sample;
        sample.action = action;
        sample.accession = accession;
        sample.name = name;
        sample.organism = QStringLiteral("Escherichia coli");
        Entry entry = archivefixture::entry(sample);
        if (!was.isEmpty())
            entry.previousRecord[NameField] = was;
        entries.push_back(entry);
    };
    // The calls give entry numbers 1 to 7: K-1 at 1, 3 and 6; K-2 at 2, 5 and 7; K-3 at 4.
    add(Action::Append, QStringLiteral("K-1"), QStringLiteral("Ann"));
    add(Action::Append, QStringLiteral("K-2"), QStringLiteral("Bob"));
    add(Action::Replace, QStringLiteral("K-1"), QStringLiteral("Anne"), QStringLiteral("Ann"));
    add(Action::Append, QStringLiteral("K-3"), QStringLiteral("Cy"));
    add(Action::Replace, QStringLiteral("K-2"), QStringLiteral("Bobby"), QStringLiteral("Bob"));
    add(Action::Replace, QStringLiteral("K-1"), QStringLiteral("Anna"), QStringLiteral("Anne"));
    add(Action::Delete, QStringLiteral("K-2"), QStringLiteral("Bobby"));
    {
        Store store(settings);
        QString error;
        QVERIFY2(store.append(entries, &error), qPrintable(error));
    }
    ToolRun run = runTool({QStringLiteral("archive"), QStringLiteral("export"), QStringLiteral("--dir"), dir.path(),
                           QStringLiteral("--format"), QStringLiteral("csv")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // Three records: K-1 corrected, K-2 withdrawn, K-3 final.
    QVERIFY2(run.err.startsWith(QStringLiteral("3 records exported (1 corrected, 1 withdrawn)")), qPrintable(run.err));
    QStringList rows;
    for (const QString &line : run.lines().mid(1)) {
        // Cells 0, 2, 3 and the last are the entry number, accession, name and status.
        const QStringList cells = line.trimmed().split(QLatin1Char(','));
        rows << cells.value(0) + QLatin1Char(' ') + cells.value(2) + QLatin1Char(' ') + cells.value(3) + QLatin1Char(' ')
                    + cells.last();
    }
    // Each record is numbered by its latest entry and carries its latest name: K-1 by entry 6 with
    // Anna, K-2 by entry 7 with Bobby, K-3 by entry 4 with Cy.
    QCOMPARE(rows, (QStringList{"6 K-1 Anna corrected", "7 K-2 Bobby withdrawn", "4 K-3 Cy final"}));

    run = runTool({QStringLiteral("archive"), QStringLiteral("export"), QStringLiteral("--dir"), dir.path(),
                   QStringLiteral("--format"), QStringLiteral("hl7")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // The text before the first MSH| is empty and is skipped, leaving one piece per record.
    const QStringList messages = run.out.split(QStringLiteral("MSH|"), Qt::SkipEmptyParts);
    QCOMPARE(messages.size(), 3);
    // Each message carries its status in the same field position: C for corrected, W with a
    // Withdrawn note, F for final.
    QVERIFY(messages[0].contains(QStringLiteral("||||||C|||")) && !messages[0].contains(QStringLiteral("||||||F|||")));
    QVERIFY(messages[1].contains(QStringLiteral("||||||W|||")) && messages[1].contains(QStringLiteral("NTE|1|L|Withdrawn")));
    QVERIFY(messages[2].contains(QStringLiteral("||||||F|||")));
    // The first version's identity: K-1's append, kept through both replaces.
    QVERIFY(messages[0].contains(entries[0].id + QStringLiteral("^Corvale")));

    // A search option: the records whose latest version it matches.
    run = runTool({QStringLiteral("archive"), QStringLiteral("export"), QStringLiteral("--dir"), dir.path(),
                   QStringLiteral("--format"), QStringLiteral("csv"), QStringLiteral("--accession"), QStringLiteral("K-2")});
    QCOMPARE(run.lines().size(), 2);
    QVERIFY(run.lines().at(1).trimmed().endsWith(QStringLiteral(",withdrawn")));
}

void TestToolArchive::verifyNamesTheEntryChanged()
{
    QTemporaryDir dir;
    const QString results = dir.filePath(QStringLiteral("r.cvr"));
    QVERIFY(writeFile(results, kResults));
    QCOMPARE(runTool({QStringLiteral("archive"), QStringLiteral("import"), QStringLiteral("--dir"), dir.path(), results}).exitCode, 0);
    // tamper runs the SQL straight on the SQLite file and returns an empty string on success. Here
    // it changes entry 3's stored line without changing its hash.
    QCOMPARE(archivefixture::tamper(dir.filePath(QString::fromLatin1(SqliteFileName)),
                                    QStringLiteral("UPDATE corvale_archive_entry SET record_line = "
                                                   "replace(record_line, 'Proteus', 'Providencia') WHERE seq = 3")),
             QString());
    const ToolRun run = runTool({QStringLiteral("archive"), QStringLiteral("verify"), QStringLiteral("--dir"), dir.path()});
    QCOMPARE(run.exitCode, 1);
    // Verify names the altered entry first, then states that entries 1 and 2, before it, still
    // verify.
    QVERIFY2(run.out.startsWith(QStringLiteral("Entry 3 does not match its hash")), qPrintable(run.out));
    QVERIFY2(run.out.contains(QStringLiteral("2 entries from entry 1 on verified")), qPrintable(run.out));
}

void TestToolArchive::refused_data()
{
    QTest::addColumn<QByteArray>("ini");
    // When not empty, these bytes are written as the archive file before the tool runs.
    QTest::addColumn<QByteArray>("archiveFile"); // corvale-archive.sqlite as found
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    // A text line in place of the archive: the tool cannot make its tables, and the file must come
    // out unchanged.
    QTest::newRow("archive file that is no database")
        << QByteArray() << QByteArray("Q7R\t511\tEscherichia coli\r\n") << QStringList{"archive", "import", "old.cvr"} << 1
        << QStringLiteral("corvale-archive.sqlite, cannot make its tables: file is not a database");
    // The password's value must not appear anywhere in the error output.
    QTest::newRow("password in crvle.ini") << QByteArray("[Archive]\r\nDriver=postgresql\r\nPassword=s3cret\r\n") << QByteArray()
                                           << QStringList{"archive", "verify"} << 1
                                           << QStringLiteral("crvle.ini: [Archive]: a password must not be kept");
    QTest::newRow("unknown driver") << QByteArray("[Archive]\nDriver=oracle\n") << QByteArray() << QStringList{"archive", "search"} << 1
                                    << QStringLiteral("Driver \"oracle\" is not a driver");
    QTest::newRow("server out of reach") << QByteArray("[Archive]\nDriver=postgresql\nHost=/nonexistent-socket-folder\nDatabase=lab\n") << QByteArray()
                                         << QStringList{"archive", "search"} << 1
                                         << QStringLiteral("the PostgreSQL database lab on /nonexistent-socket-folder, cannot be reached");
    QTest::newRow("no archive in the folder") << QByteArray() << QByteArray() << QStringList{"archive", "verify"} << 1
                                              << QStringLiteral("corvale-archive.sqlite does not exist");
    // Usage mistakes exit with 2; faults met while running exit with 1.
    QTest::newRow("unknown subcommand") << QByteArray() << QByteArray() << QStringList{"archive", "purge"} << 2
                                        << QStringLiteral("unknown subcommand \"purge\"");
    QTest::newRow("date that is none") << QByteArray() << QByteArray() << QStringList{"archive", "search", "--from", "soon"} << 2
                                       << QStringLiteral("--from: \"soon\" is not a date");
    QTest::newRow("export without format") << QByteArray() << QByteArray() << QStringList{"archive", "export"} << 2
                                           << QStringLiteral("--format is needed");
    QTest::newRow("import of nothing") << QByteArray() << QByteArray() << QStringList{"archive", "import"} << 2
                                       << QStringLiteral("give one or more results files");
    QTest::newRow("import of a missing file") << QByteArray() << QByteArray() << QStringList{"archive", "import", "missing.cvr"} << 1
                                              << QStringLiteral("missing.cvr: File not found.");
}

void TestToolArchive::refused()
{
    QFETCH(QByteArray, ini);
    QFETCH(QByteArray, archiveFile);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QTemporaryDir dir;
    // With no ini bytes, no crvle.ini is written and the tool uses its defaults, the SQLite
    // archive in the folder.
    if (!ini.isEmpty())
        QVERIFY(writeFile(dir.filePath(QStringLiteral("crvle.ini")), ini));
    const QString archive = dir.filePath(QString::fromLatin1(SqliteFileName));
    if (!archiveFile.isEmpty())
        QVERIFY(writeFile(archive, archiveFile));
    // old.cvr is written in every row, so only the fault a row names can make the tool refuse.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("old.cvr")), kResults));
    const ToolRun run = runTool(arguments + QStringList{QStringLiteral("--dir"), dir.path()}, dir.path());
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY(!run.err.contains(QStringLiteral("s3cret")));
    // What was there stays as it was; nothing is made in its place.
    if (!archiveFile.isEmpty())
        QCOMPARE(fixtures::readBytes(archive), archiveFile);
    else
        QVERIFY(!QFile::exists(archive));
}

void TestToolArchive::postgresqlEntryAlteredWithPsql()
{
    // A PostgreSQL server the test starts and owns; start and createDatabase report their failure
    // through error.
    PrivatePostgres server;
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    QVERIFY2(server.createDatabase(QStringLiteral("lab"), &error), qPrintable(error));
    QTemporaryDir dir;
    // crvle.ini gets the server's [Archive] section for the lab database.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("crvle.ini")), server.archiveSection(QStringLiteral("lab")).toUtf8()));
    QTemporaryDir runtime;
    QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QStringList import{QStringLiteral("archive"), QStringLiteral("import"), QStringLiteral("--dir"), dir.path(), m_results};
    // The first strict import adds the four records; the second meets them all already there,
    // exercising the repeated-import path against PostgreSQL with warnings fatal.
    ToolRun run = runToolStrictly(import, runtime.path());
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(!run.err.contains(QStringLiteral("statement")), qPrintable(run.err));
    run = runToolStrictly(import, runtime.path());
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(!run.err.contains(QStringLiteral("statement")), qPrintable(run.err));
    run = runTool({QStringLiteral("archive"), QStringLiteral("verify"), QStringLiteral("--dir"), dir.path()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
    QVERIFY2(run.out.contains(QStringLiteral("4 entries verified: the chain of the PostgreSQL database lab on ")),
             qPrintable(run.out));
    run = runTool({QStringLiteral("archive"), QStringLiteral("search"), QStringLiteral("--dir"), dir.path(),
                   QStringLiteral("--name"), QString::fromUtf8("rené")});
    QCOMPARE(column(run, QStringLiteral("Spec Num")), QStringList{QStringLiteral("AC1")});

    const QString change = QStringLiteral("UPDATE corvale_archive_entry SET record_line = "
                                          "replace(record_line, '87.50%', '97.50%') WHERE seq = 2");
    // Refused, to the owner too, but through the documented maintenance
    // path; what is changed there shows.
    QVERIFY(!server.psql(QStringLiteral("lab"), change, &error));
    QVERIFY2(error.contains(QStringLiteral("only takes entries through corvale_archive_append")), qPrintable(error));
    // Inside one transaction with corvale.maintenance set locally, the same UPDATE goes through;
    // psql returns an engaged optional on success.
    const std::optional<QString> changed = server.psql(
        QStringLiteral("lab"), QStringLiteral("BEGIN; SET LOCAL corvale.maintenance = on; %1; COMMIT").arg(change), &error);
    QVERIFY2(changed, qPrintable(error));
    // Verify catches the changed percentage as entry 2 no longer matching its hash.
    run = runTool({QStringLiteral("archive"), QStringLiteral("verify"), QStringLiteral("--dir"), dir.path()});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.out.startsWith(QStringLiteral("Entry 2 does not match its hash")), qPrintable(run.out));
}

void TestToolArchive::cutTailIsNamedByWitnessAndCheckpoint_data()
{
    // True cuts entries 3 and 4; false rewrites entry 1 and recomputes the chain, so each row
    // leaves a chain that walks whole.
    QTest::addColumn<bool>("cut"); // else the chain is made again after an edit
    QTest::newRow("last entries cut, head set back") << true;
    QTest::newRow("chain recomputed after an edit") << false;
}

void TestToolArchive::cutTailIsNamedByWitnessAndCheckpoint()
{
    // The attacker keeps the chain whole; this workstation's verify names
    // it from what it saw, another workstation from a checkpoint.
    QFETCH(bool, cut);
    QTemporaryDir dir;
    // A second, empty state folder plays a workstation that has never verified this archive.
    QTemporaryDir otherState;
    const QString results = dir.filePath(QStringLiteral("r.cvr"));
    QVERIFY(writeFile(results, kResults));
    QCOMPARE(runTool({QStringLiteral("archive"), QStringLiteral("import"), QStringLiteral("--dir"), dir.path(), results}).exitCode, 0);
    const QString checkpoint = dir.filePath(QStringLiteral("checkpoint.txt"));
    // The checkpoint is written while all four entries are in place, so it records Entry: 4.
    ToolRun run = runTool({QStringLiteral("archive"), QStringLiteral("checkpoint"), QStringLiteral("--dir"), dir.path(),
                           QStringLiteral("-o"), checkpoint});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QString kept = QString::fromUtf8(fixtures::readBytes(checkpoint));
    QVERIFY2(kept.startsWith(QStringLiteral("Corvale archive checkpoint")) && kept.contains(QStringLiteral("Entry: 4")),
             qPrintable(kept));

    const QString path = dir.filePath(QString::fromLatin1(SqliteFileName));
    if (cut) {
        // Deleting entries 3 and 4 and setting the head to entry 2's hash leaves a two-entry chain
        // that is consistent in itself.
        QCOMPARE(archivefixture::tamper(path, QStringLiteral("DELETE FROM corvale_archive_entry WHERE seq > 2")), QString());
        QCOMPARE(archivefixture::tamper(path, QStringLiteral("UPDATE corvale_archive_head SET last_seq = 2, last_hash = "
                                                             "(SELECT entry_hash FROM corvale_archive_entry WHERE seq = 2)")),
                 QString());
    } else {
        // rewriteChain sets user_name to tech9 from entry 1 on and recomputes the hashes after it,
        // so no entry fails its own hash.
        QCOMPARE(archivefixture::rewriteChain(path, 1, QStringLiteral("user_name"), QStringLiteral("tech9")), QString());
    }
    // This run uses the default state, the same as the import and checkpoint runs that saw entry
    // 4, so verify reports the rewrite or cut.
    run = runTool({QStringLiteral("archive"), QStringLiteral("verify"), QStringLiteral("--dir"), dir.path()});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.out.contains(QStringLiteral("rewritten or cut since this workstation saw entry 4")), qPrintable(run.out));

    // Another workstation, which never saw it: the walk alone passes, the
    // checkpoint does not.
    QProcessEnvironment elsewhere = QProcessEnvironment::systemEnvironment();
    // XDG_STATE_HOME points at the empty folder: with nothing seen before, the chain walk alone
    // passes and the exit status is 0.
    elsewhere.insert(QStringLiteral("XDG_STATE_HOME"), otherState.path());
    run = runProgram(QStringLiteral(CORVALE_TOOL), {QStringLiteral("archive"), QStringLiteral("verify"),
                                                    QStringLiteral("--dir"), dir.path()}, elsewhere);
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
    QProcessEnvironment again = QProcessEnvironment::systemEnvironment();
    QTemporaryDir thirdState;
    // A third fresh state folder, so the failure below rests on the checkpoint alone and not on
    // anything the previous run stored.
    again.insert(QStringLiteral("XDG_STATE_HOME"), thirdState.path());
    run = runProgram(QStringLiteral(CORVALE_TOOL), {QStringLiteral("archive"), QStringLiteral("verify"),
                                                    QStringLiteral("--dir"), dir.path(), QStringLiteral("--checkpoint"),
                                                    checkpoint}, again);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.out.contains(QStringLiteral("entry 4")), qPrintable(run.out));
}

void TestToolArchive::queueListsWhatWaitsAndWhatWasSetAside()
{
    // The archive refuses one entry (a rule someone added to the SQLite
    // file): the program sets it aside, and the tool lists it with the
    // reason beside one that still waits for an archive out of reach.
    QTemporaryDir dir;
    const QString archivePath = dir.filePath(QString::fromLatin1(SqliteFileName));
    QString error;
    {
        Settings settings;
        settings.sqlitePath = archivePath;
        // Opening the Store creates the archive's tables, which the trigger below needs to exist.
        Store made(settings);
        QVERIFY2(made.open(&error), qPrintable(error));
    }
    // The trigger aborts an insert whose accession_key is 'poison' with the message "poison
    // refused", which the queue listing must show as the reason.
    QCOMPARE(archivefixture::tamper(archivePath, QStringLiteral("CREATE TRIGGER poison BEFORE INSERT ON "
                                                                "corvale_archive_entry WHEN NEW.accession_key = 'poison' "
                                                                "BEGIN SELECT RAISE(ABORT, 'poison refused'); END")),
             QString());
    SettingsRead settings;
    settings.settings.sqlitePath = archivePath;
    SettingsRead away;
    // This archive path lies in a folder that does not exist, so its entry can never be delivered
    // and stays waiting.
    away.settings.sqlitePath = dir.filePath(QStringLiteral("gone/corvale-archive.sqlite"));
    {
        Writer writer(settings, LocalQueue::defaultPath(), 50);
        Writer elsewhere(away, LocalQueue::defaultPath(), 50);
        QVERIFY(writer.record(archivefixture::entry(QStringLiteral("POISON"))));
        QVERIFY(writer.record(archivefixture::entry(QStringLiteral("Q-2"))));
        QVERIFY(elsewhere.record(archivefixture::entry(QStringLiteral("Q-3"))));
        // The writer must finish within 20000 ms: Q-2 is delivered and POISON, refused by the
        // trigger, is set aside.
        QVERIFY2(writer.waitForDelivery(20000), qPrintable(writer.problem()));
        // The other writer cannot reach its archive, so waiting 2000 ms fails and Q-3 stays
        // queued.
        QVERIFY(!elsewhere.waitForDelivery(2000));
    }
    // The queue subcommand reads the default queue on this workstation and exits with 1 while
    // entries remain there.
    const ToolRun run = runTool({QStringLiteral("archive"), QStringLiteral("queue")});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.lines().value(0), QStringLiteral("Slot\tState\tArchive\tEntry\tReason"));
    // Header plus two rows: POISON set aside with its reason, and Q-3 waiting for the missing
    // archive path; Q-2, delivered, is not listed.
    QCOMPARE(run.lines().size(), 3);
    QVERIFY2(run.lines().at(1).contains(QStringLiteral("set aside")) && run.lines().at(1).contains(QStringLiteral("POISON"))
                 && run.lines().at(1).contains(QStringLiteral("poison refused")),
             qPrintable(run.out));
    QVERIFY2(run.lines().at(2).contains(QStringLiteral("waiting")) && run.lines().at(2).contains(QStringLiteral("Q-3"))
                 && run.lines().at(2).contains(QStringLiteral("gone/corvale-archive.sqlite")),
             qPrintable(run.out));
    QVERIFY2(run.err.contains(QStringLiteral("2 entries wait on this workstation, 1 of them set aside")), qPrintable(run.err));
    // The archive holds one entry, Q-2.
    QCOMPARE(*Store(settings.settings).count(&error), qint64(1));
}

QTEST_GUILESS_MAIN(TestToolArchive)
#include "tst_tool_archive.moc"
