#pragma once

#include <QString>

#include <array>

// The identification table: 6 columns by 16 rows. Column 0 holds the row
// captions, columns 1 to 5 the ranked organisms. Two rows of the organism
// columns show the user's choices rather than results: which organism is
// the preferred one (row 1, "YES") and which take part in the additional
// tests (row 8, "Yes" or "No"). The choices are held as data and those
// cells' texts are made from them; every other cell is its text.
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

    // An organism column's part in the additional tests. Unmarked until
    // the first identification includes every column; its cell is empty.
    enum class Inclusion : unsigned char { Unmarked, Included, Excluded };

    IdTable();

    QString cell(int column, int row) const;
    // Writes a text cell. The choice cells are written through the choices
    // below; a text given for one is not taken.
    void setCell(int column, int row, const QString &text);
    // Rows 1 and 8 of the organism columns.
    static bool isChoiceCell(int column, int row);

    // The preferred organism's column, 0 for none.
    int preferredColumn() const { return m_preferred; }
    bool isPreferred(int column) const { return column >= 1 && column == m_preferred; }
    // 0, or a column outside the organism columns, leaves none preferred.
    void setPreferredColumn(int column);

    Inclusion inclusion(int column) const;
    bool isIncluded(int column) const { return inclusion(column) == Inclusion::Included; }
    void setInclusion(int column, Inclusion inclusion);
    // Every organism column takes part, as for a new profile.
    void includeAll();

    // The fixed captions of column 0, written when the window is created.
    void setUpCaptions();

private:
    std::array<std::array<QString, RowCount>, ColumnCount> m_cells;
    int m_preferred = 0;
    std::array<Inclusion, ColumnCount> m_inclusion{};
};
