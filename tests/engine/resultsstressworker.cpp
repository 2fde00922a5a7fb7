// One workstation of the stress test: opens a results file, appends
// records and saves at random moments (after every one with "every"),
// then saves once more. Prints its figures as "saves merges fromElsewhere"
// on standard output, and each refused save on standard error.
//
//   results_stress_worker FILE NAME COUNT SEED [every]

#include "engine/results/resultsdocument.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QThread>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5 && args.size() != 6)
        return 2;
    const bool saveEvery = args.value(5) == QLatin1String("every");
    const QString path = args[1];
    const QString name = args[2];
    const int count = args[3].toInt();
    QRandomGenerator random(args[4].toUInt());

    ResultsDocument document;
    document.load(path);
    int saves = 0;
    int merges = 0;
    int fromElsewhere = 0;
    auto save = [&] {
        for (int attempt = 0; attempt < 20; ++attempt) {
            const ResultsDocument::Saved saved = document.save();
            if (!saved.error.isError()) {
                ++saves;
                merges += saved.merged ? 1 : 0;
                fromElsewhere += saved.fromElsewhere;
                return true;
            }
            std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(saved.error.message()));
        }
        return false;
    };
    for (int i = 0; i < count; ++i) {
        QStringList fields(ResultsFieldCount, QString());
        fields[SysIdField] = QStringLiteral("Q7R");
        fields[SpecNumField] = QStringLiteral("%1-%2").arg(name).arg(i);
        fields[NameField] = QStringLiteral("Patient %1").arg(i);
        document.append(ResultsRecord::fromFields(fields));
        if ((saveEvery || random.bounded(8) == 0) && !save())
            return 1;
        QThread::usleep(random.bounded(2000));
    }
    if (!save())
        return 1;
    std::printf("%d %d %d\n", saves, merges, fromElsewhere);
    return 0;
}
