// One workstation writing to the archive: COUNT record commands, each an
// entry through the local queue, then waits until every entry has been
// delivered. Prints how many deliveries failed (the archive out of reach)
// on standard output.
//
//   archive_worker FOLDER QUEUE NAME COUNT PAUSE_MS
//
// FOLDER holds the crvle.ini that names the archive; the accession numbers
// are NAME-1 ... NAME-COUNT.

#include "engine/archive/archivewriter.h"
#include "engine/results/resultsrecord.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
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
