#pragma once

#include "engine/entry/testresult.h"
#include "engine/identification/identification.h"
#include "engine/identification/idtable.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <vector>

class TestEntry;
struct SystemData;

// One organism of the ranked list: its position in the organism table
// (from 0) and its likelihood.
struct RankedOrganism
{
    int organism = 0;
    double likelihood = 0.0;
};

struct CalcResult
{
    std::vector<RankedOrganism> ranked; // best first, at most five
    // The same organisms as their columns show them.
    std::vector<IdentifiedOrganism> columns;
    QStringList notes;                  // the comment memo's lines
    bool glucoseNegative = false;
    std::vector<int> chosenExtraTests;  // additional tests shown, from 0, in row order
};

// Computes the identification table from the test results and the current
// system's data: ranks the organisms, writes names, odds, percentages,
// human-isolate texts, tests against, comment numbers and lines, the
// glucose-negative note and the additional tests.
//
// With `newProfile` every organism column is included in the additional
// tests again and the top organism becomes the preferred choice; organism
// columns beyond the ranked ones are emptied (they stay included). Without
// it, the table keeps the user's choices.
CalcResult CalcIdTable(IdTable &table, const TestEntry &entry, const SystemData &data, const QString &systemId,
                       bool newProfile, const QLocale &locale = QLocale());

// The likelihood of organism `organism` (from 0) for the entry's results:
// the product of p for "+" and 1 - p for "-" over the strip tests.
double organismLikelihood(const TestEntry &entry, const SystemData &data, int organism);
// The same from results given directly, one per strip test.
double organismLikelihood(const std::vector<TestResult> &results, const SystemData &data, int organism);

// The best five organisms by the running threshold: equal likelihoods keep
// organism-table order, and an organism equal to a full list's fifth does
// not enter it. Likelihood 0 is never ranked.
std::vector<RankedOrganism> rankOrganisms(const std::vector<double> &likelihoods,
                                          int listSize = IdTable::OrganismColumns);

// Texts of the table.
QString oddsText(double likelihood, const QLocale &locale = QLocale());
QString percentText(double percent, const QLocale &locale = QLocale());
// 100 x p with one decimal and "%", e.g. GLU=5.0% or 87.5%.
QString percentOneDecimal(double percent, const QLocale &locale = QLocale());

// Whether an additional test separates two organisms: one at least 0.8,
// the other at most 0.2 and not missing. The single-precision values are
// compared with thresholds held in double precision.
bool separates(float p1, float p2);

// The notice shown in column 0, rows 9 to 14, when no additional test is
// chosen.
QStringList noSuitableTestsNotice();

inline constexpr char GlucoseNote[] = " ##.  This profile is Glucose negative, perform an Oxidase test.";
