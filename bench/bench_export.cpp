// A laboratory exports a year's records, or all of them, for its LIS or a
// spreadsheet. Generates 100,000 records and times each format (processor
// time) without and with the organisms' SNOMED CT codes looked up, printing
// records per second and the size of what was written. Then live sending: messages through the outbox
// and the MLLP sender to a listener on 127.0.0.1 that answers AA at once
// (a thread of this program), printing messages per second.
//
// Goals: 100,000 records in every format well under 10 s, so that File >
// Export of a large file needs no progress bar, and no more than 10 %
// slower with codes than without; live sending faster than a laboratory
// keeps records (a few a minute) by far.

#include "benchutil.h"

#include "engine/archive/archiveentry.h"
#include "engine/config/profilefile.h"
#include "engine/lis/lissender.h"
#include "engine/lis/mllpconnection.h"
#include "engine/results/resultsexport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <atomic>
#include <ctime>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Answers every framed message with an AA naming its control ID, until
// `stop`.
void answerEveryMessage(int server, const std::atomic<bool> &stop)
{
    while (!stop) {
        const int client = ::accept(server, nullptr, nullptr);
        if (client < 0)
            return;
        QByteArray buffer;
        char chunk[65536];
        while (!stop) {
            const ssize_t got = ::recv(client, chunk, sizeof chunk, 0);
            if (got <= 0)
                break;
            buffer.append(chunk, got);
            qsizetype end;
            while ((end = buffer.indexOf("\x1c\r")) >= 0) {
                const QByteArray message = buffer.mid(1, end - 1);
                buffer.remove(0, end + 2);
                const QByteArray controlId = message.split('\r').first().split('|').value(9);
                const QByteArray ack = lis::MllpConnection::frame("MSH|^~\\&|LIS|H|C|L|20260101||ACK|1|P|2.5.1\rMSA|AA|"
                                                                  + controlId + "\r");
                if (::send(client, ack.constData(), size_t(ack.size()), MSG_NOSIGNAL) < 0)
                    break;
            }
        }
        ::close(client);
    }
}

} // namespace

int main()
{
    QRandomGenerator random(1313);
    const QStringList organisms{QStringLiteral("Escherichia coli"), QStringLiteral("Klebsiella pneumoniae"),
                                QStringLiteral("Proteus mirabilis"), QStringLiteral("Salmonella spp. (other)")};
    const QStringList names{QStringLiteral("Smith, Ann"), QString::fromUtf8("Müller, Zoë"),
                            QStringLiteral("O'Brien | Jones"), QString::fromUtf8("王小明")};
    std::vector<ResultsRecord> records;
    const int count = 100000;
    records.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QDate date = QDate(2006, 1, 1).addDays(random.bounded(7300));
        records.push_back(ResultsRecord::fromFields(
            {QStringLiteral("Q7R"), QString::number(random.bounded(1 << 21), 8), organisms.at(random.bounded(4)),
             QStringLiteral("1/%1").arg(random.bounded(1, 5000)), QStringLiteral("%1.%2%").arg(random.bounded(100)).arg(random.bounded(10, 99)),
             date.toString(QStringLiteral("d/M/yyyy")), QStringLiteral("AC%1").arg(i), names.at(random.bounded(4)),
             QStringLiteral("Urine"), QStringLiteral("Ward 5"), QStringLiteral("Oxidase negative; see note ^1"),
             QString(), QString(), QString()}));
    }
    QTemporaryDir data;
    QFile codesFile(QDir(data.path()).filePath(QStringLiteral("CodesQ7R.cvw")));
    if (!codesFile.open(QIODevice::WriteOnly))
        return 1;
    codesFile.write("112283007\tEscherichia coli\n56415008\tKlebsiella pneumoniae\n");
    codesFile.close();

    std::printf("%d records\n", count);
    for (resultsexport::Format format : {resultsexport::Format::Csv, resultsexport::Format::CsvSpreadsheet,
                                         resultsexport::Format::Hl7, resultsexport::Format::Fhir}) {
        for (const bool coded : {false, true}) {
            organismcodes::CodeBook codes(data.path());
            resultsexport::Options options;
            options.format = format;
            options.today = QDate(2026, 12, 13);
            options.created = QDateTime(QDate(2026, 12, 13), QTime(12, 0));
            if (coded)
                options.codes = &codes;
            // Processor time: the machine may be busy with other work.
            const std::clock_t started = std::clock();
            const resultsexport::Outcome outcome = resultsexport::exportRecords(records, options);
            const double seconds = double(std::clock() - started) / CLOCKS_PER_SEC;
            const QByteArray name = resultsexport::formatName(format).toLatin1() + (coded ? ", codes" : "");
            printFigure(QByteArray("export " + name + ", seconds").constData(), seconds, "s");
            printFigure(QByteArray("export " + name + ", records per second").constData(), count / seconds, "/s");
            if (coded)
                printFigure(QByteArray("export " + name + ", size").constData(), double(outcome.data.size()) / 1e6, "MB");
        }
    }

    // Live sending.
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (server < 0 || ::bind(server, reinterpret_cast<sockaddr *>(&address), size) != 0 || ::listen(server, 4) != 0
        || ::getsockname(server, reinterpret_cast<sockaddr *>(&address), &size) != 0)
        return 1;
    std::atomic<bool> stop{false};
    std::thread listener(answerEveryMessage, server, std::cref(stop));
    const int messages = 2000;
    {
        const lis::SettingsRead settings = lis::readSettings(ProfileFile::fromText(
            QStringLiteral("[LIS]\nProtocol=hl7-mllp\nHost=127.0.0.1\nPort=%1\n").arg(ntohs(address.sin_port))));
        lis::Sender sender(settings, data.path(), QDir(data.path()).filePath(QStringLiteral("outbox.sqlite")));
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < messages; ++i) {
            archive::Entry entry = archive::newEntry(archive::Action::Append, QStringLiteral("/lab/crvle.cvr"));
            entry.record = records[size_t(i)].fields();
            sender.send(entry);
        }
        const double queued = double(timer.nsecsElapsed()) / 1e9;
        const bool all = sender.waitForDelivery(120000);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        printFigure("live sending, a command's wait (kept on disk), milliseconds", queued * 1000 / messages, "ms");
        printFigure("live sending, messages accepted per second", all ? messages / seconds : 0, "/s");
    }
    stop = true;
    ::shutdown(server, SHUT_RDWR);
    ::close(server);
    listener.join();
    return 0;
}
