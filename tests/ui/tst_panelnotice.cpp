// A status-bar panel's notices: the news in red for a while, the panel's
// own text back after it with the news kept in the tool tip, and a new
// text of the panel's own at once, never overwritten by an old notice's end.

#include "ui/shared/panelnotice.h"

#include <QLabel>
#include <QtTest>

class TestPanelNotice : public QObject
{
    Q_OBJECT

private slots:
    void noticeStandsForAWhile();
    void newOwnTextTakesThePanelBack();
};

namespace {

constexpr int kShown = 100;
const QString kOwnToolTip = QStringLiteral("The current results file");

} // namespace

void TestPanelNotice::noticeStandsForAWhile()
{
    QLabel panel(QStringLiteral("crvle.cvr"));
    panel.setToolTip(kOwnToolTip);
    auto *notice = new PanelNotice(&panel, kShown);

    // A "%1" in the news is the news, not a place for more text.
    const QString news = QStringLiteral("2 entries wait (%1 of the server)");
    notice->showNotice(QStringLiteral("Archive"), news);
    QCOMPARE(panel.text(), news);
    QVERIFY(panel.styleSheet().contains(QStringLiteral("color")));
    const QString toolTip = kOwnToolTip + QStringLiteral("\n\nArchive: ") + news;
    QCOMPARE(panel.toolTip(), toolTip);

    QTRY_COMPARE(panel.text(), QStringLiteral("crvle.cvr"));
    QCOMPARE(panel.styleSheet(), QString());
    QCOMPARE(panel.toolTip(), toolTip);
}

void TestPanelNotice::newOwnTextTakesThePanelBack()
{
    QLabel panel(QStringLiteral("crvle.cvr"));
    panel.setToolTip(kOwnToolTip);
    auto *notice = new PanelNotice(&panel, kShown);

    notice->showNotice(QStringLiteral("Archive"), QStringLiteral("delivered"));
    notice->showOwnText(QStringLiteral("/lab/other.cvr"));
    QCOMPARE(panel.text(), QStringLiteral("/lab/other.cvr"));
    QCOMPARE(panel.styleSheet(), QString());
    // The notice's time runs out: the new text stays, not the old one.
    QTest::qWait(3 * kShown);
    QCOMPARE(panel.text(), QStringLiteral("/lab/other.cvr"));

    // The next notice gives way to the newest own text.
    notice->showNotice(QStringLiteral("Archive"), QStringLiteral("1 entry waits"));
    QTRY_COMPARE(panel.text(), QStringLiteral("/lab/other.cvr"));
}

QTEST_MAIN(TestPanelNotice)
#include "tst_panelnotice.moc"
