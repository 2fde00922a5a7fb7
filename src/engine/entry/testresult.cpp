#include "engine/entry/testresult.h"

QChar resultSign(TestResult result)
{
    switch (result) {
    case TestResult::Positive:
        return QLatin1Char('+');
    case TestResult::Negative:
        return QLatin1Char('-');
    case TestResult::Indeterminate:
        break;
    }
    return QLatin1Char('?');
}

QString resultText(TestResult result)
{
    return QString(resultSign(result));
}

QString resultsText(const std::vector<TestResult> &results)
{
    QString text;
    text.reserve(qsizetype(results.size()));
    for (const TestResult result : results)
        text += resultSign(result);
    return text;
}

std::optional<TestResult> resultFromSign(QChar sign)
{
    if (sign == QLatin1Char('+'))
        return TestResult::Positive;
    if (sign == QLatin1Char('-'))
        return TestResult::Negative;
    if (sign == QLatin1Char('?'))
        return TestResult::Indeterminate;
    return std::nullopt;
}
