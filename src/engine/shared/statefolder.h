#pragma once

#include <QString>

// The user's own folder for what the program keeps between runs on this
// workstation (crash recovery, safety copies): $XDG_STATE_HOME/corvale, or
// ~/.local/state/corvale. `sub` names a folder inside it, made when
// missing; empty when it cannot be made. Only the user may look inside.
QString stateFolder(const QString &sub);
// Where that folder is, made or not (for messages).
QString stateFolderPath(const QString &sub);
