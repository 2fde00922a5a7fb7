#pragma once

#include "resultsrecord.h"
#include "shared/fileerror.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// The results file: 8-bit text, one record a line, fourteen TAB-separated
// fields, each line ending with CR LF; no records is an empty file.
//
// Reading: a line ends at CR (an LF right after it goes with it; an LF
// alone stays in the field); the file ends at its physical end or at a
// byte 26 (Ctrl-Z) where a line would begin; a byte 26 inside a line ends
// the line and the file. A line is read from its first 1000 characters.
namespace resultsfile {

constexpr qsizetype MaxLineLength = 1000;

struct Load
{
    std::vector<ResultsRecord> records;
    bool exists = true;
    FileError error;     // a failure part way; the records read so far stay
    QStringList notices; // what of the file could not be loaded
};

Load parse(const QByteArray &bytes);
Load load(const QString &path);

QByteArray serialize(const std::vector<ResultsRecord> &records);
// Writes the whole file at once; on any failure the file on disk is left
// as it was.
FileError save(const QString &path, const std::vector<ResultsRecord> &records);

} // namespace resultsfile
