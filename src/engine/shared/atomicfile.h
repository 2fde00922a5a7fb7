#pragma once

#include "fileerror.h"

#include <QByteArray>
#include <QString>

// Writes a whole file at once through a temporary file that replaces the
// old one only when everything was written, so that a failure part way
// leaves the previous file as it was. A file marked read-only is refused,
// as a direct write would have been, rather than replaced.
FileError writeFileAtomically(const QString &path, const QByteArray &bytes);
