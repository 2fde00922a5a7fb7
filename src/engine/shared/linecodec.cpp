/*
 * Tells, per line, whether bytes are UTF-8 or Windows-1252, and turns text back into bytes. decode
 * tries plain ASCII, then a strict UTF-8 check, and falls back to cp1252. encode writes a line in
 * a known encoding. encodeNew chooses Windows-1252 only when the bytes decode back to the same
 * text.
 */
#include "engine/shared/linecodec.h"

#include "engine/shared/cp1252.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace linecodec {

bool isUtf8(const char *data, qsizetype size)
{
    // A strict check by hand: overlong forms, surrogates and code points
    // above U+10FFFF are not UTF-8.
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    qsizetype i = 0;
    while (i < size) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        char32_t code = 0;
        // Lead bytes 0xC0 and 0xC1 could only begin overlong two-byte forms, and 0xF5 upward only
        // code points past U+10FFFF, so these are refused along with stray continuation bytes 0x80
        // to 0xBF.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            code = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the data is not UTF-8, e.g. a lone 0xE2 as the last
        // byte.
        if (i + length > size)
            return false;
        for (int k = 1; k < length; ++k) {
            const unsigned char next = p[i + k];
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // A three-byte form below U+0800 is overlong: E0 80 80 builds code 0 and is refused.
        if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF)))
            || (length == 4 && (code < 0x10000 || code > 0x10FFFF)))
            return false;
        i += length;
    }
    return true;
}

static bool isAscii(const char *data, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i) {
        if (static_cast<unsigned char>(data[i]) >= 0x80)
            return false;
    }
    return true;
}

QString fromUtf8(const char *data, qsizetype size)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(data, size));
}

Decoded decode(const char *data, qsizetype size)
{
    Decoded result;
    if (isAscii(data, size)) {
        // Pure ASCII reads the same either way and keeps the default Cp1252, matching what
        // encodingOf reports for it.
        result.text = QString::fromLatin1(data, size);
        return result;
    }
    if (isUtf8(data, size)) {
        result.text = fromUtf8(data, size);
        result.encoding = Encoding::Utf8;
        return result;
    }
    result.text = cp1252::decode(data, int(size));
    return result;
}

Encoding encodingOf(const char *data, qsizetype size)
{
    return !isAscii(data, size) && isUtf8(data, size) ? Encoding::Utf8 : Encoding::Cp1252;
}

Decoded decode(const QByteArray &bytes)
{
    return decode(bytes.constData(), bytes.size());
}

QByteArray encode(const QString &text, Encoding encoding)
{
    if (encoding == Encoding::Utf8)
        return text.toUtf8();
    QByteArray bytes;
    if (cp1252::encode(text, &bytes))
        return bytes;
    // Text holding a character Windows-1252 lacks falls back to UTF-8, even for a line read as
    // Windows-1252.
    return text.toUtf8();
}

QByteArray encodeNew(const QString &text, Encoding *used)
{
    QByteArray bytes;
    // The round trip also catches bytes that happen to be valid UTF-8, which decode would read
    // back as different text.
    if (cp1252::encode(text, &bytes) && decode(bytes).text == text) {
        if (used)
            *used = Encoding::Cp1252;
        return bytes;
    }
    if (used)
        *used = Encoding::Utf8;
    return text.toUtf8();
}

} // namespace linecodec
