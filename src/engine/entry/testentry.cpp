#include "engine/entry/testentry.h"

namespace {

bool isAsciiDigit(QChar ch)
{
    return ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
}

} // namespace

void TestEntry::reset(const SystemRow &system, const std::vector<TestInfo> &tests)
{
    m_system = system;
    m_results.assign(tests.size(), TestResult::Negative);
    m_tests.clear();
    m_tests.reserve(tests.size());
    for (const TestInfo &test : tests)
        m_tests.push_back({test.code, test.name});
    m_currentRow = 0;
    m_indeterminateCount = 0;
}

void TestEntry::setCurrentRow(int row)
{
    if (row >= 0 && row < rowCount())
        m_currentRow = row;
}

std::optional<TestResult> TestEntry::resultForKey(QChar key)
{
    // A sign's key counts with or without shift: "=" shares its key with
    // "+", "/" with "?", "_" with "-".
    if (key == QLatin1Char('_'))
        key = QLatin1Char('-');
    else if (key == QLatin1Char('='))
        key = QLatin1Char('+');
    else if (key == QLatin1Char('/'))
        key = QLatin1Char('?');
    return resultFromSign(key);
}

void TestEntry::store(int row, TestResult result)
{
    TestResult &stored = m_results[size_t(row)];
    if (stored == TestResult::Indeterminate)
        --m_indeterminateCount;
    if (result == TestResult::Indeterminate)
        ++m_indeterminateCount;
    stored = result;
}

TestEntry::Outcome TestEntry::setResult(int row, TestResult result)
{
    Outcome outcome;
    if (row < 0 || row >= rowCount() || m_results[size_t(row)] == result)
        return outcome;
    if (result == TestResult::Indeterminate && m_indeterminateCount >= m_system.maxNulls) {
        outcome.refused = true;
        outcome.warning =
            QStringLiteral("Maximum number of indeterminate results is %1.").arg(m_indeterminateCount);
        return outcome;
    }
    store(row, result);
    outcome.recalculate = updateGroupDigit(row);
    return outcome;
}

TestEntry::Outcome TestEntry::typeResult(TestResult result)
{
    if (m_results.empty())
        return Outcome();
    const int row = m_currentRow;
    const Outcome outcome = setResult(row, result);
    if (!outcome.refused)
        m_currentRow = row + 1 < rowCount() ? row + 1 : 0;
    return outcome;
}

TestEntry::Outcome TestEntry::typeResultKey(QChar key)
{
    const std::optional<TestResult> result = resultForKey(key);
    return result ? typeResult(*result) : Outcome();
}

bool TestEntry::toggleResult(int row)
{
    if (row < 0 || row >= rowCount())
        return false;
    store(row, m_results[size_t(row)] == TestResult::Negative ? TestResult::Positive : TestResult::Negative);
    return updateGroupDigit(row);
}

int TestEntry::groupDigit(int group) const
{
    int sum = 0;
    const int weights[3] = {4, 2, 1};
    for (int i = 0; i < 3; ++i) {
        const int row = 3 * group - 3 + i;
        if (row < rowCount() && m_results[size_t(row)] == TestResult::Positive)
            sum += weights[i];
    }
    return sum;
}

QString TestEntry::computedCode() const
{
    QString code;
    for (int group = 1; group <= m_system.numDigits; ++group)
        code += QChar(u'0' + groupDigit(group));
    return code;
}

QString TestEntry::maskedText(const QString &text) const
{
    QString masked;
    for (int i = 0; i < m_system.numDigits; ++i) {
        const QChar ch = i < text.size() ? text.at(i) : QLatin1Char('0');
        masked += isAsciiDigit(ch) ? ch : QLatin1Char('0');
    }
    return masked;
}

bool TestEntry::updateGroupDigit(int row)
{
    const int group = row / 3 + 1;
    QString text = maskedText(m_codeText);
    if (group >= 1 && group <= text.size())
        text[group - 1] = QChar(u'0' + groupDigit(group));
    // The program's own write: its change of the text is not applied.
    m_skipNextChange = true;
    changeText(text);
    m_octalCode = m_codeText;
    return true;
}

bool TestEntry::beginCodeEdit(QChar digit, int position)
{
    if (digit == QLatin1Char('8') || digit == QLatin1Char('9'))
        return false;
    if (position == m_system.numDigits - 1) {
        const int remainder = m_system.numTests % 3;
        // The last group holds one or two tests only.
        const QString refused = remainder == 1   ? QStringLiteral("123567")
                                : remainder == 2 ? QStringLiteral("1357")
                                                 : QString();
        if (refused.contains(digit))
            return false;
    }
    m_skipNextChange = false;
    return true;
}

bool TestEntry::editCode(const QString &text)
{
    return changeText(text);
}

bool TestEntry::changeText(const QString &text)
{
    const QString masked = maskedText(text);
    if (masked == m_codeText)
        return false; // no change, nothing to skip or apply
    m_codeText = masked;
    if (m_skipNextChange) {
        m_skipNextChange = false;
        return false;
    }
    return applyCodeText();
}

bool TestEntry::writeCode(const QString &code)
{
    m_skipNextChange = false;
    return changeText(code);
}

bool TestEntry::applyCodeText()
{
    const int rows = rowCount();
    for (int i = 1; i <= m_codeText.size(); ++i) {
        const QChar ch = m_codeText.at(i - 1);
        if (i <= m_octalCode.size() && ch == m_octalCode.at(i - 1))
            continue;
        if (rows > 0)
            m_currentRow = 3 * i < rows ? 3 * i : rows - 1;
        int value = ch.unicode() - u'0';
        for (int row = 3 * i - 1; row >= 3 * i - 3; --row) {
            if (row < rows)
                store(row, (value & 1) ? TestResult::Positive : TestResult::Negative);
            value >>= 1;
        }
    }
    // A written code may hold digits the strip cannot show (8, 9, or a last
    // digit beyond a partial group); the code then shows what the results
    // give, so that code and results never disagree.
    m_codeText = computedCode();
    m_octalCode = m_codeText;
    return true;
}

bool TestEntry::resetCode()
{
    m_octalCode = QString(m_system.numDigits, QLatin1Char('0'));
    // The text first reads as something other than the zeros (that change
    // skipped), so that writing the zeros is always a change and the first
    // identification of the new system follows.
    m_skipNextChange = true;
    m_codeText = maskedText(QStringLiteral("9"));
    m_skipNextChange = false;
    changeText(m_octalCode);
    return true;
}
