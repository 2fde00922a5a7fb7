#include "engine/results/resultsdocument.h"

#include "engine/results/sortkeys.h"

#include "engine/shared/atomicfile.h"
#include "engine/shared/statefolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QFileInfo>
#include <QLockFile>

#include <cerrno>

namespace {

// Two saves of one file never overlap: each reads, merges and writes under
// this lock. Held for a moment only; one left by a crash is stale soon.
QString saveLockPath(const QString &resultsPath)
{
    return resultsPath + QStringLiteral(".saving");
}

constexpr int SaveLockWaitMs = 15000;
constexpr int SaveLockStaleMs = 60000;

QString absolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

ResultsDocument::ResultsDocument(QObject *parent) : QObject(parent)
{
    m_refresh.setInterval(OpenMarker::RefreshSeconds * 1000);
    connect(&m_refresh, &QTimer::timeout, this, [this] { m_marker.refresh(); });
}

ResultsDocument::~ResultsDocument()
{
    // Changes nobody saved or gave up stay in their journal for the next
    // start, as after a crash.
    if (m_discardRequested)
        m_journal.remove();
}

void ResultsDocument::setChanged(bool changed)
{
    if (m_changed == changed)
        return;
    m_changed = changed;
    emit changedStateChanged(changed);
}

void ResultsDocument::settle(const std::vector<ResultsRecord> &records, const QByteArray &trailer,
                             const resultsfile::DiskIdentity &identity)
{
    m_base = records;
    m_trailer = trailer;
    m_identity = identity;
    m_replacedHere.clear();
    m_journal.remove();
    m_journalProblem.clear();
}

ResultsDocument::Opened ResultsDocument::load(const QString &path)
{
    Opened opened;
    emit aboutToReset();
    // Changes nobody saved or gave up stay in their journal for the next start.
    if (m_discardRequested)
        m_journal.remove();
    else
        m_journal.close();
    m_discardRequested = false;
    m_path = path;
    m_replaceOnSave = false;
    m_backupPending = false;
    opened.load = resultsfile::load(path);
    m_records = std::move(opened.load.records);
    opened.load.records.clear();
    settle(m_records, opened.load.trailer, opened.load.identity);
    emit resetDone();
    setChanged(false);

    opened.openElsewhere = m_marker.open(absolute(path));
    m_refresh.start();
    return opened;
}

void ResultsDocument::discardChanges()
{
    m_discardRequested = true;
}

void ResultsDocument::record(const RecoveryJournal::Change &change)
{
    setChanged(true);
    m_discardRequested = false;
    QString why;
    RecoveryJournal::Change written = change;
    if (!m_journal.isOpen()) {
        if (!m_journal.start(absolute(m_path), m_identity, m_base, m_trailer, &why)) {
            if (m_journalProblem.isEmpty()) {
                m_journalProblem = why;
                emit journalFailed(why);
            }
            return;
        }
        // A new journal begins with all the records as they are now: the
        // records may already differ from the base (changes kept after No
        // in a save question whose command was then cancelled).
        written = RecoveryJournal::Change();
        written.kind = RecoveryJournal::Kind::Snapshot;
        for (const ResultsRecord &record : m_records)
            written.lines.push_back(record.line());
    }
    if (!m_journal.write(written, &why)) {
        if (m_journalProblem.isEmpty()) {
            m_journalProblem = why;
            emit journalFailed(why);
        }
        return;
    }
    m_journalProblem.clear();
}

void ResultsDocument::append(const ResultsRecord &record)
{
    const int row = count();
    emit aboutToInsert(row);
    m_records.push_back(record);
    emit inserted(row);
    RecoveryJournal::Change change;
    change.kind = RecoveryJournal::Kind::Append;
    change.line = record.line();
    this->record(change);
}

void ResultsDocument::insert(int row, const ResultsRecord &record)
{
    emit aboutToInsert(row);
    m_records.insert(m_records.begin() + row, record);
    emit inserted(row);
    RecoveryJournal::Change change;
    change.kind = RecoveryJournal::Kind::Insert;
    change.row = row;
    change.line = record.line();
    this->record(change);
}

void ResultsDocument::replace(int row, const ResultsRecord &record)
{
    m_replacedHere.push_back(m_records[size_t(row)]);
    m_records[size_t(row)] = record;
    emit replaced(row);
    RecoveryJournal::Change change;
    change.kind = RecoveryJournal::Kind::Replace;
    change.row = row;
    change.line = record.line();
    this->record(change);
}

void ResultsDocument::remove(int row)
{
    emit aboutToRemove(row);
    m_records.erase(m_records.begin() + row);
    emit removed(row);
    RecoveryJournal::Change change;
    change.kind = RecoveryJournal::Kind::Remove;
    change.row = row;
    record(change);
}

void ResultsDocument::move(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= count() || to >= count())
        return;
    emit aboutToMove(from, to);
    ResultsRecord moving = std::move(m_records[size_t(from)]);
    m_records.erase(m_records.begin() + from);
    m_records.insert(m_records.begin() + to, std::move(moving));
    emit moved(from, to);
    RecoveryJournal::Change change;
    change.kind = RecoveryJournal::Kind::Move;
    change.row = from;
    change.to = to;
    record(change);
}

void ResultsDocument::reorder(const std::vector<int> &order)
{
    emit aboutToReset();
    std::vector<ResultsRecord> sorted;
    sorted.reserve(order.size());
    for (const int index : order)
        sorted.push_back(std::move(m_records[size_t(index)]));
    m_records = std::move(sorted);
    emit resetDone();
    RecoveryJournal::Change change;
    change.kind = RecoveryJournal::Kind::Reorder;
    change.order = order;
    record(change);
}

ResultsDocument::Saved ResultsDocument::write(const QString &path, bool mergeWithDisk)
{
    Saved saved;
    QLockFile lock(saveLockPath(path));
    lock.setStaleLockTime(SaveLockStaleMs);
    if (!lock.tryLock(SaveLockWaitMs) && lock.error() == QLockFile::LockFailedError) {
        saved.error = FileError::make(FileError::AccessDenied, path,
                                      QStringLiteral("another workstation has been saving it for %1 seconds; "
                                                     "nothing was written, try again")
                                          .arg(SaveLockWaitMs / 1000));
        return saved;
    }
    // Any other failure (a folder that takes no new file) leaves the save
    // without the lock: nobody else can take it there either.

    std::vector<ResultsRecord> result = m_records;
    QByteArray trailer = m_trailer;
    if (mergeWithDisk) {
        resultsfile::Load disk = resultsfile::load(path);
        if (disk.error.isError()) {
            saved.error = disk.error;
            return saved;
        }
        // Gone from disk (moved away, or New elsewhere): what is here is
        // written as it is.
        if (disk.exists && !disk.identity.sameContent(m_identity)) {
            resultsmerge::Outcome outcome = resultsmerge::merge(m_base, disk.records, m_records, m_replacedHere);
            result = std::move(outcome.records);
            trailer = disk.trailer;
            saved.merged = true;
            saved.fromElsewhere = outcome.fromElsewhere;
            saved.goneElsewhere = outcome.goneElsewhere;
            saved.changedOnBothSides = outcome.changedOnBothSides;
        }
    }

    const QByteArray bytes = resultsfile::serialize(result, trailer);
    // A crash between writing the file and removing the journal must not
    // bring the changes back a second time: the journal says how the save
    // went.
    auto mark = [this](RecoveryJournal::Kind kind, const QByteArray &hash = QByteArray()) {
        if (!m_journal.isOpen())
            return;
        RecoveryJournal::Change entry;
        entry.kind = kind;
        entry.line = hash;
        QString ignored;
        m_journal.write(entry, &ignored);
    };
    mark(RecoveryJournal::Kind::Saving, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
    saved.error = writeFileAtomically(path, bytes);
    if (saved.error.isError()) {
        mark(RecoveryJournal::Kind::SaveFailed);
        return saved;
    }
    mark(RecoveryJournal::Kind::Saved);

    const resultsfile::DiskIdentity identity = resultsfile::identityOf(bytes, QFileInfo(path).lastModified());
    if (saved.merged && result != m_records) {
        emit aboutToReset();
        m_records = result;
        emit resetDone();
    }
    settle(result, trailer, identity);
    setChanged(false);
    // After Save As this is the file open here now.
    m_marker.open(absolute(path));
    return saved;
}

ResultsDocument::Saved ResultsDocument::save()
{
    if (!m_replaceOnSave)
        return write(m_path, true);
    Saved saved;
    QString backup;
    if (m_backupPending) {
        backup = keepAsBackup(m_path, BackupMode::Copy, &saved.error);
        if (saved.error.isError())
            return saved;
    }
    saved = write(m_path, false);
    if (saved.error.isError()) {
        // The file is as it was: no copy of it is needed.
        if (!backup.isEmpty())
            QFile::remove(backup);
        return saved;
    }
    m_replaceOnSave = false;
    m_backupPending = false;
    saved.keptCopy = backup;
    return saved;
}

ResultsDocument::Saved ResultsDocument::saveAs(const QString &path)
{
    if (absolute(path) != absolute(m_path)) {
        m_path = path;
        m_replaceOnSave = true;
        m_backupPending = true;
    }
    return save();
}

std::vector<QString> ResultsDocument::recoverableJournals() const
{
    return RecoveryJournal::leftBehind(m_path);
}

bool ResultsDocument::alreadySaved(const RecoveryJournal::Contents &contents) const
{
    if (RecoveryJournal::saved(contents))
        return true;
    // A crash while the file was being written: whether it got through
    // shows in the file, as written or (saved over since by another
    // program) holding every change of the journal.
    const QByteArray pending = RecoveryJournal::pendingSave(contents);
    if (pending.isEmpty())
        return false;
    if (m_identity.exists && m_identity.sha256 == pending)
        return true;
    QString ignored;
    const std::vector<ResultsRecord> recovered = RecoveryJournal::replay(contents, &ignored);
    QHash<QByteArray, std::array<int, 3>> count; // base, recovered, here
    for (const ResultsRecord &record : contents.base)
        ++count[record.line()][0];
    for (const ResultsRecord &record : recovered)
        ++count[record.line()][1];
    for (const ResultsRecord &record : m_records)
        ++count[record.line()][2];
    for (const std::array<int, 3> &c : std::as_const(count)) {
        if ((c[1] > c[0] && c[2] < c[1]) || (c[1] < c[0] && c[2] > c[1]))
            return false;
    }
    return true;
}

ResultsDocument::Restored ResultsDocument::restore(const QString &journalPath)
{
    Restored restored;
    RecoveryJournal::Claim claim(journalPath);
    if (!claim.held()) {
        restored.problem = QStringLiteral("another copy of the program is restoring it");
        return restored;
    }
    QString why;
    const std::optional<RecoveryJournal::Contents> contents = RecoveryJournal::read(journalPath, &why);
    if (!contents) {
        restored.problem = why;
        restored.keptAs = RecoveryJournal::setAside(journalPath);
        return restored;
    }
    if (alreadySaved(*contents)) {
        claim.removeJournal();
        restored.alreadySaved = true;
        return restored;
    }
    QString replayProblem;
    const std::vector<ResultsRecord> recovered = RecoveryJournal::replay(*contents, &replayProblem);
    restored.changes = int(contents->changes.size());
    if (!contents->damage.isEmpty())
        restored.problem = contents->damage;
    else if (!replayProblem.isEmpty())
        restored.problem = replayProblem;
    // A journal that could not be read whole stays on disk for a person to
    // look at, under a name that is not offered again.
    auto keepDamaged = [&] { restored.keptAs = RecoveryJournal::setAside(journalPath); };
    // Nothing was changed after all: nothing to bring back.
    if (recovered == contents->base) {
        if (restored.problem.isEmpty())
            claim.removeJournal();
        else
            keepDamaged();
        return restored;
    }

    // The changes were made on the journal's base; what is here is the
    // file as it is now, as if saved elsewhere meanwhile. Both are kept,
    // as a save keeps them.
    const resultsmerge::Outcome outcome = resultsmerge::merge(contents->base, m_records, recovered);
    emit aboutToReset();
    m_records = outcome.records;
    emit resetDone();

    // The journal goes on as this program's own, with the records as they
    // are now: a crash from here on still finds the changes once, and only
    // once. One that could not be read whole is put aside instead.
    if (restored.problem.isEmpty())
        m_journal.adopt(claim);
    else
        keepDamaged();
    RecoveryJournal::Change snapshot;
    snapshot.kind = RecoveryJournal::Kind::Snapshot;
    for (const ResultsRecord &record : m_records)
        snapshot.lines.push_back(record.line());
    record(snapshot);
    restored.restored = true;
    return restored;
}

QString keepAsBackup(const QString &path, BackupMode mode, FileError *error)
{
    *error = FileError();
    const QFileInfo info(path);
    if (!info.isFile())
        return QString();
    auto freeName = [](const QString &base) {
        QString name = base + QStringLiteral(".bak");
        for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
            name = base + QStringLiteral(".%1.bak").arg(n);
        return name;
    };
    const QString target = freeName(path);
    errno = 0;
    bool done = mode == BackupMode::Move ? QFile::rename(path, target) : QFile::copy(path, target);
    if (!done && mode == BackupMode::Copy) {
        // A folder that takes no new file: the copy goes to the user's own.
        const QString backups = stateFolder(QStringLiteral("backups"));
        if (!backups.isEmpty()) {
            const QString elsewhere = freeName(QDir(backups).filePath(info.fileName()));
            if (QFile::copy(path, elsewhere))
                return elsewhere;
        }
    }
    if (!done) {
        const int saved = errno;
        if (mode == BackupMode::Copy)
            QFile::remove(target);
        *error = FileError::writeFailure(target, saved);
        error->detail = QStringLiteral("the file %1 cannot be kept as %2 in the folder %3, so it is left as it is")
                            .arg(info.fileName(), QFileInfo(target).fileName(),
                                 QDir::toNativeSeparators(info.absolutePath()));
        return QString();
    }
    return target;
}

void sortResults(ResultsDocument &document, int gridColumn, bool isDateColumn, bool descending, const QDate &today,
                 QChar localeDateSeparator, const QLocale &locale)
{
    const int field = fieldOfGridColumn(gridColumn);
    std::vector<QString> keys;
    keys.reserve(size_t(document.count()));
    for (const ResultsRecord &record : document.records())
        keys.push_back(cellSortKey(record.field(field), isDateColumn, today, localeDateSeparator));
    document.reorder(sortOrder(keys, descending, locale));
}
