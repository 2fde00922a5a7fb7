#pragma once

#include "engine/report/reportlayout.h"

#include <QFont>
#include <QString>

class QPagedPaintDevice;
class QPainter;
class QPrinter;

namespace report {

QFont qtFont(const FontSpec &font);
// Measures texts in the device's own font metrics.
Measure deviceMeasure(QPaintDevice *device);
// Draws the operations; a new page goes to `device`.
void paintReport(QPainter &painter, QPagedPaintDevice *device, const std::vector<Op> &ops);

// Prints `input` on `printer` in its chosen number of copies, one job, one
// page per copy. Answers false with `error` when the printer cannot start.
bool printReport(QPrinter &printer, const Input &input, QString *error);

} // namespace report
