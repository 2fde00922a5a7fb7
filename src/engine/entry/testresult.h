#pragma once

#include <QChar>
#include <QString>

#include <optional>
#include <vector>

// A strip test's result. Every test has one from the moment its system is
// chosen (all start negative), so there is no "not entered" state.
enum class TestResult : signed char { Negative, Positive, Indeterminate };

// The sign a result is shown, printed and written with: "-", "+" or "?".
QChar resultSign(TestResult result);
QString resultText(TestResult result);
// The signs of a list of results, one character each.
QString resultsText(const std::vector<TestResult> &results);
// The result a sign stands for; none for any other character.
std::optional<TestResult> resultFromSign(QChar sign);
