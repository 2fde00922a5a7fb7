// One program of the word-list stress test: COUNT times, reads the word
// list, adds one entry of its own and writes it back merged, as a window
// does at its end. Prints each refused save on standard error.
//
//   wordlist_worker FILE NAME COUNT

#include "engine/details/wordlist.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    for (int i = 0; i < args[3].toInt(); ++i) {
        bool saved = false;
        for (int attempt = 0; attempt < 20 && !saved; ++attempt) {
            wordlist::Load load = wordlist::load(args[1]);
            load.list.clearEdits();
            load.list.insert(QStringLiteral("%1 %2").arg(args[2]).arg(i));
            const FileError error = wordlist::saveMerged(args[1], load.list, load.sha256);
            saved = !error.isError();
            if (!saved)
                std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        }
        if (!saved)
            return 1;
    }
    return 0;
}
