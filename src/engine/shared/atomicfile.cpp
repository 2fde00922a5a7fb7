#include "engine/shared/atomicfile.h"

#include "engine/shared/crashpoint.h"
#include "engine/shared/platform.h"
#include "engine/shared/statefolder.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

qint64 g_writeLimit = -1;

const QByteArray kPendingMagic = "CORVALE IN-PLACE 1";

QString folderOf(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absolutePath());
}

QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

QString tempSuffix()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix = QStringLiteral(".tmp-");
    for (int i = 0; i < 6; ++i)
        suffix += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return suffix;
}

// Writes `bytes` over the start of the open file and cuts it to their
// length; platform::lastError() tells why when it fails. `theSave`: the new content (the
// test limit and the crash points apply), not the old put back.
bool overwrite(int handle, const QByteArray &bytes, bool theSave)
{
    if (theSave && g_writeLimit >= 0 && bytes.size() > g_writeLimit) {
        platform::writeAt(handle, bytes.left(g_writeLimit), 0);
        errno = ENOSPC;
        return false;
    }
    if (theSave && crashpoint::isSet()) {
        // A crash may stop a write half way.
        const qsizetype half = bytes.size() / 2;
        if (!platform::writeAt(handle, bytes.left(half), 0))
            return false;
        crashpoint::reached("inplace-half");
        if (!platform::writeAt(handle, bytes.mid(half), half))
            return false;
    } else if (!platform::writeAt(handle, bytes, 0)) {
        return false;
    }
    if (theSave)
        crashpoint::reached("inplace-written");
    if (!platform::truncate(handle, bytes.size()))
        return false;
    if (theSave)
        crashpoint::reached("inplace-truncated");
    return platform::syncFile(handle);
}

bool writeWhole(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()
           && file.flush() && platform::syncFile(file.handle());
}

QByteArray readWhole(const QString &path, bool *ok)
{
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    const QByteArray bytes = *ok ? file.readAll() : QByteArray();
    *ok = *ok && file.error() == QFileDevice::NoError;
    return bytes;
}

// A write in place that is under way: the old content in NAME.STAMP.bak,
// and what is being written, with the file it goes to, in
// NAME.STAMP.pending, both in the state folder's backups/.
struct PendingWrite
{
    QString path;
    qint64 oldSize = 0;
    QByteArray oldSha;
    QByteArray bytes;
};

QByteArray pendingText(const PendingWrite &pending)
{
    return kPendingMagic + "\npath " + pending.path.toUtf8().toBase64() + "\nold "
           + QByteArray::number(pending.oldSize) + ' ' + pending.oldSha.toHex() + "\nnew "
           + QByteArray::number(pending.bytes.size()) + ' ' + sha256(pending.bytes).toHex() + '\n' + pending.bytes;
}

bool parsePending(const QByteArray &text, PendingWrite *pending)
{
    const QList<QByteArray> lines = text.left(1024).split('\n');
    if (lines.size() < 5 || lines[0] != kPendingMagic || !lines[1].startsWith("path ") || !lines[2].startsWith("old ")
        || !lines[3].startsWith("new "))
        return false;
    pending->path = QString::fromUtf8(QByteArray::fromBase64(lines[1].mid(5)));
    const QList<QByteArray> old = lines[2].mid(4).split(' ');
    const QList<QByteArray> fresh = lines[3].mid(4).split(' ');
    if (old.size() != 2 || fresh.size() != 2)
        return false;
    pending->oldSize = old[0].toLongLong();
    pending->oldSha = QByteArray::fromHex(old[1]);
    const qsizetype start = lines[0].size() + lines[1].size() + lines[2].size() + lines[3].size() + 4;
    pending->bytes = text.mid(start);
    return pending->bytes.size() == fresh[0].toLongLong() && sha256(pending->bytes) == QByteArray::fromHex(fresh[1]);
}

FileError writeInPlace(const QString &path, const QByteArray &bytes, int createErrno)
{
    const QString folder = folderOf(path);
    QFile file(path);
    platform::clearLastError();
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadWrite)) {
        FileError error = FileError::writeFailure(path, createErrno);
        const QString what = QStringLiteral("nothing can be written there: the folder %1 takes no new file, and the "
                                            "file itself cannot be written")
                                 .arg(folder);
        error.detail = error.detail.isEmpty() ? what : what + QStringLiteral("; ") + error.detail;
        return error;
    }
    const QByteArray old = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return FileError::make(FileError::ReadBeyondEof, path, file.errorString());

    // The old content and the new go where they survive a failure or a
    // crash half-way.
    const QString backups = stateFolder(QStringLiteral("backups"));
    QString stem;
    if (!backups.isEmpty()) {
        stem = QDir(backups).filePath(
            QStringLiteral("%1.%2")
                .arg(QFileInfo(path).fileName(),
                     QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmsszzz"))));
    }
    const QString backupPath = stem + QStringLiteral(".bak");
    const QString pendingPath = stem + QStringLiteral(".pending");
    PendingWrite pending{path, old.size(), sha256(old), bytes};
    if (stem.isEmpty() || !writeWhole(backupPath, old) || !writeWhole(pendingPath, pendingText(pending))) {
        if (!stem.isEmpty()) {
            QFile::remove(backupPath);
            QFile::remove(pendingPath);
        }
        return FileError::make(FileError::AccessDenied, path,
                               QStringLiteral("the folder %1 takes no new file, and no safety copy of the file "
                                              "could be made in %2 before writing it in place")
                                   .arg(folder, QDir::toNativeSeparators(stateFolderPath(QStringLiteral("backups")))));
    }
    // Held while this program writes: a program that finds it free knows
    // the write was cut off.
    QFile pendingFile(pendingPath);
    if (pendingFile.open(QIODevice::ReadOnly))
        platform::tryLock(pendingFile.handle());
    crashpoint::reached("inplace-copied");

    platform::clearLastError();
    if (overwrite(file.handle(), bytes, true)) {
        file.close();
        QFile::remove(pendingPath);
        QFile::remove(backupPath);
        return FileError();
    }
    const int saved = platform::lastError();
    const QString reason = saved == ENOSPC ? QStringLiteral("No space left on device")
                                           : QString::fromLocal8Bit(std::strerror(saved));
    FileError error = FileError::writeFailure(path, saved, reason);
    if (overwrite(file.handle(), old, false)) {
        QFile::remove(backupPath);
        error.detail += QStringLiteral("; the file is as it was");
    } else {
        error.detail += QStringLiteral("; its previous content is kept in %1").arg(QDir::toNativeSeparators(backupPath));
    }
    QFile::remove(pendingPath);
    return error;
}

// A write in place of `path` that a crash cut off: finished, so that the
// file holds what was written and no record twice.
void finishWritesInPlace(const QString &path)
{
    const QDir backups(stateFolderPath(QStringLiteral("backups")));
    const QString prefix = QFileInfo(path).fileName() + QLatin1Char('.');
    for (const QFileInfo &entry : backups.entryInfoList({prefix + QStringLiteral("*.pending")}, QDir::Files)) {
        QFile pendingFile(entry.absoluteFilePath());
        if (!pendingFile.open(QIODevice::ReadOnly) || platform::tryLock(pendingFile.handle()) != platform::Lock::Taken)
            continue; // its program is still writing
        PendingWrite pending;
        if (!parsePending(pendingFile.readAll(), &pending) || pending.path != path)
            continue;
        const QString backupPath =
            entry.absoluteFilePath().chopped(int(qstrlen(".pending"))) + QStringLiteral(".bak");
        bool ok = false;
        const QByteArray old = readWhole(backupPath, &ok);
        const bool oldKnown = ok && sha256(old) == pending.oldSha;
        const QByteArray now = readWhole(path, &ok);
        if (!ok)
            continue;
        bool done = now == pending.bytes || (oldKnown && now == old);
        if (!done && oldKnown) {
            // Cut off while writing: the start is new, the rest still old.
            qsizetype written = 0;
            while (written < now.size() && written < pending.bytes.size() && now[written] == pending.bytes[written])
                ++written;
            const bool partial = now.size() == std::max(old.size(), written) && now.mid(written) == old.mid(written);
            QFile file(path);
            if (partial && file.open(QIODevice::ReadWrite))
                done = overwrite(file.handle(), pending.bytes, false);
        }
        // Otherwise written over since by someone else: the old content
        // stays where it is, as a safety copy.
        pendingFile.close();
        QFile::remove(entry.absoluteFilePath());
        if (done)
            QFile::remove(backupPath);
    }
}

} // namespace

void setAtomicWriteLimitForTests(qint64 bytes)
{
    g_writeLimit = bytes;
}

FileError writeFileAtomically(const QString &given, const QByteArray &bytes, platform::Holds holds)
{
    const QString path = platform::canonicalPath(given);
    const QFileInfo info(path);
    if (info.isDir())
        return FileError::make(FileError::AccessDenied, given, QStringLiteral("this is a folder, not a file"));
    if (info.exists() && !info.isWritable())
        return FileError::make(FileError::AccessDenied, given, FileError::accessAdvice(path));

    QString temp;
    int handle = -1;
    for (int attempt = 0; attempt < 100 && handle < 0; ++attempt) {
        temp = path + tempSuffix();
        platform::clearLastError();
        handle = platform::createNew(temp, holds);
        if (handle < 0 && platform::lastError() != EEXIST)
            break;
    }
    if (handle < 0) {
        const int saved = platform::lastError();
        // No temporary file beside it: the folder takes no new file.
        if (info.absoluteDir().exists() && (saved == EACCES || saved == EPERM || saved == EROFS))
            return writeInPlace(path, bytes, saved);
        return FileError::writeFailure(given, saved);
    }
    // Held until it is in place: a program tidying up leaves it alone.
    platform::tryLock(handle);
    if (info.exists())
        platform::copyAccess(handle, path);

    auto fail = [&](int saved, const QString &reason) {
        platform::closeHandle(handle);
        QFile::remove(temp);
        return FileError::writeFailure(given, saved, reason);
    };
    if (g_writeLimit >= 0 && bytes.size() > g_writeLimit) {
        platform::writeAt(handle, bytes.left(g_writeLimit), 0);
        return fail(ENOSPC, QStringLiteral("No space left on device"));
    }
    platform::clearLastError();
    if (!platform::writeAt(handle, bytes, 0) || !platform::syncFile(handle)) {
        const int saved = platform::lastError();
        return fail(saved, saved == ENOSPC ? QStringLiteral("No space left on device")
                                           : QString::fromLocal8Bit(std::strerror(saved)));
    }
    crashpoint::reached("temp-written");
    if (!platform::replaceFile(temp, path)) {
        const int saved = platform::lastError();
        return fail(saved, QString::fromLocal8Bit(std::strerror(saved)));
    }
    crashpoint::reached("renamed");
    platform::syncFolder(info.absolutePath());
    platform::closeHandle(handle);
    return FileError();
}

void tidyAfterCrash(const QString &path)
{
    const QFileInfo info(path);
    static const QRegularExpression tempName(QStringLiteral("^.*\\.tmp-[A-Za-z0-9]{6}$"));
    const QString prefix = info.fileName() + QStringLiteral(".tmp-");
    for (const QFileInfo &entry : info.absoluteDir().entryInfoList({prefix + QStringLiteral("??????")},
                                                                    QDir::Files | QDir::Hidden | QDir::System)) {
        if (entry.isSymLink() || !tempName.match(entry.fileName()).hasMatch())
            continue;
        const int handle = platform::openExisting(entry.absoluteFilePath());
        if (handle < 0)
            continue;
        // Not held: the program that made it has ended.
        if (platform::tryLock(handle) == platform::Lock::Taken && platform::stillNamed(handle, entry.absoluteFilePath()))
            QFile::remove(entry.absoluteFilePath());
        platform::closeHandle(handle);
    }
    finishWritesInPlace(path);
}
