// The laboratory archive on SQLite, as a laboratory fills it over years:
//
//   search by accession number and by name among 1,000,000 entries
//       (goal: under 50 ms each)
//   import of a results file of 100,000 records (goal: under 10 s)
//   the cost an archive entry adds to Append (goal: under 5 ms): building
//       the entry from the identification on show and its report, and
//       writing it through the local queue into the archive
//
// The archive of a million entries is kept in the folder the benchmark
// runs in (bench-archive/, about 3 GB) and used again by the next run;
// delete it to measure the filling too. Entries are the size the program
// writes: the identification of a demonstration system, its report and a
// record of realistic details.
//
//   import of 100,000 records into PostgreSQL while two workstations
//       append an entry at a time, each through a connection of its own
//       (goal: under 10 s); the server is a private one started for it
//
//   bench_archive [ENTRIES]      default 1000000
//   bench_archive --postgresql   the PostgreSQL import alone

#include "benchutil.h"
#include "privatepostgres.h"

#include "engine/archive/archiveimport.h"
#include "engine/archive/archivestore.h"
#include "engine/archive/archivewriter.h"
#include "engine/archive/identificationentry.h"
#include "engine/config/systemconfig.h"
#include "engine/identification/idsession.h"
#include "engine/report/reportinput.h"
#include "engine/results/resultsfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <atomic>
#include <cstdio>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Fifty surnames, matching the i % 50 in nameOf; three are written outside ASCII, so names in the
// archive are not all plain ASCII. "Clark" is the beginning of "Clarke"; the name queries in
// searchFigures end with the comma that nameOf puts after the surname.
const char *kSurnames[] = {"Smith", "Jones", "Brown", "Taylor", "Wilson", "Evans", "Thomas", "Roberts", "Walker",
                           "Wright", "Robinson", "Thompson", "White", "Hughes", "Edwards", "Green", "Hall", "Wood",
                           "Harris", "Lewis", "Martin", "Jackson", "Clarke", "Clark", "Turner", "Hill", "Scott",
                           "Cooper", "Morris", "Ward", "Moore", "King", "Watson", "Baker", "Harrison", "Morgan",
                           "Patel", "Young", "Allen", "Mitchell", "James", "Anderson", "Phillips", "Lee", "Bell",
                           "Parker", "Davis", "Müller", "Nguyen", "García"};
// Ten given names, chosen by (i / 20000) % 10 in nameOf, so a full name recurs every 200,000
// indices: five times in a million entries.
const char *kGiven[] = {"Jane", "John", "Anna", "Ali", "Maria", "Wei", "Olga", "Tom", "Sara", "Omar"};

// A laboratory's identification on show: system Q7R of the demonstration
// data with a profile typed in, and the details of a patient.
struct Template
{
    // Holds the system and the typed results. recordFor, entryFor and the report read it, and
    // every entry request points at it, so a Template must outlive each entry built from it.
    IdSession session{QLocale(QLocale::English, QLocale::UnitedKingdom)};
    report::Input report;
    // Digest of the system's data files, copied into every entry request; setUp treats an empty
    // digest as failure.
    QString digest;
};

// Loads system Q7R from the demonstration data, types a profile into it, builds the report and the
// data digest. Each failing step returns false with `error` filled, and later steps are then
// skipped.
bool setUp(Template *t, QString *error)
{
    const QString data = QStringLiteral(CORVALE_DEMO_DATA);
    const SystemConfig config = readSystemConfig(ProfileFile::load(QDir(data).filePath(QStringLiteral("crvle.ini"))));
    // findSystem gives 0 when the system is absent, which is why 0 is tested here.
    const int tag = config.findSystem(QStringLiteral("Q7R"));
    if (tag == 0) {
        *error = QStringLiteral("no system Q7R in %1").arg(data);
        return false;
    }
    SystemDataLoad load = loadSystemData(data, *config.system(tag));
    if (!load.ok()) {
        *error = load.error().message();
        return false;
    }
    t->session.setSystem(*config.system(tag), std::move(load.data));
    QString results;
    for (int i = 0; i < t->session.entry().rowCount(); ++i)
        results += QStringLiteral("+-?--+-+").at(i % 8 == 2 && i > 8 ? 1 : i % 8);
    if (!t->session.applyResults(results, error))
        return false;
    report::Details details;
    details.accNumLabel = QStringLiteral("Accession No");
    details.specimenLabel = QStringLiteral("Specimen");
    details.sourceLabel = QStringLiteral("Source");
    details.accNum = QStringLiteral("U2026-041700");
    details.date = QStringLiteral("6/12/2026");
    details.name = QStringLiteral("SMITH, Jane");
    details.specimen = QStringLiteral("Urine");
    details.source = QStringLiteral("Ward 7");
    details.notesLines = {QStringLiteral("Repeat requested"), QStringLiteral("Phoned to the ward")};
    // The report is built once here, and every entry built by entryFor carries a copy of it.
    t->report = report::reportInput(t->session, QStringLiteral("Corvale 2009"), details);
    t->digest = archive::dataFilesDigest(data, QStringLiteral("Q7R"), error);
    return !t->digest.isEmpty();
}

// Every record carries the same identification, taken from the session's preferred column; only
// the accession, the name and the date differ between records. Fields not set here stay empty.
ResultsRecord recordFor(const Template &t, const QString &accession, const QString &name, const QString &date)
{
    QStringList fields(ResultsFieldCount, QString());
    fields[SysIdField] = QStringLiteral("Q7R");
    fields[OctIndexField] = t.session.entry().codeText();
    const int preferred = t.session.preferredColumn();
    fields[PreferredOrganismIdField] = t.session.table().cell(preferred, IdTable::NameRow).trimmed();
    fields[ProbabilityField] = t.session.table().cell(preferred, IdTable::ProbabilityRow).trimmed();
    fields[PercentProbField] = t.session.table().cell(preferred, IdTable::PercentRow).trimmed();
    fields[DateField] = date;
    fields[SpecNumField] = accession;
    fields[NameField] = name;
    fields[SpecimenField] = QStringLiteral("Urine");
    fields[SourceField] = QStringLiteral("Ward 7");
    fields[NotesLine1Field] = QStringLiteral("Repeat requested");
    return ResultsRecord::fromFields(fields);
}

// A single path for the results file is used for every entry built here; the request points at
// t.session rather than copying it.
archive::Entry entryFor(const Template &t, archive::Action action, const ResultsRecord &record)
{
    archive::EntryRequest request;
    request.action = action;
    request.resultsPath = QStringLiteral("/srv/lab/crvle.cvr");
    request.session = &t.session;
    request.dataDigest = t.digest;
    request.report = t.report;
    request.record = record;
    return archive::buildEntry(request);
}

// Example: i = 12345 gives surname 12345 % 50 = 45 ("Parker"), variant 12345 / 50 % 400 = 246,
// given name 12345 / 20000 % 10 = 0 ("Jane"), so "Parker-246, Jane". Indices below 50 have variant
// 0 and get the bare surname, e.g. "Smith, Jane" for i = 0.
QString nameOf(quint32 i)
{
    const quint32 surname = i % 50;
    const quint32 variant = (i / 50) % 400; // 20,000 different surnames
    return QStringLiteral("%1%2, %3")
        .arg(QString::fromUtf8(kSurnames[surname]))
        .arg(variant == 0 ? QString() : QStringLiteral("-%1").arg(variant))
        .arg(QString::fromLatin1(kGiven[(i / 20000) % 10]));
}

// Seven digits with leading zeros, e.g. 12345 gives "U0012345". The imports start at 2,000,000,
// 3,000,000 and 4,000,000, so their numbers stay apart from a filled archive of up to two million
// entries.
QString accessionOf(quint32 i)
{
    return QStringLiteral("U%1").arg(i, 7, 10, QLatin1Char('0'));
}

// CPU time of the process so far: on a machine shared with other work, it
// tells what the wall-clock time cannot.
double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // User plus system time, seconds and microseconds added separately before the microseconds are
    // scaled.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The CPU time the server's processes (`pids`, its backends and workers)
// have used so far, as /proc shows it.
double processesCpuSeconds(const QList<qint64> &pids)
{
    double ticks = 0;
    for (qint64 pid : pids) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // A process that has ended since its pid was listed has no stat file and adds nothing.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // After the command's name in parentheses: state is field 3, utime
        // and stime fields 14 and 15.
        const QByteArray line = stat.readAll();
        // The name may hold spaces or parentheses, so the last ')' is searched for and ") " is
        // skipped. fields[0] is then field 3, so field n sits at index n - 3: utime (14) at 11 and
        // stime (15) at 12.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            ticks += fields[11].toDouble() + fields[12].toDouble();
    }
    // /proc counts clock ticks; dividing by the ticks per second gives seconds.
    return ticks / double(::sysconf(_SC_CLK_TCK));
}

// The machine's load average over the last minute.
double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    // The first number in /proc/loadavg; -1 when the file cannot be opened.
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : -1;
}

double milliseconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Median and worst in milliseconds; `found` is the mean number of entries a search returned.
struct Figures
{
    double median = 0;
    double worst = 0;
    double found = 0;
};

// Runs 200 searches on random indices from a fixed seed, so the accession and name runs, and every
// run of the program, query the same indices. Only the search itself is timed, and a failing
// search ends the program.
Figures searchFigures(archive::Store &store, int total, bool byName)
{
    std::vector<double> times;
    double found = 0;
    QRandomGenerator random(7);
    for (int q = 0; q < 200; ++q) {
        const quint32 i = random.bounded(quint32(total));
        archive::Query query;
        // For i = 12345 the name query is "parker-246," and the accession query "u0012345".
        if (byName)
            query.name = nameOf(i).section(QLatin1Char(','), 0, 0).toLower() + QLatin1Char(',');
        else
            query.accession = accessionOf(i).toLower();
        QElapsedTimer timer;
        timer.start();
        QString error;
        const std::optional<std::vector<archive::Entry>> entries = store.search(query, &error);
        times.push_back(milliseconds(timer));
        if (!entries)
            qFatal("%s", qPrintable(error));
        found += double(entries->size());
    }
    std::sort(times.begin(), times.end());
    // With 200 sorted times the median is times[100] and the worst the last one.
    return {times[times.size() / 2], times.back(), found / double(times.size())};
}

// 100,000 records of a year, in a results file as a laboratory keeps it.
std::vector<ResultsRecord> yearOfRecords(const Template &t, quint32 first)
{
    // Accessions begin at `first`, while names start again from index 0. Example i = 30: day 30 %
    // 28 + 1 = 3, month 30 % 12 + 1 = 7, year 2010 + 30 % 16 = 2024, so "3/7/2024". Days stop at
    // 28, so every date exists in every month.
    std::vector<ResultsRecord> records;
    for (quint32 i = 0; i < 100000; ++i)
        records.push_back(recordFor(t, accessionOf(first + i), nameOf(i),
                                    QStringLiteral("%1/%2/20%3").arg(i % 28 + 1).arg(i % 12 + 1).arg(10 + i % 16)));
    return records;
}

int postgresqlImport(const Template &t)
{
    PrivatePostgres server;
    QString error;
    // createDatabase runs only if the server started; either failure ends this import with its
    // message.
    if (!server.start(&error) || !server.createDatabase(QStringLiteral("bench"), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const archive::Settings settings = server.settings(QStringLiteral("bench"));
    // The import writes through this store, while each workstation thread opens a Store of its own
    // with the same settings, and so a connection of its own.
    archive::Store target(settings);
    if (!target.open(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const std::vector<ResultsRecord> records = yearOfRecords(t, 4000000);
    const archive::Entry sample =
        entryFor(t, archive::Action::Append, recordFor(t, accessionOf(0), nameOf(0), QStringLiteral("6/12/2026")));
    // Two workstations appending the whole time, an entry at a time.
    std::atomic<bool> stop{false};
    std::atomic<int> appended{0};
    std::vector<std::thread> workstations;
    for (int w = 0; w < 2; ++w) {
        // `w` is captured by value because the loop variable changes; everything else is by
        // reference. Every return below comes after the join, so the threads never outlive `stop`,
        // `settings` or `sample`.
        workstations.emplace_back([&, w] {
            archive::Store store(settings);
            QString why;
            for (int i = 0; !stop; ++i) {
                archive::Entry entry = sample;
                entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
                // "W0-17", "W1-17": the accession differs between the workstations and between
                // each append.
                entry.record[SpecNumField] = QStringLiteral("W%1-%2").arg(w).arg(i);
                std::vector<archive::Entry> one{entry};
                // A failed append is not counted and does not stop the thread.
                if (store.append(one, &why))
                    ++appended;
                QThread::msleep(5);
            }
        });
    }
    // pg_stat_activity lists only connected backends, so the workstations must have connected
    // before the pids are read.
    QThread::msleep(300);
    // Every connection is open now: the server's processes stay the same
    // through the import.
    QList<qint64> serverPids;
    // One pid per output line. If the query fails, the list stays empty and the server's CPU time
    // reads as 0.
    if (const std::optional<QString> pids =
            server.psql(QStringLiteral("bench"), QStringLiteral("SELECT pid FROM pg_stat_activity"), &error)) {
        for (const QString &pid : pids->split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            serverPids << pid.trimmed().toLongLong();
    }
    const double loadBefore = loadAverage();
    QElapsedTimer timer;
    timer.start();
    const double serverBefore = processesCpuSeconds(serverPids);
    const double cpuBefore = cpuSeconds();
    const std::optional<archive::ImportOutcome> outcome =
        archive::importRecords(target, records, QStringLiteral("/srv/lab/year.cvr"), &error);
    const double seconds = milliseconds(timer) / 1000.0;
    const double cpu = cpuSeconds() - cpuBefore;
    const double serverCpu = processesCpuSeconds(serverPids) - serverBefore;
    // Read before `stop` is set, so the count covers the import and not the shutdown of the
    // threads.
    const int during = appended;
    stop = true;
    for (std::thread &workstation : workstations)
        workstation.join();
    // Checked only after the join, so the threads have stopped before 1 is returned.
    if (!outcome || outcome->added != 100000) {
        std::fprintf(stderr, "import: %s\n", qPrintable(error));
        return 1;
    }
    printFigure("PostgreSQL: import of 100,000 records, two workstations appending", seconds, "s");
    printFigure("  CPU time of this process meanwhile (the appenders' too)", cpu, "s");
    printFigure("  CPU time of the server meanwhile (every connection's)", serverCpu, "s");
    printFigure("  load average of the machine before", loadBefore, "");
    printFigure("  load average of the machine after", loadAverage(), "");
    printFigure("  entries the two workstations appended meanwhile", double(during), "");
    // Runs after the threads stopped, over the imported entries and those the workstations
    // appended.
    const archive::Verification verification = target.verify(&error);
    if (!verification.intact) {
        std::fprintf(stderr, "verify: %s %s\n", qPrintable(verification.problem), qPrintable(error));
        return 1;
    }
    printFigure("PostgreSQL: verify of the archive afterwards", double(verification.verified), "entries");
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // --postgresql counts only as the first argument. Any other first argument goes to atoi, which
    // gives 0 for text that is not a number, so no filling happens.
    const bool postgresqlOnly = argc > 1 && QByteArray(argv[1]) == "--postgresql";
    const int total = argc > 1 && !postgresqlOnly ? std::atoi(argv[1]) : 1000000;
    std::printf("bench_archive: %s, %d cores, Qt %s; SQLite, rollback journal, synchronous FULL\n",
                qPrintable(QSysInfo::prettyProductName()), QThread::idealThreadCount(), qVersion());
    Template t;
    QString error;
    if (!setUp(&t, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // Returns before the SQLite archive in bench-archive/ is opened.
    if (postgresqlOnly)
        return postgresqlImport(t);
    const archive::Entry sample = entryFor(t, archive::Action::Append, recordFor(t, accessionOf(0), nameOf(0), QStringLiteral("6/12/2026")));
    printFigure("entry size (its texts, report included)", double(archive::canonicalBytes(archive::contentTexts(sample)).size()), "bytes");

    // 1. A million entries.
    QDir().mkpath(QStringLiteral("bench-archive"));
    archive::Settings big;
    big.sqlitePath = QDir(QStringLiteral("bench-archive")).absoluteFilePath(QStringLiteral("million.sqlite"));
    archive::Store store(big);
    // -1 marks a failed count; an empty archive gives 0.
    qint64 have = store.count(&error).value_or(-1);
    if (have < 0) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // Filling resumes at the count found, so a run asking for more entries than a previous one
    // adds only the difference. The indices continue from `have`, and so do their accession
    // numbers.
    if (have < total) {
        QElapsedTimer fill;
        fill.start();
        const qint64 start = have;
        for (qint64 i = have; i < total;) {
            std::vector<archive::Entry> batch;
            // One append call per 10,000 entries, with a shorter last batch: a million from empty
            // takes 100 appends.
            for (int b = 0; b < 10000 && i < total; ++b, ++i) {
                archive::Entry entry = sample;
                entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
                // Indices 0, 7, 14 and so on are Replace entries.
                entry.action = i % 7 == 0 ? archive::Action::Replace : archive::Action::Append;
                // Five minutes apart from 2016-01-01 08:00 UTC, so entry 1,000,000 comes
                // 300,000,000 seconds, about nine and a half years, later.
                entry.timeUtc = QDateTime(QDate(2016, 1, 1), QTime(8, 0), Qt::UTC).addSecs(i * 300);
                entry.record[SpecNumField] = accessionOf(quint32(i));
                entry.record[NameField] = nameOf(quint32(i));
                batch.push_back(std::move(entry));
            }
            if (!store.append(batch, &error)) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 1;
            }
        }
        const double seconds = milliseconds(fill) / 1000.0;
        // The process's CPU time since it started, setUp included.
        printFigure("filling the archive, CPU time", cpuSeconds(), "s");
        // Counts only the entries added in this run.
        printFigure("filling the archive (batches of 10,000)", double(total - start) / seconds, "entries/s");
    }
    have = store.count(&error).value_or(0);
    std::printf("archive: %lld entries, %.0f MB\n", have,
                double(QFileInfo(big.sqlitePath).size()) / (1024.0 * 1024.0));
    // Once cold (the first query after opening), then the figures.
    store.close();
    {
        archive::Query query;
        // Index 12345, "U0012345"; the result of this cold search is not checked.
        query.accession = accessionOf(12345);
        QElapsedTimer timer;
        timer.start();
        store.search(query, &error);
        printFigure("search by accession, first after opening", milliseconds(timer), "ms");
    }
    const Figures accession = searchFigures(store, int(have), false);
    printFigure("search by accession number, median of 200", accession.median, "ms");
    printFigure("search by accession number, slowest of 200", accession.worst, "ms");
    printFigure("  entries found per search", accession.found, "");
    const Figures name = searchFigures(store, int(have), true);
    printFigure("search by name (surname,), median of 200", name.median, "ms");
    printFigure("search by name (surname,), slowest of 200", name.worst, "ms");
    printFigure("  entries found per search", name.found, "");

    // A name's beginning shared by a fiftieth of the archive, as typed in a
    // Find field: the newest 200, and all of them.
    for (const int limit : {200, 0}) {
        archive::Query query;
        // Surname index 0, so one index in 50 is a Smith, its variants included: "Smith-1" also
        // begins with "smith".
        query.name = QStringLiteral("smith");
        query.limit = limit;
        QElapsedTimer timer;
        timer.start();
        const std::optional<std::vector<archive::Entry>> entries = store.search(query, &error);
        const double elapsed = milliseconds(timer);
        // The count appears only in the label of the unlimited search, and reads 0 if that search
        // failed.
        const QByteArray label = QStringLiteral("search by name \"smith\" (%1 of the matches)")
                                     .arg(limit > 0 ? QStringLiteral("newest %1").arg(limit) : QStringLiteral("all %1").arg(entries ? entries->size() : 0))
                                     .toUtf8();
        printFigure(label.constData(), elapsed, "ms");
    }
    {
        QElapsedTimer timer;
        timer.start();
        const archive::Verification verification = store.verify(&error);
        printFigure("verify of the whole chain", milliseconds(timer) / 1000.0, "s");
        // A broken chain is reported but does not end the run.
        if (!verification.intact)
            std::fprintf(stderr, "verify: %s %s\n", qPrintable(verification.problem), qPrintable(error));
    }

    // 2. Import of a results file of 100,000 records.
    {
        // The results file and the fresh archive both live in this directory and are removed with
        // it at the end of the block.
        QTemporaryDir dir;
        const std::vector<ResultsRecord> records = yearOfRecords(t, 2000000);
        const QString path = QDir(dir.path()).filePath(QStringLiteral("year.cvr"));
        // A failed save ends the run with no message.
        if (resultsfile::save(path, records).isError())
            return 1;
        archive::Settings fresh;
        fresh.sqlitePath = QDir(dir.path()).filePath(QStringLiteral("a.sqlite"));
        archive::Store target(fresh);
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = cpuSeconds();
        // The timer spans reading and importing; `read` is taken after the file is loaded and
        // `first` after the import.
        resultsfile::Load load = resultsfile::load(path);
        const double read = milliseconds(timer) / 1000.0;
        const std::optional<archive::ImportOutcome> outcome = archive::importRecords(target, load.records, path, &error);
        const double first = milliseconds(timer) / 1000.0;
        printFigure("  CPU time of the import", cpuSeconds() - cpuBefore, "s");
        printFigure("  of which reading the results file", read, "s");
        timer.restart();
        // Made again only for its time, which the import time above does not include; the entries
        // themselves are not used.
        const std::vector<archive::Entry> made = archive::importEntries(load.records, path);
        printFigure("  of which making the entries (measured apart)", milliseconds(timer) / 1000.0, "s");
        if (!outcome || outcome->added != 100000) {
            std::fprintf(stderr, "import: %s\n", qPrintable(error));
            return 1;
        }
        printFigure("import of 100,000 records, file read included", first, "s");
        timer.restart();
        // The file is read again so that this figure also includes reading. Importing the same
        // records into the same archive must add none, or the run ends with no message.
        load = resultsfile::load(path);
        const std::optional<archive::ImportOutcome> again = archive::importRecords(target, load.records, path, &error);
        printFigure("the same file imported again (adds nothing)", milliseconds(timer) / 1000.0, "s");
        if (!again || again->added != 0)
            return 1;
    }

    // 3. The same import into PostgreSQL, two workstations appending.
    if (const int failed = postgresqlImport(t))
        return failed;

    // 4. What an entry adds to Append: built from the window's state and
    // put on disk in the local queue before the command returns; a thread
    // of its own delivers it into the million-entry archive meanwhile.
    {
        QTemporaryDir dir;
        // The writer delivers into the million-entry archive, so the 300 entries it delivers stay
        // there and later runs find more than `total` entries.
        archive::SettingsRead settings;
        settings.settings = big;
        archive::Writer writer(settings, QDir(dir.path()).filePath(QStringLiteral("waiting.sqlite")));
        std::vector<double> build;
        std::vector<double> put;
        std::vector<double> delivery;
        for (int i = 0; i < 300; ++i) {
            QElapsedTimer timer;
            timer.start();
            // This timing covers making the record as well as building the entry.
            const archive::Entry entry = entryFor(t, archive::Action::Append,
                                                  recordFor(t, accessionOf(3000000 + quint32(i)), nameOf(quint32(i)), QStringLiteral("6/12/2026")));
            build.push_back(milliseconds(timer));
            timer.restart();
            writer.record(entry);
            put.push_back(milliseconds(timer));
            timer.restart();
            // Each entry is delivered before the next is recorded, so every record call starts
            // with an empty queue; after 60 s without delivery the run ends.
            if (!writer.waitForDelivery(60000)) {
                std::fprintf(stderr, "append: %s\n", qPrintable(writer.problem()));
                return 1;
            }
            delivery.push_back(milliseconds(timer));
        }
        for (std::vector<double> *times : {&build, &put, &delivery})
            std::sort(times->begin(), times->end());
        // With 300 samples the median is index 150 and the 95th percentile index 285.
        printFigure("Append: building the entry, median", build[build.size() / 2], "ms");
        printFigure("Append: the entry on disk (local queue), median", put[put.size() / 2], "ms");
        printFigure("Append: the entry on disk (local queue), 95th percentile", put[put.size() * 95 / 100], "ms");
        printFigure("delivery into the archive (its own thread), median", delivery[delivery.size() / 2], "ms");
        // The disk's own figure: one write and sync of a small file.
        QFile probe(QDir(dir.path()).filePath(QStringLiteral("probe")));
        probe.open(QIODevice::WriteOnly);
        std::vector<double> syncs;
        // Fifty appends of one byte to the same file. flush passes Qt's buffer to the descriptor
        // first; without it fdatasync would find nothing new to write.
        for (int i = 0; i < 50; ++i) {
            QElapsedTimer timer;
            timer.start();
            probe.write("x", 1);
            probe.flush();
            ::fdatasync(probe.handle());
            syncs.push_back(milliseconds(timer));
        }
        std::sort(syncs.begin(), syncs.end());
        // The median of 50 sorted times, index 25.
        printFigure("this disk: one write and fdatasync, median", syncs[syncs.size() / 2], "ms");
    }
    return 0;
}
