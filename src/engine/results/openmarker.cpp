/*
 * Marks a results file as open by keeping, in a folder named after the file plus ".lock", one
 * small key=value entry per open file per program, and lists the other entries that still look
 * alive. open makes the folder and writes this program's entry. refresh touches that entry, or
 * writes it again if it is gone. release removes the entry, then the folder once it is empty. An
 * entry counts as stale when its process is gone on this host; an entry from another host is stale
 * when its time stamp is more than StaleAfterSeconds older than this program's own entry.
 * liveHolders can delete stale entries and returns the rest oldest first.
 */
#include "engine/results/openmarker.h"

#include "engine/shared/loginname.h"
#include "engine/shared/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <algorithm>

namespace {

// Reads at most the first 4096 bytes; an unreadable file gives empty bytes, which parseMarker
// turns into nullopt.
QByteArray readMarker(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.read(4096);
}

} // namespace

// Lines without "=", or starting with it, are skipped, and a later duplicate key overrides an
// earlier one. A pid that is not a number reads as 0, and a bad "since" reads as an invalid time.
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
        // Set for any key, known or not, so nullopt comes only when no line had a key, as with an
        // empty or half-written file.
        any = true;
        if (key == "user")
            holder.user = value;
        else if (key == "host")
            holder.host = value;
        else if (key == "program")
            holder.program = value;
        else if (key == "pid")
            holder.pid = value.toLongLong();
        else if (key == "started")
            holder.started = value;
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
        // A line break inside a name would split it, and parseMarker would read the rest as a line
        // of its own.
        text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
        return text.toUtf8();
    };
    // "since" is written in UTC in ISO form, the form parseMarker reads back with Qt::ISODate.
    return "user=" + oneLine(holder.user) + "\nhost=" + oneLine(holder.host) + "\nprogram=" + oneLine(holder.program)
           + "\npid=" + QByteArray::number(holder.pid) + "\nstarted=" + oneLine(holder.started) + "\nsince="
           + holder.since.toUTC().toString(Qt::ISODate).toUtf8() + "\n";
}

bool isMarkerStale(const MarkerHolder &holder, const QDateTime &lastRefreshed, const QDateTime &now)
{
    // On this host the answer rests only on platform::isSameProcess with the pid and start id; the
    // time stamps are not consulted.
    if (holder.host == QSysInfo::machineHostName())
        return !platform::isSameProcess(holder.pid, holder.started);
    // Without a reference time, that is with no own entry, another host's entry is never judged
    // stale; otherwise one with no valid stamp, or stamped more than StaleAfterSeconds before now,
    // is.
    if (!now.isValid())
        return false;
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
    holder.user = loginName();
    holder.host = QSysInfo::machineHostName();
    holder.program = QStringLiteral("Corvale 2009");
    holder.pid = platform::processId();
    holder.started = platform::processStartId(holder.pid);
    // Whole seconds, as the entry writes them.
    holder.since = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
    return holder;
}

std::vector<MarkerHolder> liveHolders(const QString &markerFolder, const QString &own, bool removeStale)
{
    std::vector<MarkerHolder> live;
    // now is the time stamp of this program's own entry, not this host's clock; with no own entry
    // it stays invalid.
    const QDateTime now = own.isEmpty() ? QDateTime() : platform::modifiedTime(own);
    for (const QFileInfo &entry : QDir(markerFolder).entryInfoList(QDir::Files | QDir::Hidden)) {
        if (entry.absoluteFilePath() == own)
            continue;
        const QDateTime refreshed = platform::modifiedTime(entry.absoluteFilePath());
        const std::optional<MarkerHolder> holder = parseMarker(readMarker(entry.absoluteFilePath()));
        // Half written by a program starting this moment: not stale yet.
        if (!holder) {
            // An unparsable entry is removed only when its stamp is more than StaleAfterSeconds
            // older than the own entry.
            if (removeStale && now.isValid() && refreshed.isValid()
                && refreshed.secsTo(now) > OpenMarker::StaleAfterSeconds)
                QFile::remove(entry.absoluteFilePath());
            continue;
        }
        if (isMarkerStale(*holder, refreshed, now)) {
            if (removeStale)
                QFile::remove(entry.absoluteFilePath());
            continue;
        }
        live.push_back(*holder);
    }
    // Oldest holder first, by the time each wrote into its entry.
    std::sort(live.begin(), live.end(),
              [](const MarkerHolder &a, const MarkerHolder &b) { return a.since < b.since; });
    return live;
}

QString OpenMarker::entryPath() const
{
    // One entry per open file in this program (a program may open one file
    // twice, in two windows).
    static int opened = 0;
    // Host, pid and a counter shared by every marker in the process: for example host.1234.1, then
    // host.1234.2 for a second window.
    return QDir(m_folder).filePath(QStringLiteral("%1.%2.%3").arg(m_self.host).arg(m_self.pid).arg(++opened));
}

bool OpenMarker::writeEntry()
{
    const QByteArray bytes = formatMarker(m_self);
    // Any file left under this name is removed first, so createNew can make it afresh.
    QFile::remove(m_entry);
    const int handle = platform::createNew(m_entry, platform::Holds::Other);
    if (handle < 0)
        return false;
    const bool written = platform::writeAt(handle, bytes, 0);
    platform::closeHandle(handle);
    // A partly written entry is removed rather than left for others to parse.
    if (!written)
        QFile::remove(m_entry);
    return written;
}

std::vector<MarkerHolder> OpenMarker::open(const QString &resultsPath)
{
    const QString folder = markerPath(resultsPath);
    // Opening the file already held only refreshes this entry; opening another file releases the
    // old marker first.
    if (held() && folder == m_folder) {
        refresh();
        return others();
    }
    release();
    m_folder = folder;
    m_self = self();
    platform::makeFolder(m_folder, platform::Holds::Other);
    // The entry first: its time stamp is the file system's "now".
    m_entry = entryPath();
    // If the entry cannot be written, the folder is still held with no entry, and refresh tries
    // again.
    if (!writeEntry())
        m_entry.clear();
    return liveHolders(m_folder, m_entry);
}

std::vector<MarkerHolder> OpenMarker::others() const
{
    if (m_folder.isEmpty())
        return {};
    // Passes false, so this call only lists entries and never removes one.
    return liveHolders(m_folder, m_entry, false);
}

void OpenMarker::refresh()
{
    if (m_folder.isEmpty())
        return;
    // Touching the entry keeps its stamp fresh so that other hosts do not judge it stale; the
    // liveHolders call runs only to remove stale entries.
    if (!m_entry.isEmpty() && QFileInfo(m_entry).isFile() && platform::touchNow(m_entry)) {
        liveHolders(m_folder, m_entry); // clears away the entries of programs gone
        return;
    }
    // Taken away (by someone who thought it stale), or never made.
    platform::makeFolder(m_folder, platform::Holds::Other);
    if (m_entry.isEmpty())
        m_entry = entryPath();
    if (!writeEntry())
        m_entry.clear();
    else
        liveHolders(m_folder, m_entry);
}

void OpenMarker::release()
{
    if (!m_entry.isEmpty())
        QFile::remove(m_entry);
    // Goes only when nobody else is in it.
    if (!m_folder.isEmpty())
        QDir().rmdir(m_folder);
    // Cleared so that refresh and others do nothing until open is called again.
    m_entry.clear();
    m_folder.clear();
}
