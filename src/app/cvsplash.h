#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;

// The splash window, which also serves as the About box.
//
// Splash mode: no frame, always on top, only the picture and the version
// line visible; it closes after three seconds, on a click on the picture or
// on Escape. Dialog mode: a dialog titled "About" that also shows the notice
// line and the Close button, and never closes by itself.
class TSplash : public QDialog
{
    Q_OBJECT
public:
    static constexpr int TimerInterval = 3000;

    TSplash(QWidget *owner, bool splashMode);

    bool isSplashMode() const { return m_splashMode; }
    QLabel *Image() const { return m_image; }
    QLabel *lblVersion() const { return m_version; }
    QLabel *noticeLabel() const { return m_notice; }
    QPushButton *btnClose() const { return m_close; }
    QTimer *Timer() const { return m_timer; }

public slots:
    // Bound to the Close button, the timer and (in splash mode) a click on
    // the picture: closes the window.
    void ClickEvent();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_splashMode;
    QLabel *m_image;
    QLabel *m_version;
    QLabel *m_notice;
    QPushButton *m_close;
    QTimer *m_timer;
};

void ShowSplash();
void ShowAbout(QWidget *owner);
