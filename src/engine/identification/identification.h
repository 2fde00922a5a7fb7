#pragma once

#include <QString>

#include <optional>

// An organism of the identification table as its column shows it.
struct IdentifiedOrganism
{
    int organism = -1;      // its row of the organism table, from 0
    QString name;           // without the blanks that place it in its cell
    double likelihood = 0.0;
    double percent = 0.0;   // its share of the ranked organisms' likelihoods, 0 to 100
    QString oddsText;       // "1/2,345": the Probability row
    QString percentText;    // "87.50%": the Percent Probability row
};

// The identification on show, as values: the record a command writes, the
// archive entry, the printed report and Recall are built from it, never
// from the texts of the screen.
struct Identification
{
    QString systemId;       // empty while no system is chosen
    QString systemTitle;
    QString octalCode;      // as the code field shows it
    std::optional<IdentifiedOrganism> preferred; // none when no organism is ranked
    std::optional<IdentifiedOrganism> top;       // ranked first
};
