#pragma once

#include "engine/identification/calcidtable.h"
#include "engine/config/systemconfig.h"
#include "engine/entry/testentry.h"
#include "engine/identification/idtable.h"
#include "engine/systemdata/systemdata.h"

#include <QLocale>
#include <QString>
#include <QStringList>

// The identification of the current system: the system's tables, the test
// entry, the identification table and the comment memo, and the grid's
// current cell. Every change of a result or of the octal code computes the
// table again. The window and corvale-tool both drive it.
class IdSession
{
public:
    struct Cell
    {
        int column = 1;
        int row = 1;
    };

    // The identification grid's context menu, built as it opens.
    struct OrganismMenu
    {
        QString preferredCaption;
        bool preferredEnabled = false;
        QString extraTestsCaption;
    };

    explicit IdSession(const QLocale &locale = QLocale());

    // A system was chosen and its data loaded: the entry is reset, the
    // current cell goes to row 8 of column 1 and the octal code field is
    // set up, which computes the first identification.
    void setSystem(const SystemRow &system, SystemData data);
    bool hasSystem() const { return m_hasSystem; }
    const SystemRow &system() const { return m_system; }
    const SystemData &data() const { return m_data; }
    const TestEntry &entry() const { return m_entry; }
    const IdTable &table() const { return m_table; }
    IdTable &table() { return m_table; }
    const QStringList &notes() const { return m_result.notes; }
    const CalcResult &lastResult() const { return m_result; }
    int rankedCount() const { return int(m_result.ranked.size()); }
    // Counts the calculations run; the window redraws after each.
    int calculationCount() const { return m_calculations; }
    // True when the last calculation was for a new profile: the grid then
    // shows column 1 as its first organism column.
    bool lastWasNewProfile() const { return m_lastNewProfile; }

    // Test entry.
    TestEntry::KeyOutcome TestsGridKeyPress(QChar key, bool fromGrid);
    void TestsGridDblClick();
    void TestsGridMouseUp(int row);
    void setCurrentTestRow(int row);
    bool OctCodeEditKeyPress(QChar key, int caret);
    // The user changed the field's text.
    void octCodeEdited(const QString &text);
    // Another part of the program writes a whole code (recall of a record).
    void writeOctalCode(const QString &code);
    // Sets every result at once, as if typed test by test in the grid
    // (results of "+", "-" or "?"); used by corvale-tool.
    bool applyResults(const QString &results, QString *error);

    // Identification table.
    Cell currentCell() const { return m_currentCell; }
    void setCurrentCell(int column, int row);
    void IdTableGridDblClick();
    // Right button released over (column, row), -1 outside the cells:
    // answers whether the context menu opens.
    bool IdTableGridMouseUp(int column, int row);
    OrganismMenu IdPopupMenuPopup() const;
    void PreferredOrgClick();
    void ExtraTestsOrgClick();
    // The column marked "YES" in row 1 (the last one if several), or 0.
    int preferredColumn() const;
    // Marks the organism column whose name is `name` as preferred and
    // clears row 1 in every other organism column (the recall of a record).
    // Answers the column, or 0 when no column has that name.
    int markPreferred(const QString &name);

    void CalcIdTable(bool newProfile);

private:
    void afterEntryChange(bool recalculate);

    QLocale m_locale;
    bool m_hasSystem = false;
    SystemRow m_system;
    SystemData m_data;
    TestEntry m_entry;
    IdTable m_table;
    CalcResult m_result;
    Cell m_currentCell;
    int m_calculations = 0;
    bool m_lastNewProfile = false;
};
