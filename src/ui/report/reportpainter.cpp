#include "ui/report/reportpainter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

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

bool printReport(QPrinter &printer, const Input &input, QString *error)
{
    // The copies are drawn here, one page each, so that every printer and
    // the PDF file alike get them in one job.
    const int copies = printer.copyCount();
    printer.setCopyCount(1);
    printer.setDocName(input.title);
    const QRect area = printer.pageRect(QPrinter::DevicePixel).toRect();
    const std::vector<Op> ops = layoutReport(input, area.width(), area.height(), copies, deviceMeasure(&printer));

    QPainter painter;
    if (!painter.begin(&printer)) {
        *error = printer.outputFileName().isEmpty()
                     ? QStringLiteral("The printer %1 could not start the job.").arg(printer.printerName())
                     : QStringLiteral("The file %1 could not be written.").arg(printer.outputFileName());
        printer.setCopyCount(copies);
        return false;
    }
    paintReport(painter, &printer, ops);
    painter.end();
    printer.setCopyCount(copies);
    if (printer.printerState() == QPrinter::Error) {
        *error = QStringLiteral("The printer reported an error; the report may not have been printed.");
        return false;
    }
    return true;
}

} // namespace report
