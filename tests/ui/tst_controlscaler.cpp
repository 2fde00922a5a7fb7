// The control scaler on windows that are never shown: which controls it
// manages and in what order, bounds and fonts from the base values under
// each switch, grid columns, hiding and showing, font sizes.

#include "ui/elastic/controlscaler.h"
#include "ui/shared/designfonts.h"

#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QtTest>

namespace {

// Gives a test widget the object name the scaler goes by and its base bounds. The align property
// is set only when an alignment is passed, so a widget made without one carries no such property.
// The widget is returned so the call can sit inside a cast at creation.
QWidget *named(QWidget *widget, const char *name, const QRect &bounds, const char *align = nullptr)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(bounds);
    if (align)
        widget->setProperty(ControlScaler::AlignProperty, QString::fromLatin1(align));
    return widget;
}

// Builds a table view whose model has four rows and one column per entry of widths. Each column
// gets its width before the view's own bounds are set. The model is parented to the view, so it is
// deleted with it.
QTableView *grid(QWidget *parent, const char *name, const QRect &bounds, const QList<int> &widths)
{
    auto *view = new QTableView(parent);
    view->setModel(new QStandardItemModel(4, int(widths.size()), view));
    view->verticalHeader()->hide();
    view->horizontalHeader()->setMinimumSectionSize(1);
    // No scroll bar between the frame and the cells.
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int column = 0; column < widths.size(); ++column)
        view->setColumnWidth(column, widths[column]);
    named(view, name, bounds);
    return view;
}

} // namespace

// Each slot builds its own top-level widget and a fresh ControlScaler on the stack, so no scaler
// state carries from one test to the next.
class TestControlScaler : public QObject
{
    Q_OBJECT

private slots:
    void managedControlsInLayoutOrder();
    void rescale_data();
    void rescale();
    void gridColumns_data();
    void gridColumns();
    void hiddenControlsKeepTheirOwnVisibility();
    void fontSizes_data();
    void fontSizes();
};

void TestControlScaler::managedControlsInLayoutOrder()
{
    QWidget client;
    client.resize(400, 300);
    QWidget *free = named(new QWidget(&client), "Free", QRect(5, 5, 10, 10));
    QWidget *bottom = named(new QWidget(&client), "Bottom", QRect(0, 280, 400, 20), "Bottom");
    QWidget *top2 = named(new QWidget(&client), "Top2", QRect(0, 20, 400, 20), "Top");
    QWidget *top1 = named(new QWidget(&client), "Top1", QRect(0, 0, 400, 20), "Top");
    new QWidget(&client); // unnamed: not managed, but searched
    named(new QWidget(&client), "qt_part", QRect(0, 0, 1, 1));
    auto *notebook = static_cast<QTabWidget *>(named(new QTabWidget(&client), "Notebook", QRect(0, 40, 400, 200)));
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("Page1")); // placed by its notebook
    notebook->addTab(page, QStringLiteral("Page"));
    QWidget *onPage = named(new QWidget(page), "OnPage", QRect(2, 2, 30, 30));
    auto *bar = static_cast<QToolBar *>(named(new QToolBar(&client), "Bar", QRect(0, 250, 400, 25)));
    named(new QWidget(bar), "InBar", QRect(0, 0, 20, 20)); // placed by its tool bar

    ControlScaler scaler;
    scaler.collect(&client);
    // Top-aligned controls come first, top1 before top2 although top1 was created later, then the
    // bottom-aligned one, then the rest in creation order. The control on the notebook's page
    // comes right after the notebook. The unnamed widget, qt_part, the page itself and the tool
    // bar's child are left out.
    QCOMPARE(scaler.controls(), (QList<QWidget *>{top1, top2, bottom, free, notebook, onPage, bar}));
    QCOMPARE(scaler.controlNamed(QStringLiteral("OnPage")), onPage);
    QVERIFY(!scaler.controlNamed(QStringLiteral("Page1")));
    QVERIFY(scaler.manages(free));
    QVERIFY(!scaler.manages(page));

    // Collected once: a control added later is not managed.
    named(new QWidget(&client), "Later", QRect(1, 1, 1, 1));
    scaler.collect(&client);
    // Still the seven of the first collect: the second call added neither Later nor any duplicate.
    QCOMPARE(scaler.count(), 7);
}

void TestControlScaler::rescale_data()
{
    // horizontal, vertical and fonts are the three switches of ScalingOptions. client is the new
    // client size, given against the base 400 by 300, and fontFactor is the font ratio given with
    // it. bounds and fontPixels are what the panel must end with.
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<bool>("fonts");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<double>("fontFactor");
    QTest::addColumn<QRect>("bounds");
    QTest::addColumn<int>("fontPixels");

    // A panel at 40, 30, 100 by 50 with a 12-pixel (9 point) font, on a
    // base client of 400 by 300.
    QTest::newRow("same size") << true << true << true << QSize(400, 300) << 1.0 << QRect(40, 30, 100, 50) << 12;
    // Both ratios are 2: 40, 30, 100, 50 become 80, 60, 200, 100, and the 12-pixel font becomes 24
    // pixels.
    QTest::newRow("twice the size") << true << true << true << QSize(800, 600) << 2.0 << QRect(80, 60, 200, 100)
                                    << 24;
    // Only the width grows, by 600 / 400 = 1.5: x 40 becomes 60 and width 100 becomes 150. y and
    // height stay because the client's height is unchanged. A font factor of 1 keeps 12 pixels.
    QTest::newRow("wider only") << true << true << true << QSize(600, 300) << 1.0 << QRect(60, 30, 150, 50) << 12;
    // With vertical off, y 30 and height 50 stay although the client doubles in height; the font
    // still doubles.
    QTest::newRow("not vertical") << true << false << true << QSize(800, 600) << 2.0 << QRect(80, 30, 200, 50)
                                  << 24;
    // With horizontal off, x 40 and width 100 stay while y and height double.
    QTest::newRow("not horizontal") << false << true << true << QSize(800, 600) << 2.0 << QRect(40, 60, 100, 100)
                                    << 24;
    // With fonts off the bounds still double, but the font keeps its base 12 pixels whatever the
    // font factor.
    QTest::newRow("fonts kept") << true << true << false << QSize(800, 600) << 2.0 << QRect(80, 60, 200, 100) << 12;
    // 9 x 1.5 = 13.5 rounds half down to 13 points, 17 pixels.
    QTest::newRow("half down") << true << true << true << QSize(600, 450) << 1.5 << QRect(60, 45, 150, 75) << 17;
}

void TestControlScaler::rescale()
{
    QFETCH(bool, horizontal);
    QFETCH(bool, vertical);
    QFETCH(bool, fonts);
    QFETCH(QSize, client);
    QFETCH(double, fontFactor);
    QFETCH(QRect, bounds);
    QFETCH(int, fontPixels);

    QWidget window;
    window.resize(400, 300);
    QWidget *panel = named(new QWidget(&window), "Panel", QRect(40, 30, 100, 50));
    // Set before takeBases, so the 12-pixel font becomes part of the panel's base values.
    panel->setFont(pixelFont(QStringLiteral("Arial"), 12));
    ControlScaler scaler;
    scaler.collect(&window);
    // Takes the collected controls' current bounds and fonts as the bases that every later rescale
    // works from. It must follow collect and the panel's set-up.
    scaler.takeBases(elastic::ScreenRatios{}, true);
    ScalingOptions options;
    options.horizontal = horizontal;
    options.vertical = vertical;
    options.fonts = fonts;
    // Twice, as every rescaling starts from the bases.
    for (int pass = 0; pass < 2; ++pass) {
        // The second size is the base client, matching the window's 400 by 300.
        scaler.rescale(options, {client, QSize(400, 300), fontFactor, 1.0});
        QCOMPARE(panel->geometry(), bounds);
        QCOMPARE(panel->font().pixelSize(), fontPixels);
    }
}

void TestControlScaler::gridColumns_data()
{
    QTest::addColumn<QList<int>>("widths");
    // An entry of -1 in scaled asks for the width derived from the factor computed in the test. A
    // non-negative entry is the exact width expected after rescaling, here 64 kept for both
    // columns.
    QTest::addColumn<QList<int>>("scaled");

    // Twice as wide: the inner width (frame left out) doubles plus the frame.
    QTest::newRow("set up") << QList<int>{30, 60, 100} << QList<int>{-1, -1, -1};
    QTest::newRow("never set up: two of 64") << QList<int>{64, 64} << QList<int>{64, 64};
}

void TestControlScaler::gridColumns()
{
    QFETCH(QList<int>, widths);
    QFETCH(QList<int>, scaled);

    QWidget window;
    window.resize(400, 300);
    QTableView *view = grid(&window, "Grid", QRect(10, 10, 200, 100), widths);
    ControlScaler scaler;
    scaler.collect(&window);
    scaler.takeBases(elastic::ScreenRatios{}, true);
    // Only the client width doubles, from 400 to 800, so under the default options the view's
    // width of 200 becomes 400.
    scaler.rescale(ScalingOptions{}, {QSize(800, 300), QSize(400, 300), 1.0, 1.0});
    QCOMPARE(view->width(), 400);
    const int frame = 2 * view->frameWidth();
    // If frameWidth were 1, frame is 2 and the factor is 398 / 198, about 2.0101. Column 30 then
    // gives 60.30, so 60; column 60 gives 120.61, so 121; column 100 gives 201.01, so 201.
    const double factor = double(400 - frame) / (200 - frame);
    for (int column = 0; column < widths.size(); ++column) {
        const int expected = scaled[column] >= 0 ? scaled[column] : int(std::nearbyint(widths[column] * factor));
        QCOMPARE(view->columnWidth(column), expected);
    }

    // A column added by the program: the next rescaling takes new bases.
    static_cast<QStandardItemModel *>(view->model())->insertColumn(int(widths.size()));
    view->setColumnWidth(int(widths.size()), 20);
    scaler.rescale(ScalingOptions{}, {QSize(800, 300), QSize(400, 300), 1.0, 1.0});
    // The grid's record comes first, and its column count now includes the column the model
    // gained.
    QCOMPARE(scaler.records()[0].ColumnCount, int(widths.size()) + 1);
}

void TestControlScaler::hiddenControlsKeepTheirOwnVisibility()
{
    QWidget window;
    QWidget *shown = named(new QWidget(&window), "Shown", QRect(0, 0, 10, 10));
    QWidget *hidden = named(new QWidget(&window), "Hidden", QRect(0, 20, 10, 10));
    auto *holder = named(new QWidget(&window), "Holder", QRect(0, 40, 50, 50));
    QWidget *inner = named(new QWidget(holder), "Inner", QRect(0, 0, 10, 10));
    hidden->hide();
    window.show(); // offscreen
    ControlScaler scaler;
    scaler.collect(&window);
    // One entry per control: Shown, Hidden, Holder, Inner. Hidden was hidden before the window was
    // shown.
    QCOMPARE(scaler.visibility(), (std::vector<bool>{true, false, true, true}));

    // hide() saves each control's visibility and hides the controls.
    scaler.hide(&window);
    QVERIFY(scaler.hidden());
    QVERIFY(!shown->isVisible());
    QVERIFY(!inner->isHidden()); // hidden with its parent, not on its own
    // While hidden, the visibility to be given back is the one saved.
    QCOMPARE(scaler.visibility(), (std::vector<bool>{true, false, true, true}));
    scaler.hide(&window); // a second hide keeps what the first saved
    // show() gives back the saved visibility: Hidden stays hidden as it was before, while the
    // others are visible again.
    scaler.show(&window);
    QVERIFY(shown->isVisible());
    QVERIFY(hidden->isHidden());
    QVERIFY(inner->isVisible());

    // A vector shorter than the control count sets only the first entries: Shown becomes hidden
    // and Hidden becomes shown. Holder, past the end of the vector, keeps its visibility.
    scaler.setVisibility({false, true});
    QVERIFY(shown->isHidden());
    QVERIFY(hidden->isVisible());
    QVERIFY(holder->isVisible());
}

void TestControlScaler::fontSizes_data()
{
    // size is what fontSize reports for the font. pixels and points are what withFontSize(font,
    // newSize) must give, where -1 means the font is not sized in that unit.
    QTest::addColumn<QFont>("font");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("newSize");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<int>("points");

    // The numbers fit 4/3 pixels per point. 13 pixels times 3/4 is 9.75, reported as 10; 20 points
    // times 4/3 is 26.67, so 27 pixels. A pixel font stays sized in pixels.
    QTest::newRow("pixels") << pixelFont(QStringLiteral("Arial"), 13) << 10 << 20 << 27 << -1;
    QTest::newRow("points") << pointFont(QStringLiteral("Arial"), 8) << 8 << 12 << -1 << 12;
    // A new size of 0 gives the smallest size, 1, in the font's own unit.
    QTest::newRow("size 0 keeps the smallest") << pointFont(QStringLiteral("Arial"), 8) << 8 << 0 << -1 << 1;
    QTest::newRow("pixels, size 0") << pixelFont(QStringLiteral("Arial"), 13) << 10 << 0 << 1 << -1;
}

void TestControlScaler::fontSizes()
{
    QFETCH(QFont, font);
    QFETCH(int, size);
    QFETCH(int, newSize);
    QFETCH(int, pixels);
    QFETCH(int, points);

    QCOMPARE(ControlScaler::fontSize(font), size);
    const QFont sized = ControlScaler::withFontSize(font, newSize);
    QCOMPARE(sized.pixelSize(), pixels);
    QCOMPARE(sized.pointSize(), points);
    QCOMPARE(sized.family(), font.family());
}

QTEST_MAIN(TestControlScaler)
#include "tst_controlscaler.moc"
