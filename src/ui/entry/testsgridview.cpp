#include "ui/entry/testsgridview.h"

#include "ui/shared/statictextcache.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Cells drawn the grid's ordinary way: the row's background (highlighted
// for the current row) and the text 2 pixels in from the top left, never
// shortened but clipped to its cell, so that a long short code does not
// run over the test's name.
class PlainCellDelegate : public QStyledItemDelegate
{
public:
    explicit PlainCellDelegate(QTableView *view) : QStyledItemDelegate(view), m_view(view) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette &palette = m_view->palette();
        painter->fillRect(option.rect, palette.color(selected ? QPalette::Highlight : QPalette::Base));
        painter->save();
        painter->setClipRect(option.rect, Qt::IntersectClip);
        m_texts.draw(painter, option.rect.topLeft() + QPoint(2, 1), index.data().toString(), m_view->font(),
                     palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->restore();
    }

private:
    QTableView *m_view;
    mutable StaticTextCache m_texts;
};

} // namespace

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
    setItemDelegate(new PlainCellDelegate(this));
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

void TestsGridView::keyboardSearch(const QString &)
{
    // Letters are not results: they neither change a result nor move the
    // current row.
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
