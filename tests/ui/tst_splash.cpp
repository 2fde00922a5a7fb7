// The splash window in its two modes, and the version text.

#include "app/cvsplash.h"
#include "app/versiontext.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

class TestSplash : public QObject
{
    Q_OBJECT

private slots:
    void versionText_data();
    void versionText();
    void modes_data();
    void modes();
    void splashClosesByItself();
    void clickOnPicture_data();
    void clickOnPicture();
    void escapeCloses_data();
    void escapeCloses();
};

void TestSplash::versionText_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<QString>("expected");
    // Minor is padded to at least two digits (4 gives 04, 0 gives 00, 123 stays three); the third
    // and fourth parts play no part.
    QTest::newRow("2.4.1.0") << 2 << 4 << "2.04";
    QTest::newRow("3.12.0.0") << 3 << 12 << "3.12";
    QTest::newRow("1.0.0.0") << 1 << 0 << "1.00";
    QTest::newRow("10.123") << 10 << 123 << "10.123";
}

void TestSplash::versionText()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(QString, expected);
    QCOMPARE(formatVersionText({major, minor, 1, 0}), expected);
}

void TestSplash::modes_data()
{
    QTest::addColumn<bool>("splashMode");
    QTest::newRow("splash") << true;
    QTest::newRow("about") << false;
}

void TestSplash::modes()
{
    QFETCH(bool, splashMode);
    TSplash splash(nullptr, splashMode);
    // The label reads Version followed by the running program's version text.
    QCOMPARE(splash.lblVersion()->text(), QStringLiteral("Version ") + VersionText());
    QCOMPARE(splash.Timer()->interval(), 3000);
    // Both modes set a 3000 ms timer, but only the splash starts it.
    QCOMPARE(splash.Timer()->isActive(), splashMode);
    // The About box is 52 pixels taller, which uncovers the notice line and the Close button below
    // the picture.
    QCOMPARE(splash.height(), splashMode ? 264 : 316);
    QCOMPARE(splash.width(), 355);
    // Only the splash is frameless; both modes carry the About title.
    QCOMPARE(bool(splash.windowFlags() & Qt::FramelessWindowHint), splashMode);
    QCOMPARE(splash.windowTitle(), QStringLiteral("About"));
    // The notice line and the Close button lie below the picture, so only
    // the About box shows them.
    const QRect visible = splash.rect();
    QVERIFY(visible.contains(splash.lblVersion()->geometry()));
    QCOMPARE(visible.contains(splash.noticeLabel()->geometry()), !splashMode);
    QCOMPARE(visible.contains(splash.btnClose()->geometry()), !splashMode);
    QCOMPARE(splash.btnClose()->text(), QStringLiteral("Close"));
}

void TestSplash::splashClosesByItself()
{
    TSplash splash(nullptr, true);
    // A 10 ms timer makes exec return Accepted at once; the 5 s reject only stops a hang, and
    // would fail the comparison.
    splash.Timer()->setInterval(10);
    QTimer::singleShot(5000, &splash, &QDialog::reject); // a safety net only
    QCOMPARE(splash.exec(), int(QDialog::Accepted));
}

void TestSplash::clickOnPicture_data()
{
    // Reuses the splash and About rows.
    modes_data();
}

void TestSplash::clickOnPicture()
{
    QFETCH(bool, splashMode);
    TSplash splash(nullptr, splashMode);
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    // A click on the picture closes the splash but leaves the About box open.
    QTest::mouseClick(splash.Image(), Qt::LeftButton, {}, QPoint(50, 50));
    QCOMPARE(splash.isVisible(), !splashMode);
    if (!splashMode) {
        // The About box never closes by itself.
        QVERIFY(!splash.Timer()->isActive());
        QTest::mouseClick(splash.btnClose(), Qt::LeftButton);
        QVERIFY(!splash.isVisible());
    }
}

void TestSplash::escapeCloses_data()
{
    modes_data();
}

void TestSplash::escapeCloses()
{
    QFETCH(bool, splashMode);
    TSplash splash(nullptr, splashMode);
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    // Escape closes the window in both modes.
    QTest::keyClick(&splash, Qt::Key_Escape);
    QVERIFY(!splash.isVisible());
}

QTEST_MAIN(TestSplash)
#include "tst_splash.moc"
