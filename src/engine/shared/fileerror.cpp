/*
 * Builds FileError values from a saved errno and turns them into messages. openFailure and
 * writeFailure map the errno through platform::fileErrorCode and refine it with what QFileInfo can
 * still see. For access failures they attach accessAdvice, which reads owner and mode through
 * platform::ownershipOf. message() then joins runtimeText(), a full stop, the file name and the
 * detail.
 */
#include "engine/shared/fileerror.h"

#include "engine/shared/platform.h"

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
        // A code with no text of its own, such as an errno that fileErrorCode passes through
        // unchanged, shows its number; a code of 7 gives "I/O error 7".
        return QStringLiteral("I/O error %1").arg(code);
    }
}

QString FileError::message() const
{
    // With no file name and no detail the message is only the text and its stop, e.g. "Disk
    // full."; with a detail but no file name the ": " is left out.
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
    // A folder is reported as such whatever the errno, since fileErrorCode would map EISDIR to a
    // bare AccessDenied.
    if (info.isDir())
        return make(AccessDenied, fileName, QStringLiteral("this is a folder, not a file"));
    if (savedErrno == 0) {
        // The cause was not recorded; tell what can still be seen.
        if (!info.exists())
            return make(FileNotFound, fileName);
        return make(AccessDenied, fileName, accessAdvice(fileName));
    }
    const int code = platform::fileErrorCode(savedErrno);
    // ENOENT covers a missing file and a missing folder alike; when the folder itself is gone it
    // is reported as PathNotFound ("Invalid filename").
    if (code == FileNotFound && !info.absoluteDir().exists())
        return make(PathNotFound, fileName);
    // A read-only file system (EROFS) gets no ownership advice, since no owner or mode change
    // would apply to it.
    if (code == AccessDenied && savedErrno != EROFS)
        return make(AccessDenied, fileName, accessAdvice(fileName));
    return make(code, fileName);
}

QString FileError::accessAdvice(const QString &fileName)
{
    const QFileInfo info(fileName);
    // For a file not made yet, the folder it would be made in decides, so its ownership is looked
    // at instead.
    const QString target = info.exists() ? fileName : info.absolutePath();
    const platform::Ownership owner = platform::ownershipOf(target);
    // Empty when ownership cannot be read or the account may write after all, so callers can test
    // the advice for emptiness.
    if (!owner.known || owner.writable)
        return QString();
    const platform::Ownership folder = platform::ownershipOf(info.absolutePath());
    // The group the users share: the folder's, where the folder is a shared one.
    const QString group = folder.known && (folder.mode & 0020) && !owner.isFolder ? folder.group
                                                                                   : QStringLiteral("GROUP");
    const QString where = QDir::toNativeSeparators(target);
    QString text = QStringLiteral("the %1 %2 belongs to the user %3 and the group %4, with the permissions %5, so "
                                  "the user %6 may not %7")
                       .arg(owner.isFolder ? QStringLiteral("folder") : QStringLiteral("file"), where, owner.user,
                            owner.group, platform::modeText(owner.mode), platform::loginName(),
                            owner.isFolder ? QStringLiteral("make files in it") : QStringLiteral("change it"));
    // For a folder the advice always names the placeholder GROUP and mode 2770, whose set-group-id
    // bit passes the group to new files.
    if (owner.isFolder) {
        text += QStringLiteral(". For the users of one group to share it, an administrator sets: chgrp %1 %2 and "
                               "chmod 2770 %2 (GROUP being their group)")
                    .arg(QStringLiteral("GROUP"), where);
    } else {
        text += QStringLiteral(". For the users of the group %1 to share it, its owner or an administrator sets: "
                               "chgrp %1 %2 and chmod 660 %2")
                    .arg(group, where);
        if (group == QLatin1String("GROUP"))
            text += QStringLiteral(" (GROUP being their group)");
    }
    return text;
}

FileError FileError::writeFailure(const QString &fileName, int savedErrno, const QString &detail)
{
    FileError error = openFailure(fileName, savedErrno);
    // With no errno recorded the write is reported as access denied, even when openFailure found
    // the file missing.
    if (savedErrno == 0)
        error.code = AccessDenied;
    if (!detail.isEmpty()) {
        // What stands in the way comes after what was being done.
        const bool advised = error.code == AccessDenied && !error.detail.isEmpty()
                             && error.detail != QLatin1String("this is a folder, not a file");
        error.detail = advised ? detail + QStringLiteral("; ") + error.detail : detail;
    }
    return error;
}
