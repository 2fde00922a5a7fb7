#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Who has a results file open: a small text file beside it, NAME.lock,
// naming the user, the workstation, the program and since when. It warns
// the next one to open the file; it does not stop them (saving merges).
//
// A marker is stale, and is taken over, when its program is gone: on the
// same workstation when its process no longer runs, from another
// workstation when it has not been refreshed for StaleAfterSeconds (the
// holder refreshes it every RefreshSeconds).
struct MarkerHolder
{
    QString user;
    QString host;
    QString program;
    qint64 pid = 0;
    QDateTime since; // UTC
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
    // This program, as a marker names it.
    static MarkerHolder self();

    // Gives up a marker held for another file, then takes the one of
    // `resultsPath` when it is free or stale. Answers who holds it when
    // someone else does. A folder that takes no new file gets no marker.
    std::optional<MarkerHolder> open(const QString &resultsPath);
    // Shows that the holder still runs; takes the marker when it has come
    // free since.
    void refresh();
    void release();
    bool held() const { return m_held; }

private:
    bool tryCreate();
    bool isOurs() const;

    QString m_path;
    MarkerHolder m_self;
    bool m_held = false;
};

// Parsing and staleness, for tests.
std::optional<MarkerHolder> parseMarker(const QByteArray &bytes);
QByteArray formatMarker(const MarkerHolder &holder);
bool isMarkerStale(const MarkerHolder &holder, const QDateTime &lastRefreshed, const QDateTime &now);
