#pragma once

#include "engine/archive/archivequeue.h"
#include "engine/archive/archivesettings.h"

#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

class QThread;

// What the program does with each new entry: keeps it on this workstation
// (the local queue, on disk before the command returns), and a thread of
// its own delivers it to the archive, together with any that wait before
// it, in order. The command never waits for the archive, and an archive
// out of reach never stops the user's work: entries wait and are
// delivered when it is back (tried again whenever an entry comes and
// every retry interval), and the user is told once (takeNotice) when they
// start waiting and once when they have all gone.
namespace archive {

class Writer
{
public:
    static constexpr int DefaultRetryMilliseconds = 30000;

    // `queuePath` empty: LocalQueue::defaultPath().
    explicit Writer(const SettingsRead &settings, const QString &queuePath = QString(),
                    int retryMilliseconds = DefaultRetryMilliseconds);
    // Ends the delivery thread; entries not delivered wait in the queue
    // for the next start.
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    // Called from the thread that made the writer (the window's).

    // The entry goes on its way. False when it could not be kept on disk:
    // it then waits in memory, and the notice says that it is lost if the
    // program ends before it is delivered.
    bool record(const Entry &entry);
    // Asks for a delivery now (the window may call it now and then).
    void deliverWaiting();
    // Asks for a delivery and waits, up to `milliseconds`, until one has
    // run; answers whether nothing waits any more. For programs without a
    // window and for tests.
    bool waitForDelivery(int milliseconds);

    // Entries not yet delivered: on disk and in memory.
    int waitingCount();
    // Why the last delivery failed; empty while the archive takes entries.
    QString problem() const;
    // Deliveries that failed since the start.
    int failedDeliveries() const;
    // A text for the status bar when there is news, once; empty otherwise.
    QString takeNotice();

    const SettingsRead &settings() const { return m_settings; }

private:
    struct Pass;

    void run();
    Pass deliver(class Store &store, LocalQueue &queue, const std::vector<Entry> &held);
    void noteOutcome(int waiting, const QString &queueProblem);

    const SettingsRead m_settings;
    const QString m_queuePath;
    const int m_retryMilliseconds;
    LocalQueue m_queue; // this thread's connection: puts and counts

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_passed;
    bool m_stop = false;
    qint64 m_wanted = 0;  // deliveries asked for
    qint64 m_done = 0;    // the last asked-for delivery that has run
    std::vector<Entry> m_unkept; // neither delivered nor on disk
    QString m_problem;
    int m_failures = 0;
    bool m_toldWaiting = false;
    QString m_toldLocal;
    QString m_notice;
    std::unique_ptr<QThread> m_thread;
};

} // namespace archive
