#include "app/appidentity.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#ifndef CORVALE_DEMO_DIR_FROM_PROGRAM
#define CORVALE_DEMO_DIR_FROM_PROGRAM ""
#endif
#ifndef CORVALE_INSTALLED_DEMO_DIR
#define CORVALE_INSTALLED_DEMO_DIR ""
#endif
#ifndef CORVALE_BUILD_DEMO_DIR
#define CORVALE_BUILD_DEMO_DIR ""
#endif

void setApplicationIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Corvale"));
    QCoreApplication::setApplicationName(QStringLiteral("corvale"));
    // Matches the desktop entry, so the task bar finds its name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.corvale.Corvale"));
}

QString demoDataFolder()
{
    const QString fromProgram = QString::fromUtf8(CORVALE_DEMO_DIR_FROM_PROGRAM);
    const QStringList folders = {
        fromProgram.isEmpty() ? QString() : QDir(QCoreApplication::applicationDirPath()).filePath(fromProgram),
        QString::fromUtf8(CORVALE_INSTALLED_DEMO_DIR),
        QString::fromUtf8(CORVALE_BUILD_DEMO_DIR),
    };
    for (const QString &folder : folders) {
        if (!folder.isEmpty() && QFileInfo::exists(QDir(folder).filePath(QStringLiteral("crvle.ini"))))
            return QDir::cleanPath(folder);
    }
    return QString();
}
