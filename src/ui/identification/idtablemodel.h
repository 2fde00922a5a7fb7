#pragma once

#include <QAbstractTableModel>

class IdTable;

// The identification grid's 6 x 16 cells over the engine's table texts.
class IdTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit IdTableModel(const IdTable *table, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // After a calculation rewrote the texts.
    void tableChanged();

private:
    const IdTable *m_table;
};
