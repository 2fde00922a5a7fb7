#pragma once

#include "engine/archive/archiveentry.h"
#include "engine/lis/lissender.h"

#include <QObject>
#include <QString>

#include <memory>

class QTimer;
class QWidget;

// Live sending from the window: reads [LIS] of crvle.ini at start-up (a
// section that cannot be used is named once, and nothing is sent), hands
// each record command's archive entry to the sender, and passes its news
// (the LIS out of reach and back, a message refused) on to the window.
class LisController : public QObject
{
    Q_OBJECT
public:
    static constexpr int NoticeMilliseconds = 2000;

    LisController(QWidget *window, const QString &workDir);
    ~LisController() override;

    lis::Sender *sender() const { return m_sender.get(); }
    // The version the entry makes goes to the LIS; the command never waits
    // for it.
    void entryMade(const archive::Entry &entry);
    // Closing: what waits goes now if it can, within `milliseconds`; the
    // rest stays on this workstation for the next start.
    void finish(int milliseconds);
    // Passes the sender's news on now, if there is any.
    void showNotice();

signals:
    void notice(const QString &text);

private:
    std::unique_ptr<lis::Sender> m_sender;
    QTimer *m_timer = nullptr;
};
