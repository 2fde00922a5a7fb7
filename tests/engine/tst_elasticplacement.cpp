// The saved window placement: its keys and values in the INI file, a
// section that does not fit the window's controls, missing entries, and the
// screen fractions that carry a window to a screen of another size.

#include "engine/elastic/elasticplacement.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace elastic;

namespace {

// Builds the placement every writing test starts from: three controls with the middle one hidden,
// a maximized state and a negative track width, so a read-back that loses a flag or a sign fails a
// comparison.
SavedPlacement samplePlacement()
{
    SavedPlacement placement;
    placement.totalControls = 3;
    placement.windowState = SavedPlacement::Maximized;
    placement.left = 0.1;
    placement.top = 0.25;
    placement.width = 0.5;
    placement.height = 0.625;
    // -80 is what maximizedTrackLimit gives for a window 80 percent as wide as the screen; 0
    // stands for the whole screen, as the rows of maximizedTrackLimit_data show.
    placement.maxTrackWidth = -80;
    placement.maxTrackHeight = 0;
    placement.visible = {true, false, true};
    placement.record.length = WindowPlacement::RecordLength;
    placement.record.showCmd = WindowPlacement::ShowNormal;
    placement.record.minPosX = placement.record.minPosY = -1;
    placement.record.maxPosX = placement.record.maxPosY = -1;
    placement.record.normPosLeft = 100;
    placement.record.normPosTop = 194;
    placement.record.normPosRight = 616;
    placement.record.normPosBottom = 679;
    return placement;
}

} // namespace

class TestElasticPlacement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void roundTrip();
    void keysAsStored();
    void sectionIgnored_data();
    void sectionIgnored();
    void missingEntries();
    void maximizedSaveKeepsFractions();
    void storePath();
    void fractions_data();
    void fractions();
    void maximizedTrackLimit_data();
    void maximizedTrackLimit();

private:
    // Every test writes its INI file into this one folder, each under its own file name.
    QTemporaryDir m_dir;
    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }
};

void TestElasticPlacement::initTestCase()
{
    // Test mode points QStandardPaths at a test location, so storePath can read AppConfigLocation
    // without touching the user's real settings folder.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
}

void TestElasticPlacement::roundTrip()
{
    const QString file = path("roundtrip.ini");
    const SavedPlacement written = samplePlacement();
    // The last argument true writes the screen fractions too; maximizedSaveKeepsFractions shows
    // that false leaves the stored ones in place.
    QVERIFY(writePlacement(file, QStringLiteral("Form1"), written, true));

    const std::optional<SavedPlacement> read = readPlacement(file, QStringLiteral("Form1"), 3);
    QVERIFY(read);
    QCOMPARE(read->totalControls, 3);
    // SavedPlacement::Maximized is read back as the number 2.
    QCOMPARE(read->windowState, 2);
    QCOMPARE(read->left, 0.1);
    QCOMPARE(read->top, 0.25);
    QCOMPARE(read->width, 0.5);
    QCOMPARE(read->height, 0.625);
    QCOMPARE(read->maxTrackWidth, -80);
    QCOMPARE(read->maxTrackHeight, 0);
    QCOMPARE(read->visible, written.visible);
    QVERIFY(read->record == written.record);
}

void TestElasticPlacement::keysAsStored()
{
    const QString file = path("keys.ini");
    QVERIFY(writePlacement(file, QStringLiteral("Form1"), samplePlacement(), true));
    QSettings store(file, QSettings::IniFormat);
    store.beginGroup(QStringLiteral("Form1"));
    // The names are checked exactly as they are written to the file, including the trailing blank
    // of "wp length " and the "wp flags" entry that samplePlacement never sets.
    const QStringList expected = {
        "Total Controls", "Window State", "Left", "Top", "Width", "Height", "MaxTrackWidth", "MaxTrackHeight",
        "Visible 0", "Visible 1", "Visible 2", "wp length ", "wp flags", "wp showCmd", "wp MinPosX", "wp MinPosY",
        "wp MaxPosX", "wp MaxPosY", "wp NormPosLeft", "wp NormPosTop", "wp NormPosRight", "wp NormPosBottom",
    };
    QStringList keys = store.childKeys();
    QStringList sortedExpected = expected;
    // Both lists are sorted, so only the set of keys is compared and not the order QSettings
    // returns them in.
    keys.sort();
    sortedExpected.sort();
    QCOMPARE(keys, sortedExpected);
    QCOMPARE(store.value(QStringLiteral("wp length ")).toInt(), 44);
    // Hidden controls are stored as false under "Visible n", n being the control's index; here the
    // second of three.
    QCOMPARE(store.value(QStringLiteral("Visible 1")).toBool(), false);
}

void TestElasticPlacement::sectionIgnored_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<int>("controls");

    // A section written for 3 controls is refused when the window now has 4 or 2.
    QTest::newRow("a control was added since") << QStringLiteral("Form1") << 4;
    QTest::newRow("a control was removed since") << QStringLiteral("Form1") << 2;
    // The file has only a Form1 section, so asking for SortForm finds nothing even with the
    // matching count.
    QTest::newRow("another window's section") << QStringLiteral("SortForm") << 3;
}

void TestElasticPlacement::sectionIgnored()
{
    QFETCH(QString, section);
    QFETCH(int, controls);
    const QString file = path("ignored.ini");
    QVERIFY(writePlacement(file, QStringLiteral("Form1"), samplePlacement(), true));
    QVERIFY(!readPlacement(file, section, controls));
}

void TestElasticPlacement::missingEntries()
{
    const QString file = path("sparse.ini");
    {
        // The store lives in its own block, so QSettings writes the file when it is destroyed,
        // before readPlacement opens it.
        QSettings store(file, QSettings::IniFormat);
        store.setValue(QStringLiteral("Form1/Total Controls"), 2);
        store.setValue(QStringLiteral("Form1/Visible 1"), false);
    }
    // Only "Total Controls" and "Visible 1" exist: numbers missing from the section read as 0, the
    // missing "Visible 0" as true, and the missing wp entries as a default WindowPlacement.
    const std::optional<SavedPlacement> read = readPlacement(file, QStringLiteral("Form1"), 2);
    QVERIFY(read);
    QCOMPARE(read->windowState, 0);
    QCOMPARE(read->left, 0.0);
    QCOMPARE(read->height, 0.0);
    QCOMPARE(read->maxTrackWidth, 0);
    QCOMPARE(read->visible, (std::vector<bool>{true, false}));
    QVERIFY(read->record == WindowPlacement());

    // No section and no "Total Controls" entry: 0 controls match only an
    // empty window.
    QVERIFY(!readPlacement(file, QStringLiteral("Form2"), 0));
    QVERIFY(!readPlacement(path("absent.ini"), QStringLiteral("Form1"), 2));
    // An empty path fails both ways: nothing is read and writePlacement returns false.
    QVERIFY(!readPlacement(QString(), QStringLiteral("Form1"), 2));
    QVERIFY(!writePlacement(QString(), QStringLiteral("Form1"), samplePlacement(), true));
}

void TestElasticPlacement::maximizedSaveKeepsFractions()
{
    const QString file = path("maximized.ini");
    QVERIFY(writePlacement(file, QStringLiteral("Form1"), samplePlacement(), true));
    SavedPlacement later = samplePlacement();
    // The later save carries fractions of 1.0 and a track width of 0 and is written with the
    // fractions flag false; the read shows 0.1 and 0.5 kept while the track width becomes 0.
    later.left = later.top = later.width = later.height = 1.0;
    later.maxTrackWidth = 0;
    QVERIFY(writePlacement(file, QStringLiteral("Form1"), later, false));

    const std::optional<SavedPlacement> read = readPlacement(file, QStringLiteral("Form1"), 3);
    QVERIFY(read);
    QCOMPARE(read->left, 0.1);
    QCOMPARE(read->width, 0.5);
    QCOMPARE(read->maxTrackWidth, 0);
}

void TestElasticPlacement::storePath()
{
    // Empty or blank names give an empty path, which readPlacement and writePlacement refuse.
    QCOMPARE(placementStorePath(QString()), QString());
    QCOMPARE(placementStorePath(QStringLiteral("  ")), QString());
    const QString absolute = path("own.ini");
    QCOMPARE(placementStorePath(absolute), absolute);
    // A full path without an extension gets ".ini" appended; one that already ends in ".ini" is
    // returned as is.
    QCOMPARE(placementStorePath(m_dir.filePath(QStringLiteral("noext"))), m_dir.filePath(QStringLiteral("noext.ini")));

    const QString userFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // A bare name is placed in the application's config folder with ".ini" added.
    QCOMPARE(placementStorePath(QStringLiteral("Placement")), userFolder + QStringLiteral("/Placement.ini"));
    // Backslashes in the name become folder separators under that config folder.
    QCOMPARE(placementStorePath(QStringLiteral("Corvale\\Windows")), userFolder + QStringLiteral("/Corvale/Windows.ini"));
}

void TestElasticPlacement::fractions_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("savedOn");
    QTest::addColumn<int>("openedOn");
    QTest::addColumn<int>("expected");

    // 100 of 1000 is the fraction 0.1, and 0.1 of 2000 is 200.
    QTest::newRow("left 100 of 1000 opens at 200 of 2000") << 100 << 1000 << 2000 << 200;
    QTest::newRow("same screen") << 194 << 1032 << 1032 << 194;
    // 1 of 4 is 0.25; 0.25 of 2 is 0.5, which rounds to the even 0 rather than up to 1.
    QTest::newRow("half a pixel goes to even") << 1 << 4 << 2 << 0;
    // A saved screen size of 0 gives 0 whatever the value and the new screen.
    QTest::newRow("no screen") << 100 << 0 << 2000 << 0;
}

void TestElasticPlacement::fractions()
{
    QFETCH(int, value);
    QFETCH(int, savedOn);
    QFETCH(int, openedOn);
    QFETCH(int, expected);
    QCOMPARE(fromFraction(placementFraction(value, savedOn), openedOn), expected);
}

void TestElasticPlacement::maximizedTrackLimit_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("screen");
    QTest::addColumn<int>("expected");

    // The limit is minus the window's percentage of the screen, rounded; any result of 100 percent
    // or more is 0.
    QTest::newRow("as wide as the screen") << 1032 << 1032 << 0;
    QTest::newRow("wider than the screen") << 1040 << 1032 << 0;
    QTest::newRow("80 percent") << 800 << 1000 << -80;
    // 996 of 1000 is 99.6 percent, which rounds to 100 and so gives 0.
    QTest::newRow("99.6 percent rounds to the whole screen") << 996 << 1000 << 0;
}

void TestElasticPlacement::maximizedTrackLimit()
{
    QFETCH(int, window);
    QFETCH(int, screen);
    QFETCH(int, expected);
    // The namespace is spelled out because the slot of the same name would otherwise hide the free
    // function inside this class.
    QCOMPARE(elastic::maximizedTrackLimit(window, screen), expected);
}

QTEST_GUILESS_MAIN(TestElasticPlacement)
#include "tst_elasticplacement.moc"
