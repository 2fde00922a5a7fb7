// The LIS's answers as the sending reads them, on any bytes arriving in
// any pieces: frames are taken the same whatever the pieces, hold no VT or
// FS, and the buffer never keeps more than the frame begun last; every
// frame is an acknowledgement understood (a known MSA-1, a text fit to
// show) or refused with a reason. Text put into an MSA-3 is read back as
// it may be shown.
//
// Input: one byte for the size of the pieces, then the bytes as they come.

#include "fuzzcommon.h"

#include "engine/lis/mllpconnection.h"
#include "engine/results/resultsexport.h"

#include <QStringList>

namespace {

bool fitToShow(const QString &text)
{
    if (text.size() > lis::Acknowledgement::MaxTextLength || text != text.trimmed())
        return false;
    for (const QChar ch : text) {
        if (ch.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

void checkAnswer(const QByteArray &frame)
{
    QString error;
    const std::optional<lis::Acknowledgement> ack = lis::readAcknowledgement(frame, &error);
    if (!ack) {
        FUZZ_CHECK(!error.isEmpty());
        return;
    }
    static const QStringList codes{QStringLiteral("AA"), QStringLiteral("AE"), QStringLiteral("AR"),
                                   QStringLiteral("CA"), QStringLiteral("CE"), QStringLiteral("CR")};
    FUZZ_CHECK(codes.contains(ack->code));
    FUZZ_CHECK(fitToShow(ack->text));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const qsizetype piece = data[0] % 64 + 1;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    QList<QByteArray> whole;
    QByteArray buffer = bytes;
    while (const std::optional<QByteArray> frame = lis::MllpConnection::takeFrame(&buffer))
        whole << *frame;
    QList<QByteArray> pieced;
    QByteArray pieces;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        pieces += bytes.mid(at, piece);
        while (const std::optional<QByteArray> frame = lis::MllpConnection::takeFrame(&pieces))
            pieced << *frame;
        // Only the frame begun last is held.
        FUZZ_CHECK(pieces.isEmpty() || (pieces.front() == '\x0b' && pieces.lastIndexOf('\x0b') == 0));
    }
    FUZZ_CHECK(pieced == whole);
    FUZZ_CHECK(pieces == buffer);
    for (const QByteArray &frame : whole) {
        FUZZ_CHECK(!frame.contains('\x0b') && !frame.contains('\x1c'));
        checkAnswer(frame);
        // A frame sent whole comes back whole.
        QByteArray framed = lis::MllpConnection::frame(frame);
        FUZZ_CHECK(lis::MllpConnection::takeFrame(&framed) == frame);
    }
    checkAnswer(bytes);

    // The bytes as an MSA-3 text, escaped as HL7 carries it.
    const QString text = QString::fromUtf8(bytes);
    const QByteArray answer = "MSH|^~\\&|LIS|LAB\rMSA|AE|ID1|" + resultsexport::hl7Escaped(text).toUtf8() + '\r';
    QString error;
    const std::optional<lis::Acknowledgement> ack = lis::readAcknowledgement(answer, &error);
    FUZZ_CHECK(ack && ack->code == QLatin1String("AE") && ack->controlId == QLatin1String("ID1"));
    FUZZ_CHECK(fitToShow(ack->text));
    FUZZ_CHECK(resultsexport::hl7Unescaped(resultsexport::hl7Escaped(text)) == text);
    bool plain = text.size() <= lis::Acknowledgement::MaxTextLength;
    for (const QChar ch : text)
        plain = plain && ch.unicode() >= 0x21 && ch.unicode() < 0x7F;
    if (plain)
        FUZZ_CHECK(ack->text == text);
    return 0;
}
