#pragma once

#include "engine/report/reportlayout.h"

#include <QFont>
#include <QString>

class QPagedPaintDevice;
class QPaintDevice;
class QPainter;

namespace report {

QFont qtFont(const FontSpec &font);
// Measures texts in the device's own font metrics.
Measure deviceMeasure(QPaintDevice *device);
// Draws the operations; a new page goes to `device`.
void paintReport(QPainter &painter, QPagedPaintDevice *device, const std::vector<Op> &ops);

} // namespace report
