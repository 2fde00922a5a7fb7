#pragma once

#include "engine/config/systemconfig.h"
#include "engine/systemdata/systemdata.h"

#include <QString>

#include <vector>

// Test-result entry: the test grid's rows and the octal code field, kept in
// step with each other.
//
// The result text of a row ("+", "-" or "?") is the only store of a test's
// result. The octal code has one digit per group of three tests; within a
// group the first test weighs 4, the second 2, the third 1, and only "+"
// counts. The field text is what the octal code field shows; OctalCode is
// the code as last taken from it.
//
// Operations that change a result or the code answer whether the
// identification must be computed again; the owner runs the calculation.
class TestEntry
{
public:
    struct KeyOutcome
    {
        bool recalculate = false;
        bool refused = false; // a "?" beyond the limit: beep and warn
        QString warning;
    };

    // Fills the rows for a newly chosen system: every result "-", no "?".
    // The field is set up by OctCodeReset afterwards.
    void reset(const SystemRow &system, const std::vector<TestInfo> &tests);

    int rowCount() const { return int(m_rows.size()); }
    QString result(int row) const { return m_rows[size_t(row)].result; }
    QString code(int row) const { return m_rows[size_t(row)].code; }
    QString name(int row) const { return m_rows[size_t(row)].name; }

    int currentRow() const { return m_currentRow; }
    void setCurrentRow(int row);

    int indeterminateCount() const { return m_indeterminateCount; }
    const SystemRow &system() const { return m_system; }

    // The test grid's key handler; `fromGrid` is false when a pop-up menu
    // item sends the key (the current row then stays).
    KeyOutcome TestsGridKeyPress(QChar key, bool fromGrid);
    // Double click on the current row: "-" and "+" swap, "?" becomes "-".
    bool TestsGridDblClick();
    // Right button released over `row` (-1 outside every row).
    void TestsGridMouseUp(int row);

    // Rebuilds the digit of the group of test `testNumber` (from 1).
    bool OctCodeUpdate(int testNumber);

    QString fieldText() const { return m_fieldText; }
    QString octalCode() const { return m_octalCode; }
    bool suppressChange() const { return m_suppressChange; }

    // The field's key filter, run before the field takes `key` with the
    // caret at `caret` (from 0). False: the key is refused.
    bool OctCodeEditKeyPress(QChar key, int caret);
    // The field's text becomes `text` (the user typed, or the program wrote
    // it). A change raises the field's change notice, which SuppressChange
    // swallows once; otherwise OctCodeEditChange runs.
    bool setFieldText(const QString &text);
    // Writes a whole code as another part of the program does (the recall
    // of a record): SuppressChange is cleared first, the characters fill the
    // digit positions from the first, missing positions show "0".
    bool writeCode(const QString &code);
    // Sets the field up for the system just chosen; always answers true,
    // since the first identification of the new system follows.
    bool OctCodeReset();

    // The field uses a proportional font above 42 tests.
    bool usesProportionalFont() const { return m_system.numTests > 42; }
    // The octal code the grid's results give, digit by digit.
    QString computedCode() const;
    // The digit of group `group` (from 1) from the grid's results.
    int groupDigit(int group) const;
    // What the masked field shows for `text`: NumDigits positions, blank
    // or non-digit positions as "0".
    QString maskedText(const QString &text) const;

private:
    bool OctCodeEditChange();

    struct Row
    {
        QString result;
        QString code;
        QString name;
    };
    std::vector<Row> m_rows;
    int m_currentRow = 0;
    int m_indeterminateCount = 0;
    SystemRow m_system;
    QString m_fieldText;
    QString m_octalCode;
    bool m_suppressChange = false;
};
