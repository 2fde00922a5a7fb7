#include "engine/shared/platform.h"

#include "engine/shared/fileerror.h"

#include <cerrno>

// What the POSIX and the Windows side share: errno values (Windows errors
// are mapped to them where they happen) and plain texts.
namespace platform {

int fileErrorCode(int systemError)
{
    switch (systemError) {
    case 0:
        return FileError::None;
    case ENOENT:
        return FileError::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
        return FileError::PathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
        return FileError::AccessDenied;
    case EMFILE:
    case ENFILE:
        return FileError::TooManyOpenFiles;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return FileError::DiskFull;
    default:
        return systemError;
    }
}

bool isOutOfRoom(int systemError)
{
    return fileErrorCode(systemError) == FileError::DiskFull;
}

bool isSameProcess(qint64 pid, const QString &startId)
{
    const QString now = processStartId(pid);
    if (now.isEmpty())
        return false;
    return startId.isEmpty() || now == QLatin1String("?") || startId == QLatin1String("?") || now == startId;
}

QString modeText(uint mode)
{
    QString text;
    const char letters[] = "rwxrwxrwx";
    for (int bit = 0; bit < 9; ++bit)
        text += (mode & (0400u >> bit)) ? QLatin1Char(letters[bit]) : QLatin1Char('-');
    if (mode & 02000)
        text[5] = (mode & 0010) ? QLatin1Char('s') : QLatin1Char('S');
    return QStringLiteral("%1 (%2)").arg(text, QString::number(mode & 07777, 8));
}

} // namespace platform
