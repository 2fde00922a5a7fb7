// A laboratory keeps years of records in one results file. Generates files
// of 10,000 and 100,000 records and measures, through the window's own
// commands and the review grid's model: load, save, sort by date, sort by
// name, Append at the end, and the memory the loaded grid takes. A bare
// read-and-split of the same file in plain C++ is the floor; each time is
// also printed as a ratio to it.
//
// Goals at 100,000 records: load <= 4 x floor, save <= 4 x floor, sort by
// date < 0.5 s, memory of the loaded grid <= 6 x the file's size.
//
// Also: the first change after a load (goal at 100,000 records < 50 ms; its
// recovery journal holds at most one copy of the file, written beside the
// work), and a save that finds a record another program added and merges.

#include "benchutil.h"

#include "app/cvunit1.h"
#include "fixtures.h"
#include "scripteddialogs.h"

#include "ui/results/cvsort.h"
#include "engine/results/recoveryjournal.h"
#include "engine/results/resultsfile.h"
#include "engine/shared/platform.h"
#include "ui/results/reviewgridview.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <array>
#include <fstream>
#include <sstream>
#include <string>

namespace {

long readStatusKb(const char *key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::stol(line.substr(prefix.size()));
    }
    return 0;
}

// Records like a laboratory's: dates over twenty years, accession numbers,
// names, systems, codes, organisms and notes.
QByteArray generateFile(int records)
{
    QRandomGenerator random(4242);
    const char *organisms[] = {"Escherichia coli", "Klebsiella pneumoniae", "Proteus mirabilis",
                               "Salmonella spp. (other)", "Citrobacter freundii cx", "Enterobacter cloacae"};
    const char *names[] = {"Smith", "Jones", "Brown", "Taylor", "Wilson", "Evans", "Thomas", "Roberts", "Walker",
                           "White"};
    const char *specimens[] = {"Blood", "Urine", "Wound", "Sputum", "Faeces"};
    QByteArray bytes;
    bytes.reserve(qsizetype(records) * 140);
    for (int i = 0; i < records; ++i) {
        const QByteArray date = QByteArray::number(1 + random.bounded(28)) + '/' + QByteArray::number(1 + random.bounded(12))
                                + '/' + QByteArray::number(2006 + random.bounded(20));
        const QList<QByteArray> fields = {
            "Q7R",
            QByteArray::number(random.bounded(010000000), 8).rightJustified(8, '0'),
            organisms[random.bounded(6)],
            "1/" + QByteArray::number(2 + random.bounded(5000)),
            QByteArray::number(50 + random.bounded(50)) + "." + QByteArray::number(random.bounded(100)) + "%",
            date,
            "A" + QByteArray::number(100000 + i),
            QByteArray(names[random.bounded(10)]) + ", " + names[random.bounded(10)],
            specimens[random.bounded(5)],
            "Ward " + QByteArray::number(1 + random.bounded(40)),
            random.bounded(3) == 0 ? QByteArray("Repeat culture requested.") : QByteArray(),
            QByteArray(),
            QByteArray(),
            QByteArray(),
        };
        bytes += QByteArrayList(fields).join('\t') + "\r\n";
    }
    return bytes;
}

// The floor: read the file and split every line into its fields.
size_t bareReadAndSplit(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    std::vector<std::array<std::string, 14>> records;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\r', pos);
        if (end == std::string::npos)
            end = text.size();
        std::array<std::string, 14> fields;
        size_t start = pos;
        for (int f = 0; f < 14; ++f) {
            size_t tab = text.find('\t', start);
            if (tab == std::string::npos || tab > end)
                tab = end;
            fields[size_t(f)] = text.substr(start, tab - start);
            start = tab < end ? tab + 1 : end;
        }
        records.push_back(std::move(fields));
        pos = end + 1;
        if (pos < text.size() && text[pos] == '\n')
            ++pos;
    }
    return records.size();
}

double seconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

// The best of a few runs of work that takes long enough to time on its own.
double bestOf(int runs, const std::function<void()> &work)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, seconds(work));
    return best;
}

void measure(int records)
{
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    // The window first, on an empty folder, so that what the file adds
    // can be told apart.
    TForm1 form(dir.path());
    form.createSortForm();

    const QString path = QDir(dir.path()).filePath(QStringLiteral("crvle.cvr"));
    const double fileMb = [&] {
        const QByteArray bytes = generateFile(records);
        fixtures::writeText(path, bytes);
        return double(bytes.size()) / (1024.0 * 1024.0);
    }();
    std::printf("\n%d records, file %.1f MB\n", records, fileMb);

    const double floor = bestOf(3, [&] { bareReadAndSplit(path.toStdString()); });
    printFigure("floor: bare read-and-split (plain C++)", floor * 1000.0, "ms");

    // Memory: resident size before and after the first load, and the peak
    // during it (the peak mark is reset first).
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly)) {
        clearRefs.write("5");
        clearRefs.close();
    }
    const long rssBefore = readStatusKb("VmRSS");
    form.LoadResults(QStringLiteral("crvle.cvr"));
    const long rssLoaded = readStatusKb("VmRSS");
    const long peakDuringLoad = readStatusKb("VmHWM");
    const double gridMb = double(rssLoaded - rssBefore) / 1024.0;
    const double peakMb = double(peakDuringLoad - rssBefore) / 1024.0;
    printFigure("memory of the loaded grid (resident, after load)", gridMb, "MB");
    printFigure("  ratio to file size (goal <= 6)", gridMb / fileMb, "");
    printFigure("peak extra memory while loading", peakMb, "MB");
    printFigure("  ratio to file size", peakMb / fileMb, "");

    const double load = bestOf(3, [&] { form.LoadResults(QStringLiteral("crvle.cvr")); });
    printFigure("load (LoadResults, model and view)", load * 1000.0, "ms");
    printFigure("  ratio to floor (goal <= 4)", load / floor, "");

    const double save = bestOf(3, [&] { form.Save1Click(); });
    printFigure("save (Save, atomic write)", save * 1000.0, "ms");
    printFigure("  ratio to floor (goal <= 4)", save / floor, "");

    double firstChange = 1e9;
    double merged = 1e9;
    double journalMb = 0;
    for (int run = 0; run < 3; ++run) {
        form.LoadResults(QStringLiteral("crvle.cvr"));
        QElapsedTimer clock;
        clock.start();
        form.ReviewGridRowMoved(0, 1);
        firstChange = std::min(firstChange, clock.nsecsElapsed() / 1e9);
        // The journal's files: the changes, and the copy of the file.
        qint64 journalBytes = 0;
        const QDir recovery(QDir(qEnvironmentVariable("XDG_STATE_HOME")).filePath(QStringLiteral("corvale/recovery")));
        const QString key = recoveryKey(platform::canonicalPath(path));
        for (const QFileInfo &file : recovery.entryInfoList({key + QStringLiteral("*")}, QDir::Files))
            journalBytes += file.size();
        journalMb = double(journalBytes) / (1024.0 * 1024.0);
        QFile other(path);
        other.open(QIODevice::Append);
        other.write(QByteArray("Q7R\t0\t\t\t\t1/1/2020\tX\tfrom elsewhere\t\t\t\t\t\t\r\n"));
        other.close();
        clock.restart();
        form.Save1Click();
        merged = std::min(merged, clock.nsecsElapsed() / 1e9);
    }
    printFigure("first change after a load (drag; journal of the file)", firstChange * 1000.0, "ms");
    printFigure("  goal < 50 ms", firstChange * 1000.0, "ms");
    printFigure("journal after the first change", journalMb, "MB");
    printFigure("  ratio to file size (goal <= 1 copy)", journalMb / fileMb, "");
    printFigure("save merged with a record added elsewhere", merged * 1000.0, "ms");
    printFigure("  ratio to floor", merged / floor, "");

    TSortForm *sort = form.sortForm();
    auto sortBy = [&](int choice, bool ascending) {
        sort->ComboBox1()->setCurrentIndex(choice);
        (ascending ? sort->ascendingButton() : sort->descendingButton())->setChecked(true);
        sort->OKButtonClick();
    };
    const double sortDate = bestOf(3, [&] { sortBy(0, true); });
    printFigure("sort by date (keys, quicksort, grid)", sortDate * 1000.0, "ms");
    printFigure("  goal < 500 ms", sortDate * 1000.0, "ms");
    const double sortName = bestOf(3, [&] { sortBy(2, true); });
    printFigure("sort by name", sortName * 1000.0, "ms");
    printFigure("  ratio to floor", sortName / floor, "");

    int appended = 0;
    const double append = medianNanoseconds(
        [&] {
            dialogs.answers = {UserDialogs::Answer::Yes};
            form.Append1Click();
            ++appended;
        },
        0.3, 5);
    printFigure("Append at the end (one record)", append / 1000.0, "us");
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    measure(10000);
    measure(100000);
    return 0;
}
