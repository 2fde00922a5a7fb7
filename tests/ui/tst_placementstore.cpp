// The placement store: off without a file name, what a saved section asks
// of the window given once, and the platform's placement record of a window.

#include "ui/elastic/placementstore.h"

#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

class TestPlacementStore : public QObject
{
    Q_OBJECT

private slots:
    void offWithoutAFileName();
    void savedSectionAskedOnce_data();
    void savedSectionAskedOnce();
    void sectionOfOtherControlsIgnored();
    void recordOfAWindow();

private:
    QTemporaryDir m_dir;
};

void TestPlacementStore::offWithoutAFileName()
{
    // A store without a file name is off: it refuses to save, loads nothing, and has no position,
    // size or pending maximized state to hand out.
    PlacementStore store;
    QVERIFY(!store.enabled());
    QVERIFY(!store.save(QStringLiteral("Form"), elastic::SavedPlacement{}, true));
    QVERIFY(!store.load(QStringLiteral("Form"), 0));
    QVERIFY(!store.takeLeftTop());
    QVERIFY(!store.takeSize());
    QVERIFY(!store.maximizedPending());
}

void TestPlacementStore::savedSectionAskedOnce_data()
{
    QTest::addColumn<int>("windowState");
    QTest::newRow("normal") << 0;
    QTest::newRow("maximized") << elastic::SavedPlacement::Maximized;
}

void TestPlacementStore::savedSectionAskedOnce()
{
    QFETCH(int, windowState);
    // The file name carries the window state, so the two data rows write separate files and
    // neither reads the other's section.
    const QString file = m_dir.filePath(QStringLiteral("asked-%1.ini").arg(windowState));
    elastic::SavedPlacement placement;
    placement.totalControls = 2;
    placement.windowState = windowState;
    placement.left = 0.25;
    placement.top = 0.125;
    placement.width = 0.5;
    placement.height = 0.75;
    placement.visible = {true, false};
    placement.record.showCmd = elastic::WindowPlacement::ShowNormal;
    placement.record.normPosLeft = 10;
    placement.record.normPosRight = 110;
    {
        // The writer is gone before loading, so the store that loads is a fresh object that learns
        // the placement only from the file.
        PlacementStore writer;
        writer.setFileName(file);
        QVERIFY(writer.save(QStringLiteral("Form"), placement, true));
    }

    PlacementStore store;
    store.setFileName(file);
    const std::optional<elastic::SavedPlacement> loaded = store.load(QStringLiteral("Form"), 2);
    QVERIFY(loaded);
    QCOMPARE(loaded->visible, placement.visible);
    QCOMPARE(store.record(), placement.record);
    // In the normal state the saved fractions come out as stored, left 0.25 and top 0.125, width
    // 0.5 and height 0.75. Maximized, the pending flag and restoreMaximized stay true until
    // maximizedRestored is called, and then both turn false.
    if (windowState == 0) {
        QVERIFY(!store.maximizedPending());
        QCOMPARE(store.takeLeftTop(), std::optional<QPointF>(QPointF(0.25, 0.125)));
        QCOMPARE(store.takeSize(), std::optional<QSizeF>(QSizeF(0.5, 0.75)));
    } else {
        QVERIFY(store.maximizedPending());
        QVERIFY(store.restoreMaximized());
        store.maximizedRestored();
        QVERIFY(!store.maximizedPending());
        QVERIFY(!store.restoreMaximized());
    }
    // Whichever branch ran, a further take is empty: the position and size are given to the window
    // at most once.
    QVERIFY(!store.takeLeftTop());
    QVERIFY(!store.takeSize());
}

void TestPlacementStore::sectionOfOtherControlsIgnored()
{
    const QString file = m_dir.filePath(QStringLiteral("other.ini"));
    PlacementStore store;
    store.setFileName(file);
    elastic::SavedPlacement placement;
    placement.totalControls = 3;
    placement.visible = {true, true, true};
    QVERIFY(store.save(QStringLiteral("Form"), placement, true));
    // A section saved for three controls does not load for four, nor under another form's name.
    // These failed loads leave nothing to take, and the section still loads with the matching
    // count.
    QVERIFY(!store.load(QStringLiteral("Form"), 4));
    QVERIFY(!store.load(QStringLiteral("OtherForm"), 3));
    QVERIFY(!store.takeLeftTop());
    QVERIFY(store.load(QStringLiteral("Form"), 3));
}

void TestPlacementStore::recordOfAWindow()
{
    QWidget window;
    window.setGeometry(100, 80, 300, 200);
    const QMargins frame(4, 20, 4, 4);

    elastic::WindowPlacement record = PlacementStore::recordOf(&window, frame, std::nullopt);
    QCOMPARE(record.length, elastic::WindowPlacement::RecordLength);
    QCOMPARE(record.showCmd, int(elastic::WindowPlacement::ShowNormal));
    // Geometry 100,80 with margins 4,20,4,4 puts the outer frame at 96,60, 308 by 224. The
    // record's right and bottom are 404 and 284, one past the frame, so the inclusive-corner QRect
    // built from them is 309 by 225.
    QCOMPARE(QRect(QPoint(record.normPosLeft, record.normPosTop), QPoint(record.normPosRight, record.normPosBottom)),
             QRect(96, 60, 309, 225));
    // Without a maximized position both the maximized and minimized positions are -1. Given one,
    // here 7,9, it lands in maxPosX and maxPosY.
    QCOMPARE(record.maxPosX, -1);
    QCOMPARE(record.minPosY, -1);
    record = PlacementStore::recordOf(&window, frame, QPoint(7, 9));
    QCOMPARE(record.maxPosX, 7);
    QCOMPARE(record.maxPosY, 9);

    // Applied to a window in the normal state: its outer bounds go to the
    // given function, its state is set as asked.
    QRect given;
    PlacementStore::apply(&window, record, elastic::WindowPlacement::ShowMaximized,
                          [&](const QRect &bounds) { given = bounds; });
    // The bounds handed on are the outer frame again, 404 minus 96 by 284 minus 60.
    QCOMPARE(given, QRect(96, 60, 308, 224));
    QVERIFY(window.windowState() & Qt::WindowMaximized);
    // Maximized, the rectangle is not given: Qt would take it as the
    // maximized one.
    given = QRect();
    PlacementStore::apply(&window, record, elastic::WindowPlacement::ShowNormal,
                          [&](const QRect &bounds) { given = bounds; });
    QVERIFY(given.isNull());
    QCOMPARE(window.windowState(), Qt::WindowNoState);
}

QTEST_MAIN(TestPlacementStore)
#include "tst_placementstore.moc"
