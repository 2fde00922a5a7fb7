#pragma once

#include <QString>
#include <QStringList>

#include <array>

// The identification table: 6 columns by 16 rows. Column 0 holds the row
// captions, columns 1 to 5 the ranked organisms. Two rows of the organism
// columns show the user's choices rather than results: which organism is
// the preferred one (row 1, "YES") and which take part in the additional
// tests (row 8, "Yes" or "No"). The choices are held as data and those
// cells' texts are made from them; every other cell is its text.
//
// The table's own texts (the captions of column 0, the choices' YES, Yes
// and No, the human isolate's Yes and No, the note that no additional test
// separates the organisms) are
// English in cell(), as the report and corvale-tool show them; the window
// asks for them in its language through a Translate function.
class IdTable
{
public:
    // Gives an English source text of the table in a language.
    using Translate = QString (*)(const char *sourceText);
    // The context the table's texts are translated under.
    static constexpr char TranslationContext[] = "IdTable";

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
    // The cell with the table's own texts given by `translate`; the texts of
    // the data and the calculation as they are.
    QString cell(int column, int row, Translate translate) const;
    // Writes a text cell. The choice cells are written through the choices
    // below; a text given for one is not taken.
    void setCell(int column, int row, const QString &text);
    // Writes the table's own Yes or No into a text cell (the human isolate
    // row), which the window shows in its language.
    void setYesNo(int column, int row, bool yes);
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
    // Column 0 of rows 9 to 14 says that no additional test separates the
    // organisms; until a text is written there again.
    void showNoSuitableTests();
    // That note's six lines, as shown in column 0.
    static QStringList noSuitableTestsNote(Translate translate = nullptr);
    // Every text of the table's own that column 0 can show, for fitting the
    // column to the language.
    static QStringList captionColumnTexts(Translate translate);

private:
    // A cell's own text: an English source, indented or not.
    struct OwnText
    {
        const char *source = nullptr;
        bool indented = false;
    };
    static QString ownText(const OwnText &text, Translate translate);

    std::array<std::array<QString, RowCount>, ColumnCount> m_cells;
    std::array<std::array<OwnText, RowCount>, ColumnCount> m_sources{};
    int m_preferred = 0;
    std::array<Inclusion, ColumnCount> m_inclusion{};
};
