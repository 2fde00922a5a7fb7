#include "octalcodeedit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

OctalCodeEdit::OctalCodeEdit(QWidget *parent) : QLineEdit(parent)
{
    setAcceptDrops(false);
}

void OctalCodeEdit::showText(const QString &text)
{
    if (text == this->text())
        return;
    const int caret = cursorPosition();
    const QSignalBlocker blocker(this);
    setText(text);
    setCursorPosition(qMin(caret, int(text.size())));
}

void OctalCodeEdit::overwriteAt(int position, QChar digit, int caretAfter)
{
    QString next = text();
    if (position < 0 || position >= next.size())
        return;
    next[position] = digit;
    emit edited(next);
    setCursorPosition(qBound(0, caretAfter, int(text().size())));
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
        if (position < 0 || position >= text().size())
            return;
        if (m_filter && !m_filter(QChar(), caret))
            return;
        overwriteAt(position, QLatin1Char('0'), key == Qt::Key_Backspace ? position : caret);
        return;
    }
    if (typed.size() == 1 && typed.at(0).isPrint() && !(event->modifiers() & Qt::ControlModifier)) {
        const QChar ch = typed.at(0);
        if (m_filter && !m_filter(ch, caret))
            return; // refused keys type nothing
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9') && caret < text().size())
            overwriteAt(caret, ch, caret + 1);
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

void OctalCodeEdit::insertFromOutside(const QString &pasted)
{
    // A pasted code is taken digit by digit through the key filter, from
    // the caret on.
    int caret = cursorPosition();
    QString next = text();
    bool changed = false;
    for (const QChar ch : pasted) {
        if (caret >= next.size())
            break;
        if (!(ch >= QLatin1Char('0') && ch <= QLatin1Char('9')))
            continue;
        if (m_filter && !m_filter(ch, caret))
            break;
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
    QAction *copy = menu.addAction(QStringLiteral("&Copy"));
    QAction *paste = menu.addAction(QStringLiteral("&Paste"));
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
