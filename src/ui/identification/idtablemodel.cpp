#include "idtablemodel.h"

#include "identification/idtable.h"

IdTableModel::IdTableModel(const IdTable *table, QObject *parent)
    : QAbstractTableModel(parent), m_table(table)
{
}

int IdTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : IdTable::RowCount;
}

int IdTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : IdTable::ColumnCount;
}

QVariant IdTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return QVariant();
    return m_table->cell(index.column(), index.row());
}

void IdTableModel::tableChanged()
{
    emit dataChanged(index(0, 0), index(IdTable::RowCount - 1, IdTable::ColumnCount - 1),
                     {Qt::DisplayRole});
}
