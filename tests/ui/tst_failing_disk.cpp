// Writing that fails part way: Save, Save As, New (saving first) and the
// word lists at shutdown, against a read-only file or folder, a folder in
// the file's place, a full disk and an injected write error. The previous
// file stays as it was, the message names the file and the problem, and
// the records stay in the window, still marked as changed. A read-only
// folder stops none of them: a file that is there is written in place.

#include "app/cvunit1.h"
#include "engine/archive/archivewriter.h"
#include "ui/archive/archivecontroller.h"
#include "fixtures.h"
#include "scripteddialogs.h"

#include "ui/details/detailspage.h"
#include "engine/shared/atomicfile.h"

#include <QComboBox>
#include <QScopeGuard>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <unistd.h>

namespace {

using Answer = UserDialogs::Answer;
using Kind = ScriptedDialogs::Kind;

enum class Command { Save, SaveAs, New, WordLists };
enum class Obstacle { ReadOnlyFile, ReadOnlyFolder, FolderInPlace, FullDisk, WriteError };

QByteArray recordLine(const char *name)
{
    QStringList fields(ResultsFieldCount, QString());
    fields[SysIdField] = QStringLiteral("S3A");
    fields[OctIndexField] = QStringLiteral("0");
    fields[NameField] = QString::fromLatin1(name);
    return fields.join(QLatin1Char('\t')).toLatin1() + "\r\n";
}

const QByteArray kResults = recordLine("First") + recordLine("Second");
const QByteArray kArchive = recordLine("Archived");
const QByteArray kSpecimen = "Blood\r\nUrine\r\n";
const QByteArray kSource = "Ward 1\r\n";

void writeFixture(const QString &dir)
{
    DataSetSource source = fixtures::source(QStringLiteral("S3A"), 3);
    fixtures::addOrganism(&source, QStringLiteral("Alpha"), {99, 1, 1});
    fixtures::addOrganism(&source, QStringLiteral("Beta"), {1, 99, 1});
    QVERIFY(fixtures::writeDataFiles(dir, source));
    const QString ini = fixtures::captionsSection() + fixtures::plainSection(1, 1, QStringLiteral("&First"))
                        + fixtures::plainSection(2, 1, QStringLiteral("&Main"))
                        + fixtures::systemSection(3, 2, QStringLiteral("S3A"), QStringLiteral("S3A"), 3, 1,
                                                  QStringLiteral("Three"));
    const QDir d(dir);
    QVERIFY(fixtures::writeText(d.filePath(QStringLiteral("crvle.ini")), ini.toUtf8()));
    QVERIFY(fixtures::writeText(d.filePath(QStringLiteral("crvle.cvr")), kResults));
    QVERIFY(fixtures::writeText(d.filePath(QStringLiteral("Archive.cvr")), kArchive));
    QVERIFY(fixtures::writeText(d.filePath(QStringLiteral("Specimen.cvw")), kSpecimen));
    QVERIFY(fixtures::writeText(d.filePath(QStringLiteral("Source.cvw")), kSource));
}

bool chattr(const QString &flag, const QString &path)
{
    return QProcess::execute(QStringLiteral("chattr"), {flag, path}) == 0;
}

// A tmpfs of 128 KiB, mounted for the test's lifetime.
class SmallDisk
{
public:
    explicit SmallDisk(const QString &path) : m_path(path)
    {
        QDir().mkpath(path);
        QProcess mount;
        mount.start(QStringLiteral("mount"),
                    {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), QStringLiteral("size=128k"),
                     QStringLiteral("tmpfs"), path});
        m_mounted = mount.waitForFinished() && mount.exitStatus() == QProcess::NormalExit && mount.exitCode() == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted && QProcess::execute(QStringLiteral("umount"), {m_path}) != 0)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_path});
    }
    bool mounted() const { return m_mounted; }

    // Fills what is left, so that no further byte can be written.
    bool fill() const
    {
        QFile filler(QDir(m_path).filePath(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        while (filler.write(block.left(1)) == 1) {
        }
        return true;
    }
    void empty() const { QFile::remove(QDir(m_path).filePath(QStringLiteral("filler"))); }

private:
    QString m_path;
    bool m_mounted = false;
};

// Puts an obstacle in the way of writing `target` and takes it away again.
class Blocker
{
public:
    Blocker(Obstacle obstacle, const QString &target, const SmallDisk *disk)
        : m_obstacle(obstacle), m_target(target), m_folder(QFileInfo(target).path()), m_disk(disk)
    {
    }
    ~Blocker() { clear(); }

    // Empty on success; otherwise why the obstacle cannot be made here.
    QString put()
    {
        const bool root = ::geteuid() == 0;
        m_put = true;
        switch (m_obstacle) {
        case Obstacle::ReadOnlyFile:
        case Obstacle::ReadOnlyFolder: {
            const QString path = m_obstacle == Obstacle::ReadOnlyFile ? m_target : m_folder;
            // Permissions do not stop root; the immutable attribute does.
            if (root)
                return chattr(QStringLiteral("+i"), path) ? QString() : QStringLiteral("chattr +i is not available");
            const auto permissions = m_obstacle == Obstacle::ReadOnlyFile
                                         ? QFileDevice::ReadOwner
                                         : QFileDevice::ReadOwner | QFileDevice::ExeOwner;
            return QFile::setPermissions(path, permissions) ? QString() : QStringLiteral("cannot set permissions");
        }
        case Obstacle::FolderInPlace:
            if (!QFile::rename(m_target, m_target + QStringLiteral(".away")) || !QDir().mkdir(m_target))
                return QStringLiteral("cannot put a folder in the file's place");
            return QString();
        case Obstacle::FullDisk:
            return m_disk && m_disk->fill() ? QString() : QStringLiteral("cannot fill the disk");
        case Obstacle::WriteError:
            setAtomicWriteLimitForTests(8);
            return QString();
        }
        return QString();
    }

    void clear()
    {
        if (!m_put)
            return;
        m_put = false;
        switch (m_obstacle) {
        case Obstacle::ReadOnlyFile:
        case Obstacle::ReadOnlyFolder: {
            const QString path = m_obstacle == Obstacle::ReadOnlyFile ? m_target : m_folder;
            if (::geteuid() == 0)
                chattr(QStringLiteral("-i"), path);
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                            | (m_obstacle == Obstacle::ReadOnlyFolder ? QFileDevice::ExeOwner
                                                                                      : QFileDevice::Permissions()));
            break;
        }
        case Obstacle::FolderInPlace:
            QDir().rmdir(m_target);
            QFile::rename(m_target + QStringLiteral(".away"), m_target);
            break;
        case Obstacle::FullDisk:
            m_disk->empty();
            break;
        case Obstacle::WriteError:
            setAtomicWriteLimitForTests(-1);
            break;
        }
    }

    // What the target holds while the obstacle stands: the folder in its
    // place is still there, and the old bytes wait beside it.
    QByteArray previousBytes() const
    {
        if (m_obstacle == Obstacle::FolderInPlace) {
            if (!QFileInfo(m_target).isDir() || !QDir(m_target).isEmpty())
                return QByteArrayLiteral("<the folder in the file's place was changed>");
            return fixtures::readBytes(m_target + QStringLiteral(".away"));
        }
        return fixtures::readBytes(m_target);
    }

private:
    Obstacle m_obstacle;
    QString m_target;
    QString m_folder;
    const SmallDisk *m_disk;
    bool m_put = false;
};

QString expectedProblem(Obstacle obstacle)
{
    return obstacle == Obstacle::FullDisk || obstacle == Obstacle::WriteError ? QStringLiteral("Disk full.")
                                                                              : QStringLiteral("File access denied.");
}

QStringList folderEntries(const QString &dir)
{
    QStringList entries = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    entries.removeAll(QStringLiteral("filler"));
    entries.removeAll(QStringLiteral("lost+found"));
    return entries;
}

QStringList recordNames(const TForm1 &form)
{
    QStringList names;
    for (int row = 0; row < form.results().count(); ++row)
        names << form.results().record(row).field(NameField);
    return names;
}

} // namespace

class TestFailingDisk : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void nothingIsLost_data();
    void nothingIsLost();
};

void TestFailingDisk::cleanup()
{
    setAtomicWriteLimitForTests(-1);
}

void TestFailingDisk::nothingIsLost_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("obstacle");
    const std::pair<Command, const char *> commands[] = {
        {Command::Save, "Save"}, {Command::SaveAs, "Save As"}, {Command::New, "New, saving first"},
        {Command::WordLists, "word lists"}};
    const std::pair<Obstacle, const char *> obstacles[] = {{Obstacle::ReadOnlyFile, "read-only file"},
                                                           {Obstacle::ReadOnlyFolder, "read-only folder"},
                                                           {Obstacle::FolderInPlace, "folder in the file's place"},
                                                           {Obstacle::FullDisk, "full disk"},
                                                           {Obstacle::WriteError, "write error"}};
    for (const auto &[command, commandName] : commands) {
        for (const auto &[obstacle, obstacleName] : obstacles)
            QTest::addRow("%s, %s", commandName, obstacleName) << int(command) << int(obstacle);
    }
}

void TestFailingDisk::nothingIsLost()
{
    QFETCH(int, command);
    QFETCH(int, obstacle);
    const auto what = Command(command);
    const auto how = Obstacle(obstacle);

    QTemporaryDir root;
    const QString work = QDir(root.path()).filePath(QStringLiteral("work"));
    // Safety copies of a file written in place go to the user's own folder.
    qputenv("XDG_STATE_HOME", QFile::encodeName(QDir(root.path()).filePath(QStringLiteral("state"))));
    const auto unsetState = qScopeGuard([] { qunsetenv("XDG_STATE_HOME"); });
    std::unique_ptr<SmallDisk> disk;
    if (how == Obstacle::FullDisk) {
        disk = std::make_unique<SmallDisk>(work);
        if (!disk->mounted())
            QSKIP("a small tmpfs cannot be mounted here (that needs root and the right to mount)");
    } else {
        QVERIFY(QDir().mkpath(work));
    }
    writeFixture(work);
    if (QTest::currentTestFailed())
        return;

    const QDir dir(work);
    const QString resultsPath = dir.filePath(QStringLiteral("crvle.cvr"));
    const QString target = dir.filePath(what == Command::SaveAs      ? QStringLiteral("Archive.cvr")
                                        : what == Command::WordLists ? QStringLiteral("Specimen.cvw")
                                                                     : QStringLiteral("crvle.cvr"));
    const QByteArray previous = fixtures::readBytes(target);

    ScriptedDialogs dialogs;
    Blocker blocker(how, target, disk.get());
    auto form = std::make_unique<TForm1>(work);
    QVERIFY2(dialogs.shown.isEmpty(), qPrintable(dialogs.shown.isEmpty() ? QString() : dialogs.shown[0].text));

    // Changes only the window holds: a new record, a new pick-list entry.
    dialogs.answers = {Answer::Yes};
    form->Append1Click();
    auto *spec = form->findChild<QComboBox *>(QStringLiteral("SpecCombo"));
    spec->setEditText(QStringLiteral("Pus"));
    form->details()->InsertSpecItemClick();
    const QStringList records = recordNames(*form);
    QCOMPARE(records, QStringList({"First", "Second", ""}));
    QVERIFY(form->ResultsChanged());
    dialogs.clear();
    // The Append's archive entry has reached the archive file in the
    // folder before the obstacle is put and the folder is looked at.
    QVERIFY(form->archiveController()->writer()->waitForDelivery(10000));

    const QString why = blocker.put();
    if (!why.isEmpty())
        QSKIP(qPrintable(why));
    const QStringList entriesBefore = folderEntries(work);

    // A folder that takes no new file is no obstacle to a file that is
    // there: it is written in place.
    const bool inPlace = how == Obstacle::ReadOnlyFolder;
    switch (what) {
    case Command::Save:
        QCOMPARE(form->Save1Click(), inPlace);
        break;
    case Command::SaveAs:
        dialogs.fileNames = {target};
        form->SaveAs1Click();
        break;
    case Command::New:
        dialogs.answers = {Answer::Yes};
        dialogs.fileNames = {dir.filePath(QStringLiteral("Fresh.cvr"))};
        form->New1Click();
        QCOMPARE(dialogs.texts(Kind::WarningQuestion), QStringList{"Save changes to results file crvle.cvr?"});
        if (inPlace)
            break;
        // The failed save stops New before its file dialog.
        QVERIFY(dialogs.fileDialogs.isEmpty());
        QCOMPARE(form->ResultsFileName(), QStringLiteral("crvle.cvr"));
        break;
    case Command::WordLists:
        QCOMPARE(form->details()->saveWordLists(work), inPlace);
        break;
    }

    if (inPlace) {
        QVERIFY2(dialogs.texts(Kind::Error).isEmpty(), qPrintable(dialogs.texts(Kind::Error).join(QLatin1Char('\n'))));
        // Nothing was left behind in the folder.
        QCOMPARE(folderEntries(work), entriesBefore);
        blocker.clear();
        if (what == Command::WordLists) {
            QCOMPARE(fixtures::readBytes(target), QByteArray("Blood\r\nPus\r\nUrine\r\n"));
            return;
        }
        const QByteArray written = fixtures::readBytes(what == Command::SaveAs ? target : resultsPath);
        QCOMPARE(written.count("\r\n"), 3);
        QVERIFY(written.startsWith(kResults));
        QVERIFY(!form->ResultsChanged());
        if (what == Command::New)
            QCOMPARE(form->ResultsFileName(), dir.filePath(QStringLiteral("Fresh.cvr")));
        return;
    }

    // One error: the file and what went wrong.
    const QStringList errors = dialogs.texts(Kind::Error);
    QCOMPARE(errors.size(), 1);
    QString error = errors[0];
    if (what == Command::WordLists) {
        QCOMPARE(error.section(QLatin1Char('\n'), 0, 0), QStringLiteral("Cannot create file Specimen.cvw."));
        error = error.section(QLatin1Char('\n'), 2);
    }
    QVERIFY2(error.startsWith(expectedProblem(how)), qPrintable(error));
    QVERIFY2(error.contains(target), qPrintable(error));

    // Nothing on disk changed, and nothing was left behind.
    QCOMPARE(blocker.previousBytes(), previous);
    if (target != resultsPath)
        QCOMPARE(fixtures::readBytes(resultsPath), kResults);
    QCOMPARE(fixtures::readBytes(dir.filePath(QStringLiteral("Source.cvw"))), kSource);
    QCOMPARE(folderEntries(work), entriesBefore);

    // Nothing in the window was lost.
    QCOMPARE(recordNames(*form), records);
    QVERIFY(form->ResultsChanged());
    QVERIFY(spec->findText(QStringLiteral("Pus")) >= 0);

    if (what == Command::WordLists) {
        // Shutdown tries once more, and says so again.
        dialogs.clear();
        form.reset();
        QCOMPARE(dialogs.texts(Kind::Error).size(), 1);
        QVERIFY(dialogs.texts(Kind::Error)[0].startsWith(QStringLiteral("Cannot create file Specimen.cvw.")));
        QCOMPARE(blocker.previousBytes(), previous);
        QCOMPARE(fixtures::readBytes(dir.filePath(QStringLiteral("Source.cvw"))), kSource);
        return;
    }

    // Closing asks again; a save that fails again keeps the window open.
    form->show();
    dialogs.clear();
    dialogs.answers = {Answer::Yes};
    QVERIFY(!form->close());
    QCOMPARE(dialogs.texts(Kind::WarningQuestion),
             QStringList{QStringLiteral("Save changes to results file %1?").arg(form->ResultsFileName())});
    QCOMPARE(dialogs.texts(Kind::Error).size(), 1);
    QVERIFY(form->isVisible());
    QCOMPARE(blocker.previousBytes(), previous);

    // Once the disk works again, everything held is written.
    blocker.clear();
    dialogs.clear();
    dialogs.answers = {Answer::Yes};
    QVERIFY(form->close());
    QVERIFY2(dialogs.texts(Kind::Error).isEmpty(), qPrintable(dialogs.texts(Kind::Error).join(QLatin1Char('\n'))));
    const QString saved = QDir(work).filePath(form->ResultsFileName());
    QCOMPARE(saved, what == Command::SaveAs ? target : resultsPath);
    QCOMPARE(fixtures::readBytes(saved).count("\r\n"), 3);
    QVERIFY(fixtures::readBytes(saved).startsWith(kResults));
}

QTEST_MAIN(TestFailingDisk)
#include "tst_failing_disk.moc"
