#pragma once

#include "engine/archive/archivequeue.h"
#include "engine/archive/archivesettings.h"
#include "engine/archive/archivestore.h"

#include <QElapsedTimer>
#include <QString>

#include <memory>
#include <vector>

// What the program does with each new entry: keeps it on this workstation
// (the local queue), then delivers it to the archive together with any
// that wait before it, in order. An archive out of reach never stops the
// user's work: entries wait and are delivered when it is back, and the
// user is told once (takeNotice) when they start waiting and once when
// they have all gone.
namespace archive {

class Writer
{
public:
    static constexpr int DefaultRetryMilliseconds = 30000;

    // `queuePath` empty: LocalQueue::defaultPath().
    explicit Writer(const SettingsRead &settings, const QString &queuePath = QString());
    ~Writer();

    // After a failed delivery, new entries only wait until this much time
    // has passed, so that an archive out of reach does not hold every
    // command for the connection's time-out.
    void setRetryInterval(int milliseconds) { m_retryMilliseconds = milliseconds; }

    // The entry goes on its way. False only when it could be neither
    // delivered nor kept on disk: it then waits in memory, and the notice
    // says that it is lost if the program ends before it is delivered.
    bool record(const Entry &entry);
    // Tries to deliver what waits (the window calls it now and then); does
    // nothing while the retry interval since a failure runs, unless forced.
    void deliverWaiting(bool force = false);

    // Entries not yet delivered: on disk and in memory.
    int waitingCount();
    // Why the last delivery failed; empty while the archive takes entries.
    QString problem() const { return m_problem; }
    // A text for the status bar when there is news, once; empty otherwise.
    QString takeNotice();

    Store *store() { return m_store.get(); }
    const SettingsRead &settings() const { return m_settings; }

private:
    bool deliver();
    void noteOutcome();

    SettingsRead m_settings;
    std::unique_ptr<Store> m_store;
    LocalQueue m_queue;
    std::vector<Entry> m_unkept; // neither delivered nor on disk
    QString m_problem;
    QString m_queueProblem;
    bool m_toldWaiting = false;
    QString m_toldLocal;
    QString m_notice;
    QElapsedTimer m_sinceFailure;
    int m_retryMilliseconds = DefaultRetryMilliseconds;
};

} // namespace archive
