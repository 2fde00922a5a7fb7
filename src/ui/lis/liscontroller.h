#pragma once

#include "engine/archive/archiveentry.h"
#include "engine/lis/lissender.h"

#include <QObject>
#include <QString>

#include <memory>

class PanelNotice;
class QDeadlineTimer;
class QTimer;
class QWidget;

// Live sending from the window: reads [LIS] of crvle.ini at start-up (a
// section that cannot be used is named once, and nothing is sent), hands
// each record command's archive entry to the sender, and shows its news
// (the LIS out of reach and back, a message refused) in the status bar.
class LisController : public QObject
{
    Q_OBJECT
public:
    static constexpr int NoticeMilliseconds = 2000;
    // Of the closing time, what the sending thread is given to end (it
    // looks whether to end every 100 ms however long the LIS is silent).
    static constexpr int ClosingStopMilliseconds = 300;

    // Its news shows in `notice`, the window's status panel.
    LisController(QWidget *window, const QString &workDir, PanelNotice *notice);
    ~LisController() override;

    lis::Sender *sender() const { return m_sender.get(); }
    // The version the entry makes goes to the LIS; the command never waits
    // for it.
    void entryMade(const archive::Entry &entry);
    // Closing: what waits goes now if it can, before `closing`; the rest
    // stays on this workstation for the next start. startClosing asks for
    // the sending at once, so that it goes on while the window waits for
    // something else.
    void startClosing();
    void finish(const QDeadlineTimer &closing);
    // Shows the sender's news now, if there is any.
    void showNotice();

private:
    PanelNotice *m_notice;
    std::unique_ptr<lis::Sender> m_sender;
    QTimer *m_timer = nullptr;
};
