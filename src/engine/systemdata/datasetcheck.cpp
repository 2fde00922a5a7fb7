#include "engine/systemdata/datasetcheck.h"

#include "engine/config/systemconfig.h"
#include "engine/systemdata/datafiles.h"
#include "engine/systemdata/organismcodes.h"
#include "engine/systemdata/systemdata.h"

#include <QDir>

#include <algorithm>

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
    // The program shows "ERROR" for a missing caption, as it always has;
    // a data set that relies on that is still a faulty one.
    for (const char *key : {"SpecDetailsTitle", "AccNumCaption", "SpecTypeCaption", "SourceCaption"}) {
        if (!profile.hasKey(QStringLiteral("Captions"), QString::fromLatin1(key)))
            lines << iniName + QStringLiteral(": [Captions]: %1 is missing; the program shows ERROR in its place.")
                                   .arg(QString::fromLatin1(key));
    }
    if (config.systems.empty())
        lines << iniName + QStringLiteral(": No identification system is configured.");
    else if (config.startupEntry() < 0 || config.menu[size_t(config.startupEntry())].systemTag == 0)
        lines << iniName
                     + QStringLiteral(": The first entry inside the second top-level System menu entry (or "
                                      "inside the only one) must be a system; the program would start with "
                                      "none chosen.");
    for (const SystemRow &system : config.systems) {
        const SystemDataLoad load = loadSystemData(directory, system);
        for (const DataProblem &problem : load.problems)
            lines << problem.describe();
        const organismcodes::CodesRead codes = organismcodes::readCodesFile(directory, system.id);
        lines << codes.problems;
        if (!load.ok())
            continue;
        for (const organismcodes::Line &line : codes.lines) {
            const bool known = std::any_of(load.data.organisms.begin(), load.data.organisms.end(),
                                           [&](const OrganismRow &row) { return row.name == line.organism; });
            if (!known)
                lines << QStringLiteral("%1: line %2: \"%3\" is no organism of %4; its code would never be sent.")
                             .arg(organismcodes::codesFileName(system.id))
                             .arg(line.line)
                             .arg(line.organism, datafiles::organismsFileName(system.id));
        }
    }
    return lines;
}
