#include "app/htmlhelp.h"

#include "app/helpwindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#ifndef CORVALE_BUILD_HELP_DIR
#define CORVALE_BUILD_HELP_DIR ""
#endif
// The installed help: relative to the installed program (which may sit in a
// libexec folder), and at the prefix the build was configured for.
#ifndef CORVALE_HELP_DIR_FROM_PROGRAM
#define CORVALE_HELP_DIR_FROM_PROGRAM ""
#endif
#ifndef CORVALE_INSTALLED_HELP_DIR
#define CORVALE_INSTALLED_HELP_DIR ""
#endif

namespace {

bool g_bound = false;
bool g_unavailable = false;
QPointer<HelpWindow> g_window;

int showHelp(QWidget *window, const QString &helpFile, const QString &page)
{
    if (!g_window) {
        g_window = new HelpWindow(nullptr);
        g_window->setAttribute(Qt::WA_DeleteOnClose, false);
        // An open help window must not keep the program running once the
        // main window has closed.
        g_window->setAttribute(Qt::WA_QuitOnClose, false);
    }
    Q_UNUSED(window);
    const QString folder = HtmlHelpBinding::findHelpFolder(helpFile);
    g_window->showPage(folder, QFileInfo(helpFile).completeBaseName().toLower(), page);
    g_window->show();
    g_window->raise();
    g_window->activateWindow();
    return 1;
}

} // namespace

namespace HtmlHelpBinding {

void load()
{
    g_bound = !g_unavailable;
}

void unload()
{
    g_bound = false;
    delete g_window;
}

bool isBound()
{
    return g_bound;
}

void setUnavailable(bool unavailable)
{
    g_unavailable = unavailable;
    load();
}

HelpWindow *window()
{
    return g_window;
}

QString findHelpFolder(const QString &helpFile)
{
    const QString name = QFileInfo(helpFile).completeBaseName().toLower();
    const QString appDir = QCoreApplication::applicationDirPath();
    const QString fromProgram = QString::fromUtf8(CORVALE_HELP_DIR_FROM_PROGRAM);
    const QStringList roots = {
        QDir::current().filePath(QStringLiteral("help")),
        QDir(appDir).filePath(QStringLiteral("../share/corvale/help")),
        fromProgram.isEmpty() ? QString() : QDir(appDir).filePath(fromProgram),
        QString::fromUtf8(CORVALE_BUILD_HELP_DIR),
        QString::fromUtf8(CORVALE_INSTALLED_HELP_DIR),
    };
    for (const QString &root : roots) {
        if (root.isEmpty())
            continue;
        const QString folder = QDir(root).filePath(name);
        if (QFileInfo(folder).isDir())
            return QDir::cleanPath(folder);
    }
    return QString();
}

} // namespace HtmlHelpBinding

int HtmlHelp(QWidget *window, const QString &helpFile, int command, const QString &data)
{
    if (!g_bound)
        return 0;
    switch (command) {
    case HH_DISPLAY_TOC:
        return showHelp(window, helpFile, (data.isEmpty() ? QStringLiteral("hs10") : data) + QStringLiteral(".htm"));
    case HH_DISPLAY_INDEX:
        return showHelp(window, helpFile, QStringLiteral("index.htm"));
    default:
        return 0;
    }
}

int WinHelp(QWidget *window, const QString &helpFile, int command, int data)
{
    Q_UNUSED(helpFile);
    Q_UNUSED(data);
    if (!g_bound || command != HELP_HELPONHELP)
        return 0;
    // Help on help is a page of the program's own help.
    return showHelp(window, QStringLiteral("CRVLEH.CHM"), QStringLiteral("helpuse.htm"));
}
