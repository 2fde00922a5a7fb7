#pragma once

#include <QString>

// The program's names for the desktop: settings folder, window class and
// desktop entry. The task bar shows the main window's title, "Corvale
// 2009". No display name is set: the toolkit would append it to every
// window's title ("Warning — Corvale 2009"), so dialogs would not carry
// their own titles.
void setApplicationIdentity();

// The demonstration data set installed with the program (or built beside
// it); empty when none is found.
QString demoDataFolder();

// What to tell the user when the configuration file is not in `workDir`:
// where the program looks for it, and how to start it elsewhere.
QString configurationMissingText(const QString &workDir);
