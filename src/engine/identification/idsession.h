#pragma once

#include "engine/config/systemconfig.h"
#include "engine/entry/testentry.h"
#include "engine/identification/calcidtable.h"
#include "engine/identification/identification.h"
#include "engine/identification/idtable.h"
#include "engine/systemdata/systemdata.h"

#include <QLocale>
#include <QString>
#include <QStringList>

// The comment line of a profile that no organism fits (the table shows no
// organism at all).
inline constexpr char NoOrganismFits[] = QT_TRANSLATE_NOOP("IdSession", "No organism fits this profile.");

// The identification of the current system: the system's tables, the test
// entry, the identification table and the comment memo, and the table's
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

    // What can be done with the current column's organism, with the
    // captions the user is offered.
    struct OrganismActions
    {
        QString preferredCaption;
        bool canPrefer = false; // not while it is the preferred one
        QString inclusionCaption;
    };

    explicit IdSession(const QLocale &locale = QLocale());

    // A system was chosen and its data loaded: the entry is reset, the
    // current cell goes to row 8 of column 1 and the octal code is set up,
    // which computes the first identification.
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
    // The last calculation ranked no organism: the comment lines start
    // with NoOrganismFits.
    bool noOrganismFits() const { return m_hasSystem && m_calculations > 0 && m_result.ranked.empty(); }
    // Why there is no preferred organism to record; empty when there is.
    QString whyNoPreferredOrganism() const;
    // Counts the calculations run; the window redraws after each.
    int calculationCount() const { return m_calculations; }
    // True when the last calculation was for a new profile: the table then
    // shows column 1 as its first organism column.
    bool lastWasNewProfile() const { return m_lastNewProfile; }

    // Test entry; see TestEntry.
    TestEntry::Outcome typeResult(TestResult result);
    TestEntry::Outcome typeResultKey(QChar key);
    TestEntry::Outcome setResult(int row, TestResult result);
    void toggleResult(int row);
    void setCurrentTestRow(int row);
    bool beginCodeEdit(QChar digit, int position);
    void editCode(const QString &text);
    // Another part of the program writes a whole code (recall of a record).
    void writeOctalCode(const QString &code);
    // Sets every result at once, as if typed test by test from the first
    // (results of "+", "-" or "?"); used by corvale-tool.
    bool applyResults(const QString &results, QString *error);

    // Identification table.
    Cell currentCell() const { return m_currentCell; }
    void setCurrentCell(int column, int row);
    // Changes the choice a cell holds, which becomes current: on row 1 the
    // column's organism becomes the preferred one, on row 8 its part in the
    // additional tests switches. Other cells hold no choice.
    void changeChoiceAt(int column, int row);
    // Makes a cell of an organism column current, to act on its organism;
    // the name stands for the column's row 1. Answers false, and leaves
    // the current cell, for the caption column, for no cell (-1) and for a
    // column without an organism.
    bool selectOrganismCell(int column, int row);
    OrganismActions organismActions() const;
    // The organism of `column` becomes the preferred one; a column without
    // an organism is refused. Row 1 of the column becomes current.
    void choosePreferred(int column);
    // The organism of `column` leaves the additional tests, or comes back,
    // and the table is computed again. Row 8 of the column becomes current.
    void toggleIncluded(int column);
    // The preferred organism's column, or 0.
    int preferredColumn() const;
    // Makes the organism column whose organism is `name` the preferred one,
    // or none (the recall of a record). Answers the column, or 0 when no
    // column has that name.
    int markPreferred(const QString &name);

    // The identification on show as values: the system, the code, the
    // preferred and the top organism with their odds and percent.
    Identification identification() const;

private:
    // Computes the table again with CalcIdTable; a new profile makes its best
    // organism the current cell.
    void recalculate(bool newProfile);
    // Computes the table again when the entry changed.
    void afterEntryChange(bool changed);
    // The name of the organism ranked in `column`, without leading blanks;
    // empty for a column without one.
    QString organismName(int column) const;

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
