#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <atomic>

// The operating system's side of files shared by several programs, users
// and workstations, in one place: durable writes, locks, processes,
// accounts, access modes and the file system's own time. Everything else
// in the engine goes through Qt or through this header; the
// implementations are platform_posix.cpp and platform_win.cpp, with what
// they share in platform.cpp.
namespace platform {

// System errors are errno values everywhere; on Windows the seam maps
// GetLastError() to them.
// The cause of the calling thread's last failure: of a call here, of the C
// library, or of a Qt file operation (which sets no errno on Windows).
// 0 when none was recorded since clearLastError().
int lastError();
void clearLastError();

// The engine's file error code (see FileError::Code) for a system error.
int fileErrorCode(int systemError);
// A full disk or a used-up quota.
bool isOutOfRoom(int systemError);

// Waits until what was written through `handle` is on the disk: all of it,
// or its data only (the size and times may follow later).
bool syncFile(int handle);
bool syncData(int handle);
// The folder's entries (a rename, a new file) are on the disk.
bool syncFolder(const QString &folder);

// An exclusive lock on an open file, honoured by every program that asks
// for one on the same file however it reached it; released when the handle
// is closed or the program ends, however it ends. Never waits.
enum class Lock { Taken, Busy, Unsupported };
Lock tryLock(int handle);
void unlock(int handle);
// The open file behind `handle` is still the one `path` names (it has not
// been removed or replaced since it was opened).
bool stillNamed(int handle, const QString &path);

// What a new file or folder holds, for its access (see shareLikeFolder).
enum class Holds { PatientDetails, Other };

// Opens an existing file, for reading and writing where allowed and for
// reading only otherwise; -1 with errno set when it cannot be opened.
int openExisting(const QString &path);
// Makes a new file that must not exist yet, with the access its folder
// calls for (see shareLikeFolder); -1 with errno set (EEXIST when taken).
int createNew(const QString &path, Holds holds = Holds::PatientDetails);
void closeHandle(int handle);
// Writes all of `bytes` at `offset`; false with errno set.
bool writeAt(int handle, const QByteArray &bytes, qint64 offset);
bool truncate(int handle, qint64 size);
// Reserves room for `size` bytes, so that a full disk shows now and not
// half way; true where the file system cannot reserve (it is not known
// then).
bool reserve(int handle, qint64 size);
// Puts the file `from` in the place of `to` at once: a reader sees the one
// or the other, whole.
bool replaceFile(const QString &from, const QString &to);
// Whether replaceFile works while some program holds `to` open. On Windows
// it may not (wine, older systems, SMB shares), so a save does not hold the
// file it is about to replace where another lock serves.
bool replacesOpenFiles();
// Gives an open new file the group and mode of `like`, the file it is to
// replace, as far as this account may.
void copyAccess(int handle, const QString &like);

// The path with every symbolic link and "." or ".." resolved, so that each
// file has one name however it is reached; for a file that does not exist
// (yet), its folder resolved and the name added.
QString canonicalPath(const QString &path);

// What tells the file `path` names from any other on this machine (its
// device and number); empty when it cannot be looked at. A file removed and
// made again under the same name gets a different one.
QByteArray fileIdentity(const QString &path);

// Sets the file's modification time to now as the file system sees it
// (a network file system: the server's clock, not this workstation's).
bool touchNow(const QString &path);
// The file's modification time as the file system stored it; invalid when
// the file cannot be looked at.
QDateTime modifiedTime(const QString &path);

// Standard output and error take bytes as they are (no line ends added
// on Windows), and a Windows console shows them as UTF-8.
void useBinaryStandardStreams();

// The running program.
qint64 processId();
// What tells this run of process `pid` from a later process given the same
// number; empty when no such process runs.
QString processStartId(qint64 pid);
// Process `pid` still runs and is the one whose start id was taken (an
// empty `startId`: any process of that number).
bool isSameProcess(qint64 pid, const QString &startId);

// The login name of the account the program runs under (DOMAIN\user on
// Windows).
QString loginName();
// The user's own folder for what the program keeps between runs:
// $XDG_STATE_HOME/corvale, or ~/.local/state/corvale; on Windows
// %LOCALAPPDATA%\Corvale.
QString stateFolderBase();

// Access for what the program makes in a folder. A folder its group may
// write (a shared folder, set up with its group and chmod 2770) gives new
// files and folders the folder's group, read and write for the group, and
// nothing for others. In any other folder what holds patient details is
// its owner's alone, and anything else is made as the user's umask says.
// On Windows a folder's access list decides who shares it: what holds
// patient details gets an access list for its owner alone, anything else
// inherits the folder's.
bool folderIsShared(const QString &folder);
void shareLikeFolder(int handle, const QString &folder, Holds holds = Holds::PatientDetails);
void shareLikeFolder(const QString &path, Holds holds = Holds::PatientDetails);
// Makes the folder (not its parents) with that access; true when it is
// there afterwards.
bool makeFolder(const QString &path, Holds holds = Holds::PatientDetails);
// For the user's eyes only: a file or folder of the state folder.
void makeOwnerOnly(const QString &path);

// Who owns a file and how it may be used, for a message that says what to
// change.
struct Ownership
{
    bool known = false;
    QString user;
    QString group;
    uint mode = 0;     // the permission bits, e.g. 0644
    bool isFolder = false;
    // The account running the program may write it.
    bool writable = false;
};
Ownership ownershipOf(const QString &path);
// "rw-r--r-- (644)".
QString modeText(uint mode);

// TCP connections for a sending thread. A socket never blocks; every wait
// is bounded by a deadline (QDeadlineTimer::current().deadline() time) and
// ends early once `stop` is set. Failures give the system's own text.
using Socket = qintptr;
constexpr Socket NoSocket = -1;
// Connects to the first address of `host` that answers by the deadline;
// NoSocket with `error` set otherwise.
Socket connectTcp(const QString &host, int port, qint64 deadline, const std::atomic<bool> *stop, QString *error);
// Waits until the socket takes bytes (`writing`) or has some to read.
bool waitSocket(Socket socket, bool writing, qint64 deadline, const std::atomic<bool> *stop, QString *error);
// Bytes sent; 0 when the socket takes none now; -1 with `error` set when
// the connection broke.
qint64 sendSome(Socket socket, const char *data, qint64 size, QString *error);
// Bytes received; 0 when none are there yet; -1 when the other side closed
// the connection (`error` left empty) or it broke (`error` says why).
qint64 receiveSome(Socket socket, char *data, qint64 size, QString *error);
void closeSocket(Socket socket);

} // namespace platform
