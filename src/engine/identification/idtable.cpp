#include "engine/identification/idtable.h"

#include <iterator>

namespace {

// lupdate reads these under the context IdTable::TranslationContext.
//: The preferred organism's mark in row 1 of the identification table.
const char kPreferredMark[] = QT_TRANSLATE_NOOP("IdTable", "YES");
//: In the identification table: an organism takes part in the additional tests (row 8), or is a human isolate (row 4).
const char kIncluded[] = QT_TRANSLATE_NOOP("IdTable", "Yes");
//: In the identification table: an organism is left out of the additional tests (row 8), or is not a human isolate (row 4).
const char kExcluded[] = QT_TRANSLATE_NOOP("IdTable", "No");

struct Caption
{
    int row;
    const char *source;
};
// The captions must fit the caption column (about 95 pixels at 9 pixels'
// Arial); a longer one widens the column.
const Caption kCaptions[] = {
    {IdTable::PreferredRow, QT_TRANSLATE_NOOP("IdTable", "Preferred ID Choice")},
    {IdTable::ProbabilityRow, QT_TRANSLATE_NOOP("IdTable", "Probability")},
    {IdTable::PercentRow, QT_TRANSLATE_NOOP("IdTable", "Percent Probability")},
    {IdTable::HumanIsolateRow, QT_TRANSLATE_NOOP("IdTable", "Human Isolate")},
    {IdTable::FirstAgainstRow, QT_TRANSLATE_NOOP("IdTable", "1st Test Against")},
    {IdTable::FirstAgainstRow + 1, QT_TRANSLATE_NOOP("IdTable", "2nd Test Against")},
    {IdTable::FirstAgainstRow + 2, QT_TRANSLATE_NOOP("IdTable", "3rd Test Against")},
    {IdTable::AdditionalTestsRow, QT_TRANSLATE_NOOP("IdTable", "Additional Tests")},
    {IdTable::CommentRow, QT_TRANSLATE_NOOP("IdTable", "Comment Number")},
};

// The note's four lines between two rows of arrows, one line to a row of
// the caption column.
const char *const kNoSuitableTests[] = {
    //: Line 1 of 4 of a note in the identification table's caption column: No suitable / additional tests / for differentiating / selected organisms. Each line must fit the column (about 17 characters).
    QT_TRANSLATE_NOOP("IdTable", "No suitable"),
    //: Line 2 of 4 of the note: No suitable / additional tests / for differentiating / selected organisms.
    QT_TRANSLATE_NOOP("IdTable", "additional tests"),
    //: Line 3 of 4 of the note: No suitable / additional tests / for differentiating / selected organisms.
    QT_TRANSLATE_NOOP("IdTable", "for differentiating"),
    //: Line 4 of 4 of the note: No suitable / additional tests / for differentiating / selected organisms.
    QT_TRANSLATE_NOOP("IdTable", "selected organisms."),
};

QString english(const char *source)
{
    return QString::fromLatin1(source);
}

QString arrows()
{
    return QStringLiteral("  ") + QString(17, QLatin1Char('>'));
}

} // namespace

IdTable::IdTable() = default;

QString IdTable::ownText(const OwnText &text, Translate translate)
{
    const QString shown = translate ? translate(text.source) : english(text.source);
    return text.indented ? QStringLiteral("  ") + shown : shown;
}

bool IdTable::isChoiceCell(int column, int row)
{
    return column >= 1 && column < ColumnCount && (row == PreferredRow || row == AdditionalTestsRow);
}

QString IdTable::cell(int column, int row) const
{
    return cell(column, row, nullptr);
}

QString IdTable::cell(int column, int row, Translate translate) const
{
    const auto own = [translate](const char *source) { return translate ? translate(source) : english(source); };
    if (isChoiceCell(column, row)) {
        if (row == PreferredRow)
            return isPreferred(column) ? own(kPreferredMark) : QString();
        switch (m_inclusion[size_t(column)]) {
        case Inclusion::Included:
            return own(kIncluded);
        case Inclusion::Excluded:
            return own(kExcluded);
        case Inclusion::Unmarked:
            break;
        }
        return QString();
    }
    if (column < 0 || column >= ColumnCount || row < 0 || row >= RowCount)
        return QString();
    if (const OwnText &text = m_sources[size_t(column)][size_t(row)]; text.source)
        return ownText(text, translate);
    return m_cells[size_t(column)][size_t(row)];
}

void IdTable::setCell(int column, int row, const QString &text)
{
    Q_ASSERT_X(!isChoiceCell(column, row), "IdTable::setCell", "a choice is not written as text");
    if (isChoiceCell(column, row) || column < 0 || column >= ColumnCount || row < 0 || row >= RowCount)
        return;
    m_cells[size_t(column)][size_t(row)] = text;
    m_sources[size_t(column)][size_t(row)] = OwnText();
}

void IdTable::setYesNo(int column, int row, bool yes)
{
    const char *source = yes ? kIncluded : kExcluded;
    setCell(column, row, english(source));
    if (!isChoiceCell(column, row) && column >= 0 && column < ColumnCount && row >= 0 && row < RowCount)
        m_sources[size_t(column)][size_t(row)] = {source, false};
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
    for (const Caption &caption : kCaptions) {
        setCell(0, caption.row, english(caption.source));
        m_sources[0][size_t(caption.row)] = {caption.source, false};
    }
}

void IdTable::showNoSuitableTests()
{
    const QStringList note = noSuitableTestsNote();
    for (int k = 0; k < note.size(); ++k)
        setCell(0, FirstExtraTestRow + k, note.at(k));
    for (int k = 0; k < int(std::size(kNoSuitableTests)); ++k)
        m_sources[0][size_t(FirstExtraTestRow + 1 + k)] = {kNoSuitableTests[k], true};
}

QStringList IdTable::noSuitableTestsNote(Translate translate)
{
    QStringList note{arrows()};
    for (const char *line : kNoSuitableTests)
        note << ownText({line, true}, translate);
    note << arrows();
    return note;
}

QStringList IdTable::captionColumnTexts(Translate translate)
{
    QStringList texts;
    for (const Caption &caption : kCaptions)
        texts << ownText({caption.source, false}, translate);
    return texts + noSuitableTestsNote(translate);
}
