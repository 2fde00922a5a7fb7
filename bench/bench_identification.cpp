// The identification runs after every keystroke. Measures, on the largest
// system the program holds (150 organisms, 50 tests in all, five organisms
// ranked and all included in the additional tests):
//   - one full calculation of the engine, and a bare loop computing only the
//     150 likelihood products, with their ratio (goal: at most 3);
//   - one keystroke in the real window's test grid until the grid shows the
//     new table, offscreen (goal: median at most 700 us on a quiet machine).

#include "benchutil.h"

#include "app/cvunit1.h"
#include "fixtures.h"
#include "scripteddialogs.h"

#include "engine/entry/testentry.h"
#include "ui/entry/testsgridview.h"
#include "engine/identification/calcidtable.h"
#include "engine/systemdata/systemdata.h"

#include <QApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int kStrip = 45;
constexpr int kExtra = 5;
constexpr int kOrganisms = 150;

// Probabilities that keep every organism's likelihood above 0 and give the
// additional tests pairs to separate.
DataSetSource largestSystem()
{
    DataSetSource source = fixtures::source(QStringLiteral("BIG"), kStrip, kExtra);
    QRandomGenerator random(20261212);
    for (int i = 1; i <= 40; ++i)
        source.comments << QStringLiteral("Comment number %1 for the benchmark.").arg(i);
    for (int o = 0; o < kOrganisms; ++o) {
        std::vector<double> values;
        for (int t = 0; t < kStrip; ++t)
            values.push_back(1 + random.bounded(98));
        for (int a = 0; a < kExtra; ++a)
            values.push_back(random.bounded(2) ? 90 : 10);
        fixtures::addOrganism(&source, QStringLiteral("Organism %1").arg(o + 1), values, 1 + o % 40);
    }
    return source;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir dir;
    const DataSetSource source = largestSystem();
    if (!fixtures::writeDataFiles(dir.path(), source))
        return 1;
    SystemRow row;
    row.id = QStringLiteral("BIG");
    row.numTests = kStrip;
    row.numDigits = digitsForTests(kStrip);
    row.maxNulls = 5;
    row.title = QStringLiteral("Largest system");
    SystemDataLoad load = loadSystemData(dir.path(), row);
    if (!load.ok())
        return 1;
    const SystemData &data = load.data;

    TestEntry entry;
    entry.reset(row, data.tests);
    entry.resetCode();
    for (int t = 0; t < kStrip; t += 2)
        entry.typeResult(TestResult::Positive), entry.typeResult(TestResult::Negative);

    IdTable table;
    table.setUpCaptions();
    CalcResult result = CalcIdTable(table, entry, data, row.id, true);
    std::printf("Largest system: %d organisms, %d strip + %d additional tests, %d ranked, %d additional tests "
                "chosen\n\n",
                data.organismCount(), kStrip, kExtra, int(result.ranked.size()),
                int(result.chosenExtraTests.size()));

    // The floor: the 150 likelihood products from plain arrays.
    std::vector<signed char> kinds(kStrip);
    for (int t = 0; t < kStrip; ++t)
        kinds[size_t(t)] = entry.result(t) == TestResult::Positive ? 1 : entry.result(t) == TestResult::Negative ? -1 : 0;
    std::vector<double> likelihoods(kOrganisms);
    const float *probabilities = data.probabilities.data();
    const int stride = data.testCount();
    // Fixed counts of calculations, bare loops or keystrokes and nothing else, for an
    // instruction count under callgrind (steady where wall-clock time is
    // not); the timed loops would run a varying number of times.
    const bool counting = qEnvironmentVariableIsSet("CORVALE_BENCH_KEYSTROKES")
                          || qEnvironmentVariableIsSet("CORVALE_BENCH_CALCULATIONS")
                          || qEnvironmentVariableIsSet("CORVALE_BENCH_BARE_LOOPS");
    volatile double sink = 0;
    auto bareLoop = [&] {
        for (int o = 0; o < kOrganisms; ++o) {
            const float *p = probabilities + size_t(o) * size_t(stride);
            double l = 1.0;
            for (int t = 0; t < kStrip; ++t)
                l *= kinds[size_t(t)] > 0 ? double(p[t]) : kinds[size_t(t)] < 0 ? 1.0 - double(p[t]) : 1.0;
            likelihoods[size_t(o)] = l;
        }
        sink = likelihoods[0];
    };
    if (counting) {
        const int count = qEnvironmentVariableIntValue("CORVALE_BENCH_CALCULATIONS");
        for (int i = 0; i < count; ++i)
            result = CalcIdTable(table, entry, data, row.id, true);
        const int loops = qEnvironmentVariableIntValue("CORVALE_BENCH_BARE_LOOPS");
        for (int i = 0; i < loops; ++i)
            bareLoop();
        if (!qEnvironmentVariableIsSet("CORVALE_BENCH_KEYSTROKES"))
            return 0;
    } else {
        const double bare = medianNanoseconds(bareLoop);
        const double full = medianNanoseconds([&] { result = CalcIdTable(table, entry, data, row.id, true); });
        printFigure("bare loop, 150 likelihood products", bare / 1000.0, "us");
        printFigure("full CalcIdTable (NewProfile true)", full / 1000.0, "us");
        printFigure("ratio full / bare (goal <= 3)", full / bare, "");
    }

    // One keystroke in the window, until the grid shows the new table.
    DataSetSource small = source;
    const QString ini = fixtures::captionsSection() + fixtures::plainSection(1, 1, QStringLiteral("A"))
                        + fixtures::plainSection(2, 1, QStringLiteral("B"))
                        + fixtures::systemSection(3, 2, QStringLiteral("BIG"), QStringLiteral("BIG"), kStrip, 5,
                                                  QStringLiteral("Largest system"));
    fixtures::writeText(QDir(dir.path()).filePath(QStringLiteral("crvle.ini")), ini.toUtf8());
    ScriptedDialogs dialogs;
    TForm1 form(dir.path());
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    auto *grid = form.findChild<TestsGridView *>(QStringLiteral("TestsGrid"));
    grid->setFocus();
    int key = 0;
    if (qEnvironmentVariableIsSet("CORVALE_BENCH_KEYSTROKES")) {
        const int count = qEnvironmentVariableIntValue("CORVALE_BENCH_KEYSTROKES");
        for (int i = 0; i < count; ++i) {
            QTest::keyClick(grid, (key++ % 2) ? '+' : '-');
            QApplication::processEvents();
        }
        return 0;
    }
    const double keystroke = medianNanoseconds(
        [&] {
            QTest::keyClick(grid, (key++ % 2) ? '+' : '-');
            // Paint what changed, as the screen would show it.
            QApplication::processEvents();
        },
        1.0, 20);
    printFigure("keystroke in the test grid until the table is shown", keystroke / 1000.0, "us");
    const double handlerOnly = medianNanoseconds([&] { QTest::keyClick(grid, (key++ % 2) ? '+' : '-'); }, 0.5, 20);
    QApplication::processEvents();
    printFigure("  of which the key handler and models (no painting)", handlerOnly / 1000.0, "us");
    auto *idGrid = form.findChild<QWidget *>(QStringLiteral("IdTableGrid"));
    const double idPaint = medianNanoseconds([&] { idGrid->repaint(); }, 0.5, 20);
    printFigure("  painting the whole identification grid once", idPaint / 1000.0, "us");
    const double gridPaint = medianNanoseconds([&] { grid->repaint(); }, 0.5, 20);
    printFigure("  painting the whole test grid once", gridPaint / 1000.0, "us");
    printFigure("keystroke median (goal <= 700 us)", keystroke / 1000.0, "us");
    return 0;
}
