#pragma once

// Real Linux accounts, and a small disk, made by a test of its own (it runs
// as root) and taken away at its end. A test that needs them and cannot
// make them fails; it never skips.

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

#include <unistd.h>

namespace testaccounts {

inline bool run(const QString &program, const QStringList &args, QString *why)
{
    // The account files may be locked a moment by another test doing the same.
    for (int attempt = 0; attempt < 20; ++attempt) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, args);
        if (!process.waitForFinished(30000)) {
            *why = program + QStringLiteral(" did not run: ") + process.errorString();
            return false;
        }
        if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
            return true;
        *why = QStringLiteral("%1 %2: %3").arg(program, args.join(QLatin1Char(' ')),
                                               QString::fromLocal8Bit(process.readAll()).trimmed());
        if (!why->contains(QLatin1String("lock")))
            return false;
        QThread::msleep(250);
    }
    return false;
}

// A name no other test uses at the same time.
inline QString uniqueName(const char *role)
{
    static int made = 0;
    return QStringLiteral("cv%1%2%3").arg(QLatin1String(role)).arg(QCoreApplication::applicationPid()).arg(++made);
}

class Accounts
{
public:
    Accounts() = default;
    Accounts(const Accounts &) = delete;
    Accounts &operator=(const Accounts &) = delete;
    ~Accounts()
    {
        QString ignored;
        for (const QString &user : std::as_const(m_users))
            run(QStringLiteral("userdel"), {user}, &ignored);
        for (const QString &group : std::as_const(m_groups))
            run(QStringLiteral("groupdel"), {group}, &ignored);
    }

    bool addGroup(const QString &group, QString *why)
    {
        if (::geteuid() != 0) {
            *why = QStringLiteral("the test must run as root to make accounts");
            return false;
        }
        if (!run(QStringLiteral("groupadd"), {group}, why))
            return false;
        m_groups << group;
        return true;
    }
    // A user with a group of its own, and `memberOf` besides when given.
    bool addUser(const QString &user, const QString &memberOf, QString *why)
    {
        if (::geteuid() != 0) {
            *why = QStringLiteral("the test must run as root to make accounts");
            return false;
        }
        QStringList args{QStringLiteral("-M"), QStringLiteral("-U"), QStringLiteral("-s"),
                         QStringLiteral("/usr/sbin/nologin")};
        if (!memberOf.isEmpty())
            args << QStringLiteral("-G") << memberOf;
        if (!run(QStringLiteral("useradd"), args << user, why))
            return false;
        m_users.prepend(user);
        return true;
    }

private:
    QStringList m_users;
    QStringList m_groups;
};

// The program and arguments that run `command` as `user`, with the user's
// own group and groups.
inline QStringList asUser(const QString &user, const QStringList &command)
{
    return QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=") + user,
                       QStringLiteral("--regid=") + user, QStringLiteral("--init-groups"), QStringLiteral("--")}
           + command;
}

// A file system of `size` (for example "256k") mounted on `folder` while
// the object lives.
class SmallDisk
{
public:
    SmallDisk(const QString &folder, const QString &size) : m_folder(folder)
    {
        m_mounted = run(QStringLiteral("mount"),
                        {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                         QStringLiteral("size=%1,mode=0700").arg(size), QStringLiteral("tmpfs"), folder},
                        &m_why);
    }
    ~SmallDisk()
    {
        QString ignored;
        if (m_mounted && !run(QStringLiteral("umount"), {m_folder}, &ignored))
            run(QStringLiteral("umount"), {QStringLiteral("-l"), m_folder}, &ignored);
    }
    bool mounted() const { return m_mounted; }
    QString why() const { return m_why; }

private:
    QString m_folder;
    QString m_why;
    bool m_mounted = false;
};

// Fills the file system that holds `folder` to the last byte.
inline void fill(const QString &folder)
{
    QFile filler(QDir(folder).filePath(QStringLiteral("filler")));
    if (!filler.open(QIODevice::WriteOnly))
        return;
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    const QByteArray byte(1, 'x');
    while (filler.write(byte) == 1 && filler.flush()) {
    }
}

} // namespace testaccounts
