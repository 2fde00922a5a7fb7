#include "engine/archive/archivewriter.h"

#include "engine/archive/archivestore.h"

#include <QThread>

#include <algorithm>
#include <chrono>

namespace archive {

namespace {

// Delivered this many at a time: one transaction each.
constexpr int kBatch = 200;

} // namespace

Writer::Writer(const SettingsRead &settings, const QString &queuePath, int retryMilliseconds)
    : m_settings(settings),
      m_queuePath(queuePath.isEmpty() ? LocalQueue::defaultPath() : queuePath),
      m_retryMilliseconds(std::max(retryMilliseconds, 10)),
      m_queue(m_queuePath)
{
    m_thread.reset(QThread::create([this] { run(); }));
    m_thread->start();
    // Entries left waiting by an earlier run go first.
    deliverWaiting();
}

Writer::~Writer()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread->wait();
}

bool Writer::record(const Entry &entry)
{
    QString error;
    bool kept = true;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Entries held in memory stay ahead of this one.
        if (!m_unkept.empty() || !m_queue.put(entry, &error)) {
            m_unkept.push_back(entry);
            kept = false;
        }
    }
    deliverWaiting();
    return kept;
}

void Writer::deliverWaiting()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_wanted;
    }
    m_wake.notify_all();
}

bool Writer::waitForDelivery(int milliseconds)
{
    qint64 wanted = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        wanted = ++m_wanted;
    }
    m_wake.notify_all();
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_passed.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return m_done >= wanted; });
    }
    return waitingCount() == 0;
}

int Writer::waitingCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QString error;
    return m_queue.count(&error).value_or(0) + int(m_unkept.size());
}

QString Writer::problem() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_problem;
}

int Writer::failedDeliveries() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failures;
}

QString Writer::takeNotice()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QString notice;
    notice.swap(m_notice);
    return notice;
}

struct Writer::Pass
{
    bool delivered = false;
    size_t settled = 0; // entries held in memory now on disk or delivered
    QString problem;
    QString queueProblem;
};

Writer::Pass Writer::deliver(Store &store, LocalQueue &queue, const std::vector<Entry> &held)
{
    Pass pass;
    QString error;
    // Entries held in memory are newer than any on disk: they join the end
    // of the queue when it takes them again.
    while (pass.settled < held.size() && queue.put(held[pass.settled], &error))
        ++pass.settled;
    if (pass.settled < held.size())
        pass.queueProblem = error;
    for (;;) {
        std::optional<LocalQueue::Peeked> peeked = queue.peek(kBatch, &error);
        if (!peeked) {
            pass.queueProblem = error;
            break;
        }
        if (!peeked->unreadable.isEmpty())
            pass.queueProblem = peeked->unreadable.join(QStringLiteral("; "));
        if (peeked->entries.empty())
            break;
        std::vector<Entry> batch;
        std::vector<qint64> places;
        for (LocalQueue::Waiting &waiting : peeked->entries) {
            batch.push_back(std::move(waiting.entry));
            places.push_back(waiting.slot);
        }
        if (!store.append(batch, &error)) {
            pass.problem = error;
            return pass;
        }
        // An entry not let go is delivered again later, and adds nothing.
        if (!queue.remove(places, &error)) {
            pass.queueProblem = error;
            break;
        }
        if (int(peeked->entries.size() + size_t(peeked->unreadable.size())) < kBatch)
            break;
    }
    if (pass.settled < held.size()) {
        std::vector<Entry> rest(held.begin() + qsizetype(pass.settled), held.end());
        if (!store.append(rest, &error)) {
            pass.problem = error;
            return pass;
        }
        pass.settled = held.size();
    }
    pass.delivered = true;
    return pass;
}

void Writer::run()
{
    // The thread's own connections: a database connection serves the
    // thread that made it.
    std::unique_ptr<Store> store;
    if (m_settings.ok())
        store = std::make_unique<Store>(m_settings.settings);
    LocalQueue queue(m_queuePath);
    bool failed = false;
    for (;;) {
        qint64 asked = 0;
        std::vector<Entry> held;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            auto due = [&] { return m_stop || m_wanted > m_done; };
            // After a failure, tried again when the interval has passed.
            if (failed)
                m_wake.wait_for(lock, std::chrono::milliseconds(m_retryMilliseconds), due);
            else
                m_wake.wait(lock, due);
            if (m_stop)
                return;
            asked = m_wanted;
            held = m_unkept;
        }
        Pass pass;
        if (store)
            pass = deliver(*store, queue, held);
        else
            pass.problem = m_settings.error;
        failed = !pass.delivered;
        QString error;
        const int onDisk = queue.count(&error).value_or(0);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_unkept.erase(m_unkept.begin(), m_unkept.begin() + qsizetype(pass.settled));
            m_problem = pass.problem;
            if (failed)
                ++m_failures;
            noteOutcome(onDisk, pass.queueProblem);
            m_done = asked;
        }
        m_passed.notify_all();
    }
}

void Writer::noteOutcome(int onDisk, const QString &queueProblem)
{
    QStringList news;
    // Something on this workstation: entries held in memory, or waiting
    // entries that cannot be read. Told once for each new problem.
    QString local;
    if (!m_unkept.empty())
        local = QStringLiteral("%1 archive entries cannot be kept on this workstation and wait in memory only: "
                               "they are lost if the program ends before the archive takes them. %2")
                    .arg(m_unkept.size())
                    .arg(queueProblem);
    else if (!queueProblem.isEmpty())
        local = queueProblem;
    if (local != m_toldLocal) {
        if (!local.isEmpty())
            news << local;
        m_toldLocal = local;
    }
    const int waiting = onDisk + int(m_unkept.size());
    if (!m_problem.isEmpty() && waiting > 0 && !m_toldWaiting) {
        news << QStringLiteral("Archive entries wait on this workstation and are delivered when the archive can "
                               "be reached. %1")
                    .arg(m_problem);
        m_toldWaiting = true;
    } else if (m_problem.isEmpty() && waiting == 0 && m_toldWaiting) {
        news << QStringLiteral("The archive can be reached again: the entries that waited have been delivered.");
        m_toldWaiting = false;
    }
    if (!news.isEmpty())
        m_notice = (m_notice.isEmpty() ? QString() : m_notice + QLatin1Char(' ')) + news.join(QLatin1Char(' '));
}

} // namespace archive
