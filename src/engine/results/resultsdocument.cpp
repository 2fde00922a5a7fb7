#include "engine/results/resultsdocument.h"

#include "engine/results/sortkeys.h"

#include "engine/shared/atomicfile.h"
#include "engine/shared/crashpoint.h"
#include "engine/shared/platform.h"
#include "engine/shared/savelock.h"
#include "engine/shared/statefolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cerrno>

namespace {

// At open a save under way is waited for only a moment: the file is read
// all the same.
constexpr int OpenLockWaitMs = 3000;

std::vector<QByteArray> linesOf(const std::vector<ResultsRecord> &records)
{
    std::vector<QByteArray> lines;
    lines.reserve(records.size());
    for (const ResultsRecord &record : records)
        lines.push_back(record.line());
    return lines;
}

// The records of `base` (each copy counted) that `other` does not hold:
// those gone from the file, or the base without those.
std::vector<ResultsRecord> unmatched(const std::vector<ResultsRecord> &base, const std::vector<ResultsRecord> &other)
{
    QHash<QByteArray, int> left;
    for (const ResultsRecord &record : other)
        ++left[record.line()];
    std::vector<ResultsRecord> result;
    for (const ResultsRecord &record : base) {
        auto it = left.find(record.line());
        if (it != left.end() && it.value() > 0)
            --it.value();
        else
            result.push_back(record);
    }
    return result;
}

// Most of the base gone: more than half of it, and at least one record.
bool mostGone(int missing, int base)
{
    return missing > 0 && missing * 2 > base;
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
                             const resultsfile::DiskIdentity &identity, const QByteArray &bytes)
{
    m_base = records;
    m_trailer = trailer;
    m_identity = identity;
    m_baseBytes = bytes;
    m_differsFromBase = false;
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
    m_heldClaims.clear();
    m_path = path;
    m_canonical = platform::canonicalPath(path);
    m_replaceOnSave = false;
    m_backupPending = false;
    QByteArray bytes;
    {
        // What a save killed part way left is put right first.
        SaveLock lock(m_canonical);
        FileError busy;
        if (lock.acquire(OpenLockWaitMs, &busy))
            tidyAfterCrash(m_canonical);
        opened.load = resultsfile::load(m_canonical, &bytes);
    }
    m_records = std::move(opened.load.records);
    opened.load.records.clear();
    settle(m_records, opened.load.trailer, opened.load.identity, bytes);
    emit resetDone();
    setChanged(false);

    opened.openElsewhere = m_marker.open(m_canonical);
    m_refresh.start();
    return opened;
}

void ResultsDocument::discardChanges()
{
    m_discardRequested = true;
}

void ResultsDocument::reportJournalProblem(const QString &why)
{
    if (m_journalProblem.isEmpty()) {
        m_journalProblem = why;
        emit journalFailed(why);
    }
}

void ResultsDocument::record(const RecoveryJournal::Change &change)
{
    setChanged(true);
    m_discardRequested = false;
    const bool fromBase = !m_differsFromBase;
    m_differsFromBase = true;
    QString why;
    RecoveryJournal::Change written = change;
    if (!m_journal.isOpen()) {
        if (!m_journal.start(m_canonical, m_identity, m_baseBytes, &why)) {
            reportJournalProblem(why);
            return;
        }
        // A journal begun after changes it missed (one that could not be
        // written before, or given up in a save question whose command was
        // then cancelled) begins with all the records as they are now.
        if (!fromBase) {
            written = RecoveryJournal::Change();
            written.kind = RecoveryJournal::Kind::Snapshot;
            written.lines = linesOf(m_records);
        }
    }
    if (!m_journal.write(written, &why)) {
        // Its folder is full or gone: the journal goes on elsewhere.
        QString elsewhere;
        if (!m_journal.moveOn(linesOf(m_records), &elsewhere)) {
            reportJournalProblem(why + QStringLiteral("; ") + elsewhere);
            return;
        }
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

ResultsDocument::Saved ResultsDocument::write(bool mergeWithDisk, Vanished vanished)
{
    Saved saved;
    SaveLock lock(m_canonical);
    if (!lock.acquire(SaveLock::WaitMs, &saved.error))
        return saved;
    tidyAfterCrash(m_canonical);

    std::vector<ResultsRecord> result = m_records;
    QByteArray trailer = m_trailer;
    if (mergeWithDisk) {
        resultsfile::Load disk = resultsfile::load(m_canonical);
        if (disk.error.isError()) {
            saved.error = disk.error;
            return saved;
        }
        // Gone from disk (moved away, or New elsewhere): what is here is
        // written as it is.
        if (disk.exists && !disk.identity.sameContent(m_identity)) {
            std::vector<ResultsRecord> base = m_base;
            const std::vector<ResultsRecord> missing = unmatched(m_base, disk.records);
            if (mostGone(int(missing.size()), int(m_base.size()))) {
                if (vanished == Vanished::Ask) {
                    saved.needsDecision = true;
                    saved.vanished = int(missing.size());
                    saved.baseCount = int(m_base.size());
                    return saved;
                }
                if (vanished == Vanished::Keep)
                    base = unmatched(m_base, missing);
            }
            resultsmerge::Outcome outcome = resultsmerge::merge(base, disk.records, m_records, m_replacedHere);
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
    // went. Its copy of the base is on the disk before the file changes.
    auto mark = [this](RecoveryJournal::Kind kind, const QByteArray &hash = QByteArray()) {
        if (!m_journal.isOpen())
            return;
        RecoveryJournal::Change entry;
        entry.kind = kind;
        entry.line = hash;
        QString ignored;
        m_journal.write(entry, &ignored);
    };
    if (m_journal.isOpen())
        m_journal.baseWritten();
    mark(RecoveryJournal::Kind::Saving, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
    crashpoint::reached("journal-saving");
    saved.error = writeFileAtomically(m_canonical, bytes);
    if (saved.error.isError()) {
        saved.error.fileName = m_path;
        mark(RecoveryJournal::Kind::SaveFailed);
        return saved;
    }
    mark(RecoveryJournal::Kind::Saved);
    crashpoint::reached("saved-marked");

    const resultsfile::DiskIdentity identity =
        resultsfile::identityOf(bytes, platform::modifiedTime(m_canonical).toLocalTime());
    if (saved.merged && result != m_records) {
        emit aboutToReset();
        m_records = result;
        emit resetDone();
    }
    settle(result, trailer, identity, bytes);
    for (const std::unique_ptr<RecoveryJournal::Claim> &claim : m_heldClaims)
        claim->removeJournal();
    m_heldClaims.clear();
    setChanged(false);
    // After Save As this is the file open here now.
    m_marker.open(m_canonical);
    return saved;
}

ResultsDocument::Saved ResultsDocument::save(Vanished vanished)
{
    if (!m_replaceOnSave)
        return write(true, vanished);
    Saved saved;
    QString backup;
    if (m_backupPending) {
        backup = keepAsBackup(m_canonical, BackupMode::Copy, &saved.error);
        if (saved.error.isError())
            return saved;
    }
    saved = write(false, vanished);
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
    const QString canonical = platform::canonicalPath(path);
    if (canonical != m_canonical) {
        m_path = path;
        m_canonical = canonical;
        m_replaceOnSave = true;
        m_backupPending = true;
    }
    return save();
}

std::vector<QString> ResultsDocument::recoverableJournals() const
{
    return RecoveryJournal::leftBehind(m_canonical, m_path);
}

void ResultsDocument::resolveBase(RecoveryJournal::Contents &contents) const
{
    if (contents.baseKnown || !contents.identityKnown || !m_identity.sameContent(contents.identity))
        return;
    contents.base = m_base;
    contents.trailer = m_trailer;
    contents.baseKnown = true;
}

bool ResultsDocument::alreadySaved(const RecoveryJournal::Contents &given) const
{
    if (RecoveryJournal::saved(given))
        return true;
    // A crash while the file was being written: whether it got through
    // shows in the file, as written or (saved over since by another
    // program) holding every change of the journal.
    const QByteArray pending = RecoveryJournal::pendingSave(given);
    if (pending.isEmpty())
        return false;
    if (m_identity.exists && m_identity.sha256 == pending)
        return true;
    RecoveryJournal::Contents contents = given;
    resolveBase(contents);
    if (!contents.baseKnown)
        return false;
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

ResultsDocument::Restored ResultsDocument::restore(const QString &journalPath, Vanished vanished)
{
    Restored restored;
    auto claimed = std::make_unique<RecoveryJournal::Claim>(journalPath);
    RecoveryJournal::Claim &claim = *claimed;
    if (!claim.held()) {
        restored.problem = QStringLiteral("another copy of the program is restoring it");
        return restored;
    }
    QString why;
    std::optional<RecoveryJournal::Contents> contents = RecoveryJournal::read(journalPath, &why);
    if (!contents) {
        restored.problem = why;
        restored.keptAs = RecoveryJournal::setAside(journalPath);
        return restored;
    }
    resolveBase(*contents);
    if (alreadySaved(*contents)) {
        claim.removeJournal();
        restored.alreadySaved = true;
        return restored;
    }
    QString replayProblem;
    const std::vector<ResultsRecord> recovered = RecoveryJournal::replay(*contents, &replayProblem);
    restored.changes = int(contents->changes.size());
    QStringList problems;
    if (!contents->damage.isEmpty())
        problems << contents->damage;
    if (!replayProblem.isEmpty())
        problems << replayProblem;
    else if (!contents->baseKnown)
        problems << QStringLiteral("its copy of the file is lost, so nothing counts as deleted: a record deleted "
                                   "among the changes may be back");
    restored.problem = problems.join(QStringLiteral("; "));
    // A journal that could not be read whole stays on disk for a person to
    // look at, under a name that is not offered again.
    auto keepDamaged = [&] { restored.keptAs = RecoveryJournal::setAside(journalPath); };
    // Nothing was changed after all: nothing to bring back.
    if (contents->baseKnown && recovered == contents->base) {
        if (restored.problem.isEmpty())
            claim.removeJournal();
        else
            keepDamaged();
        return restored;
    }

    // The changes were made on the journal's base; what is here is the
    // file as it is now, as if saved elsewhere meanwhile. Both are kept,
    // as a save keeps them. Without the base, nothing counts as deleted on
    // either side: every record of both stays, once.
    std::vector<ResultsRecord> base = contents->base;
    if (!contents->baseKnown) {
        base = unmatched(recovered, unmatched(recovered, m_records));
    } else {
        const std::vector<ResultsRecord> missing = unmatched(base, m_records);
        if (mostGone(int(missing.size()), int(base.size()))) {
            if (vanished == Vanished::Ask) {
                restored.needsDecision = true;
                restored.vanished = int(missing.size());
                restored.baseCount = int(base.size());
                restored.problem.clear();
                return restored;
            }
            if (vanished == Vanished::Keep)
                base = unmatched(base, missing);
        }
    }
    const resultsmerge::Outcome outcome = resultsmerge::merge(base, m_records, recovered);
    emit aboutToReset();
    m_records = outcome.records;
    emit resetDone();
    setChanged(true);
    m_discardRequested = false;
    m_differsFromBase = true;

    // The changes go on in a journal of this program's own, over the file
    // as it is now, with the records as they are now; the one restored
    // goes once that is on the disk, and a crash in between finds the
    // changes once, and only once (the new one names the old one). One
    // that could not be read whole is put aside instead.
    RecoveryJournal::Change snapshot;
    snapshot.kind = RecoveryJournal::Kind::Snapshot;
    snapshot.lines = linesOf(m_records);
    const bool kept = m_journal.isOpen()
                          ? m_journal.write(snapshot, &why)
                          : m_journal.start(m_canonical, m_identity, m_baseBytes, &why, QString(), journalPath)
                                && m_journal.write(snapshot, &why);
    if (!kept) {
        // The journal left behind keeps them until they are saved, held by
        // this program so that nobody restores it a second time.
        reportJournalProblem(why);
        m_heldClaims.push_back(std::move(claimed));
    } else if (restored.problem.isEmpty()) {
        m_journalProblem.clear();
        claim.removeJournal();
    } else {
        m_journalProblem.clear();
        keepDamaged();
    }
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
    platform::clearLastError();
    bool done = mode == BackupMode::Move ? QFile::rename(path, target) : QFile::copy(path, target);
    if (done && mode == BackupMode::Copy) {
        // A copy of patient details is kept as the file was: its group and
        // permissions.
        QFile copy(target);
        if (copy.open(QIODevice::ReadWrite))
            platform::copyAccess(copy.handle(), path);
    }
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
        const int saved = platform::lastError();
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
