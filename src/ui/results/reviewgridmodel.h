#pragma once

#include <QAbstractTableModel>

class ResultsStore;

// The review grid over the open results file: one row per record, the
// record numbers as the fixed column and the headings as the fixed row.
// Fields are decoded only for the cells on screen.
class ReviewGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ReviewGridModel(const ResultsStore *store, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // After the store changed: everything, one appended row, one inserted
    // row, one replaced row, one removed row.
    void reload();
    void appended();
    void inserted(int row);
    void replaced(int row);
    void removed(int row);

private:
    const ResultsStore *m_store;
};
