#pragma once

#include <QString>

#include <array>

// The identification table: 6 columns by 16 rows of texts. Column 0 holds
// the row captions, columns 1 to 5 the ranked organisms. The texts are the
// result itself: rows 1 ("YES" marks the preferred organism) and 8 ("Yes"
// includes an organism in the additional tests) are read back as state.
class IdTable
{
public:
    static constexpr int ColumnCount = 6;
    static constexpr int RowCount = 16;
    static constexpr int OrganismColumns = ColumnCount - 1;

    enum Row {
        NameRow = 0,
        PreferredRow = 1,
        ProbabilityRow = 2,
        PercentRow = 3,
        HumanIsolateRow = 4,
        FirstAgainstRow = 5,
        AdditionalTestsRow = 8,
        FirstExtraTestRow = 9,
        LastExtraTestRow = 14,
        CommentRow = 15,
    };

    IdTable();

    QString cell(int column, int row) const { return m_cells[size_t(column)][size_t(row)]; }
    void setCell(int column, int row, const QString &text) { m_cells[size_t(column)][size_t(row)] = text; }

    // The fixed captions of column 0, written when the window is created.
    void setUpCaptions();

private:
    std::array<std::array<QString, RowCount>, ColumnCount> m_cells;
};
