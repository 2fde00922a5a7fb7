/*
 * Implements MllpConnection over the platform socket calls and reads acknowledgements. Each
 * blocking call turns its millisecond limit into one absolute deadline shared by all its waits.
 * Any failure closes the socket and empties the buffer, so the next use must call connectTo again.
 * Received bytes gather in m_buffer and takeFrame cuts whole frames off its front;
 * readAcknowledgement then reads a frame's text into an Acknowledgement, requiring an MSH and
 * exactly one MSA.
 */
#include "engine/lis/mllpconnection.h"

#include "engine/results/resultsexport.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QStringList>

namespace lis {

namespace {

constexpr char kStart = 0x0B;
constexpr char kEnd = 0x1C;

} // namespace

MllpConnection::~MllpConnection()
{
    close();
}

void MllpConnection::close()
{
    platform::closeSocket(m_socket);
    m_socket = platform::NoSocket;
    // Clearing the buffer keeps bytes from a closed connection from being read as answers on the
    // next one.
    m_buffer.clear();
}

QByteArray MllpConnection::frame(const QByteArray &message)
{
    return kStart + message + kEnd + '\r';
}

bool MllpConnection::connectTo(const QString &host, int port, int milliseconds, QString *error)
{
    // Any old socket and its buffered bytes go before the new connection is made.
    close();
    m_socket = platform::connectTcp(host, port, QDeadlineTimer::current().deadline() + milliseconds, m_stop, error);
    return isOpen();
}

bool MllpConnection::sendFrame(const QByteArray &message, int milliseconds, QString *error)
{
    const qint64 deadline = QDeadlineTimer::current().deadline() + milliseconds;
    const QByteArray bytes = frame(message);
    qsizetype sent = 0;
    // sendSome may write only part; the loop sends the rest, each wait bounded by the same
    // deadline.
    while (sent < bytes.size()) {
        if (!platform::waitSocket(m_socket, true, deadline, m_stop, error)) {
            close();
            return false;
        }
        QString why;
        const qint64 written = platform::sendSome(m_socket, bytes.constData() + sent, bytes.size() - sent, &why);
        if (written < 0) {
            *error = QStringLiteral("the connection broke while sending: %1").arg(why);
            close();
            return false;
        }
        sent += written;
    }
    return true;
}

std::optional<QByteArray> MllpConnection::takeFrame(QByteArray *buffer)
{
    for (;;) {
        // For example, "VT abc VT def FS CR" gives "def": the FS ends it, the last VT before it
        // starts it, and everything up to the FS is removed, leaving the CR to be passed over
        // later.
        const qsizetype end = buffer->indexOf(kEnd);
        if (end < 0) {
            // Keep only the frame begun last (a CR after an FS, or anything
            // else outside a frame, is passed over).
            const qsizetype start = buffer->lastIndexOf(kStart);
            if (start < 0)
                buffer->clear();
            else
                buffer->remove(0, start);
            return std::nullopt;
        }
        const qsizetype start = buffer->lastIndexOf(kStart, end);
        // An FS with no VT before it: the bytes through it are dropped and the search goes on.
        if (start < 0) {
            buffer->remove(0, end + 1);
            continue;
        }
        const QByteArray message = buffer->mid(start + 1, end - start - 1);
        buffer->remove(0, end + 1);
        return message;
    }
}

std::optional<QByteArray> MllpConnection::readFrame(int milliseconds, QString *error)
{
    const qint64 deadline = QDeadlineTimer::current().deadline() + milliseconds;
    for (;;) {
        // The frame ends with FS and CR; a listener that leaves out the CR
        // is understood too (a CR coming later is passed over with what
        // comes before the next VT).
        if (std::optional<QByteArray> message = takeFrame(&m_buffer))
            return message;
        // Checked only once no whole frame is found, so an unfinished frame past MaxFrameBytes (1
        // MiB) ends the connection.
        if (m_buffer.size() > MaxFrameBytes) {
            *error = QStringLiteral("the answer is longer than %1 bytes").arg(MaxFrameBytes);
            close();
            return std::nullopt;
        }
        if (!platform::waitSocket(m_socket, false, deadline, m_stop, error)) {
            close();
            return std::nullopt;
        }
        char chunk[4096];
        QString why;
        const qint64 got = platform::receiveSome(m_socket, chunk, sizeof chunk, &why);
        // A negative count is a broken or closed connection; an empty reason is taken as the LIS
        // having closed it.
        if (got < 0) {
            *error = why.isEmpty() ? QStringLiteral("the LIS closed the connection before it answered")
                                   : QStringLiteral("the connection broke: %1").arg(why);
            close();
            return std::nullopt;
        }
        m_buffer.append(chunk, got);
    }
}

namespace {

// A text of the answer as the status bar and a terminal may show it.
QString shownText(const QString &text)
{
    QString shown;
    // Control characters become blanks and simplified() collapses runs of blanks, so "bad\tvalue"
    // shows as "bad value".
    shown.reserve(text.size());
    for (const QChar ch : text)
        shown += ch.category() == QChar::Other_Control ? QLatin1Char(' ') : ch;
    shown = shown.simplified();
    // A text over 300 characters is cut to 299, a high surrogate left alone at the end is dropped
    // so no half pair remains, and an ellipsis makes 300.
    if (shown.size() > Acknowledgement::MaxTextLength) {
        shown.truncate(Acknowledgement::MaxTextLength - 1);
        if (shown.back().isHighSurrogate())
            shown.chop(1);
        shown += QChar(0x2026);
    }
    return shown;
}

} // namespace

std::optional<Acknowledgement> readAcknowledgement(const QByteArray &message, QString *error)
{
    auto refuse = [error](const QString &why) {
        if (error)
            *error = QStringLiteral("its answer is not an acknowledgement the program understands: ") + why;
        return std::nullopt;
    };
    const QString text = QString::fromUtf8(message);
    if (!text.startsWith(QLatin1String("MSH")))
        return refuse(QStringLiteral("it does not begin with MSH"));
    // MSH-1: any character that cannot be part of a segment's name or end it.
    const QChar separator = text.size() > 3 ? text.at(3) : QChar();
    if (separator.isNull() || separator.isLetterOrNumber() || separator.isSpace()
        || separator.category() == QChar::Other_Control)
        return refuse(QStringLiteral("its MSH names no field separator"));
    // Segments end at CR or LF, runs of them counting as one; the list cannot be empty, since the
    // text begins with MSH.
    const QStringList segments = text.split(QRegularExpression(QStringLiteral("[\\r\\n]+")), Qt::SkipEmptyParts);
    // MSH-2, the encoding characters, needed to read escape sequences in the fields below.
    const QString encoding = segments.constFirst().section(separator, 1, 1);
    Acknowledgement ack;
    QString errorText;
    int found = 0;
    for (const QString &segment : segments) {
        const QStringList fields = segment.split(separator);
        auto field = [&](int index) {
            return resultsexport::hl7Unescaped(fields.value(index), separator, encoding).trimmed();
        };
        if (fields.at(0) == QLatin1String("MSA")) {
            // MSA-1 is only trimmed and upper-cased, so "aa" reads as AA.
            ack.code = fields.value(1).trimmed().toUpper();
            ack.controlId = field(2);
            ack.text = field(3);
            ++found;
        } else if (fields.at(0) == QLatin1String("ERR") && errorText.isEmpty()) {
            // Only the first ERR segment's ERR-8 is kept.
            errorText = field(8);
        }
    }
    if (found == 0)
        return refuse(QStringLiteral("it holds no MSA segment"));
    // More than one MSA leaves unclear which one answers, so the answer is refused.
    if (found > 1)
        return refuse(QStringLiteral("it holds %1 MSA segments").arg(found));
    static const QStringList codes{QStringLiteral("AA"), QStringLiteral("AE"), QStringLiteral("AR"),
                                   QStringLiteral("CA"), QStringLiteral("CE"), QStringLiteral("CR")};
    if (!codes.contains(ack.code))
        return refuse(QStringLiteral("MSA-1 \"%1\" is none of AA, AE, AR, CA, CE, CR").arg(shownText(ack.code)));
    // MSA-3 is preferred; ERR-8 is shown only when MSA-3 is empty.
    ack.text = shownText(ack.text.isEmpty() ? errorText : ack.text);
    return ack;
}

} // namespace lis
