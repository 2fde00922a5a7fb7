// The window on broken data directories: a clear message, the sound systems
// still in use, no crash; and system IDs that could lead a data file name
// out of the working folder never reach the file system.

#include "../tool/hostiledatasets.h"
#include "app/cvunit1.h"
#include "scripteddialogs.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Kind = ScriptedDialogs::Kind;

QString shownText(const ScriptedDialogs &dialogs)
{
    QStringList texts;
    for (const ScriptedDialogs::Shown &s : dialogs.shown)
        texts << s.text;
    return texts.join(QStringLiteral("\n----\n"));
}

QString label(const TForm1 &form, const char *name)
{
    return form.findChild<QLabel *>(QString::fromLatin1(name))->text();
}

// Types the other result into the current row: the identification must be
// computed again.
void typeAndIdentify(TForm1 &form)
{
    const TestEntry &entry = form.testEntry();
    if (entry.rowCount() == 0)
        return;
    const int before = form.session().calculationCount();
    const bool positive = entry.result(entry.currentRow()) == TestResult::Positive;
    form.TestsGridKeyPress(positive ? QLatin1Char('-') : QLatin1Char('+'), true);
    QVERIFY(form.session().calculationCount() > before);
}

// Which caption each "[Captions]" line of the check is about.
QString captionShown(const TForm1 &form, const QString &key)
{
    if (key == QLatin1String("SpecDetailsTitle"))
        return form.findChild<QTabWidget *>(QStringLiteral("TabbedNotebook1"))->tabText(1);
    if (key == QLatin1String("AccNumCaption"))
        return label(form, "AccNumLabel");
    if (key == QLatin1String("SpecTypeCaption"))
        return label(form, "SpecLabel");
    return label(form, "SourceLabel");
}

// The window's message names the file and the problem as check's line does;
// an I/O failure's message puts the runtime's words first and the file
// after them ("File not found.\n\nProbsBRK.cvw").
bool namesProblem(const QString &message, const QString &line)
{
    if (message.contains(line))
        return true;
    const qsizetype colon = line.indexOf(QStringLiteral(": "));
    if (colon < 0)
        return false;
    const QString file = line.left(colon);
    const QString runtime = line.mid(colon + 2).section(QLatin1Char(':'), 0, 0).section(QLatin1Char('.'), 0, 0);
    return message.startsWith(runtime + QLatin1Char('.')) && message.contains(file);
}

} // namespace

class TestHostileWindow : public QObject
{
    Q_OBJECT

private slots:
    void brokenDataSets_data();
    void brokenDataSets();
    void unsafeSystemIdsNeverReachTheFileSystem_data();
    void unsafeSystemIdsNeverReachTheFileSystem();

private:
    void brokenSystemAfterAGoodOne(TForm1 &form, ScriptedDialogs &dialogs, const hostile::Case &broken);
    void faultyConfiguration(TForm1 &form, ScriptedDialogs &dialogs, const hostile::Case &broken);
};

void TestHostileWindow::brokenDataSets_data()
{
    QTest::addColumn<int>("index");
    const std::vector<hostile::Case> cases = hostile::cases();
    for (int i = 0; i < int(cases.size()); ++i)
        QTest::newRow(cases[size_t(i)].name) << i;
}

void TestHostileWindow::brokenDataSets()
{
    QFETCH(int, index);
    const hostile::Case broken = hostile::cases()[size_t(index)];
    QTemporaryDir dir;
    hostile::writeSoundBase(dir.path());
    broken.mutate(hostile::DataDir(dir.path()));
    if (QTest::currentTestFailed())
        return;

    ScriptedDialogs dialogs;
    TForm1 form(dir.path());
    switch (broken.effect) {
    case hostile::Effect::LoadRefused:
    case hostile::Effect::LoadWarned:
        brokenSystemAfterAGoodOne(form, dialogs, broken);
        break;
    case hostile::Effect::Configuration:
        faultyConfiguration(form, dialogs, broken);
        break;
    case hostile::Effect::StartupRefused:
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.shown[0].kind, Kind::Error);
        QVERIFY2(namesProblem(dialogs.shown[0].text, broken.lines[0]), qPrintable(shownText(dialogs)));
        QVERIFY(dialogs.shown[0].text.endsWith(QStringLiteral("System GD was not loaded; no system is in use.")));
        QCOMPARE(form.currentSystem(), 0);
        QCOMPARE(label(form, "SysIdPanel"), QString());
        // The sound system can still be chosen.
        dialogs.clear();
        QVERIFY(form.config().findSystem(QStringLiteral("BRK")) > 0);
        form.actionForSystem(form.config().findSystem(QStringLiteral("BRK")))->trigger();
        QVERIFY2(dialogs.shown.isEmpty(), qPrintable(shownText(dialogs)));
        QCOMPARE(label(form, "SysIdPanel"), QStringLiteral("BRK"));
        typeAndIdentify(form);
        break;
    }
    QVERIFY(!QApplication::overrideCursor());
}

void TestHostileWindow::brokenSystemAfterAGoodOne(TForm1 &form, ScriptedDialogs &dialogs, const hostile::Case &broken)
{
    QVERIFY2(dialogs.shown.isEmpty(), qPrintable(shownText(dialogs)));
    QVERIFY(form.currentSystemRow());
    QCOMPARE(form.currentSystemRow()->id, QStringLiteral("GD1"));
    const int good = form.currentSystem();
    typeAndIdentify(form);
    QCOMPARE(form.idTable().cell(1, IdTable::NameRow), QStringLiteral("Good one"));

    const int brk = form.config().findSystem(QStringLiteral("BRK"));
    QVERIFY(brk > 0);
    form.actionForSystem(brk)->trigger();
    QCOMPARE(dialogs.shown.size(), 1);
    const ScriptedDialogs::Shown message = dialogs.shown[0];
    QCOMPARE(message.title, QStringLiteral("Corvale 2009"));

    if (broken.effect == hostile::Effect::LoadRefused) {
        QCOMPARE(message.kind, Kind::Error);
        QVERIFY2(namesProblem(message.text, broken.lines[0]), qPrintable(message.text));
        QVERIFY2(message.text.endsWith(QStringLiteral("System BRK was not loaded; system GD1 stays in use.")),
                 qPrintable(message.text));
        // Nothing of the good system was touched, not even the result typed.
        QCOMPARE(form.currentSystem(), good);
        QCOMPARE(label(form, "SysIdPanel"), QStringLiteral("GD1"));
        QCOMPARE(label(form, "SysTitlePanel"), QStringLiteral("Good strip"));
        QCOMPARE(form.systemData().organismCount(), 3);
        QCOMPARE(form.testEntry().result(0), TestResult::Positive);
        typeAndIdentify(form);
        QVERIFY(form.idTable().cell(1, IdTable::NameRow).startsWith(QStringLiteral("Good ")));
        return;
    }

    QCOMPARE(message.kind, Kind::Warning);
    QVERIFY(message.text.startsWith(QStringLiteral("The data files of system BRK have faults")));
    for (const QString &line : broken.lines)
        QVERIFY2(message.text.contains(line), qPrintable(message.text));
    QCOMPARE(form.currentSystem(), brk);
    QCOMPARE(label(form, "SysIdPanel"), QStringLiteral("BRK"));
    typeAndIdentify(form);
    // The report takes the same names and codes.
    form.reportInput();

    // And back to the good one, silently.
    dialogs.clear();
    form.actionForSystem(good)->trigger();
    QVERIFY2(dialogs.shown.isEmpty(), qPrintable(shownText(dialogs)));
    QCOMPARE(form.currentSystem(), good);
    typeAndIdentify(form);
}

// What the window does with each kind of line the check gives for
// crvle.ini: entries left out are listed in one warning at start-up, the
// check's other remarks on the menu sections (a gap in the numbering, a
// count that is no number) stay the check's, a missing caption shows
// "ERROR", and without a start-up system an error says so. Every system
// that is configured can then be used.
void TestHostileWindow::faultyConfiguration(TForm1 &form, ScriptedDialogs &dialogs, const hostile::Case &broken)
{
    QStringList leftOut;
    QStringList missingCaptions;
    bool noFile = false;
    bool noStartupSystem = false;
    for (const QString &line : broken.lines) {
        if (line.startsWith(QLatin1String("crvle.ini: [MenuItem"))) {
            if (line.contains(QLatin1String(" left out")))
                leftOut << line;
        }
        else if (line.startsWith(QLatin1String("crvle.ini: [Captions]: ")))
            missingCaptions << line.section(QLatin1Char(' '), 2, 2);
        else if (line == QLatin1String("crvle.ini: File not found."))
            noFile = true;
        else
            noStartupSystem = true;
    }

    const QStringList warnings = dialogs.texts(Kind::Warning);
    const QStringList errors = dialogs.texts(Kind::Error);
    if (leftOut.isEmpty()) {
        QVERIFY2(warnings.isEmpty(), qPrintable(shownText(dialogs)));
    } else {
        QCOMPARE(warnings.size(), 1);
        QVERIFY(warnings[0].startsWith(QStringLiteral("Some entries of the configuration file are left out")));
        for (const QString &line : leftOut)
            QVERIFY2(warnings[0].contains(line), qPrintable(warnings[0]));
    }
    for (const QString &key : missingCaptions)
        QCOMPARE(captionShown(form, key), QStringLiteral("ERROR"));
    if (noFile || noStartupSystem) {
        // One message: without the file, what to do about it; else that no
        // system was chosen.
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains(noFile ? QStringLiteral("crvle.ini was not found")
                                           : QStringLiteral("No identification system was chosen")),
                 qPrintable(errors[0]));
        QCOMPARE(form.currentSystem(), 0);
    } else {
        QVERIFY2(errors.isEmpty(), qPrintable(shownText(dialogs)));
        QVERIFY(form.currentSystemRow());
        QCOMPARE(form.currentSystem(), form.config().menu[size_t(form.config().startupEntry())].systemTag);
        typeAndIdentify(form);
    }

    for (int tag = 1; tag <= int(form.config().systems.size()); ++tag) {
        dialogs.clear();
        form.actionForSystem(tag)->trigger();
        QVERIFY2(dialogs.shown.isEmpty(), qPrintable(shownText(dialogs)));
        QCOMPARE(form.currentSystem(), tag);
        typeAndIdentify(form);
    }
}

void TestHostileWindow::unsafeSystemIdsNeverReachTheFileSystem_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("../") << "../";
    QTest::newRow("..") << "..";
    QTest::newRow("/..") << "/..";
    QTest::newRow("a/b") << "a/b";
    QTest::newRow("..\\") << "..\\";
}

void TestHostileWindow::unsafeSystemIdsNeverReachTheFileSystem()
{
    QFETCH(QString, value);
    const QString id = value.toUpper().left(3);
    QTemporaryDir root;
    const QDir work(QDir(root.path()).filePath(QStringLiteral("work")));
    QVERIFY(work.mkpath(QStringLiteral(".")));
    hostile::writeSoundBase(work.path());
    hostile::DataDir(work.path()).writeIni(hostile::iniText(QStringLiteral("System=%1\nNumTests=6\n").arg(value)));

    // A sound data set wherever the names of the unsafe ID would lead, and
    // one more in the folder above, each watched for being opened.
    hostile::OpenWatch watch;
    QVERIFY(watch.watch(root.path()));
    CompiledFiles decoy;
    std::vector<SourceProblem> problems;
    QVERIFY(compileDataSet(hostile::brokenSource(), &decoy, &problems));
    const std::pair<QString, QByteArray> files[] = {{datafiles::testsFileName(id), decoy.tests},
                                                    {datafiles::organismsFileName(id), decoy.organisms},
                                                    {datafiles::commentsFileName(id), decoy.comments},
                                                    {datafiles::probabilitiesFileName(id), decoy.probabilities}};
    for (const auto &[name, bytes] : files) {
        const QString inside = QDir::cleanPath(work.filePath(name));
        QVERIFY(QDir().mkpath(QFileInfo(inside).path()));
        QVERIFY(fixtures::writeText(inside, bytes));
        QVERIFY(watch.watch(inside));
        QVERIFY(fixtures::writeText(QDir(root.path()).filePath(QFileInfo(inside).fileName()), bytes));
    }
    watch.opened(); // the writing just done

    ScriptedDialogs dialogs;
    {
        TForm1 form(work.path());
        const QStringList warnings = dialogs.texts(Kind::Warning);
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].contains(QStringLiteral("The system ID \"%1\"").arg(id)), qPrintable(warnings[0]));
        QVERIFY2(dialogs.texts(Kind::Error).isEmpty(), qPrintable(shownText(dialogs)));
        QVERIFY(form.currentSystemRow());
        QCOMPARE(form.currentSystemRow()->id, QStringLiteral("GD1"));
        for (const SystemRow &row : form.config().systems)
            QCOMPARE(row.id, QStringLiteral("GD1"));
        for (int tag = 1; tag <= int(form.config().systems.size()); ++tag)
            form.SystemMenu(tag);
        typeAndIdentify(form);
    }
    QCOMPARE(watch.opened(), QStringList());
}

QTEST_MAIN(TestHostileWindow)
#include "tst_hostile_window.moc"
