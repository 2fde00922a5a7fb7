#include "engine/shared/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <vector>
#include <cstdio>

// Winsock's header before windows.h, which would bring the old one.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <aclapi.h>
#include <io.h>
#include <fcntl.h>
#define SECURITY_WIN32
#include <security.h>

// Handles are the C runtime's file descriptors (what QFile::handle() gives
// on Windows too), each wrapping a Win32 handle. Failures set errno from
// GetLastError(), so the engine reads one kind of error everywhere.
namespace platform {

namespace {

std::wstring wide(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

HANDLE win32(int handle)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(handle));
}

// Not in MinGW's headers.
constexpr DWORD kDiskQuotaExceeded = 1295;

int errnoFor(DWORD error)
{
    switch (error) {
    case ERROR_SUCCESS:
        return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOENT;
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
        return ENAMETOOLONG;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_CURRENT_DIRECTORY:
        return EACCES;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kDiskQuotaExceeded:
    case ERROR_NOT_ENOUGH_QUOTA:
        return ENOSPC;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
        return EINVAL;
    default:
        return EIO;
    }
}

// errno from the Win32 error of the call that just failed.
template<typename T>
T failed(T value)
{
    errno = errnoFor(GetLastError());
    return value;
}

// The lock is taken on one byte far past the end of any file: Windows
// locks are mandatory, and a lock on the data would keep readers out.
constexpr DWORD kLockOffsetHigh = 0x40000000;

struct HandleCloser
{
    HANDLE handle;
    ~HandleCloser()
    {
        if (handle != INVALID_HANDLE_VALUE && handle)
            CloseHandle(handle);
    }
};

HANDLE openForInfo(const QString &path, DWORD access = 0)
{
    return CreateFileW(wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

int descriptorFor(HANDLE handle, int flags)
{
    if (handle == INVALID_HANDLE_VALUE)
        return failed(-1);
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY | _O_NOINHERIT);
    if (descriptor < 0) {
        CloseHandle(handle);
        errno = EMFILE;
    }
    return descriptor;
}

// The account the program runs under, as a security identifier.
std::vector<char> currentUser()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    HandleCloser closer{token};
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<char> buffer(size);
    if (!size || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
        return {};
    return buffer;
}

// Gives the file or folder one entry: full control for this account,
// nothing inherited from the folder above.
bool setOwnerOnly(HANDLE handle, bool isFolder)
{
    std::vector<char> user = currentUser();
    if (user.empty())
        return false;
    EXPLICIT_ACCESS_W entry = {};
    entry.grfAccessPermissions = GENERIC_ALL;
    entry.grfAccessMode = SET_ACCESS;
    entry.grfInheritance = isFolder ? SUB_CONTAINERS_AND_OBJECTS_INHERIT : NO_INHERITANCE;
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entry.Trustee.TrusteeType = TRUSTEE_IS_USER;
    entry.Trustee.ptstrName = static_cast<LPWSTR>(reinterpret_cast<TOKEN_USER *>(user.data())->User.Sid);
    PACL acl = nullptr;
    if (SetEntriesInAclW(1, &entry, nullptr, &acl) != ERROR_SUCCESS)
        return false;
    const DWORD result = SetSecurityInfo(handle, SE_FILE_OBJECT,
                                         DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                         nullptr, acl, nullptr);
    LocalFree(acl);
    return result == ERROR_SUCCESS;
}

qint64 msecsOf(const FILETIME &time)
{
    // 100 ns steps since 1601-01-01.
    const qint64 ticks = (qint64(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return ticks / 10000 - Q_INT64_C(11644473600000);
}

} // namespace

int lastError()
{
    if (errno != 0)
        return errno;
    return errnoFor(GetLastError());
}

void clearLastError()
{
    errno = 0;
    SetLastError(ERROR_SUCCESS);
}

bool syncFile(int handle)
{
    return FlushFileBuffers(win32(handle)) ? true : failed(false);
}

bool syncData(int handle)
{
    return syncFile(handle);
}

bool syncFolder(const QString &)
{
    // NTFS keeps a rename in its journal; a folder cannot be flushed.
    return true;
}

Lock tryLock(int handle)
{
    OVERLAPPED where = {};
    where.OffsetHigh = kLockOffsetHigh;
    if (LockFileEx(win32(handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where))
        return Lock::Taken;
    const DWORD error = GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)
        return Lock::Busy;
    errno = errnoFor(error);
    return Lock::Unsupported;
}

void unlock(int handle)
{
    OVERLAPPED where = {};
    where.OffsetHigh = kLockOffsetHigh;
    UnlockFileEx(win32(handle), 0, 1, 0, &where);
}

bool stillNamed(int handle, const QString &path)
{
    BY_HANDLE_FILE_INFORMATION open;
    BY_HANDLE_FILE_INFORMATION named;
    const HandleCloser other{openForInfo(path)};
    if (other.handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(win32(handle), &open)
        || !GetFileInformationByHandle(other.handle, &named))
        return false;
    return open.nNumberOfLinks > 0 && open.dwVolumeSerialNumber == named.dwVolumeSerialNumber
           && open.nFileIndexHigh == named.nFileIndexHigh && open.nFileIndexLow == named.nFileIndexLow;
}

int openExisting(const QString &path)
{
    // Others may read, write, rename and remove it meanwhile, as on POSIX.
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE handle = CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE)
        return descriptorFor(handle, _O_RDWR);
    const DWORD error = GetLastError();
    if (error != ERROR_ACCESS_DENIED && error != ERROR_WRITE_PROTECT)
        return failed(-1);
    return descriptorFor(CreateFileW(wide(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr),
                         _O_RDONLY);
}

int createNew(const QString &path, Holds holds)
{
    HANDLE handle = CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE | WRITE_DAC,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    const int descriptor = descriptorFor(handle, _O_RDWR);
    if (descriptor >= 0)
        shareLikeFolder(descriptor, QFileInfo(path).absolutePath(), holds);
    return descriptor;
}

void closeHandle(int handle)
{
    if (handle >= 0)
        _close(handle);
}

bool writeAt(int handle, const QByteArray &bytes, qint64 offset)
{
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        OVERLAPPED where = {};
        where.Offset = DWORD(offset & 0xffffffff);
        where.OffsetHigh = DWORD(offset >> 32);
        DWORD written = 0;
        const DWORD chunk = DWORD(qMin<qint64>(left, 1 << 30));
        if (!WriteFile(win32(handle), data, chunk, &written, &where))
            return failed(false);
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
    FILE_END_OF_FILE_INFO end = {};
    end.EndOfFile.QuadPart = size;
    return SetFileInformationByHandle(win32(handle), FileEndOfFileInfo, &end, sizeof end) ? true : failed(false);
}

bool reserve(int handle, qint64 size)
{
    if (size <= 0)
        return true;
    FILE_ALLOCATION_INFO room = {};
    room.AllocationSize.QuadPart = size;
    if (SetFileInformationByHandle(win32(handle), FileAllocationInfo, &room, sizeof room))
        return true;
    const DWORD error = GetLastError();
    if (errnoFor(error) != ENOSPC)
        return true;
    errno = ENOSPC;
    return false;
}

// The rename as POSIX does it (Windows 10 1607 and later): the name moves
// even while the file it replaces is open, as this program's own save lock
// and other workstations' readers hold it. False, with the error kept, where
// the system or the file system cannot.
static bool replaceOpenFile(const QString &from, const QString &to)
{
    const HandleCloser source{CreateFileW(wide(from).c_str(), DELETE | SYNCHRONIZE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, 0, nullptr)};
    if (source.handle == INVALID_HANDLE_VALUE)
        return false;
    const std::wstring target = wide(QDir::toNativeSeparators(QFileInfo(to).absoluteFilePath()));
    const size_t nameBytes = target.size() * sizeof(wchar_t);
    std::vector<char> buffer(offsetof(FILE_RENAME_INFO, FileName) + nameBytes + sizeof(wchar_t), 0);
    auto *info = reinterpret_cast<FILE_RENAME_INFO *>(buffer.data());
    // Flags share their place with ReplaceIfExists (older headers know only that).
    const DWORD flags = 0x1 /* replace if exists */ | 0x2 /* POSIX semantics */;
    std::memcpy(buffer.data(), &flags, sizeof flags);
    info->RootDirectory = nullptr;
    info->FileNameLength = DWORD(nameBytes);
    std::memcpy(info->FileName, target.c_str(), nameBytes);
    return SetFileInformationByHandle(source.handle, FILE_INFO_BY_HANDLE_CLASS(22) /* FileRenameInfoEx */,
                                      info, DWORD(buffer.size()));
}

bool replaceFile(const QString &from, const QString &to)
{
    if (replaceOpenFile(from, to))
        return true;
    // Another program reading the file holds it for a moment (and a virus
    // scanner may): the rename is tried again for a while.
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        const DWORD error = GetLastError();
        if (attempt >= 50 || (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED
                              && error != ERROR_LOCK_VIOLATION))
            return failed(false);
        QThread::msleep(40);
    }
}

bool replacesOpenFiles()
{
    return false;
}

void copyAccess(int, const QString &)
{
    // A new file takes its folder's inherited entries, as the file it
    // replaces did; an owner-only file is made so by shareLikeFolder.
}

QString canonicalPath(const QString &path)
{
    const QFileInfo info(path);
    const QString resolved = info.canonicalFilePath();
    if (!resolved.isEmpty())
        return resolved;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (!folder.isEmpty())
        return QDir(folder).filePath(info.fileName());
    return QDir::cleanPath(info.absoluteFilePath());
}

bool touchNow(const QString &path)
{
    const HandleCloser file{openForInfo(path, FILE_WRITE_ATTRIBUTES)};
    if (file.handle == INVALID_HANDLE_VALUE)
        return failed(false);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return SetFileTime(file.handle, nullptr, nullptr, &now) ? true : failed(false);
}

QDateTime modifiedTime(const QString &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data))
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(msecsOf(data.ftLastWriteTime), Qt::UTC);
}

void useBinaryStandardStreams()
{
    // The C runtime's text mode would turn every LF into CR LF, and a CR LF
    // the exports write into CR CR LF.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    SetConsoleOutputCP(CP_UTF8);
}

qint64 processId()
{
    return qint64(GetCurrentProcessId());
}

QString processStartId(qint64 pid)
{
    if (pid <= 0 || pid > qint64(MAXDWORD))
        return QString();
    // Windows gives a finished process's number to a new one soon: the
    // creation time tells them apart.
    const HandleCloser process{OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid))};
    if (!process.handle)
        return GetLastError() == ERROR_ACCESS_DENIED ? QStringLiteral("?") : QString();
    DWORD code = 0;
    if (GetExitCodeProcess(process.handle, &code) && code != STILL_ACTIVE)
        return QString();
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process.handle, &created, &exited, &kernel, &user))
        return QStringLiteral("?");
    return QString::number((qint64(created.dwHighDateTime) << 32) | created.dwLowDateTime);
}

QString loginName()
{
    // DOMAIN\user, as the lab's administrators know the account.
    wchar_t name[512];
    ULONG size = ULONG(std::size(name));
    if (GetUserNameExW(NameSamCompatible, name, &size) && size > 0)
        return QString::fromWCharArray(name, int(size));
    DWORD plain = DWORD(std::size(name));
    if (GetUserNameW(name, &plain) && plain > 1)
        return QString::fromWCharArray(name, int(plain - 1));
    return qEnvironmentVariable("USERNAME");
}

QString stateFolderBase()
{
    QString base = qEnvironmentVariable("LOCALAPPDATA");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/AppData/Local");
    return QDir(QDir::fromNativeSeparators(base)).filePath(QStringLiteral("Corvale"));
}

bool folderIsShared(const QString &)
{
    // Who may use a folder on Windows is its access list's business, set
    // by the administrator of the share; what is made there inherits it.
    return false;
}

void shareLikeFolder(int handle, const QString &folder, Holds holds)
{
    if (holds == Holds::PatientDetails && !folderIsShared(folder)) {
        BY_HANDLE_FILE_INFORMATION info;
        const bool isFolder = GetFileInformationByHandle(win32(handle), &info)
                              && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        setOwnerOnly(win32(handle), isFolder);
    }
}

void shareLikeFolder(const QString &path, Holds holds)
{
    if (holds == Holds::Other)
        return;
    const HandleCloser file{openForInfo(path, READ_CONTROL | WRITE_DAC)};
    if (file.handle == INVALID_HANDLE_VALUE)
        return;
    setOwnerOnly(file.handle, QFileInfo(path).isDir());
}

bool makeFolder(const QString &path, Holds holds)
{
    if (CreateDirectoryW(wide(path).c_str(), nullptr)) {
        shareLikeFolder(path, holds);
        return true;
    }
    return QFileInfo(path).isDir();
}

void makeOwnerOnly(const QString &path)
{
    shareLikeFolder(path, Holds::PatientDetails);
}

Ownership ownershipOf(const QString &)
{
    // Access lists are not owner, group and mode bits: the message says
    // only that access is denied.
    return Ownership();
}

QByteArray fileIdentity(const QString &path)
{
    BY_HANDLE_FILE_INFORMATION info;
    const HandleCloser file{openForInfo(path)};
    if (file.handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(file.handle, &info))
        return QByteArray();
    return QByteArray::number(quint64(info.dwVolumeSerialNumber)) + ':'
           + QByteArray::number((quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
}

namespace {

QString socketErrorText(int code)
{
    wchar_t *text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                            | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, DWORD(code), 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString message = length ? QString::fromWCharArray(text, int(length)).trimmed()
                             : QStringLiteral("Windows socket error %1").arg(code);
    LocalFree(text);
    return message;
}

// Winsock is started once for the program's life and never stopped:
// sockets may be closed from any thread until the program ends.
bool startWinsock(QString *error)
{
    static const int started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data);
    }();
    if (started != 0)
        *error = socketErrorText(started);
    return started == 0;
}

} // namespace

int pollSocket(Socket socket, bool writing, int milliseconds, QString *error)
{
    // select(), not WSAPoll(): WSAPoll on Windows before 10 (2004) never
    // reports a refused connection, and the wait would run to its end. A
    // failed connection shows in the exception set; the caller reads why.
    fd_set ready;
    fd_set broken;
    FD_ZERO(&ready);
    FD_ZERO(&broken);
    FD_SET(SOCKET(socket), &ready);
    FD_SET(SOCKET(socket), &broken);
    timeval wait{milliseconds / 1000, (milliseconds % 1000) * 1000};
    const int count = select(0, writing ? nullptr : &ready, writing ? &ready : nullptr, &broken, &wait);
    if (count == SOCKET_ERROR) {
        *error = socketErrorText(WSAGetLastError());
        return -1;
    }
    return count > 0 ? 1 : 0;
}

Socket connectTcp(const QString &host, int port, qint64 deadline, const std::atomic<bool> *stop, QString *error)
{
    if (!startWinsock(error))
        return NoSocket;
    ADDRINFOW hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    ADDRINFOW *found = nullptr;
    const int looked = GetAddrInfoW(host.toStdWString().c_str(), QString::number(port).toStdWString().c_str(), &hints,
                                    &found);
    if (looked != 0) {
        *error = QStringLiteral("the host %1 is not known (%2)").arg(host, socketErrorText(looked));
        return NoSocket;
    }
    QString why = QStringLiteral("no address");
    for (ADDRINFOW *address = found; address; address = address->ai_next) {
        // Not inherited by programs started meanwhile.
        const SOCKET socket = WSASocketW(address->ai_family, address->ai_socktype, address->ai_protocol, nullptr, 0,
                                         WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
        if (socket == INVALID_SOCKET) {
            why = socketErrorText(WSAGetLastError());
            continue;
        }
        u_long nonBlocking = 1;
        ioctlsocket(socket, FIONBIO, &nonBlocking);
        if (::connect(socket, address->ai_addr, int(address->ai_addrlen)) == 0) {
            FreeAddrInfoW(found);
            return Socket(socket);
        }
        const int started = WSAGetLastError();
        if (started == WSAEWOULDBLOCK && waitSocket(Socket(socket), true, deadline, stop, &why)) {
            int status = 0;
            int size = sizeof status;
            getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&status), &size);
            if (status == 0) {
                FreeAddrInfoW(found);
                return Socket(socket);
            }
            why = socketErrorText(status);
        } else if (started != WSAEWOULDBLOCK) {
            why = socketErrorText(started);
        }
        closesocket(socket);
    }
    FreeAddrInfoW(found);
    *error = QStringLiteral("cannot connect to %1, port %2: %3").arg(host).arg(port).arg(why);
    return NoSocket;
}

qint64 sendSome(Socket socket, const char *data, qint64 size, QString *error)
{
    const int written = ::send(SOCKET(socket), data, int(std::min<qint64>(size, 1 << 30)), 0);
    if (written != SOCKET_ERROR)
        return written;
    const int code = WSAGetLastError();
    if (code == WSAEWOULDBLOCK || code == WSAEINTR)
        return 0;
    *error = socketErrorText(code);
    return -1;
}

qint64 receiveSome(Socket socket, char *data, qint64 size, QString *error)
{
    const int got = ::recv(SOCKET(socket), data, int(std::min<qint64>(size, 1 << 30)), 0);
    if (got > 0)
        return got;
    if (got == 0)
        return -1;
    const int code = WSAGetLastError();
    if (code == WSAEWOULDBLOCK || code == WSAEINTR)
        return 0;
    *error = socketErrorText(code);
    return -1;
}

void closeSocket(Socket socket)
{
    if (socket != NoSocket)
        closesocket(SOCKET(socket));
}

} // namespace platform
