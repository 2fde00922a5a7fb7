// The [Archive] section of crvle.ini on any bytes: a section the archive
// takes names a driver it knows, a port in range and, for PostgreSQL, the
// host, database and user exactly as written, with no control character
// that would cut or bend what the driver is given; SQLite keeps its file
// in the working folder and takes no server setting. A section naming a
// password is never taken. One it cannot take is named with the file and
// the section.

#include "fuzzcommon.h"

#include "engine/archive/archivesettings.h"
#include "engine/shared/textdecode.h"

#include <QDir>

namespace {

bool noControl(const QString &text)
{
    for (const QChar ch : text) {
        if (ch.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const ProfileFile profile = ProfileFile::fromText(decodeUtf8OrCp1252(bytes));
    const QString folder = QStringLiteral("/srv/lab");
    const archive::SettingsRead read = archive::readSettings(profile, folder);
    const archive::Settings &settings = read.settings;
    const QString section = QStringLiteral("Archive");

    if (!profile.hasSection(section))
        FUZZ_CHECK(read.ok() && settings.driver == archive::Settings::Driver::Sqlite);
    if (profile.hasKey(section, QStringLiteral("password")))
        FUZZ_CHECK(!read.ok());
    if (!read.ok()) {
        FUZZ_CHECK(read.error.startsWith(QLatin1String("crvle.ini: [Archive]: ")));
        return 0;
    }
    FUZZ_CHECK(settings.port == 0 || (settings.port >= 1 && settings.port <= 65535));
    if (settings.driver == archive::Settings::Driver::Sqlite) {
        FUZZ_CHECK(settings.sqlitePath == QDir(folder).filePath(QString::fromLatin1(archive::SqliteFileName)));
        FUZZ_CHECK(settings.host.isEmpty() && settings.port == 0 && settings.database.isEmpty() && settings.user.isEmpty());
        for (const char *key : {"Host", "Port", "Database", "User"})
            FUZZ_CHECK(!profile.hasKey(section, QString::fromLatin1(key)));
        return 0;
    }
    FUZZ_CHECK(settings.driver == archive::Settings::Driver::Postgresql);
    auto written = [&](const char *key) {
        return profile.readString(section, QString::fromLatin1(key), QString()).trimmed();
    };
    FUZZ_CHECK(settings.host == written("Host"));
    FUZZ_CHECK(settings.database == written("Database"));
    FUZZ_CHECK(settings.user == written("User"));
    FUZZ_CHECK(profile.hasKey(section, QStringLiteral("Port")) == (settings.port != 0));
    FUZZ_CHECK(noControl(settings.host) && noControl(settings.database) && noControl(settings.user));
    FUZZ_CHECK(noControl(settings.describe()));
    return 0;
}
