/*
 * Scales a client widget's named controls as the client resizes. collect() walks the widget tree
 * once and keeps one TFrame record per control in m_records, in the order elastic::orderControls
 * returns. takeBases() then stores each control's base bounds, fonts, grid column widths and row
 * heights, and toolbar icon sizes, using the screen ratios. rescale() compares the current client
 * size with the base client size and applies the result to geometry, fonts, grid columns and rows,
 * icons and aligned siblings. hide(), show() and setVisibility() keep each control's own
 * visibility in SavedVisible, so the order is collect, takeBases, then rescale.
 */
#include "ui/elastic/controlscaler.h"

#include "engine/shared/rounding.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMetaProperty>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>

#include <algorithm>

using rounding::nearest;

namespace {


// Named parts that Qt gives its own composite widgets.
bool isToolkitPart(const QWidget *widget)
{
    // Qt names the inner widgets of its composites with this prefix. They are never recorded, but
    // collectUnder still descends into them.
    return widget->objectName().startsWith(QLatin1String("qt_"));
}

// Pages of a tabbed notebook or of a stack: they are placed by their
// notebook, never by the component, but their controls are.
bool isPage(const QWidget *widget)
{
    // Tested through the parent, so any child of a QStackedWidget counts as a page.
    return qobject_cast<const QStackedWidget *>(widget->parentWidget()) != nullptr;
}

// Widgets that lay out parts of their own: those parts are not searched.
bool placesOwnParts(const QWidget *widget)
{
    // A QScrollArea is also a QAbstractScrollArea, but its content widget must be searched, so it
    // is excluded before the general test below.
    if (qobject_cast<const QScrollArea *>(widget))
        return false;
    return qobject_cast<const QAbstractScrollArea *>(widget) || qobject_cast<const QComboBox *>(widget)
           || qobject_cast<const QAbstractSpinBox *>(widget) || qobject_cast<const QLineEdit *>(widget)
           || qobject_cast<const QLabel *>(widget) || qobject_cast<const QAbstractButton *>(widget)
           || qobject_cast<const QTabBar *>(widget) || qobject_cast<const QAbstractSlider *>(widget)
           || qobject_cast<const QMenuBar *>(widget);
}

// Returns the children collectUnder descends into. These are a notebook's or stack's pages, or a
// scroll area's content widget. A widget that places its own parts gives nothing. Any other widget
// gives every direct child widget that is not a window of its own.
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
    // Non-widget children such as layouts and actions are dropped by the cast, and child windows
    // by the isWindow test.
    for (QObject *child : widget->children()) {
        auto *childWidget = qobject_cast<QWidget *>(child);
        if (childWidget && !childWidget->isWindow())
            result << childWidget;
    }
    return result;
}

// A grid's fixed column 0 is its vertical header when that is shown; its
// fixed row 0 the horizontal header when that is shown at a fixed height
// (one that sizes itself to its font is left to do so).
bool hasFixedColumn(const QTableView *grid)
{
    return ControlScaler::ownVisibility(grid->verticalHeader());
}

// The width the view gives its vertical header, laid out or not yet.
int fixedColumnWidth(const QTableView *grid)
{
    const QHeaderView *header = grid->verticalHeader();
    // A fixed width set on the header wins. Otherwise the size hint, bounded by the minimum and
    // maximum, stands in for a header that is not laid out yet.
    if (header->minimumWidth() == header->maximumWidth())
        return header->maximumWidth();
    return std::clamp(header->sizeHint().width(), header->minimumWidth(), header->maximumWidth());
}

bool hasFixedRow(const QTableView *grid)
{
    const QHeaderView *header = grid->horizontalHeader();
    return ControlScaler::ownVisibility(header) && header->minimumHeight() == header->maximumHeight();
}

// Widths in column order, with the vertical header first when it counts as column 0. For example,
// a shown header of 30 and columns of 80 and 120 give {30, 80, 120}.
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
    // Compared with record.ColumnCount to notice columns added or removed since the bases were
    // taken.
    return (hasFixedColumn(grid) ? 1 : 0) + grid->horizontalHeader()->count();
}

// Reads widths in the layout gridColumnWidths produces, and ignores entries past the grid's
// columns. A hidden column keeps its width but still uses up its index. Negative widths become 0,
// and an unchanged width is not set again.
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
    // The bar counts when it is always on, or when it is as-needed with a range to scroll. A bar
    // set always off adds nothing.
    const bool barShown = grid->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn
                          || (grid->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded && bar->maximum() > 0);
    // For example, a frame of 1 and a bar 17 wide give 2*1 + 17 = 19.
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
    // An extra font with no property name is the holder's own font, as for a grid header.
    // Otherwise it is read through the named Qt property.
    if (extra.property.isEmpty())
        return extra.holder->font();
    return extra.holder->property(extra.property.constData()).value<QFont>();
}

void setFontSize(QWidget *widget, int size)
{
    const QFont font = ControlScaler::withFontSize(widget->font(), size);
    // Only a differing font is set, so repeated rescales at the same size change nothing.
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
    const QFont font = ControlScaler::withFontSize(current, size);
    if (font != current)
        extra.holder->setProperty(extra.property.constData(), font);
}

} // namespace

// Depth first: a control is recorded before the controls inside it. Descent continues under
// widgets that are not recorded, so controls inside unnamed containers, toolkit parts and pages
// are still found. A recorded control has an object name, is neither a toolkit part nor a page,
// and does not sit directly on a toolbar.
void ControlScaler::collectUnder(QWidget *parent, std::vector<QWidget *> &found) const
{
    for (QWidget *child : searchedChildren(parent)) {
        const bool managed = !child->objectName().isEmpty() && !isToolkitPart(child) && !isPage(child)
                             && !qobject_cast<QToolBar *>(child->parentWidget());
        if (managed)
            found.push_back(child);
        collectUnder(child, found);
    }
}

// Builds one OrderItem per control from its alignment and position. The indices
// elastic::orderControls returns pick controls into a new vector, which then replaces the old one
// in place.
void ControlScaler::order(std::vector<QWidget *> &controls)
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

ControlScaler::Kind ControlScaler::kindOf(const QWidget *control)
{
    // The first matching test decides, so a grid or notebook is classed before the label test.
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

// Recomputes ColumnCount, ColumnsManaged and ColumnBases from the grid's current widths at ratioX.
// The bases are left empty when elastic::columnsManaged is false. A record for a non-grid is left
// unchanged.
void ControlScaler::takeColumnBases(TFrame &record, double ratioX)
{
    auto *grid = qobject_cast<QTableView *>(record.control.data());
    if (!grid)
        return;
    const std::vector<int> widths = gridColumnWidths(grid);
    record.ColumnCount = int(widths.size());
    record.ColumnsManaged = elastic::columnsManaged(widths);
    record.ColumnBases = record.ColumnsManaged ? elastic::columnBases(widths, ratioX) : std::vector<int>();
}

// Takes every base from the control as it is now, with the ratios in r applied, so it must run
// after collect and before rescale.
void ControlScaler::takeBases(TFrame &record, const elastic::ScreenRatios &r, bool lookForExtraFonts)
{
    QWidget *control = record.control;
    if (!control)
        return;
    const Kind kind = kindOf(control);
    // Cleared first, so a repeated call does not gather the extra fonts twice.
    record.ExtraFonts.clear();

    // Pages get no extra fonts, but they still get the bases below.
    if (lookForExtraFonts && !isPage(control)) {
        const QMetaObject *meta = control->metaObject();
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            const QByteArray name = QByteArray(property.name()).toLower();
            // Only writable QFont properties count, other than the ordinary font, title and tab
            // fonts. The name is compared in lower case, so "Font" or "TitleFont" are skipped too.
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
                // WA_SetFont marks a font set on the header itself, rather than inherited from the
                // grid.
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

    // Icon bases are the icon size times the screen ratios, rounded to nearest. For example, a
    // 24x24 icon at ratios of 1.25 gives bases of 30 by 30.
    if (kind == Kind::ToolBar) {
        const QSize icon = static_cast<QToolBar *>(control)->iconSize();
        record.ButtonHeightBase = nearest(r.y * icon.height());
        record.ButtonWidthBase = nearest(r.x * icon.width());
    }

    if (auto *grid = qobject_cast<QTableView *>(control)) {
        takeColumnBases(record, r.x);
        // The title-row base is the fixed header's height when there is a fixed row, and the
        // height of row 0 otherwise.
        record.TitleRowBase = hasFixedRow(grid) ? grid->horizontalHeader()->maximumHeight() : grid->rowHeight(0);
        record.RowHeightBase = nearest(r.y * grid->verticalHeader()->defaultSectionSize());
    }
    // rescale and applyRowHeights adjust a grid's columns, and its rows by the inner height, only
    // when this flag is set.
    record.DataActive = true;

    // These replace the raw geometry that collect stored with bounds from elastic::baseBounds at
    // the current ratios.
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

// Toolbars, and all controls when font scaling is off, are left alone. With grid fonts off, a grid
// and its extra fonts are set back to their base sizes, so they do not keep an earlier scaled
// size.
void ControlScaler::applyFonts(TFrame &record, const ScalingOptions &options, double fontFactor)
{
    QWidget *control = record.control;
    if (!control || !options.fonts || kindOf(control) == Kind::ToolBar)
        return;
    const bool grid = qobject_cast<QTableView *>(control) != nullptr;
    if (grid && !options.gridFonts) {
        for (const TFrame::ExtraFont &extra : record.ExtraFonts)
            setExtraFontSize(extra, extra.base);
        setFontSize(control, record.FontBase);
        return;
    }
    for (const TFrame::ExtraFont &extra : record.ExtraFonts)
        setExtraFontSize(extra, elastic::scaledFontSize(extra.base, fontFactor));
    setFontSize(control, elastic::scaledFontSize(record.FontBase, fontFactor));
    if (auto *notebook = qobject_cast<QTabWidget *>(control))
        setFontSize(notebook->tabBar(), elastic::scaledFontSize(record.TabFontBase, fontFactor));
}

// Without DataActive, the row height is the base times factorY. With it, the factor comes from
// elastic::innerFactor, using the grid's current height less its frame and scroll bar against the
// base height. A changed column count first resets the grid font to its base and takes the column
// bases again.
void ControlScaler::applyRowHeights(TFrame &record, const ScalingOptions &options, double factorY,
                                    double ratioX)
{
    auto *grid = qobject_cast<QTableView *>(record.control.data());
    if (!grid)
        return;
    int rowHeight = options.gridRowHeights ? nearest(record.RowHeightBase * factorY) : record.RowHeightBase;
    if (record.DataActive) {
        const double rowFactor =
            elastic::innerFactor(grid->height(), gridFrameHeight(grid), record.BaseHeight, factorY);
        if (gridColumnCount(grid) != record.ColumnCount) {
            setFontSize(grid, record.FontBase);
            takeColumnBases(record, ratioX);
        }
        rowHeight = options.gridRowHeights ? nearest(record.RowHeightBase * rowFactor) : record.RowHeightBase;
    }
    // A row height never drops below 1.
    rowHeight = std::max(1, rowHeight);
    if (grid->verticalHeader()->defaultSectionSize() != rowHeight)
        grid->verticalHeader()->setDefaultSectionSize(rowHeight);
    // Setting the default row height sets every row, the fixed row 0 too.
    if (hasFixedRow(grid) && grid->horizontalHeader()->maximumHeight() != rowHeight)
        grid->horizontalHeader()->setFixedHeight(rowHeight);
}

// Gathers every recorded control under the same parent that has an alignment.
// elastic::alignControls places them within the parent's contents rect, and its bounds are applied
// index for index with the items. Controls without an alignment keep the bounds rescale gave them.
void ControlScaler::alignSiblings(QWidget *control)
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

// Fonts go first, so the label size hint below reflects the new font. Each axis factor is the
// client size over the base client size, and stays 1 when that axis is off or its base is 0. For
// example, a base width of 800 and a client of 1000 give factorX 1.25.
void ControlScaler::rescale(TFrame &record, const ScalingOptions &options, const ScalingFactors &factors)
{
    QWidget *control = record.control;
    if (!control)
        return;
    const Kind kind = kindOf(control);
    applyFonts(record, options, factors.fontFactor);

    double factorX = 1.0;
    double factorY = 1.0;
    if (options.horizontal && factors.baseClient.width() > 0)
        factorX = double(factors.client.width()) / factors.baseClient.width();
    if (options.vertical && factors.baseClient.height() > 0)
        factorY = double(factors.client.height()) / factors.baseClient.height();
    const QRect base(record.BaseLeft, record.BaseTop, record.BaseWidth, record.BaseHeight);
    const QRect bounds = elastic::scaledBounds(base, factorX, factorY, options.horizontal, options.vertical);
    if (control->geometry() != bounds)
        control->setGeometry(bounds);
    // Runs after each aligned control is placed, over all its aligned siblings at their current
    // geometry, so a later control's rescale can move earlier ones again.
    if (record.align != elastic::Align::None)
        alignSiblings(control);

    if (auto *grid = qobject_cast<QTableView *>(control)) {
        if (options.horizontal && record.DataActive) {
            // Columns scale by the ratio of the grid's inner width, less its frame and a shown
            // scroll bar, not by the window factor.
            const double columnFactor =
                elastic::innerFactor(grid->width(), gridFrameWidth(grid), record.BaseWidth, factorX);
            if (gridColumnCount(grid) != record.ColumnCount) {
                setFontSize(grid, record.FontBase);
                takeColumnBases(record, factors.ratioX);
            }
            if (record.ColumnsManaged)
                setGridColumnWidths(grid, elastic::scaledColumns(record.ColumnBases, columnFactor,
                                                                 options.gridColumnWidths));
        }
        if (options.vertical)
            applyRowHeights(record, options, factorY, factors.ratioX);
    }

    if (kind == Kind::ToolBar) {
        auto *bar = static_cast<QToolBar *>(control);
        // A bar wider than tall scales its icons by the vertical factor, and a taller one by the
        // horizontal factor, so icons follow the bar's thickness. Sizes are truncated, not
        // rounded.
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


// Runs once: later calls, and a null client, do nothing, so widgets created afterwards are never
// recorded. Stores the raw geometry as the first bases and each control's own visibility.
void ControlScaler::collect(QWidget *client)
{
    if (m_collected || !client)
        return;
    m_collected = true;
    std::vector<QWidget *> controls;
    collectUnder(client, controls);
    order(controls);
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
        record.SavedVisible = ownVisibility(control);
        m_records.push_back(record);
    }
}

void ControlScaler::takeBases(const elastic::ScreenRatios &ratios, bool lookForExtraFonts)
{
    for (TFrame &record : m_records)
        takeBases(record, ratios, lookForExtraFonts);
}

void ControlScaler::rescale(const ScalingOptions &options, const ScalingFactors &factors)
{
    for (TFrame &record : m_records)
        rescale(record, options, factors);
}

// Saves every record's own visibility, then hides only the records whose parent is the client
// itself. A second hide before show does nothing, so the state saved first is kept.
void ControlScaler::hide(QWidget *client)
{
    if (m_hidden)
        return;
    m_hidden = true;
    for (TFrame &record : m_records) {
        if (record.control)
            record.SavedVisible = ownVisibility(record.control);
    }
    for (TFrame &record : m_records) {
        if (record.control && record.control->parentWidget() == client)
            record.control->setVisible(false);
    }
}

// Restores only the client's direct children, from what hide saved.
void ControlScaler::show(QWidget *client)
{
    if (!m_hidden)
        return;
    for (TFrame &record : m_records) {
        if (record.control && record.control->parentWidget() == client)
            record.control->setVisible(record.SavedVisible);
    }
    m_hidden = false;
}

// While hidden, reports the saved visibility rather than the forced-off state. A record without a
// control counts as not visible.
std::vector<bool> ControlScaler::visibility() const
{
    std::vector<bool> visible;
    visible.reserve(m_records.size());
    for (const TFrame &record : m_records)
        visible.push_back(m_hidden ? record.SavedVisible : (record.control && ownVisibility(record.control)));
    return visible;
}

// Applies as many entries as both lists have, then reads SavedVisible back from every control.
void ControlScaler::setVisibility(const std::vector<bool> &visible)
{
    for (size_t i = 0; i < m_records.size() && i < visible.size(); ++i) {
        if (m_records[i].control)
            m_records[i].control->setVisible(visible[i]);
    }
    for (TFrame &record : m_records)
        record.SavedVisible = record.control && ownVisibility(record.control);
}

// One entry per record, in record order, matching visibility() index for index.
QList<QWidget *> ControlScaler::controls() const
{
    QList<QWidget *> controls;
    for (const TFrame &record : m_records)
        controls << record.control.data();
    return controls;
}

QWidget *ControlScaler::controlNamed(const QString &name) const
{
    // An empty name is refused outright, since collect records only named widgets.
    if (name.isEmpty())
        return nullptr;
    for (const TFrame &record : m_records) {
        if (record.control && record.control->objectName() == name)
            return record.control;
    }
    return nullptr;
}

bool ControlScaler::manages(const QWidget *widget) const
{
    return widget && std::any_of(m_records.begin(), m_records.end(),
                                 [widget](const TFrame &record) { return record.control == widget; });
}

// A pixel size goes through elastic::fontSizeFromPixels. A point size is rounded by
// rounding::nearest, so 10.4 gives 10. A font with neither gives 0.
int ControlScaler::fontSize(const QFont &font)
{
    if (font.pixelSize() > 0)
        return elastic::fontSizeFromPixels(font.pixelSize());
    return font.pointSizeF() > 0 ? nearest(font.pointSizeF()) : 0;
}

// Keeps the font's unit: a pixel font gets pixels converted from the size, and a point font gets
// whole points.
QFont ControlScaler::withFontSize(const QFont &font, int size)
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

elastic::Align ControlScaler::alignOf(const QWidget *widget)
{
    return elastic::alignFromName(widget->property(AlignProperty).toString());
}

// A widget counts as hidden only when it was explicitly hidden. One that is hidden only because it
// was never shown counts as visible, and since isHidden reads the widget's own state, a hidden
// ancestor does not matter.
bool ControlScaler::ownVisibility(const QWidget *widget)
{
    return !(widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide));
}
