// The installed program as a laboratory meets it: what `cmake --install`
// lays out and how the pieces name each other (desktop entry, icon, AppStream
// metadata, manual pages, versions), and the launcher that starts the
// program in a per-user working folder seeded with the demonstration data.
//
// The build is installed once into a temporary prefix. The launcher tests run
// a copy of the installed launcher in a prefix of their own whose "program"
// is a stub that records the folder it was started in and its arguments.

#include "toolrunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// Application id that ties the installed files together: it names the desktop entry, the icon
// files and the metadata file. The metadata's id element must equal it, and its launchable must
// equal it plus ".desktop".
const QString kAppId = QStringLiteral("org.corvale.Corvale");

// Returns an empty array when the file cannot be opened, so callers cannot tell a missing file
// from an empty one. The tests either require non-empty contents or compare whole contents.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Creates the parent folders first, so callers can name files deep in a new tree. The result of
// mkpath is not checked; a failure there shows up as a failed open. Returns true only when every
// byte was written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The value of KEY in the [Desktop Entry] group.
QString desktopValue(const QByteArray &entry, const QString &key)
{
    // Checks every line and returns the first one that begins with KEY followed by "=", trimmed.
    // For example, "Exec=corvale" with key "Exec" gives "corvale". A line such as "TryExec=x" does
    // not match, because the match is anchored at the start of the line. With no match the result
    // is an empty string.
    for (const QString &line : QString::fromUtf8(entry).split(QLatin1Char('\n'))) {
        if (line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1).trimmed();
    }
    return QString();
}

// Starts from an empty environment, not the system one. HOME, XDG_DATA_HOME, CORVALE_DATA_DIR and
// DISPLAY are therefore absent unless a test inserts them, which lets each launcher case control
// exactly what the launcher sees. LC_ALL keeps the tools' messages in one language.
QProcessEnvironment baseEnvironment()
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return environment;
}

// The "--name" options of one corvale-tool --help text.
QStringList longOptions(const QString &help)
{
    // The search starts at the "Options:" heading so that command lines above it are not taken for
    // options. A line such as "  -d, --dir <folder>" yields "dir". help and help-all are removed
    // because every command has them and the manual page does not describe them per command.
    QStringList options;
    const QString list = help.mid(help.indexOf(QStringLiteral("\nOptions:")));
    static const QRegularExpression option(QStringLiteral("^\\s+(?:-\\w, )?--([\\w-]+)"),
                                           QRegularExpression::MultilineOption);
    for (auto it = option.globalMatch(list); it.hasNext();)
        options << it.next().captured(1);
    options.removeAll(QStringLiteral("help"));
    options.removeAll(QStringLiteral("help-all"));
    return options;
}

} // namespace

// Installs once, then checks the installed tree in place. The launcher tests work on copies built
// by stubPrefix, so they never touch m_prefix.
class TestInstall : public QObject
{
    Q_OBJECT

private slots:
    // Runs with the real system environment so that cmake finds its own tools. On failure the
    // message is cmake's standard error. Every later test depends on m_prefix being filled in
    // here.
    void initTestCase();

    void programsAndTheirManualPages();
    void desktopEntryNamesInstalledFiles();
    void iconSizes_data();
    void iconSizes();
    void metadataMatchesTheDesktopEntryAndVersion();
    void manualPageDescribesEveryCommandAndOption();
    void launcherSettingsAreDocumented();

    void launcherChoosesTheWorkingFolder_data();
    void launcherChoosesTheWorkingFolder();
    void launcherNeverReplacesTheUsersFiles();
    void launcherLeavesAConfiguredFolderAlone();
    void launcherRefuses_data();
    void launcherRefuses();
    void launcherShowsItsMessageInAWindow();
    void installedProgramStartsAndSeedsItsFolder();
    void installedProgramReadsItsTranslations_data();
    void installedProgramReadsItsTranslations();

private:
    // A prefix with a copy of the installed launcher and data set and a stub
    // program; returns the launcher's path.
    QString stubPrefix(const QString &root);
    // Install prefix inside m_root; read-only for all tests after initTestCase.
    QString m_prefix;
    // Owns the whole installed tree; it is deleted when the test object is destroyed, after the
    // last test.
    QTemporaryDir m_root;
};

void TestInstall::initTestCase()
{
    QVERIFY(m_root.isValid());
    m_prefix = m_root.filePath(QStringLiteral("usr"));
    const ToolRun install = runProgram(QStringLiteral(CORVALE_CMAKE),
                            {QStringLiteral("--install"), QStringLiteral(CORVALE_BUILD_DIR), QStringLiteral("--prefix"),
                             m_prefix},
                            QProcessEnvironment::systemEnvironment());
    QVERIFY2(install.exitCode == 0, qPrintable(install.err));
}

// bin must hold exactly the two programs, so any extra installed program fails the comparison.
// bin/corvale is the launcher, and the program it starts is the one in libexec/corvale, checked
// below. A missing manual page has size 0 and so fails the size check.
void TestInstall::programsAndTheirManualPages()
{
    const QDir bin(m_prefix + QStringLiteral("/bin"));
    const QStringList programs = bin.entryList(QDir::Files);
    QCOMPARE(programs, QStringList({"corvale", "corvale-tool"}));
    for (const QString &program : programs) {
        QVERIFY2(QFileInfo(bin.filePath(program)).isExecutable(), qPrintable(program));
        const QString page = m_prefix + QStringLiteral("/share/man/man1/") + program + QStringLiteral(".1.gz");
        QVERIFY2(QFileInfo(page).size() > 0, qPrintable(page));
    }
    QVERIFY(QFileInfo(m_prefix + QStringLiteral("/libexec/corvale/corvale")).isExecutable());
    for (const char *doc : {"copyright", "changelog.gz"})
        QVERIFY2(QFileInfo::exists(m_prefix + QStringLiteral("/share/doc/corvale/") + QLatin1String(doc)), doc);
}

// Exec must be a bare name resolved through PATH, so it is checked against bin in the install
// prefix. Icon must be the id, with a scalable SVG of that name.
void TestInstall::desktopEntryNamesInstalledFiles()
{
    const QString path = m_prefix + QStringLiteral("/share/applications/") + kAppId + QStringLiteral(".desktop");
    const QByteArray entry = readAll(path);
    QVERIFY2(!entry.isEmpty(), qPrintable(path));
    const QString exec = desktopValue(entry, QStringLiteral("Exec"));
    QCOMPARE(exec, QStringLiteral("corvale"));
    QVERIFY(QFileInfo(m_prefix + QStringLiteral("/bin/") + exec).isExecutable());
    const QString icon = desktopValue(entry, QStringLiteral("Icon"));
    QCOMPARE(icon, kAppId);
    QVERIFY(QFileInfo::exists(m_prefix + QStringLiteral("/share/icons/hicolor/scalable/apps/") + icon
                              + QStringLiteral(".svg")));
}

// One row per fixed-size PNG the icon theme must provide.
void TestInstall::iconSizes_data()
{
    QTest::addColumn<int>("size");
    for (int size : {16, 32, 48, 64, 128, 256})
        QTest::addRow("%d", size) << size;
}

// QImageReader reads only the header. A missing file gives an empty format, so the first
// comparison fails before the size comparison.
void TestInstall::iconSizes()
{
    QFETCH(int, size);
    const QString path = m_prefix + QStringLiteral("/share/icons/hicolor/%1x%1/apps/").arg(size) + kAppId
                         + QStringLiteral(".png");
    QImageReader reader(path);
    QCOMPARE(reader.format(), QByteArray("png"));
    QCOMPARE(reader.size(), QSize(size, size));
}

// Streams through the metadata and keeps only start elements. A later id or launchable element
// would overwrite an earlier one. For release, only the first element's version is kept, and that
// one is treated as the newest.
void TestInstall::metadataMatchesTheDesktopEntryAndVersion()
{
    const QString path = m_prefix + QStringLiteral("/share/metainfo/") + kAppId + QStringLiteral(".metainfo.xml");
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    QXmlStreamReader xml(&file);
    QString id, launchable, firstRelease;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("id"))
            id = xml.readElementText();
        else if (xml.name() == QLatin1String("launchable"))
            launchable = xml.readElementText();
        else if (xml.name() == QLatin1String("release") && firstRelease.isEmpty())
            firstRelease = xml.attributes().value(QStringLiteral("version")).toString();
    }
    // A parse error ends the loop early, leaving fields unset; reporting the error here gives the
    // real cause instead of a bare mismatch below.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(id, kAppId);
    QCOMPARE(launchable, kAppId + QStringLiteral(".desktop"));
    // The newest release and the newest changelog entry are this version.
    QCOMPARE(firstRelease, QStringLiteral(CORVALE_VERSION));
    // The packaging changelog in the source tree must open with a Debian-style header line for the
    // same version, e.g. "corvale (VERSION) ".
    const QString changelog = QString::fromUtf8(readAll(QStringLiteral(CORVALE_PACKAGING_DIR "/changelog")));
    QVERIFY2(changelog.startsWith(QStringLiteral("corvale (" CORVALE_VERSION ") ")), qPrintable(changelog.left(40)));
}

// Ties three sources together: the command list in --help, each command's own --help, and the
// ".SS" subsections of corvale-tool.1. A command or option added to the tool without its manual
// text fails here.
void TestInstall::manualPageDescribesEveryCommandAndOption()
{
    const QString tool = m_prefix + QStringLiteral("/bin/corvale-tool");
    const QProcessEnvironment environment = baseEnvironment();
    const ToolRun overview = runProgram(tool, {QStringLiteral("--help")}, environment);
    QCOMPARE(overview.exitCode, 0);
    QStringList commands;
    // Command lines in the overview are indented two spaces, with a name of lower-case letters and
    // hyphens followed by two spaces; other lines of the text do not match.
    static const QRegularExpression commandLine(QStringLiteral("^  ([a-z-]+)  "), QRegularExpression::MultilineOption);
    for (auto it = commandLine.globalMatch(overview.out); it.hasNext();)
        commands << it.next().captured(1);
    QVERIFY(commands.size() >= 4);

    // The page's ".SS command" subsections, each with its text.
    const QString page = QString::fromUtf8(readAll(QStringLiteral(CORVALE_PACKAGING_DIR "/man/corvale-tool.1")));
    QMap<QString, QString> sections;
    // Splitting on ".SS" puts the text before the first subsection in parts[0], which is skipped.
    // Each part is cut at the next ".SH", so the text of the following top-level section is not
    // credited to the last command.
    const QStringList parts = page.split(QStringLiteral("\n.SS "));
    for (int i = 1; i < parts.size(); ++i) {
        const QString part = parts[i].section(QStringLiteral("\n.SH "), 0, 0);
        sections.insert(part.section(QLatin1Char('\n'), 0, 0).trimmed(), part);
    }
    for (const QString &command : commands) {
        // The manual page escapes hyphens as "\-", so a command "a-b" is looked up as the section
        // "a\-b".
        const QString section = QString(command).replace(QLatin1Char('-'), QStringLiteral("\\-"));
        QVERIFY2(sections.contains(section), qPrintable(QStringLiteral("no section for ") + command));
        QVERIFY2(page.contains(QStringLiteral(".B corvale\\-tool ") + QString(command).replace(QLatin1Char('-'), QStringLiteral("\\-"))),
                 qPrintable(QStringLiteral("no synopsis line for ") + command));
        const ToolRun help = runProgram(tool, {command, QStringLiteral("--help")}, environment);
        QCOMPARE(help.exitCode, 0);
        // The trailing blank in the expected prefix stops one command's usage line from matching a
        // longer command with the same beginning.
        QVERIFY2(help.out.startsWith(QStringLiteral("Usage: corvale-tool ") + command + QLatin1Char(' ')),
                 qPrintable(help.out.section(QLatin1Char('\n'), 0, 0)));
        const QStringList options = longOptions(help.out);
        for (const QString &option : options) {
            // An option "--dry-run" must appear in its command's section as "\-\-dry\-run".
            const QString described = QStringLiteral("\\-\\-") + QString(option).replace(QLatin1Char('-'),
                                                                                          QStringLiteral("\\-"));
            QVERIFY2(sections.value(section).contains(described),
                     qPrintable(QStringLiteral("%1 --%2 is not in its section").arg(command, option)));
        }
    }
    // Equal counts mean no section remains for a command the tool no longer has. Two sections with
    // the same title collapse into one key and would also make the counts differ.
    QCOMPARE(sections.keys().size(), commands.size());
}

// Reads the launcher template from the source tree, not the installed launcher.
void TestInstall::launcherSettingsAreDocumented()
{
    // Every variable of the launcher's own is explained where a laboratory
    // looks: the README, the manual page and the help.
    const QString launcher = QString::fromUtf8(readAll(QStringLiteral(CORVALE_PACKAGING_DIR "/corvale.in")));
    QStringList names;
    // Matches both $CORVALE_X and ${CORVALE_X}. Names are kept distinct, in order of first use.
    static const QRegularExpression variable(QStringLiteral("\\$\\{?(CORVALE_[A-Z_]+)"));
    for (auto it = variable.globalMatch(launcher); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (!names.contains(name))
            names << name;
    }
    // The exact list makes a new launcher variable fail here until it is added to this list and to
    // the three documents checked below.
    QCOMPARE(names, QStringList({"CORVALE_DATA_DIR"}));
    QString help;
    const QDir pages(QStringLiteral(CORVALE_SOURCE_DIR "/help/crvleh"));
    for (const QString &page : pages.entryList({QStringLiteral("*.htm")}))
        help += QString::fromUtf8(readAll(pages.filePath(page)));
    const QString readme = QString::fromUtf8(readAll(QStringLiteral(CORVALE_SOURCE_DIR "/README.md")));
    const QString manual = QString::fromUtf8(readAll(QStringLiteral(CORVALE_PACKAGING_DIR "/man/corvale.1")));
    for (const QString &name : names) {
        QVERIFY2(readme.contains(name), qPrintable(name));
        QVERIFY2(manual.contains(name), qPrintable(name));
        QVERIFY2(help.contains(name), qPrintable(name));
    }
}

// The prefix path contains a blank, so every path the launcher builds from its own location must
// be quoted for it to work. An existing launcher is returned as it is, making a second call with
// the same root reuse the first setup. Any failed write or permission change returns an empty
// string, which callers reject with QVERIFY.
QString TestInstall::stubPrefix(const QString &root)
{
    const QString prefix = root + QStringLiteral("/stub prefix/usr");
    const QString launcher = prefix + QStringLiteral("/bin/corvale");
    if (QFileInfo::exists(launcher))
        return launcher;
    if (!writeFile(launcher, readAll(m_prefix + QStringLiteral("/bin/corvale")))
        || !QFile::setPermissions(launcher, QFile::permissions(m_prefix + QStringLiteral("/bin/corvale"))))
        return QString();
    // The stub writes where it runs and its arguments to $STUB_LOG and exits
    // with $STUB_EXIT.
    const QString program = prefix + QStringLiteral("/libexec/corvale/corvale");
    // The stub writes its working folder as the first line of $STUB_LOG and then one "arg:" line
    // per argument, so quoting mistakes show as split arguments. It exits with $STUB_EXIT, or 0
    // when that is unset.
    if (!writeFile(program, "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"arg:$a\"; done; } > \"$STUB_LOG\"\n"
                            "exit \"${STUB_EXIT:-0}\"\n")
        || !QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return QString();
    // Copies the installed demonstration data beside the stub so the copied launcher finds its
    // seed relative to itself.
    const QDir seed(m_prefix + QStringLiteral("/share/corvale/demo-data"));
    for (const QString &name : seed.entryList(QDir::Files)) {
        if (!writeFile(prefix + QStringLiteral("/share/corvale/demo-data/") + name, readAll(seed.filePath(name))))
            return QString();
    }
    return launcher;
}

// A leading "@" means the value is passed unjoined, as a relative path, not resolved against the
// temporary folder.
void TestInstall::launcherChoosesTheWorkingFolder_data()
{
    // Paths are relative to a fresh temporary folder; HOME is "home dir".
    QTest::addColumn<QString>("xdgDataHome");
    QTest::addColumn<QString>("siteFolder");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("seeded");
    // Columns: XDG_DATA_HOME, CORVALE_DATA_DIR, the folder the program must start in, and whether
    // the demonstration data is copied there. A site folder is used as it is, without seeding.
    QTest::newRow("default") << QString() << QString() << "home dir/.local/share/corvale" << true;
    QTest::newRow("XDG_DATA_HOME") << "xdg data" << QString() << "xdg data/corvale" << true;
    QTest::newRow("relative XDG_DATA_HOME is ignored")
        << "@relative" << QString() << "home dir/.local/share/corvale" << true;
    QTest::newRow("site folder, nothing copied") << QString() << "lab data" << "lab data" << false;
    QTest::newRow("site folder wins over XDG_DATA_HOME") << "xdg data" << "lab data" << "lab data" << false;
}

void TestInstall::launcherChoosesTheWorkingFolder()
{
    QFETCH(QString, xdgDataHome);
    QFETCH(QString, siteFolder);
    QFETCH(QString, expected);
    QFETCH(bool, seeded);
    QTemporaryDir dir;
    const QString launcher = stubPrefix(dir.path());
    QVERIFY(!launcher.isEmpty());
    const QDir root(dir.path());
    QVERIFY(root.mkpath(QStringLiteral("home dir")));

    QProcessEnvironment environment = baseEnvironment();
    environment.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home dir")));
    environment.insert(QStringLiteral("STUB_LOG"), root.filePath(QStringLiteral("stub.log")));
    // A non-zero status the launcher does not produce itself, so result.exitCode proves it passed
    // on the program's status.
    environment.insert(QStringLiteral("STUB_EXIT"), QStringLiteral("7"));
    // A relative XDG_DATA_HOME "relative" would, if honoured, create "home dir/relative", because
    // the launcher runs from that folder; the check after the run looks for exactly that.
    if (xdgDataHome.startsWith(QLatin1Char('@')))
        environment.insert(QStringLiteral("XDG_DATA_HOME"), xdgDataHome.mid(1));
    else if (!xdgDataHome.isEmpty())
        environment.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(xdgDataHome));
    if (!siteFolder.isEmpty()) {
        QVERIFY(root.mkpath(siteFolder));
        environment.insert(QStringLiteral("CORVALE_DATA_DIR"), root.filePath(siteFolder));
    }

    // Started from elsewhere, with arguments that need quoting.
    const ToolRun result = runProgram(launcher, {QStringLiteral("-style"), QStringLiteral("two words")}, environment,
                           root.filePath(QStringLiteral("home dir")));
    QCOMPARE(result.exitCode, 7); // the program's own exit status
    QCOMPARE(result.err, QString());
    QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("home dir/relative"))));
    // canonicalFilePath is empty for a folder that does not exist, so the next check also proves
    // the launcher created the expected folder. The stub's pwd prints the real path, which matches
    // this canonical form.
    const QString folder = QFileInfo(root.filePath(expected)).canonicalFilePath();
    QVERIFY2(!folder.isEmpty(), qPrintable(expected));
    QCOMPARE(QString::fromUtf8(readAll(root.filePath(QStringLiteral("stub.log")))),
             folder + QStringLiteral("\narg:-style\narg:two words\n"));

    const QDir seed(m_prefix + QStringLiteral("/share/corvale/demo-data"));
    // The seed must include crvle.ini. The folder must then hold exactly the seed files, byte for
    // byte, or nothing at all when a site folder was given.
    const QStringList seedFiles = seed.entryList(QDir::Files | QDir::Hidden);
    QVERIFY(seedFiles.contains(QStringLiteral("crvle.ini")));
    const QStringList there = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(there, seeded ? seedFiles : QStringList());
    for (const QString &name : there)
        QVERIFY2(readAll(QDir(folder).filePath(name)) == readAll(seed.filePath(name)), qPrintable(name));
}

void TestInstall::launcherNeverReplacesTheUsersFiles()
{
    QTemporaryDir dir;
    const QString launcher = stubPrefix(dir.path());
    QVERIFY(!launcher.isEmpty());
    // The default folder under HOME, since neither XDG_DATA_HOME nor CORVALE_DATA_DIR is set
    // below.
    const QString folder = dir.filePath(QStringLiteral("home/.local/share/corvale"));
    // A folder without a configuration yet, holding the user's results, a
    // pick list and a changed data file; a link whose target is gone must
    // not be written through.
    QVERIFY(writeFile(folder + QStringLiteral("/crvle.cvr"), "record\r\n"));
    QVERIFY(writeFile(folder + QStringLiteral("/Specimen.cvw"), "Urine\r\n"));
    QVERIFY(writeFile(folder + QStringLiteral("/TestsQ3R.cvw"), "changed"));
    // A dangling link in place of a seed file; following it on copy would create "gone".
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), folder + QStringLiteral("/OrgsQ3R.cvw")));

    QProcessEnvironment environment = baseEnvironment();
    environment.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("STUB_LOG"), dir.filePath(QStringLiteral("stub.log")));
    const ToolRun result = runProgram(launcher, {}, environment);
    QCOMPARE(result.exitCode, 0);
    // Files the user already had are kept byte for byte, including one that differs from the seed.
    QCOMPARE(readAll(folder + QStringLiteral("/crvle.cvr")), QByteArray("record\r\n"));
    QCOMPARE(readAll(folder + QStringLiteral("/Specimen.cvw")), QByteArray("Urine\r\n"));
    QCOMPARE(readAll(folder + QStringLiteral("/TestsQ3R.cvw")), QByteArray("changed"));
    QVERIFY(QFileInfo(folder + QStringLiteral("/OrgsQ3R.cvw")).isSymLink());
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("gone"))));
    // What the user did not have is filled in, and nothing else is left.
    const QString seed = m_prefix + QStringLiteral("/share/corvale/demo-data/");
    // Seed files the user lacked are copied in.
    for (const char *name : {"crvle.ini", "ProbsQ7R.cvw", "NotesX45.cvw"})
        QVERIFY2(readAll(folder + QLatin1Char('/') + QLatin1String(name)) == readAll(seed + QLatin1String(name)), name);
    // No hidden files, such as leftover temporary copies, may remain in the folder.
    QCOMPARE(QDir(folder).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden), QStringList());
}

// A folder that already has crvle.ini counts as configured, and nothing is seeded into it.
void TestInstall::launcherLeavesAConfiguredFolderAlone()
{
    // A laboratory that configured its own systems and removed the
    // demonstration files does not get them back, then or after an update.
    QTemporaryDir dir;
    const QString launcher = stubPrefix(dir.path());
    QVERIFY(!launcher.isEmpty());
    const QString folder = dir.filePath(QStringLiteral("xdg/corvale"));
    const QByteArray ini = "[MenuItem1]\r\nLevel=1\r\nMenuText=Our own\r\n";
    QVERIFY(writeFile(folder + QStringLiteral("/crvle.ini"), ini));
    QProcessEnvironment environment = baseEnvironment();
    environment.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("xdg")));
    environment.insert(QStringLiteral("STUB_LOG"), dir.filePath(QStringLiteral("stub.log")));
    // Two starts check that the first start did not leave anything behind that changes the second,
    // such as a marker file.
    for (int start = 1; start <= 2; ++start) {
        QCOMPARE(runProgram(launcher, {}, environment).exitCode, 0);
        QCOMPARE(readAll(folder + QStringLiteral("/crvle.ini")), ini);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList({"crvle.ini"}));
    }
}

void TestInstall::launcherRefuses_data()
{
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("siteFolder");
    QTest::addColumn<QString>("message");
    // Rows: a CORVALE_DATA_DIR that does not exist, no HOME and no XDG_DATA_HOME, and a HOME that
    // is a regular file so the default folder cannot be created. Each row gives the text the
    // launcher's own message must contain.
    QTest::newRow("site folder missing") << "home" << "not there" << "CORVALE_DATA_DIR";
    QTest::newRow("no HOME, no XDG_DATA_HOME") << QString() << QString() << "HOME";
    QTest::newRow("folder cannot be made") << "a file" << QString() << "cannot create";
}

void TestInstall::launcherRefuses()
{
    QFETCH(QString, home);
    QFETCH(QString, siteFolder);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString launcher = stubPrefix(dir.path());
    QVERIFY(!launcher.isEmpty());
    QVERIFY(writeFile(dir.filePath(QStringLiteral("a file")), "not a folder"));
    QDir(dir.path()).mkpath(QStringLiteral("home"));
    QProcessEnvironment environment = baseEnvironment();
    if (!home.isEmpty())
        environment.insert(QStringLiteral("HOME"), dir.filePath(home));
    if (!siteFolder.isEmpty())
        environment.insert(QStringLiteral("CORVALE_DATA_DIR"), dir.filePath(siteFolder));
    environment.insert(QStringLiteral("STUB_LOG"), dir.filePath(QStringLiteral("stub.log")));

    const ToolRun result = runProgram(launcher, {}, environment);
    // Exit status 1 is the launcher's own refusal; the stub is never reached.
    QCOMPARE(result.exitCode, 1);
    // The launcher's own line comes last (after mkdir's reason, say).
    const QString last = result.err.trimmed().section(QLatin1Char('\n'), -1);
    QVERIFY2(last.startsWith(QStringLiteral("corvale: ")) && last.contains(message), qPrintable(result.err));
    // No stub log means the program was never started.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("stub.log"))));
    // A missing site folder must be reported, not created.
    if (!siteFolder.isEmpty())
        QVERIFY(!QFileInfo::exists(dir.filePath(siteFolder))); // never made up
}

void TestInstall::launcherShowsItsMessageInAWindow()
{
    // Started from the menu, nobody reads standard error: the message goes
    // to the first message program found.
    QTemporaryDir dir;
    const QString launcher = stubPrefix(dir.path());
    QVERIFY(!launcher.isEmpty());
    const QString tools = dir.filePath(QStringLiteral("tools"));
    QVERIFY(writeFile(tools + QStringLiteral("/zenity"), "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$SHOWN\"\n"));
    QVERIFY(QFile::setPermissions(tools + QStringLiteral("/zenity"), QFile::ReadOwner | QFile::ExeOwner));
    QProcessEnvironment environment = baseEnvironment();
    environment.insert(QStringLiteral("PATH"), tools + QStringLiteral(":/usr/bin:/bin"));
    // DISPLAY is set so the launcher treats a graphical session as present; the display itself is
    // never opened.
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":99"));
    environment.insert(QStringLiteral("SHOWN"), dir.filePath(QStringLiteral("shown")));
    environment.insert(QStringLiteral("CORVALE_DATA_DIR"), dir.filePath(QStringLiteral("unmounted share")));

    const ToolRun result = runProgram(launcher, {}, environment);
    QCOMPARE(result.exitCode, 1);
    const QString shown = QString::fromUtf8(readAll(dir.filePath(QStringLiteral("shown"))));
    // The window is an error dialog whose text names the missing site folder.
    QVERIFY2(shown.startsWith(QStringLiteral("--error\n")), qPrintable(shown));
    QVERIFY2(shown.contains(dir.filePath(QStringLiteral("unmounted share"))), qPrintable(shown));
}

void TestInstall::installedProgramStartsAndSeedsItsFolder()
{
    // The real program through the installed launcher: it must come up and
    // stay up in a new user's folder, which then holds a data folder that
    // corvale-tool accepts.
    QTemporaryDir home;
    // Starts from the full system environment, minus the two variables that would move the folder,
    // so the default folder under the temporary HOME is used.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    environment.remove(QStringLiteral("CORVALE_DATA_DIR"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(m_prefix + QStringLiteral("/bin/corvale"), {});
    QVERIFY(program.waitForStarted());
    // waitForFinished returning false means the program was still running after three seconds. If
    // it exited early, its standard error is the failure message.
    QVERIFY2(!program.waitForFinished(3000), qPrintable(program.readAllStandardError()));
    program.terminate();
    // Asks the program to end, then kills it if it has not ended within ten seconds, so no process
    // outlives the test.
    QVERIFY(program.waitForFinished(10000) || (program.kill(), program.waitForFinished()));

    const QString folder = home.filePath(QStringLiteral(".local/share/corvale"));
    // The seeded folder must pass the tool's check with no output and status 0.
    const ToolRun check = runProgram(m_prefix + QStringLiteral("/bin/corvale-tool"),
                          {QStringLiteral("check"), QStringLiteral("--dir"), folder}, baseEnvironment());
    QCOMPARE(check.out, QString());
    QCOMPARE(check.exitCode, 0);
}

void TestInstall::installedProgramReadsItsTranslations_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("fileMenu");
    QTest::addColumn<QString>("cancel");
    // Columns: extra arguments, then the expected language, File menu caption and Cancel text.
    // Every row runs in a German locale, so "--lang=en" must override the locale and the empty row
    // must follow it.
    QTest::newRow("German asked for") << QStringList{"--lang", "de"} << "de" << "&Datei" << "Abbrechen";
    QTest::newRow("English asked for") << QStringList{"--lang=en"} << "en" << "&File" << "Cancel";
    QTest::newRow("German locale") << QStringList{} << "de" << "&Datei" << "Abbrechen";
}

void TestInstall::installedProgramReadsItsTranslations()
{
    // The installed program itself (not the build tree's), in a German
    // locale: its own translation from share/corvale/translations beside
    // it, and Qt's from the system.
    QFETCH(QStringList, arguments);
    QFETCH(QString, language);
    QFETCH(QString, fileMenu);
    QFETCH(QString, cancel);
    const QString folder = m_prefix + QStringLiteral("/share/corvale/translations");
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/corvale_de.qm")));
    QTemporaryDir home;
    QProcessEnvironment environment = baseEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Runs the program in libexec directly, not through the launcher. "--show-language" makes it
    // print four lines and exit.
    const ToolRun run = runProgram(m_prefix + QStringLiteral("/libexec/corvale/corvale"),
                                   arguments + QStringList{QStringLiteral("--show-language")}, environment);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // The translations folder must be the installed one, proving the program finds it relative to
    // its own location.
    QCOMPARE(run.out, QStringLiteral("Language: %1\nTranslations: %2\nFile menu: %3\nCancel button: %4\n")
                          .arg(language, folder, fileMenu, cancel));
}

// Runs without a GUI application object; every program this suite checks runs in a separate
// process.
QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
