#pragma once

#include "engine/shared/fileerror.h"

#include <QString>

// Keeps two saves of one file from overlapping, among every program that
// reaches the file, by any path, for any user. Two locks, both the system's
// own (released the moment their program ends, however it ends, so one
// left by a crash is never in the way):
//
// - NAME.saving beside the file, made for the save and removed after it;
// - the file itself, locked while it is read, merged and written.
//
// Where the folder takes no new file, the lock on the file alone serves;
// where a file held open cannot be replaced (Windows), NAME.saving alone;
// where neither can be taken, the save is refused with a message that
// names the folder. `path` is the file's canonical path (see
// platform::canonicalPath), so that all programs lock the same names.
class SaveLock
{
public:
    static constexpr int WaitMs = 15000;

    explicit SaveLock(const QString &path);
    ~SaveLock();
    SaveLock(const SaveLock &) = delete;
    SaveLock &operator=(const SaveLock &) = delete;

    static QString lockFilePath(const QString &path);

    // Waits up to `waitMs` for the others. False with the reason in
    // `error` (who is saving, or why no lock can be had there).
    bool acquire(int waitMs, FileError *error);
    void release();
    bool held() const { return m_lockFile >= 0 || m_file >= 0; }

private:
    enum class Try { Taken, Busy, Again, Unavailable };
    // Locks the open `handle` of `name`; closes it unless taken.
    static Try lock(int handle, const QString &name, int *why);
    Try tryLockFile(int *why);
    Try tryFile(int *why);
    QString holderText() const;

    QString m_path;
    int m_lockFile = -1;
    int m_file = -1;
};
