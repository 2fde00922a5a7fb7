#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// A program run as a user runs it, and what it printed. A program that
// crashed or had to be stopped has exit code -1.
struct ToolRun
{
    int exitCode = -1;
    QString out;
    QString err;
    // Standard output's bytes as written (decoding drops a byte order mark).
    QByteArray outBytes;

    // Standard output's lines, empty ones left out.
    QStringList lines() const { return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
};

inline ToolRun runProgram(const QString &program, const QStringList &arguments,
                          const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                          const QString &workingDirectory = QString())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        process.kill();
    process.waitForFinished(5000);
    const QByteArray out = process.readAllStandardOutput();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, QString::fromUtf8(out),
            QString::fromUtf8(process.readAllStandardError()), out};
}

// corvale-tool, in `workingDirectory` when given.
inline ToolRun runTool(const QStringList &arguments, const QString &workingDirectory = QString())
{
    return runProgram(QStringLiteral(CORVALE_TOOL), arguments, QProcessEnvironment::systemEnvironment(),
                      workingDirectory);
}

// corvale-tool under another locale.
inline ToolRun runToolInLocale(const QStringList &arguments, const QString &locale)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), locale);
    environment.insert(QStringLiteral("LANG"), locale);
    return runProgram(QStringLiteral(CORVALE_TOOL), arguments, environment);
}
