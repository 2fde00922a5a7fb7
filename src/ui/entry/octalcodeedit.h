#pragma once

#include <QLineEdit>

#include <functional>

// The octal code field: a masked field of digit positions in overwrite
// mode; a position with nothing in it shows "0". Every key first passes the
// key filter; the field's text is only ever what the entry holds.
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
    void insertFromOutside(const QString &text);
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void overwriteAt(int position, QChar digit, int caretAfter);

    KeyFilter m_filter;
};
