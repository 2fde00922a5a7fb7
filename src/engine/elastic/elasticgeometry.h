#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

// The arithmetic of the elastic form: where a window starts on a given
// screen, the base sizes that every later rescaling starts from, the font
// value, each control's bounds, grid columns and rows, size limits and
// proportions. Plain functions so that the numbers can be checked without
// a window.
namespace elastic {

// Design values of a window: the screen it was designed on (its maximized
// area), its outer size, client size and position.
struct DesignForm
{
    int screenWidth = 0;
    int screenHeight = 0;
    int formWidth = 0;
    int formHeight = 0;
    int clientWidth = 0;
    int clientHeight = 0;
    int formLeft = 0;
    int formTop = 0;
};

struct ScreenRatios
{
    double x = 1.0;
    double y = 1.0;
    double font = 1.0; // fonts follow the smaller of the two ratios
};

// Current screen over design screen. A design screen of 0 (never set)
// counts as the current one.
ScreenRatios screenRatios(QSize screen, int designScreenWidth, int designScreenHeight);

// Track sizes and maximized positions: 0 = unset, positive = pixels,
// negative = that many percent of `extent`.
int percentOrPixels(int value, int extent);

// How a window places itself when it opens.
enum class StartPosition { Designed, ScreenCenter, DesktopCenter, MainFormCenter };

// The window's start-up bounds (outer), from its design on this screen.
// `mainWindow` is used by MainFormCenter only.
QRect startBounds(const DesignForm &design, QSize screen, const ScreenRatios &ratios, bool hasBorder,
                  StartPosition position, const QRect &mainWindow = QRect());

// The client size at which every control has its base geometry.
QSize baseClientSize(int designClientWidth, int designClientHeight, const ScreenRatios &ratios);

// The window's font size when it starts on this screen (half-down).
int startFontSize(int fontSize, double fontRatio);

// The font value: the base font size times the smaller of the window's
// outer size over the base client size, in each direction. The factor is
// that smaller ratio (font value / base font size).
struct FontScale
{
    double value = 0.0;
    double factor = 1.0;
};
FontScale fontValue(int baseFontSize, QSize outer, QSize baseClient);

// A font size during rescaling: half-down(base x factor).
int scaledFontSize(int baseSize, double factor);
// A base font size: truncate(size x ratio).
int fontBase(int size, double ratio);

// Classic font sizes are points at 96 pixels per inch; fonts given as
// character heights in pixels convert both ways by these.
int fontSizeFromPixels(int pixels);
int pixelsFromFontSize(int size);

// A control's bounds at the base geometry (design bounds times the screen
// ratios, nearest).
QRect baseBounds(const QRect &design, const ScreenRatios &ratios);

// A control's bounds now: base bounds times the client factors, in the
// directions that are elastic.
QRect scaledBounds(const QRect &base, double factorX, double factorY, bool horizontal, bool vertical);

// Ratio of a grid's inner extents (outer minus frame) now and at the base;
// `fallback` when either inner extent is below 1 pixel.
double innerFactor(int extent, int frame, int baseExtent, double fallback);

// A grid whose two columns are both 64 pixels wide was never set up: its
// columns are left alone.
bool columnsManaged(const std::vector<int> &widths);
std::vector<int> columnBases(const std::vector<int> &widths, double ratioX);
std::vector<int> scaledColumns(const std::vector<int> &bases, double factor, bool resize);

// Size limits from the component's track settings on a screen; 0 in the
// result means the platform's own value.
struct TrackSettings
{
    int maximizedPosX = 0;
    int maximizedPosY = 0;
    int minimumTrackWidth = 0;
    int minimumTrackHeight = 0;
    int maximumTrackWidth = 0;
    int maximumTrackHeight = 0;
    int maxSizeWidth = 0;
    int maxSizeHeight = 0;

    bool allZero() const;
};

struct SizeLimits
{
    bool changed = false; // false: the platform's answer stands
    int maxSizeWidth = 0;
    int maxSizeHeight = 0;
    int maxPosX = 0;
    int maxPosY = 0;
    int minTrackWidth = 0;
    int minTrackHeight = 0;
    int maxTrackWidth = 0;
    int maxTrackHeight = 0;
};
SizeLimits sizeLimits(const TrackSettings &settings, QSize screen, bool rescaledOnce);

// Whether margins measured between a window's outer and inner rectangles
// can be its frame. While a window manager is still fitting its frame to a
// new size, the platform can report the old frame around the new inner
// rectangle: margins below zero, or wider or taller than the window inside
// them. A window is never sized by such margins.
bool plausibleFrameMargins(const QMargins &margins, QSize inner);

// Largest window of the design's proportion that fits the screen.
QSize proportionalMaximum(QSize designForm, QSize screen);

// Size at the end of a drag from `start` to `now`, keeping the start's
// proportion.
QSize proportionalDragSize(QSize start, QSize now);

// Bounds scaled by a change of screen size.
QRect displayChangeBounds(const QRect &bounds, double ratioX, double ratioY);

// Alignment of a control within its parent.
enum class Align { None, Top, Bottom, Left, Right, Client };
// "Top", "Bottom", "Left", "Right", "Client" (any case); anything else None.
Align alignFromName(const QString &name);

// The order in which managed controls are rescaled: top-aligned by
// increasing top, bottom-aligned by decreasing top, left-aligned by
// increasing left, right-aligned by decreasing left, client-aligned by
// increasing left, then the rest in collection order. Among equal keys the
// control found last comes first. Returns indices into `items`.
struct OrderItem
{
    Align align = Align::None;
    int left = 0;
    int top = 0;
};
std::vector<int> orderControls(const std::vector<OrderItem> &items);

// Lays aligned controls out in `client` as aligned controls are laid out:
// top ones stacked from the top at their heights, bottom ones from the
// bottom, then left and right ones in the space between, the client one
// filling what is left. Unaligned controls keep their bounds. `items` are
// in rescaling order; the result holds the new bounds at the same indices.
struct AlignItem
{
    Align align = Align::None;
    QRect bounds;
};
std::vector<QRect> alignControls(const QRect &client, const std::vector<AlignItem> &items);

// Top-left corners of the tiles of a background picture over a client
// area; neighbouring tiles overlap by one pixel.
std::vector<QPoint> tilePositions(QSize client, QSize picture);

} // namespace elastic
