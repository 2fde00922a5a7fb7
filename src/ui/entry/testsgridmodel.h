#pragma once

#include "engine/entry/testresult.h"

#include <QAbstractTableModel>

#include <vector>

class TestEntry;

// The test grid's three columns (result, short code, name) over the
// engine's test entry; a result shows as its sign.
class TestsGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { ResultColumn = 0, CodeColumn = 1, NameColumn = 2, ColumnCount = 3 };

    explicit TestsGridModel(const TestEntry *entry, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // After the rows were replaced (a system was chosen).
    void reload();
    // After one row's result changed.
    void rowChanged(int row);
    // After any number of results changed; only rows whose result changed
    // are redrawn.
    void resultsChanged();

private:
    void takeSnapshot();

    const TestEntry *m_entry;
    std::vector<TestResult> m_shown;
};
