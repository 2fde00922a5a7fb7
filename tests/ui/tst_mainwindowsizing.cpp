// The main window's size on screens of other shapes than the 4:3 one it was
// designed on: the identification grid's text keeps its proportion to the
// grid, its columns fit their texts after every rescaling, and restoring the
// window that opened maximized gives the design's share of the screen.

#include "app/cvunit1.h"
#include "ui/elastic/elastfrm.h"
#include "scripteddialogs.h"

#include "offscreenscreens.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <cmath>

namespace {

const QString kEcoli = QStringLiteral("++-----+-++-+++-++---+++");

QScreen *screenNamed(const QByteArray &name)
{
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen->name() == QLatin1String(name))
            return screen;
    }
    return nullptr;
}

int nearest(double x)
{
    return int(std::nearbyint(x));
}

} // namespace

class TestMainWindowSizing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void identificationGrid_data();
    void identificationGrid();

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
    m_form->move(screenNamed(screen)->availableGeometry().topLeft() + QPoint(50, 50));
    m_form->setWindowState(Qt::WindowMaximized);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QTest::qWait(2 * TElasticForm::DragSettleTime);
    QVERIFY(m_form->isMaximized());
    QCOMPARE(m_form->screen(), screenNamed(screen));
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
    QTest::qWait(2 * TElasticForm::DragSettleTime);
    const QRect available = screenNamed(screen)->availableGeometry();
    const QSize outer(nearest(644.0 * available.width() / 1032), nearest(485.0 * available.height() / 776));
    QCOMPARE(m_form->frameGeometry().size(), outer);
    QCOMPARE(m_form->frameGeometry().topLeft() - available.topLeft(),
             QPoint((available.width() - outer.width()) / 2, (available.height() - outer.height()) / 2));
    QVERIFY2(std::abs(elastic->fontFactor() - 1.0) < 0.05, qPrintable(QString::number(elastic->fontFactor())));
    checkColumnsFitTheirTexts();

    m_form->showMaximized();
    QTest::qWait(2 * TElasticForm::DragSettleTime);
    checkColumnsFitTheirTexts();
}

int main(int argc, char *argv[])
{
    // The design screen (a 1024 by 768 screen's maximized area), a 5:4 one
    // and a 16:9 one beside it.
    return runOnOffscreenScreens<TestMainWindowSizing>(argc, argv, R"({"screens":[
        {"name":"design","x":0,"y":0,"width":1032,"height":776,"logicalDpi":96},
        {"name":"fivefour","x":1032,"y":0,"width":1280,"height":1024,"logicalDpi":96},
        {"name":"wide","x":2312,"y":0,"width":1920,"height":1080,"logicalDpi":96}]})");
}

#include "tst_mainwindowsizing.moc"
