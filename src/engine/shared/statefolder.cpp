#include "statefolder.h"

#include <QDir>

QString stateFolder(const QString &sub)
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // The XDG rules say to ignore a relative path.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    const QString folder = QDir(base).filePath(QStringLiteral("corvale/") + sub);
    if (!QDir().mkpath(folder))
        return QString();
    return folder;
}
