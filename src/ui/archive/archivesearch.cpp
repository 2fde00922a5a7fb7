/*
 * Runs archive searches on one detached thread, so the window does not wait on the archive. start
 * stores the query under the mutex with a ticket one higher than the last and wakes the thread.
 * The thread takes only the latest query asked, and its store gives a search up once a newer
 * ticket or stop appears. Outcomes come back to the object's thread by a queued call, and deliver
 * drops any whose ticket is not the latest. Both sides hold Shared through a shared_ptr, so the
 * thread keeps it after the object has gone.
 */
#include "ui/archive/archivesearch.h"

#include <QDeadlineTimer>
#include <QMetaObject>
#include <QPointer>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

// What the thread and the window share; the thread keeps it when it is
// left to end by itself.
struct ArchiveSearch::Shared
{
    archive::Settings settings;
    std::function<void()> beforeSearch;

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable ended;
    bool stop = false;
    bool finished = false;
    // Holds one waiting query at most: a second start before the thread takes the first replaces
    // it.
    std::optional<archive::Query> asked;
    // Atomic because the interruption check reads it while a search runs, outside the mutex.
    std::atomic<quint64> newest{0};
    quint64 askedTicket = 0;
    // Where outcomes go; null once the window's side has gone.
    ArchiveSearch *receiver = nullptr;
};

ArchiveSearch::ArchiveSearch(const archive::Settings &settings, std::function<void()> beforeSearch, QObject *parent)
    : QObject(parent), m_shared(std::make_shared<Shared>())
{
    m_shared->settings = settings;
    m_shared->beforeSearch = std::move(beforeSearch);
    m_shared->receiver = this;
    std::shared_ptr<Shared> shared = m_shared;
    std::thread([shared] {
        {
            archive::Store store(shared->settings);
            quint64 running = 0;
            // A newer search, or the end, gives this one up at its next
            // wait for the archive.
            store.setInterruption([&] { return shared->stop || shared->newest.load() != running; });
            for (;;) {
                archive::Query query;
                {
                    std::unique_lock<std::mutex> lock(shared->mutex);
                    // The predicate covers spurious wake-ups, and a query asked before the thread
                    // first waits is still seen.
                    shared->wake.wait(lock, [&] { return shared->stop || shared->asked.has_value(); });
                    if (shared->stop)
                        break;
                    query = *shared->asked;
                    running = shared->askedTicket;
                    shared->asked.reset();
                }
                // Runs outside the lock, so start is not blocked while it waits for deliveries.
                if (shared->beforeSearch)
                    shared->beforeSearch();
                Outcome outcome;
                std::optional<std::vector<archive::Entry>> entries = store.search(query, &outcome.error);
                outcome.searched = entries.has_value();
                if (entries)
                    outcome.entries = std::move(*entries);
                // Held while posting, so the destructor cannot clear receiver between the check
                // and the call.
                std::lock_guard<std::mutex> lock(shared->mutex);
                if (shared->receiver && !shared->stop && shared->newest.load() == running) {
                    ArchiveSearch *receiver = shared->receiver;
                    QMetaObject::invokeMethod(
                        receiver, [receiver, running, outcome = std::move(outcome)]() mutable {
                            receiver->deliver(running, std::move(outcome));
                        },
                        Qt::QueuedConnection);
                }
            }
        }
        // Set only after the inner scope has destroyed the store, so finished means the store is
        // gone.
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->finished = true;
        shared->ended.notify_all();
    }).detach();
}

ArchiveSearch::~ArchiveSearch()
{
    std::unique_lock<std::mutex> lock(m_shared->mutex);
    m_shared->receiver = nullptr;
    m_shared->stop = true;
    m_shared->wake.notify_all();
    // The connection is closed in the thread that made it; a thread held
    // by the archive for longer ends by itself.
    m_shared->ended.wait_for(lock, std::chrono::milliseconds(StopMilliseconds), [this] { return m_shared->finished; });
}

quint64 ArchiveSearch::start(const archive::Query &query)
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    // Tickets rise by one per start: if search 1 ends after start has made ticket 2, newest is 2,
    // not 1, and its outcome is never posted.
    m_ticket = m_shared->newest.load() + 1;
    m_shared->newest = m_ticket;
    m_shared->asked = query;
    m_shared->askedTicket = m_ticket;
    m_pending = true;
    m_shared->wake.notify_all();
    return m_ticket;
}

void ArchiveSearch::deliver(quint64 ticket, Outcome outcome)
{
    // A second guard: an outcome posted just before a newer start is dropped here.
    if (ticket != m_ticket)
        return;
    m_pending = false;
    m_outcome = std::move(outcome);
    emit found(ticket);
}
