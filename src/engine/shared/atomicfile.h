#pragma once

#include "engine/shared/fileerror.h"

#include <QByteArray>
#include <QString>

// Writes a whole file at once through a temporary file that replaces the
// old one only when everything was written, so that a failure part way
// leaves the previous file as it was. A file marked read-only is refused,
// as a direct write would have been, rather than replaced.
//
// Where the folder takes no new file (no temporary file can be made there)
// but the file itself may be written, the file is written in place: its
// old content is first copied to the user's state folder, and put back if
// the new content cannot be written whole. When nothing can be written
// the error names the folder.
FileError writeFileAtomically(const QString &path, const QByteArray &bytes);

// For tests of a failing disk: while set, a write stops after the given
// number of bytes with the error "No space left on device", as a full disk
// would. Pass a negative number to switch it off.
void setAtomicWriteLimitForTests(qint64 bytes);
