#pragma once

#include "engine/identification/idtable.h"

#include <QAbstractTableModel>
#include <QString>

#include <array>

class IdTable;

// The identification grid over the engine's 6 x 16 texts. Row 0 (the
// organism names) and column 0 (the captions) are the grid's fixed cells,
// so they are the model's header data; the model's cell (r, c) is the
// table's cell (c + 1, r + 1). The table's own texts (captions, choices,
// the note on additional tests) are shown in the window's language.
class IdTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit IdTableModel(const IdTable *table, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // After a calculation or a choice rewrote the texts; only the cells
    // whose text changed are redrawn.
    void tableChanged();

    // The table's own texts in the window's language.
    static QString translate(const char *sourceText);

private:
    const IdTable *m_table;
    // The texts as last shown.
    std::array<std::array<QString, IdTable::RowCount>, IdTable::ColumnCount> m_shown;
};
