/*
 * Presents the engine's test entry as a three-column table. It keeps a copy of the results last
 * reported to views, so that resultsChanged emits dataChanged only for rows whose result differs.
 * reload resets the whole model and retakes that copy.
 */
#include "ui/entry/testsgridmodel.h"

#include "engine/entry/testentry.h"

TestsGridModel::TestsGridModel(const TestEntry *entry, QObject *parent)
    : QAbstractTableModel(parent), m_entry(entry)
{
}

int TestsGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_entry->rowCount();
}

int TestsGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TestsGridModel::data(const QModelIndex &index, int role) const
{
    // Only display text is given. A row at or past the entry's current count returns nothing,
    // which guards against a view asking before a reset has arrived.
    if (!index.isValid() || role != Qt::DisplayRole || index.row() >= m_entry->rowCount())
        return QVariant();
    switch (index.column()) {
    case ResultColumn:
        return resultText(m_entry->result(index.row()));
    case CodeColumn:
        return m_entry->code(index.row());
    case NameColumn:
        return m_entry->name(index.row());
    default:
        return QVariant();
    }
}

void TestsGridModel::reload()
{
    beginResetModel();
    takeSnapshot();
    endResetModel();
}

void TestsGridModel::takeSnapshot()
{
    m_shown = m_entry->results();
}

void TestsGridModel::rowChanged(int row)
{
    // Only the result column is announced, since code and name do not change without a reload.
    emit dataChanged(index(row, ResultColumn), index(row, ResultColumn), {Qt::DisplayRole});
}

void TestsGridModel::resultsChanged()
{
    // A different count means the rows themselves were replaced, so the model resets rather than
    // compare rows by index.
    if (int(m_shown.size()) != m_entry->rowCount()) {
        reload();
        return;
    }
    for (int row = 0; row < m_entry->rowCount(); ++row) {
        const TestResult result = m_entry->result(row);
        if (result != m_shown[size_t(row)]) {
            m_shown[size_t(row)] = result;
            rowChanged(row);
        }
    }
}
