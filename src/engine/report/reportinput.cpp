#include "reportinput.h"

#include "identification/idsession.h"

namespace report {

Input reportInput(const IdSession &session, const QString &title, const QString &systemTitle,
                  const Details &details, const QString &octalLabel)
{
    Input input;
    input.title = title;
    input.systemTitle = systemTitle;
    input.accNum = {details.accNumLabel, details.accNum};
    input.date = {details.dateLabel, details.date};
    input.name = {details.nameLabel, details.name};
    input.specimen = {details.specimenLabel, details.specimen};
    input.source = {details.sourceLabel, details.source};
    input.notesLabel = details.notesLabel;
    // Lines past the last one with text are not lines of the notes.
    QStringList notes = details.notesLines;
    while (!notes.isEmpty() && notes.last().isEmpty())
        notes.removeLast();
    input.notesLines = notes;
    input.octalLabel = octalLabel;

    const TestEntry &entry = session.entry();
    input.octalCode = entry.fieldText();
    input.numTests = session.hasSystem() ? session.system().numTests : 0;
    for (int row = 0; row < entry.rowCount(); ++row)
        input.tests.push_back({entry.result(row), entry.code(row), entry.name(row)});
    // A column without an organism prints nothing: the "Yes" its
    // Additional Tests cell keeps would read like a result.
    for (int column = 0; column <= session.rankedCount(); ++column) {
        for (int row = 0; row < IdTable::RowCount; ++row)
            input.table[size_t(column)][size_t(row)] = session.table().cell(column, row);
    }
    input.comments = session.notes();
    return input;
}

} // namespace report
