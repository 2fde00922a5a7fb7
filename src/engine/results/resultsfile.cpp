#include "resultsfile.h"

#include "shared/atomicfile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace resultsfile {

Load parse(const QByteArray &bytes)
{
    Load result;
    const char *data = bytes.constData();
    const qsizetype size = bytes.size();
    // Lines are about a hundred characters; reserving avoids regrowing a
    // vector of a hundred thousand records.
    result.records.reserve(size_t(size / 96 + 1));
    qsizetype pos = 0;
    int lineNumber = 0;
    while (pos < size) {
        if (data[pos] == 26) {
            if (pos + 1 < size)
                result.notices << QStringLiteral("The file holds an end-of-file mark (Ctrl-Z) after record %1; "
                                                 "the %2 bytes after it are not loaded.")
                                      .arg(lineNumber)
                                      .arg(size - pos - 1);
            break;
        }
        qsizetype end = pos;
        while (end < size && data[end] != '\r' && data[end] != 26)
            ++end;
        ++lineNumber;
        qsizetype length = end - pos;
        if (length > MaxLineLength) {
            result.notices << QStringLiteral("Record %1 is %2 characters long; only its first %3 are loaded.")
                                  .arg(lineNumber)
                                  .arg(length)
                                  .arg(MaxLineLength);
            length = MaxLineLength;
        }
        result.records.push_back(ResultsRecord::fromLine(data + pos, length));
        if (end < size && data[end] == 26) {
            if (end + 1 < size)
                result.notices << QStringLiteral("Record %1 ends in an end-of-file mark (Ctrl-Z); the %2 bytes "
                                                 "after it are not loaded.")
                                      .arg(lineNumber)
                                      .arg(size - end - 1);
            break;
        }
        pos = end + 1;
        if (pos < size && data[pos] == '\n')
            ++pos;
    }
    return result;
}

Load load(const QString &path)
{
    QFile file(path);
    if (!QFileInfo::exists(path)) {
        Load result;
        result.exists = false;
        return result;
    }
    errno = 0;
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
        Load result;
        result.error = FileError::openFailure(path, errno);
        return result;
    }
    const QByteArray bytes = file.readAll();
    Load result = parse(bytes);
    if (file.error() != QFileDevice::NoError)
        result.error = FileError::make(FileError::ReadBeyondEof, path, file.errorString());
    return result;
}

QByteArray serialize(const std::vector<ResultsRecord> &records)
{
    qsizetype size = 0;
    for (const ResultsRecord &record : records)
        size += record.line().size() + 2;
    QByteArray bytes;
    bytes.reserve(size);
    for (const ResultsRecord &record : records) {
        bytes.append(record.line());
        bytes.append("\r\n", 2);
    }
    return bytes;
}

FileError save(const QString &path, const std::vector<ResultsRecord> &records)
{
    return writeFileAtomically(path, serialize(records));
}

} // namespace resultsfile
