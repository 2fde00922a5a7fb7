#pragma once

#include <QByteArray>
#include <QString>

// The data files and word lists come from 8-bit Windows installations, so
// single bytes are read as Windows-1252; the five bytes that code page leaves
// undefined map to the C1 control characters of the same value, which makes
// decoding lossless for every byte.
namespace cp1252 {

QString decode(const QByteArray &bytes);
QString decode(const char *data, int size);

// Encodes text as Windows-1252. Returns false (and leaves `out` partly
// filled) when a character has no single-byte form.
bool encode(const QString &text, QByteArray *out);

} // namespace cp1252
