#include "engine/report/reportlayout.h"

#include "engine/shared/rounding.h"

#include <QCoreApplication>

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
    // In another font, without drawing anything in it.
    TextSize measure(const FontSpec &font, const QString &text) const { return m_measure(font, text); }

    QString fitted(const QString &text, int room) const { return fitted(m_font, text, room); }
    // The text when it fits `room`; otherwise its longest start that fits
    // with an ellipsis, so that a cut shows on paper.
    QString fitted(const FontSpec &font, const QString &text, int room) const
    {
        if (measure(font, text).width <= room)
            return text;
        const QString mark(QChar(0x2026));
        if (room <= 0 || measure(font, mark).width > room)
            return QString();
        int fits = 0;
        int over = int(text.size());
        while (over - fits > 1) {
            const int mid = fits + (over - fits) / 2;
            if (measure(font, text.left(mid) + mark).width <= room)
                fits = mid;
            else
                over = mid;
        }
        if (fits > 0 && text.at(fits - 1).isHighSurrogate())
            --fits;
        return text.left(fits) + mark;
    }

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

struct DetailExtent
{
    int labelWidth = 0;
    int end = 0; // where its value ends
};

// A detail: its label and colon in bold italic, its value after it. One too
// long for its line keeps as much of the value, the patient's own text, as
// it can: it moves left as far as `leftmost` allows, then its label is cut,
// then the value, each cut marked.
DetailExtent detail(Page &page, const Input::Detail &detail, int labelX, int valueX, int y, int right,
                    int leftmost)
{
    const int gap = valueX - labelX;
    QString label = detail.label + QLatin1Char(':');
    int w = page.measure(kLabelFont, label).width;
    QString value = detail.value;
    int valueWidth = page.measure(kValueFont, value).width;
    if (labelX + gap + w + valueWidth > right) {
        labelX = qMax(qMin(leftmost, labelX), right - gap - w - valueWidth);
        const int room = right - labelX - gap;
        if (w + valueWidth > room) {
            label = page.fitted(kLabelFont, label, qMax(room - valueWidth, room / 3));
            w = page.measure(kLabelFont, label).width;
            value = page.fitted(kValueFont, value, room - w);
            valueWidth = page.measure(kValueFont, value).width;
        }
    }
    page.setFont(kLabelFont);
    page.text(labelX, y, label);
    page.setFont(kValueFont);
    page.text(labelX + gap + w, y, value);
    return {w, labelX + gap + w + valueWidth};
}

void drawPage(Page &page, const Input &input, int printableWidth, int h, int v)
{
    page.penWidth(PenPixels);

    // Border, with the title centred on its top edge in a box of its own.
    page.roundRect(5 * h, 5 * v, 98 * h, 98 * v, 4 * h, 3 * v);
    // Texts stay inside the border; what would pass it is cut.
    const int right = 98 * h - PenPixels;
    page.setFont(kTitleFont);
    // Centred on the page, so as wide as the nearer side of the border leaves.
    const int centre = printableWidth / 2;
    const QString titleText = page.fitted(input.title, 2 * qMin(centre - 6 * h - PenPixels, right - h - centre));
    const TextSize title = page.measure(titleText);
    const int titleX = (printableWidth - title.width) / 2;
    const int titleY = 5 * v - title.height / 2;
    page.roundRect(titleX - h, titleY - v, titleX + title.width + h, titleY + title.height + v, 4 * h, 3 * v);
    page.text(titleX, titleY, titleText);

    page.setFont(kSystemTitleFont);
    const QString systemText = page.fitted(input.systemTitle, 2 * qMin(centre - 5 * h - PenPixels, right - centre));
    const TextSize system = page.measure(systemText);
    page.text((printableWidth - system.width) / 2, 9 * v, systemText);

    sectionHeading(page, QCoreApplication::translate("report", "Specimen Details"), 15 * v, h);
    const int accEnd = detail(page, input.accNum, 12 * h, 13 * h, 17 * v, right, 12 * h).end;
    // A long date moves left towards the accession number rather than off the page.
    detail(page, input.date, 75 * h, 76 * h, 17 * v, right, accEnd + 2 * h);
    detail(page, input.name, 12 * h, 13 * h, 19 * v, right, 12 * h);
    detail(page, input.specimen, 12 * h, 13 * h, 21 * v, right, 12 * h);
    detail(page, input.source, 12 * h, 13 * h, 23 * v, right, 12 * h);
    const int notesWidth = detail(page, {input.notesLabel, QString()}, 12 * h, 13 * h, 26 * v, right, 12 * h).labelWidth;
    page.setFont(kValueFont);
    const int notesX = 13 * h + notesWidth;
    for (int k = 0; k < qMin(4, int(input.notesLines.size())); ++k)
        page.text(notesX, (26 + 2 * k) * v, page.fitted(input.notesLines.at(k), right - notesX));

    sectionHeading(page, QCoreApplication::translate("report", "Test Results"), 36 * v, h);
    const bool manyTests = input.numTests > 30;
    detail(page, {input.octalLabel, input.octalCode}, 12 * h, 13 * h, (manyTests ? 37 : 38) * v, right, 12 * h);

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
        // A sign is one character; a kept report may hold anything there.
        page.text(block * h, y, page.fitted(input.tests[size_t(j)][0], 2 * h - h / 2));
        page.text((block + 2) * h, y, code);
        page.text((block + 7) * h, y, page.fitted(input.tests[size_t(j)][2], right - (block + 7) * h));
    }

    sectionHeading(page, QCoreApplication::translate("report", "Identification Table"), 62 * v, h);
    for (int j = 0; j < 16; ++j) {
        const int y = nearest(v * (64 + 1.5 * j));
        for (int n = 5; n >= 0; --n) {
            page.setFont(j < 2 || n == 0 ? kTableCaptionFont : kTableCellFont);
            QString text = input.table[size_t(n)][size_t(j)];
            if (text.isEmpty())
                continue;
            int x = 6 * h;
            if (n > 0) {
                // Centred on its column, as wide as the border leaves on both sides.
                const int centre = (16 * n + 9) * h;
                text = page.fitted(text, 2 * qMin(centre - 5 * h - PenPixels, right - centre));
                const double w = page.measure(text).width;
                x = nearest(h * ((16.0 - w / h) / 2.0 + 16 * n + 1));
            } else {
                text = page.fitted(text, right - x);
            }
            page.text(x, y, text);
        }
    }

    page.setFont(kTableCaptionFont);
    for (int k = 0; k < qMin(5, int(input.comments.size())); ++k)
        page.text(25 * h, nearest(v * (90 + 1.5 * k)), page.fitted(input.comments.at(k), right - 25 * h));

    // Below the border, in the margin: the rest of the page stays where it was.
    if (!input.reportNumber.isEmpty()) {
        page.setFont(kReportNumberFont);
        const QString number = page.fitted(
            QCoreApplication::translate("report", "Report number %1").arg(input.reportNumber), 93 * h);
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
