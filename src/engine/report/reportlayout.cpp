#include "engine/report/reportlayout.h"

#include "engine/shared/rounding.h"

namespace report {

namespace {

using rounding::nearest;

const FontSpec kTitleFont{FontSpec::Arial, 20, true};
const FontSpec kSystemTitleFont{FontSpec::Arial, 18, false};
const FontSpec kHeadingFont{FontSpec::Arial, 14, true};
const FontSpec kLabelFont{FontSpec::TimesNewRoman, 12, true};
const FontSpec kValueFont{FontSpec::TimesNewRoman, 12, false};
const FontSpec kTableCaptionFont{FontSpec::TimesNewRoman, 8, true};
const FontSpec kTableCellFont{FontSpec::TimesNewRoman, 8, false};
// Small enough to fit between the border and the foot of the printable
// area on any paper down to A5 landscape.
const FontSpec kReportNumberFont{FontSpec::Arial, 6, false};

class Page
{
public:
    Page(std::vector<Op> &ops, const Measure &measure) : m_ops(ops), m_measure(measure) {}

    void setFont(const FontSpec &font)
    {
        if (m_haveFont && m_font == font)
            return;
        m_font = font;
        m_haveFont = true;
        Op op;
        op.kind = Op::Font;
        op.font = font;
        m_ops.push_back(op);
    }

    TextSize measure(const QString &text) const { return m_measure(m_font, text); }

    void text(int x, int y, const QString &text)
    {
        if (text.isEmpty())
            return; // nothing to see
        Op op;
        op.kind = Op::Text;
        op.x1 = x;
        op.y1 = y;
        op.font = m_font;
        op.text = text;
        m_ops.push_back(op);
    }

    void line(int x1, int y1, int x2, int y2)
    {
        Op op;
        op.kind = Op::Line;
        op.x1 = x1;
        op.y1 = y1;
        op.x2 = x2;
        op.y2 = y2;
        m_ops.push_back(op);
    }

    void roundRect(int x1, int y1, int x2, int y2, int ellipseWidth, int ellipseHeight)
    {
        Op op;
        op.kind = Op::RoundRect;
        op.x1 = x1;
        op.y1 = y1;
        op.x2 = x2;
        op.y2 = y2;
        op.ellipseWidth = ellipseWidth;
        op.ellipseHeight = ellipseHeight;
        m_ops.push_back(op);
    }

    void penWidth(int width)
    {
        Op op;
        op.kind = Op::PenWidth;
        op.penWidth = width;
        m_ops.push_back(op);
    }

private:
    std::vector<Op> &m_ops;
    const Measure &m_measure;
    FontSpec m_font;
    bool m_haveFont = false;
};

// A heading centred on a rule that runs from the border's left edge to its
// right edge, broken by the heading with a gap of H on each side.
void sectionHeading(Page &page, const QString &heading, int y, int h)
{
    page.setFont(kHeadingFont);
    page.line(5 * h, y, 10 * h, y);
    const TextSize size = page.measure(heading);
    page.text(11 * h, y - size.height / 2, heading);
    page.line(12 * h + size.width, y, 98 * h, y);
}

// A detail: its label and colon in bold italic, its value after it.
int detail(Page &page, const Input::Detail &detail, int labelX, int valueX, int y)
{
    page.setFont(kLabelFont);
    const QString label = detail.label + QLatin1Char(':');
    const int w = page.measure(label).width;
    page.text(labelX, y, label);
    page.setFont(kValueFont);
    page.text(valueX + w, y, detail.value);
    return w;
}

void drawPage(Page &page, const Input &input, int printableWidth, int h, int v)
{
    page.penWidth(PenPixels);

    // Border, with the title centred on its top edge in a box of its own.
    page.roundRect(5 * h, 5 * v, 98 * h, 98 * v, 4 * h, 3 * v);
    page.setFont(kTitleFont);
    const TextSize title = page.measure(input.title);
    const int titleX = (printableWidth - title.width) / 2;
    const int titleY = 5 * v - title.height / 2;
    page.roundRect(titleX - h, titleY - v, titleX + title.width + h, titleY + title.height + v, 4 * h, 3 * v);
    page.text(titleX, titleY, input.title);

    page.setFont(kSystemTitleFont);
    const TextSize system = page.measure(input.systemTitle);
    page.text((printableWidth - system.width) / 2, 9 * v, input.systemTitle);

    sectionHeading(page, QStringLiteral("Specimen Details"), 15 * v, h);
    detail(page, input.accNum, 12 * h, 13 * h, 17 * v);
    detail(page, input.date, 75 * h, 76 * h, 17 * v);
    detail(page, input.name, 12 * h, 13 * h, 19 * v);
    detail(page, input.specimen, 12 * h, 13 * h, 21 * v);
    detail(page, input.source, 12 * h, 13 * h, 23 * v);
    const int notesWidth = detail(page, {input.notesLabel, QString()}, 12 * h, 13 * h, 26 * v);
    page.setFont(kValueFont);
    for (int k = 0; k < qMin(4, int(input.notesLines.size())); ++k)
        page.text(13 * h + notesWidth, (26 + 2 * k) * v, input.notesLines.at(k));

    sectionHeading(page, QStringLiteral("Test Results"), 36 * v, h);
    const bool manyTests = input.numTests > 30;
    detail(page, {input.octalLabel, input.octalCode}, 12 * h, 13 * h, (manyTests ? 37 : 38) * v);

    const FontSpec testFont{FontSpec::TimesNewRoman, manyTests ? 8 : 10, false};
    const double first = manyTests ? 39.0 : 41.0;
    const double step = manyTests ? 1.35 : 2.0;
    page.setFont(testFont);
    // A short code ends within its cell, as the test grid's column cuts it
    // on screen: drawn on, a wide one ("MALO") would overprint its name.
    const int codeRoom = 5 * h - h / 2;
    for (int j = 0; j < int(input.tests.size()); ++j) {
        const int line = j / 3;
        const int block = 30 * (j % 3) + 10;
        const int y = nearest(v * (first + step * line));
        QString code = input.tests[size_t(j)][1];
        while (!code.isEmpty() && page.measure(code).width > codeRoom)
            code.chop(1);
        page.text(block * h, y, input.tests[size_t(j)][0]);
        page.text((block + 2) * h, y, code);
        page.text((block + 7) * h, y, input.tests[size_t(j)][2]);
    }

    sectionHeading(page, QStringLiteral("Identification Table"), 62 * v, h);
    for (int j = 0; j < 16; ++j) {
        const int y = nearest(v * (64 + 1.5 * j));
        for (int n = 5; n >= 0; --n) {
            page.setFont(j < 2 || n == 0 ? kTableCaptionFont : kTableCellFont);
            const QString &text = input.table[size_t(n)][size_t(j)];
            if (text.isEmpty())
                continue;
            int x = 6 * h;
            if (n > 0) {
                const double w = page.measure(text).width;
                x = nearest(h * ((16.0 - w / h) / 2.0 + 16 * n + 1));
            }
            page.text(x, y, text);
        }
    }

    page.setFont(kTableCaptionFont);
    for (int k = 0; k < qMin(5, int(input.comments.size())); ++k)
        page.text(25 * h, nearest(v * (90 + 1.5 * k)), input.comments.at(k));

    // Below the border, in the margin: the rest of the page stays where it was.
    if (!input.reportNumber.isEmpty()) {
        page.setFont(kReportNumberFont);
        const QString number = QStringLiteral("Report number %1").arg(input.reportNumber);
        page.text(98 * h - page.measure(number).width, 98 * v + PenPixels, number);
    }
}

} // namespace

QString FontSpec::familyName() const
{
    return family == Arial ? QStringLiteral("Arial") : QStringLiteral("Times New Roman");
}

bool Op::operator==(const Op &other) const
{
    return kind == other.kind && x1 == other.x1 && y1 == other.y1 && x2 == other.x2 && y2 == other.y2
           && ellipseWidth == other.ellipseWidth && ellipseHeight == other.ellipseHeight
           && penWidth == other.penWidth && font == other.font && text == other.text;
}

std::vector<Op> layoutReport(const Input &input, int printableWidth, int printableHeight, int copies,
                             const Measure &measure)
{
    std::vector<Op> ops;
    const int h = printableWidth / 100;
    const int v = printableHeight / 100;
    for (int copy = 1; copy <= copies; ++copy) {
        // Every page starts from the device's own font and pen.
        Page page(ops, measure);
        drawPage(page, input, printableWidth, h, v);
        if (copy < copies) {
            Op newPage;
            newPage.kind = Op::NewPage;
            ops.push_back(newPage);
        }
    }
    return ops;
}

QString describe(const Op &op)
{
    switch (op.kind) {
    case Op::NewPage:
        return QStringLiteral("new page");
    case Op::PenWidth:
        return QStringLiteral("pen %1").arg(op.penWidth);
    case Op::Font:
        return QStringLiteral("font %1 %2%3")
            .arg(op.font.familyName())
            .arg(op.font.pointSize)
            .arg(op.font.boldItalic ? QStringLiteral(" bold italic") : QString());
    case Op::Text:
        return QStringLiteral("text %1,%2 \"%3\"").arg(op.x1).arg(op.y1).arg(op.text);
    case Op::Line:
        return QStringLiteral("line %1,%2 %3,%4").arg(op.x1).arg(op.y1).arg(op.x2).arg(op.y2);
    case Op::RoundRect:
        return QStringLiteral("roundrect %1,%2 %3,%4 %5x%6")
            .arg(op.x1)
            .arg(op.y1)
            .arg(op.x2)
            .arg(op.y2)
            .arg(op.ellipseWidth)
            .arg(op.ellipseHeight);
    }
    return QString();
}

} // namespace report
