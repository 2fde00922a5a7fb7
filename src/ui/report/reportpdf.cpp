#include "ui/report/reportpdf.h"

#include "ui/report/reportpainter.h"

#include "engine/shared/atomicfile.h"

#include <QBuffer>
#include <QMarginsF>
#include <QPainter>
#include <QPdfWriter>

namespace report {

namespace {

// A high-resolution printer's: the page and its positions are those of a
// report printed to a PDF file from the window.
constexpr int Resolution = 1200;
constexpr qreal MarginPoints = 10;

} // namespace

QByteArray reportPdf(const Input &input, const QPageSize &size, QPageLayout::Orientation orientation, int copies)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return {};
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(Resolution);
        writer.setTitle(input.title);
        if (!writer.setPageLayout(QPageLayout(size, orientation,
                                              QMarginsF(MarginPoints, MarginPoints, MarginPoints, MarginPoints),
                                              QPageLayout::Point)))
            return {};
        const std::vector<Op> ops = layoutReport(input, writer.width(), writer.height(), copies, deviceMeasure(&writer));
        QPainter painter;
        if (!painter.begin(&writer))
            return {};
        paintReport(painter, &writer, ops);
        if (!painter.end())
            return {};
    }
    return bytes;
}

FileError writeReportPdf(const QString &path, const Input &input, const QPageSize &size,
                         QPageLayout::Orientation orientation, int copies)
{
    const QByteArray pdf = reportPdf(input, size, orientation, copies);
    if (pdf.isEmpty())
        return FileError::make(FileError::BadContents, path,
                               QStringLiteral("the PDF document of the report could not be made; nothing was written"));
    return writeFileAtomically(path, pdf);
}

} // namespace report
