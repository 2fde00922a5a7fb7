#include "engine/config/systemconfig.h"

#include <QCoreApplication>

#include "engine/details/detailslimits.h"

#include <array>

namespace {

const QString kCaptions = QStringLiteral("Captions");
const QString kError = QStringLiteral("ERROR");
const QString kLevel = QStringLiteral("Level");

// The number of the first "MenuItemN" section after `n`; 0 when there is none.
int nextMenuSection(const ProfileFile &profile, int n)
{
    const QString prefix = QStringLiteral("menuitem");
    int next = 0;
    for (const QString &name : profile.sectionNames()) {
        if (!name.startsWith(prefix))
            continue;
        const QString digits = name.mid(prefix.size());
        bool ok = false;
        const int number = digits.toInt(&ok);
        if (ok && QString::number(number) == digits && number > n && (next == 0 || number < next))
            next = number;
    }
    return next;
}

// The menu ends at the first section without a usable Level. That is a
// fault when sections after it go unread or when the section itself was
// meant as an entry.
void noteMenuEnd(const ProfileFile &profile, const QString &section, int n, std::vector<ConfigProblem> *problems)
{
    const int next = nextMenuSection(profile, n);
    const QString level = profile.readString(section, kLevel, QString());
    int value = 0;
    QString text;
    if (!profile.hasSection(section)) {
        if (next == 0)
            return;
        text = QStringLiteral("The section is missing, so the System menu ends here");
    } else if (!profile.hasKey(section, kLevel)) {
        text = QStringLiteral("The section has no Level, so the System menu ends here");
    } else if (!ProfileFile::parseInt(level, &value)) {
        text = QStringLiteral("Level \"%1\" is not a whole number, so the System menu ends here").arg(level);
    } else {
        if (next == 0)
            return; // a closing "Level=-1"
        text = QStringLiteral("Level -1 ends the System menu here");
    }
    text += next > 0 ? QStringLiteral("; [MenuItem%1] and the sections after it are not read.").arg(next)
                     : QStringLiteral(".");
    problems->push_back({section, text});
}

// A count that is there but is no whole number reads as 0, as the profile
// service has it; the data set's author should still hear of it.
int readCount(const ProfileFile &profile, const QString &section, const QString &key,
              std::vector<ConfigProblem> *problems)
{
    int value = 0;
    const QString text = profile.readString(section, key, QString());
    if (profile.hasKey(section, key) && !ProfileFile::parseInt(text, &value)) {
        problems->push_back(
            {section, QStringLiteral("%1 \"%2\" is not a whole number; it is taken as 0.").arg(key, text)});
    }
    return profile.readInt(section, key, 0);
}

// [Details] AccNumLength, within 1 to the longest the report prints; a
// value outside is used as the nearest it can be, and said so.
int readAccNumLength(const ProfileFile &profile, std::vector<ConfigProblem> *problems)
{
    const QString section = QStringLiteral("Details");
    const QString key = QStringLiteral("AccNumLength");
    if (!profile.hasKey(section, key))
        return detailslimits::AccNum;
    const QString text = profile.readString(section, key, QString());
    int value = 0;
    QString used;
    if (!ProfileFile::parseInt(text, &value)) {
        value = detailslimits::AccNum;
        used = QStringLiteral("AccNumLength \"%1\" is not a whole number; %2 characters are used.")
                   .arg(text)
                   .arg(value);
    } else if (value < 1) {
        used = QStringLiteral("AccNumLength is %1; an accession number takes at least 1 character, and 1 is used.")
                   .arg(value);
        value = 1;
    } else if (value > detailslimits::AccNumLongest) {
        used = QStringLiteral("AccNumLength is %1; the report prints at most %2 characters, and %2 are used.")
                   .arg(value)
                   .arg(detailslimits::AccNumLongest);
        value = detailslimits::AccNumLongest;
    }
    if (!used.isEmpty())
        problems->push_back({section, used, false, true});
    return value;
}

} // namespace

QString ConfigProblem::describe(const QString &fileName) const
{
    if (section.isEmpty())
        return fileName + QStringLiteral(": ") + text;
    return fileName + QStringLiteral(": [") + section + QStringLiteral("]: ") + text;
}

int digitsForTests(int numTests)
{
    return numTests / 3 + (numTests % 3 > 0 ? 1 : 0);
}

bool isSafeSystemId(const QString &id)
{
    if (id == QLatin1String(".") || id == QLatin1String(".."))
        return false;
    for (const QChar ch : id) {
        if (ch.unicode() < 0x20 || ch == QLatin1Char('/') || ch == QLatin1Char('\\')
            || ch == QLatin1Char(':') || ch.unicode() == 0x7F)
            return false;
    }
    return true;
}

Captions readCaptions(const ProfileFile &profile)
{
    Captions captions;
    captions.specDetailsTitle = profile.readString(kCaptions, QStringLiteral("SpecDetailsTitle"), kError);
    captions.accNumCaption = profile.readString(kCaptions, QStringLiteral("AccNumCaption"), kError);
    captions.specTypeCaption = profile.readString(kCaptions, QStringLiteral("SpecTypeCaption"), kError);
    captions.sourceCaption = profile.readString(kCaptions, QStringLiteral("SourceCaption"), kError);
    return captions;
}

SystemConfig readSystemConfig(const ProfileFile &profile)
{
    SystemConfig config;
    config.captions = readCaptions(profile);
    config.accNumLength = readAccNumLength(profile, &config.problems);

    // Latest accepted entry of each level; slot 0 stands for the System menu.
    std::array<int, SystemConfig::MaxLevel + 1> latest;
    latest.fill(-1);
    int previousLevel = 0;
    // While an entry is left out, the entries inside it are left out too;
    // they would otherwise land under the heading before it.
    int leftOutLevel = 0;

    for (int n = 1;; ++n) {
        const QString section = QStringLiteral("MenuItem%1").arg(n);
        const int level = profile.readInt(section, kLevel, -1);
        if (level == -1) {
            noteMenuEnd(profile, section, n, &config.problems);
            break;
        }
        if (level == 0 || level < -1)
            continue;
        auto refuse = [&](const QString &text) {
            config.problems.push_back({section, text + QStringLiteral(" The entry is left out."), true});
            if (leftOutLevel == 0 || level < leftOutLevel)
                leftOutLevel = level;
        };
        if (leftOutLevel > 0 && level <= leftOutLevel)
            leftOutLevel = 0;
        if (leftOutLevel > 0) {
            config.problems.push_back(
                {section, QStringLiteral("The entry lies inside a left-out entry and is left out too."), true});
            continue;
        }
        if (level > SystemConfig::MaxLevel) {
            refuse(QStringLiteral("Level %1 is deeper than the deepest level, %2.")
                       .arg(level)
                       .arg(SystemConfig::MaxLevel));
            continue;
        }
        if (level > previousLevel + 1) {
            refuse(previousLevel == 0
                       ? QStringLiteral("Level %1 comes first; the first entry must have level 1.").arg(level)
                       : QStringLiteral("Level %1 follows level %2; an entry may be at most one level "
                                        "deeper than the entry before it.")
                             .arg(level)
                             .arg(previousLevel));
            continue;
        }

        MenuEntry entry;
        entry.level = level;
        entry.parent = latest[level - 1];
        entry.section = section;
        entry.caption = profile.readString(section, QStringLiteral("MenuText"), kError);

        const QString systemValue = profile.readString(section, QStringLiteral("System"), QString()).toUpper();
        if (!systemValue.isEmpty()) {
            SystemRow row;
            row.id = systemIdOf(systemValue);
            if (!isSafeSystemId(row.id)) {
                refuse(QStringLiteral("The system ID \"%1\" holds characters that cannot be part of "
                                      "a data file name.")
                           .arg(row.id));
                continue;
            }
            if (int(config.systems.size()) >= SystemConfig::MaxSystems) {
                refuse(QStringLiteral("System %1 is one more than the %2 systems the program can hold.")
                           .arg(row.id)
                           .arg(SystemConfig::MaxSystems));
                continue;
            }
            row.numTests = readCount(profile, section, QStringLiteral("NumTests"), &config.problems);
            if (row.numTests < 0 || row.numTests > SystemConfig::MaxTests) {
                refuse(QStringLiteral("NumTests is %1; a system has 0 to %2 tests.")
                           .arg(row.numTests)
                           .arg(SystemConfig::MaxTests));
                continue;
            }
            row.numDigits = digitsForTests(row.numTests);
            row.maxNulls = readCount(profile, section, QStringLiteral("MaxNulls"), &config.problems);
            if (row.maxNulls < 0) {
                config.problems.push_back(
                    {section, QStringLiteral("MaxNulls is %1; it is taken as 0.").arg(row.maxNulls)});
                row.maxNulls = 0;
            }
            row.title = profile.readString(section, QStringLiteral("TitleText"), QString())
                            .left(SystemConfig::MaxTitleLength);
            config.systems.push_back(row);
            entry.systemTag = int(config.systems.size());
        }

        config.menu.push_back(entry);
        latest[level] = int(config.menu.size()) - 1;
        previousLevel = level;
    }
    return config;
}

const SystemRow *SystemConfig::system(int tag) const
{
    if (tag < 1 || tag > int(systems.size()))
        return nullptr;
    return &systems[size_t(tag - 1)];
}

std::vector<ConfigProblem> SystemConfig::leftOutEntries() const
{
    std::vector<ConfigProblem> entries;
    for (const ConfigProblem &problem : problems) {
        if (problem.leftOut)
            entries.push_back(problem);
    }
    return entries;
}

std::vector<ConfigProblem> SystemConfig::changedSettings() const
{
    std::vector<ConfigProblem> settings;
    for (const ConfigProblem &problem : problems) {
        if (problem.setting)
            settings.push_back(problem);
    }
    return settings;
}

bool SystemConfig::hasChildren(int entryIndex) const
{
    for (const MenuEntry &entry : menu) {
        if (entry.parent == entryIndex)
            return true;
    }
    return false;
}

int SystemConfig::startupEntry() const
{
    std::vector<int> topLevel;
    for (int i = 0; i < int(menu.size()); ++i) {
        if (menu[size_t(i)].parent == -1)
            topLevel.push_back(i);
    }
    // A menu of one group (or of one system) has no second entry; its
    // first entry stands in for it, so that such a menu starts with a
    // system rather than a warning at every start.
    if (topLevel.empty())
        return -1;
    const int group = topLevel.size() >= 2 ? topLevel[1] : topLevel[0];
    for (int i = group + 1; i < int(menu.size()); ++i) {
        if (menu[size_t(i)].parent == group)
            return i;
    }
    return topLevel.size() == 1 && menu[size_t(group)].systemTag > 0 ? group : -1;
}

// The window shows `why` in its language; English without a translator.
int SystemConfig::startupSystem(QString *why) const
{
    const int index = startupEntry();
    if (index < 0) {
        *why = QCoreApplication::translate("TForm1",
                                           "No identification system was chosen: the System menu of %1 holds no "
                                           "system to start with (the first entry inside its second top-level "
                                           "entry). Choose a system from the System menu.")
                   .arg(QString::fromLatin1(ConfigFileName));
        return 0;
    }
    const MenuEntry &entry = menu[size_t(index)];
    if (entry.systemTag == 0) {
        *why = QCoreApplication::translate("TForm1",
                                           "No identification system was chosen: the entry of the System menu of "
                                           "%1 that the program starts with (the first inside its second "
                                           "top-level entry), \"%2\", is a heading, not a system. Choose a system "
                                           "from the System menu.")
                   .arg(QString::fromLatin1(ConfigFileName), QString(entry.caption).remove(QLatin1Char('&')));
    }
    return entry.systemTag;
}

QString systemIdOf(const QString &value)
{
    return value.toUpper().left(3);
}

int SystemConfig::findSystem(const QString &id) const
{
    for (int tag = int(systems.size()); tag >= 1; --tag) {
        if (systems[size_t(tag - 1)].id == id)
            return tag;
    }
    return 0;
}
