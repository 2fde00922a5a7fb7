// One workstation writing to the archive: COUNT record commands, each an
// entry through the local queue, then waits until every entry has been
// delivered. Prints how many deliveries failed (the archive out of reach)
// on standard output.
//
//   archive_worker FOLDER QUEUE NAME COUNT PAUSE_MS
//
// FOLDER holds the crvle.ini that names the archive; the accession numbers
// are NAME-1 ... NAME-COUNT.
//
//   archive_worker witness FILE NAME COUNT
//
// One program of a user keeping what it saw: COUNT readings, rising, of an
// archive every such program sees ("shared", entry 2i plus the length of
// NAME, so that two names of different lengths interleave) and of one of
// its own (NAME, entry i). After each it reads the file back: a reading
// lower than its own last one (another program put back an older file)
// ends it with status 1.

#include "engine/archive/archivewitness.h"
#include "engine/archive/archivewriter.h"
#include "engine/results/resultsrecord.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

#include <cstdio>

namespace {

int witness(const QString &path, const QString &name, int count)
{
    archive::Witness witness(path);
    for (int i = 1; i <= count; ++i) {
        const std::pair<QString, qint64> readings[] = {{QStringLiteral("shared"), 2 * i + name.size()},
                                                       {name, i}};
        for (const auto &[archiveId, sequence] : readings) {
            archive::Sighting seen;
            seen.archiveId = archiveId;
            seen.location = QStringLiteral("sqlite:") + archiveId;
            seen.sequence = sequence;
            seen.hash = QString::number(sequence);
            seen.timeUtc = QDateTime::currentDateTimeUtc();
            QString error;
            if (!witness.record(seen, &error)) {
                std::fprintf(stderr, "%s: reading %d not kept: %s\n", qPrintable(name), i, qPrintable(error));
                return 1;
            }
            const std::optional<archive::Sighting> kept = witness.of(archiveId);
            if (!kept || kept->sequence < sequence) {
                std::fprintf(stderr, "%s: %s entry %lld was kept as %lld\n", qPrintable(name), qPrintable(archiveId),
                             static_cast<long long>(sequence), static_cast<long long>(kept ? kept->sequence : 0));
                return 1;
            }
        }
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == QLatin1String("witness"))
        return witness(args[2], args[3], args[4].toInt());
    if (args.size() != 6)
        return 2;
    const QString folder = args[1];
    const QString name = args[3];
    const int count = args[4].toInt();
    const int pause = args[5].toInt();

    archive::Writer writer(archive::readSettings(folder), args[2], 20);
    for (int i = 1; i <= count; ++i) {
        archive::Entry entry = archive::newEntry(i % 5 == 0 ? archive::Action::Replace : archive::Action::Append,
                                                 QDir(folder).filePath(QStringLiteral("crvle.cvr")));
        QStringList fields(ResultsFieldCount, QString());
        fields[SysIdField] = QStringLiteral("Q7R");
        fields[SpecNumField] = QStringLiteral("%1-%2").arg(name).arg(i);
        fields[NameField] = QStringLiteral("Patient %1").arg(i);
        entry.record = fields;
        entry.systemId = QStringLiteral("Q7R");
        entry.testResults = QStringLiteral("+-?-+-+--+-+-+-+-+-+-");
        if (!writer.record(entry)) {
            std::fprintf(stderr, "%s: entry %d not kept on disk\n", qPrintable(name), i);
            return 1;
        }
        if (pause > 0)
            QThread::msleep(pause);
    }
    const QDeadlineTimer deadline(90000);
    while (!writer.waitForDelivery(1000) && !deadline.hasExpired()) {
    }
    if (writer.waitingCount() > 0) {
        std::fprintf(stderr, "%s: %d entries still wait: %s\n", qPrintable(name), writer.waitingCount(),
                     qPrintable(writer.problem()));
        return 1;
    }
    const int waited = writer.failedDeliveries();
    std::printf("%d\n", waited);
    return 0;
}
