// The help pages against the program they describe: every command of the
// window's menus and pop-up menus, every row of the identification table and
// every corvale-tool command must be found in the help, so that a command
// added without its help page is noticed.

#include "app/cvunit1.h"
#include "engine/identification/idtable.h"
#include "scripteddialogs.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

namespace {

// A caption as the help writes it: no accelerator, no "...", single blanks.
QString plain(QString text)
{
    text.remove(QLatin1Char('&'));
    if (text.endsWith(QStringLiteral("...")))
        text.chop(3);
    return text.simplified();
}

// The text of one help page, as a reader sees it.
QString pageText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QTextDocument document;
    document.setHtml(QString::fromUtf8(file.readAll()));
    return document.toPlainText().simplified();
}

QString allHelpText()
{
    const QDir help(QStringLiteral(CORVALE_HELP_PAGES));
    QString text;
    for (const QString &name : help.entryList({QStringLiteral("*.htm")}, QDir::Files))
        text += pageText(help.filePath(name)) + QLatin1Char('\n');
    return text;
}

// The window on the demonstration data; the commands of every menu but the
// System menu, whose entries each laboratory configures itself.
QStringList windowMenuCommands()
{
    QTemporaryDir dir;
    const QDir demo(QStringLiteral(CORVALE_DEMO_DATA));
    for (const QString &name : demo.entryList(QDir::Files))
        QFile::copy(demo.filePath(name), QDir(dir.path()).filePath(name));
    ScriptedDialogs dialogs;
    TForm1 form(dir.path());
    // Submenus are children of the menu they open from.
    QMenu *system = nullptr;
    for (QAction *action : form.menuBar()->actions()) {
        if (plain(action->text()) == QLatin1String("System"))
            system = action->menu();
    }
    QStringList commands;
    for (QMenu *menu : form.findChildren<QMenu *>()) {
        bool inSystemMenu = false;
        for (QObject *up = menu; up; up = up->parent())
            inSystemMenu = inSystemMenu || up == system;
        if (inSystemMenu)
            continue;
        for (QAction *action : menu->actions()) {
            const QString caption = plain(action->text());
            if (!caption.isEmpty() && !commands.contains(caption))
                commands << caption;
        }
    }
    for (QAction *action : form.menuBar()->actions()) {
        if (!commands.contains(plain(action->text())))
            commands << plain(action->text());
    }
    return commands;
}

} // namespace

class TestHelpCoverage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void menuCommands_data();
    void menuCommands();
    void shortcutKeys_data();
    void shortcutKeys();
    void identificationTableRows_data();
    void identificationTableRows();
    void toolCommands_data();
    void toolCommands();
    void linksLeadToPagesAndAnchors();

private:
    QString m_help;
};

void TestHelpCoverage::initTestCase()
{
    m_help = allHelpText();
    QVERIFY(m_help.size() > 10000);
}

void TestHelpCoverage::menuCommands_data()
{
    QTest::addColumn<QString>("command");
    const QStringList commands = windowMenuCommands();
    QVERIFY(commands.contains(QStringLiteral("Print Setup")));
    QVERIFY(commands.contains(QStringLiteral("Positive Result (+)")));
    for (const QString &command : commands)
        QTest::newRow(qPrintable(command)) << command;
}

void TestHelpCoverage::menuCommands()
{
    QFETCH(QString, command);
    QVERIFY2(m_help.contains(command, Qt::CaseInsensitive), qPrintable(command + QStringLiteral(" is not in the help")));
}

void TestHelpCoverage::shortcutKeys_data()
{
    QTest::addColumn<QString>("row"); // as the keyboard page's table reads
    QTemporaryDir dir;
    const QDir demo(QStringLiteral(CORVALE_DEMO_DATA));
    for (const QString &name : demo.entryList(QDir::Files))
        QFile::copy(demo.filePath(name), QDir(dir.path()).filePath(name));
    ScriptedDialogs dialogs;
    TForm1 form(dir.path());
    int keys = 0;
    for (QAction *menu : form.menuBar()->actions()) {
        for (QAction *action : menu->menu()->actions()) {
            // The help calls the Return key Enter, as its keyboard does.
            const QString shortcut = action->shortcut().toString().replace(QStringLiteral("Return"), QStringLiteral("Enter"));
            if (shortcut.isEmpty())
                continue;
            ++keys;
            const QString row = shortcut + QLatin1Char(' ') + QString(menu->text()).remove(QLatin1Char('&'))
                                + QStringLiteral(", ") + QString(action->text()).remove(QLatin1Char('&'));
            QTest::newRow(qPrintable(row)) << row;
        }
    }
    QVERIFY(keys >= 10);
}

// Every shortcut key of the menus is in the keyboard page's table of
// shortcut keys, with its command.
void TestHelpCoverage::shortcutKeys()
{
    QFETCH(QString, row);
    const QString page = pageText(QStringLiteral(CORVALE_HELP_PAGES "/hs230.htm"));
    QVERIFY(page.startsWith(QStringLiteral("Keyboard and Mouse Reference")));
    QVERIFY2(page.contains(row), qPrintable(row + QStringLiteral(" is not on the keyboard page")));
}

void TestHelpCoverage::identificationTableRows_data()
{
    QTest::addColumn<QString>("row");
    IdTable table;
    table.setUpCaptions();
    for (int row = 0; row < IdTable::RowCount; ++row) {
        const QString heading = table.cell(0, row).simplified();
        if (!heading.isEmpty())
            QTest::newRow(qPrintable(heading)) << heading;
    }
}

void TestHelpCoverage::identificationTableRows()
{
    // Each row is explained on the page about reading the table.
    QFETCH(QString, row);
    const QString page = pageText(QStringLiteral(CORVALE_HELP_PAGES "/hs70.htm"));
    QVERIFY(page.startsWith(QStringLiteral("Reading the Identification Table")));
    QVERIFY2(page.contains(row), qPrintable(row + QStringLiteral(" is not explained")));
}

void TestHelpCoverage::toolCommands_data()
{
    QTest::addColumn<QString>("command");
    QProcess tool;
    tool.start(QStringLiteral(CORVALE_TOOL), {QStringLiteral("--help")});
    QVERIFY(tool.waitForFinished(30000));
    static const QRegularExpression commandLine(QStringLiteral("^  ([a-z]+)  "), QRegularExpression::MultilineOption);
    const QString help = QString::fromUtf8(tool.readAllStandardOutput());
    for (auto it = commandLine.globalMatch(help); it.hasNext();) {
        const QString command = it.next().captured(1);
        QTest::newRow(qPrintable(command)) << command;
    }
}

void TestHelpCoverage::toolCommands()
{
    QFETCH(QString, command);
    QVERIFY2(m_help.contains(QStringLiteral("corvale-tool ") + command),
             qPrintable(QStringLiteral("corvale-tool %1 is not in the help").arg(command)));
}

void TestHelpCoverage::linksLeadToPagesAndAnchors()
{
    const QDir help(QStringLiteral(CORVALE_HELP_PAGES));
    static const QRegularExpression anchorName(QStringLiteral("<a name=\"([^\"]+)\""));
    static const QRegularExpression link(QStringLiteral("href=\"([^\"]+)\""));
    QMap<QString, QSet<QString>> anchors;
    QMap<QString, QString> pages;
    for (const QString &name : help.entryList({QStringLiteral("*.htm")}, QDir::Files)) {
        QFile file(help.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        pages.insert(name, QString::fromUtf8(file.readAll()));
        for (auto it = anchorName.globalMatch(pages[name]); it.hasNext();)
            anchors[name].insert(it.next().captured(1));
    }
    QStringList broken;
    for (auto page = pages.cbegin(); page != pages.cend(); ++page) {
        for (auto it = link.globalMatch(page.value()); it.hasNext();) {
            const QString target = it.next().captured(1);
            const QString file = target.section(QLatin1Char('#'), 0, 0);
            const QString anchor = target.section(QLatin1Char('#'), 1);
            const QString targetPage = file.isEmpty() ? page.key() : file;
            // A stylesheet or other file the pages share counts when it is there.
            if (!targetPage.endsWith(QLatin1String(".htm")) && anchor.isEmpty() && help.exists(targetPage))
                continue;
            if (!pages.contains(targetPage) || (!anchor.isEmpty() && !anchors[targetPage].contains(anchor)))
                broken << page.key() + QStringLiteral(": ") + target;
        }
    }
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QStringLiteral(", "))));
}

QTEST_MAIN(TestHelpCoverage)
#include "tst_helpcoverage.moc"
