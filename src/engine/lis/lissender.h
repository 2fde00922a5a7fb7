#pragma once

#include "engine/archive/archiveentry.h"
#include "engine/lis/lisoutbox.h"
#include "engine/lis/lissettings.h"
#include "engine/systemdata/organismcodes.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// Live sending: every record command's archive entry becomes an HL7
// message of the record's version (final, corrected, withdrawn), kept in
// the outbox before the command returns; a thread of its own sends the
// waiting messages over MLLP, in order, each once the one before it has
// been answered. AA: done. AE or AR: set aside (kept, shown, listed by
// corvale-tool lis queue), and the next goes. No answer in time or a
// connection lost: the connection is closed and the same message, with the
// same MSH-10, goes again after the retry time, so that a listener that
// took it already can tell. The user's work never waits for the LIS.
namespace lis {

class Sender
{
public:
    // `outboxPath` empty: Outbox::defaultPath(). `workDir` holds the data
    // sets whose organisms' codes go with the messages.
    Sender(const SettingsRead &settings, const QString &workDir, const QString &outboxPath = QString());
    ~Sender();
    Sender(const Sender &) = delete;
    Sender &operator=(const Sender &) = delete;

    // [LIS] is there and sound: messages are made and sent.
    bool enabled() const { return m_settings.ok() && m_settings.settings.enabled; }
    const SettingsRead &settings() const { return m_settings; }

    // Called from the thread that made the sender.

    // The message of the version the entry makes goes on its way; an entry
    // that changes no record (Save) sends nothing. False, with the notice
    // saying why, when it could not be kept.
    bool send(const archive::Entry &entry);
    void sendWaiting();
    // Asks for a pass and waits up to `milliseconds` for one to have run;
    // answers whether nothing waits any more.
    bool waitForDelivery(int milliseconds);
    int waitingCount();
    QString problem() const;
    // A text for the status bar when there is news, once; empty otherwise.
    QString takeNotice();

private:
    void run();
    // Sends what waits; false when the LIS could not be reached.
    bool pass(Outbox &outbox, class MllpConnection &connection);
    void setNotice(const QString &notice);

    const SettingsRead m_settings;
    const QString m_outboxPath;
    Outbox m_outbox; // this thread's connection
    organismcodes::CodeBook m_codes;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_passed;
    std::atomic<bool> m_stop{false};
    qint64 m_wanted = 0;
    qint64 m_done = 0;
    QString m_problem;
    bool m_toldWaiting = false;
    QString m_notice;
    std::thread m_thread;
};

} // namespace lis
