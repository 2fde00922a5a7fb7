#include "engine/identification/idsession.h"

namespace {

QString withoutLeadingBlanks(const QString &text)
{
    int start = 0;
    while (start < text.size() && text.at(start) == QLatin1Char(' '))
        ++start;
    return text.mid(start);
}

} // namespace

IdSession::IdSession(const QLocale &locale) : m_locale(locale)
{
    m_table.setUpCaptions();
}

void IdSession::setSystem(const SystemRow &system, SystemData data)
{
    m_system = system;
    m_data = std::move(data);
    m_hasSystem = true;
    m_entry.reset(m_system, m_data.tests);
    m_currentCell = {1, IdTable::AdditionalTestsRow};
    afterEntryChange(m_entry.OctCodeReset());
}

void IdSession::CalcIdTable(bool newProfile)
{
    if (!m_hasSystem)
        return;
    m_result = ::CalcIdTable(m_table, m_entry, m_data, m_system.id, newProfile, m_locale);
    ++m_calculations;
    m_lastNewProfile = newProfile;
    if (newProfile)
        m_currentCell = {1, IdTable::PreferredRow};
}

void IdSession::afterEntryChange(bool recalculate)
{
    if (recalculate)
        CalcIdTable(true);
}

TestEntry::KeyOutcome IdSession::TestsGridKeyPress(QChar key, bool fromGrid)
{
    const TestEntry::KeyOutcome outcome = m_entry.TestsGridKeyPress(key, fromGrid);
    afterEntryChange(outcome.recalculate);
    return outcome;
}

void IdSession::TestsGridDblClick()
{
    afterEntryChange(m_entry.TestsGridDblClick());
}

void IdSession::TestsGridMouseUp(int row)
{
    m_entry.TestsGridMouseUp(row);
}

void IdSession::setCurrentTestRow(int row)
{
    m_entry.setCurrentRow(row);
}

bool IdSession::OctCodeEditKeyPress(QChar key, int caret)
{
    return m_entry.OctCodeEditKeyPress(key, caret);
}

void IdSession::octCodeEdited(const QString &text)
{
    afterEntryChange(m_entry.setFieldText(text));
}

void IdSession::writeOctalCode(const QString &code)
{
    afterEntryChange(m_entry.writeCode(code));
}

bool IdSession::applyResults(const QString &results, QString *error)
{
    if (results.size() != m_entry.rowCount()) {
        *error = QStringLiteral("%1 results given; system %2 has %3 tests.")
                     .arg(results.size())
                     .arg(m_system.id)
                     .arg(m_entry.rowCount());
        return false;
    }
    for (const QChar ch : results) {
        if (ch != QLatin1Char('+') && ch != QLatin1Char('-') && ch != QLatin1Char('?')) {
            *error = QStringLiteral("\"%1\" is not a result; results are +, - or ?.").arg(ch);
            return false;
        }
    }
    m_entry.setCurrentRow(0);
    for (const QChar ch : results) {
        const TestEntry::KeyOutcome outcome = TestsGridKeyPress(ch, true);
        if (outcome.refused) {
            *error = outcome.warning;
            return false;
        }
    }
    return true;
}

void IdSession::setCurrentCell(int column, int row)
{
    if (column >= 0 && column < IdTable::ColumnCount && row >= 0 && row < IdTable::RowCount)
        m_currentCell = {column, row};
}

void IdSession::IdTableGridDblClick()
{
    const int column = m_currentCell.column;
    const int row = m_currentCell.row;
    if (column < 1)
        return;
    if (row == IdTable::AdditionalTestsRow) {
        const bool included = m_table.cell(column, row).contains(QStringLiteral("Yes"));
        m_table.setCell(column, row, included ? QStringLiteral("No") : QStringLiteral("Yes"));
        CalcIdTable(false);
    } else if (row == IdTable::PreferredRow) {
        // A column without an organism cannot be preferred; taking it would
        // leave no organism to keep in a record.
        if (column > rankedCount())
            return;
        for (int i = 1; i <= rankedCount(); ++i)
            m_table.setCell(i, IdTable::PreferredRow, i == column ? QStringLiteral("YES") : QString());
    }
}

bool IdSession::IdTableGridMouseUp(int column, int row)
{
    if (row == IdTable::NameRow)
        row = IdTable::PreferredRow;
    if (column <= 0 || row < 0)
        return false;
    // A column without an organism offers nothing to choose.
    if (withoutLeadingBlanks(m_table.cell(column, IdTable::NameRow)).isEmpty())
        return false;
    setCurrentCell(column, row);
    return true;
}

IdSession::OrganismMenu IdSession::IdPopupMenuPopup() const
{
    const int column = m_currentCell.column;
    const QString name = withoutLeadingBlanks(m_table.cell(column, IdTable::NameRow));
    OrganismMenu menu;
    menu.preferredCaption = QStringLiteral("Select ") + name + QStringLiteral(" as Preferred ID Choice");
    menu.preferredEnabled = !m_table.cell(column, IdTable::PreferredRow).contains(QStringLiteral("YES"));
    if (m_table.cell(column, IdTable::AdditionalTestsRow).contains(QStringLiteral("Yes")))
        menu.extraTestsCaption = QStringLiteral("Exclude ") + name + QStringLiteral(" from Additional Tests Calculation");
    else
        menu.extraTestsCaption = QStringLiteral("Include ") + name + QStringLiteral(" in Additional Tests Calculation");
    return menu;
}

void IdSession::PreferredOrgClick()
{
    m_currentCell.row = IdTable::PreferredRow;
    IdTableGridDblClick();
}

void IdSession::ExtraTestsOrgClick()
{
    m_currentCell.row = IdTable::AdditionalTestsRow;
    IdTableGridDblClick();
}

int IdSession::preferredColumn() const
{
    int found = 0;
    for (int column = 1; column <= rankedCount(); ++column) {
        if (m_table.cell(column, IdTable::PreferredRow).contains(QStringLiteral("YES")))
            found = column;
    }
    return found;
}

int IdSession::markPreferred(const QString &name)
{
    int marked = 0;
    for (int column = 1; column < IdTable::ColumnCount; ++column) {
        // An empty name matches no column: columns without an organism
        // must not be marked.
        const bool match = !name.isEmpty() && withoutLeadingBlanks(m_table.cell(column, IdTable::NameRow)) == name;
        m_table.setCell(column, IdTable::PreferredRow, match ? QStringLiteral("YES") : QString());
        if (match) {
            marked = column;
            m_currentCell.column = column;
        }
    }
    return marked;
}
