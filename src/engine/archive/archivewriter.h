#pragma once

#include "engine/archive/archivequeue.h"
#include "engine/archive/archivesettings.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QThread;

// What the program does with each new entry: keeps it on this workstation
// (the local queue, on disk before the command returns), and a thread of
// its own delivers it to the archive it was made for, together with any
// that wait before it, in order. The command never waits for the archive,
// and an archive out of reach never stops the user's work: entries wait
// and are delivered when it is back (tried again whenever an entry comes
// and every retry interval), and the user is told once (takeNotice) when
// they start waiting and once when they have all gone. An entry the
// archive refuses for what it holds is set aside and named, and the rest
// go on. Before each delivery the archive is checked against what this
// workstation saw of it (archivewitness.h); an archive rewritten or cut
// is told once (takeAlarm).
namespace archive {

class Store;
class Witness;

class Writer
{
public:
    static constexpr int DefaultRetryMilliseconds = 30000;
    // How long the destructor waits for the delivery thread to end.
    static constexpr int StopMilliseconds = 1000;

    // `queuePath` empty: LocalQueue::defaultPath(); `witnessPath` empty:
    // Witness::defaultPath().
    explicit Writer(const SettingsRead &settings, const QString &queuePath = QString(),
                    int retryMilliseconds = DefaultRetryMilliseconds, const QString &witnessPath = QString());
    // stop(StopMilliseconds).
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    // Called from the thread that made the writer (the window's).

    // The entry goes on its way. False when it could not be kept on disk:
    // it then waits in memory, and the notice says that it is lost if the
    // program ends before it is delivered.
    bool record(const Entry &entry);
    // Entries not yet delivered to this writer's archive: on disk (those
    // set aside left out) and in memory.
    int waitingCount();

    // From any thread.

    // Asks for a delivery now (the window may call it now and then).
    void deliverWaiting();
    // Asks for a delivery and waits, up to `milliseconds`, until one has
    // run; answers whether nothing waits for this writer's archive any
    // more. For programs without a window, searches and tests.
    bool waitForDelivery(int milliseconds);
    // waitForDelivery as a function that stays safe to call after the
    // writer has gone (it then returns at once): for a thread of another
    // part of the program.
    std::function<bool(int milliseconds)> deliveryWaiter() const;
    // Entries neither on disk nor delivered.
    int heldInMemory() const;
    // Why the last delivery failed; empty while the archive takes entries.
    QString problem() const;
    // Deliveries that failed since the start.
    int failedDeliveries() const;
    // A text for the status bar when there is news, once; empty otherwise.
    // Its first sentence is short: a narrow panel shows at least that.
    QString takeNotice();
    // The archive rewritten or cut since this workstation saw it: a text
    // for a message, once; empty otherwise.
    QString takeAlarm();
    // Ends the deliveries: the thread stops at the next moment it may, at
    // the latest after `milliseconds`; one held longer (a server that does
    // not answer) is left to end by itself. What was not delivered waits
    // on disk for the next start. Answers whether the thread ended in time.
    bool stop(int milliseconds);

    const SettingsRead &settings() const;
    // Settings::location() of its archive: the entries it delivers.
    QString archiveLocation() const;

private:
    struct State;
    struct Pass;

    static void run(const std::shared_ptr<State> &state);
    static Pass deliver(State &state, Store &store, LocalQueue &queue, Witness &witness,
                        const std::vector<Entry> &held);
    static void noteOutcome(State &state, const Pass &pass, int waiting);
    static bool waitForDelivery(State &state, int milliseconds);

    std::shared_ptr<State> m_state;
    LocalQueue m_queue; // this thread's connection: puts and counts
    std::unique_ptr<QThread> m_thread;
};

} // namespace archive
