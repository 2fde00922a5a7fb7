/*
 * Turns each record command's archive entry into an HL7 message, stores it in the outbox on the
 * calling thread, and leaves delivery to a worker thread that drains the outbox over one MLLP
 * connection. The two threads meet through m_mutex and two counters: callers raise m_wanted and
 * signal m_wake, and run() copies m_wanted before a pass, stores that copy in m_done afterwards
 * and signals m_passed, which waitForDelivery waits on. The worker uses its own Outbox and
 * connection, while m_outbox serves the calling thread. Status text comes back through m_problem
 * and m_notice, read under the same mutex.
 */
#include "engine/lis/lissender.h"

#include "engine/archive/archivehistory.h"
#include "engine/details/dateformat.h"
#include "engine/lis/mllpconnection.h"
#include "engine/results/resultsexport.h"

#include <QLockFile>

#include <chrono>

namespace lis {

namespace {

// Withdrawn, and any value outside the three cases, falls through to "W".
QString statusLetter(resultsexport::ResultStatus status)
{
    switch (status) {
    case resultsexport::ResultStatus::Final:
        return QStringLiteral("F");
    case resultsexport::ResultStatus::Corrected:
        return QStringLiteral("C");
    case resultsexport::ResultStatus::Withdrawn:
        break;
    }
    return QStringLiteral("W");
}

} // namespace

// Members are initialised in declaration order, so m_outboxPath is resolved before m_outbox opens
// it.
Sender::Sender(const SettingsRead &settings, const QString &workDir, const QString &outboxPath)
    : m_settings(settings), m_outboxPath(outboxPath.isEmpty() ? Outbox::defaultPath() : outboxPath),
      m_outbox(m_outboxPath), m_codes(workDir)
{
    // The thread starts last, once every member it reads exists; a disabled sender has no thread,
    // and the methods that need one return early.
    if (enabled())
        m_thread = std::thread([this] { run(); });
}

Sender::~Sender()
{
    {
        // m_stop is set under the mutex so the worker cannot miss it between checking its wait
        // predicate and going to sleep; MllpConnection reads the same flag to give up blocking
        // socket calls.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool Sender::send(const archive::Entry &entry)
{
    if (!enabled())
        return true;
    // m_outbox is passed as the archive::Holdings, so the identities it keeps are read from and
    // written to the outbox file.
    const std::optional<archive::Version> version = archive::versionOf(entry, m_outbox);
    if (!version)
        return true;
    resultsexport::Options options;
    options.today = QDate::currentDate();
    options.localeDateSeparator = dateformat::localeDateSeparator();
    options.created = QDateTime::currentDateTime();
    options.codes = &m_codes;
    options.sendingApplication = m_settings.settings.sendingApplication;
    options.sendingFacility = m_settings.settings.sendingFacility;
    options.receivingApplication = m_settings.settings.receivingApplication;
    options.receivingFacility = m_settings.settings.receivingFacility;
    // The version's fields, joined by tabs and encoded as a line, become a ResultsRecord that
    // field() and hl7Message() can read.
    const ResultsRecord record = ResultsRecord::fromLine(linecodec::encodeNew(version->record.join(QLatin1Char('\t'))));
    Message message;
    // The control ID is kept with the message so pass() can match an answer's MSA-2 against it.
    message.controlId = resultsexport::messageControlId(version->version.version);
    message.accession = record.field(SpecNumField);
    message.status = statusLetter(version->version.status);
    message.made = QDateTime::currentDateTime();
    message.body = resultsexport::hl7Message(record, version->version, options);
    QString error;
    const bool kept = m_outbox.put(message, &error);
    if (!kept)
        setNotice(QStringLiteral("A message for the LIS (accession %1) cannot be kept on this workstation and is not "
                                 "sent: %2")
                      .arg(message.accession, error));
    // The worker is woken even when this message could not be kept, so messages already waiting
    // still go.
    sendWaiting();
    return kept;
}

void Sender::sendWaiting()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Each call raises m_wanted; run()'s wait predicate stays true until a pass stores that
        // value in m_done, and calls made during a pass are served by the next one.
        ++m_wanted;
    }
    m_wake.notify_all();
}

bool Sender::waitForDelivery(int milliseconds)
{
    if (!enabled())
        return true;
    qint64 target = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // target is this call's own request: m_done reaches it only after a pass that began after
        // it, or one skipped because another program holds the send lock.
        target = ++m_wanted;
    }
    m_wake.notify_all();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_passed.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return m_done >= target; });
    lock.unlock();
    // The answer comes from the outbox, not from whether the wait timed out.
    return waitingCount() == 0;
}

int Sender::waitingCount()
{
    if (!enabled())
        return 0;
    // A count that cannot be read is taken as zero.
    return m_outbox.waitingCount(nullptr).value_or(0);
}

QString Sender::problem() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_problem;
}

QString Sender::takeNotice()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QString notice;
    // The swap empties m_notice, so each notice is returned once.
    notice.swap(m_notice);
    return notice;
}

void Sender::setNotice(const QString &notice)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_notice = notice;
}

bool Sender::pass(Outbox &outbox, MllpConnection &connection)
{
    const Settings &settings = m_settings.settings;
    for (;;) {
        // Checked before each message, so a sender being destroyed does not wait for the whole
        // queue.
        if (m_stop)
            return true;
        QString error;
        const std::optional<std::optional<Message>> next = outbox.firstWaiting(&error);
        if (!next) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_problem = error;
            return false;
        }
        // Nothing waits: the pass succeeded.
        if (!*next)
            return true;
        const Message &message = **next;
        // The connection stays open across messages and passes; it is opened again only after it
        // was closed by a failure.
        if (!connection.isOpen() && !connection.connectTo(settings.host, settings.port, settings.answerSeconds * 1000, &error)) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_problem = error;
            return false;
        }
        std::optional<Acknowledgement> ack;
        if (connection.sendFrame(message.body, settings.answerSeconds * 1000, &error)) {
            // An answer to another message (one sent before a connection was
            // lost) is passed over; one that names none answers this one,
            // the only one on its way. An answer not understood says nothing
            // of whether the message was taken: it goes again later.
            for (;;) {
                const std::optional<QByteArray> answer = connection.readFrame(settings.answerSeconds * 1000, &error);
                if (!answer)
                    break;
                ack = readAcknowledgement(*answer, &error);
                // Ends on no answer in time, an answer not understood, one with no control ID, or
                // one naming this message; an answer naming another is dropped and the next is
                // read.
                if (!ack || ack->controlId.isEmpty() || ack->controlId == message.controlId)
                    break;
                ack.reset();
            }
        }
        if (!ack) {
            // The message stays waiting; closing drops any late answer still buffered, and the
            // next attempt connects afresh.
            connection.close();
            std::lock_guard<std::mutex> lock(m_mutex);
            m_problem = QStringLiteral("%1: %2").arg(settings.describe(), error);
            return false;
        }
        // AA or CA: the message leaves the outbox and the next one goes.
        if (ack->accepted()) {
            outbox.remove(message.slot, &error);
            continue;
        }
        // For example code AE with text "Unknown patient" gives "AE: Unknown patient"; with no
        // text, just "AE".
        const QString answer = QStringLiteral("%1%2").arg(ack->code, ack->text.isEmpty() ? QString() : QStringLiteral(": ") + ack->text);
        // Once set aside, the message is no longer the first waiting, so the loop moves on to the
        // next.
        outbox.refuse(message.slot, answer, &error);
        setNotice(QStringLiteral("%1 refused the message for accession %2 (%3). It is kept on this workstation: "
                                 "\"corvale-tool lis queue\" lists it.")
                      .arg(settings.describe(), message.accession.isEmpty() ? QStringLiteral("(none)") : message.accession,
                           answer));
    }
}

void Sender::run()
{
    // A second Outbox on the same path, used only by this thread.
    Outbox outbox(m_outboxPath);
    MllpConnection connection(&m_stop);
    // Two programs of one user share the outbox: one sends at a time, so
    // that no message goes twice at once and the order holds. A program
    // that ended (or crashed) leaves the lock to the next.
    QLockFile sending(m_outboxPath + QStringLiteral(".sending"));
    // The wait is bounded by the retry time, so even with no request a pass runs every
    // RetrySeconds, e.g. every 30 s.
    const auto retry = std::chrono::seconds(m_settings.settings.retrySeconds);
    for (;;) {
        qint64 wanted = 0;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait_for(lock, retry, [&] { return m_stop || m_wanted > m_done; });
            if (m_stop)
                break;
            wanted = m_wanted;
        }
        // The lock is taken once and then held for the life of this thread; tryLock(0) does not
        // wait. When another program holds it, m_done is still advanced so waitForDelivery does
        // not wait out its full time, and the messages are left to the program that sends.
        if (!sending.isLocked() && !sending.tryLock(0)) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = wanted;
            m_passed.notify_all();
            continue;
        }
        const bool reached = pass(outbox, connection);
        const int waiting = outbox.waitingCount(nullptr).value_or(0);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (reached)
                m_problem.clear();
            // m_toldWaiting shows the unreachable notice once per outage, and the all-taken notice
            // only after one: LIS down with 3 waiting gives "3 messages wait…", and a later pass
            // that empties the outbox gives "…has taken every message that waited."
            if (!reached && waiting > 0 && !m_toldWaiting) {
                m_toldWaiting = true;
                // What matters first, a sentence of its own: a narrow panel
                // shows the sentences that fit whole.
                m_notice = QStringLiteral("The LIS cannot be reached. %1 messages wait on this workstation and go "
                                          "when it is back; the work goes on (%2).")
                               .arg(waiting)
                               .arg(m_problem);
            } else if (reached && waiting == 0 && m_toldWaiting) {
                m_toldWaiting = false;
                m_notice = QStringLiteral("%1 has taken every message that waited.").arg(m_settings.settings.describe());
            }
            // m_done takes the value copied before the pass, so requests made during it still
            // count as unserved and start another pass.
            m_done = wanted;
        }
        m_passed.notify_all();
    }
}

} // namespace lis
