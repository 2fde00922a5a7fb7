// The main window's size on screens of other shapes than the 4:3 one it was
// designed on: the identification grid's text keeps its proportion to the
// grid, its columns fit their texts after every rescaling, and restoring the
// window that opened maximized gives the design's share of the screen.
// The windows it opens fit a small screen or a large scale factor.

#include "app/cvunit1.h"
#include "app/helpwindow.h"
#include "ui/archive/findarchiveform.h"
#include "ui/elastic/elastfrm.h"
#include "scripteddialogs.h"

#include "offscreenscreens.h"
#include "windowfixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QPushButton>
#include <QToolButton>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <cmath>

namespace {

using windowfixture::nearest;
using windowfixture::screenNamed;

const QString kEcoli = QStringLiteral("++-----+-++-+++-++---+++");

} // namespace

class TestMainWindowSizing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void identificationGrid_data();
    void identificationGrid();
    void barsKeepToTheClientEdges_data();
    void barsKeepToTheClientEdges();
    void windowsFitAScaledScreen_data();
    void windowsFitAScaledScreen();

private:
    // The main window on the named screen, maximized as it opens, with the
    // demonstration data and a profile that fills four organism columns.
    void open(const QByteArray &screen);
    // The grid's font size over its width: the share of the grid that a
    // text of a given length takes.
    double textShare() const;
    void checkColumnsFitTheirTexts();

    QTemporaryDir m_dir;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<TForm1> m_form;
    QTableView *m_grid = nullptr;
    double m_designShare = 0.0;
};

void TestMainWindowSizing::initTestCase()
{
    QVERIFY(screenNamed("design"));
    const QDir demo(QStringLiteral(CORVALE_DEMO_DATA));
    for (const QString &name : demo.entryList(QDir::Files))
        QVERIFY(QFile::copy(demo.filePath(name), QDir(m_dir.path()).filePath(name)));
    open("design");
    QVERIFY(m_grid);
    m_designShare = textShare();
    cleanup();
}

void TestMainWindowSizing::cleanup()
{
    m_form.reset();
    m_dialogs.reset();
    m_grid = nullptr;
}

void TestMainWindowSizing::open(const QByteArray &screen)
{
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_form = std::make_unique<TForm1>(m_dir.path());
    // Maximized at creation, on the primary screen: taken to the screen
    // before it is first shown, as if it had been created there.
    QVERIFY(m_form->windowHandle());
    m_form->setWindowState(Qt::WindowNoState);
    m_form->windowHandle()->setScreen(screenNamed(screen));
    QVERIFY(windowfixture::showOn(m_form.get(), screenNamed(screen), true));
    for (const QChar key : kEcoli)
        m_form->TestsGridKeyPress(key, true);
    m_grid = m_form->findChild<QTableView *>(QStringLiteral("IdTableGrid"));
    QVERIFY(m_grid);
    QVERIFY(!m_grid->model()->headerData(0, Qt::Horizontal).toString().isEmpty());
}

double TestMainWindowSizing::textShare() const
{
    return double(m_grid->font().pixelSize()) / m_grid->width();
}

void TestMainWindowSizing::checkColumnsFitTheirTexts()
{
    const QFontMetrics metrics(m_grid->font());
    for (int column = 0; column < m_grid->model()->columnCount(); ++column) {
        const QString name = m_grid->model()->headerData(column, Qt::Horizontal).toString();
        QVERIFY2(m_grid->columnWidth(column) >= metrics.horizontalAdvance(name) + 12,
                 qPrintable(QStringLiteral("%1: %2").arg(name).arg(m_grid->columnWidth(column))));
    }
}

void TestMainWindowSizing::identificationGrid_data()
{
    QTest::addColumn<QByteArray>("screen");

    QTest::newRow("5:4, 1280 by 1024") << QByteArray("fivefour");
    QTest::newRow("16:9, 1920 by 1080") << QByteArray("wide");
}

void TestMainWindowSizing::identificationGrid()
{
    QFETCH(QByteArray, screen);
    open(screen);
    if (QTest::currentTestFailed())
        return;
    TElasticForm *elastic = m_form->elasticForm();

    // Text takes no larger a share of the grid than on the design screen,
    // so whatever fits there fits here.
    QVERIFY2(textShare() <= m_designShare,
             qPrintable(QStringLiteral("%1 > %2").arg(textShare()).arg(m_designShare)));
    checkColumnsFitTheirTexts();

    // Restored: the design's share of the screen, centred, at about the
    // fonts of the design; the columns fitted again to the smaller text.
    m_form->showNormal();
    const QRect available = screenNamed(screen)->availableGeometry();
    const QSize outer(nearest(644.0 * available.width() / 1032), nearest(485.0 * available.height() / 776));
    QTRY_COMPARE(m_form->frameGeometry().size(), outer);
    QVERIFY(windowfixture::waitUntilSettled(m_form.get()));
    QCOMPARE(m_form->frameGeometry().topLeft() - available.topLeft(),
             QPoint((available.width() - outer.width()) / 2, (available.height() - outer.height()) / 2));
    QVERIFY2(std::abs(elastic->fontFactor() - 1.0) < 0.05, qPrintable(QString::number(elastic->fontFactor())));
    checkColumnsFitTheirTexts();

    m_form->showMaximized();
    QTRY_COMPARE(m_form->frameGeometry(), available);
    QVERIFY(windowfixture::waitUntilSettled(m_form.get()));
    checkColumnsFitTheirTexts();
}

void TestMainWindowSizing::barsKeepToTheClientEdges_data()
{
    QTest::addColumn<QByteArray>("screen");
    QTest::addColumn<QSize>("size"); // restored to this size; empty: maximized

    QTest::newRow("5:4, maximized") << QByteArray("fivefour") << QSize();
    QTest::newRow("5:4, restored") << QByteArray("fivefour") << QSize(0, 0);
    QTest::newRow("5:4, 1023x519") << QByteArray("fivefour") << QSize(1023, 519);
    QTest::newRow("16:9, 1234x777") << QByteArray("wide") << QSize(1234, 777);
    QTest::newRow("16:9, 797x615") << QByteArray("wide") << QSize(797, 615);
}

// The tool bar at the top, the status bar at the bottom, the full width of
// the client area, in the ordinary colour: no strip of the client area's
// workspace colour shows under the status bar or beside the bars, whatever
// size the window is given.
void TestMainWindowSizing::barsKeepToTheClientEdges()
{
    QFETCH(QByteArray, screen);
    QFETCH(QSize, size);
    open(screen);
    if (QTest::currentTestFailed())
        return;
    if (size.isValid()) {
        m_form->showNormal();
        QTRY_VERIFY(!m_form->isMaximized() && m_form->frameGeometry().width() < m_form->screen()->availableSize().width());
        QVERIFY(windowfixture::waitUntilSettled(m_form.get()));
        if (!size.isEmpty()) {
            m_form->resize(size);
            QTRY_COMPARE(m_form->size(), size);
            QVERIFY(windowfixture::waitUntilSettled(m_form.get()));
        }
    }
    QWidget *client = m_form->centralWidget();
    QWidget *toolPanel = m_form->findChild<QWidget *>(QStringLiteral("ToolPanel"));
    QWidget *statusPanel = m_form->findChild<QWidget *>(QStringLiteral("StatusPanel"));
    QCOMPARE(toolPanel->geometry().topLeft(), QPoint(0, 0));
    QCOMPARE(toolPanel->width(), client->width());
    QCOMPARE(statusPanel->geometry().bottomRight(), QPoint(client->width() - 1, client->height() - 1));
    QCOMPARE(statusPanel->x(), 0);
    for (const char *name : {"SysIdPanel", "SysTitlePanel", "SaveTitlePanel"}) {
        const QWidget *panel = statusPanel->findChild<QWidget *>(QString::fromLatin1(name));
        QCOMPARE(panel->y(), 0);
        QCOMPARE(panel->height(), statusPanel->height());
    }
    // The bars show the ordinary colour where they have no text, not the
    // workspace colour of the client area behind them.
    const QImage shown = client->grab().toImage();
    const QRgb ordinary = QApplication::palette().color(QPalette::Window).rgb();
    QVERIFY(QApplication::palette().color(QPalette::Dark).rgb() != ordinary);
    QCOMPARE(QColor(shown.pixel(client->width() - 8, statusPanel->y() + statusPanel->height() / 2)), QColor(ordinary));
    QCOMPARE(QColor(shown.pixel(client->width() - 8, toolPanel->height() / 2)), QColor(ordinary));
}

void TestMainWindowSizing::windowsFitAScaledScreen_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("controls");
    QTest::newRow("Find in Archive") << "find" << QStringList{"SearchButton", "CloseButton", "RecallButton", "PrintButton"};
    QTest::newRow("help") << "help" << QStringList{"ContentsButton", "ForwardButton"};
}

// 1280 by 1024 at QT_SCALE_FACTOR=2 leaves 640 by 512 to lay out in: the
// window is within the screen and so are its buttons, wherever it was put.
void TestMainWindowSizing::windowsFitAScaledScreen()
{
    QFETCH(QString, window);
    QFETCH(QStringList, controls);
    QScreen *scaled = screenNamed("scaled");
    QVERIFY(scaled);
    std::unique_ptr<QWidget> shown;
    if (window == QLatin1String("find"))
        shown = std::make_unique<FindArchiveForm>();
    else
        shown = std::make_unique<HelpWindow>();
    shown->winId();
    shown->windowHandle()->setScreen(scaled);
    shown->move(scaled->availableGeometry().topLeft() + QPoint(300, 200));
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
    const QRect free = scaled->availableGeometry();
    QVERIFY2(free.contains(shown->frameGeometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(shown->x()).arg(shown->y()).arg(shown->frameGeometry().width())
                            .arg(shown->frameGeometry().height())));
    for (const QString &name : controls) {
        QWidget *control = shown->findChild<QWidget *>(name);
        QVERIFY2(control, qPrintable(name));
        const QRect global(control->mapToGlobal(QPoint(0, 0)), control->size());
        QVERIFY2(free.contains(global) && control->isVisible(), qPrintable(name));
    }
}

int main(int argc, char *argv[])
{
    // The design screen (a 1024 by 768 screen's maximized area), a 5:4 one
    // and a 16:9 one beside it, and a 1280 by 1024 one at scale factor 2.
    return runOnOffscreenScreens<TestMainWindowSizing>(argc, argv, R"({"screens":[
        {"name":"design","x":0,"y":0,"width":1032,"height":776,"logicalDpi":96},
        {"name":"fivefour","x":1032,"y":0,"width":1280,"height":1024,"logicalDpi":96},
        {"name":"wide","x":2312,"y":0,"width":1920,"height":1080,"logicalDpi":96},
        {"name":"scaled","x":4232,"y":0,"width":640,"height":512,"logicalDpi":96}]})");
}

#include "tst_mainwindowsizing.moc"
