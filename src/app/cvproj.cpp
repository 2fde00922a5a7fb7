// The program's entry: help binding, splash, main window, event loop.

#include "app/appidentity.h"
#include "app/cvsplash.h"
#include "app/cvunit1.h"
#include "app/htmlhelp.h"
#include "app/language.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    setApplicationIdentity();
    const QString chosen = language::install(app, QCoreApplication::arguments());
    // For a support call: which language the window would speak and where
    // its translation comes from, with a text of the window and one of Qt's
    // as they would read.
    if (QCoreApplication::arguments().contains(QStringLiteral("--show-language"))) {
        QTextStream out(stdout);
        out << "Language: " << chosen << '\n'
            << "Translations: " << language::translationsFolder() << '\n'
            << "File menu: " << QCoreApplication::translate("TForm1", "&File") << '\n'
            << "Cancel button: " << QCoreApplication::translate("QPlatformTheme", "Cancel") << '\n';
        return 0;
    }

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
