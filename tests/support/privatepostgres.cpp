#include "privatepostgres.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

// /usr/lib/postgresql/VERSION/bin of the newest version installed.
QString serverBin()
{
    QDir root(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCollator numeric;
    numeric.setNumericMode(true);
    std::sort(versions.begin(), versions.end(), [&numeric](const QString &a, const QString &b) { return numeric.compare(a, b) > 0; });
    for (const QString &version : versions) {
        const QString bin = root.filePath(version + QStringLiteral("/bin"));
        if (QFile::exists(bin + QStringLiteral("/initdb")) && QFile::exists(bin + QStringLiteral("/pg_ctl")))
            return bin;
    }
    return QString();
}

bool asRoot()
{
    return ::geteuid() == 0;
}

} // namespace

PrivatePostgres::PrivatePostgres() = default;

PrivatePostgres::~PrivatePostgres()
{
    QString ignored;
    if (m_running)
        stop(&ignored);
}

QString PrivatePostgres::socketFolder() const
{
    return m_folder ? m_folder->path() : QString();
}

QString PrivatePostgres::log() const
{
    QFile file(QDir(socketFolder()).filePath(QStringLiteral("server.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll().right(4000)) : QString();
}

bool PrivatePostgres::run(const QString &program, const QStringList &arguments, bool asServerUser,
                          QString *output, QString *error)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    for (const char *name : {"PGHOST", "PGPORT", "PGDATABASE", "PGUSER", "PGPASSWORD", "PGDATA"})
        environment.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(socketFolder());
    if (asServerUser && asRoot()) {
        process.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                                             QStringLiteral("--"), program}
                                                     + arguments);
    } else {
        process.start(program, arguments);
    }
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    if (output)
        *output = out;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = QStringLiteral("%1 %2 failed (%3): %4 %5")
                     .arg(program, arguments.join(QLatin1Char(' ')), process.errorString(), out, err);
        return false;
    }
    return true;
}

bool PrivatePostgres::start(QString *error)
{
    if (m_running)
        return true;
    if (!m_made) {
        m_bin = serverBin();
        if (m_bin.isEmpty()) {
            *error = QStringLiteral("No PostgreSQL server under /usr/lib/postgresql (Debian package postgresql; "
                                    "scripts/install-deps.sh installs it).");
            return false;
        }
        // A short path: a Unix socket's path has a limit of about 100 bytes.
        m_folder = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/corvale-pg-XXXXXX"));
        if (!m_folder->isValid()) {
            *error = QStringLiteral("No temporary folder for PostgreSQL: %1").arg(m_folder->errorString());
            return false;
        }
        const QByteArray folder = QFile::encodeName(m_folder->path());
        if (asRoot()) {
            const passwd *account = ::getpwnam("postgres");
            if (!account) {
                *error = QStringLiteral("The system user \"postgres\" is missing (the postgresql package makes it); "
                                        "initdb does not run as root.");
                return false;
            }
            if (::chown(folder.constData(), account->pw_uid, account->pw_gid) != 0) {
                *error = QStringLiteral("The folder %1 cannot be given to the postgres user.").arg(m_folder->path());
                return false;
            }
        }
        // Others may reach the socket by its name, not list the folder.
        ::chmod(folder.constData(), 0711);
        QString output;
        if (!run(m_bin + QStringLiteral("/initdb"),
                 {QStringLiteral("-D"), QStringLiteral("data"), QStringLiteral("-U"), user(), QStringLiteral("-A"),
                  QStringLiteral("trust"), QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C"),
                  QStringLiteral("--no-sync")},
                 true, &output, error))
            return false;
        m_made = true;
    }
    // Only the socket in the private folder; a test server needs no
    // durability against power loss.
    const QString options = QStringLiteral("-k %1 -p %2 -c listen_addresses='' -c fsync=off "
                                           "-c synchronous_commit=off -c full_page_writes=off")
                                .arg(socketFolder())
                                .arg(port());
    QString output;
    if (!run(m_bin + QStringLiteral("/pg_ctl"),
             {QStringLiteral("-D"), QStringLiteral("data"), QStringLiteral("-l"), QStringLiteral("server.log"),
              QStringLiteral("-o"), options, QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"),
              QStringLiteral("start")},
             true, &output, error)) {
        *error += QStringLiteral("\nServer log:\n") + log();
        return false;
    }
    m_running = true;
    return true;
}

bool PrivatePostgres::stop(QString *error)
{
    if (!m_running)
        return true;
    QString output;
    const bool stopped = run(m_bin + QStringLiteral("/pg_ctl"),
                             {QStringLiteral("-D"), QStringLiteral("data"), QStringLiteral("-m"), QStringLiteral("fast"),
                              QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("stop")},
                             true, &output, error);
    m_running = !stopped;
    return stopped;
}

bool PrivatePostgres::createDatabase(const QString &name, QString *error)
{
    return psql(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE \"%1\"").arg(name), error).has_value();
}

std::optional<QString> PrivatePostgres::psql(const QString &database, const QString &sql, QString *error,
                                             const QString &login)
{
    QString output;
    if (!run(m_bin + QStringLiteral("/psql"),
             {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
              QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), socketFolder(),
              QStringLiteral("-p"), QString::number(port()), QStringLiteral("-U"), login.isEmpty() ? user() : login,
              QStringLiteral("-d"),
              database, QStringLiteral("-c"), sql},
             false, &output, error))
        return std::nullopt;
    return output;
}

QString PrivatePostgres::archiveSection(const QString &database) const
{
    return QStringLiteral("[Archive]\nDriver=postgresql\nHost=%1\nPort=%2\nDatabase=%3\nUser=%4\n")
        .arg(socketFolder())
        .arg(port())
        .arg(database, user());
}

archive::Settings PrivatePostgres::settings(const QString &database) const
{
    archive::Settings settings;
    settings.driver = archive::Settings::Driver::Postgresql;
    settings.host = socketFolder();
    settings.port = port();
    settings.database = database;
    settings.user = user();
    return settings;
}
