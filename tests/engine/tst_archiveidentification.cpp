// Between the identification on show and the archive, both ways: an entry
// made at a record command keeps every result ("?" too), the additional
// tests, the preferred organism and the report; Recall puts them back and
// the report prints again exactly as it was.

#include "archivefixture.h"
#include "fixtures.h"
#include "identificationfixture.h"

#include "engine/archive/archivestore.h"
#include "engine/archive/identificationentry.h"
#include "engine/identification/idsession.h"
#include "engine/report/reportinput.h"
#include "engine/report/reportjson.h"
#include "engine/results/identificationrecord.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace archive;
using idfixture::Organism;

namespace {

// Checks that an identification survives the archive both ways. A session is set up from a small
// fixed system and given results, buildEntry turns an EntryRequest into an Entry, and the entry is
// written to a temporary SQLite store and read back. recallDataOf, restoreIdentification and
// reprintInputOf must then give back the same results, table, preferred column, notes and report.
// Other tests cover entries that hold no identification, refusals from restore and from
// report::fromJson, entries edited in the database after writing, and the digest of a system's
// data files. Every session here uses the US English locale.
const QLocale english(QLocale::English, QLocale::UnitedStates);

// Four tests and an additional test; Alpha carries comment 1.
void chooseSystem(IdSession *session, int maxNulls = 2, const QString &id = QStringLiteral("ABC"))
{
    // Each organism has five probabilities: one per strip test and a fifth for the additional
    // test. Gamma's name keeps two leading spaces, and the checks below compare table names only
    // after trimmed().
    const std::vector<Organism> organisms{{"Alpha", {900, 100, 900, 100, 900}, 1},
                                          {"Beta", {100, 900, 100, 900, 100}},
                                          {"  Gamma", {500, 500, 500, 500, 100}},
                                          {"Delta", {700, 300, 700, 300, 500}}};
    // Four strip tests named ONE to FOU. maxNulls and id pass straight through, so restoreRefuses
    // can put another system, or fewer allowed unknowns, on show.
    session->setSystem(idfixture::systemRow(id, 4, maxNulls),
                       idfixture::systemData(idfixture::stripTests(4, {"ONE", "TWO", "THR", "FOU"}), 1, organisms,
                                             {QStringLiteral("Alpha's comment")}));
}

// The name is not ASCII and the second notes line is empty, so both go through the archive. After
// recall only accNum, name and the first notes line are compared directly.
report::Details details()
{
    report::Details details;
    details.accNumLabel = QStringLiteral("Lab Number");
    details.accNum = QStringLiteral("A-17");
    details.date = QStringLiteral("2/3/2026");
    details.name = QString::fromUtf8("Łukasz, Zoë");
    details.specimenLabel = QStringLiteral("Specimen");
    details.specimen = QStringLiteral("Urine");
    details.sourceLabel = QStringLiteral("Source");
    details.source = QStringLiteral("Ward 7");
    details.notesLines = {QStringLiteral("repeat requested"), QString()};
    return details;
}

// The record the window writes for the identification on show.
ResultsRecord recordOf(const IdSession &session, const report::Details &details)
{
    return ResultsRecord::fromFields(identificationRecordFields(session.identification(), details));
}

std::vector<report::Op> layout(const report::Input &input)
{
    // A fixed measure that uses no fonts: width is characters times point size, and height is
    // twice the point size. For example, "Urine" at 10 points measures 50 by 20. Two inputs that
    // give equal op lists therefore place equal text in equal places.
    const report::Measure measure = [](const report::FontSpec &font, const QString &text) {
        return report::TextSize{int(text.size()) * font.pointSize, font.pointSize * 2};
    };
    return report::layoutReport(input, 4800, 6600, 1, measure);
}

QStringList allCells(const IdTable &table)
{
    QStringList cells;
    // Cells are taken column by column and every row within each, so two tables compare cell for
    // cell in one QStringList comparison.
    for (int column = 0; column < IdTable::ColumnCount; ++column) {
        for (int row = 0; row < IdTable::RowCount; ++row)
            cells << table.cell(column, row);
    }
    return cells;
}

// An entry through the archive and back, as Find would read it.
Entry throughTheArchive(Entry entry)
{
    // The temporary directory and the store live only for this call. The entry is returned by
    // value once it has been read.
    QTemporaryDir dir;
    Settings settings;
    settings.sqlitePath = QDir(dir.path()).filePath(QStringLiteral("a.sqlite"));
    Store store(settings);
    std::vector<Entry> entries{entry};
    QString error;
    // A failed append ends the whole test run, since nothing after it could be checked.
    if (!store.append(entries, &error))
        qFatal("%s", qPrintable(error));
    // The store is new and empty, so the one appended entry is read back as sequence 1.
    return *store.entry(1, &error);
}

} // namespace

class TestArchiveIdentification : public QObject
{
    Q_OBJECT

private slots:
    void recallPutsTheIdentificationBack_data();
    void recallPutsTheIdentificationBack();
    void restoreRefuses_data();
    void restoreRefuses();
    void entriesWithoutIdentification();
    void importedRecordRecallsByItsCode();
    void damagedReportIsRefused_data();
    void damagedReportIsRefused();
    void alteredEntryIsNeverUsed_data();
    void alteredEntryIsNeverUsed();
    void dataFilesDigest();
};

void TestArchiveIdentification::recallPutsTheIdentificationBack_data()
{
    QTest::addColumn<QString>("results");
    QTest::addColumn<int>("preferred");  // 0: the top one as computed
    QTest::addColumn<int>("excluded");   // a column out of the additional tests, 0: none
    // "?" is an unknown result. Two of them stay within the default maxNulls of 2.
    QTest::newRow("two unknown") << QStringLiteral("+?-?") << 0 << 0;
    QTest::newRow("all negative") << QStringLiteral("----") << 0 << 0;
    // Column 2 is chosen in place of the computed top, and column 1 is taken out of the additional
    // tests.
    QTest::newRow("another preferred, one excluded") << QStringLiteral("?-+-") << 2 << 1;
}

void TestArchiveIdentification::recallPutsTheIdentificationBack()
{
    QFETCH(QString, results);
    QFETCH(int, preferred);
    QFETCH(int, excluded);
    IdSession original(english);
    chooseSystem(&original);
    QString error;
    QVERIFY2(original.applyResults(results, &error), qPrintable(error));
    // Preference and exclusion are applied after the results, and both must reach the entry and
    // come back on restore.
    if (preferred > 0)
        original.choosePreferred(preferred);
    if (excluded > 0)
        original.toggleIncluded(excluded);
    const report::Details shown = details();
    // The report as printed now goes into the request, and is compared later with the one rebuilt
    // from the archive.
    const report::Input printed = report::reportInput(original, QStringLiteral("Corvale"), shown);

    EntryRequest request;
    request.action = Action::Append;
    request.resultsPath = QStringLiteral("/lab/crvle.cvr");
    request.session = &original;
    // Sixty-four characters, the length dataFilesDigest gives. Recall must return it unchanged.
    request.dataDigest = QString(64, QLatin1Char('e'));
    request.report = printed;
    request.record = recordOf(original, shown);
    // The entry goes through a real SQLite file, so the checks see what Find would read.
    const Entry stored = throughTheArchive(buildEntry(request));
    QCOMPARE(stored.testResults, results);
    QCOMPARE(stored.systemId, QStringLiteral("ABC"));
    // topOrganism must equal the trimmed name in table column 1. preferredOrganism follows the
    // preferred column, so in the third row it is column 2's name.
    QCOMPARE(stored.topOrganism, original.table().cell(1, IdTable::NameRow).trimmed());
    QCOMPARE(stored.preferredOrganism,
             original.table().cell(original.preferredColumn(), IdTable::NameRow).trimmed());

    // On failure recallDataOf leaves its reason in error, which becomes the failure message.
    const std::optional<RecallData> recall = recallDataOf(stored, &error);
    QVERIFY2(recall, qPrintable(error));
    QCOMPARE(recall->accNum, shown.accNum);
    QCOMPARE(recall->name, shown.name);
    QCOMPARE(recall->notesLines.value(0), shown.notesLines.value(0));
    QCOMPARE(recall->dataDigest, request.dataDigest);

    // Another identification on show; Recall brings the archived one back.
    IdSession recalled(english);
    chooseSystem(&recalled);
    // A different set of results is on show first, so a restore that left any of it behind fails
    // the comparisons below.
    QVERIFY(recalled.applyResults(QStringLiteral("++++"), &error));
    QVERIFY2(restoreIdentification(recalled, *recall, &error), qPrintable(error));
    // Results, code text, every table cell, the preferred column and the notes must all equal the
    // original session's.
    QCOMPARE(idfixture::resultsOf(recalled.entry()), results);
    QCOMPARE(recalled.entry().codeText(), original.entry().codeText());
    QCOMPARE(allCells(recalled.table()), allCells(original.table()));
    QCOMPARE(recalled.preferredColumn(), original.preferredColumn());
    QCOMPARE(recalled.notes(), original.notes());

    // Printed again from the entry: the very same page.
    const std::optional<report::Input> reprint = reprintInputOf(stored, &error);
    QVERIFY2(reprint, qPrintable(error));
    // Both the laid-out pages and the JSON of the two inputs must match, so even a field the
    // layout never prints cannot differ.
    QVERIFY(layout(*reprint) == layout(printed));
    QCOMPARE(report::toJson(*reprint), report::toJson(printed));
}

void TestArchiveIdentification::restoreRefuses_data()
{
    QTest::addColumn<QString>("system");
    QTest::addColumn<int>("maxNulls");
    QTest::addColumn<QString>("error");
    // The entry is from ABC while XYZ is on show; the refusal must name both systems.
    QTest::newRow("another system on show") << QStringLiteral("XYZ") << 2 << QStringLiteral("system ABC; the system on show is XYZ");
    // Same system, but only one unknown is allowed now while the entry holds two.
    QTest::newRow("fewer unknowns allowed now") << QStringLiteral("ABC") << 1 << QStringLiteral("cannot be put back");
}

void TestArchiveIdentification::restoreRefuses()
{
    QFETCH(QString, system);
    QFETCH(int, maxNulls);
    QFETCH(QString, error);
    RecallData data;
    data.systemId = QStringLiteral("ABC");
    // Two unknowns: within a maxNulls of 2, beyond a maxNulls of 1.
    data.testResults = QStringLiteral("?-?-");
    IdSession session(english);
    chooseSystem(&session, maxNulls, system);
    QString why;
    QVERIFY(!restoreIdentification(session, data, &why));
    QVERIFY2(why.contains(error), qPrintable(why));
}

void TestArchiveIdentification::entriesWithoutIdentification()
{
    // Delete keeps the record taken away and nothing of the screen.
    QStringList fields(ResultsFieldCount, QString());
    // Only the system and accession fields are filled; all others stay empty.
    fields[SysIdField] = QStringLiteral("Q7R");
    fields[SpecNumField] = QStringLiteral("A-9");
    const ResultsRecord record = ResultsRecord::fromFields(fields);
    EntryRequest request;
    request.action = Action::Delete;
    request.record = record;
    // record and previous are the same record, and the entry must keep both equal.
    request.previous = record;
    const Entry entry = buildEntry(request);
    QCOMPARE(entry.systemId, QStringLiteral("Q7R"));
    QCOMPARE(entry.testResults, QString());
    QCOMPARE(entry.previousRecord, entry.record);
    QString error;
    // The request has no session and no report, so printing again is refused with a reason, while
    // recall from the record alone still succeeds.
    QVERIFY(!reprintInputOf(entry, &error));
    QVERIFY2(error.contains(QStringLiteral("keeps no report")), qPrintable(error));
    QVERIFY(recallDataOf(entry));

    // A Save with no system chosen: the file's digest, no record.
    EntryRequest save;
    save.action = Action::Save;
    // Thirty-two bytes of 0x11, written as hex, give 64 '1' characters, the form savedFileDigest
    // must take.
    save.savedFileSha256 = QByteArray(32, '\x11');
    save.savedRecords = 3;
    const Entry saved = buildEntry(save);
    QCOMPARE(saved.savedFileDigest, QString(64, QLatin1Char('1')));
    QCOMPARE(saved.savedRecords, 3);
    // A Save carries no record, so recall is refused.
    QVERIFY(!recallDataOf(saved, &error));
    QVERIFY2(error.contains(QStringLiteral("holds no record")), qPrintable(error));
}

void TestArchiveIdentification::importedRecordRecallsByItsCode()
{
    IdSession session(english);
    chooseSystem(&session);
    RecallData data;
    data.systemId = QStringLiteral("ABC");
    // Only the octal code is given, with no results string. Restore must rebuild the results from
    // it, here +-+-.
    data.octalCode = QStringLiteral("51");
    // The preferred organism is given by name and must select Beta's column.
    data.preferredOrganism = QStringLiteral("Beta");
    QString error;
    QVERIFY2(restoreIdentification(session, data, &error), qPrintable(error));
    QCOMPARE(idfixture::resultsOf(session.entry()), QStringLiteral("+-+-"));
    QCOMPARE(session.table().cell(session.preferredColumn(), IdTable::NameRow), QStringLiteral("Beta"));
}

void TestArchiveIdentification::damagedReportIsRefused_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");
    // A default Input with only a title set. Its JSON is the good text, and each row below damages
    // it in one place.
    report::Input input;
    input.title = QStringLiteral("Corvale");
    const QByteArray good = report::toJson(input);
    // The text is cut off after its first member.
    QTest::newRow("not JSON") << QByteArray("{\"version\":1,") << QStringLiteral("cannot be read");
    // A version of 2 must be refused, and the message must name it.
    QTest::newRow("later version") << QByteArray(good).replace("\"version\":1", "\"version\":2") << QStringLiteral("version 2");
    // Renaming the member leaves octalCode missing, and the message must name it in quotes.
    QTest::newRow("member missing") << QByteArray(good).replace("\"octalCode\"", "\"octal\"") << QStringLiteral("\"octalCode\"");
    // 51 is one past the top of the allowed range of 0 to 50.
    QTest::newRow("tests beyond a system's") << QByteArray(good).replace("\"numTests\":0", "\"numTests\":51")
                                             << QStringLiteral("numTests 51 is not from 0 to 50");
    QTest::newRow("tests negative") << QByteArray(good).replace("\"numTests\":0", "\"numTests\":-3")
                                    << QStringLiteral("numTests -3");
    // numTests says 2, but the tests array gets three entries: two copies with a trailing comma,
    // then a last one.
    QTest::newRow("more tests than its system's")
        << QByteArray(good)
               .replace("\"numTests\":0", "\"numTests\":2")
               .replace("\"tests\":[]", "\"tests\":[" + QByteArray("[\"+\",\"T\",\"Test\"],").repeated(2) + "[\"+\",\"T\",\"Test\"]]")
        << QStringLiteral("it holds 3 tests, more than its system's 2");
    // An array of sixteen empty strings. Each one that closes the table array is cut off together
    // with its leading comma, which leaves the table short.
    const QByteArray emptyColumn = "[" + QByteArray("\"\",").repeated(15) + "\"\"]";
    QTest::newRow("table short") << QByteArray(good).replace("," + emptyColumn + "]", "]")
                                 << QStringLiteral("\"table\"");
}

void TestArchiveIdentification::damagedReportIsRefused()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    QString why;
    QVERIFY(!report::fromJson(json, &why));
    QVERIFY2(why.contains(error), qPrintable(why));
}

void TestArchiveIdentification::alteredEntryIsNeverUsed_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    // The report text is edited in place by swapping the top organism's name. It stays readable
    // JSON, so only the checksum can give it away.
    QTest::newRow("report's organism") << "report" << "Salmonella Typhi";
    QTest::newRow("preferred organism") << "preferred_organism" << "Salmonella Typhi";
    // A hash of the right length but the wrong value.
    QTest::newRow("hash") << "entry_hash" << QString(64, QLatin1Char('0'));
    // An empty hash must be refused as well.
    QTest::newRow("hash cleared") << "entry_hash" << "";
}

// An entry changed in the database after it was written: Recall and Print
// refuse it and say why; the same entry unchanged is used.
void TestArchiveIdentification::alteredEntryIsNeverUsed()
{
    QFETCH(QString, column);
    QFETCH(QString, value);
    IdSession session(english);
    chooseSystem(&session);
    QString error;
    QVERIFY(session.applyResults(QStringLiteral("+-+-"), &error));
    EntryRequest request;
    request.action = Action::Append;
    request.resultsPath = QStringLiteral("/lab/crvle.cvr");
    request.session = &session;
    request.report = report::reportInput(session, QStringLiteral("Corvale"), details());
    request.record = recordOf(session, details());

    QTemporaryDir dir;
    Settings settings;
    settings.sqlitePath = QDir(dir.path()).filePath(QStringLiteral("a.sqlite"));
    {
        // The store is closed at the end of this block, before another connection edits the file.
        Store store(settings);
        std::vector<Entry> entries{buildEntry(request)};
        QVERIFY2(store.append(entries, &error), qPrintable(error));
        const std::optional<Entry> stored = store.entry(1, &error);
        // Unchanged, the entry is not marked altered, and both recall and reprint accept it. The
        // refusals below therefore come from the edit alone.
        QVERIFY2(stored && !stored->altered, qPrintable(error));
        QVERIFY(recallDataOf(*stored) && reprintInputOf(*stored));
    }
    {
        // A separate, named connection keeps the default connection untouched. removeDatabase is
        // called only after db and the query have gone out of scope, as Qt requires.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("editor"));
        db.setDatabaseName(settings.sqlitePath);
        QVERIFY(db.open());
        QSqlQuery edit(db);
        QString text = value;
        // For the report column the stored text is read first, and only the top organism's name
        // inside it is replaced.
        if (column == QLatin1String("report")) {
            QVERIFY(edit.exec(QStringLiteral("SELECT report FROM corvale_archive_entry WHERE seq = 1")) && edit.next());
            text = edit.value(0).toString();
            const QString top = session.table().cell(1, IdTable::NameRow).trimmed();
            QVERIFY(text.contains(top));
            text.replace(top, value);
        }
        // A column name cannot be a bound value, so it goes into the statement text; only the new
        // value is bound.
        QVERIFY(edit.prepare(QStringLiteral("UPDATE corvale_archive_entry SET %1 = ? WHERE seq = 1").arg(column)));
        edit.addBindValue(text);
        QVERIFY2(edit.exec(), qPrintable(edit.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("editor"));
    // A new store on the same file reads the edited row.
    Store store(settings);
    const std::optional<Entry> altered = store.entry(1, &error);
    QVERIFY2(altered, qPrintable(error));
    // Reading does not fail; the entry comes back marked altered, and each use of it is then
    // refused.
    QVERIFY(altered->altered);
    QVERIFY(!recallDataOf(*altered, &error));
    // The recall message names the entry by its sequence number.
    QVERIFY2(error.contains(QStringLiteral("Entry 1 does not match its checksum")), qPrintable(error));
    error.clear();
    QVERIFY(!reprintInputOf(*altered, &error));
    QVERIFY2(error.contains(QStringLiteral("does not match its checksum")), qPrintable(error));
}

void TestArchiveIdentification::dataFilesDigest()
{
    QTemporaryDir dir;
    // A three-test system ABC with one organism, written as data files into the temporary
    // directory.
    DataSetSource source = fixtures::source(QStringLiteral("ABC"), 3);
    fixtures::addOrganism(&source, QStringLiteral("Alpha"), {90, 10, 50});
    QVERIFY(fixtures::writeDataFiles(dir.path(), source));
    QString error;
    const QString digest = archive::dataFilesDigest(dir.path(), QStringLiteral("ABC"), &error);
    QCOMPARE(digest.size(), 64);
    // A second call without an error pointer gives the same digest, so the digest depends only on
    // the files.
    QCOMPARE(archive::dataFilesDigest(dir.path(), QStringLiteral("ABC")), digest);

    // One probability changed: another digest.
    const QString probabilities = QDir(dir.path()).filePath(QStringLiteral("ProbsABC.cvw"));
    QByteArray bytes = fixtures::readBytes(probabilities);
    QVERIFY(!bytes.isEmpty());
    // Flips the lowest bit of the first byte of ABC's probability file.
    bytes[0] = char(bytes[0] ^ 1);
    QVERIFY(fixtures::writeText(probabilities, bytes));
    QVERIFY(archive::dataFilesDigest(dir.path(), QStringLiteral("ABC")) != digest);

    QVERIFY(QFile::remove(probabilities));
    // With the file gone, the digest is empty and the error names the missing file.
    QCOMPARE(archive::dataFilesDigest(dir.path(), QStringLiteral("ABC"), &error), QString());
    QVERIFY2(error.contains(QStringLiteral("ProbsABC.cvw")), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestArchiveIdentification)
#include "tst_archiveidentification.moc"
