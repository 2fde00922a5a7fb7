#pragma once

#include "engine/results/resultsrecord.h"
#include "engine/shared/fileerror.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

// The results file: 8-bit text, one record a line, fourteen TAB-separated
// fields, each line ending with CR LF; no records is an empty file.
//
// Reading: a line ends at CR (an LF right after it goes with it; an LF
// alone stays in the field unless a whole record of fourteen fields
// stands before it: a line added by another program), except in a file
// with no CR at all, where LF ends lines (files made with Linux tools).
// The file ends at its physical end or at a byte 26 (Ctrl-Z) where a line
// would begin; a byte 26 inside a line ends the line and the file. What
// follows the Ctrl-Z is kept and written back after the records. Each
// line is kept whole; the window shows the fields within its first 1000
// characters.
namespace resultsfile {

constexpr qsizetype MaxLineLength = ResultsRecord::ShownCharacters;

// What a results file was on disk when it was read or written: enough to
// tell that someone else has changed it since.
struct DiskIdentity
{
    bool exists = false;
    qint64 size = 0;
    QDateTime modified;
    QByteArray sha256;

    bool sameContent(const DiskIdentity &other) const
    {
        return exists == other.exists && (!exists || (size == other.size && sha256 == other.sha256));
    }
};

DiskIdentity identityOf(const QByteArray &bytes, const QDateTime &modified);

struct Load
{
    std::vector<ResultsRecord> records;
    // From a Ctrl-Z that ends the file, the Ctrl-Z itself included.
    QByteArray trailer;
    bool exists = true;
    bool lfLineEnds = false;
    FileError error;     // a failure part way; the records read so far stay
    QStringList notices; // what of the file is kept but not shown
    DiskIdentity identity;
};

Load parse(const QByteArray &bytes);
// Whether a record's line, saved and loaded again, is that one record: it
// holds no CR or Ctrl-Z, nor a line feed where a load ends a line.
bool isWholeLine(const QByteArray &line);
// `bytes`, when given, receives the file's bytes as read.
Load load(const QString &path, QByteArray *bytes = nullptr);

QByteArray serialize(const std::vector<ResultsRecord> &records, const QByteArray &trailer = QByteArray());
// Writes the whole file at once; on any failure the file on disk is left
// as it was.
FileError save(const QString &path, const std::vector<ResultsRecord> &records, const QByteArray &trailer = QByteArray());

} // namespace resultsfile
