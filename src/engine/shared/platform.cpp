#include "engine/shared/platform.h"

#include "engine/shared/fileerror.h"

#include <QDeadlineTimer>

#include <algorithm>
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

// Each side's one wait on a socket: 1 ready, 0 not yet, -1 failed (with
// `error` set).
int pollSocket(Socket socket, bool writing, int milliseconds, QString *error);

bool waitSocket(Socket socket, bool writing, qint64 deadline, const std::atomic<bool> *stop, QString *error)
{
    // Slices short enough that a program ending is not held up.
    constexpr qint64 kSlice = 100;
    for (;;) {
        if (stop && stop->load()) {
            *error = QStringLiteral("the program is ending");
            return false;
        }
        const qint64 left = deadline - QDeadlineTimer::current().deadline();
        if (left <= 0) {
            *error = QStringLiteral("no answer in time");
            return false;
        }
        const int ready = pollSocket(socket, writing, int(std::min(left, kSlice)), error);
        if (ready != 0)
            return ready > 0;
    }
}

} // namespace platform
