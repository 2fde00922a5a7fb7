#pragma once

#include "engine/results/openmarker.h"
#include "engine/results/recoveryjournal.h"
#include "engine/results/resultsfile.h"
#include "engine/results/resultsmerge.h"

#include <QDate>
#include <QLocale>
#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

// The open results file: its records in the order the review grid shows
// them, what the file was on disk when it was last loaded or saved (its
// identity and its records, the base of a merge), whether it holds
// unsaved changes, who else has it open, and the journal of those
// changes. Every change is announced before and after it happens. Rows
// count from 0 here; the grid numbers records from 1.
//
// Saving never loses what another workstation wrote in the meantime: when
// the file on disk is no longer what was loaded or saved here, it is read
// again and merged (see resultsmerge) under a lock that keeps two saves
// from overlapping (see SaveLock). Nor does it lose what is here when the
// file on disk has lost most of its records (truncated, replaced or left
// half-written by another program): that is not taken for deletions
// elsewhere without asking.
//
// The file is known by its canonical path, however it was reached (a
// symbolic link, another folder's link, ".."): its locks, the entries of
// who has it open and its journals are named from that path.
class ResultsDocument : public QObject
{
    Q_OBJECT
public:
    explicit ResultsDocument(QObject *parent = nullptr);
    ~ResultsDocument() override;

    QString path() const { return m_path; }
    // The file itself, every link resolved.
    QString canonicalPath() const { return m_canonical; }
    int count() const { return int(m_records.size()); }
    const ResultsRecord &record(int row) const { return m_records[size_t(row)]; }
    const std::vector<ResultsRecord> &records() const { return m_records; }
    const resultsfile::DiskIdentity &diskIdentity() const { return m_identity; }

    // Unsaved changes.
    bool hasUnsavedChanges() const { return m_changed; }

    struct Opened
    {
        resultsfile::Load load; // without its records, which are here now
        // Who else has the file open, earliest first.
        std::vector<MarkerHolder> openElsewhere;
    };
    // Replaces the records by the file's (none when it does not exist); a
    // failure part way keeps what was read.
    Opened load(const QString &path);
    // Who else has the file open now, earliest first.
    std::vector<MarkerHolder> openElsewhere() const { return m_marker.others(); }

    // Most of the records this program holds as the file's (its base) are
    // gone from the file on disk: what to make of them.
    enum class Vanished {
        Ask,     // nothing is written; the answer says how many are gone
        Keep,    // they stay, as if nobody had deleted them
        Delete,  // deleted elsewhere, as any other deletion elsewhere
    };

    struct Saved
    {
        FileError error;
        bool merged = false;
        int fromElsewhere = 0;
        int goneElsewhere = 0;
        int changedOnBothSides = 0;
        // Save As: where the file it replaced is kept.
        QString keptCopy;
        // Vanished::Ask found most of the base gone: `vanished` of
        // `baseCount` records; nothing was written.
        bool needsDecision = false;
        int vanished = 0;
        int baseCount = 0;
    };
    // Writes the records to path(), merged with what others wrote.
    Saved save(Vanished vanished = Vanished::Ask);
    // The records go to another file from now on, which they replace as a
    // whole (an existing file of that name is kept as a safety copy first,
    // see keepAsBackup); then Save. When that save fails the next one
    // tries the new file again.
    Saved saveAs(const QString &path);

    // The unsaved changes are to be given up (No in the save question):
    // their journal goes with the next load or when the document goes,
    // unless a change comes first (the command was cancelled after all).
    void discardChanges();

    void append(const ResultsRecord &record);
    void insert(int row, const ResultsRecord &record);
    void replace(int row, const ResultsRecord &record);
    void remove(int row);
    // A row dragged from `from` to `to`; the rows between shift by one.
    void move(int from, int to);
    // The records in a new order: position p receives the record now at
    // order[p]; marks the records as changed, as a sort does.
    void reorder(const std::vector<int> &order);

    // Journals of this file left behind by a crash.
    std::vector<QString> recoverableJournals() const;
    // A journal whose copy of the file is lost takes the file as it is on
    // disk for its base, where that is still the same file.
    void resolveBase(RecoveryJournal::Contents &contents) const;
    // The journal's changes are in the file already: its program crashed
    // after writing the file, before removing the journal.
    bool alreadySaved(const RecoveryJournal::Contents &contents) const;
    struct Restored
    {
        bool restored = false;
        int changes = 0;
        QString problem; // what could not be restored, or why nothing was
        QString keptAs;  // where a journal that could not be read whole is kept
        bool alreadySaved = false;
        // As for Save: most of the journal's base is gone from the file;
        // nothing was restored yet.
        bool needsDecision = false;
        int vanished = 0;
        int baseCount = 0;
    };
    // Brings back the unsaved changes of a journal left behind, as unsaved
    // changes here, merged with the file as it is now. The journal goes
    // once they are safe in this program's own journal.
    Restored restore(const QString &journalPath, Vanished vanished = Vanished::Ask);

    // Waits until the journal's copy of the file is on the disk too (it is
    // written beside the work); false when it could not be written.
    bool journalOnDisk() { return !m_journal.isOpen() || m_journal.baseWritten(); }

    // Why crash recovery is off for the current changes; empty while on.
    QString journalProblem() const { return m_journalProblem; }

signals:
    void aboutToReset();
    void resetDone();
    void aboutToInsert(int row);
    void inserted(int row);
    void aboutToRemove(int row);
    void removed(int row);
    void replaced(int row);
    void aboutToMove(int from, int to);
    void moved(int from, int to);
    // hasUnsavedChanges() set or cleared.
    void changedStateChanged(bool changed);
    // The journal of unsaved changes cannot be written (reason); sent once
    // until it works again.
    void journalFailed(const QString &why);

private:
    void setChanged(bool changed);
    void record(const RecoveryJournal::Change &change);
    // The base is what is on disk now: after a load or a save.
    void settle(const std::vector<ResultsRecord> &records, const QByteArray &trailer,
                const resultsfile::DiskIdentity &identity, const QByteArray &bytes);
    Saved write(bool mergeWithDisk, Vanished vanished);
    void reportJournalProblem(const QString &why);

    QString m_path;
    QString m_canonical;
    std::vector<ResultsRecord> m_records;
    std::vector<ResultsRecord> m_base;
    // The file's bytes as loaded or saved: the journal's copy of the base.
    QByteArray m_baseBytes;
    // A change has been made since the base.
    bool m_differsFromBase = false;
    std::vector<ResultsRecord> m_replacedHere;
    QByteArray m_trailer;
    resultsfile::DiskIdentity m_identity;
    bool m_changed = false;
    OpenMarker m_marker;
    QTimer m_refresh;
    RecoveryJournal m_journal;
    QString m_journalProblem;
    // Save As: the next save replaces the file rather than merging with it,
    // after a safety copy of what is there.
    bool m_replaceOnSave = false;
    bool m_backupPending = false;
    bool m_discardRequested = false;
    // Journals restored here that no journal of this program's own could
    // take the place of: held until the changes are saved.
    std::vector<std::unique_ptr<RecoveryJournal::Claim>> m_heldClaims;
};

// Keeps `path` beside itself before the file is replaced as a whole: moved
// away (New onto it) or copied (Save As over it) to NAME.bak, or NAME.2.bak
// and so on when that is taken. Answers the copy's path, or an error when
// it cannot be made; nothing to do (empty path, no error) when the file
// does not exist.
enum class BackupMode { Move, Copy };
QString keepAsBackup(const QString &path, BackupMode mode, FileError *error);

// Sorts the records by the review grid column `gridColumn`: dates as
// dates, every other column as text ignoring case in `locale`'s order.
void sortResults(ResultsDocument &document, int gridColumn, bool isDateColumn, bool descending, const QDate &today,
                 QChar localeDateSeparator, const QLocale &locale);
