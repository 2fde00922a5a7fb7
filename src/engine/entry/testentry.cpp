#include "engine/entry/testentry.h"

namespace {

const QString kPlus = QStringLiteral("+");
const QString kMinus = QStringLiteral("-");
const QString kIndeterminate = QStringLiteral("?");

bool isAsciiDigit(QChar ch)
{
    return ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
}

} // namespace

void TestEntry::reset(const SystemRow &system, const std::vector<TestInfo> &tests)
{
    m_system = system;
    m_rows.clear();
    m_rows.reserve(tests.size());
    for (const TestInfo &test : tests)
        m_rows.push_back({kMinus, test.code, test.name});
    m_currentRow = 0;
    m_indeterminateCount = 0;
}

void TestEntry::setCurrentRow(int row)
{
    if (row >= 0 && row < rowCount())
        m_currentRow = row;
}

TestEntry::KeyOutcome TestEntry::TestsGridKeyPress(QChar key, bool fromGrid)
{
    KeyOutcome outcome;
    if (key == QLatin1Char('_'))
        key = QLatin1Char('-');
    else if (key == QLatin1Char('='))
        key = QLatin1Char('+');
    else if (key == QLatin1Char('/'))
        key = QLatin1Char('?');
    if (key != QLatin1Char('+') && key != QLatin1Char('-') && key != QLatin1Char('?'))
        return outcome;
    if (m_rows.empty())
        return outcome;

    const int row = m_currentRow;
    const QString text(key);
    if (m_rows[size_t(row)].result != text) {
        if (text == kIndeterminate && m_indeterminateCount >= m_system.maxNulls) {
            outcome.refused = true;
            outcome.warning = QStringLiteral("Maximum number of indeterminate results is %1.")
                                  .arg(m_indeterminateCount);
            return outcome;
        }
        if (text == kIndeterminate)
            ++m_indeterminateCount;
        if (m_rows[size_t(row)].result == kIndeterminate)
            --m_indeterminateCount;
        m_rows[size_t(row)].result = text;
        outcome.recalculate = OctCodeUpdate(row + 1);
    }
    if (fromGrid)
        m_currentRow = row + 1 < rowCount() ? row + 1 : 0;
    return outcome;
}

bool TestEntry::TestsGridDblClick()
{
    if (m_rows.empty())
        return false;
    QString &result = m_rows[size_t(m_currentRow)].result;
    if (result == kMinus) {
        result = kPlus;
    } else if (result == kPlus) {
        result = kMinus;
    } else {
        result = kMinus;
        --m_indeterminateCount;
    }
    return OctCodeUpdate(m_currentRow + 1);
}

void TestEntry::TestsGridMouseUp(int row)
{
    setCurrentRow(row);
}

int TestEntry::groupDigit(int group) const
{
    int sum = 0;
    const int weights[3] = {4, 2, 1};
    for (int i = 0; i < 3; ++i) {
        const int row = 3 * group - 3 + i;
        if (row < rowCount() && m_rows[size_t(row)].result == kPlus)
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

bool TestEntry::OctCodeUpdate(int testNumber)
{
    const int group = (testNumber - 1) / 3 + 1;
    QString text = maskedText(m_fieldText);
    if (group >= 1 && group <= text.size())
        text[group - 1] = QChar(u'0' + groupDigit(group));
    m_suppressChange = true;
    setFieldText(text);
    m_octalCode = m_fieldText;
    return true;
}

bool TestEntry::OctCodeEditKeyPress(QChar key, int caret)
{
    if (key == QLatin1Char('8') || key == QLatin1Char('9'))
        return false;
    if (caret == m_system.numDigits - 1) {
        const int remainder = m_system.numTests % 3;
        // The last group holds one or two tests only.
        const QString refused = remainder == 1   ? QStringLiteral("123567")
                                : remainder == 2 ? QStringLiteral("1357")
                                                 : QString();
        if (refused.contains(key))
            return false;
    }
    m_suppressChange = false;
    return true;
}

bool TestEntry::setFieldText(const QString &text)
{
    const QString masked = maskedText(text);
    if (masked == m_fieldText)
        return false; // no change, no change notice
    m_fieldText = masked;
    if (m_suppressChange) {
        m_suppressChange = false;
        return false;
    }
    return OctCodeEditChange();
}

bool TestEntry::writeCode(const QString &code)
{
    m_suppressChange = false;
    return setFieldText(code);
}

bool TestEntry::OctCodeEditChange()
{
    const int rows = rowCount();
    for (int i = 1; i <= m_fieldText.size(); ++i) {
        const QChar ch = m_fieldText.at(i - 1);
        if (i <= m_octalCode.size() && ch == m_octalCode.at(i - 1))
            continue;
        if (rows > 0)
            m_currentRow = 3 * i < rows ? 3 * i : rows - 1;
        int value = ch.unicode() - u'0';
        for (int row = 3 * i - 1; row >= 3 * i - 3; --row) {
            if (row < rows) {
                Row &r = m_rows[size_t(row)];
                if (r.result == kIndeterminate)
                    --m_indeterminateCount;
                r.result = (value & 1) ? kPlus : kMinus;
            }
            value >>= 1;
        }
    }
    // A written code may hold digits the strip cannot show (8, 9, or a last
    // digit beyond a partial group); the field then shows what the results
    // give, so that code and results never disagree.
    m_fieldText = computedCode();
    m_octalCode = m_fieldText;
    return true;
}

bool TestEntry::OctCodeReset()
{
    m_octalCode = QString(m_system.numDigits, QLatin1Char('0'));
    // The field first shows a text that differs from the zeros (its change
    // notice swallowed), so that writing the zeros always raises a notice
    // and the first identification of the new system follows.
    m_suppressChange = true;
    m_fieldText = maskedText(QStringLiteral("9"));
    m_suppressChange = false;
    setFieldText(m_octalCode);
    return true;
}
