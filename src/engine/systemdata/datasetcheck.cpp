#include "datasetcheck.h"

#include "config/systemconfig.h"
#include "systemdata.h"

#include <QDir>

QStringList checkDataDirectory(const QString &directory)
{
    QStringList lines;
    const QString iniName = QString::fromLatin1(ConfigFileName);
    const ProfileFile profile = ProfileFile::load(QDir(directory).filePath(iniName));
    if (!profile.exists()) {
        lines << iniName + QStringLiteral(": File not found.");
        return lines;
    }
    const SystemConfig config = readSystemConfig(profile);
    for (const ConfigProblem &problem : config.problems)
        lines << problem.describe(iniName);
    if (config.systems.empty())
        lines << iniName + QStringLiteral(": No identification system is configured.");
    else if (config.startupEntry() < 0 || config.menu[size_t(config.startupEntry())].systemTag == 0)
        lines << iniName
                     + QStringLiteral(": The first entry inside the second top-level System menu entry "
                                      "must be a system; the program would start with none chosen.");
    for (const SystemRow &system : config.systems) {
        const SystemDataLoad load = loadSystemData(directory, system);
        for (const DataProblem &problem : load.problems)
            lines << problem.describe();
    }
    return lines;
}
