#include "engine/identification/idtable.h"

IdTable::IdTable() = default;

bool IdTable::isChoiceCell(int column, int row)
{
    return column >= 1 && column < ColumnCount && (row == PreferredRow || row == AdditionalTestsRow);
}

QString IdTable::cell(int column, int row) const
{
    if (isChoiceCell(column, row)) {
        if (row == PreferredRow)
            return isPreferred(column) ? QStringLiteral("YES") : QString();
        switch (m_inclusion[size_t(column)]) {
        case Inclusion::Included:
            return QStringLiteral("Yes");
        case Inclusion::Excluded:
            return QStringLiteral("No");
        case Inclusion::Unmarked:
            break;
        }
        return QString();
    }
    return m_cells[size_t(column)][size_t(row)];
}

void IdTable::setCell(int column, int row, const QString &text)
{
    Q_ASSERT_X(!isChoiceCell(column, row), "IdTable::setCell", "a choice is not written as text");
    if (!isChoiceCell(column, row))
        m_cells[size_t(column)][size_t(row)] = text;
}

void IdTable::setPreferredColumn(int column)
{
    m_preferred = column >= 1 && column < ColumnCount ? column : 0;
}

IdTable::Inclusion IdTable::inclusion(int column) const
{
    return column >= 1 && column < ColumnCount ? m_inclusion[size_t(column)] : Inclusion::Unmarked;
}

void IdTable::setInclusion(int column, Inclusion inclusion)
{
    if (column >= 1 && column < ColumnCount)
        m_inclusion[size_t(column)] = inclusion;
}

void IdTable::includeAll()
{
    for (int column = 1; column < ColumnCount; ++column)
        m_inclusion[size_t(column)] = Inclusion::Included;
}

void IdTable::setUpCaptions()
{
    setCell(0, PreferredRow, QStringLiteral("Preferred ID Choice"));
    setCell(0, ProbabilityRow, QStringLiteral("Probability"));
    setCell(0, PercentRow, QStringLiteral("Percent Probability"));
    setCell(0, HumanIsolateRow, QStringLiteral("Human Isolate"));
    setCell(0, FirstAgainstRow, QStringLiteral("1st Test Against"));
    setCell(0, FirstAgainstRow + 1, QStringLiteral("2nd Test Against"));
    setCell(0, FirstAgainstRow + 2, QStringLiteral("3rd Test Against"));
    setCell(0, AdditionalTestsRow, QStringLiteral("Additional Tests"));
    setCell(0, CommentRow, QStringLiteral("Comment Number"));
}
