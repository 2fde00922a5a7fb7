#pragma once

// How many characters each patient and specimen field takes. With the
// longest texts of the identification (system ID, octal code, organism,
// probability, percentage) a record built from fields within these limits
// fits the 1000 characters a results file line shows.
namespace detailslimits {

// The accession number's length unless crvle.ini's [Details] AccNumLength
// gives another, up to AccNumLongest: the most the report prints on its
// line before the date.
inline constexpr int AccNum = 10;
inline constexpr int AccNumLongest = 20;
inline constexpr int Name = 24;
inline constexpr int Specimen = 20;
inline constexpr int Source = 20;
inline constexpr int Date = 30;
// All four lines of notes together.
inline constexpr int Notes = 800;

} // namespace detailslimits
