// The window-state tracker told of events as a window would tell it: which
// size changes are the user's, drags that settle, state changes and what
// they ask, the size lock and whether a show rescales.

#include "ui/elastic/windowstatetracker.h"

#include <QSignalSpy>
#include <QtTest>

// Qt Test cases that feed a WindowStateTracker the calls a window would make and check what it
// answers. The data-driven pairs take their rows through QFETCH, so each row runs against a fresh
// tracker. The timed cases wait on QSignalSpy::wait and QTRY_VERIFY, so the tracker's own timers
// must fire within Qt Test's default five-second limits. No state carries between test functions,
// because each one builds its own tracker.
class TestWindowStateTracker : public QObject
{
    Q_OBJECT

private slots:
    void userChange_data();
    void userChange();
    void dragSettlesOnceAfterTheLastChange();
    void stateChanges_data();
    void stateChanges();
    void stateSettlesWhenItsSizeNeverComes();
    void sizeLockedUntilActivatedOrManyChanges();
    void showRescaleOff();
};

void TestWindowStateTracker::userChange_data()
{
    QTest::addColumn<bool>("spontaneous");
    QTest::addColumn<bool>("normalState");
    QTest::addColumn<bool>("settingBounds");
    QTest::addColumn<bool>("rescaledOnce");
    QTest::addColumn<bool>("user");

    // The first row is the only one counted as the user's. Each later row flips just one of its
    // four conditions, so each condition alone is shown to veto.
    QTest::newRow("the frame dragged") << true << true << false << true << true;
    QTest::newRow("set by the program") << false << true << false << true << false;
    QTest::newRow("maximized") << true << false << false << true << false;
    QTest::newRow("set by the component") << true << true << true << true << false;
    QTest::newRow("before the first rescaling") << true << true << false << false << false;
}

void TestWindowStateTracker::userChange()
{
    QFETCH(bool, spontaneous);
    QFETCH(bool, normalState);
    QFETCH(bool, settingBounds);
    QFETCH(bool, rescaledOnce);
    QFETCH(bool, user);

    WindowStateTracker tracker;
    QCOMPARE(tracker.isUserChange(spontaneous, normalState, settingBounds, rescaledOnce), user);
    // Just after a state change of the window's own, its sizes are not the
    // user's.
    tracker.stateChanged(Qt::WindowMaximized, Qt::WindowNoState);
    // The same rows, after a state change, all answer false, even the dragged-frame row that was
    // true a moment before.
    QVERIFY(!tracker.isUserChange(spontaneous, normalState, settingBounds, rescaledOnce));
}

// Two resizes in a row still give exactly one dragSettled. The signal comes after the last change,
// not once per change.
void TestWindowStateTracker::dragSettlesOnceAfterTheLastChange()
{
    WindowStateTracker tracker;
    QSignalSpy settled(&tracker, &WindowStateTracker::dragSettled);
    tracker.beginDrag(QSize(640, 480));
    QVERIFY(tracker.dragging());
    QCOMPARE(tracker.dragStart(), QSize(640, 480));
    tracker.userMoved();
    // A move on its own does not mark the drag as resized; only userResized does.
    QVERIFY(!tracker.dragResized());
    tracker.userResized();
    tracker.userResized();
    QVERIFY(tracker.dragResized());
    QVERIFY(tracker.settling());
    // QSignalSpy::wait defaults to five seconds, so the settle delay must be shorter for this to
    // pass.
    QVERIFY(settled.wait());
    QCOMPARE(settled.count(), 1);
    QVERIFY(!tracker.settling());
    // Still dragging until the drag has been handled.
    QVERIFY(tracker.dragging());
    tracker.endDrag();
    QVERIFY(!tracker.dragging());
    QVERIFY(!tracker.dragResized());
}

void TestWindowStateTracker::stateChanges_data()
{
    using S = WindowStateTracker::StateChange;
    // States are int columns so that combined flags such as minimized|maximized fit in a row; they
    // are cast back to Qt::WindowStates on use.
    QTest::addColumn<int>("oldState");
    QTest::addColumn<int>("state");
    QTest::addColumn<S>("change");
    QTest::addColumn<bool>("showRescaleOff");
    QTest::addColumn<bool>("waitsForSize");

    const int normal = Qt::WindowNoState;
    const int maximized = Qt::WindowMaximized;
    const int minimized = Qt::WindowMinimized;
    // Only the rows that end maximized clear the flag set by pointerEntered(false). Only those
    // that end maximized or normal wait for a size.
    QTest::newRow("maximized") << normal << maximized << S::Maximized << false << true;
    QTest::newRow("restored from maximized") << maximized << normal << S::Restored << true << true;
    QTest::newRow("restored from minimized") << minimized << normal << S::Restored << true << true;
    QTest::newRow("minimized") << normal << minimized << S::Minimized << true << false;
    QTest::newRow("minimized while maximized") << maximized << (minimized | maximized) << S::Minimized << true
                                               << false;
    QTest::newRow("maximized from minimized") << (minimized | maximized) << maximized << S::Maximized << false
                                              << true;
    // Full screen is reported as no change at all: nothing waits, and the show-rescale flag stays
    // set.
    QTest::newRow("full screen") << normal << int(Qt::WindowFullScreen) << S::None << true << false;
}

void TestWindowStateTracker::stateChanges()
{
    QFETCH(int, oldState);
    QFETCH(int, state);
    QFETCH(WindowStateTracker::StateChange, change);
    QFETCH(bool, showRescaleOff);
    QFETCH(bool, waitsForSize);

    WindowStateTracker tracker;
    tracker.pointerEntered(false); // a show does not rescale until a command
    QCOMPARE(tracker.stateChanged(Qt::WindowStates(oldState), Qt::WindowStates(state)), change);
    QCOMPARE(tracker.showRescaleOff(), showRescaleOff);
    QCOMPARE(tracker.settling(), waitsForSize);
    // The size of the new state has come.
    tracker.stateSizeCame();
    QVERIFY(!tracker.settling());
}

void TestWindowStateTracker::stateSettlesWhenItsSizeNeverComes()
{
    WindowStateTracker tracker;
    QSignalSpy settled(&tracker, &WindowStateTracker::stateSettled);
    // No stateSizeCame follows, so stateSettled has to come from the tracker's own timeout.
    tracker.stateChanged(Qt::WindowNoState, Qt::WindowMaximized);
    QVERIFY(settled.wait());
    QCOMPARE(settled.count(), 1);
    QVERIFY(!tracker.settling());
    // Size changes are the window's own a while longer.
    QVERIFY(tracker.justChangedState());
    // QTRY_VERIFY polls up to its default timeout, so the justChangedState period must end within
    // it.
    QTRY_VERIFY(!tracker.justChangedState());
    // The same arguments as the dragged-frame row count as the user's again once that period is
    // over.
    QVERIFY(tracker.isUserChange(true, true, false, true));
}

void TestWindowStateTracker::sizeLockedUntilActivatedOrManyChanges()
{
    WindowStateTracker tracker;
    QVERIFY(tracker.sizeLocked());
    // 9999 position changes keep the size locked, and the 10000th unlocks it. This matches the
    // counter value that activated() sets below.
    for (int change = 0; change < 9999; ++change)
        tracker.positionChanging();
    QVERIFY(tracker.sizeLocked());
    tracker.positionChanging();
    QVERIFY(!tracker.sizeLocked());

    WindowStateTracker activated;
    // activated() jumps the counter to 10000 but does not unlock by itself. Unlocking waits for
    // one more positionChanging.
    activated.activated();
    QCOMPARE(activated.positionCounter(), 10000);
    QVERIFY(activated.sizeLocked()); // until the next change
    activated.positionChanging();
    QVERIFY(!activated.sizeLocked());
}

void TestWindowStateTracker::showRescaleOff()
{
    WindowStateTracker tracker;
    QVERIFY(!tracker.showRescaleOff());
    tracker.pointerEntered(true); // a window that stays on top
    QVERIFY(!tracker.showRescaleOff());
    tracker.pointerEntered(false);
    QVERIFY(tracker.showRescaleOff());
    // Starting a drag clears the flag that pointerEntered(false) set, and closing the window sets
    // it again.
    tracker.beginDrag(QSize(10, 10));
    QVERIFY(!tracker.showRescaleOff());
    tracker.closed();
    QVERIFY(tracker.showRescaleOff());
}

QTEST_MAIN(TestWindowStateTracker)
#include "tst_windowstatetracker.moc"
