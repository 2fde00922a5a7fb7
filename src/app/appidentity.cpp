#include "app/appidentity.h"

#include <QCoreApplication>

#include "engine/config/systemconfig.h"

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

QString configurationMissingText(const QString &workDir)
{
    const QString ini = QString::fromLatin1(ConfigFileName);
    const QString demo = demoDataFolder();
    return QCoreApplication::translate(
               "TForm1",
               "The configuration file %1 was not found in the working folder %2, so there are no "
               "identification systems to choose from.\n\n"
               "Corvale reads %1 and the systems' data files from the folder it is started in:\n"
               "- start it with the \"corvale\" command or from the applications menu, which start it "
               "in your own working folder (with the demonstration data the first time);\n"
               "- or set CORVALE_DATA_DIR to your laboratory's data folder before starting it;\n"
               "- or start it in the folder that holds %1 and the data files.%3")
        .arg(ini, QDir::toNativeSeparators(workDir),
             demo.isEmpty() ? QString()
                            : QCoreApplication::translate("TForm1", "\n\nThe demonstration data are in %1.")
                                  .arg(QDir::toNativeSeparators(demo)));
}
