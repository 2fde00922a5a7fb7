#include "reviewgridmodel.h"

#include "results/resultsstore.h"

ReviewGridModel::ReviewGridModel(const ResultsStore *store, QObject *parent)
    : QAbstractTableModel(parent), m_store(store)
{
}

int ReviewGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_store->count();
}

int ReviewGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ResultsFieldCount;
}

QVariant ReviewGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole || index.row() >= m_store->count())
        return QVariant();
    return m_store->record(index.row()).field(fieldOfGridColumn(index.column() + 1));
}

QVariant ReviewGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return reviewGridHeadings().value(section + 1);
    // Record numbers are the rows' positions, never stored.
    return section + 1;
}

void ReviewGridModel::reload()
{
    beginResetModel();
    endResetModel();
}

void ReviewGridModel::appended()
{
    const int row = m_store->count() - 1;
    beginInsertRows(QModelIndex(), row, row);
    endInsertRows();
}

void ReviewGridModel::inserted(int row)
{
    beginInsertRows(QModelIndex(), row, row);
    endInsertRows();
    // The numbers of the rows below change with it.
    emit headerDataChanged(Qt::Vertical, row, m_store->count() - 1);
}

void ReviewGridModel::replaced(int row)
{
    emit dataChanged(index(row, 0), index(row, ResultsFieldCount - 1), {Qt::DisplayRole});
}

void ReviewGridModel::removed(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
    endRemoveRows();
    if (row < m_store->count())
        emit headerDataChanged(Qt::Vertical, row, m_store->count() - 1);
}
