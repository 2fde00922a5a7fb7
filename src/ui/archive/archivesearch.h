#pragma once

#include "engine/archive/archivestore.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// Searches of the archive in a thread of their own, so that an archive
// that is slow or held by another program never freezes the window: each
// search's entries come back through found(), in the window's thread. A
// new search gives up the one still running. The thread reads the archive
// through a connection of its own.
class ArchiveSearch : public QObject
{
    Q_OBJECT
public:
    // How long the destructor waits for the thread; one held longer (a
    // server that does not answer) is left to end by itself.
    static constexpr int StopMilliseconds = 1000;

    // `beforeSearch` runs in the search's thread first (the window lets
    // what it has just recorded reach the archive); it may be empty.
    ArchiveSearch(const archive::Settings &settings, std::function<void()> beforeSearch, QObject *parent = nullptr);
    ~ArchiveSearch() override;

    // Starts a search; answers its ticket, which found() names.
    quint64 start(const archive::Query &query);
    // A search asked for has not come back yet.
    bool busy() const { return m_pending; }

    struct Outcome
    {
        bool searched = false;
        QString error;
        std::vector<archive::Entry> entries;
    };

signals:
    // The search of that ticket has ended (only the newest is told).
    void found(quint64 ticket);

public:
    // The newest search's outcome, once found() has told it.
    const Outcome &outcome() const { return m_outcome; }

private:
    struct Shared;
    void deliver(quint64 ticket, Outcome outcome);

    std::shared_ptr<Shared> m_shared;
    Outcome m_outcome;
    quint64 m_ticket = 0;
    bool m_pending = false;
};
