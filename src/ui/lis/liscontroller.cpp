/*
 * Owns a lis::Sender built from the settings read in workDir and stands between the window and it.
 * entryMade hands entries on, startClosing and finish bound the sending at closing, and showNotice
 * moves the sender's news to the status panel. A timer polls for news every NoticeMilliseconds,
 * started only when the sender is enabled.
 */
#include "ui/lis/liscontroller.h"

#include "ui/shared/panelnotice.h"
#include "ui/shared/userdialogs.h"

#include <QDeadlineTimer>
#include <QTimer>
#include <QWidget>

#include <algorithm>

LisController::LisController(QWidget *window, const QString &workDir, PanelNotice *notice)
    : QObject(window), m_notice(notice)
{
    const lis::SettingsRead settings = lis::readSettings(workDir);
    m_sender = std::make_unique<lis::Sender>(settings, workDir);
    // The sender exists even with unusable settings, so no call meets a null sender; the warning
    // appears only here, at start-up.
    if (!settings.ok()) {
        UserDialogs::instance().warning(window, QString::fromLatin1(ProgramTitle),
                                        tr("%1\n\nThe work goes on, but no result is sent to the "
                                           "laboratory information system until the section is put "
                                           "right and the program started again.")
                                            .arg(settings.error));
    }
    m_timer = new QTimer(this);
    m_timer->setInterval(NoticeMilliseconds);
    connect(m_timer, &QTimer::timeout, this, &LisController::showNotice);
    if (m_sender->enabled())
        m_timer->start();
}

LisController::~LisController() = default;

void LisController::entryMade(const archive::Entry &entry)
{
    m_sender->send(entry);
    // News from this send shows at once rather than at the next tick.
    showNotice();
}

void LisController::startClosing()
{
    m_sender->sendWaiting();
}

void LisController::finish(const QDeadlineTimer &closing)
{
    // ClosingStopMilliseconds of the remaining time is kept for the thread to end. With 1000 ms
    // left it waits 700; with under 300 ms left it waits 0.
    if (m_sender->waitingCount() > 0)
        m_sender->waitForDelivery(int(std::max<qint64>(0, closing.remainingTime() - ClosingStopMilliseconds)));
}

void LisController::showNotice()
{
    const QString text = m_sender->takeNotice();
    // An empty text means there is no news.
    if (!text.isEmpty())
        m_notice->showNotice(QStringLiteral("LIS"), text);
}
