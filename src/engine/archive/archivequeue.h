#pragma once

#include "engine/archive/archiveentry.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Entries on their way to the archive, kept on this workstation: a SQLite
// file in the user's own state folder. An entry is put here before it is
// delivered, and leaves only once the archive holds it, so that neither an
// archive out of reach nor a program that ends (or crashes) loses one.
// Several programs of the user may share the file, each with its own
// archive: an entry waits for the archive it was made for (its location,
// Settings::location()) and goes to no other. An entry that archive
// refuses for what it holds is set aside, with the reason, and the rest go
// on. A file removed while the program runs is made again with what
// waited in it.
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

    // `archive`: the location of the archive the entry is for.
    bool put(const Entry &entry, const QString &archive, QString *error);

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
    // The first `limit` entries waiting for `archive` (not set aside), in
    // the order they were put in.
    std::optional<Peeked> peek(const QString &archive, int limit, QString *error);
    bool remove(const std::vector<qint64> &places, QString *error);
    // Entries waiting for `archive`, those set aside left out.
    std::optional<int> count(const QString &archive, QString *error);
    std::optional<int> setAsideCount(const QString &archive, QString *error);

    // The archive refuses the entry for what it holds: it stays here,
    // with the reason, and is no longer peeked.
    bool setAside(qint64 slot, const QString &reason, QString *error);
    // The entries set aside for `archive` wait again (a new start tries
    // them once more); answers how many.
    std::optional<int> takeBackSetAside(const QString &archive, QString *error);
    // Entries put by a version that did not record their archive wait for
    // the archive of the folder that holds their results file: those of
    // `folder` are given `archive`. Answers how many.
    std::optional<int> adoptUnaddressed(const QString &archive, const QString &folder, QString *error);

    struct Listed
    {
        qint64 slot = 0;
        QString archive;  // empty: made before the archive was recorded
        QString setAside; // the reason; empty while it waits
        std::optional<Entry> entry; // none when it cannot be read
        QString unreadable;          // then why
    };
    // Everything in the file, in the order it was put in.
    std::optional<std::vector<Listed>> list(QString *error);

    // News about the file itself (made again after it was removed), once;
    // empty otherwise.
    QString takeNews();

private:
    bool ensureOpen(QString *error);
    bool fail(const QString &what, const QString &detail, QString *error);
    bool stillTheSameFile() const;
    void makeAgain();
    bool openConnection(QString *error);

    QString m_path;
    QString m_connection;
    bool m_open = false;
    // The file the connection has open (device and inode): one removed or
    // replaced behind the program is noticed before the next use.
    QByteArray m_identity;
    QString m_news;
};

} // namespace archive
