#include "engine/lis/mllpconnection.h"

#include "engine/results/resultsexport.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QStringList>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lis {

namespace {

constexpr char kStart = 0x0B;
constexpr char kEnd = 0x1C;
constexpr int kSlice = 100; // how often a wait looks at `stop`

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

MllpConnection::~MllpConnection()
{
    close();
}

void MllpConnection::close()
{
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
    m_buffer.clear();
}

QByteArray MllpConnection::frame(const QByteArray &message)
{
    return kStart + message + kEnd + '\r';
}

bool MllpConnection::waitFor(short events, qint64 deadline, QString *error)
{
    for (;;) {
        if (m_stop && m_stop->load()) {
            *error = QStringLiteral("the program is ending");
            return false;
        }
        const qint64 left = deadline - QDeadlineTimer::current().deadline();
        if (left <= 0) {
            *error = QStringLiteral("no answer in time");
            return false;
        }
        pollfd watched{m_socket, events, 0};
        const int ready = ::poll(&watched, 1, int(std::min<qint64>(left, kSlice)));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR) {
            *error = systemError(errno);
            return false;
        }
    }
}

bool MllpConnection::connectTo(const QString &host, int port, int milliseconds, QString *error)
{
    close();
    const qint64 deadline = QDeadlineTimer::current().deadline() + milliseconds;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const int looked = ::getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found);
    if (looked != 0) {
        *error = QStringLiteral("the host %1 is not known (%2)").arg(host, QString::fromLocal8Bit(::gai_strerror(looked)));
        return false;
    }
    QString why = QStringLiteral("no address");
    for (addrinfo *address = found; address; address = address->ai_next) {
        m_socket = ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
        if (m_socket < 0) {
            why = systemError(errno);
            continue;
        }
        ::fcntl(m_socket, F_SETFL, ::fcntl(m_socket, F_GETFL) | O_NONBLOCK);
        if (::connect(m_socket, address->ai_addr, address->ai_addrlen) == 0) {
            ::freeaddrinfo(found);
            return true;
        }
        if (errno == EINPROGRESS && waitFor(POLLOUT, deadline, &why)) {
            int status = 0;
            socklen_t size = sizeof status;
            ::getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &status, &size);
            if (status == 0) {
                ::freeaddrinfo(found);
                return true;
            }
            why = systemError(status);
        } else if (errno != EINPROGRESS) {
            why = systemError(errno);
        }
        close();
    }
    ::freeaddrinfo(found);
    *error = QStringLiteral("cannot connect to %1, port %2: %3").arg(host).arg(port).arg(why);
    return false;
}

bool MllpConnection::sendFrame(const QByteArray &message, int milliseconds, QString *error)
{
    const qint64 deadline = QDeadlineTimer::current().deadline() + milliseconds;
    const QByteArray bytes = frame(message);
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        if (!waitFor(POLLOUT, deadline, error)) {
            close();
            return false;
        }
        const ssize_t written = ::send(m_socket, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (written < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            *error = QStringLiteral("the connection broke while sending: %1").arg(systemError(errno));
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
        if (m_buffer.size() > MaxFrameBytes) {
            *error = QStringLiteral("the answer is longer than %1 bytes").arg(MaxFrameBytes);
            close();
            return std::nullopt;
        }
        if (!waitFor(POLLIN, deadline, error)) {
            close();
            return std::nullopt;
        }
        char chunk[4096];
        const ssize_t got = ::recv(m_socket, chunk, sizeof chunk, 0);
        if (got == 0) {
            *error = QStringLiteral("the LIS closed the connection before it answered");
            close();
            return std::nullopt;
        }
        if (got < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            *error = QStringLiteral("the connection broke: %1").arg(systemError(errno));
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
    shown.reserve(text.size());
    for (const QChar ch : text)
        shown += ch.category() == QChar::Other_Control ? QLatin1Char(' ') : ch;
    shown = shown.simplified();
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
    const QStringList segments = text.split(QRegularExpression(QStringLiteral("[\\r\\n]+")), Qt::SkipEmptyParts);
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
            ack.code = fields.value(1).trimmed().toUpper();
            ack.controlId = field(2);
            ack.text = field(3);
            ++found;
        } else if (fields.at(0) == QLatin1String("ERR") && errorText.isEmpty()) {
            errorText = field(8);
        }
    }
    if (found == 0)
        return refuse(QStringLiteral("it holds no MSA segment"));
    if (found > 1)
        return refuse(QStringLiteral("it holds %1 MSA segments").arg(found));
    static const QStringList codes{QStringLiteral("AA"), QStringLiteral("AE"), QStringLiteral("AR"),
                                   QStringLiteral("CA"), QStringLiteral("CE"), QStringLiteral("CR")};
    if (!codes.contains(ack.code))
        return refuse(QStringLiteral("MSA-1 \"%1\" is none of AA, AE, AR, CA, CE, CR").arg(shownText(ack.code)));
    ack.text = shownText(ack.text.isEmpty() ? errorText : ack.text);
    return ack;
}

} // namespace lis
