#pragma once

#include "engine/archive/archiveentry.h"

#include <QAbstractTableModel>

#include <vector>

// The entries a Find in Archive search gave, one row each, in the order
// the archive gave them (newest first).
class ArchiveEntryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Number, When, Action, Accession, Name, Organism, System, User, Workstation, ResultsFile, ColumnCount };

    explicit ArchiveEntryModel(QObject *parent = nullptr);

    void setEntries(std::vector<archive::Entry> entries);
    void clear();
    const archive::Entry &entry(int row) const { return m_entries[size_t(row)]; }
    int count() const { return int(m_entries.size()); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<archive::Entry> m_entries;
};
