// The data manager's reports on the largest system the program holds (150
// organisms, 45 strip and 5 additional tests): `corvale-tool evaluate`, and
// `corvale-tool recheck` on a results file of 100,000 records. Goal: each
// finishes in under one second. Times the whole command (start, reading,
// work, output) and the engine's part alone.

#include "benchutil.h"

#include "fixtures.h"

#include "engine/config/profilefile.h"
#include "engine/identification/evaluation.h"
#include "engine/results/recheck.h"
#include "engine/results/resultsfile.h"
#include "engine/systemdata/systemdata.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

constexpr int kStrip = 45;
constexpr int kExtra = 5;
constexpr int kOrganisms = 150;

double runTool(const QStringList &arguments, int *exitCode)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral(CORVALE_TOOL), arguments);
    process.waitForFinished(600000);
    *exitCode = process.exitCode();
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QRandomGenerator random(99);

    DataSetSource source = fixtures::source(QStringLiteral("BIG"), kStrip, kExtra);
    for (int o = 0; o < kOrganisms; ++o) {
        std::vector<double> values;
        for (int t = 0; t < kStrip + kExtra; ++t)
            values.push_back(random.bounded(4) == 0 ? double(random.bounded(101)) : (random.bounded(2) ? 95.0 : 5.0));
        fixtures::addOrganism(&source, QStringLiteral("Organism %1").arg(o + 1), values);
    }
    fixtures::writeDataFiles(dir.path(), source);
    const QString ini = fixtures::systemSection(1, 1, QStringLiteral("BIG"), QStringLiteral("BIG"), kStrip, 5,
                                                QStringLiteral("Largest system"));
    fixtures::writeText(QDir(dir.path()).filePath(QStringLiteral("crvle.ini")), ini.toUtf8());

    // Records whose codes come from the organisms' typical strips with a
    // misread test now and then, as a laboratory's archive would.
    QStringList codes;
    for (int o = 0; o < kOrganisms; ++o) {
        for (int variant = 0; variant < 10; ++variant) {
            QString code;
            for (int group = 0; group < kStrip / 3; ++group) {
                int digit = 0;
                for (int k = 0; k < 3; ++k) {
                    const int t = group * 3 + k;
                    bool positive = source.organisms[size_t(o)].thousandths[size_t(t)] >= 500;
                    if (variant > 0 && random.bounded(30) == 0)
                        positive = !positive;
                    digit |= positive ? (4 >> k) : 0;
                }
                code += QChar(u'0' + digit);
            }
            codes << code;
        }
    }
    QByteArray file;
    for (int i = 0; i < 100000; ++i) {
        const int o = random.bounded(kOrganisms);
        const QString code = codes.at(o * 10 + random.bounded(10));
        file += QStringLiteral("BIG\t%1\tOrganism %2\t1/2\t50.00%\t1/1/2025\tA%3\tName\tUrine\tWard\t\t\t\t\r\n")
                    .arg(code)
                    .arg(o + 1)
                    .arg(i)
                    .toLatin1();
    }
    const QString resultsPath = QDir(dir.path()).filePath(QStringLiteral("archive.cvr"));
    fixtures::writeText(resultsPath, file);

    SystemRow row;
    row.id = QStringLiteral("BIG");
    row.numTests = kStrip;
    row.numDigits = digitsForTests(kStrip);
    row.maxNulls = 5;
    const SystemDataLoad load = loadSystemData(dir.path(), row);
    if (!load.ok())
        return 1;

    QElapsedTimer timer;
    timer.start();
    const evaluation::Report report = evaluation::evaluateDataSet(load.data);
    printFigure("evaluate, engine: 150 organisms, 50 tests", double(timer.nsecsElapsed()) / 1e6, "ms");
    std::printf("  (%d organisms identify as themselves at 90 %% or more, %d inseparable pairs)\n",
                report.selfAtNinety, int(report.inseparable.size()));
    int exitCode = 0;
    const double evaluateSeconds =
        runTool({QStringLiteral("evaluate"), QStringLiteral("--dir"), dir.path(), QStringLiteral("--system"),
                 QStringLiteral("BIG")},
                &exitCode);
    printFigure("corvale-tool evaluate, whole command (goal < 1 s)", evaluateSeconds * 1000.0, "ms");

    const SystemConfig config = readSystemConfig(ProfileFile::fromText(ini));
    const resultsfile::Load records = resultsfile::load(resultsPath);
    timer.restart();
    const recheck::Report rechecked = recheck::recheckRecords(dir.path(), config, records.records);
    printFigure("recheck, engine: 100,000 records", double(timer.nsecsElapsed()) / 1e6, "ms");
    std::printf("  (%d rechecked, %d listed)\n", rechecked.rechecked, int(rechecked.findings.size()));
    const double recheckSeconds =
        runTool({QStringLiteral("recheck"), QStringLiteral("--dir"), dir.path(), resultsPath}, &exitCode);
    printFigure("corvale-tool recheck, whole command (goal < 1 s)", recheckSeconds * 1000.0, "ms");
    return 0;
}
