/*
 * Turns the [Archive] section of a working folder's configuration file into Settings, and gives
 * Settings a text to show the user and a location text under which entries wait locally.
 * readSettings sets the working folder and the default SQLite path before any check, so every
 * result, refused or not, carries them. The checks run in a fixed order: password keys, driver,
 * keys of the other driver, control characters, port. The first refusal stops the reading and
 * leaves the rest at their defaults.
 */
#include "engine/archive/archivesettings.h"

#include "engine/config/systemconfig.h"
#include "engine/shared/loginname.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace archive {

namespace {

const QString kSection = QStringLiteral("Archive");

} // namespace

// Only the settings actually given are named: database empty, host "db1", port 0 and no user give
// "the PostgreSQL database (libpq's default) on db1".
QString Settings::describe() const
{
    if (driver == Driver::Sqlite)
        return QStringLiteral("the SQLite file %1").arg(QDir::toNativeSeparators(sqlitePath));
    QString text = QStringLiteral("the PostgreSQL database %1")
                       .arg(database.isEmpty() ? QStringLiteral("(libpq's default)") : database);
    if (!host.isEmpty())
        text += QStringLiteral(" on %1").arg(host);
    if (port > 0)
        text += QStringLiteral(", port %1").arg(port);
    if (!user.isEmpty())
        text += QStringLiteral(", as user %1").arg(user);
    return text;
}

QString Settings::location() const
{
    if (driver == Driver::Sqlite) {
        const QFileInfo file(sqlitePath);
        // The folder by its canonical path when it exists: a link to it names the same archive.
        const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
        return QStringLiteral("sqlite:")
               + (folder.isEmpty() ? QDir::cleanPath(file.absoluteFilePath()) : QDir(folder).filePath(file.fileName()));
    }
    auto orDefault = [](const QString &value, const char *variable, const QString &fallback) {
        if (!value.isEmpty())
            return value;
        const QString set = qEnvironmentVariable(variable);
        return set.isEmpty() ? fallback : set;
    };
    // The database falls back to the User setting, then PGUSER, then the login name, when neither
    // Database nor PGDATABASE gives one.
    return QStringLiteral("postgresql://%1:%2/%3")
        .arg(orDefault(host, "PGHOST", QStringLiteral("(local)")),
             port > 0 ? QString::number(port) : orDefault(QString(), "PGPORT", QStringLiteral("5432")),
             orDefault(database, "PGDATABASE", orDefault(user, "PGUSER", loginName())));
}

SettingsRead readSettings(const ProfileFile &profile, const QString &workingFolder)
{
    SettingsRead read;
    Settings &settings = read.settings;
    settings.workingFolder = workingFolder;
    settings.sqlitePath = QDir(workingFolder).absoluteFilePath(QString::fromLatin1(SqliteFileName));
    const QString where = QStringLiteral("%1: [Archive]: ")
                              .arg(profile.fileName().isEmpty() ? QString::fromLatin1(ConfigFileName)
                                                                : QDir::toNativeSeparators(profile.fileName()));
    // No section: the SQLite file in the working folder, with no error.
    if (!profile.hasSection(kSection))
        return read;

    // Any of these keys is refused whatever the driver, before anything else is read.
    for (const char *key : {"Password", "PassWord", "Pwd"}) {
        if (profile.hasKey(kSection, QString::fromLatin1(key))) {
            read.error = where + QStringLiteral("a password must not be kept in crvle.ini, which everyone who uses "
                                                "the data set can read. Remove the Password line; PostgreSQL takes "
                                                "the password from ~/.pgpass (or the file PGPASSFILE names) of each "
                                                "user.");
            return read;
        }
    }

    // Driver defaults to sqlite; it is compared without regard to case, and "postgres" is taken as
    // postgresql.
    const QString driver = profile.readString(kSection, QStringLiteral("Driver"), QStringLiteral("sqlite")).trimmed();
    if (driver.compare(QLatin1String("sqlite"), Qt::CaseInsensitive) == 0) {
        settings.driver = Settings::Driver::Sqlite;
    } else if (driver.compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0
               || driver.compare(QLatin1String("postgres"), Qt::CaseInsensitive) == 0) {
        settings.driver = Settings::Driver::Postgresql;
    } else {
        read.error = where + QStringLiteral("Driver \"%1\" is not a driver the archive knows; write sqlite or "
                                            "postgresql.")
                                 .arg(driver);
        return read;
    }
    // PostgreSQL keys under a SQLite driver are refused, not ignored, since either the driver or
    // the key is not what was meant.
    if (settings.driver == Settings::Driver::Sqlite) {
        for (const char *key : {"Host", "Port", "Database", "User"}) {
            if (profile.hasKey(kSection, QString::fromLatin1(key))) {
                read.error = where + QStringLiteral("%1 is a setting of a PostgreSQL archive, but the Driver is "
                                                    "sqlite; write Driver=postgresql or remove %1.")
                                         .arg(QLatin1String(key));
                return read;
            }
        }
        return read;
    }

    settings.host = profile.readString(kSection, QStringLiteral("Host"), QString()).trimmed();
    settings.database = profile.readString(kSection, QStringLiteral("Database"), QString()).trimmed();
    settings.user = profile.readString(kSection, QStringLiteral("User"), QString()).trimmed();
    // A control character would cut or bend what the driver is given (a
    // NUL ends its connection string).
    const std::pair<const char *, const QString *> named[] = {
        {"Host", &settings.host}, {"Database", &settings.database}, {"User", &settings.user}};
    for (const auto &[key, text] : named) {
        if (std::any_of(text->cbegin(), text->cend(), [](QChar ch) { return ch.category() == QChar::Other_Control; })) {
            read.error = where + QStringLiteral("%1 holds a control character; write it in plain characters.")
                                     .arg(QLatin1String(key));
            return read;
        }
    }
    // An absent Port leaves 0, libpq's default; a present one must parse as 1 to 65535, so "0" or
    // "65536" is refused.
    if (profile.hasKey(kSection, QStringLiteral("Port"))) {
        const QString text = profile.readString(kSection, QStringLiteral("Port"), QString()).trimmed();
        int port = 0;
        if (!ProfileFile::parseInt(text, &port) || port < 1 || port > 65535) {
            read.error = where + QStringLiteral("Port \"%1\" is not a port number (1 to 65535).").arg(text);
            return read;
        }
        settings.port = port;
    }
    return read;
}

// Loads the configuration file of the working folder and reads its [Archive] section as above.
SettingsRead readSettings(const QString &workingFolder)
{
    return readSettings(ProfileFile::load(QDir(workingFolder).filePath(QString::fromLatin1(ConfigFileName))),
                        workingFolder);
}

} // namespace archive
