#include "engine/archive/archivewriter.h"

#include "engine/archive/archivestore.h"
#include "engine/archive/archivewitness.h"

#include <QDeadlineTimer>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace archive {

namespace {

// Delivered this many at a time: one transaction each.
constexpr int kBatch = 200;

} // namespace

// Everything the delivery thread uses: shared with the writer, and kept by
// a thread left to end by itself after the writer has gone.
struct Writer::State
{
    SettingsRead settings;
    QString location;
    QString queuePath;
    QString witnessPath;
    int retryMilliseconds = DefaultRetryMilliseconds;
    std::atomic<bool> stopping{false};

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable passed;
    bool stop = false;
    qint64 wanted = 0; // deliveries asked for
    qint64 done = 0;   // the last asked-for delivery that has run
    std::vector<Entry> unkept; // neither delivered nor on disk
    int waitingAfterPass = -1;  // this archive's entries after the last pass; -1: none run yet
    QString problem;
    int failures = 0;
    bool toldWaiting = false;
    int deliveredSinceTold = 0;
    QString toldLocal;
    bool alarmTold = false;
    bool witnessTold = false;
    QString notice;
    QString alarm;
};

struct Writer::Pass
{
    bool delivered = false;
    size_t settled = 0; // entries held in memory now on disk or delivered
    int deliveredCount = 0;
    QString problem;
    QString queueProblem;
    QStringList news;     // about the queue's file
    QStringList setAside; // entries set aside in this pass, each described
    QString alarm;
    QString witnessProblem; // what was seen could not be kept
};

Writer::Writer(const SettingsRead &settings, const QString &queuePath, int retryMilliseconds,
               const QString &witnessPath)
    : m_state(std::make_shared<State>()),
      m_queue(queuePath.isEmpty() ? LocalQueue::defaultPath() : queuePath)
{
    m_state->settings = settings;
    m_state->location = settings.settings.location();
    m_state->queuePath = m_queue.path();
    m_state->witnessPath = witnessPath.isEmpty() ? Witness::defaultPath() : witnessPath;
    m_state->retryMilliseconds = std::max(retryMilliseconds, 10);
    std::shared_ptr<State> state = m_state;
    m_thread.reset(QThread::create([state] { run(state); }));
    m_thread->start();
    // Entries left waiting by an earlier run go first.
    deliverWaiting();
}

Writer::~Writer()
{
    stop(StopMilliseconds);
}

bool Writer::stop(int milliseconds)
{
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->stop = true;
    }
    m_state->stopping = true;
    m_state->wake.notify_all();
    m_state->passed.notify_all();
    if (!m_thread)
        return true;
    if (m_thread->wait(QDeadlineTimer(std::max(milliseconds, 0)))) {
        m_thread.reset();
        return true;
    }
    // Held by the archive (a connection that does not answer): it ends by
    // itself, with the state it shares; destroying it now would abort.
    (void)m_thread.release();
    return false;
}

const SettingsRead &Writer::settings() const
{
    return m_state->settings;
}

QString Writer::archiveLocation() const
{
    return m_state->location;
}

bool Writer::record(const Entry &entry)
{
    QString error;
    bool kept = true;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        // Entries held in memory stay ahead of this one.
        if (!m_state->unkept.empty() || !m_queue.put(entry, m_state->location, &error)) {
            m_state->unkept.push_back(entry);
            kept = false;
        }
        const QString news = m_queue.takeNews();
        if (!news.isEmpty())
            m_state->notice = (m_state->notice.isEmpty() ? QString() : m_state->notice + QLatin1Char(' ')) + news;
    }
    deliverWaiting();
    return kept;
}

void Writer::deliverWaiting()
{
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        ++m_state->wanted;
    }
    m_state->wake.notify_all();
}

bool Writer::waitForDelivery(int milliseconds)
{
    return waitForDelivery(*m_state, milliseconds);
}

std::function<bool(int)> Writer::deliveryWaiter() const
{
    std::shared_ptr<State> state = m_state;
    return [state](int milliseconds) { return waitForDelivery(*state, milliseconds); };
}

bool Writer::waitForDelivery(State &state, int milliseconds)
{
    std::unique_lock<std::mutex> lock(state.mutex);
    const qint64 wanted = ++state.wanted;
    state.wake.notify_all();
    if (!state.passed.wait_for(lock, std::chrono::milliseconds(std::max(milliseconds, 0)),
                               [&] { return state.done >= wanted || state.stop; }))
        return false;
    return state.done >= wanted && state.waitingAfterPass == 0 && state.unkept.empty();
}

int Writer::waitingCount()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    QString error;
    return m_queue.count(m_state->location, &error).value_or(0) + int(m_state->unkept.size());
}

int Writer::heldInMemory() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return int(m_state->unkept.size());
}

QString Writer::problem() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->problem;
}

int Writer::failedDeliveries() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->failures;
}

QString Writer::takeNotice()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    QString notice;
    notice.swap(m_state->notice);
    return notice;
}

QString Writer::takeAlarm()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    QString alarm;
    alarm.swap(m_state->alarm);
    return alarm;
}

Writer::Pass Writer::deliver(State &state, Store &store, LocalQueue &queue, Witness &witness,
                             const std::vector<Entry> &held)
{
    Pass pass;
    QString error;
    // Entries held in memory are newer than any on disk: they join the end
    // of the queue when it takes them again.
    while (pass.settled < held.size() && queue.put(held[pass.settled], state.location, &error))
        ++pass.settled;
    if (pass.settled < held.size())
        pass.queueProblem = error;

    // The archive as this workstation saw it before anything goes in.
    const std::optional<WitnessCheck> check = checkWitness(store, witness, &error);
    if (!check) {
        pass.problem = error;
        return pass;
    }
    pass.alarm = check->problem;
    qint64 lastSeq = check->head.sequence;
    QString lastHash = check->head.hash;

    // Whether the batch went in; an entry refused for what it holds is
    // found by trying the batch's entries one at a time, and set aside.
    auto deliverBatch = [&](std::vector<LocalQueue::Waiting> &waiting) {
        std::vector<Entry> batch;
        std::vector<qint64> places;
        for (LocalQueue::Waiting &one : waiting) {
            batch.push_back(one.entry);
            places.push_back(one.slot);
        }
        auto note = [&](const std::vector<Entry> &appended) {
            for (const Entry &entry : appended) {
                if (entry.sequence > lastSeq) {
                    lastSeq = entry.sequence;
                    lastHash = entry.hash;
                }
            }
        };
        std::optional<Store::Added> added = store.append(batch, &error);
        if (added) {
            note(batch);
            pass.deliveredCount += added->added;
            // An entry not let go is delivered again later, and adds nothing.
            if (!queue.remove(places, &error))
                pass.queueProblem = error;
            return true;
        }
        if (store.failure() != Store::Failure::Content) {
            pass.problem = error;
            return false;
        }
        for (LocalQueue::Waiting &one : waiting) {
            std::vector<Entry> single{one.entry};
            added = store.append(single, &error);
            if (added) {
                note(single);
                pass.deliveredCount += added->added;
                if (!queue.remove({one.slot}, &error))
                    pass.queueProblem = error;
            } else if (store.failure() == Store::Failure::Content) {
                pass.setAside << QStringLiteral("%1: %2").arg(entryLabel(one.entry), error);
                if (!queue.setAside(one.slot, error, &error))
                    pass.queueProblem = error;
            } else {
                pass.problem = error;
                return false;
            }
        }
        return true;
    };

    for (;;) {
        std::optional<LocalQueue::Peeked> peeked = queue.peek(state.location, kBatch, &error);
        if (!peeked) {
            pass.queueProblem = error;
            break;
        }
        if (!peeked->unreadable.isEmpty())
            pass.queueProblem = peeked->unreadable.join(QStringLiteral("; "));
        if (peeked->entries.empty())
            break;
        const bool full = int(peeked->entries.size() + size_t(peeked->unreadable.size())) >= kBatch;
        if (!deliverBatch(peeked->entries))
            return pass;
        if (!full || state.stopping)
            break;
    }
    const QString news = queue.takeNews();
    if (!news.isEmpty())
        pass.news << news;
    if (pass.settled < held.size()) {
        std::vector<Entry> rest(held.begin() + qsizetype(pass.settled), held.end());
        const std::optional<Store::Added> added = store.append(rest, &error);
        if (!added) {
            pass.problem = error;
            return pass;
        }
        for (const Entry &entry : rest) {
            if (entry.sequence > lastSeq) {
                lastSeq = entry.sequence;
                lastHash = entry.hash;
            }
        }
        pass.deliveredCount += added->added;
        pass.settled = held.size();
    }
    // What this workstation has now seen: kept only of an archive that
    // agreed with what it saw before, so that a rewritten one stays named.
    if (check->problem.isEmpty()
        && !recordSighting(witness, store.settings(), check->head.archiveId, lastSeq, lastHash, &error))
        pass.witnessProblem = error;
    pass.delivered = true;
    return pass;
}

void Writer::run(const std::shared_ptr<State> &shared)
{
    State &state = *shared;
    // The thread's own connections: a database connection serves the
    // thread that made it.
    std::unique_ptr<Store> store;
    if (state.settings.ok()) {
        store = std::make_unique<Store>(state.settings.settings);
        store->setInterruption([&state] { return state.stopping.load(); });
    }
    LocalQueue queue(state.queuePath);
    Witness witness(state.witnessPath);
    QString error;
    // Entries of an earlier version waiting for this folder's archive, and
    // those set aside at an earlier start, are tried (again).
    queue.adoptUnaddressed(state.location, state.settings.settings.workingFolder, &error);
    queue.takeBackSetAside(state.location, &error);
    bool failed = false;
    for (;;) {
        qint64 asked = 0;
        std::vector<Entry> held;
        {
            std::unique_lock<std::mutex> lock(state.mutex);
            auto due = [&] { return state.stop || state.wanted > state.done; };
            // After a failure, tried again when the interval has passed.
            if (failed)
                state.wake.wait_for(lock, std::chrono::milliseconds(state.retryMilliseconds), due);
            else
                state.wake.wait(lock, due);
            if (state.stop) {
                state.passed.notify_all();
                return;
            }
            asked = state.wanted;
            held = state.unkept;
        }
        Pass pass;
        if (store)
            pass = deliver(state, *store, queue, witness, held);
        else
            pass.problem = state.settings.error;
        failed = !pass.delivered;
        const int onDisk = queue.count(state.location, &error).value_or(0);
        {
            std::lock_guard<std::mutex> lock(state.mutex);
            state.unkept.erase(state.unkept.begin(), state.unkept.begin() + qsizetype(pass.settled));
            state.problem = pass.problem;
            if (failed)
                ++state.failures;
            noteOutcome(state, pass, onDisk);
            state.waitingAfterPass = onDisk + int(state.unkept.size());
            state.done = asked;
        }
        state.passed.notify_all();
    }
}

void Writer::noteOutcome(State &state, const Pass &pass, int onDisk)
{
    QStringList news = pass.news;
    // Something on this workstation: entries held in memory, or waiting
    // entries that cannot be read. Told once for each new problem.
    QString local;
    if (!state.unkept.empty())
        local = QStringLiteral("%1 archive entries wait in memory only. They cannot be kept on this workstation and "
                               "are lost if the program ends before the archive takes them. %2")
                    .arg(state.unkept.size())
                    .arg(pass.queueProblem);
    else if (!pass.queueProblem.isEmpty())
        local = pass.queueProblem;
    if (local != state.toldLocal) {
        if (!local.isEmpty())
            news << local;
        state.toldLocal = local;
    }
    for (const QString &entry : pass.setAside) {
        news << QStringLiteral("An archive entry was set aside. The archive refuses %1 It stays on this workstation "
                               "(\"corvale-tool archive queue\" lists it); the entries after it went on.")
                    .arg(entry.endsWith(QLatin1Char('.')) ? entry : entry + QLatin1Char('.'));
    }
    // Told once: the archive goes on growing past what was seen, and the
    // text with it.
    if (!pass.witnessProblem.isEmpty() && !state.witnessTold) {
        state.witnessTold = true;
        news << QStringLiteral("What this workstation saw of the archive cannot be kept. %1.").arg(pass.witnessProblem);
    }
    if (!pass.alarm.isEmpty() && !state.alarmTold) {
        state.alarmTold = true;
        state.alarm = pass.alarm;
        news << QStringLiteral("The archive was rewritten or cut. %1").arg(pass.alarm);
    }
    const int waiting = onDisk + int(state.unkept.size());
    state.deliveredSinceTold += pass.deliveredCount;
    if (!state.problem.isEmpty() && waiting > 0 && !state.toldWaiting) {
        news << QStringLiteral("Archive entries wait on this workstation. They are delivered when the archive can "
                               "be reached. %1")
                    .arg(state.problem);
        state.toldWaiting = true;
        state.deliveredSinceTold = 0;
    } else if (state.problem.isEmpty() && waiting == 0 && state.toldWaiting) {
        // Only what reached this archive is said to have been delivered.
        news << (state.deliveredSinceTold == 1
                     ? QStringLiteral("The archive can be reached again: the entry that waited has been delivered.")
                     : QStringLiteral("The archive can be reached again: the %1 entries that waited have been "
                                      "delivered.")
                           .arg(state.deliveredSinceTold));
        state.toldWaiting = false;
    }
    if (!news.isEmpty())
        state.notice = (state.notice.isEmpty() ? QString() : state.notice + QLatin1Char(' ')) + news.join(QLatin1Char(' '));
}

} // namespace archive
