#include "engine/archive/archivewriter.h"

#include <algorithm>

namespace archive {

namespace {

// Delivered this many at a time: one transaction each.
constexpr int kBatch = 200;

} // namespace

Writer::Writer(const SettingsRead &settings, const QString &queuePath)
    : m_settings(settings), m_queue(queuePath.isEmpty() ? LocalQueue::defaultPath() : queuePath)
{
    if (m_settings.ok())
        m_store = std::make_unique<Store>(m_settings.settings);
}

Writer::~Writer() = default;

bool Writer::record(const Entry &entry)
{
    // Entries held in memory go to disk first, so that order is kept.
    m_unkept.push_back(entry);
    QString error;
    size_t kept = 0;
    while (kept < m_unkept.size() && m_queue.put(m_unkept[kept], &error))
        ++kept;
    m_unkept.erase(m_unkept.begin(), m_unkept.begin() + qsizetype(kept));
    m_queueProblem = m_unkept.empty() ? QString() : error;
    deliverWaiting();
    return m_unkept.empty() || std::none_of(m_unkept.begin(), m_unkept.end(),
                                            [&entry](const Entry &held) { return held.id == entry.id; });
}

void Writer::deliverWaiting(bool force)
{
    if (!force && m_sinceFailure.isValid() && m_sinceFailure.elapsed() < m_retryMilliseconds) {
        noteOutcome();
        return;
    }
    if (deliver())
        m_sinceFailure.invalidate();
    else
        m_sinceFailure.start();
    noteOutcome();
}

bool Writer::deliver()
{
    if (!m_settings.ok()) {
        m_problem = m_settings.error;
        return false;
    }
    QString error;
    for (;;) {
        std::optional<LocalQueue::Peeked> peeked = m_queue.peek(kBatch, &error);
        if (!peeked) {
            // The queue cannot be read: what is in memory can still go.
            m_queueProblem = error;
            break;
        }
        if (!peeked->unreadable.isEmpty())
            m_queueProblem = peeked->unreadable.join(QStringLiteral("; "));
        if (peeked->entries.empty())
            break;
        std::vector<Entry> batch;
        std::vector<qint64> places;
        for (LocalQueue::Waiting &waiting : peeked->entries) {
            batch.push_back(std::move(waiting.entry));
            places.push_back(waiting.slot);
        }
        const std::optional<Store::Added> added = m_store->append(batch, &error);
        if (!added) {
            m_problem = error;
            return false;
        }
        // A slot not let go is delivered again later, and adds nothing.
        if (!m_queue.remove(places, &error)) {
            m_queueProblem = error;
            break;
        }
        if (int(peeked->entries.size()) < kBatch && peeked->unreadable.isEmpty())
            break;
        if (!peeked->unreadable.isEmpty())
            break;
    }
    if (!m_unkept.empty()) {
        std::vector<Entry> batch = m_unkept;
        const std::optional<Store::Added> added = m_store->append(batch, &error);
        if (!added) {
            m_problem = error;
            return false;
        }
        m_unkept.clear();
    }
    m_problem.clear();
    return true;
}

int Writer::waitingCount()
{
    QString error;
    const std::optional<int> onDisk = m_queue.count(&error);
    return onDisk.value_or(0) + int(m_unkept.size());
}

void Writer::noteOutcome()
{
    QStringList news;
    // Something on this workstation: entries held in memory, or waiting
    // entries that cannot be read. Told once for each new problem.
    QString local;
    if (!m_unkept.empty())
        local = QStringLiteral("%1 archive entries cannot be kept on this workstation and wait in memory only: "
                               "they are lost if the program ends before the archive takes them. %2")
                    .arg(m_unkept.size())
                    .arg(m_queueProblem);
    else if (!m_queueProblem.isEmpty())
        local = m_queueProblem;
    if (local != m_toldLocal) {
        if (!local.isEmpty())
            news << local;
        m_toldLocal = local;
    }
    const bool waiting = !m_problem.isEmpty() && waitingCount() > 0;
    if (waiting && !m_toldWaiting) {
        news << QStringLiteral("Archive entries wait on this workstation and are delivered when the archive can "
                               "be reached. %1")
                    .arg(m_problem);
        m_toldWaiting = true;
    } else if (!waiting && m_toldWaiting && waitingCount() == 0) {
        news << QStringLiteral("The archive can be reached again: the entries that waited have been delivered.");
        m_toldWaiting = false;
    }
    if (!news.isEmpty())
        m_notice = news.join(QLatin1Char(' '));
}

QString Writer::takeNotice()
{
    QString notice;
    notice.swap(m_notice);
    return notice;
}

} // namespace archive
