// Four programs append to one results file at once and save at random
// moments: the file ends up with every record exactly once.

#include "engine/results/resultsfile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestResultsStress : public QObject
{
    Q_OBJECT

private slots:
    void fourWorkstationsLoseNoRecord();
};

void TestResultsStress::fourWorkstationsLoseNoRecord()
{
    constexpr int Workers = 4;
    constexpr int Appends = 250;
    QTemporaryDir dir;
    QTemporaryDir state;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("crvle.cvr"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_STATE_HOME"), state.path());

    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<QProcess>> workers;
    for (int i = 0; i < Workers; ++i) {
        auto worker = std::make_unique<QProcess>();
        worker->setProcessEnvironment(environment);
        worker->start(QStringLiteral(CORVALE_STRESS_WORKER),
                      {path, QStringLiteral("w%1").arg(i), QString::number(Appends), QString::number(1000 + i)});
        workers.push_back(std::move(worker));
    }
    int saves = 0;
    int merges = 0;
    int fromElsewhere = 0;
    for (auto &worker : workers) {
        QVERIFY(worker->waitForFinished(120000));
        QVERIFY2(worker->exitStatus() == QProcess::NormalExit && worker->exitCode() == 0,
                 worker->readAllStandardError().constData());
        const QList<QByteArray> figures = worker->readAllStandardOutput().trimmed().split(' ');
        QCOMPARE(figures.size(), 3);
        saves += figures[0].toInt();
        merges += figures[1].toInt();
        fromElsewhere += figures[2].toInt();
    }
    const qint64 elapsed = clock.elapsed();

    const resultsfile::Load load = resultsfile::load(path);
    QVERIFY(!load.error.isError());
    QCOMPARE(int(load.records.size()), Workers * Appends);
    QSet<QString> seen;
    for (const ResultsRecord &record : load.records)
        seen.insert(record.field(SpecNumField));
    QCOMPARE(int(seen.size()), Workers * Appends);
    for (int i = 0; i < Workers; ++i) {
        for (int n = 0; n < Appends; ++n)
            QVERIFY(seen.contains(QStringLiteral("w%1-%2").arg(i).arg(n)));
    }
    // Nothing is left behind: no lock, no journal.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("crvle.cvr")});
    QVERIFY(QDir(QDir(state.path()).filePath(QStringLiteral("corvale/recovery"))).isEmpty());
    qInfo("%d records, %d saves, %d of them merged with %d records from elsewhere, %lld ms",
          int(load.records.size()), saves, merges, fromElsewhere, elapsed);
    QVERIFY(merges > 0);
}

QTEST_GUILESS_MAIN(TestResultsStress)
#include "tst_resultsstress.moc"
