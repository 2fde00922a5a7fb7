#include "openmarker.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace {

bool processRuns(qint64 pid)
{
    if (pid <= 0)
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

QString userName()
{
    // The login name of the account, whatever the environment says.
    if (const passwd *account = ::getpwuid(::getuid()); account && account->pw_name && *account->pw_name)
        return QString::fromLocal8Bit(account->pw_name);
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("LOGNAME");
    if (user.isEmpty())
        user = QString::number(::getuid());
    return user;
}

QByteArray readMarker(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.read(4096);
}

} // namespace

std::optional<MarkerHolder> parseMarker(const QByteArray &bytes)
{
    MarkerHolder holder;
    bool any = false;
    for (const QByteArray &line : bytes.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QString value = QString::fromUtf8(line.mid(equals + 1)).trimmed();
        any = true;
        if (key == "user")
            holder.user = value;
        else if (key == "host")
            holder.host = value;
        else if (key == "program")
            holder.program = value;
        else if (key == "pid")
            holder.pid = value.toLongLong();
        else if (key == "since")
            holder.since = QDateTime::fromString(value, Qt::ISODate);
    }
    if (!any)
        return std::nullopt;
    return holder;
}

QByteArray formatMarker(const MarkerHolder &holder)
{
    // Names are kept to one line each.
    auto oneLine = [](QString text) {
        text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
        return text.toUtf8();
    };
    return "user=" + oneLine(holder.user) + "\nhost=" + oneLine(holder.host) + "\nprogram=" + oneLine(holder.program)
           + "\npid=" + QByteArray::number(holder.pid) + "\nsince="
           + holder.since.toUTC().toString(Qt::ISODate).toUtf8() + "\n";
}

bool isMarkerStale(const MarkerHolder &holder, const QDateTime &lastRefreshed, const QDateTime &now)
{
    if (holder.host == QSysInfo::machineHostName())
        return !processRuns(holder.pid);
    return !lastRefreshed.isValid() || lastRefreshed.secsTo(now) > OpenMarker::StaleAfterSeconds;
}

OpenMarker::~OpenMarker()
{
    release();
}

QString OpenMarker::markerPath(const QString &resultsPath)
{
    return resultsPath + QStringLiteral(".lock");
}

MarkerHolder OpenMarker::self()
{
    MarkerHolder holder;
    holder.user = userName();
    holder.host = QSysInfo::machineHostName();
    holder.program = QStringLiteral("Corvale 2009");
    holder.pid = QCoreApplication::applicationPid();
    // Whole seconds, as the marker writes them.
    holder.since = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
    return holder;
}

bool OpenMarker::tryCreate()
{
    // O_EXCL: of two programs opening the file at once, one gets it.
    const QByteArray native = QFile::encodeName(m_path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const QByteArray bytes = formatMarker(m_self);
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::close(fd);
    if (!written) {
        QFile::remove(m_path);
        return false;
    }
    return true;
}

bool OpenMarker::isOurs() const
{
    const std::optional<MarkerHolder> holder = parseMarker(readMarker(m_path));
    return holder && holder->host == m_self.host && holder->pid == m_self.pid && holder->since == m_self.since;
}

std::optional<MarkerHolder> OpenMarker::open(const QString &resultsPath)
{
    const QString path = markerPath(resultsPath);
    if (m_held && path == m_path)
        return std::nullopt;
    release();
    m_path = path;
    m_self = self();
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (tryCreate()) {
            m_held = true;
            return std::nullopt;
        }
        if (errno != EEXIST)
            return std::nullopt; // no marker can be made here
        const QFileInfo info(m_path);
        const std::optional<MarkerHolder> holder = parseMarker(readMarker(m_path));
        if (holder && !isMarkerStale(*holder, info.lastModified().toUTC(), QDateTime::currentDateTimeUtc()))
            return holder;
        // Left by a crash (or unreadable): taken over.
        QFile::remove(m_path);
    }
    return std::nullopt;
}

void OpenMarker::refresh()
{
    if (m_path.isEmpty())
        return;
    if (m_held) {
        if (isOurs()) {
            QFile file(m_path);
            if (file.open(QIODevice::ReadWrite))
                file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
            return;
        }
        m_held = false; // taken over by someone who thought it stale
    }
    const QFileInfo info(m_path);
    if (info.exists()) {
        const std::optional<MarkerHolder> holder = parseMarker(readMarker(m_path));
        if (holder && !isMarkerStale(*holder, info.lastModified().toUTC(), QDateTime::currentDateTimeUtc()))
            return;
        QFile::remove(m_path);
    }
    m_self = self();
    m_held = tryCreate();
}

void OpenMarker::release()
{
    if (m_held && isOurs())
        QFile::remove(m_path);
    m_held = false;
    m_path.clear();
}
