#include "ui/entry/octalcodeedit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QValidator>

namespace {

// Turns away every change that the line edit would make on its own (its
// paste, undo, drop and the like): only the text the program shows is
// acceptable. The program's own writes are not validated.
class ShownTextOnly : public QValidator
{
public:
    ShownTextOnly(const QString *shown, QObject *parent) : QValidator(parent), m_shown(shown) {}

    State validate(QString &input, int &) const override
    {
        return input == *m_shown ? Acceptable : Invalid;
    }

private:
    const QString *m_shown;
};

bool isDigit(QChar ch)
{
    return ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
}

} // namespace

OctalCodeEdit::OctalCodeEdit(QWidget *parent) : QLineEdit(parent)
{
    setAcceptDrops(false);
    setValidator(new ShownTextOnly(&m_shown, this));
    setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhNoPredictiveText);
}

void OctalCodeEdit::showText(const QString &text)
{
    m_shown = text;
    if (text == this->text())
        return;
    const int caret = cursorPosition();
    const QSignalBlocker blocker(this);
    setText(text);
    setCursorPosition(qMin(caret, int(text.size())));
}

void OctalCodeEdit::overwriteAt(int position, QChar digit, int caretAfter)
{
    // The program's text, not whatever the line edit may show.
    QString next = m_shown;
    if (position < 0 || position >= next.size())
        return;
    next[position] = digit;
    emit edited(next);
    setCursorPosition(qBound(0, caretAfter, int(text().size())));
}

void OctalCodeEdit::typeAt(int caret, QChar ch)
{
    if (m_filter && !m_filter(ch, caret))
        return; // refused keys type nothing
    if (isDigit(ch) && caret < m_shown.size())
        overwriteAt(caret, ch, caret + 1);
}

void OctalCodeEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        insertFromOutside(QApplication::clipboard()->text());
        return;
    }
    const int caret = cursorPosition();
    const QString typed = event->text();
    const int key = event->key();

    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        // An erased position shows "0" again.
        const int position = key == Qt::Key_Backspace ? caret - 1 : caret;
        if (position < 0 || position >= m_shown.size())
            return;
        if (m_filter && !m_filter(QChar(), caret))
            return;
        overwriteAt(position, QLatin1Char('0'), key == Qt::Key_Backspace ? position : caret);
        return;
    }
    if (typed.size() == 1 && typed.at(0).isPrint() && !(event->modifiers() & Qt::ControlModifier)) {
        typeAt(caret, typed.at(0));
        return;
    }
    // Caret movement and the like.
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        QLineEdit::keyPressEvent(event);
        return;
    default:
        event->ignore();
    }
}

void OctalCodeEdit::inputMethodEvent(QInputMethodEvent *event)
{
    // An input method's text is typed character by character, as keys
    // would be; text still being composed is not shown, since the field
    // holds digits only.
    for (const QChar ch : event->commitString())
        typeAt(cursorPosition(), ch);
    event->accept();
}

void OctalCodeEdit::mouseReleaseEvent(QMouseEvent *event)
{
    // Where the platform pastes the selection with the middle button, it is
    // a paste like any other.
    if (event->button() == Qt::MiddleButton) {
        QClipboard *clipboard = QApplication::clipboard();
        if (clipboard->supportsSelection())
            insertFromOutside(clipboard->text(QClipboard::Selection));
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void OctalCodeEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // Reached from the keyboard, the field would select the whole code
    // with the caret after the last digit, where typing overwrites
    // nothing; a code is typed from its first digit. A click places the
    // caret itself, and coming back from a menu or another window keeps it.
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::OtherFocusReason:
        deselect();
        setCursorPosition(0);
        break;
    default:
        break;
    }
}

void OctalCodeEdit::insertFromOutside(const QString &pasted)
{
    // A paste is typed: character by character through the key filter,
    // from the caret on, so that what a key would refuse is skipped, not
    // the end of the paste.
    int caret = cursorPosition();
    QString next = m_shown;
    bool changed = false;
    for (const QChar ch : pasted) {
        if (caret >= next.size())
            break;
        if (m_filter && !m_filter(ch, caret))
            continue;
        if (!isDigit(ch))
            continue;
        next[caret++] = ch;
        changed = true;
    }
    if (changed) {
        emit edited(next);
        setCursorPosition(qMin(caret, int(text().size())));
    }
}

void OctalCodeEdit::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    QAction *copy = menu.addAction(tr("&Copy"));
    QAction *paste = menu.addAction(tr("&Paste"));
    copy->setEnabled(hasSelectedText());
    paste->setEnabled(!QApplication::clipboard()->text().isEmpty());
    QAction *chosen = menu.exec(event->globalPos());
    if (chosen == copy)
        QLineEdit::copy();
    else if (chosen == paste)
        insertFromOutside(QApplication::clipboard()->text());
}

void OctalCodeEdit::dropEvent(QDropEvent *event)
{
    event->ignore();
}
