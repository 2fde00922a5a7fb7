#pragma once

#include "config/systemconfig.h"
#include "systemdata/systemdata.h"

#include <QString>
#include <QStringList>

#include <vector>

// The test grid's rows: result, short code and name of each strip test. The
// result text ("+", "-" or "?") is the only store of a test's result.
class TestEntry
{
public:
    // Fills the rows for a newly chosen system: every result "-".
    void reset(const SystemRow &system, const std::vector<TestInfo> &tests);

    int rowCount() const { return int(m_rows.size()); }
    QString result(int row) const { return m_rows[size_t(row)].result; }
    QString code(int row) const { return m_rows[size_t(row)].code; }
    QString name(int row) const { return m_rows[size_t(row)].name; }
    void setResult(int row, const QString &result) { m_rows[size_t(row)].result = result; }

    int currentRow() const { return m_currentRow; }
    void setCurrentRow(int row) { m_currentRow = row; }

    int indeterminateCount() const { return m_indeterminateCount; }
    void setIndeterminateCount(int count) { m_indeterminateCount = count; }

    const SystemRow &system() const { return m_system; }

private:
    struct Row
    {
        QString result;
        QString code;
        QString name;
    };
    std::vector<Row> m_rows;
    int m_currentRow = 0;
    int m_indeterminateCount = 0;
    SystemRow m_system;
};
