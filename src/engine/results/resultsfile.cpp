/*
 * Reads and writes results files. parse splits the bytes into records at CR line ends, or at LF
 * when the file holds no CR before any Ctrl-Z. It keeps the bytes from an end-of-file mark onward
 * as a trailer, and it gathers notices about lines read in an unusual way. serialize writes each
 * record's line with CR LF and then that trailer, so a load followed by a save keeps those bytes.
 * load parses a file and fingerprints it through identityOf; save writes the serialized bytes
 * through writeFileAtomically; isWholeLine checks a line by parsing it back.
 */
#include "engine/results/resultsfile.h"

#include "engine/shared/atomicfile.h"
#include "engine/shared/platform.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace resultsfile {

namespace {

// "Records 3, 7 and 9" with at most ten numbers named.
QString recordList(const QList<int> &numbers)
{
    // Names the first ten numbers; for example {3, 7, 9} gives "Records 3, 7 and 9", and twelve
    // numbers give the first ten and then " and 2 more".
    constexpr int Named = 10;
    QStringList shown;
    for (int i = 0; i < numbers.size() && i < Named; ++i)
        shown << QString::number(numbers[i]);
    QString text = numbers.size() == 1 ? QStringLiteral("Record ") : QStringLiteral("Records ");
    if (numbers.size() > Named)
        return text + shown.join(QStringLiteral(", ")) + QStringLiteral(" and %1 more").arg(numbers.size() - Named);
    if (shown.size() == 1)
        return text + shown[0];
    const QString last = shown.takeLast();
    return text + shown.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

// What follows a line feed up to the next line end: nothing, or the
// fourteen fields of a record.
bool wholeRecordOrNothingFollows(const char *data, qsizetype from, qsizetype size)
{
    // Counts the tabs up to the next CR, LF or Ctrl-Z. The result is true for an empty rest, or
    // for at least ResultsFieldCount - 1 tabs, which is as many fields as a record has.
    int tabs = 0;
    qsizetype i = from;
    for (; i < size && data[i] != '\r' && data[i] != '\n' && data[i] != 26; ++i)
        tabs += data[i] == '\t' ? 1 : 0;
    return i == from || tabs >= ResultsFieldCount - 1;
}

} // namespace

// Marks the file as present and fingerprints it by size, modification time and the SHA-256 of
// exactly the bytes given.
DiskIdentity identityOf(const QByteArray &bytes, const QDateTime &modified)
{
    DiskIdentity identity;
    identity.exists = true;
    identity.size = bytes.size();
    identity.modified = modified;
    identity.sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    return identity;
}

Load parse(const QByteArray &bytes)
{
    Load result;
    const char *data = bytes.constData();
    const qsizetype size = bytes.size();
    // Lines are about a hundred characters; reserving avoids regrowing a
    // vector of a hundred thousand records.
    result.records.reserve(size_t(size / 96 + 1));
    // A file without a single CR was not written by this program: its LFs
    // end its lines, or every record of it would be one.
    const qsizetype ctrlZ = bytes.indexOf('\x1a');
    // Bytes after the Ctrl-Z become the trailer, so a CR among them must not decide how the lines
    // end.
    const qsizetype searched = ctrlZ < 0 ? size : ctrlZ;
    // LF ends lines only when no CR comes before the mark and at least one LF does; a file with
    // neither stays CR-ended.
    result.lfLineEnds = QByteArrayView(data, searched).indexOf('\r') < 0
                        && QByteArrayView(data, searched).indexOf('\n') >= 0;
    const char lineEnd = result.lfLineEnds ? '\n' : '\r';

    QList<int> overlong;
    QList<int> extraFields;
    QList<int> lineFeeds;
    QList<int> lineFeedEnds;
    qsizetype pos = 0;
    int lineNumber = 0;
    bool afterLineFeed = false;
    // Each pass reads one line starting at pos.
    while (pos < size) {
        // A mark at the start of a line makes the mark and everything after it the trailer. The
        // notice appears only when bytes follow the mark, so a lone final Ctrl-Z passes silently.
        if (data[pos] == 26) {
            result.trailer = bytes.mid(pos);
            if (pos + 1 < size)
                result.notices << QStringLiteral("The file holds an end-of-file mark (Ctrl-Z) after record %1; "
                                                 "the %2 bytes after it are not shown, and they are kept.")
                                      .arg(lineNumber)
                                      .arg(size - pos - 1);
            break;
        }
        // Between lines that line feeds end, another one is an empty line.
        if (afterLineFeed && data[pos] == '\n') {
            ++lineNumber;
            // A zero-length line gives an empty record at this position.
            result.records.push_back(ResultsRecord::fromLine(data + pos, 0));
            ++pos;
            continue;
        }
        afterLineFeed = false;
        // A line feed alone ends a line where a whole record (fourteen
        // fields) stands before it and the line end or another whole record
        // after it: lines added by another program. Anywhere else it is
        // part of a field, as the format has it.
        qsizetype end = pos;
        int tabs = 0;
        bool lineFeedEnded = false;
        // In CR mode, an LF after ResultsFieldCount - 1 tabs ends the line early, but only when
        // nothing or a whole record follows it. Otherwise the LF stays inside the field.
        while (end < size && data[end] != lineEnd && data[end] != 26) {
            if (data[end] == '\t') {
                ++tabs;
            } else if (data[end] == '\n' && !result.lfLineEnds && tabs >= ResultsFieldCount - 1
                       && wholeRecordOrNothingFollows(data, end + 1, size)) {
                lineFeedEnded = true;
                break;
            }
            ++end;
        }
        ++lineNumber;
        // The record holds the bytes from pos up to, but not including, the line end or mark.
        result.records.push_back(ResultsRecord::fromLine(data + pos, end - pos));
        if (lineFeedEnded) {
            lineFeedEnds << lineNumber;
            // With this set, the next pass reads a bare LF as an empty record instead of scanning
            // it as a line.
            afterLineFeed = true;
            pos = end + 1;
            // The CR LF a save wrote after it ends the same line.
            if (pos < size && data[pos] == '\r') {
                ++pos;
                if (pos < size && data[pos] == '\n')
                    ++pos;
            }
            continue;
        }
        const ResultsRecord &record = result.records.back();
        if (record.isOverlong())
            overlong << lineNumber;
        if (record.fieldCountInLine() > ResultsFieldCount)
            extraFields << lineNumber;
        // An LF that stayed inside a CR-ended line is flagged, since lines may have been run
        // together there.
        if (!result.lfLineEnds && record.line().contains('\n'))
            lineFeeds << lineNumber;
        // The same trailer handling as at a line start, for a mark that ends this line.
        if (end < size && data[end] == 26) {
            result.trailer = bytes.mid(end);
            if (end + 1 < size)
                result.notices << QStringLiteral("Record %1 ends in an end-of-file mark (Ctrl-Z); the %2 bytes "
                                                 "after it are not shown, and they are kept.")
                                      .arg(lineNumber)
                                      .arg(size - end - 1);
            break;
        }
        // This skips the line end. In CR mode a following LF belongs to the same CR LF and is
        // skipped too.
        pos = end + 1;
        if (!result.lfLineEnds && pos < size && data[pos] == '\n')
            ++pos;
    }
    // prepend puts this notice first; lineNumber counts every record read, empty ones included.
    if (result.lfLineEnds)
        result.notices.prepend(QStringLiteral("The file has LF line ends, as files made with Linux tools have: each "
                                              "of its %1 lines is read as a record, and Save writes the lines "
                                              "with CR LF.")
                                   .arg(lineNumber));
    if (!overlong.isEmpty())
        result.notices << recordList(overlong)
                              + QStringLiteral(" %1 longer than %2 characters: only the first %2 are shown; the "
                                               "rest is kept as it is.")
                                    .arg(overlong.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"))
                                    .arg(MaxLineLength);
    if (!extraFields.isEmpty())
        result.notices << recordList(extraFields)
                              + QStringLiteral(" %1 more than fourteen fields: the fields after the fourteenth are "
                                               "not shown; they are kept as they are.")
                                    .arg(extraFields.size() == 1 ? QStringLiteral("has") : QStringLiteral("have"));
    if (!lineFeedEnds.isEmpty())
        result.notices << recordList(lineFeedEnds)
                              + QStringLiteral(" %1 with a line feed (LF) alone, as lines added by other programs do: "
                                               "each is read as a record of its own, and Save writes it with CR LF.")
                                    .arg(lineFeedEnds.size() == 1 ? QStringLiteral("ends") : QStringLiteral("end"));
    if (!lineFeeds.isEmpty())
        result.notices << recordList(lineFeeds)
                              + QStringLiteral(" %1 a line feed (LF) without a carriage return, as lines added by "
                                               "other programs end: such lines may have been run together there. "
                                               "Each is shown as one record and kept as it is.")
                                    .arg(lineFeeds.size() == 1 ? QStringLiteral("holds") : QStringLiteral("hold"));
    return result;
}

bool isWholeLine(const QByteArray &line)
{
    // A CR or Ctrl-Z inside the line would split it or cut it off at the next load.
    if (line.contains('\r') || line.contains('\x1a'))
        return false;
    // The line must parse back as one record, unchanged. A line that holds a whole record followed
    // by an LF and another whole record would come back as two.
    const Load again = parse(line + "\r\n");
    return again.records.size() == 1 && again.records[0].line() == line && again.trailer.isEmpty();
}

Load load(const QString &path, QByteArray *read)
{
    QFile file(path);
    const QFileInfo info(path);
    // A missing file is not an error: exists is false and error is left untouched.
    if (!info.exists()) {
        Load result;
        result.exists = false;
        return result;
    }
    // This is cleared first, so that the error reported belongs to this open and not to an earlier
    // call.
    platform::clearLastError();
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        Load result;
        result.error = FileError::openFailure(path, platform::lastError());
        return result;
    }
    const QByteArray bytes = file.readAll();
    // The records are parsed even when the read reports an error, and the caller gets both.
    Load result = parse(bytes);
    result.identity = identityOf(bytes, info.lastModified());
    if (read)
        *read = bytes;
    if (file.error() != QFileDevice::NoError)
        result.error = FileError::make(FileError::ReadBeyondEof, path, file.errorString());
    return result;
}

QByteArray serialize(const std::vector<ResultsRecord> &records, const QByteArray &trailer)
{
    // Each line plus two bytes for CR LF, plus the trailer, so the buffer is allocated once.
    qsizetype size = trailer.size();
    for (const ResultsRecord &record : records)
        size += record.line().size() + 2;
    QByteArray bytes;
    bytes.reserve(size);
    for (const ResultsRecord &record : records) {
        bytes.append(record.line());
        bytes.append("\r\n", 2);
    }
    bytes.append(trailer);
    return bytes;
}

FileError save(const QString &path, const std::vector<ResultsRecord> &records, const QByteArray &trailer)
{
    // The whole file is written through writeFileAtomically; its FileError is returned as it
    // stands.
    return writeFileAtomically(path, serialize(records, trailer));
}

} // namespace resultsfile
