// The elastic form's arithmetic: start-up bounds on screens of other sizes,
// base sizes, the font value and the three roundings, control bounds, grid
// columns, size limits, proportions, and the order and alignment of
// controls.

#include "engine/elastic/elasticgeometry.h"
#include "engine/shared/rounding.h"

#include <QtTest>

#include <set>

using namespace elastic;

namespace {

// The main window's design: a 1024 by 768 screen (maximized area 1032 by
// 776), 644 by 485 with a client of 636 by 439, at 195, 152.
DesignForm mainDesign()
{
    // The window is 8 pixels wider and 46 taller than its client; the no-border row below uses the
    // client size alone.
    DesignForm design;
    design.screenWidth = 1032;
    design.screenHeight = 776;
    design.formWidth = 644;
    design.formHeight = 485;
    design.clientWidth = 636;
    design.clientHeight = 439;
    design.formLeft = 195;
    design.formTop = 152;
    return design;
}

// The same design as the main window has it when it opens maximized: its
// window size becomes the design screen and its position 0, 0.
DesignForm maximizedDesign()
{
    // Only size and place change; the client keeps its design size.
    DesignForm design = mainDesign();
    design.formWidth = design.screenWidth;
    design.formHeight = design.screenHeight;
    design.formLeft = 0;
    design.formTop = 0;
    return design;
}

} // namespace

// Registers the types so QTest::addColumn and QFETCH can carry them in data rows.
Q_DECLARE_METATYPE(elastic::DesignForm)
Q_DECLARE_METATYPE(elastic::StartPosition)
Q_DECLARE_METATYPE(elastic::TrackSettings)

class TestElasticGeometry : public QObject
{
    Q_OBJECT

private slots:
    void startBounds_data();
    void startBounds();
    void baseClientAndStartFont_data();
    void baseClientAndStartFont();
    void fontValue_data();
    void fontValue();
    void halfDownFontSizes_data();
    void halfDownFontSizes();
    void classicFontSizes_data();
    void classicFontSizes();
    void controlBounds_data();
    void controlBounds();
    void innerFactor_data();
    void innerFactor();
    void gridColumns();
    void sizeLimits_data();
    void sizeLimits();
    void frameMargins_data();
    void frameMargins();
    void proportionalMaximum_data();
    void proportionalMaximum();
    void proportionalDrag_data();
    void proportionalDrag();
    void displayChangeDoublesBounds();
    void orderOfControls();
    void alignedControlsFillTheirParent();
    void backgroundTilesCoverTheClient_data();
    void backgroundTilesCoverTheClient();
};

void TestElasticGeometry::startBounds_data()
{
    QTest::addColumn<DesignForm>("design");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<bool>("hasBorder");
    QTest::addColumn<StartPosition>("position");
    QTest::addColumn<QRect>("expected");

    // Centred on the design screen: (1032 - 644) / 2 = 194 and (776 - 485) / 2 = 145.5, which
    // comes out as 145. Doubled, the window becomes 1288 by 970 centred at 388, 291, while the
    // designed position 195, 152 becomes 390, 304.
    const DesignForm main = mainDesign();
    QTest::newRow("centred on the design screen") << main << QSize(1032, 776) << true
                                                  << StartPosition::ScreenCenter << QRect(194, 145, 644, 485);
    QTest::newRow("centred on a doubled screen") << main << QSize(2064, 1552) << true << StartPosition::ScreenCenter
                                                 << QRect(388, 291, 1288, 970);
    QTest::newRow("designed position, doubled screen")
        << main << QSize(2064, 1552) << true << StartPosition::Designed << QRect(390, 304, 1288, 970);
    QTest::newRow("designed position kept on the design screen")
        << main << QSize(1032, 776) << true << StartPosition::Designed << QRect(195, 152, 644, 485);
    // The 636 by 439 client is centred: (1032 - 636) / 2 = 198 and (776 - 439) / 2 = 168.5, giving
    // 168.
    QTest::newRow("without a border the client size is the window's")
        << main << QSize(1032, 776) << false << StartPosition::ScreenCenter << QRect(198, 168, 636, 439);

    // 600 + 644 = 1244 runs past the 1032-wide screen, so the centred position replaces the
    // designed one.
    DesignForm offRight = main;
    offRight.formLeft = 600;
    offRight.formTop = 400;
    QTest::newRow("running off the screen centres") << offRight << QSize(1032, 776) << true
                                                    << StartPosition::Designed << QRect(194, 145, 644, 485);
    // A window larger than the screen keeps its 1200 by 900 and is placed at 0, 0.
    DesignForm wide = main;
    wide.formWidth = 1200;
    wide.formHeight = 900;
    QTest::newRow("larger than the screen starts at 0, 0")
        << wide << QSize(1032, 776) << true << StartPosition::ScreenCenter << QRect(0, 0, 1200, 900);

    // Each axis scales by its own ratio: on 1280 by 1024 the window becomes 1032 x 1280/1032 by
    // 776 x 1024/776, filling the screen exactly although the two ratios differ.
    for (const QSize &screen : {QSize(1032, 776), QSize(1280, 1024), QSize(2064, 1552)}) {
        QTest::addRow("maximized main window on %dx%d", screen.width(), screen.height())
            << maximizedDesign() << screen << true << StartPosition::ScreenCenter
            << QRect(QPoint(0, 0), screen);
    }
}

void TestElasticGeometry::startBounds()
{
    QFETCH(DesignForm, design);
    QFETCH(QSize, screen);
    QFETCH(bool, hasBorder);
    QFETCH(StartPosition, position);
    QFETCH(QRect, expected);
    // Ratios come from the row's screen against the design's own screen size.
    const ScreenRatios ratios = screenRatios(screen, design.screenWidth, design.screenHeight);
    QCOMPARE(elastic::startBounds(design, screen, ratios, hasBorder, position), expected);
}

// Base clients scale each axis by its own ratio: 636 x 1280/1032 = 788.8 gives 789, and 439 x
// 1024/776 = 579.3 gives 579.
void TestElasticGeometry::baseClientAndStartFont_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("baseClient");
    QTest::addColumn<double>("fontRatio");
    QTest::addColumn<int>("windowFont");
    QTest::addColumn<int>("controlFontBase");

    // Window font 10, a control font of 7. Fonts follow the smaller ratio,
    // so that text keeps its proportion to the widths and the heights.
    QTest::newRow("design screen") << QSize(1032, 776) << QSize(636, 439) << 1.0 << 10 << 7;
    QTest::newRow("doubled screen") << QSize(2064, 1552) << QSize(1272, 878) << 2.0 << 20 << 14;
    // 5:4, narrower than the design: 1280 / 1032 = 1.2403 (not 1024 / 776
    // = 1.3196, which made text 6 % too wide for its columns); 12.4
    // half-down is 12, 7 x 1.2403 truncated 8.
    QTest::newRow("1280 by 1024") << QSize(1280, 1024) << QSize(789, 579) << 1280.0 / 1032 << 12 << 8;
    // 16:9, wider than the design: the vertical ratio is the smaller.
    QTest::newRow("1920 by 1080") << QSize(1920, 1080) << QSize(1183, 611) << 1080.0 / 776 << 14 << 9;
    // Below the design height the ratio is 0.990: 9.90 gives 10, while 6.93 truncates to 6.
    QTest::newRow("1366 by 768") << QSize(1366, 768) << QSize(842, 434) << 768.0 / 776 << 10 << 6;
}

void TestElasticGeometry::baseClientAndStartFont()
{
    QFETCH(QSize, screen);
    QFETCH(QSize, baseClient);
    QFETCH(double, fontRatio);
    QFETCH(int, windowFont);
    QFETCH(int, controlFontBase);
    const ScreenRatios ratios = screenRatios(screen, 1032, 776);
    QCOMPARE(ratios.font, fontRatio);
    QCOMPARE(baseClientSize(636, 439, ratios), baseClient);
    // startFontSize rounds the window font, while fontBase truncates the control font.
    QCOMPARE(startFontSize(10, ratios.font), windowFont);
    QCOMPARE(fontBase(7, ratios.font), controlFontBase);
}

// value is 10 times the smaller of outer width over 636 and outer height over 439. Row 1: 644/636
// = 1.013 is below 485/439 = 1.105, giving 10 and 7.09 to 7. Row 2: 1.105 is the smaller, giving
// 11 and 7.73 to 8. Row 3: 1032/636 = 1.623, giving 16 and 11.36 to 11.
void TestElasticGeometry::fontValue_data()
{
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("windowFont");
    QTest::addColumn<int>("controlFont");

    // Base client 636 by 439, base font 10, a control font base of 7.
    QTest::newRow("normal window at its design size") << QSize(644, 485) << 10.0 * 644 / 636 << 10 << 7;
    QTest::newRow("twice as wide: the height term is smaller") << QSize(1288, 485) << 10.0 * 485 / 439 << 11 << 8;
    QTest::newRow("maximized on the design screen") << QSize(1032, 776) << 10.0 * 1032 / 636 << 16 << 11;
    // 318/636 = 0.5 is below 240/439 = 0.547; the control font 3.5 rounds down to 3.
    QTest::newRow("half the width: 3.5 goes down") << QSize(318, 240) << 5.0 << 5 << 3;
}

void TestElasticGeometry::fontValue()
{
    QFETCH(QSize, outer);
    QFETCH(double, value);
    QFETCH(int, windowFont);
    QFETCH(int, controlFont);
    // The outer window size is measured against the base client; factor is value over the base
    // font and scales the control font.
    const FontScale scale = elastic::fontValue(10, outer, QSize(636, 439));
    QCOMPARE(scale.value, value);
    QCOMPARE(scale.factor, value / 10);
    QCOMPARE(rounding::nearest(scale.value), windowFont);
    QCOMPARE(scaledFontSize(7, scale.factor), controlFont);
}

void TestElasticGeometry::halfDownFontSizes_data()
{
    QTest::addColumn<int>("base");
    QTest::addColumn<double>("factor");
    QTest::addColumn<int>("expected");

    // Factors are chosen so each product lands on or near a half: 751 x 0.01 = 7.51, 749 x 0.01 =
    // 7.49, 7 x 1.013 = 7.091.
    QTest::newRow("7.5 gives 7") << 10 << 0.75 << 7;
    QTest::newRow("7.51 gives 8") << 751 << 0.01 << 8;
    QTest::newRow("7.49 gives 7") << 749 << 0.01 << 7;
    QTest::newRow("7.09 gives 7") << 7 << 1.013 << 7;
    QTest::newRow("whole sizes stay") << 7 << 2.0 << 14;
}

void TestElasticGeometry::halfDownFontSizes()
{
    QFETCH(int, base);
    QFETCH(double, factor);
    QFETCH(int, expected);
    QCOMPARE(scaledFontSize(base, factor), expected);
}

void TestElasticGeometry::classicFontSizes_data()
{
    QTest::addColumn<int>("pixels");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("backToPixels");

    // The window designs' character heights.
    QTest::newRow("System 13") << 13 << 10 << 13;
    QTest::newRow("Arial 9") << 9 << 7 << 9;
    QTest::newRow("Arial 11") << 11 << 8 << 11;
    QTest::newRow("doubled window font") << 27 << 20 << 27;
    QTest::newRow("maximized window font") << 21 << 16 << 21;
}

void TestElasticGeometry::classicFontSizes()
{
    QFETCH(int, pixels);
    QFETCH(int, size);
    QFETCH(int, backToPixels);
    QCOMPARE(fontSizeFromPixels(pixels), size);
    QCOMPARE(pixelsFromFontSize(size), backToPixels);
}

void TestElasticGeometry::controlBounds_data()
{
    QTest::addColumn<QRect>("design");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<QRect>("expected");

    const QRect panel(200, 34, 426, 317);
    QTest::newRow("design screen, design client") << panel << QSize(1032, 776) << QSize(636, 439) << true << true
                                                  << panel;
    // The doubled screen doubles the base bounds, and the client equals the base client, so both
    // factors are 1.
    QTest::newRow("doubled screen, base client") << panel << QSize(2064, 1552) << QSize(1272, 878) << true << true
                                                 << QRect(400, 68, 852, 634);
    // A client 1272 wide is twice the base 636, so only left and width double.
    QTest::newRow("twice as wide: lefts and widths follow")
        << panel << QSize(1032, 776) << QSize(1272, 439) << true << true << QRect(400, 34, 852, 317);
    // The height factor 878/439 = 2 is ignored on a non-elastic axis; in the next row the width
    // factor 2 is ignored instead, and only top and height double.
    QTest::newRow("not vertically elastic: tops and heights stay")
        << panel << QSize(1032, 776) << QSize(636, 878) << true << false << panel;
    QTest::newRow("not horizontally elastic") << panel << QSize(1032, 776) << QSize(1272, 878) << false << true
                                              << QRect(200, 68, 426, 634);
    // 8 x 1.5 = 12, 185 x 1.5 = 277.5 (to even: 278), 4 x 1.5 = 6, 54 x 1.5 = 81.
    QTest::newRow("halves to even") << QRect(8, 4, 185, 54) << QSize(1032, 776) << QSize(954, 658) << true
                                    << true << QRect(12, 6, 278, 81);
}

void TestElasticGeometry::controlBounds()
{
    QFETCH(QRect, design);
    QFETCH(QSize, screen);
    QFETCH(QSize, client);
    QFETCH(bool, horizontal);
    QFETCH(bool, vertical);
    QFETCH(QRect, expected);
    const ScreenRatios ratios = screenRatios(screen, 1032, 776);
    const QSize baseClient = baseClientSize(636, 439, ratios);
    // baseBounds scales the design rectangle by the screen ratios; scaledBounds then multiplies by
    // current over base client, per axis and only on elastic axes.
    const QRect base = baseBounds(design, ratios);
    const double factorX = double(client.width()) / baseClient.width();
    const double factorY = double(client.height()) / baseClient.height();
    QCOMPARE(scaledBounds(base, factorX, factorY, horizontal, vertical), expected);
}

void TestElasticGeometry::innerFactor_data()
{
    QTest::addColumn<int>("extent");
    QTest::addColumn<int>("frame");
    QTest::addColumn<int>("base");
    QTest::addColumn<double>("expected");

    // Inner extents with the frame removed: (418 - 4) / (211 - 4) = 2. When either inner extent is
    // zero or negative, the fourth argument, 1.5 here, comes back instead.
    QTest::newRow("inner ratio") << 418 << 4 << 211 << 414.0 / 207;
    QTest::newRow("no frame") << 300 << 0 << 150 << 2.0;
    QTest::newRow("no inner width now") << 4 << 4 << 211 << 1.5;
    QTest::newRow("no inner width at the base") << 300 << 20 << 20 << 1.5;
    QTest::newRow("frame wider than the grid") << 10 << 20 << 211 << 1.5;
}

void TestElasticGeometry::innerFactor()
{
    QFETCH(int, extent);
    QFETCH(int, frame);
    QFETCH(int, base);
    QFETCH(double, expected);
    QCOMPARE(elastic::innerFactor(extent, frame, base, 1.5), expected);
}

void TestElasticGeometry::gridColumns()
{
    // A grid whose columns were never set up keeps them.
    QVERIFY(!columnsManaged({64, 64}));
    // Two equal 64s are the only input here judged unmanaged; 64 and 65, or three 64s, count as
    // set up.
    QVERIFY(columnsManaged({64, 65}));
    QVERIFY(columnsManaged({64, 64, 64}));
    QVERIFY(columnsManaged({15, 30, 150}));

    // columnBases multiplies each width by the factor; scaledColumns multiplies the bases again
    // when its flag is set and returns them untouched when it is not.
    const std::vector<int> bases = columnBases({15, 30, 150}, 2.0);
    QCOMPARE(bases, (std::vector<int>{30, 60, 300}));
    QCOMPARE(scaledColumns(bases, 1.5, true), (std::vector<int>{45, 90, 450}));
    QCOMPARE(scaledColumns(bases, 1.5, false), bases);
    // Always from the bases: scaling up and back gives the bases again.
    QCOMPARE(scaledColumns(bases, 1.0, true), bases);
}

void TestElasticGeometry::sizeLimits_data()
{
    QTest::addColumn<TrackSettings>("settings");
    QTest::addColumn<bool>("rescaledOnce");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QSize>("minTrack");
    QTest::addColumn<QSize>("maxTrack");
    QTest::addColumn<QPoint>("maxPos");

    // On a 1000 by 800 screen, negative settings are percentages and positive ones pixels: -50 of
    // 1000 gives 500, -80 gives 800, and -10 vertically gives 80 of 800, while 200 and 700 pass
    // through. All-zero settings, or any settings before the first rescaling, report no change.
    TrackSettings halfWidth;
    halfWidth.minimumTrackWidth = -50;
    QTest::newRow("minimum width -50 on 1000 pixels") << halfWidth << true << true << QSize(500, 0) << QSize(0, 0)
                                                      << QPoint(0, 0);
    QTest::newRow("nothing before the first rescaling")
        << halfWidth << false << false << QSize(0, 0) << QSize(0, 0) << QPoint(0, 0);
    QTest::newRow("all zero leaves the platform's answer")
        << TrackSettings() << true << false << QSize(0, 0) << QSize(0, 0) << QPoint(0, 0);

    TrackSettings position;
    position.maximizedPosX = 10;
    QTest::newRow("maximized left 10, top left to the platform")
        << position << true << true << QSize(0, 0) << QSize(0, 0) << QPoint(10, 0);

    TrackSettings mixed;
    mixed.maximizedPosY = -10;
    mixed.minimumTrackHeight = 200;
    mixed.maximumTrackWidth = -80;
    mixed.maximumTrackHeight = 700;
    QTest::newRow("pixels and percentages") << mixed << true << true << QSize(0, 200) << QSize(800, 700)
                                            << QPoint(0, 80);
}

void TestElasticGeometry::sizeLimits()
{
    QFETCH(TrackSettings, settings);
    QFETCH(bool, rescaledOnce);
    QFETCH(bool, changed);
    QFETCH(QSize, minTrack);
    QFETCH(QSize, maxTrack);
    QFETCH(QPoint, maxPos);
    const SizeLimits limits = elastic::sizeLimits(settings, QSize(1000, 800), rescaledOnce);
    QCOMPARE(limits.changed, changed);
    QCOMPARE(QSize(limits.minTrackWidth, limits.minTrackHeight), minTrack);
    QCOMPARE(QSize(limits.maxTrackWidth, limits.maxTrackHeight), maxTrack);
    QCOMPARE(QPoint(limits.maxPosX, limits.maxPosY), maxPos);
}

void TestElasticGeometry::frameMargins_data()
{
    QTest::addColumn<QMargins>("margins");
    QTest::addColumn<QSize>("inner");
    QTest::addColumn<bool>("plausible");

    // Refused rows have a negative margin, or margins on one axis larger than the inner size: 1 +
    // 954 against 644 wide, 40 + 30 against 60 high. 8 + 8 against 120 and 30 + 8 against 60 pass,
    // as do zero margins on a zero size.
    QTest::newRow("title bar and borders") << QMargins(1, 20, 1, 1) << QSize(1597, 1203) << true;
    QTest::newRow("no frame (yet)") << QMargins() << QSize(1597, 1203) << true;
    QTest::newRow("no frame, no size yet") << QMargins() << QSize(0, 0) << true;
    QTest::newRow("thick frame on a small window") << QMargins(8, 30, 8, 8) << QSize(120, 60) << true;
    // The frame of the window's first size around its new, larger inner
    // rectangle.
    QTest::newRow("old frame around a grown window") << QMargins(0, 0, -996, -604) << QSize(1597, 1203) << false;
    QTest::newRow("one border below zero") << QMargins(-4, 20, 1, 1) << QSize(1597, 1203) << false;
    // The frame of a larger size around a shrunken window.
    QTest::newRow("old frame around a shrunken window") << QMargins(1, 20, 954, 744) << QSize(644, 460) << false;
    QTest::newRow("frame taller than the window") << QMargins(1, 40, 1, 30) << QSize(300, 60) << false;
}

void TestElasticGeometry::frameMargins()
{
    QFETCH(QMargins, margins);
    QFETCH(QSize, inner);
    QFETCH(bool, plausible);
    QCOMPARE(plausibleFrameMargins(margins, inner), plausible);
}

void TestElasticGeometry::proportionalMaximum_data()
{
    QTest::addColumn<QSize>("design");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("expected");

    // The design proportion is kept, and the axis that reaches the screen first leads: 400 by 600
    // grows by 771/600 = 1.285 to 514 by 771. The leading side ends 5 or 6 pixels short of the
    // screen, and a zero design side gives an empty size.
    QTest::newRow("same proportion as the screen") << QSize(644, 485) << QSize(1288, 970) << QSize(1282, 965);
    QTest::newRow("tall window: the height leads") << QSize(400, 600) << QSize(1032, 776) << QSize(514, 771);
    QTest::newRow("wide window: the width leads") << QSize(800, 300) << QSize(1032, 776) << QSize(1026, 385);
    QTest::newRow("no design size") << QSize(0, 485) << QSize(1032, 776) << QSize();
}

void TestElasticGeometry::proportionalMaximum()
{
    QFETCH(QSize, design);
    QFETCH(QSize, screen);
    QFETCH(QSize, expected);
    QCOMPARE(elastic::proportionalMaximum(design, screen), expected);
}

void TestElasticGeometry::proportionalDrag_data()
{
    QTest::addColumn<QSize>("now");
    QTest::addColumn<QSize>("expected");

    // All from 600 by 400.
    QTest::newRow("growing, width more") << QSize(700, 420) << QSize(700, 467);
    QTest::newRow("growing, height more") << QSize(610, 500) << QSize(750, 500);
    QTest::newRow("shrinking, height more") << QSize(590, 300) << QSize(450, 300);
    QTest::newRow("shrinking, width more") << QSize(450, 390) << QSize(450, 300);
    QTest::newRow("equal changes") << QSize(650, 450) << QSize(650, 450);
    QTest::newRow("wider and lower by as much") << QSize(620, 380) << QSize(570, 380);
}

void TestElasticGeometry::proportionalDrag()
{
    QFETCH(QSize, now);
    QFETCH(QSize, expected);
    QCOMPARE(proportionalDragSize(QSize(600, 400), now), expected);
}

// The rectangle is scaled, not centred afresh: 145 x 2 = 290, one below the 291 that startBounds
// gives on the same doubled screen.
void TestElasticGeometry::displayChangeDoublesBounds()
{
    // From a maximized area of 1032 by 776 to 2064 by 1552.
    QCOMPARE(displayChangeBounds(QRect(194, 145, 644, 485), 2064.0 / 1032, 1552.0 / 776),
             QRect(388, 290, 1288, 970));
}

void TestElasticGeometry::orderOfControls()
{
    const std::vector<OrderItem> items = {
        {Align::None, 5, 5},     // 0
        {Align::Client, 0, 30},  // 1
        {Align::Bottom, 0, 420}, // 2
        {Align::Top, 0, 30},     // 3
        {Align::Top, 0, 0},      // 4
        {Align::Right, 600, 0},  // 5
        {Align::Left, 0, 0},     // 6
        {Align::Bottom, 0, 400}, // 7
        {Align::Right, 500, 0},  // 8
        {Align::None, 1, 1},     // 9
        {Align::Top, 0, 30},     // 10: same key as 3, found later, goes first
    };
    // Top items come first by rising third value, the later of equal keys first; then Bottom 2
    // before 7, higher third value first; Left 6; Right 5 before 8, higher second value first;
    // Client 1; and None 0 and 9 last.
    const std::vector<int> expected = {4, 10, 3, 2, 7, 6, 5, 8, 1, 0, 9};
    QCOMPARE(orderControls(items), expected);
}

void TestElasticGeometry::alignedControlsFillTheirParent()
{
    // Tool panel on top, status panel at the bottom, notebook in between;
    // scaled heights that do not add up exactly any more.
    const std::vector<AlignItem> items = {
        {Align::Top, QRect(0, 0, 1032, 50)},
        {Align::Bottom, QRect(0, 707, 1032, 32)},
        {Align::Client, QRect(0, 50, 1032, 656)},
        {Align::None, QRect(7, 8, 9, 10)},
    };
    // The parent is 738 high, so the bottom panel moves from 707 to 738 - 32 = 706 and keeps its
    // height, the client fills 50 to 706, and the unaligned control stays put.
    const std::vector<QRect> bounds = alignControls(QRect(0, 0, 1032, 738), items);
    QCOMPARE(bounds[0], QRect(0, 0, 1032, 50));
    QCOMPARE(bounds[1], QRect(0, 706, 1032, 32));
    QCOMPARE(bounds[2], QRect(0, 50, 1032, 656));
    QCOMPARE(bounds[3], QRect(7, 8, 9, 10));

    const std::vector<AlignItem> sides = {
        {Align::Left, QRect(0, 0, 33, 19)},
        {Align::Right, QRect(300, 0, 100, 19)},
        {Align::Client, QRect()},
    };
    // In a parent at 1, 1 that is 400 wide, the left control moves to x = 1, the right to 1 + 400
    // - 100 = 301, and the client takes 34 to 301, width 267; all get the parent's height of 19.
    const std::vector<QRect> row = alignControls(QRect(1, 1, 400, 19), sides);
    QCOMPARE(row[0], QRect(1, 1, 33, 19));
    QCOMPARE(row[1], QRect(301, 1, 100, 19));
    QCOMPARE(row[2], QRect(34, 1, 267, 19));
}

void TestElasticGeometry::backgroundTilesCoverTheClient_data()
{
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QSize>("picture");

    // Includes a picture larger than the client, which must still give a tile at 0, 0.
    QTest::newRow("few tiles") << QSize(100, 60) << QSize(32, 32);
    QTest::newRow("more tiles than pixels in the picture") << QSize(400, 300) << QSize(10, 8);
    QTest::newRow("picture one pixel wide") << QSize(50, 20) << QSize(1, 20);
    QTest::newRow("picture larger than the client") << QSize(50, 20) << QSize(80, 80);
}

void TestElasticGeometry::backgroundTilesCoverTheClient()
{
    QFETCH(QSize, client);
    QFETCH(QSize, picture);
    const std::vector<QPoint> tiles = tilePositions(client, picture);
    QVERIFY(!tiles.empty());
    QCOMPARE(tiles.front(), QPoint(0, 0));
    // Only the distinct x and y starts matter for coverage, so starts are gathered per axis.
    std::set<int> columns;
    std::set<int> rows;
    for (const QPoint &tile : tiles) {
        columns.insert(tile.x());
        rows.insert(tile.y());
    }
    // Every pixel column and row of the client lies in some tile, and
    // neighbouring tiles overlap by one pixel.
    for (int x = 0; x < client.width(); ++x) {
        // upper_bound finds the first start past x, so the one before it is the last tile starting
        // at or before x; x is covered if it lies within that tile's width.
        auto it = columns.upper_bound(x);
        QVERIFY2(it != columns.begin() && x < *std::prev(it) + picture.width(), qPrintable(QString::number(x)));
    }
    for (int y = 0; y < client.height(); ++y) {
        auto it = rows.upper_bound(y);
        QVERIFY2(it != rows.begin() && y < *std::prev(it) + picture.height(), qPrintable(QString::number(y)));
    }
    // The second column starts at width - 1, for example 31 for a 32-wide picture; a one-pixel
    // picture is not checked, since width - 1 would be 0.
    if (columns.size() > 1 && picture.width() > 1)
        QCOMPARE(*std::next(columns.begin()), picture.width() - 1);
    // A picture of zero width gives no tiles.
    QVERIFY(tilePositions(client, QSize(0, 10)).empty());
}


// Runs every private slot without creating any application object.
QTEST_APPLESS_MAIN(TestElasticGeometry)
#include "tst_elasticgeometry.moc"
