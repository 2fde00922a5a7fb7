#pragma once

#include "engine/results/resultsfile.h"
#include "engine/results/resultsrecord.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QFile;

// A results file's unsaved changes, written to disk the moment they are
// made, so that a crash or a power cut loses none of them. One journal per
// running program and results file, in the user's state folder
// (recovery/), or where that cannot be written in a hidden folder beside
// the results file; it begins with the records as last loaded or saved
// (the base) and then lists every change. The program holds a lock on its
// journal while it runs: a journal nobody holds was left by a crash. Only
// journals of this workstation are offered: another workstation's are its
// own to restore.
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
        QString resultsPath;
        QDateTime started; // UTC
        resultsfile::DiskIdentity identity;
        std::vector<ResultsRecord> base;
        QByteArray trailer;
        std::vector<Change> changes;
        // The changes that could be read, when the rest could not.
        QString damage;
    };

    RecoveryJournal();
    ~RecoveryJournal();
    RecoveryJournal(const RecoveryJournal &) = delete;
    RecoveryJournal &operator=(const RecoveryJournal &) = delete;

    // The folder of the journals; empty when it cannot be made.
    static QString folder();
    // Where they go when that folder cannot be written.
    static QString besideFolder(const QString &resultsPath);

    bool isOpen() const;
    QString path() const { return m_path; }
    // Begins a journal for `resultsPath` over its base. False (with the
    // reason) when no journal can be written.
    bool start(const QString &resultsPath, const resultsfile::DiskIdentity &identity,
               const std::vector<ResultsRecord> &base, const QByteArray &trailer, QString *why);
    // Adds one change and waits until it is on the disk.
    bool write(const Change &change, QString *why);
    // The changes are saved or given up: the journal goes.
    void remove();
    // The program ends without removing it (a test standing in for a crash).
    void close();

    // Journals of `resultsPath` that no running program holds, oldest first.
    static std::vector<QString> leftBehind(const QString &resultsPath);
    // The results files, other than `resultsPath`, that have journals left
    // behind on this workstation (in the user's state folder).
    static QStringList filesLeftBehind(const QString &resultsPath);
    static std::optional<Contents> read(const QString &journalPath, QString *why);
    // Puts a journal that cannot be read whole aside, where it is not
    // offered again but stays for a person to look at; answers where.
    static QString setAside(const QString &journalPath);
    // Applies the changes to the base; a change that does not fit stops
    // the replay and says so in `why`.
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
        friend class RecoveryJournal;
        QString m_path;
        std::unique_ptr<QFile> m_file;
        bool m_held = false;
    };

    // Makes a claimed journal this program's own, to go on with: its
    // changes stay in it, so that there is never a second copy of them.
    void adopt(Claim &claim);

private:
    QString m_path;
    std::unique_ptr<QFile> m_file;
};

// Which file a journal belongs to, for its name.
QString recoveryKey(const QString &resultsPath);
