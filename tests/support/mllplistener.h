#pragma once

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

// A LIS listener of the test's own (tests/support/mllplistener.py, python3-hl7's
// asyncio MLLP server) on 127.0.0.1, stopped when the object goes. Started
// again after stop(), it listens on the same port and remembers what it
// applied. Nothing is skipped: a listener that cannot start is a failure.
class MllpListener
{
public:
    MllpListener() = default;
    ~MllpListener() { stop(); }

    bool start(QString *error)
    {
        if (!m_folder.isValid()) {
            *error = QStringLiteral("no temporary folder");
            return false;
        }
        const QString portFile = m_folder.filePath(QStringLiteral("port"));
        QFile::remove(portFile);
        QStringList arguments{QStringLiteral(CORVALE_MLLP_LISTENER), portFile, logPath(), modePath()};
        if (m_port > 0)
            arguments << QString::number(m_port);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
        if (!m_process.waitForStarted(30000)) {
            *error = QStringLiteral("python3 cannot be started: ") + m_process.errorString();
            return false;
        }
        const QDeadlineTimer deadline(30000);
        while (!QFile::exists(portFile)) {
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning) {
                *error = QStringLiteral("the MLLP listener did not start (python3-hl7: scripts/install-deps.sh)");
                return false;
            }
            QThread::msleep(20);
        }
        QFile file(portFile);
        file.open(QIODevice::ReadOnly);
        m_port = file.readAll().trimmed().toInt();
        return m_port > 0;
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    // accept, error, reject, close, silent, bare, garbled or endless (see
    // mllplistener.py).
    void setMode(const QString &mode)
    {
        QFile file(modePath());
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(mode.toUtf8());
    }

    int port() const { return m_port; }

    // What it received, one object a message, in order.
    QList<QJsonObject> received() const
    {
        QList<QJsonObject> found;
        QFile file(logPath());
        if (!file.open(QIODevice::ReadOnly))
            return found;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (!line.trimmed().isEmpty())
                found << QJsonDocument::fromJson(line).object();
        }
        return found;
    }

    // The [LIS] section naming this listener, quick to answer and to retry.
    QString section() const
    {
        return QStringLiteral("[LIS]\nProtocol=hl7-mllp\nHost=127.0.0.1\nPort=%1\nReceivingApplication=TestLIS\n"
                              "ReceivingFacility=TestLab\nAnswerSeconds=2\nRetrySeconds=1\n")
            .arg(m_port);
    }

private:
    QString logPath() const { return m_folder.filePath(QStringLiteral("received.jsonl")); }
    QString modePath() const { return m_folder.filePath(QStringLiteral("mode")); }

    QTemporaryDir m_folder;
    QProcess m_process;
    int m_port = 0;
};
