#include "engine/shared/statefolder.h"

#include "engine/shared/platform.h"

#include <QDir>

QString stateFolderPath(const QString &sub)
{
    const QString own = platform::stateFolderBase();
    return sub.isEmpty() ? own : QDir(own).filePath(sub);
}

QString stateFolder(const QString &sub)
{
    const QString own = stateFolderPath(QString());
    const QString folder = stateFolderPath(sub);
    if (!QDir().mkpath(folder))
        return QString();
    // What is kept here holds patient details: for this user's eyes only.
    platform::makeOwnerOnly(own);
    platform::makeOwnerOnly(folder);
    return folder;
}
