#include "ui/shared/panelnotice.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QRegularExpression>
#include <QTimer>

PanelNotice::PanelNotice(QLabel *panel, int shownMilliseconds)
    : QObject(panel), m_panel(panel), m_ownText(panel->text()), m_ownToolTip(panel->toolTip()),
      m_backTimer(new QTimer(this))
{
    m_backTimer->setSingleShot(true);
    m_backTimer->setInterval(shownMilliseconds);
    connect(m_backTimer, &QTimer::timeout, this, [this] { showOwnText(m_ownText); });
    // A panel that grows or shrinks shows as many sentences as fit then.
    m_panel->installEventFilter(this);
}

QString PanelNotice::fitted(const QString &source, const QString &text, const QFontMetrics &metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    // Sentence ends: a full stop, question or exclamation mark before a
    // blank (not the dot of "crvle.cvr" or of a number).
    static const QRegularExpression end(QStringLiteral("[.!?](?=\\s)"));
    QString shown;
    QRegularExpressionMatchIterator it = end.globalMatch(text);
    while (it.hasNext()) {
        const QString candidate = text.left(it.next().capturedEnd());
        if (metrics.horizontalAdvance(candidate) > width)
            break;
        shown = candidate;
    }
    if (!shown.isEmpty())
        return shown;
    //: In a narrow status panel; %1: the subsystem ("Archive", "LIS").
    return PanelNotice::tr("%1 news: point here to read it.").arg(source);
}

bool PanelNotice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_panel && event->type() == QEvent::Resize && !m_notice.isEmpty())
        fit();
    return QObject::eventFilter(watched, event);
}

void PanelNotice::fit()
{
    const QString text = fitted(m_source, m_notice, m_panel->fontMetrics(), m_panel->contentsRect().width());
    if (m_panel->text() != text)
        m_panel->setText(text);
}

void PanelNotice::showOwnText(const QString &text)
{
    m_backTimer->stop();
    m_ownText = text;
    m_notice.clear();
    m_panel->setStyleSheet(QString());
    m_panel->setText(text);
}

void PanelNotice::showNotice(const QString &source, const QString &text)
{
    m_source = source;
    m_notice = text.simplified();
    fit();
    m_panel->setStyleSheet(QStringLiteral("color: #b00000;"));
    m_panel->setToolTip(QStringLiteral("%1\n\n%2: %3").arg(m_ownToolTip, source, text));
    m_backTimer->start();
}
