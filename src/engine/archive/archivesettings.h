#pragma once

#include "engine/config/profilefile.h"

#include <QString>

// Where the archive is: the [Archive] section of crvle.ini.
//
//   [Archive]
//   Driver=postgresql      sqlite (the default) or postgresql
//   Host=db.lab.example    a name, an address, or a folder holding the server's Unix socket
//   Port=5432
//   Database=corvale_archive
//   User=corvale
//
// Without the section the archive is the SQLite file
// corvale-archive.sqlite in the working folder. A password is never read
// from crvle.ini (everyone who can read the data set could read it):
// PostgreSQL takes it from ~/.pgpass, PGPASSFILE or PGPASSWORD.
namespace archive {

inline constexpr char SqliteFileName[] = "corvale-archive.sqlite";

struct Settings
{
    enum class Driver { Sqlite, Postgresql };
    Driver driver = Driver::Sqlite;
    QString sqlitePath; // the SQLite file
    QString host;       // empty: libpq's default (PGHOST, then the local socket)
    int port = 0;       // 0: libpq's default
    QString database;   // empty: libpq's default (PGDATABASE, then the user name)
    QString user;       // empty: libpq's default (PGUSER, then the login name)
    // The working folder whose crvle.ini named the archive; empty when the
    // settings were made otherwise.
    QString workingFolder;

    // "the SQLite file /srv/lab/corvale-archive.sqlite" or "the PostgreSQL
    // database corvale_archive on db.lab.example, port 5432, as user corvale".
    QString describe() const;
    // Where the archive is, as one text that two programs naming the same
    // archive agree on: "sqlite:" and the file's absolute path, or
    // "postgresql://host:port/database" with libpq's defaults filled in.
    // Entries wait on this workstation for the archive of their location.
    QString location() const;
};

struct SettingsRead
{
    Settings settings;
    // A section that cannot be used: it names the file, the section and the
    // setting, and what is wrong. The archive is then not written (entries
    // wait in the local queue) until the section is put right.
    QString error;

    bool ok() const { return error.isEmpty(); }
};

// The archive settings of crvle.ini in `workingFolder`, read as the rest
// of the file is.
SettingsRead readSettings(const ProfileFile &profile, const QString &workingFolder);
SettingsRead readSettings(const QString &workingFolder);

} // namespace archive
