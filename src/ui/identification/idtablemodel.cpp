/*
 * Presents the engine's IdTable to the grid view: the model's cell (r, c) reads table cell (c + 1,
 * r + 1), horizontal headers read the name row and vertical headers read column 0. Every text
 * passes through translate. m_shown keeps each table text as last shown, so tableChanged can
 * compare the two and signal only what differs. Row and column counts are fixed; nothing is
 * inserted or removed.
 */
#include "ui/identification/idtablemodel.h"

#include "engine/identification/idtable.h"

#include <QCoreApplication>

// m_shown starts as a snapshot, so the first tableChanged reports only changes since construction.
// The table is only pointed to and must outlive the model.
IdTableModel::IdTableModel(const IdTable *table, QObject *parent)
    : QAbstractTableModel(parent), m_table(table)
{
    for (int column = 0; column < IdTable::ColumnCount; ++column) {
        for (int row = 0; row < IdTable::RowCount; ++row)
            m_shown[size_t(column)][size_t(row)] = table->cell(column, row, translate);
    }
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
    // Cell data is read from the table live, not from m_shown.
    return m_table->cell(index.column() + 1, index.row() + 1, translate);
}

QVariant IdTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return m_table->cell(section + 1, IdTable::NameRow, translate);
    return m_table->cell(0, section + 1, translate);
}

void IdTableModel::tableChanged()
{
    // Changed names and changed captions each collect into one range, giving one headerDataChanged
    // per header, from the first to the last changed section. If names in table columns 2 and 4
    // change, sections 1 to 3 are signalled. Each changed organism cell gets its own dataChanged.
    int firstName = -1;
    int lastName = -1;
    int firstCaption = -1;
    int lastCaption = -1;
    for (int column = 0; column < IdTable::ColumnCount; ++column) {
        for (int row = 0; row < IdTable::RowCount; ++row) {
            const QString text = m_table->cell(column, row, translate);
            QString &shown = m_shown[size_t(column)][size_t(row)];
            if (text == shown)
                continue;
            shown = text;
            // The corner cell has no place in the view: its text is stored but not signalled.
            if (column == 0 && row == 0)
                continue;
            if (row == 0) {
                firstName = firstName < 0 ? column - 1 : firstName;
                lastName = column - 1;
            } else if (column == 0) {
                firstCaption = firstCaption < 0 ? row - 1 : firstCaption;
                lastCaption = row - 1;
            } else {
                const QModelIndex changed = index(row - 1, column - 1);
                emit dataChanged(changed, changed, {Qt::DisplayRole});
            }
        }
    }
    if (firstName >= 0)
        emit headerDataChanged(Qt::Horizontal, firstName, lastName);
    if (firstCaption >= 0)
        emit headerDataChanged(Qt::Vertical, firstCaption, lastCaption);
}

QString IdTableModel::translate(const char *sourceText)
{
    return QCoreApplication::translate(IdTable::TranslationContext, sourceText);
}
