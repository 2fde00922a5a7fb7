#include "engine/shared/atomicfile.h"

#include "engine/shared/statefolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

#include <unistd.h>

namespace {

qint64 g_writeLimit = -1;

bool syncToDisk(QFile &file)
{
    return file.flush() && ::fsync(file.handle()) == 0;
}

// Writes `bytes` over the start of the open file and cuts it to their
// length; errno and the file's error tell why when it fails.
bool overwrite(QFile &file, const QByteArray &bytes, bool honourLimit)
{
    if (!file.seek(0))
        return false;
    if (honourLimit && g_writeLimit >= 0 && bytes.size() > g_writeLimit) {
        file.write(bytes.left(g_writeLimit));
        file.flush();
        errno = ENOSPC;
        return false;
    }
    if (file.write(bytes) != bytes.size())
        return false;
    if (!file.flush())
        return false;
    return file.resize(bytes.size()) && syncToDisk(file);
}

QString folderOf(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absolutePath());
}

FileError writeInPlace(const QString &path, const QByteArray &bytes, int createErrno)
{
    const QString folder = folderOf(path);
    QFile file(path);
    errno = 0;
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadWrite)) {
        FileError error = FileError::writeFailure(path, createErrno);
        error.detail = QStringLiteral("nothing can be written there: the folder %1 takes no new file, and the "
                                      "file itself cannot be written")
                           .arg(folder);
        return error;
    }
    const QByteArray old = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return FileError::make(FileError::ReadBeyondEof, path, file.errorString());

    // The old content goes where it survives a failure half-way.
    QString backupPath;
    const QString backups = stateFolder(QStringLiteral("backups"));
    if (!backups.isEmpty()) {
        backupPath = QDir(backups).filePath(
            QStringLiteral("%1.%2.bak")
                .arg(QFileInfo(path).fileName(),
                     QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmsszzz"))));
        QFile backup(backupPath);
        if (!backup.open(QIODevice::WriteOnly) || backup.write(old) != old.size() || !syncToDisk(backup)) {
            backup.close();
            QFile::remove(backupPath);
            backupPath.clear();
        }
    }
    if (backupPath.isEmpty()) {
        return FileError::make(FileError::AccessDenied, path,
                               QStringLiteral("the folder %1 takes no new file, and no safety copy of the file "
                                              "could be made in %2 before writing it in place")
                                   .arg(folder, QDir::toNativeSeparators(stateFolderPath(QStringLiteral("backups")))));
    }

    errno = 0;
    if (overwrite(file, bytes, true)) {
        file.close();
        QFile::remove(backupPath);
        return FileError();
    }
    const int saved = errno;
    const QString reason = saved == ENOSPC ? QStringLiteral("No space left on device") : file.errorString();
    FileError error = FileError::writeFailure(path, saved, reason);
    if (overwrite(file, old, false)) {
        QFile::remove(backupPath);
        error.detail += QStringLiteral("; the file is as it was");
    } else {
        error.detail += QStringLiteral("; its previous content is kept in %1").arg(QDir::toNativeSeparators(backupPath));
    }
    return error;
}

} // namespace

void setAtomicWriteLimitForTests(qint64 bytes)
{
    g_writeLimit = bytes;
}

FileError writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    if (info.isDir())
        return FileError::make(FileError::AccessDenied, path, QStringLiteral("this is a folder, not a file"));
    if (info.exists() && !info.isWritable())
        return FileError::make(FileError::AccessDenied, path);

    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        const int saved = errno;
        // No temporary file beside it: the folder takes no new file.
        if (info.absoluteDir().exists() && (saved == EACCES || saved == EPERM || saved == EROFS))
            return writeInPlace(path, bytes, saved);
        return FileError::writeFailure(path, saved, file.errorString());
    }
    errno = 0;
    if (g_writeLimit >= 0 && bytes.size() > g_writeLimit) {
        file.write(bytes.left(g_writeLimit));
        file.cancelWriting();
        return FileError::writeFailure(path, ENOSPC, QStringLiteral("No space left on device"));
    }
    if (file.write(bytes) != bytes.size()) {
        const int saved = errno;
        file.cancelWriting();
        return FileError::writeFailure(path, saved, file.errorString());
    }
    // A short write can sit in the buffer and fail only when flushed (a
    // full disk). commit() then still puts the empty or short file in the
    // old one's place, so the flush is checked first.
    errno = 0;
    if (!file.flush()) {
        const int saved = errno;
        const QString reason = file.errorString();
        file.cancelWriting();
        return FileError::writeFailure(path, saved, reason);
    }
    errno = 0;
    if (!file.commit())
        return FileError::writeFailure(path, errno, file.errorString());
    return FileError();
}
