#include "testentry.h"

void TestEntry::reset(const SystemRow &system, const std::vector<TestInfo> &tests)
{
    m_system = system;
    m_rows.clear();
    m_rows.reserve(tests.size());
    for (const TestInfo &test : tests)
        m_rows.push_back({QStringLiteral("-"), test.code, test.name});
    m_currentRow = 0;
    m_indeterminateCount = 0;
}
