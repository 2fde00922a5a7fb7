#pragma once

#include "engine/archive/archivesettings.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// A PostgreSQL server of the test's own, from Debian's postgresql package:
// a cluster made with initdb in a temporary folder, listening only on a
// Unix socket in that folder, trusting local connections, stopped and
// removed when the object goes (also when a test fails). Run as root (as
// in CI), the server runs as the package's "postgres" user, since initdb
// refuses root. Nothing is skipped: a server that cannot be started is a
// failure the caller reports.
class PrivatePostgres
{
public:
    PrivatePostgres();
    ~PrivatePostgres();
    PrivatePostgres(const PrivatePostgres &) = delete;
    PrivatePostgres &operator=(const PrivatePostgres &) = delete;

    // Makes the cluster the first time, then starts the server.
    bool start(QString *error);
    // Stops it as an administrator would for maintenance (fast: open
    // connections are cut).
    bool stop(QString *error);
    bool running() const { return m_running; }

    QString socketFolder() const;
    int port() const { return 54329; }
    QString user() const { return QStringLiteral("corvale"); }

    // Makes a database; the archive makes its tables in it itself.
    bool createDatabase(const QString &name, QString *error);
    // The [Archive] section naming `database` on this server.
    QString archiveSection(const QString &database) const;
    archive::Settings settings(const QString &database) const;
    // Runs SQL with psql, as someone with the database's own tools would
    // (as `login`, else as user()); answers psql's output, or nothing with
    // `error` set.
    std::optional<QString> psql(const QString &database, const QString &sql, QString *error,
                                const QString &login = QString());

    // The server's log, for a failure message.
    QString log() const;

private:
    bool run(const QString &program, const QStringList &arguments, bool asServerUser, QString *output,
             QString *error);

    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_bin;
    bool m_made = false;
    bool m_running = false;
};
