#pragma once

#include <QLineEdit>

#include <functional>

// The octal code field: a masked field of digit positions in overwrite
// mode; a position with nothing in it shows "0". Every way text enters the
// field (keys, paste, the middle button's selection paste, an input
// method's text) passes the key filter digit by digit; the field's text is
// only ever what the entry holds.
class OctalCodeEdit : public QLineEdit
{
    Q_OBJECT
public:
    // Answers whether `key` may be typed with the caret at `caret`.
    using KeyFilter = std::function<bool(QChar key, int caret)>;

    explicit OctalCodeEdit(QWidget *parent = nullptr);

    void setKeyFilter(KeyFilter filter) { m_filter = std::move(filter); }
    // Shows `text` without raising a change (the program writes the field).
    void showText(const QString &text);

signals:
    // The user changed the text to `text`.
    void edited(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void insertFromOutside(const QString &text);
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Types `ch` at `caret` as a key would: through the filter, overwriting
    // one digit.
    void typeAt(int caret, QChar ch);
    void overwriteAt(int position, QChar digit, int caretAfter);
    // Puts back the program's text after an edit that came in by a way of
    // the line edit's own.
    void restoreShownText();

    KeyFilter m_filter;
    QString m_shown; // the text the program last showed
};
