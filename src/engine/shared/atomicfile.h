#pragma once

#include "fileerror.h"

#include <QByteArray>
#include <QString>

// Writes a whole file at once through a temporary file that replaces the
// old one only when everything was written, so that a failure part way
// leaves the previous file as it was. A file marked read-only is refused,
// as a direct write would have been, rather than replaced.
FileError writeFileAtomically(const QString &path, const QByteArray &bytes);

// For tests of a failing disk: while set, a write stops after the given
// number of bytes with the error "No space left on device", as a full disk
// would. Pass a negative number to switch it off.
void setAtomicWriteLimitForTests(qint64 bytes);
