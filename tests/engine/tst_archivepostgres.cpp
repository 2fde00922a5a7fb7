// The archive on a real PostgreSQL server that the test starts itself:
// several workstations writing at once make one unbroken chain; a server
// stopped in the middle loses no entry and gets none twice; entries come
// back as they were written, and searches find them as on SQLite.

#include "archivefixture.h"
#include "privatepostgres.h"

#include "engine/archive/archiveimport.h"
#include "engine/archive/archivequeue.h"
#include "engine/archive/archivestore.h"
#include "engine/archive/archivewriter.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace archive;

// Runs the archive against a PostgreSQL server that m_server starts once in initTestCase and that
// some tests stop and start again. Each test works in a new database from newDatabase. Entries are
// written through Store directly, through a Writer with a local queue file, by separate worker
// processes, or by importRecords. They are then read back, searched, and checked with verify for
// an unbroken chain. The tests cover concurrent writers, an outage mid-run, text that needs
// escaping, the limits of the workstation role, and an entry the database refuses.
class TestArchivePostgres : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void concurrentWorkstations_data();
    void concurrentWorkstations();
    void serverStoppedWhileOneWrites();
    void entriesComeBackAsWritten();
    void workstationRoleOnlyAppends_data();
    void workstationRoleOnlyAppends();
    void whatSqliteTakesPostgresqlTakes();
    void refusedEntryIsSetAside();

private:
    QString newDatabase();

    // One server for the whole run; tests stop and start it in place.
    PrivatePostgres m_server;
    // Counts the databases made so far. It names each database and, in workstationRoleOnlyAppends,
    // its login.
    int m_databases = 0;
};

void TestArchivePostgres::initTestCase()
{
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
}

QString TestArchivePostgres::newDatabase()
{
    // The counter is incremented first, so the first name is archive_1 and no two tests share a
    // database.
    const QString name = QStringLiteral("archive_%1").arg(++m_databases);
    QString error;
    // A failure to create the database is only warned about; the name is returned anyway.
    if (!m_server.createDatabase(name, &error))
        qWarning("%s", qPrintable(error));
    return name;
}

void TestArchivePostgres::concurrentWorkstations_data()
{
    QTest::addColumn<bool>("stopServer");
    QTest::addColumn<int>("pause"); // milliseconds between a worker's commands
    QTest::newRow("four at once") << false << 0;
    // A 2 ms pause between commands stretches the run, so the server can be stopped while the
    // workers are still writing.
    QTest::newRow("server stopped mid-run") << true << 2;
}

void TestArchivePostgres::concurrentWorkstations()
{
    QFETCH(bool, stopServer);
    QFETCH(int, pause);
    // Four workers with 500 commands each: 2000 entries are expected in all.
    constexpr int workers = 4;
    constexpr int commands = 500;
    const QString database = newDatabase();
    QTemporaryDir dir;
    QVERIFY(QFile(dir.filePath(QStringLiteral("crvle.ini"))).open(QIODevice::WriteOnly));
    {
        // The workers read the archive section for this database from crvle.ini in the directory
        // passed to them.
        QFile ini(dir.filePath(QStringLiteral("crvle.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(m_server.archiveSection(database).toUtf8());
    }
    // The tables are made by whichever workstation comes first.
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int w = 0; w < workers; ++w) {
        auto process = std::make_unique<QProcess>();
        // Arguments: the settings directory, the worker's own queue file, its accession prefix w0
        // to w3, its command count and its pause. The checks below expect accessions w0-1 to
        // w3-500.
        process->start(QStringLiteral(CORVALE_ARCHIVE_WORKER),
                       {dir.path(), dir.filePath(QStringLiteral("queue-%1.sqlite").arg(w)), QStringLiteral("w%1").arg(w),
                        QString::number(commands), QString::number(pause)});
        QVERIFY(process->waitForStarted());
        processes.push_back(std::move(process));
    }
    Store observer(m_server.settings(database));
    QString error;
    if (stopServer) {
        // Stopped once a fifth of the entries are in, started again a
        // moment later, while the workstations go on.
        const QDeadlineTimer deadline(60000);
        // Waits until 4 × 500 / 5 = 400 entries are in, or until 60 seconds pass. A count that
        // cannot be read counts as 0.
        while (observer.count(&error).value_or(0) < workers * commands / 5 && !deadline.hasExpired())
            QThread::msleep(10);
        QVERIFY2(m_server.stop(&error), qPrintable(error));
        // The server stays down for half a second before it is started again.
        QThread::msleep(500);
        QVERIFY2(m_server.start(&error), qPrintable(error));
    }
    int waited = 0;
    for (int w = 0; w < workers; ++w) {
        QProcess &process = *processes[size_t(w)];
        // Each worker gets up to 180 seconds. A crash or a non-zero exit fails the test, with the
        // worker's standard error as the message.
        QVERIFY(process.waitForFinished(180000));
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
                 qPrintable(QString::fromUtf8(process.readAllStandardError())));
        // Each worker prints one number. When the server was stopped, the sum must be above zero
        // to show that entries really waited.
        waited += QString::fromUtf8(process.readAllStandardOutput()).trimmed().toInt();
    }
    if (stopServer)
        QVERIFY2(waited > 0, "no entry had to wait: the server was not stopped while they wrote");

    // 2000 entries, with the chain verified over all of them.
    QCOMPARE(observer.count(&error).value_or(-1), qint64(workers * commands));
    const Verification verification = observer.verify(&error);
    QVERIFY2(verification.intact, qPrintable(verification.problem + error));
    QCOMPARE(verification.verified, qint64(workers * commands));
    // Every command's entry, once.
    QSet<QString> accessions;
    Query everything;
    QVERIFY2(observer.search(everything, [&accessions](const Entry &entry) {
        accessions.insert(entry.recordField(SpecNumField));
        return true;
    }, &error), qPrintable(error));
    // As many distinct accessions as entries: none lost and none stored twice.
    QCOMPARE(accessions.size(), workers * commands);
    for (int w = 0; w < workers; ++w) {
        // The first and last accession of each worker, for example w0-1 and w0-500.
        QVERIFY(accessions.contains(QStringLiteral("w%1-1").arg(w)));
        QVERIFY(accessions.contains(QStringLiteral("w%1-%2").arg(w).arg(commands)));
    }
}

void TestArchivePostgres::serverStoppedWhileOneWrites()
{
    // One workstation, the server away between its commands: the entries
    // wait (told once), and go in order once it is back.
    const QString database = newDatabase();
    QTemporaryDir dir;
    SettingsRead settings;
    settings.settings = m_server.settings(database);
    // While the server is away, entries wait in this writer's local queue file and are counted by
    // waitingCount.
    Writer writer(settings, dir.filePath(QStringLiteral("queue.sqlite")), 50);
    std::vector<QString> ids;
    // Keeps each entry's id in the order written. Returns true only if the entry was delivered
    // within 20 seconds.
    auto record = [&](int i) {
        const Entry entry = archivefixture::entry(QStringLiteral("S-%1").arg(i));
        ids.push_back(entry.id);
        return writer.record(entry) && writer.waitForDelivery(20000);
    };
    for (int i = 1; i <= 5; ++i)
        QVERIFY(record(i));
    QString error;
    QVERIFY2(m_server.stop(&error), qPrintable(error));
    for (int i = 6; i <= 10; ++i) {
        // With the server stopped, nothing is delivered. A notice naming the socket folder and the
        // database comes with the first failure only; later calls find none.
        QVERIFY(!record(i));
        const QString notice = writer.takeNotice();
        QCOMPARE(notice.isEmpty(), i != 6);
        if (i == 6)
            QVERIFY2(notice.contains(m_server.socketFolder()) && notice.contains(database), qPrintable(notice));
    }
    // All five entries from 6 to 10 are still waiting.
    QCOMPARE(writer.waitingCount(), 5);
    QVERIFY2(m_server.start(&error), qPrintable(error));
    // Entry 11 goes in once the server is back, and the queue is left empty.
    QVERIFY(record(11));
    QCOMPARE(writer.waitingCount(), 0);
    QVERIFY(writer.takeNotice().contains(QStringLiteral("can be reached again")));

    Store store(settings.settings);
    Query oldestFirst;
    oldestFirst.newestFirst = false;
    // Oldest first, so the stored order can be compared with the ids in the order they were
    // recorded, 1 to 11.
    const std::optional<std::vector<Entry>> stored = store.search(oldestFirst, &error);
    QVERIFY2(stored, qPrintable(error));
    QCOMPARE(int(stored->size()), 11);
    for (size_t i = 0; i < ids.size(); ++i)
        QCOMPARE((*stored)[i].id, ids[i]);
    QVERIFY(store.verify(&error).intact);
}

void TestArchivePostgres::entriesComeBackAsWritten()
{
    const QString database = newDatabase();
    Store store(m_server.settings(database));
    archivefixture::Sample sample;
    sample.accession = QStringLiteral("U-100");
    sample.name = QString::fromUtf8("Ångström, Åsa");
    sample.organism = QStringLiteral("Escherichia coli");
    Entry entry = archivefixture::entry(sample);
    entry.report = QByteArrayLiteral("{\"title\":\"quote \\\" backslash \\\\ and \\u00e9\"}");
    entry.record[NotesLine1Field] = QString::fromUtf8("王小明 — 'single' \"double\" \\ %_");
    // A negative offset must come back unchanged along with the rest.
    entry.utcOffsetSeconds = -34200;
    // The second entry's accession differs only in case, and it has another name.
    std::vector<Entry> entries{entry, archivefixture::entry(QStringLiteral("u-100"), QStringLiteral("SMITH, J"))};
    QString error;
    QVERIFY2(store.append(entries, &error), qPrintable(error));
    const std::optional<Entry> back = store.entry(1, &error);
    QVERIFY2(back, qPrintable(error));
    QCOMPARE(contentTexts(*back), contentTexts(entries[0]));
    // Both the content texts and the stored hash must equal what was written.
    QCOMPARE(back->hash, entries[0].hash);

    auto found = [&](Query query) {
        std::vector<qint64> sequences;
        store.search(query, [&sequences](const Entry &e) {
            sequences.push_back(e.sequence);
            return true;
        }, &error);
        return sequences;
    };
    Query byAccession;
    byAccession.accession = QStringLiteral("U-100");
    // The accession search ignores case and gives newest first: 2, then 1.
    QCOMPARE(found(byAccession), (std::vector<qint64>{2, 1}));
    Query byName;
    // Upper-case ÅNG must match Ångström, so the name search folds case beyond ASCII.
    byName.name = QString::fromUtf8("ÅNG");
    QCOMPARE(found(byName), (std::vector<qint64>{1}));
    Query wildcards;
    // A % in the query is taken literally rather than as a wildcard; neither name contains one, so
    // nothing is found.
    wildcards.name = QStringLiteral("%");
    QCOMPARE(found(wildcards), (std::vector<qint64>{}));
    QVERIFY(store.verify(&error).intact);
}

void TestArchivePostgres::workstationRoleOnlyAppends_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("refusal");
    // Each statement is tried as the workstation's login. Even copying an existing row back in is
    // refused.
    QTest::newRow("INSERT") << QStringLiteral(
        "INSERT INTO corvale_archive_entry SELECT * FROM corvale_archive_entry WHERE seq = 1") << "permission denied";
    QTest::newRow("UPDATE") << QStringLiteral(
        "UPDATE corvale_archive_entry SET preferred_organism = 'Salmonella Typhi' WHERE seq = 1") << "permission denied";
    QTest::newRow("DELETE") << QStringLiteral("DELETE FROM corvale_archive_entry WHERE seq = 2") << "permission denied";
    QTest::newRow("TRUNCATE") << QStringLiteral("TRUNCATE corvale_archive_entry") << "permission denied";
    QTest::newRow("head set back") << QStringLiteral("UPDATE corvale_archive_head SET last_seq = 1") << "permission denied";
    // The append function can be called, but it checks the chain. With entries 1 and 2 already in,
    // a row that does not follow on from 2 is refused.
    QTest::newRow("append function, a row before entry 1")
        << QStringLiteral("SELECT corvale_archive_append('[[\"-1\"]]')") << "do not go on from entry 2";
}

void TestArchivePostgres::workstationRoleOnlyAppends()
{
    // The owner sets the archive up once; a workstation's login, a member
    // of corvale_workstation, appends, searches and verifies through the
    // program, and the database's own tools change nothing under it.
    QFETCH(QString, statement);
    QFETCH(QString, refusal);
    const QString database = newDatabase();
    QString error;
    QStringList done;
    {
        Store owner(m_server.settings(database));
        // initialise must succeed as the owner before the workstation role exists for the new
        // login to join.
        QVERIFY2(owner.initialise(&done, &error), qPrintable(error));
    }
    const QString login = QStringLiteral("bench_%1").arg(m_databases);
    // The new login gets nothing but membership in corvale_workstation.
    QVERIFY2(m_server.psql(database, QStringLiteral("CREATE ROLE %1 LOGIN IN ROLE corvale_workstation").arg(login),
                           &error),
             qPrintable(error));
    Settings settings = m_server.settings(database);
    settings.user = login;
    Store workstation(settings);
    std::vector<Entry> entries{archivefixture::entry(QStringLiteral("W-1")), archivefixture::entry(QStringLiteral("W-2"))};
    QVERIFY2(workstation.append(entries, &error), qPrintable(error));

    // Run as the workstation's login, the statement must fail with the expected refusal. For the
    // owner, the same statement is tried only when it is not the append function call.
    QVERIFY2(!m_server.psql(database, statement, &error, login), "a workstation's login changed the archive");
    QVERIFY2(error.contains(refusal), qPrintable(error));
    // The owner is refused too, outside the documented maintenance path.
    if (!statement.startsWith(QLatin1String("SELECT")))
        QVERIFY2(!m_server.psql(database, statement, &error), "the owner changed the archive without maintenance");

    std::vector<Entry> more{archivefixture::entry(QStringLiteral("W-3"))};
    QVERIFY2(workstation.append(more, &error), qPrintable(error));
    // Sequence 3 follows straight on from 2, so nothing got in through the refused statements.
    QCOMPARE(more.front().sequence, qint64(3));
    Query query;
    // A lower-case accession still finds W-1, and the entry found must verify on its own.
    query.accession = QStringLiteral("w-1");
    const std::optional<std::vector<Entry>> found = workstation.search(query, &error);
    QVERIFY2(found && found->size() == 1 && found->front().verifies(), qPrintable(error));
    const Verification verification = workstation.verify(&error);
    QVERIFY2(verification.intact, qPrintable(verification.problems.join('\n') + error));
    // Three entries verified: the first two appends and W-3.
    QCOMPARE(verification.verified, qint64(3));
}

void TestArchivePostgres::whatSqliteTakesPostgresqlTakes()
{
    // A NUL byte in a field and a long name in a script of three UTF-8
    // bytes a character: stored, read back as written, found, verified.
    const QString database = newDatabase();
    Store store(m_server.settings(database));
    archivefixture::Sample sample;
    sample.accession = QStringLiteral("N-1");
    // 1500 copies of one character that takes three UTF-8 bytes: 4500 bytes of name.
    sample.name = QString(1500, QChar(0x738B));
    sample.organism = QStringLiteral("Escherichia coli");
    Entry entry = archivefixture::entry(sample);
    // A NUL inside the text and U+FFFF at its end; both must come back as written.
    entry.record[NotesLine1Field] = QStringLiteral("before") + QChar(0) + QStringLiteral("after") + QChar(0xFFFF);
    std::vector<Entry> entries{entry, archivefixture::entry(QStringLiteral("N-2"))};
    QString error;
    QVERIFY2(store.append(entries, &error), qPrintable(error));
    const std::optional<Entry> back = store.entry(1, &error);
    QVERIFY2(back, qPrintable(error));
    QCOMPARE(contentTexts(*back), contentTexts(entries[0]));
    QVERIFY2(back->verifies(), qPrintable(back->problem));
    Query byName;
    // Three of that character, matched inside the long name.
    byName.name = QString(3, QChar(0x738B));
    const std::optional<std::vector<Entry>> found = store.search(byName, &error);
    QVERIFY2(found, qPrintable(error));
    QCOMPARE(int(found->size()), 1);
    QCOMPARE(found->front().recordField(NameField), sample.name);
    const Verification verification = store.verify(&error);
    QVERIFY2(verification.intact, qPrintable(verification.problems.join('\n') + error));
}

void TestArchivePostgres::refusedEntryIsSetAside()
{
    // The database refuses one entry for what it holds (here a rule its
    // owner added): it is set aside and named, and those after it go on.
    const QString database = newDatabase();
    QString error;
    {
        // The store is opened once as owner before the rule is added to its table.
        Store owner(m_server.settings(database));
        QVERIFY2(owner.open(&error), qPrintable(error));
    }
    // The rule is on accession_key. Both POISON and Poison break it below, so the key is held in
    // lower case.
    QVERIFY2(m_server.psql(database, QStringLiteral("ALTER TABLE corvale_archive_entry ADD CONSTRAINT no_poison "
                                                    "CHECK (accession_key <> 'poison')"),
                           &error),
             qPrintable(error));
    QTemporaryDir dir;
    SettingsRead settings;
    settings.settings = m_server.settings(database);
    const Entry before = archivefixture::entry(QStringLiteral("P-1"));
    const Entry poison = archivefixture::entry(QStringLiteral("POISON"));
    const Entry after = archivefixture::entry(QStringLiteral("P-2"));
    Writer writer(settings, dir.filePath(QStringLiteral("queue.sqlite")), 50, dir.filePath(QStringLiteral("w.json")));
    QVERIFY(writer.record(before));
    QVERIFY(writer.record(poison));
    QVERIFY(writer.record(after));
    // Delivery ends with nothing waiting even though POISON was never stored: an entry set aside
    // does not count as waiting.
    QVERIFY(writer.waitForDelivery(20000));
    QCOMPARE(writer.waitingCount(), 0);
    const QString notice = writer.takeNotice();
    // The notice names the refused entry by its accession.
    QVERIFY2(notice.contains(QStringLiteral("accession POISON")), qPrintable(notice));

    Store store(settings.settings);
    Query oldestFirst;
    oldestFirst.newestFirst = false;
    const std::optional<std::vector<Entry>> stored = store.search(oldestFirst, &error);
    QVERIFY2(stored, qPrintable(error));
    // Only the two good entries are stored, in the order written.
    QCOMPARE(int(stored->size()), 2);
    QCOMPARE((*stored)[0].id, before.id);
    QCOMPARE((*stored)[1].id, after.id);
    // A later entry is not held back either.
    const Entry later = archivefixture::entry(QStringLiteral("P-3"));
    QVERIFY(writer.record(later));
    QVERIFY(writer.waitForDelivery(20000));
    // Entries recorded after a set-aside one still go through.
    QVERIFY(*store.contains(later.id, &error));
    // It stays on this workstation, listed with the reason.
    archive::LocalQueue queue(dir.filePath(QStringLiteral("queue.sqlite")));
    const std::optional<std::vector<LocalQueue::Listed>> listed = queue.list(&error);
    QVERIFY2(listed, qPrintable(error));
    // The local queue keeps only POISON, and the reason it lists names the database's rule.
    QCOMPARE(int(listed->size()), 1);
    QCOMPARE(listed->front().entry->id, poison.id);
    QVERIFY2(listed->front().setAside.contains(QStringLiteral("no_poison")), qPrintable(listed->front().setAside));

    // An import adds every record it can and names the one refused.
    std::vector<ResultsRecord> records;
    for (const QString &accession : {QStringLiteral("I-1"), QStringLiteral("Poison"), QStringLiteral("I-3")}) {
        QStringList fields(ResultsFieldCount, QString());
        fields[SysIdField] = QStringLiteral("Q7R");
        fields[SpecNumField] = accession;
        records.push_back(ResultsRecord::fromFields(fields));
    }
    const std::optional<ImportOutcome> imported = importRecords(store, records, QStringLiteral("/lab/old.cvr"), &error);
    QVERIFY2(imported, qPrintable(error));
    QCOMPARE(imported->added, 2);
    QCOMPARE(int(imported->refused.size()), 1);
    // record is the 1-based position in the records list, so Poison is 2.
    QCOMPARE(imported->refused.front().record, 2);
    QVERIFY2(imported->refused.front().reason.contains(QStringLiteral("no_poison")),
             qPrintable(imported->refused.front().reason));
    // The chain is still intact after the refusals.
    QVERIFY(store.verify(&error).intact);
}

QTEST_GUILESS_MAIN(TestArchivePostgres)
#include "tst_archivepostgres.moc"
