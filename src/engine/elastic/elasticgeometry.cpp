#include "engine/elastic/elasticgeometry.h"

#include "engine/shared/rounding.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

using rounding::nearest;

namespace elastic {

ScreenRatios screenRatios(QSize screen, int designScreenWidth, int designScreenHeight)
{
    ScreenRatios ratios;
    if (designScreenWidth > 0)
        ratios.x = double(screen.width()) / designScreenWidth;
    if (designScreenHeight > 0)
        ratios.y = double(screen.height()) / designScreenHeight;
    // Text must keep its proportion to the widths as well as to the
    // heights: on a screen narrower than the design's (5:4 against 4:3) the
    // vertical ratio alone would make every text outgrow its column.
    ratios.font = std::min(ratios.x, ratios.y);
    return ratios;
}

int percentOrPixels(int value, int extent)
{
    if (value >= 0)
        return value;
    return nearest(std::abs(double(value)) * extent / 100.0);
}

QRect startBounds(const DesignForm &design, QSize screen, const ScreenRatios &ratios, bool hasBorder,
                  StartPosition position, const QRect &mainWindow)
{
    const int width = nearest((hasBorder ? design.formWidth : design.clientWidth) * ratios.x);
    const int height = nearest((hasBorder ? design.formHeight : design.clientHeight) * ratios.y);
    int left = nearest(design.formLeft * ratios.x);
    int top = nearest(design.formTop * ratios.y);
    switch (position) {
    case StartPosition::ScreenCenter:
    case StartPosition::DesktopCenter:
        left = (screen.width() - width) / 2;
        top = (screen.height() - height) / 2;
        break;
    case StartPosition::MainFormCenter:
        left = mainWindow.left() + (mainWindow.width() - width) / 2;
        top = mainWindow.top() + (mainWindow.height() - height) / 2;
        break;
    case StartPosition::Designed:
        break;
    }
    // A window that would run off the screen is centred instead.
    if (left + width > screen.width())
        left = (screen.width() - width) / 2;
    if (top + height > screen.height())
        top = (screen.height() - height) / 2;
    return QRect(std::max(left, 0), std::max(top, 0), width, height);
}

QSize baseClientSize(int designClientWidth, int designClientHeight, const ScreenRatios &ratios)
{
    return QSize(nearest(designClientWidth * ratios.x), nearest(designClientHeight * ratios.y));
}

int startFontSize(int fontSize, double fontRatio)
{
    return rounding::halfDown(fontSize * fontRatio);
}

FontScale fontValue(int baseFontSize, QSize outer, QSize baseClient)
{
    FontScale scale;
    if (baseClient.width() > 0 && baseClient.height() > 0) {
        // The factor is taken directly so that a base size of 0 still gives
        // a usable factor.
        const double byHeight = double(outer.height()) / baseClient.height();
        const double byWidth = double(outer.width()) / baseClient.width();
        scale.factor = std::min(byHeight, byWidth);
    }
    scale.value = baseFontSize * scale.factor;
    return scale;
}

int scaledFontSize(int baseSize, double factor)
{
    return rounding::halfDown(baseSize * factor);
}

int fontBase(int size, double ratio)
{
    return rounding::truncate(size * ratio);
}

int fontSizeFromPixels(int pixels)
{
    return nearest(pixels * 72.0 / 96.0);
}

int pixelsFromFontSize(int size)
{
    return nearest(size * 96.0 / 72.0);
}

QRect baseBounds(const QRect &design, const ScreenRatios &ratios)
{
    return QRect(nearest(ratios.x * design.x()), nearest(ratios.y * design.y()), nearest(ratios.x * design.width()),
                 nearest(ratios.y * design.height()));
}

QRect scaledBounds(const QRect &base, double factorX, double factorY, bool horizontal, bool vertical)
{
    const int left = horizontal ? nearest(base.x() * factorX) : base.x();
    const int width = horizontal ? nearest(factorX * base.width()) : base.width();
    const int top = vertical ? nearest(base.y() * factorY) : base.y();
    const int height = vertical ? nearest(factorY * base.height()) : base.height();
    return QRect(left, top, width, height);
}

double innerFactor(int extent, int frame, int baseExtent, double fallback)
{
    const int inner = extent - frame;
    const int baseInner = baseExtent - frame;
    if (inner < 1 || baseInner < 1)
        return fallback;
    return double(inner) / baseInner;
}

bool columnsManaged(const std::vector<int> &widths)
{
    return !(widths.size() == 2 && widths[0] == 64 && widths[1] == 64);
}

std::vector<int> columnBases(const std::vector<int> &widths, double ratioX)
{
    std::vector<int> bases;
    bases.reserve(widths.size());
    for (int width : widths)
        bases.push_back(nearest(ratioX * width));
    return bases;
}

std::vector<int> scaledColumns(const std::vector<int> &bases, double factor, bool resize)
{
    std::vector<int> widths;
    widths.reserve(bases.size());
    for (int base : bases)
        widths.push_back(resize ? nearest(base * factor) : base);
    return widths;
}

bool TrackSettings::allZero() const
{
    return maximizedPosX == 0 && maximizedPosY == 0 && minimumTrackWidth == 0 && minimumTrackHeight == 0
           && maximumTrackWidth == 0 && maximumTrackHeight == 0 && maxSizeWidth == 0 && maxSizeHeight == 0;
}

SizeLimits sizeLimits(const TrackSettings &settings, QSize screen, bool rescaledOnce)
{
    SizeLimits limits;
    if (settings.allZero() || !rescaledOnce)
        return limits;
    limits.changed = true;
    limits.maxSizeWidth = settings.maxSizeWidth;
    limits.maxSizeHeight = settings.maxSizeHeight;
    limits.maxPosX = percentOrPixels(settings.maximizedPosX, screen.width());
    limits.maxPosY = percentOrPixels(settings.maximizedPosY, screen.height());
    limits.minTrackWidth = percentOrPixels(settings.minimumTrackWidth, screen.width());
    limits.minTrackHeight = percentOrPixels(settings.minimumTrackHeight, screen.height());
    limits.maxTrackWidth = percentOrPixels(settings.maximumTrackWidth, screen.width());
    limits.maxTrackHeight = percentOrPixels(settings.maximumTrackHeight, screen.height());
    return limits;
}

bool plausibleFrameMargins(const QMargins &margins, QSize inner)
{
    if (margins.left() < 0 || margins.top() < 0 || margins.right() < 0 || margins.bottom() < 0)
        return false;
    return margins.left() + margins.right() <= std::max(0, inner.width())
           && margins.top() + margins.bottom() <= std::max(0, inner.height());
}

QSize proportionalMaximum(QSize designForm, QSize screen)
{
    const qint64 dw = designForm.width();
    const qint64 dh = designForm.height();
    const qint64 sw = screen.width();
    const qint64 sh = screen.height();
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return QSize();
    // dw / sw >= dh / sh, compared without rounding.
    if (dw * sh >= dh * sw) {
        const int width = int(sw) - 6;
        return QSize(width, nearest(double(width) * dh / dw));
    }
    const int height = int(sh) - 5;
    return QSize(nearest(double(height) * dw / dh), height);
}

QSize proportionalDragSize(QSize start, QSize now)
{
    const int w0 = start.width();
    const int h0 = start.height();
    int w = now.width();
    int h = now.height();
    if (w0 <= 0 || h0 <= 0)
        return now;
    const int grewX = w - w0;
    const int grewY = h - h0;
    if (grewX == grewY)
        return now;
    const bool growing = w0 + h0 < w + h;
    // Growing: the direction that grew more leads. Shrinking: the one that
    // shrank more leads.
    const bool widthLeads = growing ? grewX > grewY : grewX < grewY;
    if (widthLeads)
        h = nearest(double(w) * h0 / w0);
    else
        w = nearest(double(h) * w0 / h0);
    return QSize(w, h);
}

QRect displayChangeBounds(const QRect &bounds, double ratioX, double ratioY)
{
    return QRect(nearest(bounds.x() * ratioX), nearest(bounds.y() * ratioY), nearest(bounds.width() * ratioX),
                 nearest(bounds.height() * ratioY));
}

Align alignFromName(const QString &name)
{
    const QString key = name.trimmed().toLower();
    if (key == QLatin1String("top"))
        return Align::Top;
    if (key == QLatin1String("bottom"))
        return Align::Bottom;
    if (key == QLatin1String("left"))
        return Align::Left;
    if (key == QLatin1String("right"))
        return Align::Right;
    if (key == QLatin1String("client"))
        return Align::Client;
    return Align::None;
}

std::vector<int> orderControls(const std::vector<OrderItem> &items)
{
    auto group = [](Align align) {
        switch (align) {
        case Align::Top:
            return 0;
        case Align::Bottom:
            return 1;
        case Align::Left:
            return 2;
        case Align::Right:
            return 3;
        case Align::Client:
            return 4;
        case Align::None:
            break;
        }
        return 5;
    };
    auto key = [](const OrderItem &item) {
        switch (item.align) {
        case Align::Top:
            return item.top;
        case Align::Bottom:
            return -item.top;
        case Align::Left:
        case Align::Client:
            return item.left;
        case Align::Right:
            return -item.left;
        case Align::None:
            break;
        }
        return 0;
    };
    std::vector<int> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const int ga = group(items[size_t(a)].align);
        const int gb = group(items[size_t(b)].align);
        if (ga != gb)
            return ga < gb;
        if (ga == 5)
            return a < b;
        const int ka = key(items[size_t(a)]);
        const int kb = key(items[size_t(b)]);
        if (ka != kb)
            return ka < kb;
        return a > b;
    });
    return order;
}

std::vector<QRect> alignControls(const QRect &client, const std::vector<AlignItem> &items)
{
    std::vector<QRect> result;
    result.reserve(items.size());
    for (const AlignItem &item : items)
        result.push_back(item.bounds);

    int x = client.x();
    int y = client.y();
    int w = client.width();
    int h = client.height();
    for (Align pass : {Align::Top, Align::Bottom, Align::Left, Align::Right, Align::Client}) {
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].align != pass)
                continue;
            const QRect &b = items[i].bounds;
            switch (pass) {
            case Align::Top: {
                const int height = std::min(b.height(), h);
                result[i] = QRect(x, y, w, height);
                y += height;
                h -= height;
                break;
            }
            case Align::Bottom: {
                const int height = std::min(b.height(), h);
                result[i] = QRect(x, y + h - height, w, height);
                h -= height;
                break;
            }
            case Align::Left: {
                const int width = std::min(b.width(), w);
                result[i] = QRect(x, y, width, h);
                x += width;
                w -= width;
                break;
            }
            case Align::Right: {
                const int width = std::min(b.width(), w);
                result[i] = QRect(x + w - width, y, width, h);
                w -= width;
                break;
            }
            case Align::Client:
                result[i] = QRect(x, y, w, h);
                break;
            case Align::None:
                break;
            }
        }
    }
    return result;
}

std::vector<QPoint> tilePositions(QSize client, QSize picture)
{
    std::vector<QPoint> positions;
    if (picture.width() <= 0 || picture.height() <= 0 || client.isEmpty())
        return positions;
    // Tiles step by one pixel less than the picture; the count follows the
    // step, so the overlap never leaves a strip uncovered.
    const int stepX = std::max(1, picture.width() - 1);
    const int stepY = std::max(1, picture.height() - 1);
    for (int j = 0; j <= client.height() / stepY; ++j) {
        for (int i = 0; i <= client.width() / stepX; ++i)
            positions.emplace_back(i * stepX, j * stepY);
    }
    return positions;
}

} // namespace elastic
