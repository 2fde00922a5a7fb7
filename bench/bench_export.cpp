// A laboratory exports a year's records, or all of them, for its LIS or a
// spreadsheet. Generates 100,000 records and times each format, printing
// records per second and the size of what was written.
//
// Goal: 100,000 records in every format well under 10 s, so that File >
// Export of a large file needs no progress bar.

#include "benchutil.h"

#include "engine/results/resultsexport.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <vector>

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
    std::printf("%d records\n", count);
    for (resultsexport::Format format :
         {resultsexport::Format::Csv, resultsexport::Format::Hl7, resultsexport::Format::Fhir}) {
        resultsexport::Options options;
        options.format = format;
        options.today = QDate(2026, 12, 13);
        options.created = QDateTime(QDate(2026, 12, 13), QTime(12, 0));
        QElapsedTimer timer;
        timer.start();
        const resultsexport::Outcome outcome = resultsexport::exportRecords(records, options);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        const QByteArray name = resultsexport::formatName(format).toLatin1();
        printFigure(QByteArray("export " + name + ", seconds").constData(), seconds, "s");
        printFigure(QByteArray("export " + name + ", records per second").constData(), count / seconds, "/s");
        printFigure(QByteArray("export " + name + ", size").constData(), double(outcome.data.size()) / 1e6, "MB");
    }
    return 0;
}
