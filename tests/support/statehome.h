#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

// The state folder's base for this program (journals, safety copies):
// XDG_STATE_HOME on Linux, LOCALAPPDATA on Windows. Answers the value it
// replaces, for restoreStateHome.
namespace statehome {

inline const char *variable()
{
#ifdef Q_OS_WIN
    return "LOCALAPPDATA";
#else
    return "XDG_STATE_HOME";
#endif
}

inline QByteArray set(const QString &folder)
{
    const QByteArray previous = qgetenv(variable());
#ifdef Q_OS_WIN
    qputenv(variable(), QDir::toNativeSeparators(folder).toLocal8Bit());
#else
    qputenv(variable(), QFile::encodeName(folder));
#endif
    return previous;
}

inline void restore(const QByteArray &previous)
{
    if (previous.isEmpty())
        qunsetenv(variable());
    else
        qputenv(variable(), previous);
}

} // namespace statehome
