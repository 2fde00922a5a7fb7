#pragma once

#include <QObject>
#include <QString>

class QLabel;
class QTimer;

// A status-bar panel that shows its own text and, for a while, a notice in
// its place: in red, where the eye goes after a command. The panel shows as
// many of the notice's sentences as fit, whole, never one cut off; its tool
// tip keeps the whole news. The panel's own text comes back after a while.
// A new text of its own takes the panel back at once.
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

    // What fits in `width` pixels of `metrics`: the first sentences, whole;
    // when not even the first fits, a pointer to the tool tip.
    static QString fitted(const QString &source, const QString &text, const class QFontMetrics &metrics, int width);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fit();

    QLabel *m_panel;
    QString m_source;
    QString m_notice; // shown now; empty while the panel shows its own text
    QString m_ownText;
    QString m_ownToolTip;
    QTimer *m_backTimer;
};
