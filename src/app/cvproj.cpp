// The program's entry: help binding, splash, main window, event loop.

#include "app/appidentity.h"
#include "app/cvsplash.h"
#include "app/cvunit1.h"
#include "app/htmlhelp.h"
#include "app/language.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    setApplicationIdentity();
    language::install(app, QCoreApplication::arguments());

    HtmlHelpBinding::load();
    ShowSplash();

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
