#pragma once

#include "engine/archive/archiveentry.h"

#include <QString>

#include <optional>
#include <vector>

// Entries on their way to the archive, kept on this workstation: a SQLite
// file in the user's own state folder. An entry is put here before it is
// delivered, and leaves only once the archive holds it, so that neither an
// archive out of reach nor a program that ends (or crashes) loses one.
// Several programs of the user may share the file.
namespace archive {

class LocalQueue
{
public:
    // $XDG_STATE_HOME/corvale/archive/waiting.sqlite; empty when the
    // folder cannot be made.
    static QString defaultPath();

    explicit LocalQueue(const QString &path);
    ~LocalQueue();
    LocalQueue(const LocalQueue &) = delete;
    LocalQueue &operator=(const LocalQueue &) = delete;

    QString path() const { return m_path; }

    bool put(const Entry &entry, QString *error);

    struct Waiting
    {
        qint64 slot = 0; // the order they were put in
        Entry entry;
    };
    struct Peeked
    {
        std::vector<Waiting> entries;
        // Waiting entries that cannot be read: they stay where they are,
        // and the user hears of them.
        QStringList unreadable;
    };
    // The first `limit` waiting entries, in the order they were put in.
    std::optional<Peeked> peek(int limit, QString *error);
    bool remove(const std::vector<qint64> &places, QString *error);
    std::optional<int> count(QString *error);

private:
    bool ensureOpen(QString *error);
    bool fail(const QString &what, const QString &detail, QString *error);

    QString m_path;
    QString m_connection;
    bool m_open = false;
};

} // namespace archive
