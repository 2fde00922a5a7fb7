#pragma once

#include "engine/results/resultsfile.h"
#include "engine/results/resultsrecord.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

class QFile;

// A results file's unsaved changes, written to disk the moment they are
// made, so that a crash or a power cut loses none of them. One journal per
// running program and results file, in the user's state folder
// (recovery/), or where that cannot be written (or is full) in a folder of
// the user's own beside the results file, .corvale-recovery/USER/. The
// program holds a lock on its journal while it runs: a journal nobody
// holds was left by a crash. Only journals of this workstation are
// offered: another workstation's are its own to restore.
//
// A journal is two files: NAME.journal, a short header and then every
// change, each on the disk before the change is done; and NAME.journal.base,
// one copy of the file as it was loaded or last saved (the base the
// changes apply to), written beside it while the work goes on. Should the
// copy be lost, the file itself serves while it is unchanged, and a
// snapshot of all records (written when a journal begins with records that
// are not the file's) serves otherwise.
class RecoveryJournal
{
public:
    enum class Kind : char {
        Append = 'A',
        Insert = 'I',
        Replace = 'R',
        Remove = 'D',
        Move = 'M',
        Reorder = 'S',
        Snapshot = 'T', // all records at once
        // Not changes of the records: a save of them has begun (the
        // SHA-256 of the file being written, in `line`), has been written
        // through, or has failed.
        Saving = 'W',
        Saved = 'V',
        SaveFailed = 'X',
    };

    struct Change
    {
        Kind kind = Kind::Append;
        int row = 0;
        int to = 0;
        QByteArray line;
        std::vector<int> order;
        std::vector<QByteArray> lines;
    };

    struct Contents
    {
        QString resultsPath; // empty when the header cannot tell
        QDateTime started;   // UTC
        // The file as the journal's base: what it was on disk, and its
        // records; `baseKnown` false when that copy is lost or damaged.
        resultsfile::DiskIdentity identity;
        bool identityKnown = true;
        std::vector<ResultsRecord> base;
        QByteArray trailer;
        bool baseKnown = true;
        std::vector<Change> changes;
        // A journal this one took the place of (moved to another folder,
        // or restored and gone on with).
        QString supersedes;
        // What could not be read, when part of it could not.
        QString damage;
    };

    RecoveryJournal();
    ~RecoveryJournal();
    RecoveryJournal(const RecoveryJournal &) = delete;
    RecoveryJournal &operator=(const RecoveryJournal &) = delete;

    // The folder of the journals; empty when it cannot be made.
    static QString folder();
    // The user's own folder beside the results file, where they go when
    // the state folder cannot take them.
    static QString besideFolder(const QString &resultsPath);
    static QString basePath(const QString &journalPath) { return journalPath + QStringLiteral(".base"); }

    bool isOpen() const;
    QString path() const { return m_path; }
    // Begins a journal for `resultsPath` (its canonical path) over its base,
    // the bytes of the file as loaded or saved (`identity` tells them). A
    // folder where it cannot be written whole is passed over for the next;
    // `avoid` is one not to try. False (with the reason) when no journal
    // can be written anywhere.
    bool start(const QString &resultsPath, const resultsfile::DiskIdentity &identity, const QByteArray &baseBytes,
               QString *why, const QString &avoid = QString(), const QString &supersedes = QString());
    // Adds one change and waits until it is on the disk.
    bool write(const Change &change, QString *why);
    // The journal's folder failed (full, gone): a new journal elsewhere,
    // beginning with `records` as they are now, takes its place, and the
    // old one goes once the new is on the disk.
    bool moveOn(const std::vector<QByteArray> &records, QString *why);
    // Waits until the copy of the file is on the disk; false when it could
    // not be written.
    bool baseWritten();
    // The changes are saved or given up: the journal goes.
    void remove();
    // The program ends without removing it (a test standing in for a crash).
    void close();

    // Journals of `resultsPath` (its canonical path; `givenPath` the path
    // it was opened by, under which an older version named them) that no
    // running program holds, oldest first.
    static std::vector<QString> leftBehind(const QString &resultsPath, const QString &givenPath = QString());
    // The results files, other than `resultsPath`, that have journals left
    // behind on this workstation (in the user's state folder).
    static QStringList filesLeftBehind(const QString &resultsPath);
    static std::optional<Contents> read(const QString &journalPath, QString *why);
    // Puts a journal that cannot be read whole aside, where it is not
    // offered again but stays for a person to look at; answers where.
    static QString setAside(const QString &journalPath);
    // Applies the changes to the base; a change that does not fit stops
    // the replay and says so in `why`. Without the base, from the last
    // snapshot; without either, the records the changes wrote (and `why`
    // says so).
    static std::vector<ResultsRecord> replay(const Contents &contents, QString *why);
    // The journal's last entry says a save of its records had begun, and
    // not how it ended: the SHA-256 of the file being written; empty
    // otherwise.
    static QByteArray pendingSave(const Contents &contents);
    // The journal's last entry says its records were saved.
    static bool saved(const Contents &contents);

    // What the changes come to: records added and removed (a replaced
    // record is one of each), or only the order changed.
    struct Summary
    {
        int added = 0;
        int removed = 0;
        bool reordered = false;
    };
    static Summary summarize(const std::vector<ResultsRecord> &base, const std::vector<ResultsRecord> &records);

    // Holds a journal left behind while it is restored or given up, so that
    // a second program does not take it as well.
    class Claim
    {
    public:
        explicit Claim(const QString &journalPath);
        ~Claim();
        bool held() const { return m_held; }
        // Restored or given up: the journal goes.
        void removeJournal();

    private:
        QString m_path;
        std::unique_ptr<QFile> m_file;
        bool m_held = false;
    };

private:
    bool startIn(const QString &folder, const QString &name, const QByteArray &header, QString *why);
    void joinBaseWriter();

    QString m_path;
    std::unique_ptr<QFile> m_file;
    // What a journal that moves on begins with again.
    QString m_resultsPath;
    resultsfile::DiskIdentity m_identity;
    QByteArray m_baseBytes;
    std::thread m_baseWriter;
    std::atomic<int> m_baseError{0};
};

// Which file a journal belongs to, for its name.
QString recoveryKey(const QString &resultsPath);
