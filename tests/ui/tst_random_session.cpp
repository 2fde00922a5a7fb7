// A long random session on the real window with the demonstration data:
// after every action the window must still be consistent.

#include "app/cvunit1.h"
#include "randomsession.h"
#include "scripteddialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestRandomSession : public QObject
{
    Q_OBJECT

private slots:
    void actionsKeepTheWindowConsistent_data();
    void actionsKeepTheWindowConsistent();
};

void TestRandomSession::actionsKeepTheWindowConsistent_data()
{
    // Each row gives RandomSession its own seed and runs the given number of actions on one
    // window.
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("actions");
    QTest::newRow("seed 1") << quint32(1) << 1500;
    QTest::newRow("seed 20261212") << quint32(20261212) << 1500;
}

void TestRandomSession::actionsKeepTheWindowConsistent()
{
    QFETCH(quint32, seed);
    QFETCH(int, actions);
    QTemporaryDir dir;
    const QDir demo(QStringLiteral(CORVALE_DEMO_DATA));
    // Only the *.cvw files and crvle.ini are copied into a temporary directory, so the session
    // starts from those files and its saves touch copies, not the demonstration data.
    for (const QString &name : demo.entryList({QStringLiteral("*.cvw"), QStringLiteral("crvle.ini")}, QDir::Files))
        QVERIFY(QFile::copy(demo.filePath(name), QDir(dir.path()).filePath(name)));

    ScriptedDialogs dialogs;
    TForm1 form(dir.path());
    form.createSortForm();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    RandomSession session(form, dialogs, seed);
    QStringList recent;
    // Every step is followed by a check. The last eight action descriptions are kept, so a failure
    // reports the action number, counted from 1, and the actions that led to it.
    for (int i = 0; i < actions; ++i) {
        recent << session.step();
        if (recent.size() > 8)
            recent.removeFirst();
        const QString broken = session.check();
        if (!broken.isEmpty())
            QFAIL(qPrintable(QStringLiteral("after action %1: %2\nlast actions:\n  %3")
                                 .arg(i + 1)
                                 .arg(broken, recent.join(QStringLiteral("\n  ")))));
    }
    // At least one save must have been made and the results must hold an entry, so a run whose
    // actions never reached saving or results fails.
    QVERIFY(session.saves() > 0);
    QVERIFY(form.results().count() > 0);
    // No error box came up: every action was one the window takes.
    QVERIFY2(dialogs.texts(ScriptedDialogs::Kind::Error).isEmpty(),
             qPrintable(dialogs.texts(ScriptedDialogs::Kind::Error).join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestRandomSession)
#include "tst_random_session.moc"
