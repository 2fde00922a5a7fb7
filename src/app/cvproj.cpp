// The program's entry: help binding, splash, application title, main
// window, event loop.

#include "cvsplash.h"
#include "cvunit1.h"
#include "htmlhelp.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Corvale"));
    QApplication::setApplicationName(QStringLiteral("corvale"));

    HtmlHelpBinding::load();
    ShowSplash();
    QApplication::setApplicationDisplayName(QStringLiteral("Corvale 2009"));

    int exitCode = 0;
    {
        TForm1 form;
        form.createSortForm();
        form.show();
        exitCode = app.exec();
    }
    HtmlHelpBinding::unload();
    return exitCode;
}
