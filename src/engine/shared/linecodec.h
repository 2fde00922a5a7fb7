#pragma once

#include <QByteArray>
#include <QString>

// How a text file's lines become text and back, for the files people keep
// for years (results files, word lists).
//
// Reading: a line that is valid UTF-8 (and not plain ASCII) is UTF-8;
// any other line is Windows-1252, where every byte has a character, so no
// byte is ever lost. Writing: a line read from a file is written in the
// encoding it was read in, which gives back the same bytes. A new or
// changed line is written in Windows-1252 when every character has a byte
// there and the bytes read back as the same text, otherwise in UTF-8, so
// that nothing typed in any script is ever replaced.
namespace linecodec {

enum class Encoding { Cp1252, Utf8 };

struct Decoded
{
    QString text;
    Encoding encoding = Encoding::Cp1252;
};

Decoded decode(const char *data, qsizetype size);
// UTF-8 to text, keeping a leading byte-order mark as a character (it is
// part of the line, and writing it back must give the same bytes).
QString fromUtf8(const char *data, qsizetype size);
inline QString fromUtf8(const QByteArray &bytes) { return fromUtf8(bytes.constData(), bytes.size()); }
Decoded decode(const QByteArray &bytes);
// The encoding decode() would choose, without decoding.
Encoding encodingOf(const char *data, qsizetype size);
bool isUtf8(const char *data, qsizetype size);

// The bytes of a line in a given encoding (the encoding it was read in).
QByteArray encode(const QString &text, Encoding encoding);
// The bytes of a new or changed line, by the rule above; `used` tells
// which encoding was chosen.
QByteArray encodeNew(const QString &text, Encoding *used = nullptr);

} // namespace linecodec
