// The elastic form on small windows of the main window's kinds of controls,
// offscreen, on two screens: a 1024 by 768 one (maximized area 1032 by 776,
// the design screen) and one twice that size. Start-up bounds, controls,
// fonts and grids after rescaling, when rescaling happens (settled size
// changes, drags, maximize and restore), size limits and proportions, the
// hidden-and-shown controls, the window font, the saved placement and a
// change of screen.

#include "ui/elastic/elastfrm.h"
#include "ui/shared/designfonts.h"
#include "engine/shared/rounding.h"

#include "offscreenscreens.h"
#include "windowfixture.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

#include <cmath>

namespace {

using windowfixture::nearest;
using windowfixture::screenNamed;

// Labels and grids all take this family; only their pixel sizes differ, so the scaled sizes the
// tests compare follow from the design sizes alone.
const QString kArial = QStringLiteral("Arial");

// Makes a child QFrame drawn as a panel at the given design bounds. The object name matters:
// managedControls shows that a control without one is not managed.
QFrame *panel(QWidget *parent, const char *name, const QRect &bounds)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFrameShape(QFrame::Panel);
    frame->setGeometry(bounds);
    return frame;
}

// Makes a named label in an 11-pixel Arial font at its design bounds. On the design screen 11
// pixels is 8 points at 96 dots per inch, the size startUp and mainWindowClientArea scale from.
QLabel *label(QWidget *parent, const char *name, const QString &text, const QRect &bounds)
{
    auto *result = new QLabel(text, parent);
    result->setObjectName(QString::fromLatin1(name));
    result->setFont(pixelFont(kArial, 11, true));
    result->setGeometry(bounds);
    return result;
}

// Makes a named grid with its own model of rows by columns in a 9-pixel Arial font. The model is
// parented to the view and is deleted with it. Both headers get a minimum section size of 1, so
// small set or scaled widths and heights such as the 14-pixel rows are kept as given.
QTableView *grid(QWidget *parent, const char *name, const QRect &bounds, int rows, int columns)
{
    auto *view = new QTableView(parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setModel(new QStandardItemModel(rows, columns, view));
    view->setFont(pixelFont(kArial, 9));
    view->verticalHeader()->setMinimumSectionSize(1);
    view->horizontalHeader()->setMinimumSectionSize(1);
    view->setGeometry(bounds);
    return view;
}

// The main window's kinds of controls at the main window's design places,
// in a window of 644 by 485 designed for the 1032 by 776 screen.
class TestForm : public QWidget
{
public:
    // With extraControl the form gets one more named label, AddedLabel. This changes the set of
    // named controls that a saved placement was written for.
    explicit TestForm(bool extraControl = false)
    {
        setObjectName(QStringLiteral("TestForm"));
        // 13 pixels is 10 points at 96 dots per inch. That is the window font that the font checks
        // scale: 10 points times a factor, rounded, then turned back into pixels.
        setFont(pixelFont(QStringLiteral("System"), 13));
        // Asks the component to centre the window on its screen. startUp and
        // placementIgnoredForOtherControls check the centred frame.
        setProperty(TElasticForm::PositionProperty, QStringLiteral("ScreenCenter"));

        // The tool panel (0 to 30), the notebook (30 to 450) and the status panel (450 to 481)
        // stack to the 481-pixel client height set by the resize at the end.
        toolPanel = panel(this, "ToolPanel", QRect(0, 0, 640, 30));
        speedButton = new QToolButton(toolPanel);
        speedButton->setObjectName(QStringLiteral("SpeedButton1"));
        speedButton->setGeometry(8, 3, 25, 25);
        accLabel = label(toolPanel, "AccDisplayLabel", QString(), QRect(184, 8, 70, 15));
        // Left without an object name on purpose. It is the unnamed control that managedControls
        // expects the component to skip.
        unnamed = new QFrame(toolPanel);
        unnamed->setGeometry(600, 2, 20, 20);

        // The tab bar gets its own font. startUp expects it to scale like the labels: 11 pixels on
        // the design screen and 21 on the double one.
        notebook = new QTabWidget(this);
        notebook->setObjectName(QStringLiteral("TabbedNotebook1"));
        notebook->setGeometry(0, 30, 640, 420);
        notebook->tabBar()->setFont(pixelFont(QStringLiteral("MS Sans Serif"), 11));
        // The pages are created without a parent; addTab reparents them into the notebook. The
        // pages are not managed, but the controls placed on them are.
        auto *page1 = new QWidget;
        auto *page2 = new QWidget;
        notebook->addTab(page1, QStringLiteral("Organism Identification"));
        notebook->addTab(page2, QStringLiteral("Results File"));

        panel3 = panel(page1, "Panel3", QRect(8, 4, 185, 54));
        title = label(panel3, "TestResultsLabel", QStringLiteral("TEST RESULTS"), QRect(2, 4, 181, 15));
        octCodeEdit = new QLineEdit(panel3);
        octCodeEdit->setObjectName(QStringLiteral("OctCodeEdit"));
        octCodeEdit->setFont(pixelFont(QStringLiteral("Courier New"), 11));
        octCodeEdit->setGeometry(81, 29, 65, 14);
        // Its three column widths and 14-pixel rows are the design values that startUp and
        // gridColumnCountChange scale by the ratio of the grid's inner sizes.
        testsGrid = grid(page1, "TestsGrid", QRect(8, 60, 185, 290), 20, 3);
        testsGrid->horizontalHeader()->hide();
        testsGrid->verticalHeader()->hide();
        testsGrid->verticalHeader()->setDefaultSectionSize(14);
        testsGrid->setColumnWidth(0, 15);
        testsGrid->setColumnWidth(1, 30);
        testsGrid->setColumnWidth(2, 150);
        // The text is wider than the 60 pixels given. labelsGrowButNeverShrink expects the label
        // to widen to its size hint.
        notesLabel = label(page1, "NotesLabel", QStringLiteral("A note far longer than its place"),
                           QRect(200, 8, 60, 15));

        // The fixed 98-pixel row-header width and 15-pixel column-header height are meant to scale
        // with the grid. startUp checks that the header height ends up equal to the scaled row
        // height.
        idGrid = grid(page2, "IdTableGrid", QRect(8, 8, 414, 272), 15, 5);
        idGrid->horizontalHeader()->setFont(pixelFont(kArial, 9));
        idGrid->verticalHeader()->setFont(pixelFont(kArial, 9));
        idGrid->verticalHeader()->setFixedWidth(98);
        idGrid->horizontalHeader()->setFixedHeight(15);
        idGrid->verticalHeader()->setDefaultSectionSize(15);
        for (int column = 0; column < 5; ++column)
            idGrid->setColumnWidth(column, 63);
        // Its two 64-pixel columns are expected to stay 64 after start-up scaling, unlike the
        // other grids' columns.
        plainGrid = grid(page2, "PlainGrid", QRect(430, 8, 180, 100), 3, 2);
        plainGrid->verticalHeader()->hide();
        plainGrid->setColumnWidth(0, 64);
        plainGrid->setColumnWidth(1, 64);
        // Its numbers column sizes itself to its font until scaled.
        reviewGrid = grid(page2, "ReviewGrid", QRect(430, 120, 180, 150), 3, 2);
        // The header of this grid is left visible and unfixed, so its width comes from its font
        // until the component scales it.
        reviewGrid->setColumnWidth(0, 40);
        reviewGrid->setColumnWidth(1, 50);
        // This font is set in points rather than pixels, so startUp compares the button's
        // pointSize: 8, doubled to 16.
        clearButton = new QPushButton(QStringLiteral("&Clear"), page2);
        clearButton->setObjectName(QStringLiteral("ClearButton"));
        clearButton->setFont(pointFont(QStringLiteral("MS Sans Serif"), 8));
        clearButton->setGeometry(280, 300, 75, 25);

        // A framed label: labelsGrowButNeverShrink expects it to keep its scaled bounds whatever
        // its text.
        statusPanel = label(this, "StatusPanel", QStringLiteral("crvle.cvr"), QRect(0, 450, 640, 31));
        statusPanel->setFrameShape(QFrame::Panel);
        if (extraControl)
            label(this, "AddedLabel", QStringLiteral("new"), QRect(300, 455, 40, 15));
        // 640 by 481 is the client area that the controls above fill.
        resize(640, 481);
    }

    // Public so each test can reach the controls directly. All are owned by the form through their
    // Qt parents.
    QFrame *toolPanel;
    QToolButton *speedButton;
    QLabel *accLabel;
    QFrame *unnamed;
    QTabWidget *notebook;
    QFrame *panel3;
    QLabel *title;
    QLineEdit *octCodeEdit;
    QTableView *testsGrid;
    QLabel *notesLabel;
    QTableView *idGrid;
    QTableView *plainGrid;
    QTableView *reviewGrid;
    QPushButton *clearButton;
    QLabel *statusPanel;
};

// Design values as the main window's, with the client size that a 644 by
// 485 window has on this platform.
TElasticForm *makeElastic(QWidget *window, QSize designClient)
{
    // The window owns the component. creationErrors shows that only a window may own one, and only
    // one at a time.
    auto *elastic = new TElasticForm(window);
    elastic->setObjectName(QStringLiteral("ElasticForm1"));
    // 1032 by 776 is the design screen's available area, which initTestCase checks, so on that
    // screen the screen ratio is 1.
    elastic->setDesignScreenWidth(1032);
    elastic->setDesignScreenHeight(776);
    elastic->setDesignPixelsPerInch(96);
    elastic->setDesignFormWidth(644);
    elastic->setDesignFormHeight(485);
    // The client size is passed in: initTestCase measures it for TestForm, and
    // mainWindowClientArea passes 636 by 439 itself.
    elastic->setDesignFormClientWidth(designClient.width());
    elastic->setDesignFormClientHeight(designClient.height());
    elastic->setDesignFormLeft(195);
    elastic->setDesignFormTop(152);
    // FontWarning defaults to true, as publishedDefaults shows. Every window made here turns it
    // off.
    elastic->setFontWarning(false);
    return elastic;
}

// A font set in points has no pixel size (pixelSize gives -1). The button is therefore compared by
// pointSize instead.
int pixels(const QWidget *widget)
{
    return widget->font().pixelSize();
}

} // namespace

// QtTest runs each private slot as a test, in declaration order. A slot ending in _data supplies
// the rows for the slot of the same name. initTestCase runs once before all tests, cleanup after
// each.
class TestElasticForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void creationErrors();
    void publishedDefaults();
    void managedControls();
    void startUp_data();
    void startUp();
    void labelsGrowButNeverShrink();
    void sizeChanges_data();
    void sizeChanges();
    void dragRescalesOnceAtItsEnd();
    void maximizeAndRestore();
    void restoringAWindowThatOpenedMaximized_data();
    void restoringAWindowThatOpenedMaximized();
    void showRescaleOffUntilACommand_data();
    void showRescaleOffUntilACommand();
    void keepingProportions();
    void sizeLimits_data();
    void sizeLimits();
    void hiddenControlsComeBackAsTheyWere();
    void windowFontFollowsTheComponent();
    void gridColumnCountChange();
    void notElastic();
    void activeControlGetsTheFocus();
    void mainWindowClientArea();
    void backgroundImage();
    void placementReopensWhereLeft();
    void placementReopensMaximized();
    void placementIgnoredForOtherControls();
    void placementOffByDefault();
    void screenChange();

private:
    // Shows `window` on the named screen and waits for its start-up.
    void showOn(QWidget *window, const char *screen, bool maximized = false);
    // The client size that a 644 by 485 outer window has on this platform, measured in
    // initTestCase.
    QSize m_designClient;
    // Distances from the window frame to its client on each side; used to turn outer sizes into
    // inner ones and back.
    QMargins m_frame;
    // Holds the placement files for the run. QTemporaryDir removes the folder and its files when
    // the test object is destroyed.
    QTemporaryDir m_dir;
};

void TestElasticForm::initTestCase()
{
    // QStandardPaths test mode redirects the standard locations to test folders.
    // placementOffByDefault can then clear and inspect AppConfigLocation without touching a user's
    // settings.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(screenNamed("design"));
    QVERIFY(screenNamed("double"));
    // makeElastic's design screen values assume this available area.
    QCOMPARE(screenNamed("design")->availableGeometry().size(), QSize(1032, 776));

    // The frame this platform puts around a window.
    QWidget probe;
    // A plain window is shown and its frame geometry compared with its client geometry to learn
    // the platform's frame margins.
    probe.move(100, 100);
    probe.resize(300, 200);
    probe.show();
    QVERIFY(QTest::qWaitForWindowExposed(&probe));
    const QRect frame = probe.frameGeometry();
    const QRect inner = probe.geometry();
    // QRect's right() and bottom() are inclusive, but both rectangles share that convention, so
    // the differences are exact margins.
    m_frame = QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                       frame.bottom() - inner.bottom());
    // For example, with a 2-pixel frame on every side this gives 640 by 481.
    m_designClient = QSize(644 - m_frame.left() - m_frame.right(), 485 - m_frame.top() - m_frame.bottom());
}

void TestElasticForm::cleanup()
{
    // Closes any top-level window a test left open, such as a form made with new, so the next test
    // starts with none on screen.
    for (QWidget *window : QApplication::topLevelWidgets())
        window->close();
}

void TestElasticForm::showOn(QWidget *window, const char *screen, bool maximized)
{
    // On failure, QVERIFY returns only from this helper; the failure is still recorded against the
    // running test.
    QVERIFY(windowfixture::showOn(window, screenNamed(screen), maximized));
}

// Covers three cases: an owner that is a control rather than a window, an owner that is no widget
// or is null, and a second component on the same window.
void TestElasticForm::creationErrors()
{
    TestForm form;
    try {
        // If construction does not throw, the QFAIL after it ends the test.
        TElasticForm child(form.toolPanel);
        QFAIL("a control is not a window");
    } catch (const ElasticFormError &error) {
        QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Owner of TElasticForm component must be a form"));
    }
    QObject plain;
    QVERIFY_THROWS_EXCEPTION(ElasticFormError, TElasticForm{&plain});
    QVERIFY_THROWS_EXCEPTION(ElasticFormError, TElasticForm{nullptr});

    auto *first = new TElasticForm(&form);
    try {
        TElasticForm second(&form);
        QFAIL("a second component on the window");
    } catch (const ElasticFormError &error) {
        QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("A TElasticForm component already exists in TestForm"));
    }
    // The failed second construction leaves exactly the first component as a child of the form.
    QCOMPARE(form.findChildren<TElasticForm *>().size(), 1);
    delete first;
    // Once the first is deleted, the window accepts a new one. It is parented to the form and goes
    // with it.
    new TElasticForm(&form); // the window may have one again
}

void TestElasticForm::publishedDefaults()
{
    TestForm form;
    TElasticForm elastic(&form);
    const QList<QPair<const char *, QVariant>> defaults = {
        {"ElasticHorizontal", true},      {"ElasticVertical", true},       {"ElasticFont", true},
        {"MaximizedPosX", 0},             {"MaximizedPosY", 0},            {"MinimumTrackWidth", 0},
        {"MinimumTrackHeight", 0},        {"MaximumTrackWidth", 0},        {"MaximumTrackHeight", 0},
        {"MaintainProportions", false},   {"DBGridSelfResize", false},     {"ElFrmIniFile", QString()},
        {"Version", 601.0f},              {"GridColumnWidthResize", true}, {"GridRowHeightResize", true},
        {"GridFontResize", true},         {"FontWarning", true},           {"LookForExtraFonts", true},
        {"ResolutionIndependence", true}, {"EFActiveControl", QString()},
    };
    // Each published property is read by name through the meta-object. QVERIFY2 names the property
    // that differs.
    for (const auto &[name, value] : defaults)
        QVERIFY2(elastic.property(name) == value, name);
    QCOMPARE(elastic.Font(), form.font());
    QCOMPARE(elastic.BkGrndImage(), nullptr);

    // The write is accepted, yet Version still reads 601.
    QVERIFY(elastic.setProperty("Version", 2.5f));
    QCOMPARE(elastic.Version(), 601.0f);
}

void TestElasticForm::managedControls()
{
    TestForm form;
    // Alignment is given through this dynamic property. The aligned controls lead the managed list
    // in top, bottom, client order.
    form.toolPanel->setProperty(TElasticForm::AlignProperty, QStringLiteral("Top"));
    form.statusPanel->setProperty(TElasticForm::AlignProperty, QStringLiteral("Bottom"));
    form.notebook->setProperty(TElasticForm::AlignProperty, QStringLiteral("Client"));
    TElasticForm *elastic = makeElastic(&form, m_designClient);
    showOn(&form, "design");

    QStringList names;
    for (QWidget *control : elastic->managedControls())
        names << control->objectName();
    // Aligned controls first (top, bottom, client), then the rest in the
    // order they were found; pages, unnamed controls and the parts of Qt's
    // own widgets are not managed, but what lies on a page is.
    const QStringList expected = {
        "ToolPanel",   "StatusPanel", "TabbedNotebook1", "SpeedButton1", "AccDisplayLabel",
        "Panel3",      "TestResultsLabel", "OctCodeEdit", "TestsGrid",  "NotesLabel",
        "IdTableGrid", "PlainGrid",   "ReviewGrid", "ClearButton",
    };
    QCOMPARE(names, expected);
    // One record is kept per managed control, in the same order as managedControls().
    // gridColumnCountChange relies on this to find a grid's record by index.
    QCOMPARE(int(elastic->records().size()), expected.size());
}

void TestElasticForm::startUp_data()
{
    QTest::addColumn<QByteArray>("screen");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<int>("windowPixels");
    QTest::addColumn<int>("labelPixels");
    QTest::addColumn<int>("gridPixels");
    QTest::addColumn<int>("buttonPoints");

    // Sizes 10, 8, 7 and 8 points; doubled: 20, 16, 14, 16.
    QTest::newRow("design screen") << QByteArray("design") << 1.0 << 13 << 11 << 9 << 8;
    QTest::newRow("screen twice as large") << QByteArray("double") << 2.0 << 27 << 21 << 19 << 16;
}

void TestElasticForm::startUp()
{
    QFETCH(QByteArray, screen);
    QFETCH(double, ratio);
    QFETCH(int, windowPixels);
    QFETCH(int, labelPixels);
    QFETCH(int, gridPixels);
    QFETCH(int, buttonPoints);

    TestForm form;
    TElasticForm *elastic = makeElastic(&form, m_designClient);
    // Set up before the show so the rescaling done at start-up is counted.
    QSignalSpy afterResize(elastic, &TElasticForm::OnAfterResize);
    // Read before the show, while the header still sizes itself to its font, so the scaled width
    // can be compared with it.
    const int numbersWidth = form.reviewGrid->verticalHeader()->sizeHint().width();
    showOn(&form, screen.constData());

    // Centred on its screen at the screen's proportion.
    const QRect available = screenNamed(screen.constData())->availableGeometry();
    // The outer size is the design size times the screen ratio. On the double screen that is 1288
    // by 970.
    const QSize outer(nearest(644 * ratio), nearest(485 * ratio));
    // Integer centring: on the design screen (1032 − 644) / 2 = 194 and (776 − 485) / 2 = 145; on
    // the double screen 388 and 291.
    const QPoint start((available.width() - outer.width()) / 2, (available.height() - outer.height()) / 2);
    QCOMPARE(form.frameGeometry(), QRect(available.topLeft() + start, outer));
    QCOMPARE(elastic->baseClientSize(), QSize(nearest(m_designClient.width() * ratio),
                                              nearest(m_designClient.height() * ratio)));
    QVERIFY(afterResize.count() >= 1);
    // The signal's first argument is the component that emitted it.
    QCOMPARE(afterResize.last().at(0).value<QObject *>(), elastic);

    // Each control at its design place times the screen ratio and the
    // client's share of the base client.
    const double fx = double(form.width()) / elastic->baseClientSize().width();
    const double fy = double(form.height()) / elastic->baseClientSize().height();
    auto scaled = [&](const QRect &design) {
        const QRect base(nearest(design.x() * ratio), nearest(design.y() * ratio), nearest(design.width() * ratio),
                         nearest(design.height() * ratio));
        return QRect(nearest(base.x() * fx), nearest(base.y() * fy), nearest(fx * base.width()),
                     nearest(fy * base.height()));
    };
    QCOMPARE(form.panel3->geometry(), scaled(QRect(8, 4, 185, 54)));
    QCOMPARE(form.testsGrid->geometry(), scaled(QRect(8, 60, 185, 290)));
    QCOMPARE(form.idGrid->geometry(), scaled(QRect(8, 8, 414, 272)));
    QCOMPARE(form.clearButton->geometry(), scaled(QRect(280, 300, 75, 25)));
    QCOMPARE(form.statusPanel->geometry(), scaled(QRect(0, 450, 640, 31)));

    // Fonts: the window's and each control's, the notebook's tab font, the
    // grid's headers with the grid.
    QCOMPARE(pixels(&form), windowPixels);
    QCOMPARE(elastic->Font().pixelSize(), windowPixels);
    QCOMPARE(pixels(form.title), labelPixels);
    QCOMPARE(pixels(form.octCodeEdit), labelPixels);
    QCOMPARE(pixels(form.notebook->tabBar()), labelPixels);
    QCOMPARE(pixels(form.testsGrid), gridPixels);
    QCOMPARE(pixels(form.idGrid->horizontalHeader()), gridPixels);
    QCOMPARE(pixels(form.idGrid->verticalHeader()), gridPixels);
    QCOMPARE(form.clearButton->font().pointSize(), buttonPoints);

    // Grids: columns by the ratio of inner widths, rows by that of inner
    // heights; a fixed column and row with them; a grid whose two columns
    // were never set up keeps them.
    const int frame = 2 * form.testsGrid->frameWidth();
    const double columnFactor = double(form.testsGrid->width() - frame) / (nearest(185 * ratio) - frame);
    // On the double screen column 2 starts from 300 and is then multiplied by the inner-width
    // factor.
    QCOMPARE(form.testsGrid->columnWidth(2), nearest(nearest(150 * ratio) * columnFactor));
    QCOMPARE(form.testsGrid->columnWidth(0), nearest(nearest(15 * ratio) * columnFactor));
    const double rowFactor = double(form.testsGrid->height() - frame) / (nearest(290 * ratio) - frame);
    QCOMPARE(form.testsGrid->verticalHeader()->defaultSectionSize(), nearest(nearest(14 * ratio) * rowFactor));
    const int idRow = form.idGrid->verticalHeader()->defaultSectionSize();
    // Allowed to be one pixel off 15 times the ratio, since row height and header height come from
    // different design values (15 and 15, but through different header sizes).
    QVERIFY(std::abs(idRow - 15 * ratio) <= 1);
    QCOMPARE(form.idGrid->horizontalHeader()->height(), idRow);
    QVERIFY(std::abs(form.idGrid->verticalHeader()->width() - 98 * ratio) <= 1);
    QCOMPARE(form.plainGrid->columnWidth(0), 64);
    QCOMPARE(form.plainGrid->columnWidth(1), 64);
    // A numbers column that sized itself is scaled like any fixed column.
    const QHeaderView *numbers = form.reviewGrid->verticalHeader();
    // Equal minimum and maximum widths mean the numbers column has been fixed at its scaled width.
    // That width may differ by up to 2 pixels from the self-sized width times the ratio.
    QCOMPARE(numbers->minimumWidth(), numbers->maximumWidth());
    QVERIFY2(std::abs(numbers->width() - numbersWidth * ratio) <= 2, qPrintable(QString::number(numbers->width())));
}

void TestElasticForm::labelsGrowButNeverShrink()
{
    TestForm form;
    TElasticForm *elastic = makeElastic(&form, m_designClient);
    showOn(&form, "design");
    // The component only needs to exist here; the test looks at the labels.
    Q_UNUSED(elastic);

    // A text longer than the label's place: it grows from its left edge.
    QCOMPARE(form.notesLabel->pos(), QPoint(200, 8));
    QCOMPARE(form.notesLabel->width(), form.notesLabel->sizeHint().width());
    QVERIFY(form.notesLabel->width() > 60);
    // An empty one keeps its scaled bounds.
    QCOMPARE(form.accLabel->geometry(), QRect(184, 8, 70, 15));
    // A label with a frame is a panel: it keeps its bounds whatever its text.
    form.statusPanel->setText(QString(200, QLatin1Char('W')));
    // 20 pixels wider is past the 5 pixels that sizeChanges shows do not rescale. The QTRY waits
    // for the rescaling to reach the panel.
    form.resize(form.width() + 20, form.height());
    // The framed label's width follows the window (640 times the new client width over the design
    // client), not its long text.
    QTRY_COMPARE(form.statusPanel->width(), nearest(640.0 * form.width() / m_designClient.width()));
}

void TestElasticForm::sizeChanges_data()
{
    QTest::addColumn<QSize>("change");
    QTest::addColumn<bool>("rescales");

    // Changes of 4 or 5 pixels in both directions do not rescale, while 6 pixels in one direction
    // does, so the threshold lies between 5 and 6 pixels.
    QTest::newRow("4 pixels each way") << QSize(4, 4) << false;
    QTest::newRow("5 pixels each way") << QSize(5, 5) << false;
    QTest::newRow("6 pixels wider") << QSize(6, 0) << true;
    QTest::newRow("6 pixels lower") << QSize(0, -6) << true;
    QTest::newRow("twice the size") << QSize(640, 481) << true;
}

void TestElasticForm::sizeChanges()
{
    QFETCH(QSize, change);
    QFETCH(bool, rescales);

    TestForm form;
    TElasticForm *elastic = makeElastic(&form, m_designClient);
    showOn(&form, "design");
    // Counting rescalings separates a rescaling from a mere move of controls by the window system.
    const int before = elastic->rescaleCount();
    const QRect panelBefore = form.panel3->geometry();

    const QSize size = form.size() + change;
    form.resize(size);
    QTRY_COMPARE(form.size(), size);
    // Waits until the window has settled before asserting, so a late rescaling would still be
    // counted in rows expected not to rescale.
    QVERIFY(windowfixture::waitUntilSettled(&form));
    if (rescales)
        QTRY_VERIFY(elastic->rescaleCount() > before);
    // Checked in both cases: rows that should not rescale must also leave the count unchanged.
    QCOMPARE(elastic->rescaleCount() > before, rescales);
    if (!rescales) {
        QCOMPARE(form.panel3->geometry(), panelBefore);
        return;
    }
    // On the design screen the base client is the design client, so the factors are the new client
    // over the design client. If the size is exactly twice a 640 by 481 client, panel3 becomes
    // (16, 8, 370, 108).
    const double fx = double(size.width()) / m_designClient.width();
    const double fy = double(size.height()) / m_designClient.height();
    QCOMPARE(form.panel3->geometry(),
             QRect(nearest(8 * fx), nearest(4 * fy), nearest(185 * fx), nearest(54 * fy)));
    // The font value is the smaller of the two outer-to-base ratios.
    const double factor = std::min(double(form.frameGeometry().width()) / m_designClient.width(),
                                   double(form.frameGeometry().height()) / m_designClient.height());
    QCOMPARE(elastic->fontFactor(), factor);
    // The window's 10 points times the factor are rounded to whole points, then turned into
    // pixels. A factor of 2 gives 20 points, or 27 pixels.
    QCOMPARE(pixels(&form), nearest(nearest(10 * factor) * 96.0 / 72));
}

void TestElasticForm::dragRescalesOnceAtItsEnd()
{
    TestForm form;
    TElasticForm *elastic = makeElastic(&form, m_designClient);
    showOn(&form, "design");
    const int before = elastic->rescaleCount();
    const QRect panelBefore = form.panel3->geometry();

    // The platform reports the user's frame drag as spontaneous size
    // changes; nothing is rescaled until they stop.
    QWindow *handle = form.windowHandle();
    for (int step = 1; step <= 4; ++step) {
        // Each step grows the window by 40 by 30 from its current size. All four steps must leave
        // the controls and the rescale count as they were.
        const QSize target(form.width() + 40, form.height() + 30);
        handle->resize(target);
        QTRY_COMPARE(form.size(), target);
        QVERIFY(elastic->isDragging());
        QCOMPARE(elastic->rescaleCount(), before);
        QCOMPARE(form.panel3->geometry(), panelBefore);
    }
    // When the size changes stop, the drag ends and exactly one rescaling follows.
    QTRY_VERIFY(!elastic->isDragging());
    QCOMPARE(elastic->rescaleCount(), before + 1);
    QVERIFY(form.panel3->width() > panelBefore.width());

    // A drag of 4 pixels still rescales once at its end.
    const int afterBigDrag = elastic->rescaleCount();
    // Unlike a programmatic 4-pixel change in sizeChanges, a 4-pixel drag still rescales once when
    // it ends.
    handle->resize(form.width() + 4, form.height() + 4);
    QTRY_COMPARE(elastic->rescaleCount(), afterBigDrag + 1);
    QVERIFY(!elastic->isDragging());
}

void TestElasticForm::maximizeAndRestore()
{
    TestForm form;
    TElasticForm *elastic = makeElastic(&form, m_designClient);
    showOn(&form, "design");
    const QRect normal = form.frameGeometry();
    const QRect panelNormal = form.panel3->geometry();
    const QRect gridNormal = form.testsGrid->geometry();

    form.showMaximized();
    QVERIFY(form.isMaximized());
    QTRY_COMPARE(form.frameGeometry().size(), QSize(1032, 776));
    QVERIFY(windowfixture::waitUntilSettled(&form));
    // 10 x the smaller of 1032 / 640 and 776 / 481.
    QCOMPARE(elastic->Font().pixelSize(), nearest(16 * 96.0 / 72));
    QVERIFY(form.panel3->width() > panelNormal.width() * 3 / 2);
    QVERIFY(form.panel3->isVisible());
    // After the maximized rescaling the component is no longer size-locked.
    QVERIFY(!elastic->sizeLocked());

    form.showNormal();
    QTRY_COMPARE(form.frameGeometry(), normal);
    QVERIFY(windowfixture::waitUntilSettled(&form));
    // Every rescaling starts from the base values: back where they were.
    QCOMPARE(form.panel3->geometry(), panelNormal);
    QCOMPARE(form.testsGrid->geometry(), gridNormal);
    QCOMPARE(pixels(&form), 13);
    QCOMPARE(pixels(form.testsGrid), 9);
    QCOMPARE(form.testsGrid->columnWidth(2), 150);
    QVERIFY(form.toolPanel->isVisible());
}

void TestElasticForm::restoringAWindowThatOpenedMaximized_data()
{
    QTest::addColumn<QByteArray>("screen");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<int>("windowPixels");

    QTest::newRow("design screen") << QByteArray("design") << 1.0 << 13;
    QTest::newRow("screen twice as large") << QByteArray("double") << 2.0 << 27;
}

void TestElasticForm::restoringAWindowThatOpenedMaximized()
{
    QFETCH(QByteArray, screen);
    QFETCH(double, ratio);
    QFETCH(int, windowPixels);

    TestForm form;
    TElasticForm *elastic = makeElastic(&form, m_designClient);
    // The third argument opens the window maximized, so the normal-state bounds were never shown
    // before the first restore.
    showOn(&form, screen.constData(), true);
    QVERIFY(form.isMaximized());

    // Restored, it takes the place and size it would have opened at in the
    // normal state: the design's share of the screen, centred, with the
    // controls and fonts of that size; not its unscaled design size.
    const QRect available = screenNamed(screen.constData())->availableGeometry();
    // The same centred size as at start-up: 644 by 485 times the screen ratio, for example 1288 by
    // 970 on the double screen.
    const QSize outer(nearest(644 * ratio), nearest(485 * ratio));
    const QRect expected(available.topLeft()
                             + QPoint((available.width() - outer.width()) / 2, (available.height() - outer.height()) / 2),
                         outer);
    // Run twice so that a restore after a second maximize is checked to land in the same place.
    for (int cycle = 0; cycle < 2; ++cycle) {
        form.showNormal();
        QTRY_COMPARE(form.frameGeometry(), expected);
        QVERIFY(windowfixture::waitUntilSettled(&form));
        QCOMPARE(pixels(&form), windowPixels);
        // The restored factor should be 1 give or take the rounding of the outer sizes; the value
        // is printed on failure.
        QVERIFY2(std::abs(elastic->fontFactor() - 1.0) < 0.02, qPrintable(QString::number(elastic->fontFactor())));
        const double fx = double(form.width()) / elastic->baseClientSize().width();
        QCOMPARE(form.panel3->width(), nearest(nearest(185 * ratio) * fx));
        QVERIFY(form.panel3->isVisible());

        // Maximized again and restored, it comes back to the same place.
        form.showMaximized();
        QVERIFY(form.isMaximized());
        QTRY_COMPARE(form.frameGeometry(), available);
        QVERIFY(windowfixture::waitUntilSettled(&form));
    }
}

void TestElasticForm::showRescaleOffUntilACommand_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<bool>("stillOff");

    // With the pointer over the window a show does not rescale, until the
    // window is maximized, moved or sized; restoring, minimizing and closing
    // leave it so.
    QTest::newRow("maximize") << QByteArray("maximize") << false;
    QTest::newRow("frame drag") << QByteArray("drag") << false;
    QTest::newRow("title bar drag") << QByteArray("move") << false;
    QTest::newRow("restore") << QByteArray("restore") << true;
    QTest::newRow("minimize") << QByteArray("minimize") << true;
    QTest::newRow("close") << QByteArray("close") << true;
}

void TestElasticForm::showRescaleOffUntilACommand()
{
    QFETCH(QByteArray, command);
    QFETCH(bool, stillOff);

    TestForm form;
    TElasticForm *elastic = makeElastic(&form, m_designClient);
    // Only the restore row opens maximized, so that there is something to restore.
    showOn(&form, "design", command == "restore");
    // The pointer is made to enter the window at (20, 20) in its own coordinates, which is what
    // sets the show-rescale-off mark.
    QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), form.mapToGlobal(QPointF(20, 20)));
    QApplication::sendEvent(&form, &enter);
    QVERIFY(elastic->showRescaleOff());

    // Each waits for what the command brings: the new size or position,
    // then the end of the drag or of the state change.
    QWindow *handle = form.windowHandle();
    // Each branch waits for the change its command brings before the settle wait below.
    if (command == "maximize") {
        form.showMaximized();
        QTRY_COMPARE(form.frameGeometry().size(), QSize(1032, 776));
    } else if (command == "drag") {
        const QSize target(form.width() + 40, form.height() + 30);
        handle->resize(target);
        QTRY_COMPARE(form.size(), target);
    } else if (command == "move") {
        const QPoint target = handle->position() + QPoint(30, 20);
        handle->setPosition(target);
        QTRY_COMPARE(form.geometry().topLeft(), target);
    } else if (command == "restore") {
        form.showNormal();
        QTRY_VERIFY(form.frameGeometry().width() < 1032);
    } else if (command == "minimize") {
        // Minimizing and closing have no size or position to wait for; the settle wait covers
        // them.
        form.showMinimized();
    } else if (command == "close") {
        form.close();
    }
    QVERIFY(windowfixture::waitUntilSettled(&form));
    QCOMPARE(elastic->showRescaleOff(), stillOff);
    // A minimized or closed window is not shown again here, so there is no next show to check.
    if (command == "minimize" || command == "close")
        return;

    // What the mark is for: the next show rescales only without it.
    const int before = elastic->rescaleCount();
    // A hide and show pair is the next show. It rescales only if the mark was cleared by the
    // command.
    form.hide();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(elastic->rescaleCount() > before, !stillOff);
}

void TestElasticForm::keepingProportions()
{
    TestForm form;
    TElasticForm *elastic = makeElastic(&form, m_designClient);
    elastic->setMaintainProportions(true);
    showOn(&form, "design");

    // The largest window of the design's proportion on 1032 by 776:
    // 644 / 1032 < 485 / 776, so the height leads: 771, and 771 x 644 / 485.
    QCOMPARE(elastic->MaximumTrackWidth(), 1024);
    QCOMPARE(elastic->MaximumTrackHeight(), 771);
    // The window's maximum size is the track size less the frame on each side.
    QCOMPARE(form.maximumSize(), QSize(1024 - m_frame.left() - m_frame.right(), 771 - m_frame.top() - m_frame.bottom()));

    const QSize frame(m_frame.left() + m_frame.right(), m_frame.top() + m_frame.bottom());
    // The size is set in inner terms so the outer frame is exactly 600 by 400.
    form.resize(QSize(600, 400) - frame);
    QTRY_COMPARE(form.frameGeometry().size(), QSize(600, 400));
    QVERIFY(windowfixture::waitUntilSettled(&form));
    const QPoint topLeft = form.frameGeometry().topLeft();

    // A drag from 600 by 400 to 700 by 420: growing, the width more.
    form.windowHandle()->resize(QSize(700, 420) - frame);
    QTRY_COMPARE(form.frameGeometry(), QRect(topLeft, QSize(700, 467)));
    QVERIFY(windowfixture::waitUntilSettled(&form));
}

void TestElasticForm::sizeLimits_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<int>("value");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QSize>("maximum");

    // QWIDGETSIZE_MAX marks a side with no maximum.
    const int none = QWIDGETSIZE_MAX;
    // On 1032 by 776; the window's limits are those of its inner size.
    QTest::newRow("minimum width -50") << QByteArray("MinimumTrackWidth") << -50 << QSize(516, 0) << QSize(none, none);
    QTest::newRow("minimum height 300") << QByteArray("MinimumTrackHeight") << 300 << QSize(0, 300)
                                        << QSize(none, none);
    QTest::newRow("maximum width -80") << QByteArray("MaximumTrackWidth") << -80 << QSize(0, 0)
                                       << QSize(826, none);
    QTest::newRow("maximum height 600") << QByteArray("MaximumTrackHeight") << 600 << QSize(0, 0)
                                        << QSize(none, 600);
}

void TestElasticForm::sizeLimits()
{
    QFETCH(QByteArray, property);
    QFETCH(int, value);
    QFETCH(QSize, minimum);
    QFETCH(QSize, maximum);

    TestForm form;
    TElasticForm *elastic = makeElastic(&form, m_designClient);
    // The limit is set before the show; setProperty returns true because the property exists and
    // is written.
    QVERIFY(elastic->setProperty(property.constData(), value));
    showOn(&form, "design");
    const int frameWidth = m_frame.left() + m_frame.right();
    const int frameHeight = m_frame.top() + m_frame.bottom();
    // Converts expected outer limits to inner ones by taking off the frame. A side left at its
    // no-limit value (0 for minimum, QWIDGETSIZE_MAX for maximum) is kept as it is.
    auto inner = [&](const QSize &outer, int zero) {
        return QSize(outer.width() == zero ? zero : outer.width() - frameWidth,
                     outer.height() == zero ? zero : outer.height() - frameHeight);
    };
    QCOMPARE(form.minimumSize(), inner(minimum, 0));
    QCOMPARE(form.maximumSize(), inner(maximum, QWIDGETSIZE_MAX));

    // Back to 0: the window's own limits again.
    QVERIFY(elastic->setProperty(property.constData(), 0));
    QCOMPARE(form.minimumSize(), QSize(0, 0));
    QCOMPARE(form.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

void TestElasticForm::hiddenControlsComeBackAsTheyWere()
{
    TestForm form;
    TElasticForm *elastic = makeElastic(&form, m_designClient);
    showOn(&form, "design");
    // Hidden by the program before the component hides anything; the test checks that this state
    // is kept.
    form.statusPanel->hide();

    elastic->HideControls();
    QVERIFY(!form.toolPanel->isVisible());
    QVERIFY(!form.notebook->isVisible());
    // Controls on the notebook's pages are hidden with their notebook, not
    // one by one.
    QVERIFY(!form.panel3->isHidden());

    elastic->ShowControls();
    QVERIFY(form.toolPanel->isVisible());
    QVERIFY(form.notebook->isVisible());
    QVERIFY(form.panel3->isVisible());
    // ShowControls shows only what it hid, so the panel the program hid stays hidden.
    QVERIFY(!form.statusPanel->isVisible());

    // A rescaling does not bring back what the program hid.
    const int before = elastic->rescaleCount();
    // 50 pixels each way is enough to rescale; the rescaling must not show the hidden panel
    // either.
    form.resize(form.width() + 50, form.height() + 50);
    QTRY_VERIFY(elastic->rescaleCount() > before);
    QVERIFY(windowfixture::waitUntilSettled(&form));
    QVERIFY(!form.statusPanel->isVisible());
    QVERIFY(form.toolPanel->isVisible());
}

void TestElasticForm::windowFontFollowsTheComponent()
{
    TestForm form;
    TElasticForm *elastic = makeElastic(&form, m_designClient);
    showOn(&form, "design");
    QCOMPARE(pixels(&form), 13);

    // Assigning the component's font assigns the window's.
    elastic->setFont(pixelFont(QStringLiteral("System"), 16));
    QCOMPARE(pixels(&form), 16);

    // A font set on the window directly is put back at the next event the
    // component handles.
    form.setFont(pixelFont(QStringLiteral("System"), 30));
    // A 2-pixel change is below the rescale threshold, but the component still handles the resize
    // event. It puts its 16-pixel font back; this is checked straight after the call, without
    // waiting.
    form.resize(form.width() + 2, form.height());
    QCOMPARE(pixels(&form), 16);
}

void TestElasticForm::gridColumnCountChange()
{
    TestForm form;
    TElasticForm *elastic = makeElastic(&form, m_designClient);
    showOn(&form, "design");

    // The program adds a column and sets the widths it wants.
    auto *model = static_cast<QStandardItemModel *>(form.testsGrid->model());
    model->insertColumn(3);
    form.testsGrid->setColumnWidth(3, 40);
    const int before = elastic->rescaleCount();
    // Only the width doubles, so the rows keep their height while the columns are rescaled.
    form.resize(2 * form.width(), form.height());
    QTRY_VERIFY(elastic->rescaleCount() > before);
    QVERIFY(windowfixture::waitUntilSettled(&form));
    const int frame = 2 * form.testsGrid->frameWidth();
    // The grid's record is found by its index in managedControls(), which has the same order as
    // records().
    const TFrame &record = elastic->records()[size_t(elastic->managedControls().indexOf(form.testsGrid))];
    // The record now counts the column the program added.
    QCOMPARE(record.ColumnCount, 4);
    // On the design screen the base inner width is 185 less the frame. The new column is scaled
    // from the 40 pixels the program set, just as column 2 is scaled from 150.
    const double columnFactor = double(form.testsGrid->width() - frame) / (185 - frame);
    QCOMPARE(form.testsGrid->columnWidth(3), nearest(40 * columnFactor));
    QCOMPARE(form.testsGrid->columnWidth(2), nearest(150 * columnFactor));
}

void TestElasticForm::notElastic()
{
    TestForm form;
    TElasticForm *elastic = makeElastic(&form, m_designClient);
    elastic->setElasticVertical(false);
    elastic->setElasticFont(false);
    showOn(&form, "design");

    const int before = elastic->rescaleCount();
    // With only horizontal elasticity left, doubling the window from its base client gives a
    // factor of 2 across and 1 down. panel3 goes from x 8 and width 185 to 16 and 370, while y 4
    // and height 54 stay.
    form.resize(2 * form.width(), 2 * form.height());
    QTRY_VERIFY(elastic->rescaleCount() > before);
    QVERIFY(windowfixture::waitUntilSettled(&form));
    QCOMPARE(form.panel3->geometry(), QRect(16, 4, 370, 54));
    QCOMPARE(form.testsGrid->verticalHeader()->defaultSectionSize(), 14);
    QCOMPARE(pixels(&form), 13);
    QCOMPARE(pixels(form.title), 11);
}

void TestElasticForm::activeControlGetsTheFocus()
{
    TestForm form;
    TElasticForm *elastic = makeElastic(&form, m_designClient);
    // The control is named by its object name before the show and gets the focus when the window
    // opens.
    elastic->setEFActiveControl(QStringLiteral("OctCodeEdit"));
    showOn(&form, "design");
    QCOMPARE(form.focusWidget(), form.octCodeEdit);

    // The focus stays where it was through a rescaling that hides the
    // controls, and minimizing names the control that had it.
    form.testsGrid->setFocus();
    // Maximizing rescales while the focus is on the tests grid; the focus is expected to stay
    // there.
    form.showMaximized();
    QTRY_COMPARE(form.frameGeometry().size(), QSize(1032, 776));
    QVERIFY(windowfixture::waitUntilSettled(&form));
    QCOMPARE(form.focusWidget(), form.testsGrid);
    form.showMinimized();
    // Minimizing stores the object name of the control that had the focus.
    QTRY_COMPARE(elastic->EFActiveControl(), QStringLiteral("TestsGrid"));
}

void TestElasticForm::mainWindowClientArea()
{
    QMainWindow window;
    window.setObjectName(QStringLiteral("Form1"));
    // The window font is 10 points, as in TestForm, so the font factor below acts on the same
    // size.
    window.setFont(pixelFont(QStringLiteral("System"), 13));
    window.menuBar()->addMenu(QStringLiteral("&File"));
    auto *client = new QWidget;
    client->setObjectName(QStringLiteral("ClientArea"));
    window.setCentralWidget(client);
    QFrame *toolPanel = panel(client, "ToolPanel", QRect(0, 0, 636, 30));
    QLabel *title = label(client, "IdTitlePanel", QStringLiteral("IDENTIFICATION TABLE"), QRect(200, 34, 426, 30));
    title->setFrameShape(QFrame::Panel);
    // The client area is 636 by 439 below the menu bar, so the outer height adds the menu bar's
    // height.
    window.resize(636, 439 + window.menuBar()->sizeHint().height());

    // The client size is given directly here; initTestCase's measurement applies only to TestForm.
    TElasticForm *elastic = makeElastic(&window, QSize(636, 439));
    // Read before the show so the menu bar's font can be compared after the maximized rescaling.
    const QFont menuFont = window.menuBar()->font();
    showOn(&window, "design", true);

    // The client area below the menu bar is the window's client.
    QCOMPARE(elastic->managedControls(), (QList<QWidget *>{toolPanel, title}));
    QCOMPARE(toolPanel->width(), client->width());
    // Maximized on the design screen: 10 x the smaller of 1032 / 636 and
    // 776 / 439 gives 16; the menu bar keeps its font.
    QCOMPARE(elastic->Font().pixelSize(), nearest(16 * 96.0 / 72));
    QCOMPARE(pixels(&window), elastic->Font().pixelSize());
    QCOMPARE(window.menuBar()->font().pixelSize(), menuFont.pixelSize());
    // The title's 8 points times the font factor are rounded with rounding::halfDown, then turned
    // into pixels.
    QCOMPARE(pixels(title), nearest(rounding::halfDown(8 * elastic->fontFactor()) * 96.0 / 72));
}

void TestElasticForm::backgroundImage()
{
    QWidget window;
    window.setObjectName(QStringLiteral("Backdrop"));
    window.resize(300, 200);
    auto *image = new QLabel(&window);
    image->setObjectName(QStringLiteral("Image1"));
    // A small solid tile, so any point of the window showing it reads red.
    QPixmap tile(7, 5);
    tile.fill(Qt::red);
    image->setPixmap(tile);
    auto *elastic = new TElasticForm(&window);
    elastic->setBkGrndImage(image);
    // Once it is the background image, the picture label itself is hidden.
    QVERIFY(image->isHidden());
    showOn(&window, "design");

    const QImage shot = window.grab().toImage();
    // The two opposite corners and the centre all read red, so the picture covers the whole
    // window.
    for (const QPoint &point : {QPoint(0, 0), QPoint(shot.width() - 1, shot.height() - 1),
                                QPoint(shot.width() / 2, shot.height() / 2)})
        QCOMPARE(shot.pixelColor(point), QColor(Qt::red));

    // An empty picture leaves the window's own background.
    image->setPixmap(QPixmap());
    window.update();
    QVERIFY(window.grab().toImage().pixelColor(5, 5) != QColor(Qt::red));
}

void TestElasticForm::placementReopensWhereLeft()
{
    const QString store = m_dir.filePath(QStringLiteral("where.ini"));
    QRect left;
    {
        TestForm form;
        TElasticForm *elastic = makeElastic(&form, m_designClient);
        elastic->setElFrmIniFile(store);
        showOn(&form, "design");
        // The client geometry is set so that the frame comes out exactly at 100, 120, 700 by 500.
        form.setGeometry(QRect(100, 120, 700, 500).marginsRemoved(m_frame));
        QTRY_COMPARE(form.frameGeometry(), QRect(100, 120, 700, 500));
        QVERIFY(windowfixture::waitUntilSettled(&form));
        // Hidden just before closing, to show that the visibility of each control is saved too.
        form.clearButton->hide();
        left = form.frameGeometry();
        form.close();
    }
    QSettings saved(store, QSettings::IniFormat);
    // The left edge is stored as a share of the screen's width: 100 / 1032.
    QCOMPARE(saved.value(QStringLiteral("TestForm/Left")).toDouble(), 100.0 / 1032);
    // State 0 is stored for a window that was left in the normal state.
    QCOMPARE(saved.value(QStringLiteral("TestForm/Window State")).toInt(), 0);

    TestForm again;
    TElasticForm *elastic = makeElastic(&again, m_designClient);
    elastic->setElFrmIniFile(store);
    showOn(&again, "design");
    QCOMPARE(again.frameGeometry(), left);
    QVERIFY(again.clearButton->isHidden());
    // The other controls come back shown; only the control hidden before closing stays hidden.
    QVERIFY(!again.octCodeEdit->isHidden());
}

void TestElasticForm::placementReopensMaximized()
{
    const QString store = m_dir.filePath(QStringLiteral("maximized.ini"));
    const QRect normal(100, 120, 700, 500);
    {
        TestForm form;
        TElasticForm *elastic = makeElastic(&form, m_designClient);
        elastic->setElFrmIniFile(store);
        showOn(&form, "design");
        form.setGeometry(normal.marginsRemoved(m_frame));
        QTRY_COMPARE(form.frameGeometry(), normal);
        QVERIFY(windowfixture::waitUntilSettled(&form));
        // Maximized after being placed, so the normal bounds and the maximized state are both
        // saved.
        form.showMaximized();
        QTRY_COMPARE(form.frameGeometry().size(), QSize(1032, 776));
        QVERIFY(windowfixture::waitUntilSettled(&form));
        form.close();
    }
    QSettings saved(store, QSettings::IniFormat);
    // State 2 is stored for a window that was maximized.
    QCOMPARE(saved.value(QStringLiteral("TestForm/Window State")).toInt(), 2);
    QCOMPARE(saved.value(QStringLiteral("TestForm/MaxTrackWidth")).toInt(), 0);
    // The normal right edge is left plus width: 100 + 700 = 800.
    QCOMPARE(saved.value(QStringLiteral("TestForm/wp NormPosRight")).toInt(), 800);

    TestForm again;
    TElasticForm *elastic = makeElastic(&again, m_designClient);
    elastic->setElFrmIniFile(store);
    showOn(&again, "design");
    QVERIFY(again.isMaximized());
    QCOMPARE(again.frameGeometry().size(), QSize(1032, 776));
    // Reopening maximized rescales the controls: panel3 ends up wider than one and a half times
    // its 185 design pixels.
    QVERIFY(again.panel3->width() > 185 * 3 / 2);

    again.showNormal();
    // Restoring goes back to the saved normal bounds, and panel3 is scaled from its design width
    // for that client.
    QTRY_COMPARE(again.frameGeometry(), normal);
    QVERIFY(windowfixture::waitUntilSettled(&again));
    QCOMPARE(again.panel3->width(), nearest(185.0 * again.width() / m_designClient.width()));
}

void TestElasticForm::placementIgnoredForOtherControls()
{
    const QString store = m_dir.filePath(QStringLiteral("other.ini"));
    {
        TestForm form;
        TElasticForm *elastic = makeElastic(&form, m_designClient);
        elastic->setElFrmIniFile(store);
        showOn(&form, "design");
        form.setGeometry(QRect(100, 120, 700, 500).marginsRemoved(m_frame));
        QTRY_COMPARE(form.frameGeometry(), QRect(100, 120, 700, 500));
        QVERIFY(windowfixture::waitUntilSettled(&form));
        form.clearButton->hide();
        form.close();
    }
    // A named control was added since: the saved section does not fit.
    TestForm changed(true);
    TElasticForm *elastic = makeElastic(&changed, m_designClient);
    elastic->setElFrmIniFile(store);
    showOn(&changed, "design");
    // Opens at the centred start-up place: (1032 − 644) / 2 = 194 and (776 − 485) / 2 = 145.
    QCOMPARE(changed.frameGeometry(), QRect(194, 145, 644, 485));
    // The button hidden before saving is shown again, since no saved visibility was applied.
    QVERIFY(!changed.clearButton->isHidden());
}

void TestElasticForm::placementOffByDefault()
{
    // Nothing is written anywhere while ElFrmIniFile is empty.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // The test-mode folder is emptied first, so anything found afterwards was written by this
    // window.
    QDir(folder).removeRecursively();
    {
        TestForm form;
        makeElastic(&form, m_designClient);
        showOn(&form, "design");
        form.resize(700, 500);
        QTRY_COMPARE(form.size(), QSize(700, 500));
        form.close();
    }
    // The folder may be absent or present, but it must hold nothing.
    QVERIFY(!QDir(folder).exists() || QDir(folder).isEmpty());
}

void TestElasticForm::screenChange()
{
    TestForm form;
    TElasticForm *elastic = makeElastic(&form, m_designClient);
    showOn(&form, "design");
    const QRect before = form.frameGeometry();
    const int fontBefore = elastic->Font().pixelSize();

    // Onto the screen twice as large: the window's bounds double from the
    // screen's corner and the controls and fonts follow.
    form.move(screenNamed("double")->availableGeometry().topLeft() + before.topLeft());
    // On the double screen both the offset and the size double, measured from that screen's
    // top-left corner.
    QTRY_COMPARE(form.frameGeometry(),
                 QRect(screenNamed("double")->availableGeometry().topLeft() + 2 * before.topLeft(), 2 * before.size()));
    QVERIFY(windowfixture::waitUntilSettled(&form));
    QCOMPARE(form.screen(), screenNamed("double"));
    // The design screen width now reads 2064, the double screen's width.
    QCOMPARE(elastic->DesignScreenWidth(), 2064);
    // The font roughly doubles; one pixel is allowed for rounding.
    QVERIFY(std::abs(elastic->Font().pixelSize() - 2 * fontBefore) <= 1);
    // 185 doubled is 370, with two pixels allowed for the two rounding steps.
    QVERIFY(std::abs(form.panel3->width() - 2 * 185) <= 2);
}

int main(int argc, char *argv[])
{
    // Two screens: the design screen and one twice its size beside it.
    return runOnOffscreenScreens<TestElasticForm>(argc, argv, R"({"screens":[
        {"name":"design","x":0,"y":0,"width":1032,"height":776,"logicalDpi":96},
        {"name":"double","x":1032,"y":0,"width":2064,"height":1552,"logicalDpi":96}]})");
}

#include "tst_elasticform.moc"
