// A status-bar panel's notices: the news in red for a while, the panel's
// own text back after it with the news kept in the tool tip, and a new
// text of the panel's own at once, never overwritten by an old notice's end.

#include "ui/shared/panelnotice.h"

#include <QLabel>
#include <QTimer>
#include <QtTest>

class TestPanelNotice : public QObject
{
    Q_OBJECT

private slots:
    void noticeStandsForAWhile();
    void newOwnTextTakesThePanelBack();
    void noticeIsNeverCutMidSentence_data();
    void noticeIsNeverCutMidSentence();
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
    // The notice's time no longer runs: nothing is left to bring the old
    // text back.
    for (const QTimer *timer : notice->findChildren<QTimer *>())
        QVERIFY(!timer->isActive());
    QCoreApplication::processEvents();
    QCOMPARE(panel.text(), QStringLiteral("/lab/other.cvr"));

    // The next notice gives way to the newest own text.
    notice->showNotice(QStringLiteral("Archive"), QStringLiteral("1 entry waits"));
    QTRY_COMPARE(panel.text(), QStringLiteral("/lab/other.cvr"));
}


void TestPanelNotice::noticeIsNeverCutMidSentence_data()
{
    QTest::addColumn<QString>("fits"); // the text the panel's width is made for
    QTest::addColumn<QString>("shown");
    const QString first = QStringLiteral("Archive entries wait on this workstation.");
    const QString second = QStringLiteral(" The folder /lab/v2.5/crvle.cvr cannot be reached.");
    const QString third = QStringLiteral(" They are delivered when it is back.");
    QTest::newRow("all of it") << first + second + third << first + second + third;
    QTest::newRow("two sentences and a bit") << first + second + QStringLiteral(" They") << first + second;
    QTest::newRow("past the dots of a path") << first + QStringLiteral(" The folder /lab/v2.5/crvle.cvr") << first;
    QTest::newRow("not even the first") << QStringLiteral("Archive entries wait") << QStringLiteral("Archive news: point here to read it.");
}

void TestPanelNotice::noticeIsNeverCutMidSentence()
{
    QFETCH(QString, fits);
    QFETCH(QString, shown);
    const QString news = QStringLiteral("Archive entries wait on this workstation. The folder /lab/v2.5/crvle.cvr "
                                        "cannot be reached. They are delivered when it is back.");
    QLabel panel(QStringLiteral("crvle.cvr"));
    const QFontMetrics metrics = panel.fontMetrics();
    QCOMPARE(PanelNotice::fitted(QStringLiteral("Archive"), news, metrics, metrics.horizontalAdvance(fits)), shown);

    // On a panel of that width, with the whole news in its tool tip.
    panel.setContentsMargins(0, 0, 0, 0);
    panel.setFixedWidth(metrics.horizontalAdvance(fits) + 2 * panel.margin() + 2 * panel.frameWidth());
    auto *notice = new PanelNotice(&panel, kShown);
    notice->showNotice(QStringLiteral("Archive"), news);
    if (shown != news || panel.text() != news)
        QCOMPARE(panel.text(), PanelNotice::fitted(QStringLiteral("Archive"), news, metrics, panel.contentsRect().width()));
    QVERIFY(panel.toolTip().endsWith(news));
}

QTEST_MAIN(TestPanelNotice)
#include "tst_panelnotice.moc"
