// The archive on SQLite: the hash chain and what verify finds when an
// entry is changed or removed behind the program's back, the searches,
// the [Archive] settings, the local queue of entries waiting for an
// archive out of reach, and results files brought in.

#include "archivefixture.h"

#include "engine/archive/archiveimport.h"
#include "engine/archive/archivesettings.h"
#include "engine/archive/archivestore.h"
#include "engine/archive/archivewitness.h"
#include "engine/archive/archivewriter.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace archive;
using archivefixture::Sample;

namespace {

// Builds settings for an SQLite archive whose file sits in `folder`, leaving every other field at
// its default; the folder does not have to exist, which missingFolderIsNamed and the queue tests
// rely on.
Settings sqliteSettings(const QString &folder)
{
    Settings settings;
    settings.sqlitePath = QDir(folder).filePath(QString::fromLatin1(SqliteFileName));
    return settings;
}

// Keeps only the sequence numbers, in the order given, so a search's order and membership can be
// compared with one QCOMPARE against a list such as {5, 4, 3, 2, 1}.
std::vector<qint64> sequencesOf(const std::vector<Entry> &entries)
{
    std::vector<qint64> sequences;
    for (const Entry &entry : entries)
        sequences.push_back(entry.sequence);
    return sequences;
}

// Deliveries run in a thread of their own: how long a test waits for one,
// and how soon one is tried again after a failure.
constexpr int kPatience = 20000;
constexpr int kRetry = 50;

// A default query with the order turned to ascending, so tests can compare what reached the
// archive with the order in which entries were recorded.
Query oldestFirst()
{
    Query query;
    query.newestFirst = false;
    return query;
}

// Five entries, one of each kind, over two months; entry 1 is made late
// in the evening of 9 January UTC, already 10 January at the workstation.
std::vector<Entry> searchEntries()
{
    // Every time falls on minute 30 of the given hour in UTC; entry 1 at hour 23 is carried into
    // the next local day by the 3600 of its sample, which the local-day rows of search_data and
    // entryTextsRoundTrip expect.
    auto at = [](int month, int day, int hour) { return QDateTime(QDate(2026, month, day), QTime(hour, 30), Qt::UTC); };
    // Entry 2 repeats entry 1's accession in lower case, and entry 4's accession begins with that
    // same text and goes on, so the rows of search_data can tell case, prefix and whole-accession
    // matching apart.
    std::vector<Sample> samples(5);
    samples[0] = {Action::Append, QStringLiteral("U-100"), QStringLiteral("Smith, Jane"),
                  QStringLiteral("Escherichia coli"), QStringLiteral("Q7R"), at(1, 9, 23), 3600, true};
    samples[1] = {Action::Replace, QStringLiteral("u-100"), QStringLiteral("SMITHERS, Al"),
                  QStringLiteral("Klebsiella pneumoniae"), QStringLiteral("Q7R"), at(1, 11, 8), 3600, true};
    samples[2] = {Action::Delete, QStringLiteral("U-200"), QStringLiteral("Jones, Ann"),
                  QStringLiteral("Escherichia hermannii"), QStringLiteral("Q3R"), at(2, 1, 8), 3600, true};
    samples[3] = {Action::Import, QStringLiteral("U-1000"), QString::fromUtf8("Ångström, Åsa"), QString(),
                  QStringLiteral("Q3R"), at(2, 2, 8), 3600, true};
    // The save entry carries no accession, name or organism, so it is found only by searches that
    // set none of those fields.
    samples[4] = {Action::Save, QString(), QString(), QString(), QStringLiteral("Q7R"), at(2, 3, 8), 3600, false};
    std::vector<Entry> entries;
    for (const Sample &sample : samples)
        entries.push_back(archivefixture::entry(sample));
    return entries;
}

// A row written with the database's own tools by someone who knows the
// documented form: entry `from` copied to number `at` as another user
// back-dated a year, with another organism, its hash made anew and linked
// to `link` (the entry it pretends to follow).
QString forgeRow(const QString &sqlitePath, qint64 from, qint64 at, const QString &link)
{
    // A fresh connection name per call keeps this connection apart from any other QSqlDatabase
    // connection the process holds, and lets removeDatabase below drop exactly this one.
    const QString name = QStringLiteral("forger-") + QUuid::createUuid().toString();
    QString error;
    {
        // The connection and both queries live inside this block so that they are destroyed before
        // removeDatabase runs; Qt warns if a connection is removed while objects still use it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(sqlitePath);
        QSqlQuery row(db);
        const QStringList columns = archivefixture::documentedColumns();
        // Selects the documented columns first and then five key columns, so value(i) for i below
        // columns.size() is a documented text and the five values after it are the keys, in the
        // order entry_day, accession_key, name_key, organism_key, system_key.
        if (!db.open() || !row.exec(QStringLiteral("SELECT %1, entry_day, accession_key, name_key, organism_key, "
                                                   "system_key FROM corvale_archive_entry WHERE seq = %2")
                                        .arg(columns.join(QLatin1Char(',')))
                                        .arg(from))
            || !row.next()) {
            error = QStringLiteral("entry %1 cannot be read: %2").arg(from).arg(row.lastError().text());
        } else {
            QStringList texts;
            // The texts keep the documented column order, which is the order documentedHash
            // expects.
            for (int i = 0; i < columns.size(); ++i)
                texts << row.value(i).toString();
            QStringList keys;
            for (int i = 0; i < 5; ++i)
                keys << row.value(columns.size() + i).toString();
            // Ends the SELECT before another statement runs on the same connection.
            row.finish();
            // Replaces one documented text by column name; it relies on each name passed being one
            // of documentedColumns().
            auto set = [&](const char *column, const QString &value) { texts[columns.indexOf(QLatin1String(column))] = value; };
            set("seq", QString::number(at));
            set("entry_id", QUuid::createUuid().toString(QUuid::WithoutBraces));
            set("user_name", QStringLiteral("tech9"));
            set("time_utc", QStringLiteral("2025-03-01T09:00:00.000Z"));
            set("preferred_organism", QStringLiteral("Salmonella Typhi"));
            set("top_organism", QStringLiteral("Salmonella Typhi"));
            set("record_line", texts[columns.indexOf(QLatin1String("record_line"))].replace(
                                   QStringLiteral("Escherichia coli"), QStringLiteral("Salmonella Typhi")));
            set("previous_hash", link);
            // Index 3 is organism_key in the SELECT order above; setting it lets a search for
            // "salmonella" find the forged row and nothing else, since the genuine entries keep
            // their own organism key.
            keys[3] = QStringLiteral("salmonella typhi");
            // The hash covers the edited texts, including the new previous_hash, so the row agrees
            // with its own hash and verify can only find it by where it lies in the chain.
            const QString hash = archivefixture::documentedHash(texts);
            QSqlQuery insert(db);
            QStringList marks;
            // Six markers beyond the documented columns: one for entry_hash and five for the keys,
            // matching the column list of the INSERT.
            for (int i = 0; i < columns.size() + 6; ++i)
                marks << QStringLiteral("?");
            insert.prepare(QStringLiteral("INSERT INTO corvale_archive_entry (%1, entry_hash, entry_day, accession_key, "
                                          "name_key, organism_key, system_key) VALUES (%2)")
                               .arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
            // Values are bound in the same order as the column list: the documented texts, then
            // the hash, then the five keys.
            for (const QString &text : texts)
                insert.addBindValue(text);
            insert.addBindValue(hash);
            for (const QString &key : keys)
                insert.addBindValue(key);
            // An empty returned string means the row went in, which is what the callers compare
            // against QString().
            if (!insert.exec())
                error = insert.lastError().text();
        }
        db.close();
    }
    // Runs after the block has closed, when no object still refers to the connection.
    QSqlDatabase::removeDatabase(name);
    return error;
}

} // namespace

// Each private slot is one test; a slot ending in _data supplies the rows that QtTest runs through
// the slot of the same name without that ending.
class TestArchiveStore : public QObject
{
    Q_OBJECT

private slots:
    void canonicalFormIsFixed();
    void canonicalFormKeepsTextsApart();
    void entryTextsRoundTrip();
    void prefixEnd_data();
    void prefixEnd();

    void appendChainsEntries();
    void deliveredAgainAddsNothing();
    void verifyNamesTheEntryChanged_data();
    void verifyNamesTheEntryChanged();
    void verifyNamesRowsOutsideTheChain_data();
    void verifyNamesRowsOutsideTheChain();
    void witnessNamesAnArchiveCutOrRewritten_data();
    void witnessNamesAnArchiveCutOrRewritten();
    void witnessKeepsEveryProgramsHighestReading();
    void unreadableWitnessIsLeftAsItIs();
    void newerArchiveIsLeftAlone();
    void missingFolderIsNamed();

    void search_data();
    void search();

    void settings_data();
    void settings();

    void unreachableArchiveQueues();
    void badSettingsKeepEntriesWaiting();
    void queueSurvivesTheProgram();
    void memoryHoldsWhatTheDiskDoesNot();
    void entriesGoToTheirOwnArchive();
    void queueRemovedWhileRunning();

    void importTwiceAddsOnce();
};

// Every field that goes into the canonical form is set to a fixed value, so the canonical bytes
// and the hash depend only on that form and would change if it did.
void TestArchiveStore::canonicalFormIsFixed()
{
    // Archives written today are verified by programs of years to come:
    // the canonical form of a given entry must never change.
    Entry entry = archivefixture::entry(QStringLiteral("A-1"), QString::fromUtf8("Zoë"));
    entry.id = QStringLiteral("0b1c2d3e-4f50-4617-8293-a4b5c6d7e8f9");
    entry.sequence = 7;
    entry.previousHash = QString(64, QLatin1Char('a'));
    entry.report = QByteArrayLiteral("{\"version\":1}");
    entry.savedFileDigest = QString(64, QLatin1Char('b'));
    entry.savedRecords = 12;
    // contentTexts must give exactly ContentTextCount texts; the hash and canonicalBytes are
    // computed from this list.
    const QStringList texts = contentTexts(entry);
    QCOMPARE(texts.size(), ContentTextCount);
    // Checks only the opening bytes, the leading tag and the sequence text "7"; the constant hash
    // below pins the rest of the form.
    QVERIFY(canonicalBytes(texts).startsWith("corvale-archive-entry 1\0\0\0\x01" "7"));
    // Computed apart from this program, from the form archiveentry.h describes.
    QCOMPARE(entryHash(texts), QStringLiteral("9dacb2b41bd4587c4ec8d1f98ae07b84eca9c0bbc22da0c988ae19c951af34ba"));
}

// The two lists join into the same characters "abc" in texts 5 and 6, and differ only in where one
// text ends and the next begins; different hashes show that the canonical form keeps that boundary
// rather than simply joining the texts.
void TestArchiveStore::canonicalFormKeepsTextsApart()
{
    QStringList first(ContentTextCount);
    QStringList second(ContentTextCount);
    first[5] = QStringLiteral("ab");
    first[6] = QStringLiteral("c");
    second[5] = QStringLiteral("a");
    second[6] = QStringLiteral("bc");
    QVERIFY(entryHash(first) != entryHash(second));
}

// Trailing blanks, a non-ASCII dash in a note and one record field beyond ResultsFieldCount must
// all come back unchanged from both ways of reading an entry back.
void TestArchiveStore::entryTextsRoundTrip()
{
    Entry entry = searchEntries()[1];
    entry.sequence = 42;
    entry.previousHash = QString(64, QLatin1Char('c'));
    entry.hash = QString(64, QLatin1Char('d'));
    entry.record[NotesLine4Field] = QString::fromUtf8("trailing — blanks  ");
    entry.record << QStringLiteral("a fifteenth field");
    // The same checks run on the entry rebuilt from its content texts plus hash, and on the entry
    // sent through JSON and back.
    for (const std::optional<Entry> &back : {entryFromContent(contentTexts(entry), entry.hash), fromJson(toJson(entry))}) {
        QVERIFY(back);
        QCOMPARE(contentTexts(*back), contentTexts(entry));
        QCOMPARE(back->hash, entry.hash);
        QCOMPARE(back->record.size(), ResultsFieldCount + 1);
        // searchEntries()[1] is made at 08:30 UTC, so with its one-hour offset its local day is
        // the same calendar day as its UTC time.
        QCOMPARE(back->localDay(), QDate(2026, 1, 11));
    }
    QString error;
    QStringList texts = contentTexts(entry);
    // Text 2 is given a value entryFromContent does not accept; it must fail and put that value
    // into the error so the broken entry can be found.
    texts[2] = QStringLiteral("rename");
    QVERIFY(!entryFromContent(texts, entry.hash, &error));
    QVERIFY2(error.contains(QStringLiteral("rename")), qPrintable(error));
}

// Each row gives a prefix and the string the rows expect back. "smith" gives "smiti": the last
// character raised by one. U+D7FF gives U+E000, stepping over the surrogate range. A trailing
// U+10FFFF cannot be raised, so it is dropped and "a" becomes "b". A prefix of U+10FFFF alone has
// nothing above it and gives an empty string.
void TestArchiveStore::prefixEnd_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("end");
    QTest::newRow("letter") << QStringLiteral("smith") << QStringLiteral("smiti");
    QTest::newRow("beyond ASCII") << QString::fromUtf8("ång") << QString::fromUtf8("ånh");
    QTest::newRow("before the surrogates") << QString(QChar(0xD7FF)) << QString(QChar(0xE000));
    QTest::newRow("last code point") << (QStringLiteral("a") + QString::fromUcs4(U"\U0010FFFF")) << QStringLiteral("b");
    QTest::newRow("nothing above") << QString::fromUcs4(U"\U0010FFFF") << QString();
}

void TestArchiveStore::prefixEnd()
{
    QFETCH(QString, prefix);
    QFETCH(QString, end);
    QCOMPARE(archive::prefixEnd(prefix), end);
}

// append writes each entry's sequence, previous hash and hash back into the vector it is given,
// which is why the checks after it read `first` and `second`.
void TestArchiveStore::appendChainsEntries()
{
    QTemporaryDir dir;
    Store store(sqliteSettings(dir.path()));
    QString error;
    QVERIFY2(store.open(&error), qPrintable(error));
    std::vector<Entry> first{archivefixture::entry(QStringLiteral("A-1")), archivefixture::entry(QStringLiteral("A-2"))};
    // Entry 1 starts the chain with an empty previous hash; entry 2 links to entry 1's hash, and
    // the second append goes on at 3, linked to entry 2.
    std::optional<Store::Added> added = store.append(first, &error);
    QVERIFY2(added, qPrintable(error));
    QCOMPARE(added->added, 2);
    std::vector<Entry> second{archivefixture::entry(QStringLiteral("A-3"))};
    QVERIFY(store.append(second, &error));
    QCOMPARE(first[0].sequence, 1);
    QCOMPARE(first[0].previousHash, QString());
    QCOMPARE(first[1].previousHash, first[0].hash);
    QCOMPARE(second[0].sequence, 3);
    QCOMPARE(second[0].previousHash, first[1].hash);

    // Read back whole, as written, and the chain holds.
    const std::optional<Entry> stored = store.entry(2, &error);
    QVERIFY2(stored, qPrintable(error));
    QCOMPARE(contentTexts(*stored), contentTexts(first[1]));
    QCOMPARE(stored->hash, first[1].hash);
    const Verification verification = store.verify(&error);
    QVERIFY2(verification.intact, qPrintable(verification.problem + error));
    QCOMPARE(verification.verified, 3);

    // Another program on the same file continues the same chain.
    Store other(sqliteSettings(dir.path()));
    std::vector<Entry> third{archivefixture::entry(QStringLiteral("A-4"))};
    QVERIFY2(other.append(third, &error), qPrintable(error));
    QCOMPARE(third[0].sequence, 4);
    QCOMPARE(third[0].previousHash, second[0].hash);
    // The first Store's verify sees the row the other Store added, so the count of verified
    // entries is read from the file on each call.
    QCOMPARE(store.verify(&error).verified, 4);
}

void TestArchiveStore::deliveredAgainAddsNothing()
{
    // A delivery whose acknowledgement was lost is made again.
    QTemporaryDir dir;
    Store store(sqliteSettings(dir.path()));
    QString error;
    std::vector<Entry> entries{archivefixture::entry(QStringLiteral("A-1")), archivefixture::entry(QStringLiteral("A-2"))};
    QVERIFY2(store.append(entries, &error), qPrintable(error));
    // The copy of entry 2 has its sequence reset to 0, so the store must recognise it from what
    // the copy still carries and not from its number; the new entry then takes 3, not 4.
    std::vector<Entry> again{entries[1], archivefixture::entry(QStringLiteral("A-3"))};
    again[0].sequence = 0;
    const std::optional<Store::Added> added = store.append(again, &error);
    QVERIFY2(added, qPrintable(error));
    QCOMPARE(added->added, 1);
    QCOMPARE(added->alreadyThere, 1);
    QCOMPARE(again[1].sequence, 3);
    QCOMPARE(*store.count(&error), 3);
    QVERIFY(store.verify(&error).intact);
}

void TestArchiveStore::verifyNamesTheEntryChanged_data()
{
    // Each row gives an SQL statement run directly on the archive file, the entry whose hash is
    // then recomputed (0 for none), the sequence verify must stop at, and text its problem must
    // contain.
    QTest::addColumn<QString>("statement");
    // The entry whose hash is made anew after the change, as someone who
    // knows the canonical form would (0: none).
    QTest::addColumn<qint64>("rehashed");
    QTest::addColumn<qint64>("failed");
    QTest::addColumn<QString>("problem");
    const QString table = QStringLiteral("corvale_archive_entry");
    QTest::newRow("organism changed")
        << QStringLiteral("UPDATE %1 SET record_line = replace(record_line, 'coli', 'albus') WHERE seq = 3").arg(table)
        << qint64(0) << qint64(3) << QStringLiteral("Entry 3 does not match its hash");
    QTest::newRow("user changed") << QStringLiteral("UPDATE %1 SET user_name = 'tech2' WHERE seq = 1").arg(table)
                                  << qint64(0) << qint64(1) << QStringLiteral("Entry 1 does not match its hash");
    QTest::newRow("offset changed") << QStringLiteral("UPDATE %1 SET utc_offset = 7200 WHERE seq = 2").arg(table)
                                    << qint64(0) << qint64(2) << QStringLiteral("Entry 2 does not match its hash");
    // With entry 2's hash recomputed, entry 2 agrees with itself, so the break shows only as a
    // mismatch with the hash entry 3 holds as its link.
    QTest::newRow("changed with a new hash")
        << QStringLiteral("UPDATE %1 SET action = 'save' WHERE seq = 2").arg(table) << qint64(2) << qint64(2)
        << QStringLiteral("Entry 2 does not match the hash entry 3 was chained to");
    // Entry 5 has no following entry, so after its own hash is recomputed the mismatch is reported
    // against what the archive records for its last entry.
    QTest::newRow("last changed with a new hash")
        << QStringLiteral("UPDATE %1 SET user_name = 'x' WHERE seq = 5").arg(table) << qint64(5) << qint64(5)
        << QStringLiteral("Entry 5, the last, does not match");
    QTest::newRow("entry removed") << QStringLiteral("DELETE FROM %1 WHERE seq = 4").arg(table) << qint64(0)
                                   << qint64(4) << QStringLiteral("Entry 4 is missing");
    QTest::newRow("last entry removed") << QStringLiteral("DELETE FROM %1 WHERE seq = 5").arg(table) << qint64(0)
                                        << qint64(5) << QStringLiteral("Entry 5 is missing");
    // The search key columns are not part of the hash; verify must still notice when one no longer
    // agrees with the entry's content.
    QTest::newRow("search column changed")
        << QStringLiteral("UPDATE %1 SET name_key = 'someone else' WHERE seq = 2").arg(table) << qint64(0) << qint64(2)
        << QStringLiteral("search columns");
}

void TestArchiveStore::verifyNamesTheEntryChanged()
{
    QFETCH(QString, statement);
    QFETCH(qint64, rehashed);
    QFETCH(qint64, failed);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    const Settings settings = sqliteSettings(dir.path());
    QString error;
    {
        // The store lives in its own block so it is closed before the file is changed from
        // outside.
        Store store(settings);
        std::vector<Entry> entries;
        for (int i = 1; i <= 5; ++i)
            entries.push_back(archivefixture::entry(QStringLiteral("A-%1").arg(i)));
        QVERIFY2(store.append(entries, &error), qPrintable(error));
        QVERIFY(store.verify(&error).intact);
    }
    QCOMPARE(archivefixture::tamper(settings.sqlitePath, statement), QString());
    if (rehashed > 0) {
        // Reads the changed row through the Store, which returns it even though it no longer
        // matches its hash, and writes back a hash computed from its present content.
        std::optional<Entry> changed = Store(settings).entry(rehashed, &error);
        QVERIFY2(changed, qPrintable(error));
        QCOMPARE(archivefixture::tamper(settings.sqlitePath,
                                        QStringLiteral("UPDATE corvale_archive_entry SET entry_hash = '%1' WHERE seq = %2")
                                            .arg(entryHash(contentTexts(*changed)))
                                            .arg(rehashed)),
                 QString());
    }
    Store store(settings);
    const Verification verification = store.verify(&error);
    // A damaged archive is reported in the Verification, not as an error; the error string stays
    // empty.
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(!verification.intact);
    QCOMPARE(verification.failedSequence, failed);
    QVERIFY2(verification.problem.contains(problem), qPrintable(verification.problem));
    // Every entry before the failing one was checked and counted, e.g. a failure at entry 3 leaves
    // 2 verified.
    QCOMPARE(verification.verified, failed - 1);
}

void TestArchiveStore::verifyNamesRowsOutsideTheChain_data()
{
    QTest::addColumn<qint64>("at");
    // Rows placed after the last entry link to entry 5's hash, like a real next entry; rows placed
    // before entry 1 link to entry 1's hash.
    QTest::addColumn<bool>("chainedToHead"); // linked to the last entry, else to entry 1
    QTest::newRow("before entry 1") << qint64(-1) << false;
    QTest::newRow("number 0") << qint64(0) << false;
    QTest::newRow("after the head, chained to it") << qint64(6) << true;
    QTest::newRow("far after the head") << qint64(1000) << true;
}

void TestArchiveStore::verifyNamesRowsOutsideTheChain()
{
    // A row the program never wrote, well formed, with a hash of its own
    // made from the documented form: verify names it, searches list it
    // marked, and the workstations go on appending past it.
    QFETCH(qint64, at);
    QFETCH(bool, chainedToHead);
    QTemporaryDir dir;
    const Settings settings = sqliteSettings(dir.path());
    QString error;
    std::vector<Entry> entries;
    for (int i = 1; i <= 5; ++i)
        entries.push_back(archivefixture::entry(QStringLiteral("A-%1").arg(i)));
    {
        Store store(settings);
        QVERIFY2(store.append(entries, &error), qPrintable(error));
    }
    // Copies entry 2 into a new row at `at`, with its own valid hash linked as the row's flag
    // says.
    QCOMPARE(forgeRow(settings.sqlitePath, 2, at, chainedToHead ? entries[4].hash : entries[0].hash), QString());

    Store store(settings);
    Verification verification = store.verify(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(!verification.intact);
    const QString named = QStringLiteral("Entry %1 lies outside the archive's chain of entries 1 to 5").arg(at);
    // Problems can be several, so the whole list is searched for the sentence naming the forged
    // row and the range of the genuine chain, 1 to 5.
    QVERIFY2(verification.problems.join(QLatin1Char('\n')).contains(named), qPrintable(verification.problems.join('\n')));

    Query query;
    query.organism = QStringLiteral("salmonella");
    // Only the forged row has a "salmonella" organism key, so exactly one entry comes back, marked
    // as not verifying and with its number in the problem.
    std::optional<std::vector<Entry>> found = store.search(query, &error);
    QVERIFY2(found, qPrintable(error));
    QCOMPARE(int(found->size()), 1);
    QCOMPARE(found->front().sequence, at);
    QVERIFY(!found->front().verifies());
    QVERIFY2(found->front().problem.contains(QString::number(at)), qPrintable(found->front().problem));
    // The genuine entries still verify one by one.
    query = Query();
    // The forged row kept entry 2's accession key, so this search returns both; only the genuine
    // entry 2 must verify.
    query.accession = QStringLiteral("A-2");
    found = store.search(query, &error);
    QVERIFY2(found, qPrintable(error));
    for (const Entry &entry : *found)
        QCOMPARE(entry.verifies(), entry.sequence == 2);

    // Appending goes on, chained to the real last entry.
    std::vector<Entry> more{archivefixture::entry(QStringLiteral("A-6"))};
    // The forged row does not become the head: the new entry takes a number above 5 other than
    // `at` (7 or more when `at` is 6) and links to entry 5's hash.
    QVERIFY2(store.append(more, &error), qPrintable(error));
    QVERIFY(more.front().sequence > 5 && more.front().sequence != at);
    QCOMPARE(more.front().previousHash, entries[4].hash);
    verification = store.verify(&error);
    // The forged row stays in the archive after the append, so verify keeps naming it.
    QVERIFY(!verification.intact);
    QVERIFY2(verification.problems.join(QLatin1Char('\n')).contains(QStringLiteral("Entry %1").arg(at)),
             qPrintable(verification.problems.join('\n')));
    const std::optional<Entry> added = store.entry(more.front().sequence, &error);
    QVERIFY2(added, qPrintable(error));
    QVERIFY2(added->verifies(), qPrintable(added->problem));
}

void TestArchiveStore::witnessNamesAnArchiveCutOrRewritten_data()
{
    // true deletes entries 4 and 5 and sets the head table back to entry 3; false changes entry 2
    // and lets rewriteChain make the chain agree again from there.
    QTest::addColumn<bool>("cut"); // else the chain is made again after an edit
    QTest::newRow("last entries cut, head set back") << true;
    QTest::newRow("whole chain recomputed after an edit") << false;
}

void TestArchiveStore::witnessNamesAnArchiveCutOrRewritten()
{
    // An attacker who keeps the chain whole passes the walk; what the
    // workstation saw, and a checkpoint kept elsewhere, name it.
    QFETCH(bool, cut);
    QTemporaryDir dir;
    SettingsRead settings;
    settings.settings = sqliteSettings(dir.path());
    const QString witnessPath = dir.filePath(QStringLiteral("witnessed.json"));
    const QString queuePath = dir.filePath(QStringLiteral("waiting.sqlite"));
    std::vector<Entry> entries;
    {
        // The writer delivers in its own thread and, with a witness path, records the head it saw
        // in that file; the block ends the writer before the file is changed.
        Writer writer(settings, queuePath, kRetry, witnessPath);
        for (int i = 1; i <= 5; ++i) {
            entries.push_back(archivefixture::entry(QStringLiteral("A-%1").arg(i)));
            QVERIFY(writer.record(entries.back()));
        }
        QVERIFY(writer.waitForDelivery(kPatience));
        QCOMPARE(writer.takeAlarm(), QString());
    }
    QString error;
    Witness witness(witnessPath);
    std::optional<Head> head = Store(settings.settings).head(&error);
    QVERIFY2(head, qPrintable(error));
    // The witness keeps a reading per archive id, taken from the archive's head, and it must have
    // seen entry 5.
    const std::optional<Sighting> seen = witness.of(head->archiveId);
    QVERIFY(seen);
    QCOMPARE(seen->sequence, qint64(5));
    Sighting kept = *seen;
    // The sighting is turned into checkpoint text and read back, standing for a copy of the head
    // kept away from the archive.
    kept.timeUtc = QDateTime::currentDateTimeUtc();
    const std::optional<Sighting> checkpoint = readCheckpoint(checkpointText(kept), &error);
    QVERIFY2(checkpoint, qPrintable(error));

    const QString path = settings.settings.sqlitePath;
    if (cut) {
        QCOMPARE(archivefixture::tamper(path, QStringLiteral("DELETE FROM corvale_archive_entry WHERE seq > 3")), QString());
        QCOMPARE(archivefixture::tamper(path, QStringLiteral("UPDATE corvale_archive_head SET last_seq = 3, last_hash = "
                                                             "(SELECT entry_hash FROM corvale_archive_entry WHERE seq = 3)")),
                 QString());
    } else {
        QCOMPARE(archivefixture::rewriteChain(path, 2, QStringLiteral("preferred_organism"),
                                              QStringLiteral("Salmonella Typhi")),
                 QString());
    }
    Store store(settings.settings);
    // Both changes leave a chain that walks from entry 1 to its head without a break, so verify
    // alone reports the archive intact.
    QVERIFY2(store.verify(&error).intact, "the attacker did not keep the chain whole");

    // The witness saw entry 5 before the change, and the archive now either ends at 3 or holds a
    // different entry 5; both are reported as rewritten or cut.
    const std::optional<WitnessCheck> check = checkWitness(store, witness, &error);
    QVERIFY2(check, qPrintable(error));
    QVERIFY2(check->problem.contains(QStringLiteral("rewritten or cut since this workstation saw entry 5")),
             qPrintable(check->problem));
    const std::optional<QString> againstCheckpoint =
        compareWithSighting(store, check->head, *checkpoint, QStringLiteral("the checkpoint"), &error);
    QVERIFY2(againstCheckpoint, qPrintable(error));
    QVERIFY2(againstCheckpoint->contains(QStringLiteral("entry 5")), qPrintable(*againstCheckpoint));

    // The next program on this workstation says so once, and still adds
    // its entries.
    Writer writer(settings, queuePath, kRetry, witnessPath);
    QVERIFY(writer.record(archivefixture::entry(QStringLiteral("A-6"))));
    QVERIFY(writer.waitForDelivery(kPatience));
    const QString alarm = writer.takeAlarm();
    QVERIFY2(alarm.contains(QStringLiteral("entry 5")), qPrintable(alarm));
    QVERIFY(writer.record(archivefixture::entry(QStringLiteral("A-7"))));
    QVERIFY(writer.waitForDelivery(kPatience));
    QCOMPARE(writer.takeAlarm(), QString());
    // Cutting left 3 entries, so with two more there are 5; the rewritten chain kept all 5 and now
    // has 7.
    QCOMPARE(*store.count(&error), cut ? qint64(5) : qint64(7));
    // And the witness still remembers what it saw first.
    QVERIFY(!checkWitness(store, witness, &error)->problem.isEmpty());
}

void TestArchiveStore::witnessKeepsEveryProgramsHighestReading()
{
    // Two programs of one user record what they see at the same time, in
    // one file: each checks after every reading that neither its own
    // archive's reading nor the shared one went back (see archive_worker).
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("witnessed.json"));
    constexpr int kReadings = 50;
    const QStringList names{QStringLiteral("one"), QStringLiteral("second")};
    // Both programs start before either is waited for, so their readings go into the one file at
    // the same time.
    std::vector<std::unique_ptr<QProcess>> programs;
    for (const QString &name : names) {
        programs.push_back(std::make_unique<QProcess>());
        // The worker's own output appears in the test's output, where its reason for a non-zero
        // exit can be read.
        programs.back()->setProcessChannelMode(QProcess::ForwardedChannels);
        programs.back()->start(QStringLiteral(CORVALE_ARCHIVE_WORKER),
                               {QStringLiteral("witness"), path, name, QString::number(kReadings)});
    }
    for (const auto &program : programs) {
        QVERIFY(program->waitForFinished(120000));
        QCOMPARE(program->exitStatus(), QProcess::NormalExit);
        QCOMPARE(program->exitCode(), 0);
    }
    Witness witness(path);
    // With kReadings at 50 and the last name "second" of length 6, the shared reading must end at
    // 2 × 50 + 6 = 106, and each program's own reading at 50.
    QCOMPARE(witness.of(QStringLiteral("shared"))->sequence, qint64(2 * kReadings + names.last().size()));
    for (const QString &name : names)
        QCOMPARE(witness.of(name)->sequence, qint64(kReadings));
}

void TestArchiveStore::unreadableWitnessIsLeftAsItIs()
{
    // Rewriting a file it cannot read would drop every other archive's
    // reading: the file stays, and the failure is said.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("witnessed.json"));
    // The JSON is cut off before its closing brackets, so the file cannot be parsed.
    const QByteArray damaged = "{\"version\": 1, \"archives\": [{\"archive\": \"a\", \"entry\": \"9\"";
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(damaged);
    file.close();
    Sighting seen;
    seen.archiveId = QStringLiteral("b");
    seen.sequence = 3;
    QString error;
    // record refuses and its error names the file and says the file is left untouched, rather than
    // writing a new file that would hold only archive "b".
    QVERIFY(!Witness(path).record(seen, &error));
    QVERIFY2(error.contains(QStringLiteral("witnessed.json")) && error.contains(QStringLiteral("left as it is")),
             qPrintable(error));
    // The program delivers all the same, and says so once.
    SettingsRead settings;
    settings.settings = sqliteSettings(dir.path());
    Writer writer(settings, dir.filePath(QStringLiteral("waiting.sqlite")), kRetry, path);
    // Each of the two entries is delivered even though the witness file cannot be written.
    for (const QString &accession : {QStringLiteral("W-1"), QStringLiteral("W-2")}) {
        QVERIFY(writer.record(archivefixture::entry(accession)));
        QVERIFY(writer.waitForDelivery(kPatience));
    }
    const QString notice = writer.takeNotice();
    // Over the two deliveries the trouble with the witness file is told once, not once per
    // delivery.
    QCOMPARE(notice.count(QStringLiteral("cannot be kept")), 1);
    QVERIFY2(notice.contains(QStringLiteral("witnessed.json")), qPrintable(notice));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The damaged bytes are still the whole file after both the direct record and the writer's
    // deliveries.
    QCOMPARE(file.readAll(), damaged);
}

void TestArchiveStore::newerArchiveIsLeftAlone()
{
    QTemporaryDir dir;
    const Settings settings = sqliteSettings(dir.path());
    QString error;
    {
        Store store(settings);
        QVERIFY(store.open(&error));
    }
    // Sets the schema version to 3 directly in the file.
    QCOMPARE(archivefixture::tamper(settings.sqlitePath, QStringLiteral("UPDATE corvale_archive_schema SET version = 3")),
             QString());
    Store store(settings);
    // open refuses, giving the version found and the file path with the platform's own separators.
    QVERIFY(!store.open(&error));
    QVERIFY2(error.contains(QStringLiteral("newer version of Corvale (archive version 3")), qPrintable(error));
    QVERIFY2(error.contains(QDir::toNativeSeparators(settings.sqlitePath)), qPrintable(error));
    std::vector<Entry> entries{archivefixture::entry(QStringLiteral("A-1"))};
    QVERIFY(!store.append(entries, &error));
    // append also refused, and the SELECT still runs afterwards, so the entry table was left in
    // the file.
    QCOMPARE(archivefixture::tamper(settings.sqlitePath, QStringLiteral("SELECT 1 FROM corvale_archive_entry")), QString());
}

void TestArchiveStore::missingFolderIsNamed()
{
    QTemporaryDir dir;
    // The archive is to lie in a folder "gone" that was never made.
    Store store(sqliteSettings(dir.filePath(QStringLiteral("gone"))));
    QString error;
    QVERIFY(!store.open(&error));
    QVERIFY2(error.contains(QDir::toNativeSeparators(QStringLiteral("gone/corvale-archive.sqlite"))) && error.contains(QStringLiteral("folder does not exist")),
             qPrintable(error));
    // open neither creates the folder nor the file; it only reports the missing folder.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("gone"))));
}

void TestArchiveStore::search_data()
{
    // Each row gives the query fields, with empty strings and invalid dates meaning no condition,
    // a comma-separated list of action names, a limit (0 for none), the order, and the sequences
    // expected in the result.
    QTest::addColumn<QString>("accession");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("organism");
    QTest::addColumn<QString>("system");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("actions");
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("newestFirst");
    QTest::addColumn<std::vector<qint64>>("found");
    using V = std::vector<qint64>;
    const QDate none;
    QTest::newRow("everything, newest first") << "" << "" << "" << "" << none << none << "" << 0 << true << V{5, 4, 3, 2, 1};
    QTest::newRow("oldest first") << "" << "" << "" << "" << none << none << "" << 0 << false << V{1, 2, 3, 4, 5};
    QTest::newRow("limit") << "" << "" << "" << "" << none << none << "" << 2 << true << V{5, 4};
    // Accession matching ignores case and matches from the start: U-100 finds entry 1, entry 2
    // written u-100, and entry 4 whose accession begins with U-100.
    QTest::newRow("accession, any case, whole") << "U-100" << "" << "" << "" << none << none << "" << 0 << true << V{4, 2, 1};
    // Blanks around the accession are ignored, giving the same three entries as U-100.
    QTest::newRow("accession with blanks") << " u-100 " << "" << "" << "" << none << none << "" << 0 << true << V{4, 2, 1};
    QTest::newRow("accession beginning") << "u-1" << "" << "" << "" << none << none << "" << 0 << true << V{4, 2, 1};
    QTest::newRow("accession, the whole of a longer one") << "U-1000" << "" << "" << "" << none << none << "" << 0 << true << V{4};
    // "100" occurs inside three accessions but begins none, so nothing is found.
    QTest::newRow("accession, not inside") << "100" << "" << "" << "" << none << none << "" << 0 << true << V{};
    // "%" is matched as itself, and no accession begins "U-%", so nothing is found.
    QTest::newRow("accession, a wildcard is a character") << "U-%" << "" << "" << "" << none << none << "" << 0 << true << V{};
    QTest::newRow("name beginning") << "" << "smith" << "" << "" << none << none << "" << 0 << true << V{2, 1};
    // The comma is matched too: only entry 1's name begins with "smith," in any case, while entry
    // 2's name goes on with other letters before its comma.
    QTest::newRow("name with comma") << "" << "SMITH," << "" << "" << none << none << "" << 0 << true << V{1};
    // Upper-case letters outside ASCII must match entry 4's name written in lower case.
    QTest::newRow("name in other letters") << "" << QString::fromUtf8("ÅNGSTRÖM") << "" << "" << none << none << "" << 0 << true << V{4};
    QTest::newRow("name, not inside") << "" << "jane" << "" << "" << none << none << "" << 0 << true << V{};
    QTest::newRow("organism beginning") << "" << "" << "escherichia" << "" << none << none << "" << 0 << true << V{3, 1};
    QTest::newRow("system, any case") << "" << "" << "" << "q3r" << none << none << "" << 0 << true << V{4, 3};
    // Entry 1's UTC time is on the day before this one, but its local day is this one, and only
    // that day counts.
    QTest::newRow("local day, not UTC") << "" << "" << "" << "" << QDate(2026, 1, 10) << QDate(2026, 1, 10) << "" << 0 << true << V{1};
    // Both ends are inclusive: entry 2 is on the first day and entry 3 on the last.
    QTest::newRow("range, both ends in") << "" << "" << "" << "" << QDate(2026, 1, 11) << QDate(2026, 2, 1) << "" << 0 << true << V{3, 2};
    QTest::newRow("from only") << "" << "" << "" << "" << QDate(2026, 2, 2) << none << "" << 0 << true << V{5, 4};
    // The day before entry 1's local day is its UTC day, and no entry's local day is that early,
    // so nothing is found.
    QTest::newRow("to only") << "" << "" << "" << "" << none << QDate(2026, 1, 9) << "" << 0 << true << V{};
    QTest::newRow("accession and range") << "U-100" << "" << "" << "" << QDate(2026, 1, 11) << none << "" << 0 << true << V{4, 2};
    // Entries 1, 2 and 4 have actions in the list; entry 3 (delete) and entry 5 (save) do not.
    QTest::newRow("records kept") << "" << "" << "" << "" << none << none << "append,insert,replace,import" << 0 << true << V{4, 2, 1};
}

void TestArchiveStore::search()
{
    QFETCH(QString, accession);
    QFETCH(QString, name);
    QFETCH(QString, organism);
    QFETCH(QString, system);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, actions);
    QFETCH(int, limit);
    QFETCH(bool, newestFirst);
    QFETCH(std::vector<qint64>, found);
    QTemporaryDir dir;
    Store store(sqliteSettings(dir.path()));
    std::vector<Entry> entries = searchEntries();
    QString error;
    QVERIFY2(store.append(entries, &error), qPrintable(error));
    Query query;
    query.accession = accession;
    query.name = name;
    query.organism = organism;
    query.systemId = system;
    // An invalid date stands for no bound, so query.from and query.to are set only for valid ones.
    if (from.isValid())
        query.from = from;
    if (to.isValid())
        query.to = to;
    // An empty actions string gives no names, which leaves the action filter empty; every name
    // used in the rows must be one actionFromName knows.
    for (const QString &action : actions.split(QLatin1Char(','), Qt::SkipEmptyParts))
        query.actions.push_back(*actionFromName(action));
    query.limit = limit;
    query.newestFirst = newestFirst;
    const std::optional<std::vector<Entry>> result = store.search(query, &error);
    QVERIFY2(result, qPrintable(error));
    QCOMPARE(sequencesOf(*result), found);
    for (const Entry &entry : *result)
        QCOMPARE(contentTexts(entry), contentTexts(entries[size_t(entry.sequence - 1)]));
}

void TestArchiveStore::settings_data()
{
    // Each row is the text of a profile file and either the settings expected from it or text the
    // error must contain.
    QTest::addColumn<QString>("ini");
    QTest::addColumn<bool>("postgresql");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("error");
    QTest::newRow("no section") << "[Captions]\nAccNumCaption=Lab No\n" << false << "" << 0 << "" << "" << "";
    // Section and key names are matched in any case, and so is the driver name.
    QTest::newRow("sqlite named") << "[archive]\ndriver=SQLite\n" << false << "" << 0 << "" << "" << "";
    QTest::newRow("postgresql") << "[Archive]\nDriver=postgresql\nHost=/run/corvale-db\nPort=5433\nDatabase=lab archive\nUser=tech\n"
                                << true << "/run/corvale-db" << 5433 << "lab archive" << "tech" << "";
    // Without Host, Port, Database or User the PostgreSQL settings stay empty and 0.
    QTest::newRow("postgresql, libpq's defaults") << "[Archive]\nDriver=PostgreSQL\n" << true << "" << 0 << "" << "" << "";
    QTest::newRow("password") << "[Archive]\nDriver=postgresql\nHost=db\npassword=secret\n" << false << "" << 0 << "" << ""
                              << "[Archive]: a password must not be kept in crvle.ini";
    QTest::newRow("unknown driver") << "[Archive]\nDriver=mysql\n" << false << "" << 0 << "" << ""
                                    << "Driver \"mysql\" is not a driver the archive knows";
    QTest::newRow("port no number") << "[Archive]\nDriver=postgresql\nPort=fifty\n" << false << "" << 0 << "" << ""
                                    << "Port \"fifty\" is not a port number";
    QTest::newRow("port too high") << "[Archive]\nDriver=postgresql\nPort=65536\n" << false << "" << 0 << "" << ""
                                   << "Port \"65536\"";
    QTest::newRow("NUL in the database") << QStringLiteral("[Archive]\nDriver=postgresql\nDatabase=lab") + QChar(0) + "x\n"
                                         << false << "" << 0 << "" << "" << "Database holds a control character";
    QTest::newRow("escape in the user") << "[Archive]\nDriver=postgresql\nUser=tech\x1b[2J\n" << false << "" << 0 << ""
                                        << "" << "User holds a control character";
    QTest::newRow("server without driver") << "[Archive]\nHost=db.lab\n" << false << "" << 0 << "" << ""
                                           << "Host is a setting of a PostgreSQL archive, but the Driver is sqlite";
}

void TestArchiveStore::settings()
{
    QFETCH(QString, ini);
    QFETCH(bool, postgresql);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, database);
    QFETCH(QString, user);
    QFETCH(QString, error);
    // The second argument is the data folder, where the SQLite file is placed whatever the driver.
    const SettingsRead read = readSettings(ProfileFile::fromText(ini), QStringLiteral("/lab/data"));
    if (!error.isEmpty()) {
        QVERIFY(!read.ok());
        QVERIFY2(read.error.startsWith(QStringLiteral("crvle.ini: [Archive]: ")), qPrintable(read.error));
        QVERIFY2(read.error.contains(error), qPrintable(read.error));
        // The error must never repeat the password given in the file.
        QVERIFY(!read.error.contains(QStringLiteral("secret")));
        return;
    }
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(read.settings.driver == Settings::Driver::Postgresql, postgresql);
    // Every accepted row, PostgreSQL ones too, gives the SQLite path in the data folder.
    QCOMPARE(read.settings.sqlitePath, QStringLiteral("/lab/data/corvale-archive.sqlite"));
    QCOMPARE(read.settings.host, host);
    QCOMPARE(read.settings.port, port);
    QCOMPARE(read.settings.database, database);
    QCOMPARE(read.settings.user, user);
}

void TestArchiveStore::unreachableArchiveQueues()
{
    // The archive's folder is not there (a share not mounted): entries
    // wait, the user hears of it once, and once it is back they all go,
    // in order, none twice.
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("share"));
    SettingsRead settings;
    settings.settings = sqliteSettings(folder);
    // Without a witness path; the queue file lies outside the archive's folder, so entries can
    // wait while the folder is missing.
    Writer writer(settings, dir.filePath(QStringLiteral("waiting.sqlite")), kRetry);
    std::vector<Entry> made;
    for (int i = 1; i <= 3; ++i) {
        made.push_back(archivefixture::entry(QStringLiteral("A-%1").arg(i)));
        QVERIFY(writer.record(made.back()));
        // Delivery cannot happen while the folder is missing, so waitForDelivery reports failure;
        // the notice with the reason comes only after the first entry and is empty after the next
        // two.
        QVERIFY(!writer.waitForDelivery(kPatience));
        const QString notice = writer.takeNotice();
        if (i == 1) {
            QVERIFY2(notice.contains(QStringLiteral("wait on this workstation")), qPrintable(notice));
            QVERIFY2(notice.contains(QStringLiteral("folder does not exist")), qPrintable(notice));
        } else {
            QCOMPARE(notice, QString());
        }
    }
    QCOMPARE(writer.waitingCount(), 3);
    // The writer retries every kRetry milliseconds, so at least one failed delivery is counted for
    // each entry that waited.
    QVERIFY(writer.failedDeliveries() >= 3);

    // Making the folder brings the archive back; the next record lets the writer deliver all four
    // waiting entries.
    QVERIFY(QDir().mkpath(folder));
    made.push_back(archivefixture::entry(QStringLiteral("A-4")));
    QVERIFY(writer.record(made.back()));
    QVERIFY(writer.waitForDelivery(kPatience));
    QVERIFY2(writer.takeNotice().contains(QStringLiteral("can be reached again")), qPrintable(writer.problem()));
    QCOMPARE(writer.waitingCount(), 0);
    QCOMPARE(writer.problem(), QString());

    Store store(settings.settings);
    QString error;
    const std::optional<std::vector<Entry>> stored = store.search(oldestFirst(), &error);
    QVERIFY2(stored, qPrintable(error));
    QCOMPARE(int(stored->size()), 4);
    // The stored entries keep the order in which they were recorded, each once.
    for (size_t i = 0; i < made.size(); ++i)
        QCOMPARE((*stored)[i].id, made[i].id);
    QVERIFY(store.verify(&error).intact);
}

void TestArchiveStore::badSettingsKeepEntriesWaiting()
{
    QTemporaryDir dir;
    const SettingsRead settings =
        readSettings(ProfileFile::fromText(QStringLiteral("[Archive]\nDriver=postgresql\nPassword=x\n")), dir.path());
    Writer writer(settings, dir.filePath(QStringLiteral("waiting.sqlite")), kRetry);
    QVERIFY(writer.record(archivefixture::entry(QStringLiteral("A-1"))));
    QVERIFY(!writer.waitForDelivery(kPatience));
    QVERIFY(writer.problem().contains(QStringLiteral("a password must not be kept")));
    QVERIFY(writer.takeNotice().contains(QStringLiteral("[Archive]")));
    QCOMPARE(writer.waitingCount(), 1);
    // With unusable settings the writer does not fall back to creating an SQLite archive in the
    // data folder.
    QVERIFY(!QFileInfo::exists(dir.filePath(QString::fromLatin1(SqliteFileName))));
}

void TestArchiveStore::queueSurvivesTheProgram()
{
    // Entries left waiting when the program ends go with the next one,
    // and a waiting entry already delivered (its acknowledgement lost)
    // adds nothing.
    QTemporaryDir dir;
    const QString queue = dir.filePath(QStringLiteral("waiting.sqlite"));
    const QString folder = dir.filePath(QStringLiteral("share"));
    SettingsRead settings;
    settings.settings = sqliteSettings(folder);
    const Entry first = archivefixture::entry(QStringLiteral("A-1"));
    const Entry second = archivefixture::entry(QStringLiteral("A-2"));
    {
        // This writer ends with both entries still waiting in the queue file.
        Writer writer(settings, queue, kRetry);
        QVERIFY(writer.record(first));
        QVERIFY(writer.record(second));
        QVERIFY(!writer.waitForDelivery(kPatience));
        QCOMPARE(writer.waitingCount(), 2);
    }
    QVERIFY(QDir().mkpath(folder));
    QString error;
    {
        Store store(settings.settings);
        // The first entry reaches the archive directly, as if delivered before its acknowledgement
        // was lost.
        std::vector<Entry> already{first};
        QVERIFY2(store.append(already, &error), qPrintable(error));
    }
    Writer writer(settings, queue, kRetry);
    // The new writer delivers what waits in the queue file without anything new being recorded.
    QVERIFY(writer.waitForDelivery(kPatience));
    QCOMPARE(writer.waitingCount(), 0);
    Store store(settings.settings);
    const std::optional<std::vector<Entry>> stored = store.search(oldestFirst(), &error);
    QVERIFY2(stored, qPrintable(error));
    // The first entry is recognised as already there, leaving two entries in their recorded order.
    QCOMPARE(int(stored->size()), 2);
    QCOMPARE((*stored)[0].id, first.id);
    QCOMPARE((*stored)[1].id, second.id);
}

void TestArchiveStore::memoryHoldsWhatTheDiskDoesNot()
{
    // The queue's folder cannot be written: an entry is still delivered,
    // and the user hears that entries would wait in memory only.
    QTemporaryDir dir;
    SettingsRead settings;
    settings.settings = sqliteSettings(dir.path());
    // The queue's folder does not exist, so the queue file cannot be made.
    Writer writer(settings, dir.filePath(QStringLiteral("no-such-folder/waiting.sqlite")), kRetry);
    const Entry entry = archivefixture::entry(QStringLiteral("M-1"));
    // record returns false because the entry could not be put on disk, yet it is kept in memory
    // and delivered.
    QVERIFY(!writer.record(entry));
    QVERIFY(writer.waitForDelivery(kPatience));
    QVERIFY2(writer.takeNotice().contains(QStringLiteral("no-such-folder")), "the queue's trouble is not told");
    Store store(settings.settings);
    QString error;
    QVERIFY(*store.contains(entry.id, &error));
}

void TestArchiveStore::entriesGoToTheirOwnArchive()
{
    // Two programs of one user share the queue file, each with its own
    // archive; the first's is out of reach. The second delivers only its
    // own, the first says "delivered" only once its own archive has them.
    QTemporaryDir dir;
    const QString queue = dir.filePath(QStringLiteral("waiting.sqlite"));
    const QString witness = dir.filePath(QStringLiteral("witnessed.json"));
    const QString downFolder = dir.filePath(QStringLiteral("server"));
    SettingsRead down;
    down.settings = sqliteSettings(downFolder);
    SettingsRead up;
    up.settings = sqliteSettings(dir.filePath(QStringLiteral("local")));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("local"))));
    // Both writers use one queue file and one witness file, but each has its own archive settings.
    Writer first(down, queue, kRetry, witness);
    Writer second(up, queue, kRetry, witness);
    const Entry a1 = archivefixture::entry(QStringLiteral("FIRST-1"));
    const Entry a2 = archivefixture::entry(QStringLiteral("FIRST-2"));
    const Entry b1 = archivefixture::entry(QStringLiteral("SECOND-1"));
    QVERIFY(first.record(a1));
    QVERIFY(first.record(a2));
    QVERIFY(!first.waitForDelivery(kPatience));
    QVERIFY(second.record(b1));
    QVERIFY(second.waitForDelivery(kPatience));
    // Another writer's delivery does not take the first writer's entries to the wrong archive.
    QVERIFY(!first.waitForDelivery(kPatience));
    // waitingCount counts only the writer's own entries, though the queue file is shared.
    QCOMPARE(first.waitingCount(), 2);
    QCOMPARE(second.waitingCount(), 0);
    QVERIFY(!first.takeNotice().contains(QStringLiteral("have been delivered")));

    QString error;
    auto idsIn = [&](const Settings &settings) {
        QStringList ids;
        const std::optional<std::vector<Entry>> stored = Store(settings).search(oldestFirst(), &error);
        // A failed search gives an empty list rather than stopping the test.
        for (const Entry &entry : stored.value_or(std::vector<Entry>()))
            ids << entry.id;
        return ids;
    };
    QCOMPARE(idsIn(up.settings), QStringList{b1.id});

    QVERIFY(QDir().mkpath(downFolder));
    // Once its folder exists, the first writer delivers its two entries to its own archive, and
    // the second archive still holds only its own entry.
    QVERIFY(first.waitForDelivery(kPatience));
    QCOMPARE(idsIn(down.settings), (QStringList{a1.id, a2.id}));
    QCOMPARE(idsIn(up.settings), QStringList{b1.id});
    QCOMPARE(first.waitingCount(), 0);
}

void TestArchiveStore::queueRemovedWhileRunning()
{
    // The queue file is removed behind the program while entries wait in
    // it (a clean-up script, a user tidying up): it is made again with
    // them, and every entry reaches the archive.
    QTemporaryDir dir;
    const QString queue = dir.filePath(QStringLiteral("waiting.sqlite"));
    const QString folder = dir.filePath(QStringLiteral("share"));
    SettingsRead settings;
    settings.settings = sqliteSettings(folder);
    Writer writer(settings, queue, kRetry, dir.filePath(QStringLiteral("witnessed.json")));
    std::vector<Entry> made;
    for (int i = 1; i <= 2; ++i) {
        made.push_back(archivefixture::entry(QStringLiteral("Q-%1").arg(i)));
        QVERIFY(writer.record(made.back()));
    }
    QVERIFY(!writer.waitForDelivery(kPatience));
#ifdef Q_OS_WIN
    // Windows does not let anyone remove a file SQLite holds open.
    QSKIP("an open SQLite file cannot be removed on Windows");
#endif
    // Removes the queue file together with SQLite's write-ahead log, shared-memory and journal
    // files.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        QFile::remove(queue + suffix);
    QVERIFY(!QFileInfo::exists(queue));
    made.push_back(archivefixture::entry(QStringLiteral("Q-3")));
    // Recording again makes the queue file anew with the two earlier entries as well as the new
    // one, and none is left only in memory.
    QVERIFY(writer.record(made.back()));
    QVERIFY(QFileInfo::exists(queue));
    QCOMPARE(writer.waitingCount(), 3);
    QCOMPARE(writer.heldInMemory(), 0);

    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writer.waitForDelivery(kPatience));
    QString error;
    const std::optional<std::vector<Entry>> stored = Store(settings.settings).search(oldestFirst(), &error);
    QVERIFY2(stored, qPrintable(error));
    // The entries reach the archive as 1, 2 and 3, in the order they were recorded.
    QCOMPARE(sequencesOf(*stored), (std::vector<qint64>{1, 2, 3}));
    for (size_t i = 0; i < made.size(); ++i)
        QCOMPARE((*stored)[i].id, made[i].id);
}

void TestArchiveStore::importTwiceAddsOnce()
{
    QTemporaryDir dir;
    Store store(sqliteSettings(dir.path()));
    // Builds a results record with only the system, accession and preferred organism set, leaving
    // the rest empty.
    auto record = [](const QString &accession) {
        QStringList fields(ResultsFieldCount, QString());
        fields[SysIdField] = QStringLiteral("Q7R");
        fields[SpecNumField] = accession;
        fields[PreferredOrganismIdField] = QStringLiteral("Proteus mirabilis");
        return ResultsRecord::fromFields(fields);
    };
    // Two equal records are two identifications: both come in, once.
    std::vector<ResultsRecord> records{record(QStringLiteral("B-1")), record(QStringLiteral("B-2")),
                                       record(QStringLiteral("B-1"))};
    QString error;
    std::optional<ImportOutcome> outcome = importRecords(store, records, QStringLiteral("/lab/old.cvr"), &error);
    QVERIFY2(outcome, qPrintable(error));
    QCOMPARE(outcome->added, 3);
    // The same records under another path add nothing, so they are recognised without regard to
    // the file's path.
    outcome = importRecords(store, records, QStringLiteral("/lab/copy of old.cvr"), &error);
    QVERIFY2(outcome, qPrintable(error));
    QCOMPARE(outcome->added, 0);
    QCOMPARE(outcome->alreadyThere, 3);
    // The file has grown: its new records come in, a third B-1 too.
    records.push_back(record(QStringLiteral("B-1")));
    records.push_back(record(QStringLiteral("B-3")));
    // Five records from the first path: the three already imported are recognised, and the third
    // B-1 and B-3 are added, 3 + 2 = 5 in all.
    outcome = importRecords(store, records, QStringLiteral("/lab/old.cvr"), &error);
    QVERIFY2(outcome, qPrintable(error));
    QCOMPARE(outcome->added, 2);
    QCOMPARE(*store.count(&error), 5);
    Query query;
    query.accession = QStringLiteral("b-1");
    const std::optional<std::vector<Entry>> found = store.search(query, &error);
    QCOMPARE(int(found->size()), 3);
    for (const Entry &entry : *found) {
        QCOMPARE(entry.action, Action::Import);
        // Every B-1 entry keeps the path it was first imported from; the import under the other
        // path added none.
        QCOMPARE(entry.resultsPath, QStringLiteral("/lab/old.cvr"));
        QCOMPARE(entry.preferredOrganism, QStringLiteral("Proteus mirabilis"));
    }
    QVERIFY(store.verify(&error).intact);
}

// Runs the tests without a GUI application object; the included moc file supplies the Q_OBJECT
// code for the class defined in this file.
QTEST_GUILESS_MAIN(TestArchiveStore)
#include "tst_archivestore.moc"
