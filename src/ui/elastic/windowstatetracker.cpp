/*
 * Turns the window's size, position and state events into rescaling decisions, keeping the flags
 * they need between calls. Two single-shot timers each run for SettleTime and report through
 * dragSettled and stateSettled when a drag or a state change has had no further news. userResized
 * and userMoved restart the drag timer, stateChanged starts the state timer, and stateSizeCame
 * stops it. An elapsed timer, restarted on every state change, lets isUserChange treat size
 * changes within twice SettleTime as the window's own. beginDrag, then the user calls, then
 * endDrag make up one drag; the caller calls endDrag once the drag has been handled.
 */
#include "ui/elastic/windowstatetracker.h"

#include <climits>

WindowStateTracker::WindowStateTracker(QObject *parent) : QObject(parent)
{
    // Single-shot, so each restart measures SettleTime from the latest event: a steady stream of
    // moves keeps pushing the end of the drag back.
    m_dragTimer.setSingleShot(true);
    m_dragTimer.setInterval(SettleTime);
    connect(&m_dragTimer, &QTimer::timeout, this, &WindowStateTracker::dragSettled);
    m_stateTimer.setSingleShot(true);
    m_stateTimer.setInterval(SettleTime);
    connect(&m_stateTimer, &QTimer::timeout, this, &WindowStateTracker::stateSettled);
}

bool WindowStateTracker::isUserChange(bool spontaneous, bool normalState, bool settingBounds, bool rescaledOnce) const
{
    return spontaneous && normalState && !settingBounds && rescaledOnce && !justChangedState();
}

bool WindowStateTracker::justChangedState() const
{
    // An invalid timer, meaning no state change yet, never counts as recent; with SettleTime 250,
    // a change 400 ms ago still counts and one 501 ms ago does not.
    return m_sinceStateChange.isValid() && m_sinceStateChange.elapsed() <= 2 * SettleTime;
}

void WindowStateTracker::positionChanging()
{
    // Capped at INT_MAX so that counting every move can never overflow.
    if (m_positionCounter < INT_MAX)
        ++m_positionCounter;
    // activated sets the counter to 10000, so the first position change after activation already
    // passes this test and unlocks the size.
    if (m_positionCounter > 9999)
        m_sizeLocked = false;
}

void WindowStateTracker::beginDrag(QSize startSize)
{
    m_dragStart = startSize;
    m_dragging = true;
    // Moving or sizing is a command of the window's own, as maximizing is:
    // from now on a show rescales again.
    m_showRescaleOff = false;
}

void WindowStateTracker::userResized()
{
    m_dragResized = true;
    m_dragTimer.start();
}

void WindowStateTracker::userMoved()
{
    m_dragTimer.start();
}

void WindowStateTracker::endDrag()
{
    m_dragging = false;
    m_dragResized = false;
}

void WindowStateTracker::stateSizeCame()
{
    m_stateTimer.stop();
}

WindowStateTracker::StateChange WindowStateTracker::stateChanged(Qt::WindowStates oldState, Qt::WindowStates state)
{
    m_sinceStateChange.restart();
    // A minimized flag outranks a maximized one, since both flags can be set together.
    const bool nowMinimized = state & Qt::WindowMinimized;
    const bool nowMaximized = (state & Qt::WindowMaximized) && !nowMinimized;
    const bool wasMinimized = oldState & Qt::WindowMinimized;
    const bool wasMaximized = (oldState & Qt::WindowMaximized) && !wasMinimized;

    // Minimizing returns before the state timer starts, because no size is awaited for a minimized
    // window.
    if (nowMinimized && !wasMinimized) {
        m_showRescaleOff = true;
        return StateChange::Minimized;
    }
    StateChange change = StateChange::None;
    if (nowMaximized && !wasMaximized) {
        m_showRescaleOff = false;
        change = StateChange::Maximized;
    } else if (!nowMaximized && !nowMinimized && (wasMaximized || wasMinimized)) {
        change = StateChange::Restored;
    } else {
        return StateChange::None;
    }
    // The size of the new state may come with a size event, or not at all.
    m_stateTimer.start();
    return change;
}

void WindowStateTracker::pointerEntered(bool staysOnTop)
{
    if (!staysOnTop)
        m_showRescaleOff = true;
}

void WindowStateTracker::closed()
{
    m_showRescaleOff = true;
}

void WindowStateTracker::activated()
{
    // Jumps the counter past the 9999 threshold in positionChanging.
    m_positionCounter = 10000;
}
