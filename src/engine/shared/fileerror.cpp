#include "engine/shared/fileerror.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cerrno>

QString FileError::runtimeText() const
{
    switch (code) {
    case None:
        return QString();
    case FileNotFound:
        return QStringLiteral("File not found");
    case PathNotFound:
        return QStringLiteral("Invalid filename");
    case TooManyOpenFiles:
        return QStringLiteral("Too many open files");
    case AccessDenied:
        return QStringLiteral("File access denied");
    case ReadBeyondEof:
        return QStringLiteral("Read beyond end of file");
    case DiskFull:
        return QStringLiteral("Disk full");
    case BadContents:
        return QStringLiteral("Invalid data");
    default:
        return QStringLiteral("I/O error %1").arg(code);
    }
}

QString FileError::message() const
{
    QString text = runtimeText() + QLatin1Char('.');
    if (!fileName.isEmpty() || !detail.isEmpty()) {
        text += QStringLiteral("\n\n");
        text += fileName;
        if (!detail.isEmpty())
            text += (fileName.isEmpty() ? QString() : QStringLiteral(": ")) + detail;
    }
    return text;
}

FileError FileError::make(int code, const QString &fileName, const QString &detail)
{
    FileError error;
    error.code = code;
    error.fileName = fileName;
    error.detail = detail;
    return error;
}

FileError FileError::openFailure(const QString &fileName, int savedErrno)
{
    const QFileInfo info(fileName);
    if (info.isDir())
        return make(AccessDenied, fileName, QStringLiteral("this is a folder, not a file"));
    switch (savedErrno) {
    case ENOENT:
        if (!info.absoluteDir().exists())
            return make(PathNotFound, fileName);
        return make(FileNotFound, fileName);
    case ENOTDIR:
        return make(PathNotFound, fileName);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return make(AccessDenied, fileName);
    case EMFILE:
    case ENFILE:
        return make(TooManyOpenFiles, fileName);
    case ENOSPC:
    case EDQUOT:
        return make(DiskFull, fileName);
    case 0:
        // The cause was not recorded; tell what can still be seen.
        if (!info.exists())
            return make(FileNotFound, fileName);
        return make(AccessDenied, fileName);
    default:
        return make(savedErrno, fileName);
    }
}

FileError FileError::writeFailure(const QString &fileName, int savedErrno, const QString &detail)
{
    FileError error = openFailure(fileName, savedErrno);
    if (savedErrno == 0)
        error.code = AccessDenied;
    if (!detail.isEmpty())
        error.detail = detail;
    return error;
}
