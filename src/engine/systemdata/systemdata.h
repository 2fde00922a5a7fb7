#pragma once

#include "engine/config/systemconfig.h"
#include "engine/shared/fileerror.h"

#include <QString>
#include <QStringList>

#include <vector>

struct TestInfo
{
    QString code; // short code, at most 6 characters
    QString name; // at most 20 characters
};

struct OrganismRow
{
    int number = 0;        // as stored; equals the position from 1 in a sound file
    QString name;          // trimmed, at most 24 characters
    int commentNumber = 0; // 0 for none, else the n-th comment from 1
    quint8 humanFlag = 0;  // 1 means a human isolate

    bool isHumanIsolate() const { return humanFlag == 1; }
};

// The tables of one identification system, as read from its four files.
struct SystemData
{
    std::vector<TestInfo> tests;      // the strip, in strip order
    std::vector<TestInfo> extraTests; // additional tests, in file order
    std::vector<OrganismRow> organisms;
    QStringList comments;
    // Probability of a positive reaction, organism by organism, each row
    // holding the strip tests then the additional tests (testCount() values).
    std::vector<float> probabilities;

    int stripTestCount() const { return int(tests.size()); }
    int testCount() const { return int(tests.size() + extraTests.size()); }
    int organismCount() const { return int(organisms.size()); }

    // organism and test count from 0; test counts strip tests first
    float probability(int organism, int test) const
    {
        return probabilities[size_t(organism) * size_t(testCount()) + size_t(test)];
    }
    // The comment text of a comment number; empty when out of range.
    QString commentText(int commentNumber) const;
};

// A fault found while reading a system's files. Fatal faults stop the load;
// the others leave usable tables but are reported.
struct DataProblem
{
    QString fileName;
    int record = 0; // from 1; 0 when the fault is not in one record
    QString text;
    bool fatal = false;
    int ioCode = FileError::BadContents;

    QString describe() const;
};

struct SystemDataLoad
{
    SystemData data;
    std::vector<DataProblem> problems;

    bool ok() const;
    // The first fatal fault as the error the program shows.
    FileError error() const;
    std::vector<DataProblem> warnings() const;
};

// Reads the four files of `system` from `directory`. Every file is read as
// far as it can be, so that all faults are found in one pass.
SystemDataLoad loadSystemData(const QString &directory, const SystemRow &system);
