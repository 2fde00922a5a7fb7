// The long random session: 100,000 random actions on the real window with
// the demonstration data (the test suite runs a few thousand), checking
// every invariant after each. Prints the time per action; exits non-zero
// when an invariant breaks.
//
//   bench_random_session [ACTIONS] [SEED]

#include "app/cvunit1.h"
#include "randomsession.h"
#include "scripteddialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int actions = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const quint32 seed = argc > 2 ? QString::fromLocal8Bit(argv[2]).toUInt() : 7;

    QTemporaryDir dir;
    const QDir demo(QStringLiteral(CORVALE_DEMO_DATA));
    for (const QString &name : demo.entryList({QStringLiteral("*.cvw"), QStringLiteral("crvle.ini")}, QDir::Files))
        QFile::copy(demo.filePath(name), QDir(dir.path()).filePath(name));

    ScriptedDialogs dialogs;
    TForm1 form(dir.path());
    form.createSortForm();
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;

    RandomSession session(form, dialogs, seed);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < actions; ++i) {
        const QString action = session.step();
        const QString broken = session.check();
        if (!broken.isEmpty()) {
            std::printf("action %d (%s): %s\n", i + 1, qPrintable(action), qPrintable(broken));
            return 1;
        }
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("%d random actions (seed %u) with every invariant checked after each: %.1f s, %.3f ms per action\n",
                actions, seed, seconds, seconds * 1000.0 / actions);
    std::printf("records at the end: %d, saves and reloads: %d\n", form.results().count(), session.saves());
    return 0;
}
