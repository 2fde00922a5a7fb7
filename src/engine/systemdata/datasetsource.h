#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// The readable source form of an identification system's data, turned into
// the four binary files by the compiler. One text file per system:
//
//   [system]        id = Q7R
//   [tests]         one strip test a line: short code, blanks, name
//   [additional]    one additional test a line, same form
//   [comments]      one comment a line: its number (1, 2, 3 ...), blanks, text
//   [organisms]     a header line, then one organism a line:
//                   name | comment number | human (yes/no) | strip % ... | additional % ...
//                   and, when the header has a sixth part "snomed", the
//                   organism's SNOMED CT concept id (empty for none)
//
// Percentages (0 to 100, at most one decimal) are the share of strains
// positive; "-" marks an additional test without data. "#" starts a remark.
struct DataSetSource
{
    struct Test
    {
        QString code;
        QString name;
    };
    struct Organism
    {
        QString name;
        int commentNumber = 0;
        bool human = false;
        std::vector<int> thousandths; // strip tests, then additional; -1 = no data
        QString snomed;               // SNOMED CT concept id; empty for none
        int line = 0;
    };

    QString systemId;
    std::vector<Test> tests;
    std::vector<Test> additional;
    QStringList comments;
    std::vector<Organism> organisms;
};

struct SourceProblem
{
    int line = 0;
    QString text;
};

struct ParsedSource
{
    DataSetSource source;
    std::vector<SourceProblem> problems;
    bool ok() const { return problems.empty(); }
};

ParsedSource parseDataSetSource(const QString &text);

struct CompiledFiles
{
    QByteArray tests;
    QByteArray organisms;
    QByteArray comments;
    QByteArray probabilities;
    QByteArray codes; // organismcodes: empty when no organism has a code
};

// Fails (returns false with problems) when a text has no Windows-1252 form.
bool compileDataSet(const DataSetSource &source, CompiledFiles *files,
                    std::vector<SourceProblem> *problems);
