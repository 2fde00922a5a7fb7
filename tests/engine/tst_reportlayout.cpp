// The printed report as drawing operations: every position in units of the
// printable area, the fonts, the rounding of fractional positions, the
// limits on the memos, and copies.

#include "engine/report/reportlayout.h"

#include <QSize>
#include <QtTest>

using report::FontSpec;
using report::Input;
using report::Op;

namespace {

// An A4 page at 600 dpi less its margins: H = 49, V = 70 (the 61 and 16
// pixels over a whole unit are dropped). Turned, H = 70 and V = 49.
const QSize Portrait(4961, 7016);
const QSize Landscape(7016, 4961);

// Widths depend on size, style and typeface, so that a text measured in
// the wrong font lands elsewhere; Arial heights are odd, so that "h div 2"
// has something to truncate. Per character: Arial 20 bold italic 24,
// Arial 18 19, Arial 14 bold italic 18, Times 12 bold italic 15, Times 12
// 12, Times 10 10, Times 8 bold italic 11, Times 8 8.
report::TextSize fakeMeasure(const FontSpec &font, const QString &text)
{
    const bool arial = font.family == FontSpec::Arial;
    const int perCharacter = font.pointSize + (font.boldItalic ? 3 : 0) + (arial ? 1 : 0);
    // Height is twice the point size plus one for Arial: Arial 14 gives 29, whose half truncates
    // to 14, and Times 12 gives 24.
    return {int(text.size()) * perCharacter, 2 * font.pointSize + (arial ? 1 : 0)};
}

// Hands the fake measure to the layout so that every expected position below can be counted by
// hand; the page is portrait with one copy unless a test says otherwise.
std::vector<Op> layout(const Input &input, QSize area = Portrait, int copies = 1)
{
    return report::layoutReport(input, area.width(), area.height(), copies, fakeMeasure);
}

// The third field sets bold italic; expected operations compare fonts with FontSpec's ==, so
// family, size and style must all match.
const FontSpec ArialTitle{FontSpec::Arial, 20, true};
const FontSpec ArialSystem{FontSpec::Arial, 18, false};
const FontSpec ArialHeading{FontSpec::Arial, 14, true};
const FontSpec TimesLabel{FontSpec::TimesNewRoman, 12, true};
const FontSpec TimesValue{FontSpec::TimesNewRoman, 12, false};
const FontSpec TimesTableBold{FontSpec::TimesNewRoman, 8, true};
const FontSpec TimesTable{FontSpec::TimesNewRoman, 8, false};

// Each text operation carries its own font as well as following a separate font operation, which
// fontOpsFollowTheTexts checks against each other.
Op textOp(int x, int y, const QString &text, const FontSpec &font)
{
    Op op;
    op.kind = Op::Text;
    op.x1 = x;
    op.y1 = y;
    op.text = text;
    op.font = font;
    return op;
}

Op lineOp(int x1, int y1, int x2, int y2)
{
    Op op;
    op.kind = Op::Line;
    op.x1 = x1;
    op.y1 = y1;
    op.x2 = x2;
    op.y2 = y2;
    return op;
}

Op roundRectOp(int x1, int y1, int x2, int y2, int ellipseWidth, int ellipseHeight)
{
    Op op;
    op.kind = Op::RoundRect;
    op.x1 = x1;
    op.y1 = y1;
    op.x2 = x2;
    op.y2 = y2;
    op.ellipseWidth = ellipseWidth;
    op.ellipseHeight = ellipseHeight;
    return op;
}

Op fontOp(const FontSpec &font)
{
    Op op;
    op.kind = Op::Font;
    op.font = font;
    return op;
}

Op penOp(int width)
{
    Op op;
    op.kind = Op::PenWidth;
    op.penWidth = width;
    return op;
}

// Index of the only text operation drawing `text`; -1 when there is none,
// -2 when there are several.
int indexOfText(const std::vector<Op> &ops, const QString &text)
{
    int found = -1;
    for (int i = 0; i < int(ops.size()); ++i) {
        // A second match turns found into -2, and -2 then stays, so callers checking for >= 0 also
        // reject texts drawn more than once.
        if (ops[size_t(i)].kind == Op::Text && ops[size_t(i)].text == text)
            found = found == -1 ? i : -2;
    }
    return found;
}

QStringList texts(const std::vector<Op> &ops)
{
    QStringList result;
    for (const Op &op : ops) {
        if (op.kind == Op::Text)
            result << op.text;
    }
    return result;
}

// Used only in failure messages, one described operation per line.
QString describeAll(const std::vector<Op> &ops)
{
    QStringList lines;
    for (const Op &op : ops)
        lines << report::describe(op);
    return lines.join(QLatin1Char('\n'));
}

// Wraps the comparison so that a mismatch prints both operations through report::describe instead
// of a bare failure.
#define COMPARE_OP(actual, expected)                                                                                  \
    QVERIFY2((actual) == (expected),                                                                                  \
             qPrintable(QStringLiteral("got %1, expected %2").arg(report::describe(actual), report::describe(expected))))

// Six tests, so the 10 point layout; a table with a caption, a name and a
// number; two comment lines.
Input sampleInput()
{
    // The ten-character system title, 190 wide in Arial 18, centres at (4961 - 190) div 2 = 2385;
    // the label texts fix the value positions expected in details_data.
    Input input;
    input.title = QStringLiteral("Corvale 2009");
    input.systemTitle = QStringLiteral("Enteric 24");
    input.accNum = {QStringLiteral("Accession Number"), QStringLiteral("A123")};
    input.date = {QStringLiteral("Date"), QStringLiteral("1/2/2009")};
    input.name = {QStringLiteral("Name"), QStringLiteral("Smith John")};
    input.specimen = {QStringLiteral("Specimen Type"), QStringLiteral("Urine")};
    input.source = {QStringLiteral("Source (Ward/Location)"), QStringLiteral("Ward 7")};
    input.notesLabel = QStringLiteral("Notes");
    input.notesLines = QStringList{QStringLiteral("first note"), QStringLiteral("second note")};
    input.octalLabel = QStringLiteral("Octal Code ");
    input.octalCode = QStringLiteral("62");
    input.numTests = 6;
    // Six tests fill two lines of three test blocks, at 10 point.
    const char *signs[] = {"+", "+", "-", "-", "+", "-"};
    for (int i = 0; i < 6; ++i)
        input.tests.push_back({QString::fromLatin1(signs[i]), QStringLiteral("T%1").arg(i + 1),
                               QStringLiteral("Test %1").arg(i + 1)});
    // Indexed [column][row]: column 0 carries a caption, and column 1 an organism's name, its
    // answer and the 1/21 that comments() takes as the last table text.
    input.table[0][1] = QStringLiteral("Preferred ID Choice");
    input.table[1][0] = QStringLiteral("Escherichia coli");
    input.table[1][1] = QStringLiteral("YES");
    input.table[1][2] = QStringLiteral("1/21");
    input.comments = QStringList{QStringLiteral(" #1.  First comment."), QStringLiteral(" #2.  Second comment.")};
    return input;
}

// The signs cycle through +, - and ?, and the codes T1 to Tn are all distinct, so indexOfText
// finds each code exactly once.
Input withTests(int count)
{
    Input input = sampleInput();
    input.numTests = count;
    input.tests.clear();
    const char *signs[] = {"+", "-", "?"};
    for (int i = 0; i < count; ++i)
        input.tests.push_back({QString::fromLatin1(signs[i % 3]), QStringLiteral("T%1").arg(i + 1),
                               QStringLiteral("Test %1").arg(i + 1)});
    return input;
}

} // namespace

class TestReportLayout : public QObject
{
    Q_OBJECT

private slots:
    void pageHead_data();
    void pageHead();
    void sectionHeadings_data();
    void sectionHeadings();
    void details_data();
    void details();
    void notes_data();
    void notes();
    void octalCode_data();
    void octalCode();
    void testLayout_data();
    void testLayout();
    void codeWiderThanItsCellIsCut();
    void tableCells_data();
    void tableCells();
    void tableOrderAndStyles();
    void comments_data();
    void comments();
    void emptyFieldsPrintLabelsAlone();
    void copies_data();
    void copies();
    void fontOpsFollowTheTexts();
    void reportNumberMovesNothing_data();
    void reportNumberMovesNothing();
    void textsStayInsideTheBorder_data();
    void textsStayInsideTheBorder();
};

void TestReportLayout::pageHead_data()
{
    // Portrait border: from 5H = 245 and 5V = 350 to 98H = 4802 and 98V = 6860, with corners 4H =
    // 196 by 3V = 210; the title box runs from x - H to x + w + H and from y - V to y + h + V,
    // here 2287 to 2673 and 260 to 441.
    QTest::addColumn<QSize>("area");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("printedTitle");
    QTest::addColumn<QList<int>>("border");   // x1, y1, x2, y2, ellipse width, height
    // In the wide row, 180 W's and the ellipsis make 181 x 24 = 4344 against the 4356 allowed,
    // where one more letter would give 4368; centred, x = (4961 - 4344) div 2 = 308, and the box
    // runs from 259 to 4701.
    QTest::addColumn<QList<int>>("titleBox"); // the same
    QTest::addColumn<QPoint>("titleAt");
    // The system title is Arial 18 at 19 per letter: ten letters are 190 wide, centred at (4961 -
    // 190) div 2 = 2385 on 9V = 630.
    QTest::addColumn<QPoint>("systemTitleAt");

    // "Corvale 2009" is 288 wide and 41 high: x = (4961 - 288) div 2, y = 5V - 20.
    QTest::newRow("portrait") << Portrait << QStringLiteral("Corvale 2009") << QStringLiteral("Corvale 2009")
                              << QList<int>{245, 350, 4802, 6860, 196, 210}
                              << QList<int>{2287, 260, 2673, 441, 196, 210} << QPoint(2336, 330) << QPoint(2385, 630);
    // Turned, the border runs from 350,245 to 6860,4802 with corners 4H = 280 by 3V = 147; the
    // title box reaches H and V past the text: 3364 - 70 = 3294 and 225 + 41 + 49 = 315.
    QTest::newRow("landscape") << Landscape << QStringLiteral("Corvale 2009") << QStringLiteral("Corvale 2009")
                               << QList<int>{350, 245, 6860, 4802, 280, 147}
                               << QList<int>{3294, 176, 3722, 315, 280, 147} << QPoint(3364, 225)
                               << QPoint(3413, 441);
    // 6000 wide, more than the border holds: cut to what fits its box inside
    // the border about the page's centre (2 * (2480 - 6H - 8) = 4356), 180
    // letters and an ellipsis, 4344 wide, rather than run off both edges.
    QTest::newRow("title wider than the page")
        << Portrait << QString(250, QLatin1Char('W')) << QString(180, QLatin1Char('W')) + QChar(0x2026)
        << QList<int>{245, 350, 4802, 6860, 196, 210} << QList<int>{259, 260, 4701, 441, 196, 210} << QPoint(308, 330)
        << QPoint(2385, 630);
}

// The border, the title on its top edge in a white box drawn before it,
// and the system title under it.
void TestReportLayout::pageHead()
{
    QFETCH(QSize, area);
    QFETCH(QString, title);
    QFETCH(QString, printedTitle);
    QFETCH(QList<int>, border);
    QFETCH(QList<int>, titleBox);
    QFETCH(QPoint, titleAt);
    QFETCH(QPoint, systemTitleAt);

    Input input = sampleInput();
    input.title = title;
    const std::vector<Op> ops = layout(input, area);
    // Seven operations are checked by index below, so fewer would read past the end.
    QVERIFY(ops.size() > 7);
    // The pen width is set before the border, the first thing drawn.
    COMPARE_OP(ops[0], penOp(8));
    COMPARE_OP(ops[1], roundRectOp(border[0], border[1], border[2], border[3], border[4], border[5]));
    COMPARE_OP(ops[2], fontOp(ArialTitle));
    COMPARE_OP(ops[3], roundRectOp(titleBox[0], titleBox[1], titleBox[2], titleBox[3], titleBox[4], titleBox[5]));
    COMPARE_OP(ops[4], textOp(titleAt.x(), titleAt.y(), printedTitle, ArialTitle));
    COMPARE_OP(ops[5], fontOp(ArialSystem));
    COMPARE_OP(ops[6], textOp(systemTitleAt.x(), systemTitleAt.y(), QStringLiteral("Enteric 24"), ArialSystem));
}

void TestReportLayout::sectionHeadings_data()
{
    // Each heading has a rule from 5H to 10H, its text at 11H and 14 above the rule, and a rule
    // from 12H plus its width to 98H; Specimen Details is 16 x 18 = 288 wide, so that rule starts
    // at 588 + 288 = 876, on 15V = 1050.
    QTest::addColumn<QSize>("area");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<int>("y");
    QTest::addColumn<QList<int>>("expected"); // left line x1, x2; text x, y; right line x1, x2

    // Heading height 29, so the text sits 14 above the rule; the right part
    // starts 12H + w (18 per character).
    QTest::newRow("Specimen Details") << Portrait << QStringLiteral("Specimen Details") << 1050
                                      << QList<int>{245, 490, 539, 1036, 876, 4802};
    QTest::newRow("Test Results") << Portrait << QStringLiteral("Test Results") << 2520
                                  << QList<int>{245, 490, 539, 2506, 804, 4802};
    QTest::newRow("Identification Table") << Portrait << QStringLiteral("Identification Table") << 4340
                                          << QList<int>{245, 490, 539, 4326, 948, 4802};
    // Turned, the same multiples give 15V = 735, 36V = 1764 and 62V = 3038, and the right rule of
    // Specimen Details starts at 12 x 70 + 288 = 1128.
    QTest::newRow("landscape Specimen Details") << Landscape << QStringLiteral("Specimen Details") << 735
                                                << QList<int>{350, 700, 770, 721, 1128, 6860};
    QTest::newRow("landscape Test Results") << Landscape << QStringLiteral("Test Results") << 1764
                                            << QList<int>{350, 700, 770, 1750, 1056, 6860};
    QTest::newRow("landscape Identification Table") << Landscape << QStringLiteral("Identification Table") << 3038
                                                    << QList<int>{350, 700, 770, 3024, 1200, 6860};
}

void TestReportLayout::sectionHeadings()
{
    QFETCH(QSize, area);
    QFETCH(QString, heading);
    QFETCH(int, y);
    QFETCH(QList<int>, expected);

    const std::vector<Op> ops = layout(sampleInput(), area);
    // The heading must be drawn once, with its two rules directly either side of it in the
    // operation list.
    const int at = indexOfText(ops, heading);
    QVERIFY2(at > 0, qPrintable(describeAll(ops)));
    COMPARE_OP(ops[size_t(at - 1)], lineOp(expected[0], y, expected[1], y));
    COMPARE_OP(ops[size_t(at)], textOp(expected[2], expected[3], heading, ArialHeading));
    COMPARE_OP(ops[size_t(at + 1)], lineOp(expected[4], y, expected[5], y));
}

void TestReportLayout::details_data()
{
    // Labels sit at 12H and values at the label's x plus its width plus H: Accession Number: is 17
    // x 15 = 255 wide, so 588 + 255 + 49 = 892; the date label sits at 75H = 3675, and the rows
    // fall on 17V, 19V, 21V, 23V and 26V.
    QTest::addColumn<QSize>("area");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QPoint>("labelAt");
    QTest::addColumn<int>("valueX");

    // Labels are 15 per character with their colon, so the value follows at
    // 13H + 15 * (characters + 1).
    QTest::newRow("accession number") << Portrait << "Accession Number:" << "A123" << QPoint(588, 1190) << 892;
    QTest::newRow("date, right-hand side") << Portrait << "Date:" << "1/2/2009" << QPoint(3675, 1190) << 3799;
    QTest::newRow("name") << Portrait << "Name:" << "Smith John" << QPoint(588, 1330) << 712;
    QTest::newRow("specimen") << Portrait << "Specimen Type:" << "Urine" << QPoint(588, 1470) << 847;
    QTest::newRow("source") << Portrait << "Source (Ward/Location):" << "Ward 7" << QPoint(588, 1610) << 982;
    QTest::newRow("notes") << Portrait << "Notes:" << "first note" << QPoint(588, 1820) << 727;
    // At H = 70 and V = 49: 840 + 255 + 70 = 1165 on 17V = 833, and the notes value at 840 + 90 +
    // 70 = 1000.
    QTest::newRow("landscape accession number")
        << Landscape << "Accession Number:" << "A123" << QPoint(840, 833) << 1165;
    QTest::newRow("landscape date") << Landscape << "Date:" << "1/2/2009" << QPoint(5250, 833) << 5395;
    QTest::newRow("landscape notes") << Landscape << "Notes:" << "first note" << QPoint(840, 1274) << 1000;
}

void TestReportLayout::details()
{
    QFETCH(QSize, area);
    QFETCH(QString, label);
    QFETCH(QString, value);
    QFETCH(QPoint, labelAt);
    QFETCH(int, valueX);

    const std::vector<Op> ops = layout(sampleInput(), area);
    // indexOfText gives -2 for a text drawn twice, so these checks also require each text to be
    // drawn once.
    const int labelIndex = indexOfText(ops, label);
    const int valueIndex = indexOfText(ops, value);
    QVERIFY(labelIndex >= 0);
    QVERIFY(valueIndex >= 0);
    COMPARE_OP(ops[size_t(labelIndex)], textOp(labelAt.x(), labelAt.y(), label, TimesLabel));
    COMPARE_OP(ops[size_t(valueIndex)], textOp(valueX, labelAt.y(), value, TimesValue));
}

void TestReportLayout::notes_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("printed"); // expected text at line k, empty for none

    QTest::newRow("none") << QStringList{} << QStringList{};
    QTest::newRow("one") << QStringList{"only"} << QStringList{"only"};
    QTest::newRow("four") << QStringList{"a1", "a2", "a3", "a4"} << QStringList{"a1", "a2", "a3", "a4"};
    QTest::newRow("a long memo prints its first four")
        << QStringList{"a1", "a2", "a3", "a4", "a5", "a6"} << QStringList{"a1", "a2", "a3", "a4"};
    QTest::newRow("an empty line keeps its place") << QStringList{"a1", "", "a3"} << QStringList{"a1", "", "a3"};
}

// Line k at (26 + 2k)V, after the label: 13H + 90 = 727.
void TestReportLayout::notes()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, printed);

    Input input = sampleInput();
    input.notesLines = lines;
    const std::vector<Op> ops = layout(input);
    // A line's expected place is its index in printed; lines past the fourth are missing from
    // printed and must not be drawn at all.
    for (const QString &line : lines) {
        const int k = int(printed.indexOf(line));
        // Empty lines draw nothing, yet they keep their slot: a3 in the empty-line row lands at
        // 1820 + 2 x 140.
        if (line.isEmpty())
            continue;
        if (k < 0) {
            QCOMPARE(indexOfText(ops, line), -1);
            continue;
        }
        const int at = indexOfText(ops, line);
        QVERIFY2(at >= 0, qPrintable(line));
        COMPARE_OP(ops[size_t(at)], textOp(727, 1820 + 140 * k, line, TimesValue));
    }
    // Nothing else between the notes label and the next heading.
    const QStringList all = texts(ops);
    const int label = int(all.indexOf(QStringLiteral("Notes:")));
    QStringList drawn;
    for (const QString &line : printed) {
        if (!line.isEmpty())
            drawn << line;
    }
    // The texts strictly between Notes: and Test Results must be exactly the non-empty printed
    // lines, in order.
    QCOMPARE(all.mid(label + 1, all.indexOf(QStringLiteral("Test Results")) - label - 1), drawn);
}

void TestReportLayout::octalCode_data()
{
    // Up to 30 tests the code sits on 38V = 2660; from 31 tests it moves up one V to 2590,
    // matching the tests' start moving from 41V to 39V.
    QTest::addColumn<int>("tests");
    QTest::addColumn<int>("y");

    QTest::newRow("24 tests: 38V") << 24 << 2660;
    QTest::newRow("30 tests: 38V") << 30 << 2660;
    QTest::newRow("31 tests: 37V") << 31 << 2590;
    QTest::newRow("45 tests: 37V") << 45 << 2590;
}

// "Octal Code :" is 12 characters, 180 wide: the code follows at 13H + 180.
void TestReportLayout::octalCode()
{
    QFETCH(int, tests);
    QFETCH(int, y);

    Input input = withTests(tests);
    input.octalCode = QStringLiteral("7654321");
    const std::vector<Op> ops = layout(input);
    const int label = indexOfText(ops, QStringLiteral("Octal Code :"));
    QVERIFY(label >= 0);
    COMPARE_OP(ops[size_t(label)], textOp(588, y, QStringLiteral("Octal Code :"), TimesLabel));
    const int code = indexOfText(ops, QStringLiteral("7654321"));
    QVERIFY(code >= 0);
    COMPARE_OP(ops[size_t(code)], textOp(817, y, QStringLiteral("7654321"), TimesValue));
}

void TestReportLayout::testLayout_data()
{
    // Tests run three to a line across blocks at 0, 30H and 60H, each with the sign at 10H, the
    // code at 12H and the name at 17H; test i goes on line i div 3, in block i mod 3.
    QTest::addColumn<QSize>("area");
    QTest::addColumn<int>("tests");
    QTest::addColumn<int>("row");
    QTest::addColumn<QList<int>>("x"); // sign, code, name
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("pointSize");

    const QList<int> left{490, 588, 833};     // 10H, 12H, 17H
    const QList<int> middle{1960, 2058, 2303}; // 40H, 42H, 47H
    const QList<int> right{3430, 3528, 3773};  // 70H, 72H, 77H
    QTest::newRow("30 tests, first") << Portrait << 30 << 0 << left << 2870 << 10;
    QTest::newRow("30 tests, line 1 middle") << Portrait << 30 << 4 << middle << 3010 << 10;
    QTest::newRow("30 tests, last at 59V") << Portrait << 30 << 29 << right << 4130 << 10;
    QTest::newRow("31 tests, first at 39V") << Portrait << 31 << 0 << left << 2730 << 8;
    // 70 x 40.35 = 2824.5 and 70 x 43.05 = 3013.5: halves go to the even neighbour.
    QTest::newRow("31 tests, line 1: half down") << Portrait << 31 << 3 << left << 2824 << 8;
    QTest::newRow("31 tests, line 3: half up") << Portrait << 31 << 11 << right << 3014 << 8;
    QTest::newRow("31 tests, line 10 alone") << Portrait << 31 << 30 << left << 3675 << 8;
    QTest::newRow("51 tests, last at 60.6V") << Portrait << 51 << 50 << right << 4242 << 8;
    // Turned, the right block has its sign at 70H = 4900, its code at 72H = 5040 and its name at
    // 77H = 5390; 59 x 49 = 2891, and 40.35 x 49 = 1977.15 rounds to 1977.
    QTest::newRow("landscape 30 tests, last") << Landscape << 30 << 29 << QList<int>{4900, 5040, 5390} << 2891 << 10;
    QTest::newRow("landscape 31 tests, line 1") << Landscape << 31 << 5 << QList<int>{4900, 5040, 5390} << 1977
                                                << 8;
}

void TestReportLayout::testLayout()
{
    QFETCH(QSize, area);
    QFETCH(int, tests);
    QFETCH(int, row);
    QFETCH(QList<int>, x);
    QFETCH(int, y);
    QFETCH(int, pointSize);

    const Input input = withTests(tests);
    const std::vector<Op> ops = layout(input, area);
    const FontSpec font{FontSpec::TimesNewRoman, pointSize, false};
    const auto &cells = input.tests[size_t(row)];
    // The code cell is found first, and the sign and the name must be the operations directly
    // before and after it, so a test's three cells are drawn together with nothing between them.
    const int code = indexOfText(ops, cells[1]);
    QVERIFY(code > 0);
    COMPARE_OP(ops[size_t(code - 1)], textOp(x[0], y, cells[0], font));
    COMPARE_OP(ops[size_t(code)], textOp(x[1], y, cells[1], font));
    COMPARE_OP(ops[size_t(code + 1)], textOp(x[2], y, cells[2], font));

    // Every test's three cells, all between the octal code and the table.
    const int octal = indexOfText(ops, input.octalCode);
    const int table = indexOfText(ops, QStringLiteral("Identification Table"));
    // Counting texts in the test font between the octal code and the table heading checks that
    // there are three per test.
    int inTestFont = 0;
    for (int i = octal + 1; i < table; ++i)
        inTestFont += ops[size_t(i)].kind == Op::Text && ops[size_t(i)].font == font;
    QVERIFY2(inTestFont == 3 * tests, qPrintable(describeAll(ops)));
}

void TestReportLayout::codeWiderThanItsCellIsCut()
{
    // Letters 50 pixels wide at 10 pt: a code's cell, 5H less H/2 (221
    // pixels of an A4 page), holds four.
    const report::Measure wide = [](const FontSpec &font, const QString &text) {
        // Only the 10 point regular test font is widened, so every other measure keeps the usual
        // fake widths.
        report::TextSize size = fakeMeasure(font, text);
        if (font == FontSpec{FontSpec::TimesNewRoman, 10, false})
            size.width = int(text.size()) * 50;
        return size;
    };
    Input input = withTests(3);
    // MALONA needs 300 pixels against 221, so it is cut to the four letters that fit, 200 wide;
    // GLU, at 150, fits whole.
    input.tests[0][1] = QStringLiteral("MALONA");
    input.tests[1][1] = QStringLiteral("GLU");
    const std::vector<Op> ops = report::layoutReport(input, Portrait.width(), Portrait.height(), 1, wide);
    QVERIFY(indexOfText(ops, QStringLiteral("MALONA")) < 0);
    // The cut adds no ellipsis: exactly MALO is drawn.
    const int cut = indexOfText(ops, QStringLiteral("MALO"));
    QVERIFY(cut > 0);
    QCOMPARE(ops[size_t(cut)].x1, 588); // 12H, where it was
    QVERIFY(ops[size_t(cut)].x1 + 4 * 50 < ops[size_t(cut + 1)].x1); // before its name at 17H
    QVERIFY(indexOfText(ops, QStringLiteral("GLU")) > 0); // one that fits stays whole
}

void TestReportLayout::tableCells_data()
{
    // Captions in column 0 start at 6H = 294 whatever their width; the other columns centre on
    // H(16n + 9), column 1 on 1225, so a 176-wide name starts at 1137.
    QTest::addColumn<QSize>("area");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<bool>("boldItalic");

    // Portrait rows at 4480 + 105j; the band of column n is centred on
    // 49(16n + 9): x = nearest(centre - w / 2), w 11 per character in bold
    // italic and 8 in regular.
    QTest::newRow("caption") << Portrait << 0 << 2 << "Probability" << QPoint(294, 4690) << true;
    QTest::newRow("last caption at 86.5V") << Portrait << 0 << 15 << "Comment Number" << QPoint(294, 6055) << true;
    QTest::newRow("name row") << Portrait << 1 << 0 << "Escherichia coli" << QPoint(1137, 4480) << true;
    // One bold italic letter is 11 wide: 1225 - 5.5 = 1219.5, and the half goes to the even 1220;
    // YES, 33 wide, gives 1208.5 and goes to 1208.
    QTest::newRow("1219.5 goes up to 1220") << Portrait << 1 << 0 << "A" << QPoint(1220, 4480) << true;
    QTest::newRow("1208.5 goes down to 1208") << Portrait << 1 << 1 << "YES" << QPoint(1208, 4585) << true;
    // Column 5 centres on 49 x 89 = 4361, which gives 4355.5 for one letter and 4344.5 for three.
    QTest::newRow("column 5, 4355.5 up") << Portrait << 5 << 1 << "Y" << QPoint(4356, 4585) << true;
    QTest::newRow("column 5, 4344.5 down") << Portrait << 5 << 0 << "ABC" << QPoint(4344, 4480) << true;
    // Column 2 centres on 2009, and a regular cell is 8 per letter, so four letters start at 2009
    // - 16 = 1993, where the bold width would give 1987.
    QTest::newRow("regular cell measured in regular") << Portrait << 2 << 2 << "99.5" << QPoint(1993, 4690) << false;
    // Nothing holds the text to its band: at 800 wide it starts at 2793 - 400 = 2393, wider than
    // the band's 16H.
    QTest::newRow("wider than its band") << Portrait << 3 << 3 << QString(100, QLatin1Char('x'))
                                         << QPoint(2393, 4795) << false;
    QTest::newRow("column 4, last row") << Portrait << 4 << 15 << " #3" << QPoint(3565, 6055) << false;
    // Landscape: V = 49 puts every odd row on a half (3209.5, 3356.5).
    QTest::newRow("landscape row 0") << Landscape << 1 << 0 << "A" << QPoint(1744, 3136) << true;
    // Column 2 centres on 70 x 41 = 2870; YES gives 2853.5, which rounds to the even 2854.
    QTest::newRow("landscape row 1, 3209.5 up") << Landscape << 2 << 1 << "YES" << QPoint(2854, 3210) << true;
    QTest::newRow("landscape row 3, 3356.5 down") << Landscape << 5 << 3 << "ONPG" << QPoint(6214, 3356) << false;
    QTest::newRow("landscape caption") << Landscape << 0 << 3 << "Percent" << QPoint(420, 3356) << true;
    // V = 1: rows at nearest(64 + 1.5j).
    QTest::newRow("V = 1, row 1: 65.5 up") << QSize(4961, 150) << 0 << 1 << "r1" << QPoint(294, 66) << true;
    QTest::newRow("V = 1, row 3: 68.5 down") << QSize(4961, 150) << 0 << 3 << "r3" << QPoint(294, 68) << true;
    QTest::newRow("V = 1, row 5: 71.5 up") << QSize(4961, 150) << 0 << 5 << "r5" << QPoint(294, 72) << true;
    QTest::newRow("V = 1, row 7: 74.5 down") << QSize(4961, 150) << 0 << 7 << "r7" << QPoint(294, 74) << true;
}

void TestReportLayout::tableCells()
{
    QFETCH(QSize, area);
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(QPoint, at);
    QFETCH(bool, boldItalic);

    Input input = sampleInput();
    // The table is cleared so the text under test is the only table cell.
    input.table = {};
    input.table[size_t(column)][size_t(row)] = text;
    const std::vector<Op> ops = layout(input, area);
    const int index = indexOfText(ops, text);
    QVERIFY2(index >= 0, qPrintable(describeAll(ops)));
    COMPARE_OP(ops[size_t(index)], textOp(at.x(), at.y(), text, boldItalic ? TimesTableBold : TimesTable));
    // The only text between the heading and the comments.
    const QStringList all = texts(ops);
    const int heading = int(all.indexOf(QStringLiteral("Identification Table")));
    // The two sample comments follow the table, so the slice skips the heading and the last two
    // texts and must hold only this cell.
    QCOMPARE(all.mid(heading + 1, all.size() - heading - 3), QStringList{text});
}

// Row by row, each from column 5 down to 0; bold italic in rows 0 and 1
// and in column 0.
void TestReportLayout::tableOrderAndStyles()
{
    Input input = sampleInput();
    // Each cell's text names its column and row, and the expected list follows the fill order: row
    // by row, column 5 first.
    QStringList expected;
    for (int row = 0; row < 16; ++row) {
        for (int column = 5; column >= 0; --column) {
            const QString text = QStringLiteral("c%1r%2").arg(column).arg(row);
            input.table[size_t(column)][size_t(row)] = text;
            expected << text;
        }
    }
    const std::vector<Op> ops = layout(input);
    const QStringList all = texts(ops);
    const int first = int(all.indexOf(QStringLiteral("c5r0")));
    QVERIFY(first > 0);
    // All 96 cells must be drawn one after another, starting with column 5 of row 0.
    QCOMPARE(all.mid(first, 96), expected);
    for (int row = 0; row < 16; ++row) {
        for (int column = 0; column < 6; ++column) {
            const Op &op = ops[size_t(indexOfText(ops, QStringLiteral("c%1r%2").arg(column).arg(row)))];
            QCOMPARE(op.font, row < 2 || column == 0 ? TimesTableBold : TimesTable);
            // With V = 70 every row lies on a whole pixel, 4480 plus 105 per row.
            QCOMPARE(op.y1, 4480 + 105 * row);
        }
    }
}

void TestReportLayout::comments_data()
{
    // Comments start at 25H = 1225 on 90V = 6300 and are 1.5V = 105 apart; at most five are
    // printed.
    QTest::addColumn<QSize>("area");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QList<int>>("y"); // of each printed line
    QTest::addColumn<int>("x");

    QTest::newRow("none") << Portrait << 0 << QList<int>{} << 1225;
    QTest::newRow("two") << Portrait << 2 << QList<int>{6300, 6405} << 1225;
    QTest::newRow("five") << Portrait << 5 << QList<int>{6300, 6405, 6510, 6615, 6720} << 1225;
    QTest::newRow("seven print five") << Portrait << 7 << QList<int>{6300, 6405, 6510, 6615, 6720} << 1225;
    // 49 x 91.5 = 4483.5 and 49 x 94.5 = 4630.5.
    QTest::newRow("landscape halves") << Landscape << 5 << QList<int>{4410, 4484, 4557, 4630, 4704} << 1750;
}

void TestReportLayout::comments()
{
    QFETCH(QSize, area);
    QFETCH(int, lines);
    QFETCH(QList<int>, y);
    QFETCH(int, x);

    Input input = sampleInput();
    input.comments.clear();
    for (int k = 0; k < lines; ++k)
        input.comments << QStringLiteral(" #%1.  Comment %1.").arg(k + 1);
    const std::vector<Op> ops = layout(input, area);
    const QStringList all = texts(ops);
    // The comments are the last texts on the page, after the table's last cell.
    const int last = int(all.indexOf(QStringLiteral("1/21")));
    QCOMPARE(all.size() - last - 1, int(y.size()));
    for (int k = 0; k < lines; ++k) {
        const QString text = input.comments.at(k);
        const int index = indexOfText(ops, text);
        // Comments past the fifth have no expected y and must not be drawn.
        if (k >= int(y.size())) {
            QCOMPARE(index, -1);
            continue;
        }
        QVERIFY(index >= 0);
        COMPARE_OP(ops[size_t(index)], textOp(x, y[k], text, TimesTableBold));
    }
}

// Whatever the window shows is printed: empty fields leave their labels,
// a table without organisms its captions, and nothing is drawn for an
// empty text.
void TestReportLayout::emptyFieldsPrintLabelsAlone()
{
    // A default Input has no system title, no values, no tests and no octal code, so only labels,
    // headings, captions and the one comment are left to draw.
    Input input;
    input.title = QStringLiteral("Corvale 2009");
    input.accNum.label = QStringLiteral("Lab Number");
    input.date.label = QStringLiteral("Date");
    input.name.label = QStringLiteral("Name");
    input.specimen.label = QStringLiteral("Sample");
    input.source.label = QStringLiteral("Ward");
    input.notesLabel = QStringLiteral("Notes");
    input.notesLines = QStringList{QString(), QString()};
    input.octalLabel = QStringLiteral("Octal Code ");
    input.table[0][1] = QStringLiteral("Preferred ID Choice");
    input.table[0][15] = QStringLiteral("Comment Number");
    input.comments = QStringList{QStringLiteral(" #1.  Only comment.")};

    const std::vector<Op> ops = layout(input);
    QCOMPARE(texts(ops), QStringList({"Corvale 2009", "Specimen Details", "Lab Number:", "Date:", "Name:", "Sample:",
                                      "Ward:", "Notes:", "Test Results", "Octal Code :", "Identification Table",
                                      "Preferred ID Choice", "Comment Number", " #1.  Only comment."}));
    // The table's last caption left bold italic set; so are the comments.
    COMPARE_OP(ops.back(), textOp(1225, 6300, QStringLiteral(" #1.  Only comment."), TimesTableBold));

    // With no caption in column 0 at all the comments are still bold italic.
    input.table = {};
    const std::vector<Op> bare = layout(input);
    COMPARE_OP(bare.back(), textOp(1225, 6300, QStringLiteral(" #1.  Only comment."), TimesTableBold));
}

void TestReportLayout::copies_data()
{
    // A count of zero or below yields no operations at all, not even the pen.
    QTest::addColumn<int>("copies");
    QTest::addColumn<int>("pages");

    QTest::newRow("one") << 1 << 1;
    QTest::newRow("three") << 3 << 3;
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("negative") << -2 << 0;
}

// Identical pages with a page break only between them; every page sets
// the pen first.
void TestReportLayout::copies()
{
    QFETCH(int, copies);
    QFETCH(int, pages);

    const Input input = sampleInput();
    const std::vector<Op> single = layout(input, Portrait, 1);
    const std::vector<Op> ops = layout(input, Portrait, copies);
    if (pages == 0) {
        QVERIFY(ops.empty());
        return;
    }
    // The single page is shown to begin with its pen and not to end on a page break, so the
    // expected list is copies of it joined by NewPage operations.
    QCOMPARE(single.front(), penOp(8));
    QVERIFY(single.back().kind != Op::NewPage);
    std::vector<Op> expected;
    for (int page = 0; page < pages; ++page) {
        if (page > 0) {
            Op newPage;
            newPage.kind = Op::NewPage;
            expected.push_back(newPage);
        }
        expected.insert(expected.end(), single.begin(), single.end());
    }
    // Comparing sizes first gives a readable failure before the comparison of whole lists.
    QCOMPARE(ops.size(), expected.size());
    QVERIFY(ops == expected);
}

// The painter draws each text in the font of the last font operation: it
// must be the text's own, set anew on every page, and only on a change.
void TestReportLayout::fontOpsFollowTheTexts()
{
    // With 31 tests the test font is 8 point, and filling every cell where row + column is not a
    // multiple of 3 mixes empty, bold italic and regular cells, so the font changes within rows.
    Input input = withTests(31);
    for (int row = 0; row < 16; ++row) {
        for (int column = 0; column < 6; ++column)
            input.table[size_t(column)][size_t(row)] = (row + column) % 3 ? QStringLiteral("t") : QString();
    }
    const std::vector<Op> ops = layout(input, Portrait, 2);
    bool haveFont = false;
    FontSpec current;
    int fontOps = 0;
    for (const Op &op : ops) {
        switch (op.kind) {
        // A page break forgets the font, so the first text of each copy needs a font operation of
        // its own.
        case Op::NewPage:
            haveFont = false;
            break;
        case Op::Font:
            // A font operation must change the font, except the first one after a page break.
            QVERIFY2(!haveFont || !(op.font == current), qPrintable(report::describe(op)));
            current = op.font;
            haveFont = true;
            ++fontOps;
            break;
        case Op::Text:
            QVERIFY2(haveFont, qPrintable(report::describe(op)));
            QVERIFY2(op.font == current, qPrintable(report::describe(op)));
            QVERIFY(!op.text.isEmpty());
            break;
        default:
            break;
        }
    }
    QVERIFY(fontOps > 0);
}

void TestReportLayout::reportNumberMovesNothing_data()
{
    QTest::addColumn<QSize>("area");
    QTest::newRow("portrait") << Portrait;
    QTest::newRow("landscape") << Landscape;
    // Turned A5: H = 48 and V = 33.
    QTest::newRow("A5 landscape") << QSize(4800, 3300);
}

void TestReportLayout::reportNumberMovesNothing()
{
    // An issued report carries its number below the border, right, inside
    // the printable area; every other operation stays as it was.
    QFETCH(QSize, area);
    Input input = sampleInput();
    const std::vector<Op> plain = layout(input, area);
    input.reportNumber = QStringLiteral("0f6c1d2e-5b7a-4c1e-9a8b-3d2f1e0c9b8a");
    const std::vector<Op> numbered = layout(input, area, 2);
    const std::vector<Op> once = layout(input, area);
    // The number adds exactly two operations after those of the plain page, and every earlier
    // operation stays identical; the last one draws the number.
    QCOMPARE(once.size(), plain.size() + 2);
    for (size_t i = 0; i < plain.size(); ++i)
        COMPARE_OP(once[i], plain[i]);
    const Op &number = once.back();
    QCOMPARE(number.kind, Op::Text);
    QCOMPARE(number.text, QStringLiteral("Report number ") + input.reportNumber);
    const int h = area.width() / 100;
    const int v = area.height() / 100;
    const report::TextSize size = fakeMeasure(number.font, number.text);
    // Below 98V puts the text under the border's lower edge, while its full measured height must
    // still fit inside the area.
    QVERIFY2(number.y1 > 98 * v, "the number is not below the border");
    QVERIFY2(number.y1 + size.height <= area.height(), "the number leaves the printable area");
    // The number ends exactly at 98H, the border's right edge, going by its measured width.
    QCOMPARE(number.x1 + size.width, 98 * h);
    // Each copy carries it.
    int copies = 0;
    // Each of the two pages must draw the number once.
    for (const Op &op : numbered)
        copies += op.kind == Op::Text && op.text == number.text ? 1 : 0;
    QCOMPARE(copies, 2);
}

void TestReportLayout::textsStayInsideTheBorder_data()
{
    // Each row puts an over-long text into one field; whole names a text that must still be
    // printed unchanged, and cut means the text appears only shortened, ending in an ellipsis.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("whole"); // printed as it is
    QTest::addColumn<bool>("cut");      // `text` printed only in part, marked

    const QString date = QStringLiteral("Wednesday 13 December 2026, 10:15");
    const QString longLabel = QStringLiteral("Date and time the specimen was taken on the ward, local time");
    QTest::newRow("date under a long label moves left, whole") << "date label" << longLabel << date << false;
    QTest::newRow("date under a label too long for the line: label cut, date whole")
        << "date label" << longLabel.repeated(8) << date << true;
    QTest::newRow("name longer than its line") << "name" << QStringLiteral("Name ").repeated(100) << QString() << true;
    QTest::newRow("title") << "title" << QStringLiteral("Corvale - ").repeated(60) << QString() << true;
    QTest::newRow("system title") << "system" << QStringLiteral("Enteric ").repeated(60) << QString() << true;
    QTest::newRow("test result sign") << "sign 3" << QStringLiteral("-").repeated(120) << QString() << true;
    QTest::newRow("test name in the third block") << "test 3" << QStringLiteral("Lysine ").repeated(40) << QString() << true;
    QTest::newRow("notes line") << "notes" << QStringLiteral("note ").repeated(200) << QString() << true;
    QTest::newRow("comment") << "comment" << QStringLiteral(" #1. ").repeated(200) << QString() << true;
    QTest::newRow("organism in the last column") << "column 5" << QStringLiteral("Proteus ").repeated(20) << QString() << true;
    QTest::newRow("row caption") << "caption" << QStringLiteral("Odds ").repeated(200) << QString() << true;
    QTest::newRow("report number") << "number" << QStringLiteral("7").repeated(2000) << QString() << true;
    // Each repeat is a surrogate pair, so a cut at an odd length would leave a high half at the
    // end, which the check below rejects.
    QTest::newRow("cut between a surrogate pair's halves")
        << "name" << QString::fromUtf8("\xF0\x9F\xA6\xA0").repeated(400) << QString() << true;
}

void TestReportLayout::textsStayInsideTheBorder()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, whole);
    QFETCH(bool, cut);

    Input input = sampleInput();
    // A long date value makes the date line the tight case for the date label rows.
    input.date.value = QStringLiteral("Wednesday 13 December 2026, 10:15");
    if (field == QLatin1String("date label"))
        input.date.label = text;
    else if (field == QLatin1String("name"))
        input.name.value = text;
    else if (field == QLatin1String("title"))
        input.title = text;
    else if (field == QLatin1String("system"))
        input.systemTitle = text;
    else if (field == QLatin1String("test 3"))
        input.tests[2][2] = text;
    else if (field == QLatin1String("sign 3"))
        input.tests[2][0] = text;
    else if (field == QLatin1String("notes"))
        input.notesLines[1] = text;
    else if (field == QLatin1String("comment"))
        input.comments[0] = text;
    else if (field == QLatin1String("column 5"))
        input.table[5][0] = text;
    else if (field == QLatin1String("caption"))
        input.table[0][2] = text;
    else if (field == QLatin1String("number"))
        input.reportNumber = text;
    else
        QFAIL("unknown field");

    // Each field is checked on both page shapes, since H and V, and with them the limits, differ.
    for (const QSize area : {Portrait, Landscape}) {
        const std::vector<Op> ops = layout(input, area);
        const int h = area.width() / 100;
        for (const Op &op : ops) {
            if (op.kind != Op::Text)
                continue;
            const int width = fakeMeasure(op.font, op.text).width;
            // Every text must lie between 5H and 98H, going by its fake measured width in the font
            // it carries.
            QVERIFY2(op.x1 >= 5 * h && op.x1 + width <= 98 * h,
                     qPrintable(report::describe(op)));
            QVERIFY2(!op.text.isEmpty() && !op.text.back().isHighSurrogate(), qPrintable(report::describe(op)));
        }
        if (!whole.isEmpty())
            QVERIFY2(indexOfText(ops, whole) > 0, qPrintable(describeAll(ops)));
        // The label line of a detail stays on one line with its value.
        if (field == QLatin1String("date label")) {
            const int value = indexOfText(ops, whole);
            // The operation two places before the date's value must share its y, so the label has
            // not been pushed onto a line of its own.
            QCOMPARE(ops[size_t(value - 2)].y1, ops[size_t(value)].y1);
        }
        bool foundCut = false;
        // A cut text is recognised by its closing ellipsis together with the first six characters
        // of the long text.
        for (const QString &printed : texts(ops))
            foundCut = foundCut || (printed.endsWith(QChar(0x2026)) && printed.contains(text.left(6)));
        // The text must appear whole, for the date label with its colon, exactly when no cut is
        // expected.
        QCOMPARE(indexOfText(ops, text) >= 0 || (field == QLatin1String("date label")
                                                     && indexOfText(ops, text + QLatin1Char(':')) >= 0),
                 !cut);
        QCOMPARE(foundCut, cut);
    }
}

QTEST_GUILESS_MAIN(TestReportLayout)
#include "tst_reportlayout.moc"
