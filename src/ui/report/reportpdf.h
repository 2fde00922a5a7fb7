#pragma once

#include "engine/report/reportlayout.h"
#include "engine/shared/fileerror.h"

#include <QByteArray>
#include <QPageLayout>
#include <QPageSize>
#include <QString>

namespace report {

// The report as a PDF document of `copies` pages, one per copy, on paper of
// `size` and `orientation`: the page the program's printer gives when it
// writes a PDF file (1200 dots per inch, margins of 10 points). Empty when
// the document cannot be made.
QByteArray reportPdf(const Input &input, const QPageSize &size, QPageLayout::Orientation orientation, int copies);

// Writes reportPdf() to `path` whole or not at all; a file already there
// stays as it was when the new one cannot be written.
FileError writeReportPdf(const QString &path, const Input &input, const QPageSize &size,
                         QPageLayout::Orientation orientation, int copies);

} // namespace report
