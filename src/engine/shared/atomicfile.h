#pragma once

#include "engine/shared/fileerror.h"
#include "engine/shared/platform.h"

#include <QByteArray>
#include <QString>

// Writes a whole file at once through a temporary file beside it,
// NAME.tmp-XXXXXX, that replaces the old one only when everything was
// written and is on the disk, so that a failure or a crash part way leaves
// the previous file as it was. A file marked read-only is refused, as a
// direct write would have been, rather than replaced. A path through a
// symbolic link writes the file the link points to. The new file keeps the
// old one's group and permissions; a new one gets those its folder calls
// for, for what it holds (see platform::shareLikeFolder).
//
// Where the folder takes no new file (no temporary file can be made there)
// but the file itself may be written, the file is written in place: its
// old content and the new are first kept in the user's state folder
// (backups/), so that a failure puts the old content back and a crash part
// way is finished at the next open or save of the file (see
// tidyAfterCrash). When nothing can be written the error names the folder.
FileError writeFileAtomically(const QString &path, const QByteArray &bytes,
                              platform::Holds holds = platform::Holds::PatientDetails);

// What a save killed part way left of the file at `path` (its canonical
// path): temporary files that no running program holds are removed, and
// a write in place that was cut off is finished. Run under the file's
// SaveLock.
void tidyAfterCrash(const QString &path);

// For tests of a failing disk: while set, a write stops after the given
// number of bytes with the error "No space left on device", as a full disk
// would. Pass a negative number to switch it off.
void setAtomicWriteLimitForTests(qint64 bytes);
