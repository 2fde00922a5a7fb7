/*
 * Keeps a crash-recovery journal for an open results file: a header naming the file and its
 * identity on disk, then one line per edit, each written and synced before the call returns.
 * Beside it a base file holds the file's bytes as they were when the journal started; a background
 * thread writes them, and every later step that relies on them joins it first. start tries the
 * state folder, then folders beside the results file, and moveOn restarts the journal elsewhere
 * with a snapshot of every record. A later run uses leftBehind, read and replay to find journals
 * no program has locked, parse what survived and rebuild the records.
 */
#include "engine/results/recoveryjournal.h"

#include "engine/shared/loginname.h"
#include "engine/shared/platform.h"
#include "engine/shared/statefolder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSysInfo>

#include <cerrno>
#include <cstring>

namespace {

// A journal that starts with the first mark keeps its copy of the file in the header as "base"
// lines; one that starts with the second keeps it in a separate base file.
const QByteArray kMagic1 = "CORVALE RECOVERY 1";
const QByteArray kMagic2 = "CORVALE RECOVERY 2";
// A base file's first line is this mark, the byte count and the hex hash, or '-' when no file
// existed; the bytes follow.
const QByteArray kBaseMagic = "CORVALE BASE 1";

QString absolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QByteArray b64(const QByteArray &bytes)
{
    return bytes.toBase64();
}

// Strict decoding: any character outside base64 fails the whole text instead of being skipped.
bool unb64(const QByteArray &text, QByteArray *bytes)
{
    const auto result = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return false;
    *bytes = *result;
    return true;
}

// The cause of a failure, where none was recorded: an I/O error.
int lastErrorOrIo()
{
    const int error = platform::lastError();
    return error ? error : EIO;
}

// A record's line as the journal wrote it: one a save writes and a load
// reads back as that one record. A damaged journal may hold any bytes.
bool unb64Record(const QByteArray &text, QByteArray *bytes)
{
    return unb64(text, bytes) && resultsfile::isWholeLine(*bytes);
}

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Each change is one line: the kind's letter, a space, then its fields. Records are base64, so
// their bytes never break the line format. A snapshot is the only change that spans lines: its
// record count, then one base64 line per record. A move of row 3 to row 0 is written as the
// letter, then "3 0".
QByteArray changeText(const RecoveryJournal::Change &change)
{
    QByteArray text(1, char(change.kind));
    switch (change.kind) {
    case RecoveryJournal::Kind::Append:
        text += ' ' + b64(change.line);
        break;
    case RecoveryJournal::Kind::Insert:
    case RecoveryJournal::Kind::Replace:
        text += ' ' + QByteArray::number(change.row) + ' ' + b64(change.line);
        break;
    case RecoveryJournal::Kind::Remove:
        text += ' ' + QByteArray::number(change.row);
        break;
    case RecoveryJournal::Kind::Move:
        text += ' ' + QByteArray::number(change.row) + ' ' + QByteArray::number(change.to);
        break;
    case RecoveryJournal::Kind::Reorder: {
        QByteArrayList numbers;
        for (const int index : change.order)
            numbers << QByteArray::number(index);
        text += ' ' + numbers.join(',');
        break;
    }
    case RecoveryJournal::Kind::Snapshot:
        text += ' ' + QByteArray::number(qsizetype(change.lines.size()));
        for (const QByteArray &line : change.lines)
            text += '\n' + b64(line);
        break;
    case RecoveryJournal::Kind::Saving:
        text += ' ' + change.line.toHex();
        break;
    case RecoveryJournal::Kind::Saved:
    // The trailing space keeps a space as every change line's second character, which read checks.
    case RecoveryJournal::Kind::SaveFailed:
        text += ' ';
        break;
    }
    return text + '\n';
}

// Journals of `resultsPath` written on this workstation start so.
QString journalPrefix(const QString &resultsPath)
{
    // The key is always 16 hex digits, so the host part begins at character 16, where
    // filesLeftBehind looks for it.
    return recoveryKey(resultsPath) + QLatin1Char('-') + QSysInfo::machineHostName() + QLatin1Char('-');
}

// The folders beside the file a journal may be in: the user's own in the
// shared one, then (where an older version made that one for its own user
// alone) one of the user's own; last, where an older version put them.
QStringList besideFolders(const QString &resultsPath, bool withOld)
{
    const QDir dir(QFileInfo(resultsPath).absolutePath());
    // A name fit for a folder: on Windows the login is DOMAIN\user.
    QString user = loginName();
    for (QChar &c : user) {
        if (QStringLiteral("\\/:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    }
    QStringList folders{dir.filePath(QStringLiteral(".corvale-recovery/") + user),
                        dir.filePath(QStringLiteral(".corvale-recovery-") + user)};
    if (withOld)
        folders << dir.filePath(QStringLiteral(".corvale-recovery"));
    return folders;
}

// Tries the lock on a handle of its own: a journal whose lock is taken by a running program is
// held. A file that cannot even be opened also counts as held, so it is left alone. A lock that is
// obtained is given back at once.
bool held(const QString &journalPath)
{
    QFile file(journalPath);
    if (!file.open(QIODevice::ReadOnly))
        return true; // not ours to take
    const bool taken = platform::tryLock(file.handle()) == platform::Lock::Taken;
    if (taken)
        platform::unlock(file.handle());
    return !taken;
}

// The header's "supersedes" line, without reading the whole journal.
QString supersededBy(const QString &journalPath)
{
    QFile file(journalPath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // At most eight header lines of up to 4096 bytes are read, stopping at "changes", so checking
    // a long journal stays cheap.
    for (int i = 0; i < 8; ++i) {
        const QByteArray line = file.readLine(4096).trimmed();
        QByteArray path;
        if (line.startsWith("supersedes ") && unb64(line.mid(11), &path))
            return QString::fromUtf8(path);
        if (line == "changes")
            break;
    }
    return QString();
}

void removeJournalFiles(const QString &journalPath)
{
    QFile::remove(journalPath);
    QFile::remove(RecoveryJournal::basePath(journalPath));
}

} // namespace

// The path is made absolute and cleaned before hashing, so a file reached through different
// relative paths gets one key.
QString recoveryKey(const QString &resultsPath)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(absolute(resultsPath).toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

RecoveryJournal::RecoveryJournal() = default;

// Closing leaves the journal on disk for a later run to find; only remove deletes it.
RecoveryJournal::~RecoveryJournal()
{
    close();
}

QString RecoveryJournal::folder()
{
    return stateFolder(QStringLiteral("recovery"));
}

QString RecoveryJournal::besideFolder(const QString &resultsPath)
{
    return besideFolders(resultsPath, false).first();
}

bool RecoveryJournal::isOpen() const
{
    return m_file != nullptr;
}

// Must run before m_baseWriter is assigned again or m_baseError is read; a std::thread that is
// assigned to or destroyed while joinable ends the program.
void RecoveryJournal::joinBaseWriter()
{
    if (m_baseWriter.joinable())
        m_baseWriter.join();
}

// Creates the journal only if no file of that name exists, locks it, then writes and syncs the
// header. It reserves the base file's full size before a thread fills it. Any failure deletes both
// files and puts the path and the system's reason into why.
bool RecoveryJournal::startIn(const QString &dir, const QString &name, const QByteArray &header, QString *why)
{
    const QString path = QDir(dir).filePath(name);
    const QString base = basePath(path);
    auto failed = [&](int error) {
        *why = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), systemText(error));
        removeJournalFiles(path);
        return false;
    };
    // Cleared first so that lastError reflects only the calls that follow.
    platform::clearLastError();
    const int handle = platform::createNew(path);
    if (handle < 0)
        return failed(platform::lastError());
    auto file = std::make_unique<QFile>();
    if (!file->open(handle, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        platform::closeHandle(handle);
        return failed(EIO);
    }
    platform::clearLastError();
    if (platform::tryLock(handle) != platform::Lock::Taken || !platform::writeAt(handle, header, 0)
        || !platform::syncData(handle))
        return failed(lastErrorOrIo());
    // write goes through writeAt at the QFile's position, so the position must sit just past the
    // header.
    file->seek(header.size());

    // The copy of the file: room for it now, so that a full disk shows
    // here; the bytes follow while the work goes on.
    const QByteArray baseHeader = kBaseMagic + ' ' + QByteArray::number(m_identity.exists ? m_baseBytes.size() : 0)
                                  + ' ' + (m_identity.exists ? m_identity.sha256.toHex() : QByteArray("-")) + '\n';
    platform::clearLastError();
    const int baseHandle = platform::createNew(base);
    if (baseHandle < 0)
        return failed(platform::lastError());
    if (!platform::reserve(baseHandle, baseHeader.size() + m_baseBytes.size())) {
        const int error = platform::lastError();
        platform::closeHandle(baseHandle);
        return failed(error);
    }
    m_path = path;
    m_file = std::move(file);
    m_baseError = 0;
    // The thread works on its own copies of the header and bytes, so the members may change while
    // it writes; it reports only through m_baseError.
    const QByteArray bytes = m_baseBytes;
    m_baseWriter = std::thread([this, baseHandle, baseHeader, bytes] {
        platform::clearLastError();
        if (!platform::writeAt(baseHandle, baseHeader, 0) || !platform::writeAt(baseHandle, bytes, baseHeader.size())
            || !platform::syncData(baseHandle))
            m_baseError = lastErrorOrIo();
        platform::closeHandle(baseHandle);
    });
    return true;
}

bool RecoveryJournal::start(const QString &resultsPath, const resultsfile::DiskIdentity &identity,
                            const QByteArray &baseBytes, QString *why, const QString &avoid, const QString &supersedes)
{
    // An earlier base writer must finish before m_baseWriter is replaced in startIn.
    joinBaseWriter();
    m_resultsPath = resultsPath;
    m_identity = identity;
    m_baseBytes = identity.exists ? baseBytes : QByteArray();
    // The name is the prefix, the process id and the milliseconds since the epoch, so two journals
    // of one file on one workstation get different names.
    const QString name = QStringLiteral("%1%2-%3.journal")
                             .arg(journalPrefix(resultsPath))
                             .arg(platform::processId())
                             .arg(QDateTime::currentMSecsSinceEpoch());
    QByteArray header = kMagic2 + '\n';
    header += "path " + b64(absolute(resultsPath).toUtf8()) + '\n';
    header += "started " + QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toLatin1() + '\n';
    header += "disk " + QByteArray(identity.exists ? "1" : "0") + ' ' + QByteArray::number(identity.size) + ' '
              + (identity.sha256.isEmpty() ? QByteArray("-") : identity.sha256.toHex()) + '\n';
    if (!supersedes.isEmpty())
        header += "supersedes " + b64(supersedes.toUtf8()) + '\n';
    header += "changes\n";

    QStringList tried;
    const QStringList beside = besideFolders(resultsPath, false);
    // Tried in this order; the folder named by avoid is skipped, which moveOn uses to move to a
    // different folder.
    for (const QString &dir : {folder(), beside[0], beside[1]}) {
        if (dir.isEmpty() || (!avoid.isEmpty() && absolute(dir) == absolute(avoid)))
            continue;
        // The shared parent is made first; if that fails, making the user's folder below fails too
        // and is reported there.
        if (dir == beside[0])
            platform::makeFolder(QFileInfo(dir).absolutePath());
        // The state folder is not made here; a failure to create the journal in it shows up in
        // startIn.
        if (dir != folder() && !platform::makeFolder(dir)) {
            tried << QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(dir), systemText(platform::lastError()));
            continue;
        }
        QString problem;
        if (startIn(dir, name, header, &problem))
            return true;
        tried << problem;
    }
    *why = tried.isEmpty() ? QStringLiteral("no folder for it can be made") : tried.join(QStringLiteral("; "));
    return false;
}

bool RecoveryJournal::write(const Change &change, QString *why)
{
    if (!m_file)
        return false;
    // The copy of the file could not be written there: the journal moves on.
    if (m_baseError != 0) {
        *why = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(basePath(m_path)), systemText(m_baseError));
        return false;
    }
    const QByteArray text = changeText(change);
    platform::clearLastError();
    // The position after the last whole change; a failed write is cut back to it.
    const qint64 at = m_file->pos();
    if (!platform::writeAt(m_file->handle(), text, at) || !platform::syncData(m_file->handle())) {
        *why = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_path), systemText(lastErrorOrIo()));
        // Whatever part of it got there is no change: cut off.
        platform::truncate(m_file->handle(), at);
        return false;
    }
    m_file->seek(at + text.size());
    return true;
}

// Starts a fresh journal in another folder that holds every current record as one snapshot and
// names the old journal as superseded. The old journal is deleted only when both steps succeed. On
// failure the new one is deleted and the old one stays the current journal.
bool RecoveryJournal::moveOn(const std::vector<QByteArray> &records, QString *why)
{
    joinBaseWriter();
    const QString oldPath = m_path;
    std::unique_ptr<QFile> oldFile = std::move(m_file);
    m_path.clear();
    Change snapshot;
    snapshot.kind = Kind::Snapshot;
    snapshot.lines = records;
    if (start(m_resultsPath, m_identity, m_baseBytes, why, QFileInfo(oldPath).absolutePath(), oldPath)
        && write(snapshot, why)) {
        // The old file is closed before its files are removed, since on some platforms an open
        // file cannot be deleted.
        oldFile.reset();
        removeJournalFiles(oldPath);
        return true;
    }
    // start succeeded but the snapshot could not be written: the half-made journal goes.
    if (m_file) {
        joinBaseWriter();
        m_file.reset();
        removeJournalFiles(m_path);
    }
    m_path = oldPath;
    m_file = std::move(oldFile);
    return false;
}

// Waits for the base file to be written and answers whether it was.
bool RecoveryJournal::baseWritten()
{
    joinBaseWriter();
    return m_baseError == 0;
}

void RecoveryJournal::remove()
{
    joinBaseWriter();
    if (m_file) {
        m_file->close();
        m_file.reset();
        removeJournalFiles(m_path);
    }
    m_path.clear();
}

void RecoveryJournal::close()
{
    joinBaseWriter();
    m_file.reset();
    m_path.clear();
}

// Gathers this workstation's journals of the file from the state folder and every folder beside
// it, old ones included, and those of givenPath when it names another path. Journals still locked
// are skipped. The answer is oldest first by modification time.
std::vector<QString> RecoveryJournal::leftBehind(const QString &resultsPath, const QString &givenPath)
{
    QStringList prefixes{journalPrefix(resultsPath)};
    QStringList folders{folder()};
    folders << besideFolders(resultsPath, true);
    if (!givenPath.isEmpty() && absolute(givenPath) != absolute(resultsPath)) {
        prefixes << journalPrefix(givenPath);
        folders << besideFolders(givenPath, true);
    }
    // givenPath may sit in the same folders as resultsPath.
    folders.removeDuplicates();
    QFileInfoList entries;
    QStringList seen;
    for (const QString &dir : std::as_const(folders)) {
        if (dir.isEmpty() || !QFileInfo(dir).isDir())
            continue;
        for (const QString &prefix : std::as_const(prefixes)) {
            for (const QFileInfo &entry : QDir(dir).entryInfoList({prefix + QStringLiteral("*.journal")},
                                                                  QDir::Files | QDir::Hidden)) {
                // seen both drops repeats and holds the set of journals still to be offered.
                if (!seen.contains(entry.absoluteFilePath()) && !held(entry.absoluteFilePath())) {
                    seen << entry.absoluteFilePath();
                    entries << entry;
                }
            }
        }
    }
    std::sort(entries.begin(), entries.end(),
              [](const QFileInfo &a, const QFileInfo &b) { return a.lastModified() < b.lastModified(); });
    // A journal that took another's place, and was written whole before
    // that one was to go: the other is not offered a second time.
    for (const QFileInfo &entry : std::as_const(entries)) {
        const QString superseded = supersededBy(entry.absoluteFilePath());
        if (!superseded.isEmpty() && seen.contains(superseded)) {
            removeJournalFiles(superseded);
            seen.removeAll(superseded);
        }
    }
    // The order stays by age; journals dropped as superseded are missing from seen.
    std::vector<QString> found;
    for (const QFileInfo &entry : std::as_const(entries)) {
        if (seen.contains(entry.absoluteFilePath()))
            found.push_back(entry.absoluteFilePath());
    }
    return found;
}

// Lists, once each, the results files named by unlocked journals in the state folder that this
// workstation wrote for files other than resultsPath.
QStringList RecoveryJournal::filesLeftBehind(const QString &resultsPath)
{
    QStringList files;
    const QString dir = folder();
    if (dir.isEmpty())
        return files;
    const QString host = QLatin1Char('-') + QSysInfo::machineHostName() + QLatin1Char('-');
    const QString own = recoveryKey(resultsPath);
    for (const QFileInfo &entry : QDir(dir).entryInfoList({QStringLiteral("*.journal")}, QDir::Files)) {
        const QString name = entry.fileName();
        // With host "lab1" the six characters from 16 must be "-lab1-"; journals of resultsPath
        // itself are skipped by their key.
        if (name.startsWith(own) || name.mid(16, host.size()) != host || held(entry.absoluteFilePath()))
            continue;
        QFile file(entry.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // The header's second line names the file.
        file.readLine();
        const QByteArray line = file.readLine().trimmed();
        QByteArray path;
        if (line.startsWith("path ") && unb64(line.mid(5), &path) && !files.contains(QString::fromUtf8(path)))
            files << QString::fromUtf8(path);
    }
    return files;
}

namespace {

// The copy of the file beside a journal: whole, or nothing.
bool readBase(const QString &journalPath, RecoveryJournal::Contents *contents)
{
    QFile file(RecoveryJournal::basePath(journalPath));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    const qsizetype end = bytes.indexOf('\n');
    if (end < 0)
        return false;
    const QList<QByteArray> header = bytes.left(end).split(' ');
    if (header.size() != 5 || header[0] + ' ' + header[1] + ' ' + header[2] != kBaseMagic)
        return false;
    bool ok = false;
    const qint64 size = header[3].toLongLong(&ok);
    const QByteArray body = bytes.mid(end + 1);
    if (!ok || body.size() != size)
        return false;
    resultsfile::DiskIdentity identity;
    // '-' marks a journal started for a file that did not exist yet.
    identity.exists = header[4] != "-";
    if (identity.exists) {
        identity = resultsfile::identityOf(body, QDateTime());
        if (identity.sha256.toHex() != header[4])
            return false;
    }
    if (contents->identityKnown && !identity.sameContent(contents->identity))
        return false;
    resultsfile::Load load = resultsfile::parse(body);
    contents->base = std::move(load.records);
    contents->trailer = load.trailer;
    contents->identity = identity;
    contents->identityKnown = true;
    return true;
}

} // namespace

std::optional<RecoveryJournal::Contents> RecoveryJournal::read(const QString &journalPath, QString *why)
{
    QFile file(journalPath);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = file.errorString();
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // Only whole lines count: a crash while writing leaves a part of one.
    const qsizetype lastEnd = bytes.lastIndexOf('\n');
    // Without any newline lastEnd is -1, the prefix is empty and next finds no line at all.
    const QList<QByteArray> lines = bytes.left(lastEnd + 1).split('\n');
    qsizetype at = 0;
    auto next = [&](QByteArray *line) {
        if (at + 1 >= lines.size()) // the split leaves an empty last piece
            return false;
        *line = lines[at++];
        return true;
    };

    Contents contents;
    QStringList damage;
    // 1 or 2 by the first line's mark; 0 when neither matches, and the header is then read from
    // the first line.
    int version = lines.value(0) == kMagic1 ? 1 : lines.value(0) == kMagic2 ? 2 : 0;
    bool recognised = version != 0;
    if (version != 0)
        ++at;
    // The header: what can be read of it is taken, a damaged line is
    // passed over; the changes after it count all the same.
    bool pathRead = false;
    bool diskRead = false;
    bool baseRead = false;
    QByteArray line;
    while (next(&line)) {
        if (line == "changes") {
            recognised = true;
            break;
        }
        QByteArray value;
        if (line.startsWith("path ") && unb64(line.mid(5), &value)) {
            contents.resultsPath = QString::fromUtf8(value);
            pathRead = recognised = true;
        } else if (line.startsWith("started ")) {
            contents.started = QDateTime::fromString(QString::fromLatin1(line.mid(8)), Qt::ISODateWithMs);
        } else if (line.startsWith("disk ") && line.mid(5).split(' ').size() == 3) {
            const QList<QByteArray> disk = line.mid(5).split(' ');
            contents.identity.exists = disk[0] == "1";
            contents.identity.size = disk[1].toLongLong();
            if (disk[2] != "-")
                contents.identity.sha256 = QByteArray::fromHex(disk[2]);
            diskRead = true;
        } else if (line.startsWith("trailer ")) {
            // What followed an end-of-file mark, the mark first; anything
            // else would be saved as records.
            if (line.mid(8) != "-"
                && (!unb64(line.mid(8), &contents.trailer) || !contents.trailer.startsWith('\x1a'))) {
                contents.trailer.clear();
                damage << QStringLiteral("its header is damaged");
            }
        } else if (line.startsWith("supersedes ") && unb64(line.mid(11), &value)) {
            contents.supersedes = QString::fromUtf8(value);
        } else if (line.startsWith("base ")) {
            // An older journal's copy of the file, a record a line.
            version = 1;
            bool ok = false;
            const qsizetype count = line.mid(5).toLongLong(&ok);
            baseRead = ok && count >= 0;
            for (qsizetype i = 0; baseRead && i < count; ++i) {
                QByteArray record;
                baseRead = next(&line) && line != "changes" && unb64Record(line, &record);
                if (baseRead)
                    contents.base.push_back(ResultsRecord::fromLine(record));
            }
            if (!baseRead) {
                // Up to the changes, wherever they begin.
                while (line != "changes" && next(&line)) {
                }
                if (line == "changes") {
                    recognised = true;
                    break;
                }
            }
        } else if (!line.isEmpty() && line.at(0) >= 'A' && line.at(0) <= 'Z' && line.size() >= 2 && line.at(1) == ' ') {
            // The header's end is lost: the changes begin here.
            --at;
            recognised = true;
            damage << QStringLiteral("its header is damaged");
            break;
        } else {
            damage << QStringLiteral("its header is damaged");
        }
    }
    if (!recognised) {
        *why = QStringLiteral("it is not a recovery journal of this program");
        return std::nullopt;
    }
    if (version == 0) {
        damage << QStringLiteral("its header is damaged");
        // With no mark, a base file beside the journal decides that it is of the second version.
        version = QFileInfo::exists(basePath(journalPath)) ? 2 : 1;
    }
    if (!pathRead || !diskRead)
        damage << QStringLiteral("its header is damaged");
    // readBase compares its copy against this identity only when the disk line was read.
    contents.identityKnown = diskRead;
    if (version == 1) {
        contents.baseKnown = baseRead;
    } else {
        contents.baseKnown = readBase(journalPath, &contents);
    }

    while (next(&line)) {
        Change change;
        if (line.isEmpty()) {
            contents.damage = QStringLiteral("an empty line follows change %1").arg(contents.changes.size());
            break;
        }
        // The first character is the kind; an unknown one fails in the default case.
        change.kind = Kind(line.at(0));
        const QList<QByteArray> parts = line.mid(2).split(' ');
        auto number = [&](int index, int *value) {
            bool good = false;
            *value = index < parts.size() ? parts[index].toInt(&good) : 0;
            return good;
        };
        bool good = line.size() >= 2 && line.at(1) == ' ';
        switch (change.kind) {
        case Kind::Append:
            good = good && parts.size() == 1 && unb64Record(parts[0], &change.line);
            break;
        case Kind::Insert:
        case Kind::Replace:
            good = good && parts.size() == 2 && number(0, &change.row) && unb64Record(parts[1], &change.line);
            break;
        case Kind::Remove:
            good = good && parts.size() == 1 && number(0, &change.row);
            break;
        case Kind::Move:
            good = good && parts.size() == 2 && number(0, &change.row) && number(1, &change.to);
            break;
        case Kind::Reorder:
            // An empty list is a reorder of no records; a list holding an empty item fails.
            if (good && parts.size() == 1 && !parts[0].isEmpty()) {
                for (const QByteArray &index : parts[0].split(',')) {
                    bool isNumber = false;
                    change.order.push_back(index.toInt(&isNumber));
                    good = good && isNumber;
                }
            } else if (!(good && parts.size() == 1 && parts[0].isEmpty())) {
                good = false;
            }
            break;
        case Kind::Saving:
            change.line = QByteArray::fromHex(parts.value(0));
            // A Saving change carries exactly 32 bytes, written as 64 hex digits.
            good = good && parts.size() == 1 && change.line.size() == 32;
            break;
        case Kind::Saved:
        case Kind::SaveFailed:
            break;
        case Kind::Snapshot: {
            int count = 0;
            good = good && parts.size() == 1 && number(0, &count) && count >= 0;
            // The snapshot's records are the next count lines; a short or bad one fails the
            // change.
            for (int i = 0; good && i < count; ++i) {
                QByteArray record;
                QByteArray text;
                good = next(&text) && unb64Record(text, &record);
                change.lines.push_back(record);
            }
            break;
        }
        default:
            good = false;
            break;
        }
        if (!good) {
            // Reading stops at the first bad change, so the changes after it are dropped; changes
            // are counted from 1.
            contents.damage = QStringLiteral("change %1 cannot be read").arg(contents.changes.size() + 1);
            break;
        }
        contents.changes.push_back(std::move(change));
    }
    // Bytes after the last newline are a change that a crash cut off while it was being written.
    if (contents.damage.isEmpty() && lastEnd + 1 < bytes.size())
        contents.damage = QStringLiteral("the change after change %1 was cut off while it was being written")
                              .arg(contents.changes.size());
    damage.removeDuplicates();
    if (!contents.damage.isEmpty())
        damage << contents.damage;
    // Header damage and change damage end up in one text; an empty one means nothing was found
    // wrong.
    contents.damage = damage.join(QStringLiteral("; "));
    return contents;
}

// A journal that ends with Saving shows a save that began but was never marked done or failed; its
// 32 bytes are answered, otherwise an empty array.
QByteArray RecoveryJournal::pendingSave(const Contents &contents)
{
    if (contents.changes.empty() || contents.changes.back().kind != Kind::Saving)
        return QByteArray();
    return contents.changes.back().line;
}

bool RecoveryJournal::saved(const Contents &contents)
{
    return !contents.changes.empty() && contents.changes.back().kind == Kind::Saved;
}

// Counts record lines as multisets: base {a,a,b} and records {a,c} give a=1, b=1 and c=-1, so 2
// removed and 1 added.
RecoveryJournal::Summary RecoveryJournal::summarize(const std::vector<ResultsRecord> &base,
                                                   const std::vector<ResultsRecord> &records)
{
    Summary summary;
    QHash<QByteArray, int> count;
    for (const ResultsRecord &record : base)
        ++count[record.line()];
    for (const ResultsRecord &record : records)
        --count[record.line()];
    for (const int difference : std::as_const(count)) {
        if (difference > 0)
            summary.removed += difference;
        else
            summary.added -= difference;
    }
    // The order of the records both hold (of equal records, the first
    // copies).
    auto common = [&](const std::vector<ResultsRecord> &list, bool fromBase) {
        // In each list the copies beyond those both lists hold are dropped, the first copies kept:
        // with a=1 in base {a,a,b}, only the first a stays.
        QHash<QByteArray, int> total;
        for (const ResultsRecord &record : list)
            ++total[record.line()];
        QHash<QByteArray, int> seen;
        std::vector<QByteArray> order;
        for (const ResultsRecord &record : list) {
            const int difference = count.value(record.line());
            const int surplus = fromBase ? std::max(difference, 0) : std::max(-difference, 0);
            if (seen[record.line()]++ < total.value(record.line()) - surplus)
                order.push_back(record.line());
        }
        return order;
    };
    // Base {a,b} against records {b,a} keeps both in each list and gives different orders, so they
    // count as reordered.
    summary.reordered = common(base, true) != common(records, false);
    return summary;
}

// Renames the journal and its base to ".damaged", replacing any earlier ones of that name; answers
// the new path, or the old one when the rename fails.
QString RecoveryJournal::setAside(const QString &journalPath)
{
    const QString kept = journalPath + QStringLiteral(".damaged");
    QFile::remove(kept);
    QFile::remove(basePath(kept));
    if (QFileInfo::exists(basePath(journalPath)))
        QFile::rename(basePath(journalPath), basePath(kept));
    return QFile::rename(journalPath, kept) ? kept : journalPath;
}

// Applies the changes to the base in order. A change that does not fit stops the replay, sets why,
// and the records built so far are answered.
std::vector<ResultsRecord> RecoveryJournal::replay(const Contents &contents, QString *why)
{
    std::vector<ResultsRecord> records = contents.base;
    size_t first = 0;
    if (!contents.baseKnown) {
        // Without the base: from the last snapshot, which holds every record.
        size_t snapshot = contents.changes.size();
        for (size_t i = 0; i < contents.changes.size(); ++i) {
            if (contents.changes[i].kind == Kind::Snapshot)
                snapshot = i;
        }
        records.clear();
        if (snapshot == contents.changes.size()) {
            // Nor a snapshot: the records the changes wrote, which are all
            // that is left of them.
            for (const Change &change : contents.changes) {
                if (change.kind == Kind::Append || change.kind == Kind::Insert || change.kind == Kind::Replace)
                    records.push_back(ResultsRecord::fromLine(change.line));
            }
            *why = QStringLiteral("its copy of the file is lost, so only the records that the changes added or "
                                  "replaced can come back; deletions and moves cannot");
            return records;
        }
        first = snapshot;
    }
    // Counts changes from 1 for messages: a replay that begins at index 4 calls the snapshot
    // change 5.
    int number = int(first);
    for (size_t index = first; index < contents.changes.size(); ++index) {
        const Change &change = contents.changes[index];
        ++number;
        const int count = int(records.size());
        auto fits = [&](int row, int limit) { return row >= 0 && row < limit; };
        bool good = true;
        switch (change.kind) {
        case Kind::Append:
            records.push_back(ResultsRecord::fromLine(change.line));
            break;
        case Kind::Insert:
            // Insert allows a row one past the last, which adds the record at the end.
            good = fits(change.row, count + 1);
            if (good)
                records.insert(records.begin() + change.row, ResultsRecord::fromLine(change.line));
            break;
        case Kind::Replace:
            good = fits(change.row, count);
            if (good)
                records[size_t(change.row)] = ResultsRecord::fromLine(change.line);
            break;
        case Kind::Remove:
            good = fits(change.row, count);
            if (good)
                records.erase(records.begin() + change.row);
            break;
        case Kind::Move:
            // Both rows are within the current count; after the erase, to is an index into the
            // final list: [a,b,c] with 0 to 2 gives [b,c,a].
            good = fits(change.row, count) && fits(change.to, count);
            if (good) {
                ResultsRecord moving = records[size_t(change.row)];
                records.erase(records.begin() + change.row);
                records.insert(records.begin() + change.to, moving);
            }
            break;
        case Kind::Reorder: {
            // The order must name every row exactly once: with three records, 2,0,1 gives [c,a,b].
            good = int(change.order.size()) == count;
            std::vector<bool> used(size_t(count), false);
            for (const int index : change.order) {
                good = good && fits(index, count) && !used[size_t(index)];
                if (good)
                    used[size_t(index)] = true;
            }
            if (good) {
                std::vector<ResultsRecord> sorted;
                sorted.reserve(size_t(count));
                for (const int index : change.order)
                    sorted.push_back(records[size_t(index)]);
                records = std::move(sorted);
            }
            break;
        }
        case Kind::Snapshot:
            records.clear();
            for (const QByteArray &line : change.lines)
                records.push_back(ResultsRecord::fromLine(line));
            break;
        case Kind::Saving:
        case Kind::Saved:
        case Kind::SaveFailed:
            break;
        }
        if (!good) {
            *why = QStringLiteral("change %1 does not fit the records before it").arg(number);
            break;
        }
    }
    return records;
}

// Holds the journal's lock for as long as the Claim lives, so a later leftBehind treats the
// journal as held; m_held says whether the lock was taken.
RecoveryJournal::Claim::Claim(const QString &journalPath) : m_path(journalPath), m_file(std::make_unique<QFile>(journalPath))
{
    // Opened through the seam, so that it can be removed or set aside while
    // held (on Windows a file opened by Qt cannot).
    const int handle = platform::openExisting(journalPath);
    if (handle < 0)
        return;
    if (!m_file->open(handle, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        platform::closeHandle(handle);
        return;
    }
    m_held = platform::tryLock(m_file->handle()) == platform::Lock::Taken;
}

RecoveryJournal::Claim::~Claim() = default;

// Deletes the journal and its base only while holding its lock; in every case it lets the file and
// the lock go.
void RecoveryJournal::Claim::removeJournal()
{
    if (m_held)
        removeJournalFiles(m_path);
    m_file.reset();
    m_held = false;
}
