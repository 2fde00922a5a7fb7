#pragma once

#include "engine/config/systemconfig.h"
#include "engine/entry/testresult.h"
#include "engine/systemdata/systemdata.h"

#include <QString>

#include <optional>
#include <vector>

// Test-result entry: the strip's results and the octal code, kept in step
// with each other.
//
// The octal code has one digit per group of three tests; within a group
// the first test weighs 4, the second 2, the third 1, and only a positive
// result counts. The code text is what the octal code shows; OctalCode is
// the code as last taken from it.
//
// Operations that change a result or the code answer whether the
// identification must be computed again; the owner runs the calculation.
class TestEntry
{
public:
    struct Outcome
    {
        bool recalculate = false;
        bool refused = false; // a "?" beyond the limit: the user is warned
        QString warning;
    };

    // Fills the rows for a newly chosen system: every result negative, no
    // "?". The code is set up by resetCode afterwards.
    void reset(const SystemRow &system, const std::vector<TestInfo> &tests);

    int rowCount() const { return int(m_results.size()); }
    TestResult result(int row) const { return m_results[size_t(row)]; }
    const std::vector<TestResult> &results() const { return m_results; }
    QString code(int row) const { return m_tests[size_t(row)].code; }
    QString name(int row) const { return m_tests[size_t(row)].name; }

    // The test the next typed result goes to. A row outside the strip
    // leaves it where it is.
    int currentRow() const { return m_currentRow; }
    void setCurrentRow(int row);

    int indeterminateCount() const { return m_indeterminateCount; }
    const SystemRow &system() const { return m_system; }

    // The result a typed character stands for: "+" or "=", "-" or "_",
    // "?" or "/" (the same keys without shift); none for any other.
    static std::optional<TestResult> resultForKey(QChar key);
    // Sets the result of test `row`; a "?" beyond the system's limit is
    // refused. The current row stays.
    Outcome setResult(int row, TestResult result);
    // The current test takes `result`; unless it is refused, the next test
    // (the first after the last) becomes current, ready for the next one.
    Outcome typeResult(TestResult result);
    // A character typed on the strip: a result's key is typed as that
    // result, any other does nothing.
    Outcome typeResultKey(QChar key);
    // "-" and "+" swap, "?" becomes "-".
    bool toggleResult(int row);

    QString codeText() const { return m_codeText; }
    QString octalCode() const { return m_octalCode; }
    // The program wrote the code and the text did not change: the next
    // change of the text is still taken for that write and not applied,
    // unless an edit begins first.
    bool skipsNextChange() const { return m_skipNextChange; }

    // The user is about to write `digit` at `position` (from 0) of the
    // code; a null character stands for erasing the position. Answers
    // whether that may be written there: never 8 or 9, and at the last
    // position only what its one or two tests can give. An allowed edit
    // makes the next change of the text the user's own.
    bool beginCodeEdit(QChar digit, int position);
    // The code's text becomes `text` by the user's edit: the results follow
    // the digits that changed.
    bool editCode(const QString &text);
    // Writes a whole code as another part of the program does (the recall
    // of a record): applied whatever skipsNextChange says, the characters
    // fill the digit positions from the first, missing positions show "0".
    bool writeCode(const QString &code);
    // Sets the code up for the system just chosen; always answers true,
    // since the first identification of the new system follows.
    bool resetCode();

    // The code is shown in a proportional font above 42 tests.
    bool usesProportionalFont() const { return m_system.numTests > 42; }
    // The octal code the results give, digit by digit.
    QString computedCode() const;
    // The digit of group `group` (from 1) from the results.
    int groupDigit(int group) const;
    // What the code shows for `text`: NumDigits positions, blank or
    // non-digit positions as "0".
    QString maskedText(const QString &text) const;

private:
    // Rebuilds the digit of the group of test `row` (from 0).
    bool updateGroupDigit(int row);
    bool changeText(const QString &text);
    bool applyCodeText();
    void store(int row, TestResult result);

    struct Test
    {
        QString code;
        QString name;
    };
    std::vector<TestResult> m_results;
    std::vector<Test> m_tests;
    int m_currentRow = 0;
    int m_indeterminateCount = 0;
    SystemRow m_system;
    QString m_codeText;
    QString m_octalCode;
    bool m_skipNextChange = false;
};
