#include "atomicfile.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

namespace {
qint64 g_writeLimit = -1;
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
    if (!file.open(QIODevice::WriteOnly))
        return FileError::writeFailure(path, errno, file.errorString());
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
