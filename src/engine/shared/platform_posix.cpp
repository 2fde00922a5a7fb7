/*
 * Implements the platform seam with POSIX calls. Paths go through QFile::encodeName before each
 * system call, and failures come back in errno, read by lastError(). New files are made with
 * O_EXCL and O_NOFOLLOW, then given group and mode by shareLikeFolder from the folder's
 * group-write and set-group-id bits. Data goes out with pwrite, room is reserved with
 * posix_fallocate and files are swapped in with rename. connectTcp makes sockets non-blocking;
 * waitSocket polls them in short slices, and sendSome and receiveSome turn EAGAIN and EINTR into 0
 * so callers wait again.
 */
#include "engine/shared/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <netdb.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

bool statOf(const QString &path, struct stat *info)
{
    return ::stat(encoded(path).constData(), info) == 0;
}

QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

// Group write on the folder: those who share it are to share what is made in it.
struct FolderAccess
{
    // Stays false, with group gid_t(-1), when the path cannot be read or is not a folder.
    bool shared = false;
    gid_t group = gid_t(-1);
    bool setGroupId = false;
};

FolderAccess folderAccess(const QString &folder)
{
    FolderAccess access;
    struct stat info;
    if (statOf(folder, &info) && S_ISDIR(info.st_mode)) {
        access.shared = (info.st_mode & S_IWGRP) != 0;
        access.group = info.st_gid;
        access.setGroupId = (info.st_mode & S_ISGID) != 0;
    }
    return access;
}

QString userName(uid_t uid)
{
    // The account's name, or its number as text when the account database has no name for it, e.g.
    // "1001".
    if (const passwd *account = ::getpwuid(uid); account && account->pw_name && *account->pw_name)
        return QString::fromLocal8Bit(account->pw_name);
    return QString::number(uid);
}

QString groupName(gid_t gid)
{
    if (const group *entry = ::getgrgid(gid); entry && entry->gr_name && *entry->gr_name)
        return QString::fromLocal8Bit(entry->gr_name);
    return QString::number(gid);
}

QByteArray readSmallFile(const char *path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // Only the first 4096 bytes are read.
    return file.read(4096);
}

} // namespace

int lastError()
{
    return errno;
}

void clearLastError()
{
    errno = 0;
}

bool syncFile(int handle)
{
    return ::fsync(handle) == 0;
}

bool syncData(int handle)
{
    return ::fdatasync(handle) == 0;
}

bool syncFolder(const QString &folder)
{
    const int handle = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return false;
    // Some file systems cannot sync a folder; what they keep is theirs.
    const bool done = ::fsync(handle) == 0 || errno == EINVAL || errno == EROFS;
    ::close(handle);
    return done;
}

Lock tryLock(int handle)
{
    if (::flock(handle, LOCK_EX | LOCK_NB) == 0)
        return Lock::Taken;
    // EINTR counts as Busy as well, so an interrupted try is treated like a held lock; any other
    // errno gives Unsupported.
    if (errno == EWOULDBLOCK || errno == EINTR)
        return Lock::Busy;
    return Lock::Unsupported;
}

void unlock(int handle)
{
    ::flock(handle, LOCK_UN);
}

bool stillNamed(int handle, const QString &path)
{
    struct stat open;
    struct stat named;
    // lstat rather than stat: a link now standing at the path names a different file from the one
    // opened.
    if (::fstat(handle, &open) != 0 || ::lstat(encoded(path).constData(), &named) != 0)
        return false;
    // st_nlink 0 means the opened file was removed, even if a new file now shows the same inode
    // number.
    return open.st_nlink > 0 && open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

int openExisting(const QString &path)
{
    const QByteArray name = encoded(path);
    // O_NOFOLLOW makes a symbolic link at the path fail to open instead of opening its target.
    int handle = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    // Only permission errors retry read-only; any other failure, e.g. ENOENT, returns -1 with
    // errno as the first open left it.
    if (handle < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
        handle = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    return handle;
}

int createNew(const QString &path, Holds holds)
{
    // The umask narrows this mode further; shareLikeFolder then sets the final mode for a shared
    // folder or patient details.
    const mode_t mode = holds == Holds::Other ? 0666 : 0600;
    const int handle = ::open(encoded(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (handle >= 0)
        shareLikeFolder(handle, folderOf(path), holds);
    return handle;
}

void closeHandle(int handle)
{
    if (handle >= 0)
        ::close(handle);
}

bool writeAt(int handle, const QByteArray &bytes, qint64 offset)
{
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::pwrite(handle, data, size_t(left), off_t(offset));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // pwrite writing 0 bytes of a nonzero count is taken as no room, so the caller sees ENOSPC
        // and the loop cannot spin.
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        data += written;
        left -= written;
        offset += written;
    }
    return true;
}

bool truncate(int handle, qint64 size)
{
    return ::ftruncate(handle, off_t(size)) == 0;
}

bool reserve(int handle, qint64 size)
{
    if (size <= 0)
        return true;
    // posix_fallocate returns its error rather than setting errno, hence the copy into errno for
    // lastError().
    const int result = ::posix_fallocate(handle, 0, off_t(size));
    // EOPNOTSUPP and EINVAL mean the file system cannot reserve, which counts as success as the
    // header says.
    if (result == 0 || result == EOPNOTSUPP || result == EINVAL)
        return true;
    errno = result;
    return false;
}

bool replacesOpenFiles()
{
    return true;
}

bool replaceFile(const QString &from, const QString &to)
{
    // rename replaces the target in one step within one file system, so a reader sees the old file
    // or the new one.
    return ::rename(encoded(from).constData(), encoded(to).constData()) == 0;
}

void copyAccess(int handle, const QString &like)
{
    struct stat info;
    if (!statOf(like, &info))
        return;
    // The group first: a change of group may clear the set-group-id bit.
    // Not a member of that group: the file stays in the account's own.
    [[maybe_unused]] const int grouped = ::fchown(handle, uid_t(-1), info.st_gid);
    ::fchmod(handle, info.st_mode & 07777);
}

QString canonicalPath(const QString &path)
{
    QString current = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // A link that points at a link, and so on, as the system follows them.
    for (int depth = 0; depth < 40; ++depth) {
        char resolved[PATH_MAX];
        // realpath succeeds only when every part exists; the steps below handle a path whose last
        // part is missing.
        if (::realpath(encoded(current).constData(), resolved))
            return QFile::decodeName(resolved);
        struct stat info;
        if (::lstat(encoded(current).constData(), &info) == 0 && S_ISLNK(info.st_mode)) {
            // A link to a file not made yet: the file will be made where it points.
            char target[PATH_MAX];
            // readlink adds no NUL, so the returned length bounds the name and one byte of the
            // buffer is held back.
            const ssize_t length = ::readlink(encoded(current).constData(), target, sizeof target - 1);
            if (length <= 0)
                break;
            // Relative to the link's own folder, as the system has it (that
            // folder may be reached through links too).
            const QString pointsTo = QFile::decodeName(QByteArray(target, length));
            QString folder = QFileInfo(current).absolutePath();
            if (::realpath(encoded(folder).constData(), resolved))
                folder = QFile::decodeName(resolved);
            current = QDir::cleanPath(QDir(folder).absoluteFilePath(pointsTo));
            continue;
        }
        const QFileInfo notYet(current);
        // Neither existing nor a link: the folder is resolved and the name added, e.g. with
        // /srv/link pointing to /mnt/share, /srv/link/new.txt gives /mnt/share/new.txt.
        if (::realpath(encoded(notYet.absolutePath()).constData(), resolved))
            return QDir(QFile::decodeName(resolved)).filePath(notYet.fileName());
        // When even the folder cannot be resolved, the cleaned absolute path is returned.
        break;
    }
    return current;
}

bool touchNow(const QString &path)
{
    // No time given: the file system sets its own "now".
    return ::utimensat(AT_FDCWD, encoded(path).constData(), nullptr, 0) == 0;
}

QDateTime modifiedTime(const QString &path)
{
    struct stat info;
    if (!statOf(path, &info))
        return QDateTime();
    // Seconds and nanoseconds become milliseconds, dropping the rest: tv_sec 10 with tv_nsec
    // 999999999 gives 10999 ms.
    return QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000,
                                          Qt::UTC);
}

void useBinaryStandardStreams()
{
    // Bytes are bytes here already.
}

qint64 processId()
{
    return qint64(::getpid());
}

QString processStartId(qint64 pid)
{
    if (pid <= 0)
        return QString();
    // Signal 0 only tests that the process exists; EPERM still means it exists, under another
    // account.
    if (::kill(pid_t(pid), 0) != 0 && errno != EPERM)
        return QString();
    // The start time in clock ticks since the system started, field 22 of
    // /proc/PID/stat, after the program's name in parentheses.
    const QByteArray stat = readSmallFile(QByteArray("/proc/" + QByteArray::number(pid) + "/stat").constData());
    // The last ')' is sought because the program name in parentheses may itself hold spaces or
    // ')'.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return QStringLiteral("?"); // runs, but cannot be told from another
    // The fields after ") " begin at field 3, so the start time, field 22, sits at index 19.
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() < 20)
        return QStringLiteral("?");
    // The boot id makes the same tick count after a restart give a different id; an unreadable
    // boot id leaves ":" and the ticks.
    const QByteArray boot = readSmallFile("/proc/sys/kernel/random/boot_id").trimmed();
    return QString::fromLatin1(boot + ':' + fields[19]);
}

QString loginName()
{
    // The account database comes first, so USER and LOGNAME, which any environment can set, are
    // used only when it has no name.
    if (const passwd *account = ::getpwuid(::getuid()); account && account->pw_name && *account->pw_name)
        return QString::fromLocal8Bit(account->pw_name);
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("LOGNAME");
    if (user.isEmpty())
        user = QString::number(::getuid());
    return user;
}

QString stateFolderBase()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // The XDG rules say to ignore a relative path.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir(base).filePath(QStringLiteral("corvale"));
}

bool folderIsShared(const QString &folder)
{
    return folderAccess(folder).shared;
}

void shareLikeFolder(int handle, const QString &folder, Holds holds)
{
    struct stat info;
    // Only a file the effective user owns is changed.
    if (::fstat(handle, &info) != 0 || info.st_uid != ::geteuid())
        return;
    const FolderAccess access = folderAccess(folder);
    // Outside a shared folder, what holds Other keeps the mode it was made with under the umask.
    if (!access.shared && holds == Holds::Other)
        return;
    const bool isFolder = S_ISDIR(info.st_mode);
    // Others always get nothing here: in a shared folder a file ends at 0660 and a folder at 0770,
    // plus set-group-id when the parent has it; elsewhere at 0600 or 0700.
    mode_t mode = isFolder ? 0700 : 0600;
    // Not a member of the folder's group: the group gets nothing.
    if (access.shared && (info.st_gid == access.group || ::fchown(handle, uid_t(-1), access.group) == 0))
        mode |= isFolder ? (0070 | (access.setGroupId ? S_ISGID : 0)) : 0060;
    ::fchmod(handle, mode);
}

void shareLikeFolder(const QString &path, Holds holds)
{
    // A read-only open works on a folder too, so fstat in the other overload can tell a file from
    // a folder.
    const int handle = ::open(encoded(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (handle < 0)
        return;
    shareLikeFolder(handle, folderOf(path), holds);
    ::close(handle);
}

bool makeFolder(const QString &path, Holds holds)
{
    // A folder holding Other starts at 0777 less the umask and is changed afterwards only when its
    // parent is shared.
    if (::mkdir(encoded(path).constData(), holds == Holds::Other ? 0777 : 0700) == 0) {
        shareLikeFolder(path, holds);
        return true;
    }
    // A folder already at the path counts as success, as after EEXIST.
    return QFileInfo(path).isDir();
}

void makeOwnerOnly(const QString &path)
{
    struct stat info;
    // A symbolic link is left alone, since chmod would change its target instead.
    if (::lstat(encoded(path).constData(), &info) != 0 || S_ISLNK(info.st_mode))
        return;
    ::chmod(encoded(path).constData(), S_ISDIR(info.st_mode) ? 0700 : 0600);
}

Ownership ownershipOf(const QString &path)
{
    Ownership ownership;
    struct stat info;
    if (!statOf(path, &info))
        return ownership;
    ownership.known = true;
    ownership.user = userName(info.st_uid);
    ownership.group = groupName(info.st_gid);
    ownership.mode = info.st_mode & 07777;
    ownership.isFolder = S_ISDIR(info.st_mode);
    // access() checks with the real user id, not the effective one.
    ownership.writable = ::access(encoded(path).constData(), W_OK) == 0;
    return ownership;
}

QByteArray fileIdentity(const QString &path)
{
    struct stat info;
    if (!statOf(path, &info))
        return QByteArray();
    // Device 2049 with inode 131 gives "2049:131".
    return QByteArray::number(quint64(info.st_dev)) + ':' + QByteArray::number(quint64(info.st_ino));
}

namespace {

QString socketErrorText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

int pollSocket(Socket socket, bool writing, int milliseconds, QString *error)
{
    // EINTR gives 0, so waitSocket's loop tries again within its deadline.
    pollfd watched{int(socket), short(writing ? POLLOUT : POLLIN), 0};
    const int ready = ::poll(&watched, 1, milliseconds);
    if (ready < 0 && errno != EINTR) {
        *error = socketErrorText(errno);
        return -1;
    }
    return ready > 0 ? 1 : 0;
}

Socket connectTcp(const QString &host, int port, qint64 deadline, const std::atomic<bool> *stop, QString *error)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    // AF_UNSPEC lets IPv4 and IPv6 addresses both come back; they are tried in the order
    // getaddrinfo gives.
    const int looked = ::getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found);
    if (looked != 0) {
        *error = QStringLiteral("the host %1 is not known (%2)").arg(host, QString::fromLocal8Bit(::gai_strerror(looked)));
        return NoSocket;
    }
    QString why = QStringLiteral("no address");
    for (addrinfo *address = found; address; address = address->ai_next) {
        // SOCK_CLOEXEC keeps the socket from passing to programs this one starts.
        const int socket = ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
        if (socket < 0) {
            why = socketErrorText(errno);
            continue;
        }
        ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK);
        // A connect that completes at once returns the socket without any wait.
        if (::connect(socket, address->ai_addr, address->ai_addrlen) == 0) {
            ::freeaddrinfo(found);
            return socket;
        }
        // On EINPROGRESS the outcome is read from SO_ERROR once the socket is writable; why keeps
        // the last failure for the final message.
        if (errno == EINPROGRESS && waitSocket(socket, true, deadline, stop, &why)) {
            int status = 0;
            socklen_t size = sizeof status;
            ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &status, &size);
            if (status == 0) {
                ::freeaddrinfo(found);
                return socket;
            }
            why = socketErrorText(status);
        } else if (errno != EINPROGRESS) {
            why = socketErrorText(errno);
        }
        ::close(socket);
    }
    ::freeaddrinfo(found);
    *error = QStringLiteral("cannot connect to %1, port %2: %3").arg(host).arg(port).arg(why);
    return NoSocket;
}

qint64 sendSome(Socket socket, const char *data, qint64 size, QString *error)
{
    // MSG_NOSIGNAL keeps a broken connection from raising SIGPIPE, so EPIPE comes back as an
    // error.
    const ssize_t written = ::send(int(socket), data, size_t(size), MSG_NOSIGNAL);
    if (written >= 0)
        return written;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return 0;
    *error = socketErrorText(errno);
    return -1;
}

qint64 receiveSome(Socket socket, char *data, qint64 size, QString *error)
{
    const ssize_t got = ::recv(int(socket), data, size_t(size), 0);
    if (got > 0)
        return got;
    // recv returning 0 means the other side closed; that gives -1 with error left empty.
    if (got == 0)
        return -1;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return 0;
    *error = socketErrorText(errno);
    return -1;
}

void closeSocket(Socket socket)
{
    // NoSocket is skipped, so a socket that was never opened may be passed.
    if (socket != NoSocket)
        ::close(int(socket));
}

} // namespace platform
