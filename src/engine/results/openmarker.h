#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// Who has a results file open: a lock folder beside it, NAME.lock, with
// one small file per program that has it open, naming the user, the
// workstation, the program and since when. It warns the next one to open
// the file; it does not stop them (saving merges).
//
// An entry is stale, and is removed, when its program is gone: on the
// same workstation when its process no longer runs (or its number now
// belongs to another process), from another workstation when it has not
// been refreshed for StaleAfterSeconds (each program refreshes its own
// every RefreshSeconds). Ages are told by the shared file system's own
// time stamps, never by comparing two workstations' clocks.
//
// `resultsPath` is the file's canonical path, so that every program that
// reaches the file, by whatever path, uses the one folder.
struct MarkerHolder
{
    QString user;
    QString host;
    QString program;
    qint64 pid = 0;
    QString started; // tells the process from a later one of the same number
    QDateTime since; // UTC, the holder's own clock: for people to read
};

class OpenMarker
{
public:
    static constexpr int RefreshSeconds = 60;
    static constexpr int StaleAfterSeconds = 5 * 60;

    OpenMarker() = default;
    ~OpenMarker();
    OpenMarker(const OpenMarker &) = delete;
    OpenMarker &operator=(const OpenMarker &) = delete;

    static QString markerPath(const QString &resultsPath);
    // This program, as an entry names it.
    static MarkerHolder self();

    // Gives up the entry for another file, then enters this program for
    // `resultsPath` (kept when it is the same file). Answers who else has
    // it open, earliest first. A folder that takes no new file gets no
    // entry.
    std::vector<MarkerHolder> open(const QString &resultsPath);
    // Who else has the file open now, earliest first.
    std::vector<MarkerHolder> others() const;
    // Shows that this program still runs (and enters it again if its
    // entry was taken away).
    void refresh();
    void release();
    bool held() const { return !m_entry.isEmpty(); }

private:
    QString entryPath() const;
    bool writeEntry();

    QString m_folder;
    QString m_entry;
    MarkerHolder m_self;
};

// Parsing and staleness, for tests.
std::optional<MarkerHolder> parseMarker(const QByteArray &bytes);
QByteArray formatMarker(const MarkerHolder &holder);
// `lastRefreshed` and `now` are both the shared file system's times.
bool isMarkerStale(const MarkerHolder &holder, const QDateTime &lastRefreshed, const QDateTime &now);
// The entries of a lock folder that are not stale, earliest first, but
// `own`, the entry of this program, whose time stamp (just refreshed) is
// the file system's "now"; stale ones are removed. Without an entry of
// its own a program cannot tell another workstation's entry stale, and
// leaves it.
std::vector<MarkerHolder> liveHolders(const QString &markerFolder, const QString &own = QString(),
                                      bool removeStale = true);
