#include "testsgridview.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>

TestsGridView::TestsGridView(QWidget *parent) : QTableView(parent)
{
    // No fixed rows or columns, no grid lines, no border; whole rows selected.
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTextElideMode(Qt::ElideNone);
    setWordWrap(false);
    setTabKeyNavigation(false);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

void TestsGridView::showCurrentRow(int row)
{
    if (!model() || row < 0 || row >= model()->rowCount())
        return;
    m_settingRow = true;
    setCurrentIndex(model()->index(row, 0));
    scrollTo(currentIndex());
    m_settingRow = false;
}

void TestsGridView::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    if (text.size() == 1 && QStringLiteral("+-?=_/").contains(text.at(0))
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        emit keyTyped(text.at(0));
        return;
    }
    QTableView::keyPressEvent(event);
}

void TestsGridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && indexAt(event->pos()).isValid()) {
        emit rowDoubleClicked();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void TestsGridView::contextMenuEvent(QContextMenuEvent *event)
{
    const int row = event->reason() == QContextMenuEvent::Mouse ? rowAt(event->pos().y()) : currentIndex().row();
    emit contextMenuAt(row, event->globalPos());
}

void TestsGridView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (!m_settingRow && current.isValid())
        emit currentRowChanged(current.row());
}
