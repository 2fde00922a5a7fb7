#include "ui/report/reportprinter.h"

#include "ui/report/reportpainter.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPrinter>

namespace report {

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
                     ? QCoreApplication::translate("ReportPrinter", "The printer %1 could not start the job.").arg(printer.printerName())
                     : QCoreApplication::translate("ReportPrinter", "The file %1 could not be written.").arg(printer.outputFileName());
        printer.setCopyCount(copies);
        return false;
    }
    paintReport(painter, &printer, ops);
    painter.end();
    printer.setCopyCount(copies);
    if (printer.printerState() == QPrinter::Error) {
        *error = QCoreApplication::translate("ReportPrinter", "The printer reported an error; the report may not have been printed.");
        return false;
    }
    return true;
}

} // namespace report
