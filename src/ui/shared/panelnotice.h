#pragma once

#include <QObject>
#include <QString>

class QLabel;
class QTimer;

// A status-bar panel that shows its own text and, for a while, a notice in
// its place: in red, where the eye goes after a command. The panel's own
// text comes back after a while, and its tool tip keeps the news. A new
// text of its own takes the panel back at once.
class PanelNotice : public QObject
{
    Q_OBJECT
public:
    static constexpr int ShownMilliseconds = 15000;

    // Takes the panel's text and tool tip as they are now for its own.
    explicit PanelNotice(QLabel *panel, int shownMilliseconds = ShownMilliseconds);

    QLabel *panel() const { return m_panel; }
    void showOwnText(const QString &text);
    // `source` names whose news it is in the tool tip ("Archive").
    void showNotice(const QString &source, const QString &text);

private:
    QLabel *m_panel;
    QString m_ownText;
    QString m_ownToolTip;
    QTimer *m_backTimer;
};
