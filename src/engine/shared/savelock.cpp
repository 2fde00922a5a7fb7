#include "engine/shared/savelock.h"

#include "engine/shared/loginname.h"
#include "engine/shared/platform.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>

#include <cerrno>
#include <cstring>

namespace {

bool folderTakesNoNewFile(int error)
{
    return error == EACCES || error == EPERM || error == EROFS || platform::isOutOfRoom(error);
}

} // namespace

SaveLock::SaveLock(const QString &path) : m_path(path) {}

SaveLock::~SaveLock()
{
    release();
}

QString SaveLock::lockFilePath(const QString &path)
{
    return path + QStringLiteral(".saving");
}

SaveLock::Try SaveLock::lock(int handle, const QString &name, int *why)
{
    Try result = Try::Taken;
    switch (platform::tryLock(handle)) {
    case platform::Lock::Busy:
        result = Try::Busy;
        break;
    case platform::Lock::Unsupported:
        *why = platform::lastError();
        result = Try::Unavailable;
        break;
    case platform::Lock::Taken:
        // The name may have gone, or been given to a new file, since it
        // was opened: that is the one to lock then.
        if (!platform::stillNamed(handle, name))
            result = Try::Again;
        break;
    }
    if (result != Try::Taken)
        platform::closeHandle(handle);
    return result;
}

SaveLock::Try SaveLock::tryLockFile(int *why)
{
    const QString name = lockFilePath(m_path);
    bool made = true;
    int handle = platform::createNew(name, platform::Holds::Other);
    if (handle < 0 && platform::lastError() == EEXIST) {
        // Left by a program that ended (any user's), or held now: the
        // system's lock on it tells which.
        made = false;
        handle = platform::openExisting(name);
        if (handle < 0 && platform::lastError() == ENOENT)
            return Try::Again;
    }
    if (handle < 0) {
        *why = platform::lastError();
        return Try::Unavailable;
    }
    const Try taken = lock(handle, name, why);
    if (taken == Try::Unavailable && made)
        QFile::remove(name);
    if (taken != Try::Taken)
        return taken;
    m_lockFile = handle;
    const QByteArray holder = "user=" + loginName().toUtf8() + "\nhost=" + QSysInfo::machineHostName().toUtf8()
                              + "\npid=" + QByteArray::number(platform::processId()) + "\n";
    if (platform::truncate(handle, 0))
        platform::writeAt(handle, holder, 0);
    return Try::Taken;
}

SaveLock::Try SaveLock::tryFile(int *why)
{
    const int handle = platform::openExisting(m_path);
    if (handle < 0) {
        *why = platform::lastError();
        return Try::Unavailable;
    }
    const Try taken = lock(handle, m_path, why);
    if (taken != Try::Taken)
        return taken;
    m_file = handle;
    return Try::Taken;
}

QString SaveLock::holderText() const
{
    QFile file(lockFilePath(m_path));
    QString user;
    QString host;
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : file.read(1024).split('\n')) {
            if (line.startsWith("user="))
                user = QString::fromUtf8(line.mid(5));
            else if (line.startsWith("host="))
                host = QString::fromUtf8(line.mid(5));
        }
    }
    if (user.isEmpty() || host.isEmpty())
        return QStringLiteral("another program");
    return QStringLiteral("the user %1 on workstation %2").arg(user, host);
}

bool SaveLock::acquire(int waitMs, FileError *error)
{
    *error = FileError();
    if (held())
        return true;
    const QDeadlineTimer deadline(waitMs);
    int lockFileWhy = 0;
    int fileWhy = 0;
    bool lockFileTried = false;
    Try lockFile = Try::Unavailable;
    while (true) {
        if (m_lockFile < 0 && (!lockFileTried || lockFile != Try::Unavailable)) {
            lockFile = tryLockFile(&lockFileWhy);
            lockFileTried = true;
        }
        // Where a file held open cannot be replaced, NAME.saving alone
        // serves once taken.
        if (m_lockFile >= 0 && !platform::replacesOpenFiles())
            return true;
        Try file = Try::Unavailable;
        if (lockFile != Try::Busy && lockFile != Try::Again) {
            file = tryFile(&fileWhy);
            if (file == Try::Taken || file == Try::Unavailable) {
                if (m_lockFile >= 0 || m_file >= 0)
                    return true;
                break;
            }
        }
        if (deadline.hasExpired()) {
            const QString who = holderText();
            release();
            *error = FileError::make(FileError::AccessDenied, QDir::toNativeSeparators(m_path),
                                     QStringLiteral("%1 has been saving it for %2 seconds; nothing was written, "
                                                    "try again")
                                         .arg(who)
                                         .arg(waitMs / 1000));
            return false;
        }
        if (lockFile != Try::Again && file != Try::Again)
            QThread::msleep(20);
    }

    // Neither lock: the folder takes no new file and the file cannot be
    // locked (it is not there yet, or the file system has no locks).
    const QString folder = QDir::toNativeSeparators(QFileInfo(m_path).absolutePath());
    const int why = folderTakesNoNewFile(lockFileWhy) ? lockFileWhy : fileWhy;
    *error = FileError::writeFailure(m_path, why);
    error->fileName = QDir::toNativeSeparators(m_path);
    const QString file = fileWhy == ENOENT ? QStringLiteral("the file is not there yet")
                                           : QStringLiteral("the file itself cannot be locked (%1)")
                                                 .arg(QString::fromLocal8Bit(std::strerror(fileWhy)));
    const QString reason = QStringLiteral("no save can be kept from overlapping another: the folder %1 takes no "
                                          "new file (%2), and %3; nothing was written")
                               .arg(folder, QString::fromLocal8Bit(std::strerror(lockFileWhy)), file);
    error->detail = error->detail.isEmpty() ? reason : reason + QStringLiteral("; ") + error->detail;
    return false;
}

void SaveLock::release()
{
    if (m_lockFile >= 0) {
        // Removed while still held, so that nobody takes a lock on a name
        // that is going.
        QFile::remove(lockFilePath(m_path));
        platform::closeHandle(m_lockFile);
        m_lockFile = -1;
    }
    platform::closeHandle(m_file);
    m_file = -1;
}
