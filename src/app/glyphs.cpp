#include "app/glyphs.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace glyphs {

namespace {

constexpr int kSize = 16;

QPixmap canvas()
{
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

void drawPage(QPainter &p)
{
    QPainterPath page;
    page.moveTo(3.5, 1.5);
    page.lineTo(10.5, 1.5);
    page.lineTo(13.5, 4.5);
    page.lineTo(13.5, 14.5);
    page.lineTo(3.5, 14.5);
    page.closeSubpath();
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(Qt::white);
    p.drawPath(page);
    p.drawLine(QPointF(10.5, 1.5), QPointF(10.5, 4.5));
    p.drawLine(QPointF(10.5, 4.5), QPointF(13.5, 4.5));
}

// The glyph as an icon for a button of colour `button`. The glyphs are drawn
// for a light button; on a dark one every empty pixel beside the glyph
// becomes a light rim.
QIcon onButton(const QPixmap &glyph, const QColor &button)
{
    if (button.lightness() >= 128)
        return QIcon(glyph);
    const QImage image = glyph.toImage().convertToFormat(QImage::Format_ARGB32);
    QImage rimmed = image;
    const QRgb rim = QColor(235, 235, 235).rgba();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0)
                continue;
            bool beside = false;
            for (int dy = -1; dy <= 1 && !beside; ++dy) {
                for (int dx = -1; dx <= 1 && !beside; ++dx) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    beside = nx >= 0 && ny >= 0 && nx < image.width() && ny < image.height()
                             && qAlpha(image.pixel(nx, ny)) > 128;
                }
            }
            if (beside)
                rimmed.setPixel(x, y, rim);
        }
    }
    return QIcon(QPixmap::fromImage(rimmed));
}

} // namespace

QIcon newFile(const QColor &button)
{
    QPixmap pixmap = canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    drawPage(p);
    p.end();
    return onButton(pixmap, button);
}

QIcon openFile(const QColor &button)
{
    QPixmap pixmap = canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(110, 80, 10), 1));
    p.setBrush(QColor(240, 200, 80));
    p.drawRect(QRectF(1.5, 4.5, 12, 9));
    p.setBrush(QColor(250, 225, 130));
    QPolygonF flap;
    flap << QPointF(3.5, 7.5) << QPointF(15.5, 7.5) << QPointF(13.5, 13.5) << QPointF(1.5, 13.5);
    p.drawPolygon(flap);
    p.end();
    return onButton(pixmap, button);
}

QIcon saveFile(const QColor &button)
{
    QPixmap pixmap = canvas();
    QPainter p(&pixmap);
    p.setPen(QPen(QColor(20, 20, 70), 1));
    p.setBrush(QColor(50, 70, 160));
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 1.5, 7, 5));
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(QRectF(3.5, 9.5, 9, 5));
    p.end();
    return onButton(pixmap, button);
}

QIcon printReport(const QColor &button)
{
    QPixmap pixmap = canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(50, 50, 50), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 1.5, 7, 5));
    p.setBrush(QColor(170, 170, 170));
    p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1, 1);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 10.5, 7, 4));
    p.setPen(QColor(0, 150, 0));
    p.drawPoint(QPointF(12.5, 8.5));
    p.end();
    return onButton(pixmap, button);
}

QPixmap splashPicture()
{
    QPixmap pixmap(355, 264);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient background(0, 0, 0, 264);
    background.setColorAt(0.0, QColor(18, 52, 86));
    background.setColorAt(1.0, QColor(38, 110, 140));
    p.fillRect(pixmap.rect(), background);

    // A strip of test wells, read from left to right.
    const QColor positive(232, 180, 40);
    const QColor negative(200, 70, 90);
    const bool pattern[] = {true, false, true, true, false, false, true, false, true, true};
    for (int i = 0; i < 10; ++i) {
        const QRectF well(30 + i * 30, 150, 20, 34);
        p.setPen(QPen(QColor(230, 240, 245), 1.5));
        p.setBrush(pattern[i] ? positive : negative);
        p.drawRoundedRect(well, 6, 6);
    }
    p.setPen(QPen(QColor(230, 240, 245, 160), 1));
    p.drawLine(22, 196, 333, 196);

    p.setPen(Qt::white);
    QFont title(QStringLiteral("Times New Roman"));
    title.setPixelSize(46);
    title.setBold(true);
    title.setItalic(true);
    p.setFont(title);
    p.drawText(QRect(0, 28, 355, 60), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("Corvale 2009"));

    QFont subtitle(QStringLiteral("Arial"));
    subtitle.setPixelSize(15);
    p.setFont(subtitle);
    p.setPen(QColor(215, 232, 240));
    p.drawText(QRect(0, 92, 355, 24), Qt::AlignHCenter | Qt::AlignVCenter,
               QStringLiteral("Identification of bacterial isolates"));
    return pixmap;
}

} // namespace glyphs
