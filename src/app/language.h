#pragma once

// The language the window speaks: chosen at start-up from the command line
// (`--lang xx`), the user's setting or the locale's environment, and the
// translations that make it so (ours and Qt's own for its dialogs' buttons).

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class QCoreApplication;

namespace language {

// The language `--lang xx` or `--lang=xx` asks for, empty when none.
QString fromArguments(const QStringList &arguments);

// The languages the environment asks for, best first: LANGUAGE's list
// (unless the locale is C or POSIX, as gettext does), then the first set of
// LC_ALL, LC_MESSAGES and LANG. "de_DE.UTF-8@euro" gives "de_DE" and "de".
// C and POSIX give "en".
QStringList fromEnvironment(const QProcessEnvironment &environment);

// The first of `wanted` that has a translation in `available` ("en" always
// has: it is the source), "en" when none has.
QString choose(const QStringList &wanted, const QStringList &available);

// The languages with a translation of the program: corvale_xx.qm files.
QStringList available(const QString &folder);

// The folder holding corvale_xx.qm: next to the installed program or in the
// build tree.
QString translationsFolder();

// Chooses the language (arguments, then the setting "Language" in the
// user's corvale.ini, then the environment) and installs its translators.
// Returns the language chosen; English installs none, so the window reads
// exactly as its source.
QString install(QCoreApplication &app, const QStringList &arguments);

} // namespace language
