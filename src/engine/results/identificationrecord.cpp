/*
 * Fills the fixed-length field list of a results record from an identification and the report's
 * details, putting each value at its named index among ResultsFieldCount empty strings.
 */
#include "engine/results/identificationrecord.h"

#include "engine/results/resultsrecord.h"

QStringList identificationRecordFields(const Identification &identification, const report::Details &details)
{
    QStringList fields(ResultsFieldCount, QString());
    fields[SysIdField] = identification.systemId;
    fields[OctIndexField] = identification.octalCode;
    // With no preferred organism, the three organism fields stay empty.
    if (const std::optional<IdentifiedOrganism> &preferred = identification.preferred) {
        fields[PreferredOrganismIdField] = preferred->name;
        fields[ProbabilityField] = preferred->oddsText;
        fields[PercentProbField] = preferred->percentText;
    }
    fields[DateField] = details.date;
    fields[SpecNumField] = details.accNum;
    fields[NameField] = details.name;
    fields[SpecimenField] = details.specimen;
    fields[SourceField] = details.source;
    // Exactly four notes fields: value() gives an empty string for missing lines, and lines past
    // the fourth are dropped.
    for (int line = 0; line < 4; ++line)
        fields[NotesLine1Field + line] = details.notesLines.value(line);
    return fields;
}
