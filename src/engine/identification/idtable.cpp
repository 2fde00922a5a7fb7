#include "engine/identification/idtable.h"

IdTable::IdTable() = default;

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
