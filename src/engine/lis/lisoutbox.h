#pragma once

#include "engine/archive/archivehistory.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// Messages on their way to the LIS, kept on this workstation: a SQLite file
// in the user's own state folder, like the archive's local queue. A message
// is put here before the command returns and leaves once the LIS has
// accepted it (AA); one the LIS refuses (AE, AR) stays, set aside, until
// someone has looked at it. The file also keeps which identity holds which
// record (archive::Holdings), so that a record replaced or deleted days
// later is sent as a version of the record the LIS has.
namespace lis {

enum class MessageState { Waiting, Refused };

struct Message
{
    qint64 slot = 0; // the order they were put in
    MessageState state = MessageState::Waiting;
    QString controlId; // MSH-10
    QString accession;
    QString status;    // F, C or W
    QDateTime made;
    QByteArray body;   // the HL7 message, segments ended by CR
    QString answer;    // the LIS's answer to a refused message
};

class Outbox : public archive::Holdings
{
public:
    // $XDG_STATE_HOME/corvale/lis/outbox.sqlite; empty when the folder
    // cannot be made.
    static QString defaultPath();

    explicit Outbox(const QString &path);
    ~Outbox() override;
    Outbox(const Outbox &) = delete;
    Outbox &operator=(const Outbox &) = delete;

    QString path() const { return m_path; }

    bool put(const Message &message, QString *error);
    // The first message waiting, in the order they were put in.
    std::optional<std::optional<Message>> firstWaiting(QString *error);
    bool remove(qint64 slot, QString *error);
    bool refuse(qint64 slot, const QString &answer, QString *error);
    // Every message kept, waiting and refused, in order.
    std::optional<std::vector<Message>> all(QString *error);
    std::optional<int> waitingCount(QString *error);

    // archive::Holdings, kept in the file. A failure leaves the record
    // without a holder: it is then sent by its line.
    std::optional<QString> take(const QString &resultsPath, const QString &record) override;
    void hold(const QString &resultsPath, const QString &record, const QString &identity) override;
    QString lastError() const { return m_lastError; }

private:
    bool ensureOpen(QString *error);
    bool fail(const QString &what, const QString &detail, QString *error);

    QString m_path;
    QString m_connection;
    bool m_open = false;
    QString m_lastError;
};

} // namespace lis
