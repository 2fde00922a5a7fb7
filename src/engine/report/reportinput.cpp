#include "engine/report/reportinput.h"

#include <QDir>
#include <QFileInfo>

#include "engine/identification/idsession.h"

namespace report {

Input reportInput(const IdSession &session, const QString &title, const Details &details,
                  const QString &octalLabel)
{
    const Identification identification = session.identification();
    Input input;
    input.title = title;
    input.systemTitle = identification.systemTitle;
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
    input.octalCode = identification.octalCode;
    input.numTests = session.hasSystem() ? session.system().numTests : 0;
    for (int row = 0; row < entry.rowCount(); ++row)
        input.tests.push_back({resultText(entry.result(row)), entry.code(row), entry.name(row)});
    // A column without an organism prints nothing: the "Yes" its
    // Additional Tests cell keeps would read like a result.
    for (int column = 0; column <= session.rankedCount(); ++column) {
        for (int row = 0; row < IdTable::RowCount; ++row)
            input.table[size_t(column)][size_t(row)] = session.table().cell(column, row);
    }
    input.comments = session.notes();
    return input;
}

namespace {

// A part of a file name: no folder separators, no characters other
// systems refuse, no leading or trailing blanks or dots.
QString fileNamePart(const QString &text)
{
    QString part;
    for (const QChar ch : text) {
        const bool refused = ch.unicode() < 0x20 || ch.unicode() == 0x7F || QStringLiteral("/\\:*?\"<>|").contains(ch);
        part += refused ? QLatin1Char('_') : ch;
    }
    while (!part.isEmpty() && (part.front().isSpace() || part.front() == QLatin1Char('.')))
        part.remove(0, 1);
    while (!part.isEmpty() && (part.back().isSpace() || part.back() == QLatin1Char('.')))
        part.chop(1);
    return part;
}

} // namespace

QString suggestedPdfPath(const QString &folder, const QString &accNum, const QString &date)
{
    QStringList parts;
    const QString number = fileNamePart(accNum);
    parts << (number.isEmpty() ? QStringLiteral("report") : number);
    // The date's separators are those of the short date format.
    QString day = date.trimmed();
    day.replace(QLatin1Char('/'), QLatin1Char('-'));
    day = fileNamePart(day);
    if (!day.isEmpty())
        parts << day;
    const QString base = parts.join(QLatin1Char(' '));
    const QDir dir(folder);
    QString path = dir.filePath(base + QStringLiteral(".pdf"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1 (%2).pdf").arg(base).arg(n));
    return path;
}

} // namespace report
