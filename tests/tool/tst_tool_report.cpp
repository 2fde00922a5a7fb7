// corvale-tool report on the demonstration data, checked on the PDF it
// writes: where poppler's pdftotext finds the words, on any paper size and
// orientation, the copies, and the refusals.

#include "toolrunner.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <cmath>

namespace {

// The report in the C locale, as the figures below expect.
ToolRun runReportTool(const QString &program, const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return runProgram(program, arguments, environment);
}

// A typical Escherichia coli on the 24-test strip.
const QString kEcoli = QStringLiteral("++-----+-++-+++-++---+++");

QStringList reportArguments(const QString &system, const QStringList &profile, const QString &out)
{
    return QStringList{QStringLiteral("report"), QStringLiteral("--dir"), QStringLiteral(CORVALE_DEMO_DATA),
                       QStringLiteral("--system"), system}
           + profile + QStringList{QStringLiteral("--out"), out};
}

const QStringList kDetails{"--acc",    "A123",       "--name",  "Smith John", "--date",  "1/2/2009",
                           "--specimen", "Urine",    "--source", "Ward 7",    "--notes", "first note",
                           "--notes",  "second note"};

struct Word
{
    QString text;
    double xMin = 0;
    double yMin = 0;
    double xMax = 0;
    double yMax = 0;
    double middle() const { return (yMin + yMax) / 2; }
    double centre() const { return (xMin + xMax) / 2; }
};

struct Page
{
    double width = 0;
    double height = 0;
    QList<Word> words; // in pdftotext's reading order
};

QString pdftotext()
{
    return QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
}

// The pages of `pdf` with their words' boxes in points from the top-left
// corner of the sheet.
QList<Page> readWords(const QString &pdf)
{
    const ToolRun run = runReportTool(pdftotext(), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    QList<Page> pages;
    if (run.exitCode != 0)
        return pages;
    QXmlStreamReader xml(run.out);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("page")) {
            pages.append({a.value(QLatin1String("width")).toDouble(), a.value(QLatin1String("height")).toDouble(), {}});
        } else if (xml.name() == QLatin1String("word") && !pages.isEmpty()) {
            Word word;
            word.xMin = a.value(QLatin1String("xMin")).toDouble();
            word.yMin = a.value(QLatin1String("yMin")).toDouble();
            word.xMax = a.value(QLatin1String("xMax")).toDouble();
            word.yMax = a.value(QLatin1String("yMax")).toDouble();
            word.text = xml.readElementText();
            pages.last().words.append(word);
        }
    }
    return pages;
}

// The words of `phrase` where they follow each other on one line, as one
// box; empty text when the phrase is not on the page.
Word find(const Page &page, const QString &phrase, int occurrence = 0)
{
    const QStringList parts = phrase.split(QLatin1Char(' '));
    for (int i = 0; i + parts.size() <= page.words.size(); ++i) {
        bool match = true;
        for (int k = 0; k < parts.size() && match; ++k) {
            const Word &w = page.words[i + k];
            match = w.text == parts[k] && std::abs(w.yMin - page.words[i].yMin) < 0.01;
        }
        if (!match || occurrence-- > 0)
            continue;
        Word box = page.words[i];
        box.text = phrase;
        box.xMax = page.words[i + parts.size() - 1].xMax;
        return box;
    }
    return {};
}

// Words of the test results that start at `x`, top to bottom: those
// between the octal code and the table's heading.
QList<Word> testWordsAt(const Page &page, double x)
{
    const double from = find(page, QStringLiteral("Octal Code :")).yMax;
    const double to = find(page, QStringLiteral("Identification Table")).yMin;
    QList<Word> found;
    for (const Word &w : page.words) {
        if (std::abs(w.xMin - x) < 0.05 && w.yMin > from && w.yMax < to)
            found.append(w);
    }
    std::sort(found.begin(), found.end(), [](const Word &a, const Word &b) { return a.yMin < b.yMin; });
    return found;
}

// The page's units in points, read back from the page itself.
//
// Horizontally: a text placed at a multiple of H starts exactly there,
// since pdftotext reports where a word's first glyph is put. "Name:" is at
// 12H and "Date:" at 75H, so H is their distance over 63 and the left edge
// of the printable area is 12H before "Name:".
//
// Vertically a word's box depends on the font's ascent, so positions are
// compared only between texts of one font: "Date:" (17V) and "Notes:"
// (26V) are both Times 12 bold italic, so V is their distance over 9. For
// the top edge the section headings serve: each is centred on its rule
// (drawn at Y - h div 2, h its height), so the middle of its box is at Y,
// whatever the ascent: "Specimen Details" gives top = middle - 15V.
struct Units
{
    double h = 0;
    double v = 0;
    double left = 0;
    double top = 0;
    double x(double units) const { return left + units * h; }
    double y(double units) const { return top + units * v; }
};

Units unitsOf(const Page &page)
{
    const Word name = find(page, QStringLiteral("Name:"));
    const Word date = find(page, QStringLiteral("Date:"));
    const Word notes = find(page, QStringLiteral("Notes:"));
    const Word heading = find(page, QStringLiteral("Specimen Details"));
    Units units;
    units.h = (date.xMin - name.xMin) / 63;
    units.v = (notes.yMin - date.yMin) / 9;
    units.left = name.xMin - 12 * units.h;
    units.top = heading.middle() - 15 * units.v;
    return units;
}

#define VERIFY_NEAR(actual, expected, tolerance)                                                                      \
    QVERIFY2(std::abs((actual) - (expected)) <= (tolerance),                                                          \
             qPrintable(QStringLiteral("%1 is %2, expected %3 within %4")                                             \
                            .arg(QStringLiteral(#actual))                                                             \
                            .arg(actual)                                                                              \
                            .arg(expected)                                                                            \
                            .arg(tolerance)))

// Tolerances in points. Texts are placed on whole device pixels of the
// 1200 dpi printer (0.06 pt), and fractional positions are rounded to the
// nearest pixel, so two rows computed separately may be one pixel off their
// exact distance: 0.1 pt. A word's left edge is exact: 0.05 pt. Where the
// top of a text is compared with a position (not with another text of its
// font), Qt's ascent and the one pdftotext reads from the PDF's font
// description may differ by a few hundredths of a point: 0.5 pt, still a
// sixteenth of V on the smallest page and far below a row's step.
constexpr double Exact = 0.05;
constexpr double Pixel = 0.1;
constexpr double Ascent = 0.5;

} // namespace

class TestToolReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void layoutOnThePage_data();
    void layoutOnThePage();
    void orientationSwapsTheUnits_data();
    void orientationSwapsTheUnits();
    void framesAndRulesOnTheRenderedPage();
    void manyTestsUseTheSmallLayout();
    void preferredColumnIsCentredInItsBand();
    void copies();
    void fieldsAtTheirLimits();
    void longestAccessionNumberTheSettingAllows_data();
    void longestAccessionNumberTheSettingAllows();
    void refusals_data();
    void refusals();
    void badDataFile();
    void unwritableOutput();

private:
    QList<Page> report(const QStringList &arguments, int *exitCode = nullptr);

    QTemporaryDir m_dir;
    int m_files = 0;
};

void TestToolReport::initTestCase()
{
    // The test command installs poppler-utils: a missing pdftotext is a
    // broken set-up, not a reason to skip.
    QVERIFY2(!pdftotext().isEmpty(), "pdftotext (poppler-utils) is not installed");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty(),
             "pdfinfo (poppler-utils) is not installed");
    QVERIFY(m_dir.isValid());
}

QList<Page> TestToolReport::report(const QStringList &arguments, int *exitCode)
{
    const QString out = m_dir.filePath(QStringLiteral("report%1.pdf").arg(++m_files));
    const QString system = arguments.value(0);
    const ToolRun run = runReportTool(QStringLiteral(CORVALE_TOOL), reportArguments(system, arguments.mid(1), out));
    if (exitCode)
        *exitCode = run.exitCode;
    if (run.exitCode != 0) {
        qWarning().noquote() << run.err;
        return {};
    }
    return readWords(out);
}

void TestToolReport::layoutOnThePage_data()
{
    QTest::addColumn<QStringList>("paper");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");

    QTest::newRow("A4 portrait") << QStringList{} << 595.0 << 842.0;
    QTest::newRow("A4 landscape") << QStringList{"--landscape"} << 842.0 << 595.0;
    QTest::newRow("Letter portrait") << QStringList{"--page", "Letter"} << 612.0 << 792.0;
    QTest::newRow("Letter landscape") << QStringList{"--page", "letter", "--landscape"} << 792.0 << 612.0;
}

// One page of the 24-test strip: every part where the layout puts it, in
// units that follow the paper.
void TestToolReport::layoutOnThePage()
{
    QFETCH(QStringList, paper);
    QFETCH(double, width);
    QFETCH(double, height);

    const QList<Page> pages =
        report(QStringList{QStringLiteral("Q7R"), QStringLiteral("--results"), kEcoli} + kDetails + paper);
    QCOMPARE(pages.size(), 1);
    const Page &page = pages[0];
    VERIFY_NEAR(page.width, width, 0.5);
    VERIFY_NEAR(page.height, height, 0.5);

    // The units stretch with the page: a hundredth of the printable area,
    // which lies within the printer's margins, the same on every side.
    const Units u = unitsOf(page);
    VERIFY_NEAR(u.h, (width - 2 * u.left) / 100, Pixel);
    VERIFY_NEAR(u.v, (height - 2 * u.top) / 100, Pixel);
    VERIFY_NEAR(u.top, u.left, Ascent);

    // Title centred on the border's top edge, system title centred at 9V.
    const Word title = find(page, QStringLiteral("Corvale 2009"));
    VERIFY_NEAR(title.centre(), width / 2, Pixel);
    VERIFY_NEAR(title.middle(), u.y(5), Ascent);
    const Word system = find(page, QStringLiteral("Enteric 24 (demonstration data)"));
    VERIFY_NEAR(system.centre(), width / 2, Pixel);
    VERIFY_NEAR(system.yMin, u.y(9), Ascent);

    // Headings at 11H, centred on their rules at 15V, 36V and 62V.
    const struct
    {
        const char *text;
        double y;
    } headings[] = {{"Specimen Details", 15}, {"Test Results", 36}, {"Identification Table", 62}};
    for (const auto &heading : headings) {
        const Word word = find(page, QString::fromLatin1(heading.text));
        QVERIFY2(!word.text.isEmpty(), heading.text);
        VERIFY_NEAR(word.xMin, u.x(11), Exact);
        VERIFY_NEAR(word.middle(), u.y(heading.y), Ascent);
    }

    // Details: labels at 12H (the date's at 75H) on rows 2V apart, each
    // value one H after its label and colon.
    const Word date = find(page, QStringLiteral("Date:"));
    const struct
    {
        const char *label;
        const char *value;
        double x;
        double rowsAfterDate;
    } details[] = {{"Accession Number:", "A123", 12, 0},  {"Date:", "1/2/2009", 75, 0},
                   {"Name:", "Smith John", 12, 2},        {"Specimen Type:", "Urine", 12, 4},
                   {"Source (Ward/Location):", "Ward 7", 12, 6}, {"Notes:", "first note", 12, 9}};
    for (const auto &detail : details) {
        const Word label = find(page, QString::fromLatin1(detail.label));
        const Word value = find(page, QString::fromLatin1(detail.value));
        QVERIFY2(!label.text.isEmpty() && !value.text.isEmpty(), detail.label);
        VERIFY_NEAR(label.xMin, u.x(detail.x), Exact);
        VERIFY_NEAR(label.yMin - date.yMin, detail.rowsAfterDate * u.v, Pixel);
        VERIFY_NEAR(value.xMin - label.xMax, u.h, Exact);
        VERIFY_NEAR(value.yMin, label.yMin, Pixel); // Times 12, regular and bold italic alike
    }
    const Word second = find(page, QStringLiteral("second note"));
    VERIFY_NEAR(second.xMin, find(page, QStringLiteral("first note")).xMin, Exact);
    VERIFY_NEAR(second.yMin - find(page, QStringLiteral("first note")).yMin, 2 * u.v, Pixel);

    // 24 tests: the octal code at 38V, tests in 10 point from 41V, 2V apart,
    // signs at 10H, 40H and 70H and codes 2H after them.
    const Word octal = find(page, QStringLiteral("Octal Code :"));
    VERIFY_NEAR(octal.xMin, u.x(12), Exact);
    VERIFY_NEAR(octal.yMin - date.yMin, 21 * u.v, Pixel);
    VERIFY_NEAR(find(page, QStringLiteral("60267307")).xMin - octal.xMax, u.h, Exact);
    const QStringList codes{"IND", "MR", "VP", "CIT", "H2S", "URE", "PAD", "LDC", "ADH", "ODC", "MOT", "MALO"};
    for (int block = 0; block < 3; ++block) {
        const QList<Word> signs = testWordsAt(page, u.x(10 + 30 * block));
        QCOMPARE(signs.size(), 8);
        VERIFY_NEAR(signs[0].yMin, u.y(41), Ascent);
        for (int line = 0; line < 8; ++line) {
            QVERIFY2(QStringList({"+", "-"}).contains(signs[line].text), qPrintable(signs[line].text));
            VERIFY_NEAR(signs[line].yMin - signs[0].yMin, line * 2 * u.v, Pixel);
        }
        const QList<Word> codeWords = testWordsAt(page, u.x(12 + 30 * block));
        QCOMPARE(codeWords.size(), 8);
        // A code wider than its cell is cut there ("MALO" in 10 point), so
        // that it ends before its name at 17H.
        const QList<Word> names = testWordsAt(page, u.x(17 + 30 * block));
        QCOMPARE(names.size(), 8);
        for (int line = 0; line < 8; ++line) {
            if (line < 4)
                QVERIFY2(!codeWords[line].text.isEmpty() && codes[3 * line + block].startsWith(codeWords[line].text),
                         qPrintable(codeWords[line].text));
            QVERIFY2(codeWords[line].xMax < names[line].xMin, qPrintable(codeWords[line].text));
        }
    }

    // The table: captions at 6H, rows 1.5V apart; row 0 (the organism names,
    // in the captions' font) at 64V.
    const Word preferred = find(page, QStringLiteral("Preferred ID Choice"));
    VERIFY_NEAR(preferred.xMin, u.x(6), Exact);
    const struct
    {
        const char *caption;
        int row;
    } captions[] = {{"Probability", 2},      {"Percent Probability", 3}, {"Human Isolate", 4},
                    {"1st Test Against", 5}, {"Additional Tests", 8},    {"Comment Number", 15}};
    for (const auto &caption : captions) {
        const Word word = find(page, QString::fromLatin1(caption.caption));
        QVERIFY2(!word.text.isEmpty(), caption.caption);
        VERIFY_NEAR(word.xMin, u.x(6), Exact);
        VERIFY_NEAR(word.yMin - preferred.yMin, 1.5 * (caption.row - 1) * u.v, Pixel);
    }
    const Word name = find(page, QStringLiteral("Escherichia coli"));
    VERIFY_NEAR(preferred.yMin - name.yMin, 1.5 * u.v, Pixel);
    VERIFY_NEAR(name.yMin, u.y(64), Ascent);
    // Each organism's texts are centred in a band 16H wide from 17H.
    VERIFY_NEAR(name.centre(), u.x(25), Pixel);
    VERIFY_NEAR(find(page, QStringLiteral("YES")).centre(), u.x(25), Pixel);
    VERIFY_NEAR(find(page, QStringLiteral("E. coli (inactive)")).centre(), u.x(41), Pixel);
    VERIFY_NEAR(find(page, QStringLiteral("Salmonella diarizonae")).centre(), u.x(73), Pixel);

    // The comment lines at 25H from 90V, 1.5V apart (each begins with a blank).
    const Word first = find(page, QStringLiteral("#1. Test stool"));
    QVERIFY(first.xMin > u.x(25) && first.xMin < u.x(25) + 3);
    VERIFY_NEAR(first.yMin, u.y(90), Ascent);
    VERIFY_NEAR(find(page, QStringLiteral("#3. Serotyping")).yMin - first.yMin, 3 * u.v, Pixel);
}

void TestToolReport::orientationSwapsTheUnits_data()
{
    QTest::addColumn<QString>("paper");

    QTest::newRow("A4") << "A4";
    QTest::newRow("Letter") << "Letter";
}

// Turning the sheet swaps the printable area's sides, so H of one
// orientation is exactly V of the other.
void TestToolReport::orientationSwapsTheUnits()
{
    QFETCH(QString, paper);

    const QStringList common = QStringList{QStringLiteral("Q7R"), QStringLiteral("--code"),
                                           QStringLiteral("60267307"), QStringLiteral("--page"), paper}
                               + kDetails;
    const QList<Page> portrait = report(common);
    const QList<Page> landscape = report(common + QStringList{QStringLiteral("--landscape")});
    QCOMPARE(portrait.size(), 1);
    QCOMPARE(landscape.size(), 1);
    const Units p = unitsOf(portrait[0]);
    const Units l = unitsOf(landscape[0]);
    VERIFY_NEAR(p.h, l.v, 0.01);
    VERIFY_NEAR(p.v, l.h, 0.01);
    QVERIFY(p.v > p.h);
}

// The lines are drawn, not text: render the page and look at the pixels
// where the border and the rules run, and where the title's white box and
// the gaps beside the headings must leave them out.
void TestToolReport::framesAndRulesOnTheRenderedPage()
{
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    QVERIFY2(!pdftoppm.isEmpty(), "pdftoppm (poppler-utils) is not installed");
    const QList<Page> pages = report(QStringList{QStringLiteral("Q7R"), QStringLiteral("--results"), kEcoli});
    QCOMPARE(pages.size(), 1);
    const QString pdf = m_dir.filePath(QStringLiteral("report%1.pdf").arg(m_files));
    const QString base = m_dir.filePath(QStringLiteral("rendered"));
    constexpr double dpi = 150;
    QCOMPARE(runReportTool(pdftoppm, {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                                   QStringLiteral("-singlefile"), pdf, base})
                 .exitCode,
             0);
    const QImage image(base + QStringLiteral(".pgm"));
    QVERIFY(!image.isNull());

    // The darkest grey within a pixel or two of a point given in points.
    const auto darkest = [&image](double x, double y) {
        int darkest = 255;
        const int cx = qRound(x * dpi / 72);
        const int cy = qRound(y * dpi / 72);
        for (int py = cy - 2; py <= cy + 2; ++py) {
            for (int px = cx - 2; px <= cx + 2; ++px)
                darkest = qMin(darkest, qGray(image.pixel(px, py)));
        }
        return darkest;
    };
    const Units u = unitsOf(pages[0]);
    const Word title = find(pages[0], QStringLiteral("Corvale 2009"));

    QVERIFY(darkest(u.x(30), u.y(5)) < 128);  // border, top
    QVERIFY(darkest(u.x(5), u.y(50)) < 128);  // left
    QVERIFY(darkest(u.x(98), u.y(50)) < 128); // right
    QVERIFY(darkest(u.x(50), u.y(98)) < 128); // bottom
    QVERIFY(darkest(u.x(5), u.y(5)) > 200);   // a rounded corner
    // The title's box is filled white over the border, and outlined H
    // beside the title.
    QVERIFY(darkest(title.xMin - 0.5 * u.h, u.y(5)) > 200);
    QVERIFY(darkest(title.xMin - u.h, u.y(5)) < 128);
    for (const double y : {15.0, 36.0, 62.0}) {
        QVERIFY(darkest(u.x(7.5), u.y(y)) < 128);
        QVERIFY(darkest(u.x(10.5), u.y(y)) > 200); // the gap before the heading
        QVERIFY(darkest(u.x(60), u.y(y)) < 128);
    }
}

// 45 tests: the code at 37V and the tests in 8 point from 39V, 1.35V apart.
void TestToolReport::manyTestsUseTheSmallLayout()
{
    const QList<Page> pages = report(QStringList{QStringLiteral("X45"), QStringLiteral("--code"),
                                                 QStringLiteral("000000000000000")}
                                     + kDetails);
    QCOMPARE(pages.size(), 1);
    const Page &page = pages[0];
    const Units u = unitsOf(page);
    const Word date = find(page, QStringLiteral("Date:"));
    VERIFY_NEAR(find(page, QStringLiteral("Octal Code :")).yMin - date.yMin, 20 * u.v, Pixel);
    for (int block = 0; block < 3; ++block) {
        const QList<Word> signs = testWordsAt(page, u.x(10 + 30 * block));
        QCOMPARE(signs.size(), 15);
        VERIFY_NEAR(signs[0].yMin, u.y(39), Ascent);
        for (int line = 0; line < 15; ++line) {
            QCOMPARE(signs[line].text, QStringLiteral("-"));
            VERIFY_NEAR(signs[line].yMin - signs[0].yMin, 1.35 * line * u.v, Pixel);
            // 8 point: a line's height is less than its step.
            QVERIFY(signs[line].yMax - signs[line].yMin < 1.35 * u.v);
        }
        const QList<Word> codeWords = testWordsAt(page, u.x(12 + 30 * block));
        const QList<Word> names = testWordsAt(page, u.x(17 + 30 * block));
        QCOMPARE(codeWords.size(), 15);
        QCOMPARE(names.size(), 15);
        for (int line = 0; line < 15; ++line)
            QVERIFY2(codeWords[line].xMax < names[line].xMin, qPrintable(codeWords[line].text));
    }
    // The last line stays above the table's heading.
    VERIFY_NEAR(testWordsAt(page, u.x(10)).last().yMin, u.y(39 + 1.35 * 14), Ascent);
}

void TestToolReport::preferredColumnIsCentredInItsBand()
{
    const QList<Page> pages = report(QStringList{QStringLiteral("Q7R"), QStringLiteral("--results"), kEcoli,
                                                 QStringLiteral("--prefer"), QStringLiteral("3")}
                                     + kDetails);
    QCOMPARE(pages.size(), 1);
    const Units u = unitsOf(pages[0]);
    const Word yes = find(pages[0], QStringLiteral("YES"));
    VERIFY_NEAR(yes.centre(), u.x(57), Pixel);
    QCOMPARE(find(pages[0], QStringLiteral("YES"), 1).text, QString());
}

// Three copies: three identical pages of one file.
void TestToolReport::copies()
{
    const QString out = m_dir.filePath(QStringLiteral("copies.pdf"));
    const ToolRun run = runReportTool(QStringLiteral(CORVALE_TOOL),
                               reportArguments(QStringLiteral("Q7R"),
                                               QStringList{QStringLiteral("--results"), kEcoli,
                                                           QStringLiteral("--copies"), QStringLiteral("3")}
                                                   + kDetails,
                                               out));
    QCOMPARE(run.exitCode, 0);
    const ToolRun info = runReportTool(QStandardPaths::findExecutable(QStringLiteral("pdfinfo")), {out});
    QVERIFY2(info.out.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n"))), qPrintable(info.out));
    const ToolRun text = runReportTool(pdftotext(), {QStringLiteral("-layout"), out, QStringLiteral("-")});
    QStringList pages = text.out.split(QLatin1Char('\f'));
    QCOMPARE(pages.takeLast(), QString()); // after the last page's form feed
    QCOMPARE(pages.size(), 3);
    QVERIFY(pages[0].contains(QStringLiteral("Escherichia coli")));
    QCOMPARE(pages[1], pages[0]);
    QCOMPARE(pages[2], pages[0]);
}

// Texts as long as the window's fields take print whole, and a long line of
// notes wraps as the notes field wraps it, within the frame.
void TestToolReport::fieldsAtTheirLimits()
{
    const QString note = QStringLiteral("word ").repeated(24) + QStringLiteral("last");
    const QList<Page> pages = report({QStringLiteral("Q7R"), QStringLiteral("--results"), kEcoli,
                                      QStringLiteral("--acc"), QStringLiteral("ACC4567890"),
                                      QStringLiteral("--name"), QStringLiteral("N").repeated(24),
                                      QStringLiteral("--specimen"), QStringLiteral("S").repeated(20),
                                      QStringLiteral("--source"), QStringLiteral("W").repeated(20),
                                      QStringLiteral("--notes"), note, QStringLiteral("--notes"),
                                      QStringLiteral("below")});
    QCOMPARE(pages.size(), 1);
    const Page &page = pages[0];
    for (const QString &text : {QStringLiteral("ACC4567890"), QStringLiteral("N").repeated(24),
                                QStringLiteral("S").repeated(20), QStringLiteral("W").repeated(20)})
        QVERIFY2(!find(page, text).text.isEmpty(), qPrintable(text));

    const Units u = unitsOf(page);
    QList<double> lines;
    double lastWord = 0;
    int words = 0;
    for (const Word &w : page.words) {
        if (w.text != QLatin1String("word") && w.text != QLatin1String("last"))
            continue;
        ++words;
        QVERIFY2(w.xMax < page.width - u.left, qPrintable(QStringLiteral("%1 at %2").arg(w.text).arg(w.xMax)));
        if (!lines.contains(w.yMin))
            lines << w.yMin;
        if (w.text == QLatin1String("last"))
            lastWord = w.yMin;
    }
    QCOMPARE(words, 25);
    QVERIFY2(lines.size() >= 2 && lines.size() <= 3, qPrintable(QString::number(lines.size())));
    // The second line of notes follows the wrapped first one.
    QVERIFY(find(page, QStringLiteral("below")).yMin > lastWord);
}

void TestToolReport::longestAccessionNumberTheSettingAllows_data()
{
    QTest::addColumn<QStringList>("paper");
    QTest::newRow("A4 portrait") << QStringList{};
    QTest::newRow("Letter portrait") << QStringList{QStringLiteral("--page"), QStringLiteral("Letter")};
    QTest::newRow("A4 landscape") << QStringList{QStringLiteral("--landscape")};
}

// crvle.ini's [Details] AccNumLength may go up to 20: twenty of the widest
// letter still end before the date on the same line.
void TestToolReport::longestAccessionNumberTheSettingAllows()
{
    QFETCH(QStringList, paper);
    QTemporaryDir data;
    const QDir demo(QStringLiteral(CORVALE_DEMO_DATA));
    for (const QString &name : demo.entryList(QDir::Files))
        QVERIFY(QFile::copy(demo.filePath(name), QDir(data.path()).filePath(name)));
    QFile ini(QDir(data.path()).filePath(QStringLiteral("crvle.ini")));
    QVERIFY(ini.open(QIODevice::Append));
    ini.write("\n[Details]\nAccNumLength=20\n");
    ini.close();

    const QString widest = QStringLiteral("W").repeated(20);
    const QStringList common{QStringLiteral("Q7R"), QStringLiteral("--results"), kEcoli, QStringLiteral("--dir"),
                             data.path(), QStringLiteral("--date"), QStringLiteral("28/12/2026")};
    const QList<Page> pages = report(common + paper + QStringList{QStringLiteral("--acc"), widest});
    QCOMPARE(pages.size(), 1);
    const Word acc = find(pages[0], widest);
    const Word date = find(pages[0], QStringLiteral("Date:"));
    QVERIFY(!acc.text.isEmpty() && !date.text.isEmpty());
    QVERIFY2(acc.xMax < date.xMin, qPrintable(QStringLiteral("%1 >= %2").arg(acc.xMax).arg(date.xMin)));

    int exitCode = 0;
    QVERIFY(report(common + paper + QStringList{QStringLiteral("--acc"), widest + QLatin1Char('W')}, &exitCode).isEmpty());
    QCOMPARE(exitCode, 2);
}

void TestToolReport::refusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("withOut");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    const QStringList profile{"--results", kEcoli};
    QTest::newRow("no --out") << profile << false << 2 << "--out";
    QTest::newRow("--copies 0") << profile + QStringList{"--copies", "0"} << true << 2 << "--copies";
    QTest::newRow("--copies not a number") << profile + QStringList{"--copies", "two"} << true << 2 << "--copies";
    QTest::newRow("--page B5") << profile + QStringList{"--page", "B5"} << true << 2 << "--page";
    QTest::newRow("--prefer 6") << profile + QStringList{"--prefer", "6"} << true << 2 << "--prefer";
    QTest::newRow("--prefer 0") << profile + QStringList{"--prefer", "0"} << true << 2 << "--prefer";
    QTest::newRow("five --notes") << profile + QStringList{"--notes", "1", "--notes", "2", "--notes", "3", "--notes",
                                                           "4", "--notes", "5"}
                                  << true << 2 << "--notes";
    // The window's field limits, refused whole rather than cut.
    QTest::newRow("accession number of 11")
        << profile + QStringList{"--acc", "A1234567890"} << true << 2 << "--acc: the accession number takes at most 10";
    QTest::newRow("accession number of 60") << profile + QStringList{"--acc", QString(60, QLatin1Char('7'))} << true
                                            << 2 << "has 60";
    QTest::newRow("name of 25") << profile + QStringList{"--name", QString(25, QLatin1Char('n'))} << true << 2
                                << "--name: the name takes at most 24";
    QTest::newRow("specimen of 21") << profile + QStringList{"--specimen", QString(21, QLatin1Char('s'))} << true
                                    << 2 << "--specimen: the specimen type takes at most 20";
    QTest::newRow("source of 21") << profile + QStringList{"--source", QString(21, QLatin1Char('w'))} << true << 2
                                  << "--source: the source takes at most 20";
    QTest::newRow("date of 31") << profile + QStringList{"--date", QString(31, QLatin1Char('1'))} << true << 2
                                << "--date: the date takes at most 30";
    QTest::newRow("notes of 801 characters")
        << profile + QStringList{"--notes", QString(400, QLatin1Char('x')), "--notes", QString(401, QLatin1Char('y'))}
        << true << 2 << "--notes: the notes take at most 800 characters";
    QTest::newRow("one line of notes wrapping to five")
        << profile + QStringList{"--notes", QStringLiteral("word ").repeated(70)} << true << 2
        << "--notes: the notes wrap to more than 4 lines";
    QTest::newRow("a long line among four")
        << profile + QStringList{"--notes", QStringLiteral("word ").repeated(20), "--notes", "2", "--notes", "3",
                                 "--notes", "4"}
        << true << 2 << "--notes: the notes wrap to more than 4 lines";
    QTest::newRow("no profile") << QStringList{} << true << 2 << "exactly one";
    QTest::newRow("unknown system") << QStringList{"--system", "ZZZ", "--code", "0"} << true << 1
                                    << "not configured";
    QTest::newRow("refused profile") << QStringList{"--results", "+-+"} << true << 1 << "3 results given";
}

// Bad usage exits 2 and bad data 1, and neither writes a file.
void TestToolReport::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, withOut);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    const QString out = m_dir.filePath(QStringLiteral("refused.pdf"));
    QStringList all{QStringLiteral("report"), QStringLiteral("--dir"), QStringLiteral(CORVALE_DEMO_DATA),
                    QStringLiteral("--system"), QStringLiteral("Q7R")};
    all += arguments;
    if (withOut)
        all += QStringList{QStringLiteral("--out"), out};
    const ToolRun run = runReportTool(QStringLiteral(CORVALE_TOOL), all);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY(!QFile::exists(out));
}

void TestToolReport::badDataFile()
{
    QTemporaryDir data;
    const QDir demo(QStringLiteral(CORVALE_DEMO_DATA));
    for (const QString &name : demo.entryList(QDir::Files))
        QVERIFY(QFile::copy(demo.filePath(name), QDir(data.path()).filePath(name)));
    QVERIFY(QFile(QDir(data.path()).filePath(QStringLiteral("ProbsQ7R.cvw"))).resize(100));
    const QString out = m_dir.filePath(QStringLiteral("baddata.pdf"));
    const ToolRun run = runReportTool(QStringLiteral(CORVALE_TOOL),
                               {QStringLiteral("report"), QStringLiteral("--dir"), data.path(), QStringLiteral("--system"),
                                QStringLiteral("Q7R"), QStringLiteral("--code"), QStringLiteral("00000000"),
                                QStringLiteral("--out"), out});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("ProbsQ7R.cvw")), qPrintable(run.err));
    QVERIFY(!QFile::exists(out));
}

// The job cannot start: exit 1 with a message that names the file.
void TestToolReport::unwritableOutput()
{
    const QString out = m_dir.filePath(QStringLiteral("no such folder/report.pdf"));
    const ToolRun run = runReportTool(QStringLiteral(CORVALE_TOOL),
                               reportArguments(QStringLiteral("Q7R"), {QStringLiteral("--results"), kEcoli}, out));
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("corvale-tool report: ")) && run.err.contains(out), qPrintable(run.err));
    QVERIFY(!QFile::exists(out));
}

QTEST_GUILESS_MAIN(TestToolReport)
#include "tst_tool_report.moc"
