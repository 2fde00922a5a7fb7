/*
 * Draws the identification grid as a QTableView whose two headers stand for the table's fixed row
 * 0 and column 0, and turns Qt's 0-based model indexes into table coordinates by adding 1 to each.
 * FixedCellsHeader and OrganismCellDelegate paint their cells themselves, placing text with
 * idtablelayout::cellTextPlace and drawing it through a StaticTextCache. The view's own grid is
 * off, so each of them draws the line on its cell's right and bottom edges. Enter, left double
 * clicks on a cell and right clicks from the viewport or either header all end in this view's
 * signals, in table coordinates. showCurrentCell raises m_settingCell around setCurrentIndex, so a
 * move made by the program is not reported back as currentCellChanged.
 */
#include "ui/identification/idtablegridview.h"

#include "ui/shared/statictextcache.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {

// Draws fixed cells in the header colour with the table's text rules.
class FixedCellsHeader : public QHeaderView
{
public:
    // Sections are sized only by the grid. A minimum of 1 pixel lets setColumnWidths give any
    // width, and sections neither react to clicks nor highlight.
    FixedCellsHeader(Qt::Orientation orientation, QWidget *parent) : QHeaderView(orientation, parent)
    {
        setSectionsClickable(false);
        setHighlightSections(false);
        setMinimumSectionSize(1);
        setSectionResizeMode(QHeaderView::Fixed);
    }

    // The header's size is set by the grid (fixed column width, fixed row
    // height); measuring every caption for a size hint would be wasted on
    // each change of the table.
    QSize sizeHint() const override
    {
        // Once the grid has fixed the header's size with setFixedWidth or setFixedHeight, the
        // maximum holds that size. Until then, 15 pixels high or 98 wide stand in.
        return orientation() == Qt::Horizontal ? QSize(length(), maximumHeight() < QWIDGETSIZE_MAX ? maximumHeight() : 15)
                                               : QSize(maximumWidth() < QWIDGETSIZE_MAX ? maximumWidth() : 98, length());
    }

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        // Reporting the section's current size keeps Qt's measuring by contents from changing any
        // section.
        return QSize(sectionSize(logicalIndex), sectionSize(logicalIndex));
    }

    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        painter->fillRect(rect, palette().color(QPalette::Button));
        // The same 1-pixel Mid lines as the organism cells, so headers and cells join into one
        // grid.
        painter->fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), palette().color(QPalette::Mid));
        painter->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), palette().color(QPalette::Mid));
        const QString text = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
        // A horizontal section is the name cell (logicalIndex + 1, 0), and a vertical one is the
        // caption cell (0, logicalIndex + 1). For example, vertical section 2 is table cell (0,
        // 3), so cellTextPlace places it as a caption.
        const int column = orientation() == Qt::Horizontal ? logicalIndex + 1 : 0;
        const int row = orientation() == Qt::Horizontal ? 0 : logicalIndex + 1;
        const idtablelayout::TextPlace place =
            idtablelayout::cellTextPlace(column, row, rect.width(), m_texts.width(text, font()));
        m_texts.draw(painter, QPointF(rect.x() + place.x, rect.y() + place.y), text, font(),
                     palette().color(QPalette::ButtonText));
    }

private:
    // It is mutable because the cache fills while painting, which happens in const methods.
    mutable StaticTextCache m_texts;
};

// Organism cells: the current cell highlighted, row 1 in bold, texts
// centred and never shortened.
class OrganismCellDelegate : public QStyledItemDelegate
{
public:
    explicit OrganismCellDelegate(QTableView *view) : QStyledItemDelegate(view), m_view(view) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The highlight follows the view's current index directly. The view's selection mode is
        // NoSelection, so no cell ever carries a selected state.
        const bool current = index == m_view->currentIndex();
        const QPalette &palette = m_view->palette();
        // The grid line right and below each cell is drawn with the cell:
        // two solid fills cost far less than the view's line drawing.
        const QRect cell = option.rect;
        painter->fillRect(QRect(cell.right(), cell.top(), 1, cell.height() + 1), palette.color(QPalette::Mid));
        painter->fillRect(QRect(cell.left(), cell.bottom(), cell.width(), 1), palette.color(QPalette::Mid));
        // The fill stops one pixel short on the right and bottom so it leaves the two grid lines
        // just drawn.
        painter->fillRect(cell.adjusted(0, 0, -1, -1), current ? palette.color(QPalette::Highlight)
                                                                : palette.color(QPalette::Base));
        const int row = index.row() + 1;
        const QString text = index.data().toString();
        // An empty cell keeps only its background and grid lines.
        if (text.isEmpty())
            return;
        // The bold font for row 1 is derived from the view's font through preferredRowFont and
        // cached until the view's font changes.
        if (m_boldFont.family() != m_view->font().family() || m_plainFont != m_view->font()) {
            m_plainFont = m_view->font();
            m_boldFont = IdTableGridView::preferredRowFont(m_plainFont);
        }
        // `row` is the table row, so row 1 here is model row 0.
        const QFont &font = row == 1 ? m_boldFont : m_plainFont;
        const idtablelayout::TextPlace place =
            idtablelayout::cellTextPlace(index.column() + 1, row, option.rect.width(), m_texts.width(text, font));
        m_texts.draw(painter, QPointF(option.rect.x() + place.x, option.rect.y() + place.y), text, font,
                     palette.color(current ? QPalette::HighlightedText : QPalette::Text));
    }

private:
    // The delegate is parented to this view and is deleted with it.
    QTableView *m_view;
    mutable StaticTextCache m_texts;
    mutable QFont m_plainFont;
    mutable QFont m_boldFont;
};

} // namespace

IdTableGridView::IdTableGridView(QWidget *parent) : QTableView(parent)
{
    setHorizontalHeader(new FixedCellsHeader(Qt::Horizontal, this));
    setVerticalHeader(new FixedCellsHeader(Qt::Vertical, this));
    setItemDelegate(new OrganismCellDelegate(this));
    setCornerButtonEnabled(false);
    // Cells are never edited or selected; only the current cell is marked. Only columns scroll,
    // one whole column per step, and Tab leaves the grid instead of moving between cells.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    setTabKeyNavigation(false);
    setShowGrid(false); // the cells draw their own grid lines
    // Text is placed by cellTextPlace and is never wrapped or elided.
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);

    // A right click on a fixed cell reaches the headers, not the grid.
    for (QHeaderView *header : {horizontalHeader(), verticalHeader()}) {
        // Headers are widgets of their own, so a right click on them never reaches
        // contextMenuEvent. Each request is mapped to global coordinates, then back into this
        // widget and through tableCellAt. With no scrolling, a click on the second organism name
        // gives (2, 0).
        header->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(header, &QHeaderView::customContextMenuRequested, this, [this, header](const QPoint &pos) {
            const QPoint global = header->viewport()->mapToGlobal(pos);
            const QPoint cell = tableCellAt(mapFromGlobal(global));
            emit contextMenuAt(cell.x(), cell.y(), global);
        });
    }
}

QFont IdTableGridView::preferredRowFont(const QFont &gridFont)
{
    // 9 points bold where the grid's font is 9 pixels high, as designed;
    // the window's scaling changes the grid's font, and row 1 follows it.
    constexpr double DesignGridPixels = 9.0;
    constexpr double DesignPoints = 9.0;
    QFont font = gridFont;
    font.setBold(true);
    // A pixel-sized grid font of 12 px gives 9 × 12 / 9 = 12 points. A 9-point grid font gives 9 ×
    // 9 / 6.75 = 12 points. A font with neither size set is only made bold.
    if (gridFont.pixelSize() > 0)
        font.setPointSizeF(DesignPoints * gridFont.pixelSize() / DesignGridPixels);
    else if (gridFont.pointSizeF() > 0)
        font.setPointSizeF(DesignPoints * gridFont.pointSizeF() / (DesignGridPixels * 72.0 / 96.0));
    return font;
}

// An empty override stops the base view from jumping to a cell whose text starts with the typed
// letters.
void IdTableGridView::keyboardSearch(const QString &)
{
    // Letters do not move the current cell: Enter acts on it.
}

void IdTableGridView::showCurrentCell(int column, int row)
{
    // Column or row 0 is a fixed cell, which lives in a header and cannot be current. Table cell
    // (3, 2) becomes model index (row 1, column 2).
    if (!model() || column < 1 || row < 1)
        return;
    // setCurrentIndex calls currentChanged before it returns, so the flag covers exactly that
    // call.
    m_settingCell = true;
    setCurrentIndex(model()->index(row - 1, column - 1));
    m_settingCell = false;
}

void IdTableGridView::setColumnWidths(const idtablelayout::ColumnWidths &widths)
{
    // Column 0 is the vertical header's width. Each width is compared first, so unchanged widths
    // cause no new layout.
    if (verticalHeader()->width() != widths[0])
        verticalHeader()->setFixedWidth(widths[0]);
    for (int column = 1; column < int(widths.size()); ++column) {
        // Table column c is view column c − 1.
        if (columnWidth(column - 1) != widths[size_t(column)])
            setColumnWidth(column - 1, widths[size_t(column)]);
    }
}

int IdTableGridView::tableColumnWidth(int column) const
{
    // After setColumnWidths, this reads back the same numbers it was given, column 0 included.
    return column == 0 ? verticalHeader()->width() : columnWidth(column - 1);
}

void IdTableGridView::scrollToFirstOrganism()
{
    // With scrolling per item, the value 0 shows the first organism column at the left.
    horizontalScrollBar()->setValue(0);
}

QPoint IdTableGridView::tableCellAt(const QPoint &pos) const
{
    // pos is in this widget's coordinates.
    const QPoint inViewport = viewport()->mapFrom(this, pos);
    // The headers lie inside this widget but outside the viewport, so they are tested before
    // indexAt. Points in the corner, or past the last cell, give (-1, -1). A point on the third
    // caption gives (0, 3).
    const bool inNames = horizontalHeader()->geometry().contains(pos);
    const bool inCaptions = verticalHeader()->geometry().contains(pos);
    int column = -1;
    int row = -1;
    if (inNames) {
        const int section = horizontalHeader()->logicalIndexAt(horizontalHeader()->mapFrom(this, pos));
        return section < 0 ? QPoint(-1, -1) : QPoint(section + 1, 0);
    }
    if (inCaptions) {
        const int section = verticalHeader()->logicalIndexAt(verticalHeader()->mapFrom(this, pos));
        return section < 0 ? QPoint(-1, -1) : QPoint(0, section + 1);
    }
    const QModelIndex index = indexAt(inViewport);
    if (index.isValid()) {
        column = index.column() + 1;
        row = index.row() + 1;
    }
    return QPoint(column, row);
}

void IdTableGridView::keyPressEvent(QKeyEvent *event)
{
    // Enter is consumed here, so the base view does not act on it as well.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit cellActivated();
        return;
    }
    QTableView::keyPressEvent(event);
}

void IdTableGridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Only a left double click on a cell activates it; other double clicks get the base behaviour.
    if (event->button() == Qt::LeftButton && indexAt(event->pos()).isValid()) {
        emit cellActivated();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void IdTableGridView::contextMenuEvent(QContextMenuEvent *event)
{
    // A menu opened from the keyboard opens at the centre of the current cell.
    if (event->reason() != QContextMenuEvent::Mouse) {
        const QModelIndex current = currentIndex();
        emit contextMenuAt(current.column() + 1, current.row() + 1,
                           viewport()->mapToGlobal(visualRect(current).center()));
        return;
    }
    // For the mouse, the menu opens for the cell under the pointer, or (-1, -1) outside any cell.
    const QPoint cell = tableCellAt(mapFromGlobal(event->globalPos()));
    emit contextMenuAt(cell.x(), cell.y(), event->globalPos());
}

void IdTableGridView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // Only moves made by the user, and only to a valid cell, are reported, in table coordinates.
    if (!m_settingCell && current.isValid())
        emit currentCellChanged(current.column() + 1, current.row() + 1);
}

void IdTableGridView::setNotice(const QString &notice)
{
    // Setting the same notice again neither repaints nor touches the accessible description, which
    // lets screen readers read the notice.
    if (notice == m_notice)
        return;
    m_notice = notice;
    setAccessibleDescription(notice);
    viewport()->update();
}

void IdTableGridView::paintEvent(QPaintEvent *event)
{
    // The table is painted first so the notice covers it.
    QTableView::paintEvent(event);
    if (m_notice.isEmpty() || !model() || model()->columnCount() == 0)
        return;
    // Over the rows an organism would fill, from its preferred choice to
    // its third test against.
    const int lastRow = qMin(model()->rowCount(), 7) - 1;
    // The union of the first and last cells spans every organism column. It is clipped to the
    // viewport, and trimmed so the right and bottom grid lines stay visible. When that part is
    // scrolled out of view, the area is empty and nothing is drawn.
    const QRect area = (visualRect(model()->index(0, 0)) | visualRect(model()->index(lastRow, model()->columnCount() - 1)))
                           .intersected(viewport()->rect())
                           .adjusted(0, 0, -1, -1);
    if (area.isEmpty())
        return;
    QPainter painter(viewport());
    // The Base fill hides the cell texts under the notice.
    painter.fillRect(area, palette().color(QPalette::Base));
    painter.setPen(palette().color(QPalette::Text));
    painter.setFont(preferredRowFont(font()));
    painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, m_notice);
}
