#include "idtablemodel.h"

#include "identification/idtable.h"

IdTableModel::IdTableModel(const IdTable *table, QObject *parent)
    : QAbstractTableModel(parent), m_table(table)
{
}

int IdTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : IdTable::RowCount - 1;
}

int IdTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : IdTable::ColumnCount - 1;
}

QVariant IdTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return QVariant();
    return m_table->cell(index.column() + 1, index.row() + 1);
}

QVariant IdTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return m_table->cell(section + 1, IdTable::NameRow);
    return m_table->cell(0, section + 1);
}

void IdTableModel::tableChanged()
{
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
}
