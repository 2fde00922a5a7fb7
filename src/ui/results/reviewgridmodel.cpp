#include "ui/results/reviewgridmodel.h"

#include <QCoreApplication>

#include "engine/results/resultsdocument.h"

ReviewGridModel::ReviewGridModel(const ResultsDocument *document, QObject *parent)
    : QAbstractTableModel(parent), m_document(document)
{
    connect(document, &ResultsDocument::aboutToReset, this, [this] { beginResetModel(); });
    connect(document, &ResultsDocument::resetDone, this, [this] { endResetModel(); });
    connect(document, &ResultsDocument::aboutToInsert, this,
            [this](int row) { beginInsertRows(QModelIndex(), row, row); });
    connect(document, &ResultsDocument::inserted, this, [this](int row) {
        endInsertRows();
        renumberFrom(row + 1);
    });
    connect(document, &ResultsDocument::aboutToRemove, this,
            [this](int row) { beginRemoveRows(QModelIndex(), row, row); });
    connect(document, &ResultsDocument::removed, this, [this](int row) {
        endRemoveRows();
        renumberFrom(row);
    });
    connect(document, &ResultsDocument::replaced, this, [this](int row) {
        emit dataChanged(index(row, 0), index(row, columnCount() - 1), {Qt::DisplayRole});
    });
    connect(document, &ResultsDocument::aboutToMove, this, [this](int from, int to) {
        beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
    });
    connect(document, &ResultsDocument::moved, this, [this](int from, int to) {
        endMoveRows();
        emit headerDataChanged(Qt::Vertical, qMin(from, to), qMax(from, to));
    });
}

QStringList shownReviewGridHeadings()
{
    QStringList headings = reviewGridHeadings();
    for (QString &heading : headings)
        heading = QCoreApplication::translate("ResultsGrid", heading.toUtf8().constData());
    return headings;
}

int ReviewGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_document->count();
}

int ReviewGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ResultsFieldCount;
}

QVariant ReviewGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole || index.row() >= m_document->count())
        return QVariant();
    return m_document->record(index.row()).field(fieldOfGridColumn(index.column() + 1));
}

QVariant ReviewGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return shownReviewGridHeadings().value(section + 1);
    // Record numbers are the rows' positions, never stored.
    return section + 1;
}

void ReviewGridModel::renumberFrom(int row)
{
    if (row < m_document->count())
        emit headerDataChanged(Qt::Vertical, row, m_document->count() - 1);
}
