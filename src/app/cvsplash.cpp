#include "app/cvsplash.h"

#include "app/glyphs.h"
#include "app/versiontext.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

namespace {
constexpr int kClientWidth = 355;
constexpr int kClientHeight = 316;
constexpr int kPictureHeight = 264;
} // namespace

TSplash::TSplash(QWidget *owner, bool splashMode)
    : QDialog(owner), m_splashMode(splashMode)
{
    setObjectName(QStringLiteral("Splash"));
    setWindowTitle(tr("About"));
    setModal(true);

    m_image = new QLabel(this);
    m_image->setObjectName(QStringLiteral("Image"));
    m_image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_image->setPixmap(glyphs::splashPicture());
    m_image->setGeometry(0, 0, kClientWidth, kClientHeight);
    m_image->installEventFilter(this);

    m_version = new QLabel(this);
    m_version->setObjectName(QStringLiteral("lblVersion"));
    m_version->setAttribute(Qt::WA_TranslucentBackground);
    m_version->setStyleSheet(QStringLiteral("color: white;"));
    QFont versionFont(QStringLiteral("Arial"));
    versionFont.setPixelSize(11);
    m_version->setFont(versionFont);
    m_version->move(280, 232);
    m_version->setText(tr("Version %1").arg(VersionText()));
    m_version->adjustSize();

    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("NoticeLabel"));
    m_notice->setGeometry(8, 266, 341, 16);
    m_notice->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_notice->setText(tr("Copyright \u00A9 2026 The Corvale developers"));

    m_close = new QPushButton(tr("Close"), this);
    m_close->setObjectName(QStringLiteral("btnClose"));
    m_close->setGeometry(136, 285, 75, 25);
    connect(m_close, &QPushButton::clicked, this, &TSplash::ClickEvent);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer"));
    m_timer->setInterval(TimerInterval);
    m_timer->setSingleShot(false);
    connect(m_timer, &QTimer::timeout, this, &TSplash::ClickEvent);

    if (m_splashMode) {
        setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setFixedSize(kClientWidth, kPictureHeight);
        m_timer->start();
    } else {
        setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                       | Qt::WindowCloseButtonHint);
        setFixedSize(kClientWidth, kClientHeight);
    }
    // The picture control spans the client area; the notice line and the
    // Close button lie below the picture and show only in dialog mode.
    m_notice->raise();
    m_close->raise();
    m_version->raise();
}

void TSplash::ClickEvent()
{
    m_timer->stop();
    accept();
}

bool TSplash::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_image && m_splashMode && event->type() == QEvent::MouseButtonPress) {
        ClickEvent();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void ShowSplash()
{
    TSplash splash(nullptr, true);
    splash.exec();
}

void ShowAbout(QWidget *owner)
{
    TSplash about(owner, false);
    about.exec();
}
