#include "ui/shared/screenfit.h"

#include <QRect>
#include <QScreen>
#include <QStyle>
#include <QWidget>

void fitToScreen(QWidget *window)
{
    QScreen *screen = window ? window->screen() : nullptr;
    if (!screen)
        return;
    const QRect free = screen->availableGeometry();
    // Before the window manager has framed the window its frame is unknown:
    // a title bar and borders as the style draws them stand in for it.
    QSize frame = window->frameGeometry().size() - window->size();
    if (frame.isEmpty()) {
        const int border = window->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
        const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
        frame = QSize(2 * border, title + 2 * border);
    }
    const QSize room = (free.size() - frame).expandedTo(QSize(1, 1));
    const QSize fitted = window->size().boundedTo(room).expandedTo(window->minimumSize());
    if (fitted != window->size())
        window->resize(fitted);
    QRect outer(window->pos(), fitted + frame);
    if (outer.right() > free.right())
        outer.moveRight(free.right());
    if (outer.bottom() > free.bottom())
        outer.moveBottom(free.bottom());
    if (outer.left() < free.left())
        outer.moveLeft(free.left());
    if (outer.top() < free.top())
        outer.moveTop(free.top());
    if (outer.topLeft() != window->pos())
        window->move(outer.topLeft());
}
