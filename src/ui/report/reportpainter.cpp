#include "ui/report/reportpainter.h"

#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>

namespace report {

QFont qtFont(const FontSpec &font)
{
    QFont result(font.familyName());
    result.setPointSize(font.pointSize);
    result.setBold(font.boldItalic);
    result.setItalic(font.boldItalic);
    result.setStyleHint(font.family == FontSpec::Arial ? QFont::SansSerif : QFont::Serif);
    return result;
}

Measure deviceMeasure(QPaintDevice *device)
{
    return [device](const FontSpec &font, const QString &text) {
        const QFontMetrics metrics(qtFont(font), device);
        return TextSize{metrics.horizontalAdvance(text), metrics.height()};
    };
}

void paintReport(QPainter &painter, QPagedPaintDevice *device, const std::vector<Op> &ops)
{
    QPen pen(Qt::black);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setBrush(Qt::white);
    QFont font;
    for (const Op &op : ops) {
        switch (op.kind) {
        case Op::NewPage:
            device->newPage();
            break;
        case Op::PenWidth:
            pen.setWidth(op.penWidth);
            painter.setPen(pen);
            break;
        case Op::Font:
            font = qtFont(op.font);
            painter.setFont(font);
            break;
        case Op::Text: {
            // Text is placed by its top-left corner.
            const QFontMetrics metrics(painter.font(), device);
            painter.drawText(QPoint(op.x1, op.y1 + metrics.ascent()), op.text);
            break;
        }
        case Op::Line:
            painter.drawLine(op.x1, op.y1, op.x2, op.y2);
            break;
        case Op::RoundRect:
            // The corners given are the rectangle's outer edges, as the page plan counts them.
            painter.drawRoundedRect(QRect(op.x1, op.y1, op.x2 - op.x1, op.y2 - op.y1), op.ellipseWidth / 2.0,
                                    op.ellipseHeight / 2.0, Qt::AbsoluteSize);
            break;
        }
    }
}

} // namespace report
