#include "engine/shared/statefolder.h"

#include <QDir>
#include <QFile>

QString stateFolderPath(const QString &sub)
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // The XDG rules say to ignore a relative path.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    const QString own = QDir(base).filePath(QStringLiteral("corvale"));
    return sub.isEmpty() ? own : QDir(own).filePath(sub);
}

QString stateFolder(const QString &sub)
{
    const QString own = stateFolderPath(QString());
    const QString folder = stateFolderPath(sub);
    if (!QDir().mkpath(folder))
        return QString();
    // What is kept here holds patient details: for this user's eyes only.
    const auto onlyMine = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    QFile::setPermissions(own, onlyMine);
    QFile::setPermissions(folder, onlyMine);
    return folder;
}
