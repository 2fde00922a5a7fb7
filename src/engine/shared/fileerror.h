#pragma once

#include <QString>

// A failure of file input or output, or a fault found in a file's contents.
//
// The program shows the runtime's short text for the error first ("File not
// found", "Read beyond end of file", ...) followed by a full stop, and then
// names the file and, where it is known, what exactly is wrong.
struct FileError
{
    enum Code {
        None = 0,
        FileNotFound = 2,
        PathNotFound = 3,
        TooManyOpenFiles = 4,
        AccessDenied = 5,
        ReadBeyondEof = 100,
        DiskFull = 101,
        // Not an I/O failure: the file was read, but its contents are wrong.
        BadContents = -1,
    };

    int code = None;
    QString fileName;
    QString detail;

    bool isError() const { return code != None; }

    // The runtime's text for the code, without the full stop.
    QString runtimeText() const;
    // The whole message: runtime text, full stop, then file and detail.
    QString message() const;

    static FileError make(int code, const QString &fileName, const QString &detail = QString());
    // Classifies a failure to open `fileName` (`savedErrno`: platform::lastError() just after it).
    static FileError openFailure(const QString &fileName, int savedErrno);
    // Why this account may not write the file (or make it in its folder):
    // the owner, the group and the permissions, and what to set so that a
    // group of users can share it. Empty when nothing of that stands in the
    // way.
    static QString accessAdvice(const QString &fileName);
    // Classifies a failure while writing (`savedErrno`: platform::lastError() just after it).
    static FileError writeFailure(const QString &fileName, int savedErrno,
                                  const QString &detail = QString());
};
