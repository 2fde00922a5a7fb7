#pragma once

#include "engine/systemdata/datasetsource.h"

#include "engine/shared/csvtable.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

// A published percent chart, as a laboratory keeps it in a spreadsheet,
// turned into a data-set source (and so into the four data files).
//
// Row 1: a first header cell, then one test name a column. A column headed
// "short name" gives the organism name for the data files, "comment" a
// comment text (equal texts share one number), "human" yes or no (empty:
// yes), "snomed" the organism's SNOMED CT concept id (empty: none; its
// check digit is verified); every other column is a test. An optional row whose first cell is
// "code" gives each test's short code. Then one row per organism: its name,
// then a value per column. A row whose first cell is "comment" and whose
// only other text is in the comment column adds a comment no organism uses.
//
// Values: percent positive, 0 to 100, with "." or "," as decimal sign and
// an optional "%"; "<1" and ">99" (also "< 1"); the symbols of published
// charts (see defaultSymbols), any dash or minus sign as "-"; "ND", "n.d."
// or an empty cell for no data. Percentages are kept
// to 0.1 % and clamped to [clampLow, clampHigh] (no data excepted). No data
// is 50 % for a strip test and "no data" for an additional test.
namespace percenttable {

struct Options
{
    QString systemId;
    int strip = 0; // the first `strip` test columns are the strip
    double clampLow = 1.0;
    double clampHigh = 99.0;
    // Symbol (lower case) -> percent; replaces the defaults it names.
    QHash<QString, double> symbols;
    // Names the data files cannot hold are made to fit (westernForm,
    // abbreviateName) instead of refused.
    bool abbreviate = false;
    // The header's line; the lines above it (a title, a source) are left out.
    int headerLine = 1;
    // A footnote mark after a percentage ("98a", "33*", "95^c") is dropped
    // and the value listed, instead of refused.
    bool footnotes = false;
};

// "+" 95, "-" 5, "d" 50, "v" 50, "w" 75, "(+)" 75, "<1" 0.5, ">99" 99.5.
QHash<QString, double> defaultSymbols();

struct Problem
{
    int line = 0;
    int column = 0;
    QString text;
};

struct Imported
{
    DataSetSource source;
    std::vector<Problem> problems;
    // Names the data files cannot hold (too long, or with characters
    // outside Western European text), when not abbreviated: one message
    // lists them all.
    QStringList tooLong;
    // What was abbreviated: "long name -> short".
    QStringList abbreviated;
    // Values whose footnote mark was dropped: "line:column: "98a" read as 98".
    QStringList marksDropped;
    bool ok() const { return problems.empty() && tooLong.isEmpty(); }
};

Imported importTable(const CsvTable &table, const Options &options);

// Text the data files can hold (Windows-1252): Greek letters become their
// Latin letters ("Methyl-α-D-glucoside" -> "Methyl-a-D-glucoside"), arrows
// "->", other characters their decomposed base letters, else "?".
QString westernForm(const QString &text);

// A test's short code from its name, upper case, at most six characters:
// a name of one word of up to five letters and digits is its own code
// ("ONPG"); otherwise the first three of the first word and the first of
// each further word ("Methyl red" -> "METR", "H2S (TSI)" -> "H2ST"). While
// the code is taken (ignoring case), 2, 3 ... goes at its end, in place of
// its last characters when there is no room ("IND2").
QString codeFromName(const QString &name, const QStringList &taken);
// A name shortened to at most `limit` characters, each step only while it
// is still too long; a word shortened is its first three letters and a
// full stop, and a bracketed part stays whole, brackets balanced. An
// organism: the genus becomes its initial and a full stop, the species
// stays whole while the words after it give way (from the end, then the
// middle ones to their initial). A test: the words after the first give
// way from the end, then a bracketed part's words, then the first word.
// What is still too long is cut, never inside an open bracket. While the
// result is taken (ignoring case), 2, 3 ... goes at its end as for codes
// ("Klebsiella pneumoniae subsp. ozaenae" -> "K. pneumoniae sub. oza.";
// "Lysine decarboxylase (Moeller)" -> "Lysine dec. (Moe.)";
// "Beweglichkeit (36 °C)" -> "Bew. (36 °C)").
QString abbreviateName(const QString &name, int limit, bool organism, const QStringList &taken);

// The data set as a percent table that importTable reads back to the same
// data: header row, code row, one row per organism with "short name"-free
// names, "comment" and "human" columns (and "snomed" when an organism has
// a code); values with up to one decimal (a decimal comma beside ";"), "ND"
// for no data; "comment" rows when a comment is used by no organism.
QString exportTable(const DataSetSource &source, QChar delimiter = QLatin1Char(','));
// The data set as compile's readable source.
QString exportSource(const DataSetSource &source, const QString &title);

} // namespace percenttable
