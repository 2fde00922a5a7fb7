#pragma once

#include <QByteArray>
#include <QString>

#include "engine/shared/platform.h"

#include <atomic>
#include <optional>

// One TCP connection to an HL7 listener speaking MLLP (the Minimal Lower
// Layer Protocol): each message framed by VT ... FS CR, the answer framed
// the same way. Blocking calls for the sending thread, each bounded by a
// time and given up at once when `stop` is set.
namespace lis {

class MllpConnection
{
public:
    explicit MllpConnection(const std::atomic<bool> *stop = nullptr) : m_stop(stop) {}
    ~MllpConnection();
    MllpConnection(const MllpConnection &) = delete;
    MllpConnection &operator=(const MllpConnection &) = delete;

    bool connectTo(const QString &host, int port, int milliseconds, QString *error);
    bool isOpen() const { return m_socket != platform::NoSocket; }
    void close();

    bool sendFrame(const QByteArray &message, int milliseconds, QString *error);
    // The next framed answer (VT ... FS, the CR after it optional);
    // nullopt, with `error` set, when none came in time or the connection
    // was closed.
    std::optional<QByteArray> readFrame(int milliseconds, QString *error);

    // VT message FS CR.
    static QByteArray frame(const QByteArray &message);
    // The first whole frame in `buffer`, taken out with everything before
    // it: the bytes between an FS and the last VT before it (a frame cut
    // short and begun again is passed over). nullopt while no frame is
    // whole; the buffer then keeps only the frame begun last.
    static std::optional<QByteArray> takeFrame(QByteArray *buffer);
    // An answer longer than this is refused rather than held.
    static constexpr qsizetype MaxFrameBytes = 1 << 20;

private:
    platform::Socket m_socket = platform::NoSocket;
    QByteArray m_buffer;
    const std::atomic<bool> *m_stop;
};

// What an acknowledgement says: MSA-1 (AA, AE, AR, or CA, CE, CR), MSA-2
// (the control ID it answers) and its text (MSA-3, else the first ERR-8)
// as it may be shown: escape sequences read, control characters as
// blanks, at most MaxTextLength characters.
struct Acknowledgement
{
    static constexpr int MaxTextLength = 300;

    QString code;
    QString controlId;
    QString text;
    bool accepted() const { return code == QLatin1String("AA") || code == QLatin1String("CA"); }
};
// nullopt, with `error` saying why, for an answer that is not an
// acknowledgement the program understands.
std::optional<Acknowledgement> readAcknowledgement(const QByteArray &message, QString *error = nullptr);

} // namespace lis
