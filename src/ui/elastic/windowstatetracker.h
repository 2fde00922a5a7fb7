#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSize>
#include <QTimer>

// What the window's events mean for rescaling, and the state that keeps
// between them: whether the user is dragging the frame (Qt does not report
// the start and end of a drag everywhere, so a drag ends when no size or
// position change has come for SettleTime), whether a state change still
// waits for its size, whether the window's size is still locked to its
// start bounds, and whether a show rescales. Knows no window: it is told
// what happened and says when something has settled.
class WindowStateTracker : public QObject
{
    Q_OBJECT

public:
    // A drag, or a state change waiting for its size, settles after this
    // long without news (milliseconds).
    static constexpr int SettleTime = 250;

    // What a change of the window's state asks for.
    enum class StateChange { None, Minimized, Maximized, Restored };

    explicit WindowStateTracker(QObject *parent = nullptr);

    // A spontaneous size or position change of a window in the normal state,
    // not set by the component itself, after the first rescaling and not
    // just after a state change of the window's own: the user at the frame.
    bool isUserChange(bool spontaneous, bool normalState, bool settingBounds, bool rescaledOnce) const;

    // Any size or position change; after 10,000 the size is no longer
    // locked to the start bounds.
    void positionChanging();
    // The user's drag: begins at `startSize` (outer), then goes on with
    // size or position changes until SettleTime passes without one.
    void beginDrag(QSize startSize);
    void userResized();
    void userMoved();
    // The drag has been handled.
    void endDrag();
    // The size of a new state has come.
    void stateSizeCame();
    // The window's state changed from `oldState` to `state`; a window that
    // stays on top keeps its controls shown when restored.
    StateChange stateChanged(Qt::WindowStates oldState, Qt::WindowStates state);
    // The pointer is over the window: from now on a show does not rescale,
    // unless the window stays on top.
    void pointerEntered(bool staysOnTop);
    void closed();
    void activated();

    bool dragging() const { return m_dragging; }
    bool dragResized() const { return m_dragResized; }
    QSize dragStart() const { return m_dragStart; }
    void setDragStart(QSize size) { m_dragStart = size; }
    bool sizeLocked() const { return m_sizeLocked; }
    void unlockSize() { m_sizeLocked = false; }
    int positionCounter() const { return m_positionCounter; }
    bool showRescaleOff() const { return m_showRescaleOff; }
    // The window counted as maximized by the component.
    bool maximized() const { return m_maximized; }
    void setMaximized(bool on) { m_maximized = on; }
    // The outer size the controls were last rescaled for.
    QSize lastSize() const { return m_lastSize; }
    void setLastSize(QSize size) { m_lastSize = size; }
    // A drag or a state change has not settled yet.
    bool settling() const { return m_dragTimer.isActive() || m_stateTimer.isActive(); }
    // The window's state changed less than twice SettleTime ago: its size
    // changes are its own, not the user's.
    bool justChangedState() const;

signals:
    // No size or position change of the drag for SettleTime.
    void dragSettled();
    // A state change whose size never came, SettleTime later.
    void stateSettled();

private:
    bool m_sizeLocked = true;
    int m_positionCounter = 0;
    bool m_dragging = false;
    bool m_dragResized = false;
    QSize m_dragStart;
    bool m_maximized = false;
    bool m_showRescaleOff = false;
    QSize m_lastSize;
    QTimer m_dragTimer;
    QTimer m_stateTimer;
    QElapsedTimer m_sinceStateChange;
};
