#pragma once

#include <QString>

class QWidget;
class HelpWindow;

// The help binding. The classic help viewer of the desktop the program was
// first written for does not exist here; this layer keeps its calling
// convention (window, help file, command, data) and shows the program's own
// HTML help window instead.
//
// The help "file" CRVLEH.CHM is the folder "crvleh" of HTML pages: the
// table-of-contents command opens the topic page named by its data ("hs10"
// opens hs10.htm), the index command opens index.htm, and help on help opens
// helpuse.htm. The folder is looked for under "help" in the working folder,
// then in the program's installation, then in its build tree.

enum HelpCommand {
    HH_DISPLAY_TOC = 1,
    HH_DISPLAY_INDEX = 2,
    HELP_HELPONHELP = 4,
};

namespace HtmlHelpBinding {
// Binds the help viewer; done once at start-up, before anything else.
void load();
// Releases the viewer at program end.
void unload();
bool isBound();
// For tests: behave as if the viewer could not be bound.
void setUnavailable(bool unavailable);
// The window the viewer shows pages in (null before the first page).
HelpWindow *window();
// Where the help file's folder was found; empty when it is missing.
QString findHelpFolder(const QString &helpFile);
} // namespace HtmlHelpBinding

// Forwards to the viewer when it is bound and returns a non-zero value;
// does nothing and returns 0 when it is not.
int HtmlHelp(QWidget *window, const QString &helpFile, int command, const QString &data);

// The classic help call, used for help on help.
int WinHelp(QWidget *window, const QString &helpFile, int command, int data);
