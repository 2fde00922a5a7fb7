#include "ui/results/reviewgridview.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>

ReviewGridView::ReviewGridView(QWidget *parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setCornerButtonEnabled(false);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // A record is dragged by its number; the store is reordered and the
    // header's own visual order put back, so numbers stay positions.
    verticalHeader()->setSectionsMovable(true);
    connect(verticalHeader(), &QHeaderView::sectionMoved, this, &ReviewGridView::sectionWasMoved);
}

int ReviewGridView::selectedRow() const
{
    // The highlighted row: the current cell can stay on a record after a
    // click beside the rows took the highlight away.
    if (!selectionModel())
        return -1;
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.constFirst().row();
}

void ReviewGridView::selectRow(int row)
{
    if (!model() || row < 0 || row >= model()->rowCount()) {
        clearSelection();
        setCurrentIndex(QModelIndex());
        return;
    }
    const QModelIndex index = model()->index(row, currentIndex().isValid() ? currentIndex().column() : 0);
    setCurrentIndex(index);
    QTableView::selectRow(row);
    scrollTo(index);
}

void ReviewGridView::sectionWasMoved(int logical, int oldVisual, int newVisual)
{
    Q_UNUSED(logical);
    if (m_undoingMove)
        return;
    m_undoingMove = true;
    verticalHeader()->moveSection(newVisual, oldVisual);
    m_undoingMove = false;
    emit rowMoved(oldVisual, newVisual);
}

void ReviewGridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    emit rowDoubleClicked();
}

void ReviewGridView::keyPressEvent(QKeyEvent *event)
{
    // What dragging a record does, from the keys.
    const int step = event->key() == Qt::Key_Up ? -1 : event->key() == Qt::Key_Down ? 1 : 0;
    if (step != 0 && event->modifiers() == Qt::AltModifier) {
        const int row = selectedRow();
        if (row >= 0 && row + step >= 0 && model() && row + step < model()->rowCount())
            emit rowMoved(row, row + step);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void ReviewGridView::contextMenuEvent(QContextMenuEvent *event)
{
    int row = -1;
    if (event->reason() == QContextMenuEvent::Mouse) {
        const QModelIndex index = indexAt(viewport()->mapFromGlobal(event->globalPos()));
        row = index.isValid() ? index.row() : -1;
    }
    emit contextMenuAt(row, event->globalPos());
}
