#include "app/versiontext.h"

#include "buildversion.h"

FileVersion programFileVersion()
{
    return {CORVALE_VERSION_MAJOR, CORVALE_VERSION_MINOR, CORVALE_VERSION_PATCH + 0,
            CORVALE_VERSION_TWEAK + 0};
}

QString formatVersionText(const FileVersion &version)
{
    return QString::asprintf("%d.%.2d", version.major, version.minor);
}

QString VersionText()
{
    return formatVersionText(programFileVersion());
}
