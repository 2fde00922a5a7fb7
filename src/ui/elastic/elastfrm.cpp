#include "ui/elastic/elastfrm.h"

#include "engine/shared/rounding.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMetaProperty>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <climits>
#include <cstdlib>

using rounding::nearest;

namespace {

// The control's own visibility flag: a child that was never shown or hidden
// on its own counts as visible, whatever its parent shows.
bool ownVisibility(const QWidget *widget)
{
    return !(widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide));
}

// Named parts that Qt gives its own composite widgets.
bool isToolkitPart(const QWidget *widget)
{
    return widget->objectName().startsWith(QLatin1String("qt_"));
}

// Pages of a tabbed notebook or of a stack: they are placed by their
// notebook, never by the component, but their controls are.
bool isPage(const QWidget *widget)
{
    return qobject_cast<const QStackedWidget *>(widget->parentWidget()) != nullptr;
}

// Widgets that lay out parts of their own: those parts are not searched.
bool placesOwnParts(const QWidget *widget)
{
    if (qobject_cast<const QScrollArea *>(widget))
        return false;
    return qobject_cast<const QAbstractScrollArea *>(widget) || qobject_cast<const QComboBox *>(widget)
           || qobject_cast<const QAbstractSpinBox *>(widget) || qobject_cast<const QLineEdit *>(widget)
           || qobject_cast<const QLabel *>(widget) || qobject_cast<const QAbstractButton *>(widget)
           || qobject_cast<const QTabBar *>(widget) || qobject_cast<const QAbstractSlider *>(widget)
           || qobject_cast<const QMenuBar *>(widget);
}

QList<QWidget *> searchedChildren(QWidget *widget)
{
    QList<QWidget *> result;
    if (auto *tabs = qobject_cast<QTabWidget *>(widget)) {
        for (int i = 0; i < tabs->count(); ++i)
            result << tabs->widget(i);
        return result;
    }
    if (auto *stack = qobject_cast<QStackedWidget *>(widget)) {
        for (int i = 0; i < stack->count(); ++i)
            result << stack->widget(i);
        return result;
    }
    if (auto *scroll = qobject_cast<QScrollArea *>(widget)) {
        if (scroll->widget())
            result << scroll->widget();
        return result;
    }
    if (placesOwnParts(widget))
        return result;
    for (QObject *child : widget->children()) {
        auto *childWidget = qobject_cast<QWidget *>(child);
        if (childWidget && !childWidget->isWindow())
            result << childWidget;
    }
    return result;
}

elastic::Align alignOf(const QWidget *widget)
{
    return elastic::alignFromName(widget->property(TElasticForm::AlignProperty).toString());
}

// A grid's fixed column 0 is its vertical header when that is shown; its
// fixed row 0 the horizontal header when that is shown at a fixed height
// (one that sizes itself to its font is left to do so).
bool hasFixedColumn(const QTableView *grid)
{
    return ownVisibility(grid->verticalHeader());
}

// The width the view gives its vertical header, laid out or not yet.
int fixedColumnWidth(const QTableView *grid)
{
    const QHeaderView *header = grid->verticalHeader();
    if (header->minimumWidth() == header->maximumWidth())
        return header->maximumWidth();
    return std::clamp(header->sizeHint().width(), header->minimumWidth(), header->maximumWidth());
}

bool hasFixedRow(const QTableView *grid)
{
    const QHeaderView *header = grid->horizontalHeader();
    return ownVisibility(header) && header->minimumHeight() == header->maximumHeight();
}

std::vector<int> gridColumnWidths(const QTableView *grid)
{
    std::vector<int> widths;
    if (hasFixedColumn(grid))
        widths.push_back(fixedColumnWidth(grid));
    const int count = grid->horizontalHeader()->count();
    for (int column = 0; column < count; ++column)
        widths.push_back(grid->columnWidth(column));
    return widths;
}

int gridColumnCount(const QTableView *grid)
{
    return (hasFixedColumn(grid) ? 1 : 0) + grid->horizontalHeader()->count();
}

void setGridColumnWidths(QTableView *grid, const std::vector<int> &widths)
{
    size_t index = 0;
    if (hasFixedColumn(grid) && !widths.empty()) {
        if (grid->verticalHeader()->minimumWidth() != widths[0] || grid->verticalHeader()->maximumWidth() != widths[0])
            grid->verticalHeader()->setFixedWidth(std::max(0, widths[0]));
        index = 1;
    }
    const int count = grid->horizontalHeader()->count();
    for (int column = 0; column < count && index < widths.size(); ++column, ++index) {
        if (!grid->isColumnHidden(column) && grid->columnWidth(column) != widths[index])
            grid->setColumnWidth(column, std::max(0, widths[index]));
    }
}

// What lies between a grid's outer extent and its cells: the frame, and a
// scroll bar that is shown.
int gridFrameWidth(const QTableView *grid)
{
    const QScrollBar *bar = grid->verticalScrollBar();
    const bool barShown = grid->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn
                          || (grid->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded && bar->maximum() > 0);
    return 2 * grid->frameWidth() + (barShown ? bar->sizeHint().width() : 0);
}

int gridFrameHeight(const QTableView *grid)
{
    const QScrollBar *bar = grid->horizontalScrollBar();
    const bool barShown = grid->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn
                          || (grid->horizontalScrollBarPolicy() == Qt::ScrollBarAsNeeded && bar->maximum() > 0);
    return 2 * grid->frameWidth() + (barShown ? bar->sizeHint().height() : 0);
}

QFont fontOf(const TFrame::ExtraFont &extra)
{
    if (extra.property.isEmpty())
        return extra.holder->font();
    return extra.holder->property(extra.property.constData()).value<QFont>();
}

void setFontSize(QWidget *widget, int size)
{
    const QFont font = TElasticForm::withFontSize(widget->font(), size);
    if (font != widget->font())
        widget->setFont(font);
}

void setExtraFontSize(const TFrame::ExtraFont &extra, int size)
{
    if (!extra.holder)
        return;
    if (extra.property.isEmpty()) {
        setFontSize(extra.holder, size);
        return;
    }
    const QFont current = fontOf(extra);
    const QFont font = TElasticForm::withFontSize(current, size);
    if (font != current)
        extra.holder->setProperty(extra.property.constData(), font);
}

} // namespace

TElasticForm::TElasticForm(QObject *owner) : QObject(nullptr)
{
    auto *window = qobject_cast<QWidget *>(owner);
    if (!window || !window->isWindow())
        throw ElasticFormError("Owner of TElasticForm component must be a form");
    for (QObject *child : window->children()) {
        if (qobject_cast<TElasticForm *>(child))
            throw ElasticFormError(("A TElasticForm component already exists in " + window->objectName()).toStdString());
    }
    setParent(window);
    m_window = window;
    m_font = window->font();
    if (QWidget *focus = window->focusWidget())
        m_efActiveControl = focus->objectName();

    // The menu bar keeps its own font: the window's font grows and shrinks
    // with the window, the menus do not.
    if (auto *mainWindow = qobject_cast<QMainWindow *>(window)) {
        QWidget *bar = mainWindow->menuWidget();
        if (bar && !bar->testAttribute(Qt::WA_SetFont)) {
            QFont font = bar->font();
            font.setResolveMask(QFont::AllPropertiesResolved);
            bar->setFont(font);
        }
    }

    m_dragTimer.setSingleShot(true);
    m_dragTimer.setInterval(DragSettleTime);
    connect(&m_dragTimer, &QTimer::timeout, this, &TElasticForm::dragSettled);
    m_stateTimer.setSingleShot(true);
    m_stateTimer.setInterval(DragSettleTime);
    connect(&m_stateTimer, &QTimer::timeout, this, &TElasticForm::stateSettled);

    window->installEventFilter(this);
}

TElasticForm::~TElasticForm()
{
    if (m_window)
        m_window->removeEventFilter(this);
    if (m_watchedClient)
        m_watchedClient->removeEventFilter(this);
}

// Properties ---------------------------------------------------------------

void TElasticForm::setMaximizedPosX(int value)
{
    m_track.maximizedPosX = value;
    applySizeLimits();
}

void TElasticForm::setMaximizedPosY(int value)
{
    m_track.maximizedPosY = value;
    applySizeLimits();
}

void TElasticForm::setMinimumTrackWidth(int value)
{
    m_track.minimumTrackWidth = value;
    applySizeLimits();
}

void TElasticForm::setMinimumTrackHeight(int value)
{
    m_track.minimumTrackHeight = value;
    applySizeLimits();
}

void TElasticForm::setMaximumTrackWidth(int value)
{
    m_track.maximumTrackWidth = value;
    applySizeLimits();
}

void TElasticForm::setMaximumTrackHeight(int value)
{
    m_track.maximumTrackHeight = value;
    applySizeLimits();
}

void TElasticForm::setFont(const QFont &font)
{
    m_font = font;
    assignFontToWindow();
}

void TElasticForm::setBkGrndImage(QLabel *image)
{
    m_bkGrndImage = image;
    if (image)
        image->setVisible(false); // only a source of pixels
    if (m_window) {
        QWidget *client = clientWidget();
        if (client != m_window && client != m_watchedClient) {
            if (m_watchedClient)
                m_watchedClient->removeEventFilter(this);
            m_watchedClient = client;
            client->installEventFilter(this);
        }
        clientWidget()->update();
    }
}

int TElasticForm::fontSize(const QFont &font)
{
    if (font.pixelSize() > 0)
        return elastic::fontSizeFromPixels(font.pixelSize());
    return font.pointSizeF() > 0 ? nearest(font.pointSizeF()) : 0;
}

QFont TElasticForm::withFontSize(const QFont &font, int size)
{
    // Qt has no font of size 0; the smallest is kept instead.
    const int kept = std::max(1, size);
    QFont result = font;
    if (font.pixelSize() > 0)
        result.setPixelSize(std::max(1, elastic::pixelsFromFontSize(kept)));
    else
        result.setPointSize(kept);
    return result;
}

// The window ----------------------------------------------------------------

QWidget *TElasticForm::clientWidget() const
{
    if (auto *mainWindow = qobject_cast<QMainWindow *>(m_window.data())) {
        if (QWidget *central = mainWindow->centralWidget())
            return central;
    }
    return m_window;
}

QSize TElasticForm::clientSize() const
{
    return clientWidget()->size();
}

QSize TElasticForm::outerSize() const
{
    return m_window->size().grownBy(frameMargins());
}

QRect TElasticForm::outerRect() const
{
    return m_window->geometry().marginsAdded(frameMargins());
}

QMargins TElasticForm::measuredFrameMargins() const
{
    const QRect frame = m_window->frameGeometry();
    const QRect inner = m_window->geometry();
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                    frame.bottom() - inner.bottom());
}

QMargins TElasticForm::frameMargins() const
{
    const QMargins measured = measuredFrameMargins();
    if (elastic::plausibleFrameMargins(measured, m_window->size())) {
        m_knownFrame = measured;
        return measured;
    }
    // The window manager is still fitting its frame: the last frame that
    // was seen stands in until the real one is known.
    return m_knownFrame;
}

bool TElasticForm::frameKnown() const
{
    const QMargins measured = measuredFrameMargins();
    if (!elastic::plausibleFrameMargins(measured, m_window->size()))
        return false;
    // Before the window is mapped the platform may not know its frame yet.
    return !measured.isNull() || m_window->testAttribute(Qt::WA_Mapped)
           || (m_window->windowFlags() & Qt::FramelessWindowHint);
}

void TElasticForm::setBounds(const QRect &outer)
{
    if (!m_window)
        return;
    const bool known = frameKnown();
    const QMargins margins = frameMargins();
    const QSize inner(std::max(1, outer.width() - margins.left() - margins.right()),
                      std::max(1, outer.height() - margins.top() - margins.bottom()));
    // Bounds given before the frame is known are given again once it is.
    if (known)
        m_pendingBounds.reset();
    else
        m_pendingBounds = outer;
    ++m_settingBounds;
    if (outerRect().topLeft() != outer.topLeft())
        m_window->move(outer.topLeft());
    if (m_window->size() != inner)
        m_window->resize(inner);
    --m_settingBounds;
}

void TElasticForm::applyPendingBounds()
{
    if (!m_pendingBounds || !frameKnown()
        || (m_window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
        return;
    const QRect bounds = *m_pendingBounds;
    m_pendingBounds.reset();
    if (outerRect() != bounds)
        setBounds(bounds);
}

QPoint TElasticForm::screenOrigin() const
{
    QScreen *screen = m_window ? m_window->screen() : nullptr;
    return screen ? screen->availableGeometry().topLeft() : QPoint();
}

QSize TElasticForm::screenSize() const
{
    QScreen *screen = m_window ? m_window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : QSize();
}

// Geometry -----------------------------------------------------------------

void TElasticForm::InitializeGeometry()
{
    if (!m_window)
        return;
    m_screen = screenSize();
    if (!m_resolutionIndependence) {
        m_design.screenWidth = m_screen.width();
        m_design.screenHeight = m_screen.height();
    }
    // A design value that was never given is taken from the window as it is.
    if (m_design.screenWidth <= 0)
        m_design.screenWidth = m_screen.width();
    if (m_design.screenHeight <= 0)
        m_design.screenHeight = m_screen.height();
    const QRect frame = outerRect();
    if (m_design.formWidth <= 0)
        m_design.formWidth = frame.width();
    if (m_design.formHeight <= 0)
        m_design.formHeight = frame.height();
    if (m_design.clientWidth <= 0)
        m_design.clientWidth = clientSize().width();
    if (m_design.clientHeight <= 0)
        m_design.clientHeight = clientSize().height();

    if (!m_collected) {
        m_collected = true;
        std::vector<QWidget *> controls;
        CollectControls(clientWidget(), controls);
        OrderControls(controls);
        m_records.clear();
        for (QWidget *control : controls) {
            TFrame record;
            record.control = control;
            record.align = alignOf(control);
            const QRect bounds = control->geometry();
            record.BaseLeft = bounds.x();
            record.BaseTop = bounds.y();
            record.BaseWidth = bounds.width();
            record.BaseHeight = bounds.height();
            m_records.push_back(record);
        }
        LoadPlacement();
        for (TFrame &record : m_records)
            record.SavedVisible = record.control && ownVisibility(record.control);
    }

    // The window as designed, for a window that opens maximized: where it
    // goes when it is first restored.
    const elastic::DesignForm normalDesign = m_design;
    m_needsNormalBounds = m_window->isMaximized() && !(m_restoreMaximizedMark && m_placementLoaded);
    if (m_window->isMaximized()) {
        m_design.formLeft = elastic::percentOrPixels(m_track.maximizedPosX, m_design.screenWidth);
        m_design.formTop = elastic::percentOrPixels(m_track.maximizedPosY, m_design.screenHeight);
        const QSize designScreen(m_design.screenWidth, m_design.screenHeight);
        // In design units, so that the screen ratios below bring it to this
        // screen.
        const QSize size = m_maintainProportions
                               ? elastic::proportionalMaximum(QSize(m_design.formWidth, m_design.formHeight), designScreen)
                               : designScreen;
        m_design.formWidth = size.width();
        m_design.formHeight = size.height();
    }

    m_ratios = elastic::screenRatios(m_screen, m_design.screenWidth, m_design.screenHeight);
    m_startFontSize = elastic::startFontSize(fontSize(m_window->font()), m_ratios.font);

    elastic::StartPosition position = elastic::StartPosition::Designed;
    const QString positionName = m_window->property(PositionProperty).toString().trimmed().toLower();
    QRect mainWindow;
    if (positionName == QLatin1String("screencenter"))
        position = elastic::StartPosition::ScreenCenter;
    else if (positionName == QLatin1String("desktopcenter"))
        position = elastic::StartPosition::DesktopCenter;
    else if (positionName == QLatin1String("mainformcenter")) {
        QWidget *parent = m_window->parentWidget();
        if (parent) {
            position = elastic::StartPosition::MainFormCenter;
            mainWindow = parent->window()->frameGeometry();
        } else {
            position = elastic::StartPosition::ScreenCenter;
        }
    }
    const bool hasBorder = !(m_window->windowFlags() & Qt::FramelessWindowHint);
    m_startBounds = elastic::startBounds(m_design, m_screen, m_ratios, hasBorder, position, mainWindow);
    m_normalBounds = elastic::startBounds(normalDesign, m_screen, m_ratios, hasBorder, position, mainWindow);
    m_geometryInitialized = true;
}

void TElasticForm::CollectControls(QWidget *parent, std::vector<QWidget *> &found) const
{
    for (QWidget *child : searchedChildren(parent)) {
        const bool managed = !child->objectName().isEmpty() && !isToolkitPart(child) && !isPage(child)
                             && !qobject_cast<QToolBar *>(child->parentWidget());
        if (managed)
            found.push_back(child);
        CollectControls(child, found);
    }
}

void TElasticForm::OrderControls(std::vector<QWidget *> &controls) const
{
    std::vector<elastic::OrderItem> items;
    items.reserve(controls.size());
    for (QWidget *control : controls)
        items.push_back({alignOf(control), control->x(), control->y()});
    std::vector<QWidget *> ordered;
    ordered.reserve(controls.size());
    for (int index : elastic::orderControls(items))
        ordered.push_back(controls[size_t(index)]);
    controls.swap(ordered);
}

TElasticForm::Kind TElasticForm::kindOf(const QWidget *control) const
{
    if (qobject_cast<const QTableView *>(control))
        return Kind::Grid;
    if (qobject_cast<const QTabWidget *>(control))
        return Kind::Notebook;
    if (qobject_cast<const QToolBar *>(control))
        return Kind::ToolBar;
    // A label with a frame is a panel that shows a text; it keeps its bounds.
    if (auto *label = qobject_cast<const QLabel *>(control); label && label->frameShape() == QFrame::NoFrame)
        return Kind::Label;
    return Kind::Other;
}

void TElasticForm::takeColumnBases(TFrame &record, double ratioX)
{
    auto *grid = qobject_cast<QTableView *>(record.control.data());
    if (!grid)
        return;
    const std::vector<int> widths = gridColumnWidths(grid);
    record.ColumnCount = int(widths.size());
    record.ColumnsManaged = elastic::columnsManaged(widths);
    record.ColumnBases = record.ColumnsManaged ? elastic::columnBases(widths, ratioX) : std::vector<int>();
}

void TElasticForm::InitControl(TFrame &record)
{
    QWidget *control = record.control;
    if (!control)
        return;
    const elastic::ScreenRatios r = m_ratios;
    const Kind kind = kindOf(control);
    record.ExtraFonts.clear();

    if (m_lookForExtraFonts && !isPage(control)) {
        const QMetaObject *meta = control->metaObject();
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            const QByteArray name = QByteArray(property.name()).toLower();
            if (property.metaType().id() != QMetaType::QFont || !property.isWritable() || name == "font"
                || name == "titlefont" || name == "tabfont")
                continue;
            TFrame::ExtraFont extra;
            extra.holder = control;
            extra.property = property.name();
            record.ExtraFonts.push_back(extra);
        }
        // A grid's headers are its fixed cells; a font of their own is
        // scaled with the grid's.
        if (auto *grid = qobject_cast<QTableView *>(control)) {
            for (QHeaderView *header : {grid->horizontalHeader(), grid->verticalHeader()}) {
                if (header->testAttribute(Qt::WA_SetFont)) {
                    TFrame::ExtraFont extra;
                    extra.holder = header;
                    record.ExtraFonts.push_back(extra);
                }
            }
        }
        for (TFrame::ExtraFont &extra : record.ExtraFonts) {
            const QFont font = fontOf(extra);
            extra.inPixels = font.pixelSize() > 0;
            extra.base = elastic::fontBase(fontSize(font), r.font);
        }
    }

    if (kind == Kind::ToolBar) {
        const QSize icon = static_cast<QToolBar *>(control)->iconSize();
        record.ButtonHeightBase = nearest(r.y * icon.height());
        record.ButtonWidthBase = nearest(r.x * icon.width());
    }

    if (auto *grid = qobject_cast<QTableView *>(control)) {
        takeColumnBases(record, r.x);
        record.TitleRowBase = hasFixedRow(grid) ? grid->horizontalHeader()->maximumHeight() : grid->rowHeight(0);
        record.RowHeightBase = nearest(r.y * grid->verticalHeader()->defaultSectionSize());
    }
    record.DataActive = true;

    const QRect bounds = elastic::baseBounds(control->geometry(), r);
    record.BaseLeft = bounds.x();
    record.BaseTop = bounds.y();
    record.BaseWidth = bounds.width();
    record.BaseHeight = bounds.height();

    const QFont font = control->font();
    record.unscaledFontSize = fontSize(font);
    record.fontInPixels = font.pixelSize() > 0;
    record.FontBase = elastic::fontBase(record.unscaledFontSize, r.font);
    if (auto *notebook = qobject_cast<QTabWidget *>(control)) {
        const QFont tabFont = notebook->tabBar()->font();
        record.tabFontInPixels = tabFont.pixelSize() > 0;
        record.TabFontBase = elastic::fontBase(fontSize(tabFont), r.font);
    }
}

void TElasticForm::applyFonts(TFrame &record)
{
    QWidget *control = record.control;
    if (!control || !m_elasticFont || kindOf(control) == Kind::ToolBar)
        return;
    const bool grid = qobject_cast<QTableView *>(control) != nullptr;
    if (grid && !m_gridFontResize) {
        for (const TFrame::ExtraFont &extra : record.ExtraFonts)
            setExtraFontSize(extra, extra.base);
        setFontSize(control, record.FontBase);
        return;
    }
    for (const TFrame::ExtraFont &extra : record.ExtraFonts)
        setExtraFontSize(extra, elastic::scaledFontSize(extra.base, m_fontFactor));
    setFontSize(control, elastic::scaledFontSize(record.FontBase, m_fontFactor));
    if (auto *notebook = qobject_cast<QTabWidget *>(control))
        setFontSize(notebook->tabBar(), elastic::scaledFontSize(record.TabFontBase, m_fontFactor));
}

void TElasticForm::applyRowHeights(TFrame &record, double factorY)
{
    auto *grid = qobject_cast<QTableView *>(record.control.data());
    if (!grid)
        return;
    int rowHeight = m_gridRowHeightResize ? nearest(record.RowHeightBase * factorY) : record.RowHeightBase;
    if (record.DataActive) {
        const double rowFactor =
            elastic::innerFactor(grid->height(), gridFrameHeight(grid), record.BaseHeight, factorY);
        if (gridColumnCount(grid) != record.ColumnCount) {
            setFontSize(grid, record.FontBase);
            takeColumnBases(record, m_ratios.x);
        }
        rowHeight = m_gridRowHeightResize ? nearest(record.RowHeightBase * rowFactor) : record.RowHeightBase;
    }
    rowHeight = std::max(1, rowHeight);
    if (grid->verticalHeader()->defaultSectionSize() != rowHeight)
        grid->verticalHeader()->setDefaultSectionSize(rowHeight);
    // Setting the default row height sets every row, the fixed row 0 too.
    if (hasFixedRow(grid) && grid->horizontalHeader()->maximumHeight() != rowHeight)
        grid->horizontalHeader()->setFixedHeight(rowHeight);
}

void TElasticForm::alignSiblings(QWidget *control)
{
    QWidget *parent = control->parentWidget();
    if (!parent)
        return;
    std::vector<elastic::AlignItem> items;
    std::vector<QWidget *> widgets;
    for (const TFrame &record : m_records) {
        if (record.control && record.control->parentWidget() == parent && record.align != elastic::Align::None) {
            items.push_back({record.align, record.control->geometry()});
            widgets.push_back(record.control);
        }
    }
    const std::vector<QRect> bounds = elastic::alignControls(parent->contentsRect(), items);
    for (size_t i = 0; i < widgets.size(); ++i) {
        if (widgets[i]->geometry() != bounds[i])
            widgets[i]->setGeometry(bounds[i]);
    }
}

void TElasticForm::ResizeControl(TFrame &record)
{
    QWidget *control = record.control;
    if (!control)
        return;
    const Kind kind = kindOf(control);
    applyFonts(record);

    double factorX = 1.0;
    double factorY = 1.0;
    const QSize client = clientSize();
    if (m_elasticHorizontal && m_baseClient.width() > 0)
        factorX = double(client.width()) / m_baseClient.width();
    if (m_elasticVertical && m_baseClient.height() > 0)
        factorY = double(client.height()) / m_baseClient.height();
    const QRect base(record.BaseLeft, record.BaseTop, record.BaseWidth, record.BaseHeight);
    const QRect bounds = elastic::scaledBounds(base, factorX, factorY, m_elasticHorizontal, m_elasticVertical);
    if (control->geometry() != bounds)
        control->setGeometry(bounds);
    if (record.align != elastic::Align::None)
        alignSiblings(control);

    if (auto *grid = qobject_cast<QTableView *>(control)) {
        if (m_elasticHorizontal && record.DataActive) {
            const double columnFactor =
                elastic::innerFactor(grid->width(), gridFrameWidth(grid), record.BaseWidth, factorX);
            if (gridColumnCount(grid) != record.ColumnCount) {
                setFontSize(grid, record.FontBase);
                takeColumnBases(record, m_ratios.x);
            }
            if (record.ColumnsManaged)
                setGridColumnWidths(grid, elastic::scaledColumns(record.ColumnBases, columnFactor,
                                                                 m_gridColumnWidthResize));
        }
        if (m_elasticVertical)
            applyRowHeights(record, factorY);
    }

    if (kind == Kind::ToolBar) {
        auto *bar = static_cast<QToolBar *>(control);
        const double factor = bar->width() > bar->height() ? factorY : factorX;
        bar->setIconSize(QSize(rounding::truncate(record.ButtonWidthBase * factor),
                               rounding::truncate(record.ButtonHeightBase * factor)));
    }

    // A label grows to fit its text in the new font, but never shrinks
    // below its scaled bounds.
    if (kind == Kind::Label) {
        const QRect scaled = control->geometry();
        const QSize fitted = control->sizeHint();
        const QSize size(std::max(fitted.width(), scaled.width()), std::max(fitted.height(), scaled.height()));
        if (size != scaled.size())
            control->setGeometry(QRect(scaled.topLeft(), size));
    }
}

void TElasticForm::assignFontToWindow()
{
    if (!m_window)
        return;
    if (m_window->font() != m_font) {
        m_window->setFont(m_font);
        m_window->update();
    }
}

void TElasticForm::ResizeControls()
{
    if (!m_window)
        return;
    if (!m_geometryInitialized)
        InitializeGeometry();
    if (m_dragging)
        return;
    focusActiveControl();

    const bool first = !m_rescaledOnce;
    if (first) {
        for (TFrame &record : m_records)
            InitControl(record);
        if (m_startFontSize > 0)
            m_font = withFontSize(m_font, m_startFontSize);
        m_baseClient = elastic::baseClientSize(m_design.clientWidth, m_design.clientHeight, m_ratios);
        m_baseFontSize = fontSize(m_font);
    }

    const QSize outer = outerSize();
    const elastic::FontScale scale = elastic::fontValue(m_baseFontSize, outer, m_baseClient);
    if (m_elasticFont) {
        m_font = withFontSize(m_font, nearest(scale.value));
        assignFontToWindow();
    }
    m_fontFactor = scale.factor;
    if (m_baseClient.width() > 0)
        m_factorX = double(clientSize().width()) / m_baseClient.width();

    for (TFrame &record : m_records)
        ResizeControl(record);

    m_rescaledOnce = true;
    ++m_rescaleCount;
    m_lastWidth = outer.width();
    m_lastHeight = outer.height();
    if (first)
        ShowControls();
    applySizeLimits();
    emit OnAfterResize(this);
}

void TElasticForm::HideControls()
{
    if (m_hidden || !m_window)
        return;
    m_hidden = true;
    QWidget *client = clientWidget();
    for (TFrame &record : m_records) {
        if (record.control)
            record.SavedVisible = ownVisibility(record.control);
    }
    for (TFrame &record : m_records) {
        if (record.control && record.control->parentWidget() == client)
            record.control->setVisible(false);
    }
}

void TElasticForm::ShowControls()
{
    if (!m_window)
        return;
    QWidget *client = clientWidget();
    if (m_hidden) {
        for (TFrame &record : m_records) {
            if (record.control && record.control->parentWidget() == client)
                record.control->setVisible(record.SavedVisible);
        }
        m_hidden = false;
    }
    focusActiveControl();
}

QList<QWidget *> TElasticForm::managedControls() const
{
    QList<QWidget *> controls;
    for (const TFrame &record : m_records)
        controls << record.control.data();
    return controls;
}

// Focus --------------------------------------------------------------------

QWidget *TElasticForm::rememberFocus() const
{
    return m_window ? m_window->focusWidget() : nullptr;
}

void TElasticForm::restoreFocus(QWidget *control)
{
    if (!control || control == m_window || !control->isVisible() || m_window->focusWidget() == control)
        return;
    control->setFocus(Qt::OtherFocusReason);
}

QWidget *TElasticForm::managedControlNamed(const QString &name) const
{
    if (name.isEmpty())
        return nullptr;
    for (const TFrame &record : m_records) {
        if (record.control && record.control->objectName() == name)
            return record.control;
    }
    return nullptr;
}

void TElasticForm::focusActiveControl()
{
    if (!m_window || m_window->focusWidget())
        return;
    QWidget *control = managedControlNamed(m_efActiveControl);
    if (control && control->focusPolicy() != Qt::NoFocus && control->isEnabled() && control->isVisible())
        control->setFocus(Qt::OtherFocusReason);
}

void TElasticForm::storeActiveControlName()
{
    for (QWidget *widget = m_window->focusWidget(); widget && widget != m_window; widget = widget->parentWidget()) {
        for (const TFrame &record : m_records) {
            if (record.control == widget) {
                m_efActiveControl = widget->objectName();
                return;
            }
        }
    }
}

// Size limits --------------------------------------------------------------

void TElasticForm::applySizeLimits()
{
    if (!m_window || !m_started)
        return;
    const elastic::SizeLimits limits = elastic::sizeLimits(m_track, screenSize(), m_rescaledOnce);
    if (!limits.changed && !m_limitsSet)
        return;
    if (!m_limitsSet) {
        m_platformMinimum = m_window->minimumSize();
        m_platformMaximum = m_window->maximumSize();
    }
    // Qt limits the inner size; the track sizes are outer sizes.
    const QMargins margins = frameMargins();
    const int frameWidth = margins.left() + margins.right();
    const int frameHeight = margins.top() + margins.bottom();
    QSize minimum = m_platformMinimum;
    QSize maximum = m_platformMaximum;
    if (limits.changed) {
        if (limits.minTrackWidth > 0)
            minimum.setWidth(std::max(0, limits.minTrackWidth - frameWidth));
        if (limits.minTrackHeight > 0)
            minimum.setHeight(std::max(0, limits.minTrackHeight - frameHeight));
        // Qt has one maximum for dragging and maximizing.
        const int maxWidth = limits.maxTrackWidth > 0 ? limits.maxTrackWidth : limits.maxSizeWidth;
        const int maxHeight = limits.maxTrackHeight > 0 ? limits.maxTrackHeight : limits.maxSizeHeight;
        if (maxWidth > 0)
            maximum.setWidth(std::max(minimum.width(), maxWidth - frameWidth));
        if (maxHeight > 0)
            maximum.setHeight(std::max(minimum.height(), maxHeight - frameHeight));
    }
    m_limitsSet = limits.changed;
    if (m_window->minimumSize() != minimum)
        m_window->setMinimumSize(minimum);
    if (m_window->maximumSize() != maximum)
        m_window->setMaximumSize(maximum);
}

// Placement ----------------------------------------------------------------

elastic::WindowPlacement TElasticForm::placementFromWindow() const
{
    elastic::WindowPlacement record;
    record.length = elastic::WindowPlacement::RecordLength;
    const Qt::WindowStates state = m_window->windowState();
    record.showCmd = (state & Qt::WindowMinimized)   ? elastic::WindowPlacement::ShowMinimized
                     : (state & Qt::WindowMaximized) ? elastic::WindowPlacement::ShowMaximized
                                                     : elastic::WindowPlacement::ShowNormal;
    record.minPosX = record.minPosY = -1;
    record.maxPosX = record.maxPosY = -1;
    if (m_track.maximizedPosX != 0 || m_track.maximizedPosY != 0) {
        const QSize screen = screenSize();
        record.maxPosX = elastic::percentOrPixels(m_track.maximizedPosX, screen.width());
        record.maxPosY = elastic::percentOrPixels(m_track.maximizedPosY, screen.height());
    }
    const QMargins margins = frameMargins();
    const QRect normal = (state & (Qt::WindowMinimized | Qt::WindowMaximized))
                             ? m_window->normalGeometry().marginsAdded(margins)
                             : outerRect();
    record.normPosLeft = normal.x();
    record.normPosTop = normal.y();
    record.normPosRight = normal.x() + normal.width();
    record.normPosBottom = normal.y() + normal.height();
    return record;
}

void TElasticForm::applyPlacementRecord(const elastic::WindowPlacement &record, int showCmd)
{
    const QRect normal(record.normPosLeft, record.normPosTop, record.normPosRight - record.normPosLeft,
                       record.normPosBottom - record.normPosTop);
    const Qt::WindowStates state = m_window->windowState();
    // Qt restores a maximized window to the rectangle it had when it was
    // maximized, so the rectangle can only be given in the normal state.
    if (normal.width() > 0 && normal.height() > 0 && !(state & (Qt::WindowMaximized | Qt::WindowMinimized)))
        setBounds(normal);
    switch (showCmd) {
    case elastic::WindowPlacement::ShowMaximized:
        if (!(state & Qt::WindowMaximized))
            m_window->setWindowState((state & ~Qt::WindowMinimized) | Qt::WindowMaximized);
        break;
    case elastic::WindowPlacement::ShowMinimized:
        m_window->setWindowState(state | Qt::WindowMinimized);
        break;
    case elastic::WindowPlacement::ShowNormal:
        m_window->setWindowState(state & ~(Qt::WindowMinimized | Qt::WindowMaximized));
        break;
    default:
        break;
    }
}

void TElasticForm::LoadPlacement()
{
    if (m_elFrmIniFile.isEmpty() || !m_window)
        return;
    const std::optional<elastic::SavedPlacement> saved = elastic::readPlacement(
        elastic::placementStorePath(m_elFrmIniFile), m_window->objectName(), int(m_records.size()));
    if (!saved)
        return;
    if (saved->windowState != 0) {
        m_restoreMaximizedMark = true;
    } else {
        m_savedLeft = saved->left;
        m_savedTop = saved->top;
        m_applyLeftTopMark = true;
        m_savedWidth = saved->width;
        m_savedHeight = saved->height;
        m_applySizeMark = true;
    }
    m_track.maximumTrackWidth = saved->maxTrackWidth;
    m_track.maximumTrackHeight = saved->maxTrackHeight;
    for (size_t i = 0; i < m_records.size() && i < saved->visible.size(); ++i) {
        if (m_records[i].control)
            m_records[i].control->setVisible(saved->visible[i]);
    }
    for (TFrame &record : m_records)
        record.SavedVisible = record.control && ownVisibility(record.control);
    m_placement = saved->record;
    m_placementLoaded = true;
}

void TElasticForm::SavePlacement()
{
    if (m_elFrmIniFile.isEmpty() || !m_window || !m_collected)
        return;
    const QSize screen = screenSize();
    elastic::SavedPlacement placement;
    placement.totalControls = int(m_records.size());
    placement.windowState = m_isMaximized ? elastic::SavedPlacement::Maximized : 0;
    const bool maximized = m_window->isMaximized();
    const bool withFractions = !maximized && !m_restoreMaximizedMark;
    if (withFractions) {
        const QRect outer = ((m_window->windowState() & Qt::WindowMinimized)
                                 ? m_window->normalGeometry().marginsAdded(frameMargins())
                                 : outerRect())
                                .translated(-screenOrigin());
        placement.left = elastic::placementFraction(outer.x(), screen.width());
        placement.top = elastic::placementFraction(outer.y(), screen.height());
        placement.width = elastic::placementFraction(outer.width(), screen.width());
        placement.height = elastic::placementFraction(outer.height(), screen.height());
        m_placement = placementFromWindow();
    }
    if (maximized) {
        m_track.maximumTrackWidth = elastic::maximizedTrackLimit(outerSize().width(), screen.width());
        m_track.maximumTrackHeight = elastic::maximizedTrackLimit(outerSize().height(), screen.height());
    }
    placement.maxTrackWidth = m_track.maximumTrackWidth;
    placement.maxTrackHeight = m_track.maximumTrackHeight;
    // While the component hides the controls, their own visibility is the
    // one it will give back.
    for (const TFrame &record : m_records)
        placement.visible.push_back(m_hidden ? record.SavedVisible : (record.control && ownVisibility(record.control)));
    placement.record = m_placement;
    elastic::writePlacement(elastic::placementStorePath(m_elFrmIniFile), m_window->objectName(), placement,
                            withFractions);
}

// Window events ------------------------------------------------------------

bool TElasticForm::gateOpen() const
{
    return m_window && m_window->isVisible() && QCoreApplication::instance();
}

bool TElasticForm::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_window)
        return false;
    const QEvent::Type type = event->type();
    if (watched != m_window) {
        if (watched == m_watchedClient && type == QEvent::Paint && gateOpen()) {
            bool handled = false;
            paintBackground(event, &handled);
            return handled;
        }
        return false;
    }

    switch (type) {
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::WindowStateChange:
    case QEvent::Show:
    case QEvent::WindowActivate:
    case QEvent::Enter:
    case QEvent::Close:
        break;
    case QEvent::Paint:
        if (clientWidget() != m_window)
            return false;
        break;
    default:
        return false;
    }
    if (!gateOpen())
        return false;

    const QPointer<QWidget> focus = rememberFocus();
    commonSteps(type);

    const Qt::WindowStates state = m_window->windowState();
    const bool normalState = !(state & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    // A spontaneous size or position change of a window in the normal state
    // that follows no state change of its own is the user at the frame.
    const bool byUser = event->spontaneous() && normalState && m_settingBounds == 0 && m_rescaledOnce
                        && (!m_sinceStateChange.isValid() || m_sinceStateChange.elapsed() > 2 * DragSettleTime);

    if (type == QEvent::Resize || type == QEvent::Move || type == QEvent::WindowActivate)
        applyPendingBounds();

    switch (type) {
    case QEvent::Resize:
        positionChanging();
        if (byUser) {
            if (!m_dragging) {
                const auto *resize = static_cast<QResizeEvent *>(event);
                const QSize frame = outerSize() - m_window->size();
                m_dragStart = resize->oldSize().isValid() ? resize->oldSize() + frame : outerSize();
                dragBegins();
            }
            m_dragResized = true;
            m_dragTimer.start();
            break;
        }
        m_stateTimer.stop(); // the new state's size has come
        sizeChanged();
        restoreFocus(focus);
        break;
    case QEvent::Move:
        positionChanging();
        if (byUser) {
            if (!m_dragging) {
                m_dragStart = outerSize();
                dragBegins();
            }
            m_dragTimer.start();
        }
        break;
    case QEvent::WindowStateChange:
        windowStateChanged(static_cast<QWindowStateChangeEvent *>(event)->oldState());
        break;
    case QEvent::Show:
        shown();
        if (focus != m_window)
            restoreFocus(focus);
        break;
    case QEvent::WindowActivate:
        activated();
        restoreFocus(focus);
        break;
    case QEvent::Enter:
        if (!(m_window->windowFlags() & Qt::WindowStaysOnTopHint))
            m_showRescaleOff = true;
        break;
    case QEvent::Close:
        SavePlacement();
        m_showRescaleOff = true;
        break;
    case QEvent::Paint: {
        bool handled = false;
        paintBackground(event, &handled);
        return handled;
    }
    default:
        break;
    }
    return false;
}

void TElasticForm::commonSteps(QEvent::Type)
{
    const QFont windowFont = m_window->font();
    if (windowFont.pixelSize() != m_font.pixelSize() || windowFont.pointSizeF() != m_font.pointSizeF())
        assignFontToWindow();

    if (!m_started) {
        m_started = true;
        startUp();
    }

    if (m_applyLeftTopMark) {
        m_applyLeftTopMark = false;
        m_startBounds.moveTo(elastic::fromFraction(m_savedLeft, m_screen.width()),
                             elastic::fromFraction(m_savedTop, m_screen.height()));
        if (!(m_window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)))
            setBounds(m_startBounds.translated(screenOrigin()));
    }
}

void TElasticForm::startUp()
{
    m_isMaximized = m_window->isMaximized();
    InitializeGeometry();
    HideControls();
    if (m_restoreMaximizedMark && m_placementLoaded) {
        // The saved normal rectangle first: Qt restores to the rectangle the
        // window had when it was maximized.
        applyPlacementRecord(m_placement, elastic::WindowPlacement::Hide);
        m_window->setWindowState((m_window->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    }
    m_dragStart = m_startBounds.size();
    if (m_maintainProportions) {
        const QSize maximum =
            elastic::proportionalMaximum(QSize(m_design.formWidth, m_design.formHeight), m_screen);
        m_track.maxSizeWidth = m_track.maximumTrackWidth = maximum.width();
        m_track.maxSizeHeight = m_track.maximumTrackHeight = maximum.height();
    }
    HideControls();
    if (!(m_window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)))
        setBounds(m_startBounds.translated(screenOrigin()));
    ShowControls();

    QWidget *client = clientWidget();
    if (client != m_window && client != m_watchedClient) {
        m_watchedClient = client;
        client->installEventFilter(this);
    }
    watchScreen();
    applySizeLimits();
}

void TElasticForm::positionChanging()
{
    if (m_positionCounter < INT_MAX)
        ++m_positionCounter;
    if (m_positionCounter > 9999)
        m_sizeLocked = false;
}

void TElasticForm::sizeChanged()
{
    if (m_dragging || !m_window || (m_window->windowState() & Qt::WindowMinimized))
        return;
    const QPointer<QWidget> focus = rememberFocus();
    const bool maximized = m_window->isMaximized();
    const QSize outer = outerSize();
    const int changeX = std::abs(outer.width() - m_lastWidth);
    const int changeY = std::abs(outer.height() - m_lastHeight);

    if (maximized && !m_isMaximized) {
        if (changeX > 5 && changeY > 5)
            HideControls();
        m_sizeLocked = false;
        m_isMaximized = true;
        assignFontToWindow();
    } else if (!maximized && !m_sizeLocked) {
        if (m_isMaximized) {
            HideControls();
            m_restoreMaximizedMark = false;
        }
        m_isMaximized = false;
        assignFontToWindow();
    }

    // A window that opened maximized has no restored bounds of its own: the
    // platform would give it its unscaled design size. It takes the
    // design's share of the screen instead, and keeps that as its start.
    if (!maximized && m_needsNormalBounds) {
        m_needsNormalBounds = false;
        m_startBounds = m_normalBounds;
        HideControls();
        setBounds(m_normalBounds.translated(screenOrigin()));
    }

    const bool borderless = m_window->windowFlags() & Qt::FramelessWindowHint;
    // Bounds the component sets itself are never put back.
    const QRect start = m_startBounds.translated(screenOrigin());
    if (!maximized && m_settingBounds == 0 && (borderless || m_sizeLocked) && outerRect() != start)
        setBounds(start);

    const QSize now = outerSize();
    if (std::abs(now.width() - m_lastWidth) > 5 || std::abs(now.height() - m_lastHeight) > 5) {
        ResizeControls();
        m_window->update();
        ShowControls();
        m_lastWidth = now.width();
        m_lastHeight = now.height();
    }
    if (focus != m_window)
        restoreFocus(focus);
    SavePlacement();
    ShowControls();
}

void TElasticForm::windowStateChanged(Qt::WindowStates oldState)
{
    const Qt::WindowStates state = m_window->windowState();
    m_sinceStateChange.restart();
    const bool normalStyle = !(m_window->windowFlags() & Qt::WindowStaysOnTopHint);
    const bool nowMinimized = state & Qt::WindowMinimized;
    const bool nowMaximized = (state & Qt::WindowMaximized) && !nowMinimized;
    const bool wasMinimized = oldState & Qt::WindowMinimized;
    const bool wasMaximized = (oldState & Qt::WindowMaximized) && !wasMinimized;

    if (nowMinimized && !wasMinimized) {
        storeActiveControlName();
        SavePlacement();
        m_showRescaleOff = true;
        m_isMaximized = false;
        m_lastWidth = outerSize().width();
        m_lastHeight = outerSize().height();
        return;
    }
    if (nowMaximized && !wasMaximized) {
        storeActiveControlName();
        HideControls();
        m_showRescaleOff = false;
    } else if (!nowMaximized && !nowMinimized && (wasMaximized || wasMinimized)) {
        if (normalStyle) {
            storeActiveControlName();
            HideControls();
        }
    } else {
        return;
    }
    // The size of the new state may come with a size event, or not at all.
    m_stateTimer.start();
}

void TElasticForm::stateSettled()
{
    if (gateOpen())
        sizeChanged();
}

void TElasticForm::activated()
{
    m_positionCounter = 10000;
    if (m_restoreMaximizedMark && m_placementLoaded) {
        applyPlacementRecord(m_placement, elastic::WindowPlacement::ShowMaximized);
        ShowControls();
        m_restoreMaximizedMark = false;
        m_placementLoaded = false;
    }
}

void TElasticForm::shown()
{
    if (m_applySizeMark) {
        m_applySizeMark = false;
        if (!m_resolutionIndependence)
            HideControls();
        m_startBounds.setSize(QSize(elastic::fromFraction(m_savedWidth, m_screen.width()),
                                    elastic::fromFraction(m_savedHeight, m_screen.height())));
        if (!(m_window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)))
            setBounds(m_startBounds.translated(screenOrigin()));
    }
    if (!m_showRescaleOff) {
        HideControls();
        ResizeControls();
        ShowControls();
    }
}

void TElasticForm::dragBegins()
{
    m_dragging = true;
    // Moving or sizing is a command of the window's own, as maximizing is:
    // from now on a show rescales again.
    m_showRescaleOff = false;
}

void TElasticForm::dragSettled()
{
    if (!gateOpen()) {
        m_dragging = false;
        m_dragResized = false;
        return;
    }
    m_sizeLocked = false;
    const QSize outer = outerSize();
    // A size change that came while the drag was on has not been handled.
    const bool unhandled = std::abs(outer.width() - m_lastWidth) > 5 || std::abs(outer.height() - m_lastHeight) > 5;
    if (m_dragResized || unhandled) {
        const QPointer<QWidget> focus = rememberFocus();
        HideControls();
        if (m_maintainProportions) {
            // Still counted as the drag, so that the size event it brings is
            // not handled on its own.
            const QSize kept = elastic::proportionalDragSize(m_dragStart, outer);
            if (kept != outer)
                setBounds(QRect(outerRect().topLeft(), kept));
        }
        m_dragging = false;
        ResizeControls();
        m_window->update();
        ShowControls();
        restoreFocus(focus);
        m_dragResized = false;
    }
    m_dragging = false;
    m_isMaximized = false;
    SavePlacement();
}

void TElasticForm::DisplayChanged()
{
    if (!m_window || !m_geometryInitialized)
        return;
    const QSize now = screenSize();
    if (now.isEmpty() || now == m_screen || m_screen.isEmpty())
        return;
    const QSize old = m_screen;
    m_design.screenWidth = now.width();
    m_design.screenHeight = now.height();
    m_screen = now;
    // The ratio is taken from the screen the window was on, which is the
    // design screen only until the first change.
    const double ratioX = double(now.width()) / old.width();
    const double ratioY = double(now.height()) / old.height();
    m_normalBounds = elastic::displayChangeBounds(m_normalBounds, ratioX, ratioY);
    if (!(m_window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))) {
        QScreen *screen = m_window->screen();
        const QPoint origin = screen ? screen->availableGeometry().topLeft() : QPoint();
        const QRect bounds = outerRect().translated(-origin);
        setBounds(elastic::displayChangeBounds(bounds, ratioX, ratioY).translated(origin));
    }
    HideControls();
    ResizeControls();
    ShowControls();
}

void TElasticForm::watchScreen()
{
    QWindow *handle = m_window->windowHandle();
    if (!handle)
        return;
    connect(handle, &QWindow::screenChanged, this, &TElasticForm::screenAvailableGeometryChanged,
            Qt::UniqueConnection);
    QScreen *screen = handle->screen();
    if (screen == m_watchedScreen)
        return;
    if (m_watchedScreen)
        disconnect(m_watchedScreen, nullptr, this, nullptr);
    m_watchedScreen = screen;
    if (screen)
        connect(screen, &QScreen::availableGeometryChanged, this, &TElasticForm::screenAvailableGeometryChanged);
}

void TElasticForm::screenAvailableGeometryChanged()
{
    watchScreen();
    // Signalled from inside the platform's geometry handling: the window's
    // own bounds are set after that has finished.
    QTimer::singleShot(0, this, [this] {
        if (gateOpen())
            DisplayChanged();
    });
}

void TElasticForm::paintBackground(QEvent *, bool *handled)
{
    *handled = false;
    if (!m_bkGrndImage)
        return;
    const QPixmap picture = m_bkGrndImage->pixmap();
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0)
        return;
    QWidget *client = clientWidget();
    QPainter painter(client);
    if (alignOf(m_bkGrndImage) == elastic::Align::Client) {
        painter.drawPixmap(QRect(QPoint(0, 0), outerSize()), picture);
    } else {
        for (const QPoint &position : elastic::tilePositions(client->size(), picture.size()))
            painter.drawPixmap(position, picture);
    }
    *handled = true;
}
