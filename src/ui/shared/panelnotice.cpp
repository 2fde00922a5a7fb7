#include "ui/shared/panelnotice.h"

#include <QLabel>
#include <QTimer>

PanelNotice::PanelNotice(QLabel *panel, int shownMilliseconds)
    : QObject(panel), m_panel(panel), m_ownText(panel->text()), m_ownToolTip(panel->toolTip()),
      m_backTimer(new QTimer(this))
{
    m_backTimer->setSingleShot(true);
    m_backTimer->setInterval(shownMilliseconds);
    connect(m_backTimer, &QTimer::timeout, this, [this] { showOwnText(m_ownText); });
}

void PanelNotice::showOwnText(const QString &text)
{
    m_backTimer->stop();
    m_ownText = text;
    m_panel->setStyleSheet(QString());
    m_panel->setText(text);
}

void PanelNotice::showNotice(const QString &source, const QString &text)
{
    m_panel->setText(text);
    m_panel->setStyleSheet(QStringLiteral("color: #b00000;"));
    m_panel->setToolTip(QStringLiteral("%1\n\n%2: %3").arg(m_ownToolTip, source, text));
    m_backTimer->start();
}
