#include "idtablegridview.h"

#include "shared/statictextcache.h"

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
    FixedCellsHeader(Qt::Orientation orientation, QWidget *parent) : QHeaderView(orientation, parent)
    {
        setSectionsClickable(false);
        setHighlightSections(false);
        setMinimumSectionSize(1);
        setSectionResizeMode(QHeaderView::Fixed);
    }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        painter->save();
        painter->fillRect(rect, palette().color(QPalette::Button));
        painter->setPen(palette().color(QPalette::Mid));
        painter->drawLine(rect.topRight(), rect.bottomRight());
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        painter->setPen(Qt::black);
        painter->setFont(font());
        const QString text = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
        const int column = orientation() == Qt::Horizontal ? logicalIndex + 1 : 0;
        const int row = orientation() == Qt::Horizontal ? 0 : logicalIndex + 1;
        const QStaticText &staticText = m_texts.get(text, font());
        const idtablelayout::TextPlace place =
            idtablelayout::cellTextPlace(column, row, rect.width(), qCeil(staticText.size().width()));
        painter->drawStaticText(rect.x() + place.x, rect.y() + place.y, staticText);
        painter->restore();
    }

private:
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
        painter->save();
        const bool current = index == m_view->currentIndex();
        const QPalette &palette = m_view->palette();
        painter->fillRect(option.rect, current ? palette.color(QPalette::Highlight) : palette.color(QPalette::Base));
        const int row = index.row() + 1;
        const QString text = index.data().toString();
        QFont font = m_view->font();
        if (row == 1) {
            font.setPointSize(9);
            font.setBold(true);
        }
        painter->setFont(font);
        painter->setPen(current ? palette.color(QPalette::HighlightedText) : QColor(Qt::black));
        const QStaticText &staticText = m_texts.get(text, font);
        const idtablelayout::TextPlace place = idtablelayout::cellTextPlace(
            index.column() + 1, row, option.rect.width(), qCeil(staticText.size().width()));
        painter->drawStaticText(option.rect.x() + place.x, option.rect.y() + place.y, staticText);
        painter->restore();
    }

private:
    QTableView *m_view;
    mutable StaticTextCache m_texts;
};

} // namespace

IdTableGridView::IdTableGridView(QWidget *parent) : QTableView(parent)
{
    setHorizontalHeader(new FixedCellsHeader(Qt::Horizontal, this));
    setVerticalHeader(new FixedCellsHeader(Qt::Vertical, this));
    setItemDelegate(new OrganismCellDelegate(this));
    setCornerButtonEnabled(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    setTabKeyNavigation(false);
    setShowGrid(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);

    // A right click on a fixed cell reaches the headers, not the grid.
    for (QHeaderView *header : {horizontalHeader(), verticalHeader()}) {
        header->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(header, &QHeaderView::customContextMenuRequested, this, [this, header](const QPoint &pos) {
            const QPoint global = header->viewport()->mapToGlobal(pos);
            const QPoint cell = tableCellAt(mapFromGlobal(global));
            emit contextMenuAt(cell.x(), cell.y(), global);
        });
    }
}

void IdTableGridView::showCurrentCell(int column, int row)
{
    if (!model() || column < 1 || row < 1)
        return;
    m_settingCell = true;
    setCurrentIndex(model()->index(row - 1, column - 1));
    m_settingCell = false;
}

void IdTableGridView::setColumnWidths(const idtablelayout::ColumnWidths &widths)
{
    if (verticalHeader()->width() != widths[0])
        verticalHeader()->setFixedWidth(widths[0]);
    for (int column = 1; column < int(widths.size()); ++column) {
        if (columnWidth(column - 1) != widths[size_t(column)])
            setColumnWidth(column - 1, widths[size_t(column)]);
    }
}

int IdTableGridView::tableColumnWidth(int column) const
{
    return column == 0 ? verticalHeader()->width() : columnWidth(column - 1);
}

void IdTableGridView::scrollToFirstOrganism()
{
    horizontalScrollBar()->setValue(0);
}

QPoint IdTableGridView::tableCellAt(const QPoint &pos) const
{
    // pos is in this widget's coordinates.
    const QPoint inViewport = viewport()->mapFrom(this, pos);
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
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit cellActivated();
        return;
    }
    QTableView::keyPressEvent(event);
}

void IdTableGridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && indexAt(event->pos()).isValid()) {
        emit cellActivated();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void IdTableGridView::contextMenuEvent(QContextMenuEvent *event)
{
    if (event->reason() != QContextMenuEvent::Mouse) {
        const QModelIndex current = currentIndex();
        emit contextMenuAt(current.column() + 1, current.row() + 1,
                           viewport()->mapToGlobal(visualRect(current).center()));
        return;
    }
    const QPoint cell = tableCellAt(mapFromGlobal(event->globalPos()));
    emit contextMenuAt(cell.x(), cell.y(), event->globalPos());
}

void IdTableGridView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (!m_settingCell && current.isValid())
        emit currentCellChanged(current.column() + 1, current.row() + 1);
}
