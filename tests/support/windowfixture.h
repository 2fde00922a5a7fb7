#pragma once

#include "ui/elastic/elastfrm.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QtTest>

#include <cmath>

// A window shown on one of the offscreen screens (offscreenscreens.h) and
// waited for until its elastic form has placed and rescaled it: what the
// window tests of the elastic form share.
namespace windowfixture {

inline QScreen *screenNamed(const QByteArray &name)
{
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen->name() == QLatin1String(name))
            return screen;
    }
    return nullptr;
}

inline int nearest(double x)
{
    return int(std::nearbyint(x));
}

// The window's elastic form has nothing left to settle: no drag and no
// state change waiting for its size.
inline bool settled(const QWidget *window)
{
    const auto *elastic = window->findChild<TElasticForm *>(QString(), Qt::FindDirectChildrenOnly);
    return !elastic || (!elastic->isDragging() && !elastic->isSettling());
}

// Delivers what the platform has queued for the window (a geometry it set
// comes back as the platform's own change), then waits until the window's
// elastic form has settled. False when it does not within 10 seconds.
inline bool waitUntilSettled(QWidget *window)
{
    QCoreApplication::processEvents();
    return QTest::qWaitFor([window] { return settled(window); }, 10000);
}

// Shows `window` on `screen` (maximized when asked) and waits until it is
// exposed, active, maximized when asked, rescaled and settled. The window
// is taken to the screen before it is first shown, as if created there.
// Returns false when that does not come within 10 seconds.
inline bool showOn(QWidget *window, QScreen *screen, bool maximized = false)
{
    if (!screen)
        return false;
    window->setWindowState(Qt::WindowNoState);
    window->move(screen->availableGeometry().topLeft() + QPoint(50, 50));
    if (maximized)
        window->setWindowState(Qt::WindowMaximized);
    window->show();
    if (!QTest::qWaitForWindowExposed(window) || !QTest::qWaitForWindowActive(window))
        return false;
    const auto *elastic = window->findChild<TElasticForm *>(QString(), Qt::FindDirectChildrenOnly);
    const auto ready = [&] {
        return (!maximized || window->isMaximized()) && window->screen() == screen && settled(window)
               && (!elastic || elastic->rescaledOnce());
    };
    return QTest::qWaitFor(ready, 10000) && waitUntilSettled(window);
}

} // namespace windowfixture
