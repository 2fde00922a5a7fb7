/*
 * IdSession forwards each test-entry operation to TestEntry and, when the entry reports a change,
 * recomputes the table with CalcIdTable as a new profile, keeping the returned CalcResult. Choices
 * made on the table (preferred column, inclusion in additional tests) change IdTable directly.
 * identification() builds a value snapshot from the last result. setSystem must run first, because
 * recalculate does nothing until a system is set.
 */
#include "engine/identification/idsession.h"

#include <QCoreApplication>

IdSession::IdSession(const QLocale &locale) : m_locale(locale)
{
    m_table.setUpCaptions();
}

void IdSession::setSystem(const SystemRow &system, SystemData data)
{
    m_system = system;
    m_data = std::move(data);
    m_hasSystem = true;
    // The entry is reset to the new system's tests before resetCode, whose answer decides whether
    // the first table is computed.
    m_entry.reset(m_system, m_data.tests);
    // The cell is set before the calculation so that a new-profile recalculation can still move it
    // on to the preferred row.
    m_currentCell = {1, IdTable::AdditionalTestsRow};
    afterEntryChange(m_entry.resetCode());
}

void IdSession::recalculate(bool newProfile)
{
    if (!m_hasSystem)
        return;
    // CalcIdTable writes names and choices into m_table and returns the result. The no-fit line is
    // added afterwards, so it always comes first.
    m_result = ::CalcIdTable(m_table, m_entry, m_data, m_system.id, newProfile, m_locale);
    // An empty table is said to be one, wherever the comment lines go (the
    // window, the report, corvale-tool identify).
    if (m_result.ranked.empty())
        m_result.notes.prepend(QString::fromLatin1(NoOrganismFits));
    // The counter also grows when nothing is ranked; noOrganismFits needs it above 0.
    ++m_calculations;
    m_lastNewProfile = newProfile;
    if (newProfile)
        m_currentCell = {1, IdTable::PreferredRow};
}

void IdSession::afterEntryChange(bool changed)
{
    // Every entry change counts as a new profile, so the user's preferred choice and exclusions
    // are reset.
    if (changed)
        recalculate(true);
}

TestEntry::Outcome IdSession::typeResult(TestResult result)
{
    const TestEntry::Outcome outcome = m_entry.typeResult(result);
    afterEntryChange(outcome.recalculate);
    return outcome;
}

TestEntry::Outcome IdSession::typeResultKey(QChar key)
{
    const TestEntry::Outcome outcome = m_entry.typeResultKey(key);
    afterEntryChange(outcome.recalculate);
    return outcome;
}

TestEntry::Outcome IdSession::setResult(int row, TestResult result)
{
    const TestEntry::Outcome outcome = m_entry.setResult(row, result);
    afterEntryChange(outcome.recalculate);
    return outcome;
}

void IdSession::toggleResult(int row)
{
    afterEntryChange(m_entry.toggleResult(row));
}

void IdSession::setCurrentTestRow(int row)
{
    m_entry.setCurrentRow(row);
}

bool IdSession::beginCodeEdit(QChar digit, int position)
{
    return m_entry.beginCodeEdit(digit, position);
}

void IdSession::editCode(const QString &text)
{
    afterEntryChange(m_entry.editCode(text));
}

void IdSession::writeOctalCode(const QString &code)
{
    afterEntryChange(m_entry.writeCode(code));
}

bool IdSession::applyResults(const QString &results, QString *error)
{
    // The count is checked before anything is typed. `error` must point to a string, since it is
    // written without a check.
    if (results.size() != m_entry.rowCount()) {
        *error = QStringLiteral("%1 results given; system %2 has %3 tests.")
                     .arg(results.size())
                     .arg(m_system.id)
                     .arg(m_entry.rowCount());
        return false;
    }
    // Every sign is parsed before any is typed, so a bad character such as "x" in "+x-" leaves the
    // entry unchanged.
    std::vector<TestResult> typed;
    typed.reserve(size_t(results.size()));
    for (const QChar ch : results) {
        const std::optional<TestResult> result = resultFromSign(ch);
        if (!result) {
            *error = QStringLiteral("\"%1\" is not a result; results are +, - or ?.").arg(ch);
            return false;
        }
        typed.push_back(*result);
    }
    m_entry.setCurrentRow(0);
    for (const TestResult result : typed) {
        const TestEntry::Outcome outcome = typeResult(result);
        // A refusal stops typing, but results typed before it stay, along with any recalculation
        // they caused.
        if (outcome.refused) {
            *error = outcome.warning;
            return false;
        }
    }
    return true;
}

void IdSession::setCurrentCell(int column, int row)
{
    // A cell out of range is ignored and the current cell stays.
    if (column >= 0 && column < IdTable::ColumnCount && row >= 0 && row < IdTable::RowCount)
        m_currentCell = {column, row};
}

QString IdSession::organismName(int column) const
{
    // Column 1 maps to columns[0]; column 0 and columns past the result give an empty name.
    if (column < 1 || column > int(m_result.columns.size()))
        return QString();
    return m_result.columns[size_t(column - 1)].name;
}

void IdSession::changeChoiceAt(int column, int row)
{
    // Column 0 holds captions and has no choice.
    if (column < 1 || column >= IdTable::ColumnCount)
        return;
    if (row == IdTable::AdditionalTestsRow)
        toggleIncluded(column);
    else if (row == IdTable::PreferredRow)
        choosePreferred(column);
}

void IdSession::choosePreferred(int column)
{
    setCurrentCell(column, IdTable::PreferredRow);
    // A column without an organism cannot be preferred; taking it would
    // leave no organism to keep in a record.
    if (column < 1 || column > rankedCount())
        return;
    m_table.setPreferredColumn(column);
}

void IdSession::toggleIncluded(int column)
{
    setCurrentCell(column, IdTable::AdditionalTestsRow);
    if (column < 1 || column >= IdTable::ColumnCount)
        return;
    m_table.setInclusion(column, m_table.isIncluded(column) ? IdTable::Inclusion::Excluded
                                                            : IdTable::Inclusion::Included);
    // Recomputing without a new profile keeps the user's choices while the additional tests follow
    // the new inclusion.
    recalculate(false);
}

bool IdSession::selectOrganismCell(int column, int row)
{
    if (row == IdTable::NameRow)
        row = IdTable::PreferredRow;
    if (column <= 0 || row < 0)
        return false;
    // A column without an organism offers nothing to choose.
    if (organismName(column).isEmpty())
        return false;
    setCurrentCell(column, row);
    return true;
}

IdSession::OrganismActions IdSession::organismActions() const
{
    const int column = m_currentCell.column;
    const QString name = organismName(column);
    OrganismActions actions;
    actions.preferredCaption = QStringLiteral("Select ") + name + QStringLiteral(" as Preferred ID Choice");
    // The captions are built even when the column has no organism, giving an empty name.
    actions.canPrefer = !m_table.isPreferred(column);
    if (m_table.isIncluded(column))
        actions.inclusionCaption = QStringLiteral("Exclude ") + name + QStringLiteral(" from Additional Tests Calculation");
    else
        actions.inclusionCaption = QStringLiteral("Include ") + name + QStringLiteral(" in Additional Tests Calculation");
    return actions;
}

int IdSession::preferredColumn() const
{
    const int column = m_table.preferredColumn();
    // A preferred column left past the ranked organisms, such as 3 when only 2 are ranked, reads
    // as 0.
    return column <= rankedCount() ? column : 0;
}

QString IdSession::whyNoPreferredOrganism() const
{
    // Shown by the window in its language; English without a translator.
    if (!m_hasSystem)
        return QCoreApplication::translate("TForm1", "No identification system is chosen.");
    if (preferredColumn() > 0)
        return QString();
    // This separates a table with no ranked organism from one where organisms are ranked but none
    // is preferred.
    return noOrganismFits() ? QCoreApplication::translate("IdSession", NoOrganismFits)
                            : QCoreApplication::translate("TForm1", "No organism of the table is the preferred identification.");
}

int IdSession::markPreferred(const QString &name)
{
    // An empty name matches no column: columns without an organism must
    // not be marked. Of several organisms of one name the last is taken.
    int marked = 0;
    for (int column = 1; column < IdTable::ColumnCount; ++column) {
        if (!name.isEmpty() && organismName(column) == name)
            marked = column;
    }
    // With no match, 0 is passed, which clears any preference.
    m_table.setPreferredColumn(marked);
    // Only the column moves; the current row is kept.
    if (marked > 0)
        m_currentCell.column = marked;
    return marked;
}

Identification IdSession::identification() const
{
    Identification identification;
    // The code is given even without a system.
    identification.octalCode = m_entry.codeText();
    if (!m_hasSystem)
        return identification;
    identification.systemId = m_system.id;
    identification.systemTitle = m_system.title;
    if (const int column = preferredColumn(); column > 0)
        identification.preferred = m_result.columns[size_t(column - 1)];
    if (!m_result.columns.empty())
        identification.top = m_result.columns.front();
    return identification;
}
