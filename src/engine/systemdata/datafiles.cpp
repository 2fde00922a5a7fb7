#include "engine/systemdata/datafiles.h"

#include "engine/shared/cp1252.h"

namespace datafiles {

QString testsFileName(const QString &systemId)
{
    return QStringLiteral("Tests") + systemId + QStringLiteral(".cvw");
}

QString organismsFileName(const QString &systemId)
{
    return QStringLiteral("Orgs") + systemId + QStringLiteral(".cvw");
}

QString commentsFileName(const QString &systemId)
{
    return QStringLiteral("Notes") + systemId + QStringLiteral(".cvw");
}

QString probabilitiesFileName(const QString &systemId)
{
    return QStringLiteral("Probs") + systemId + QStringLiteral(".cvw");
}

ShortString readShortString(const char *field, int capacity)
{
    ShortString result;
    result.claimedLength = static_cast<unsigned char>(field[0]);
    int length = result.claimedLength;
    if (length > capacity) {
        length = capacity;
        result.lengthTooLong = true;
    }
    result.text = cp1252::decode(field + 1, length);
    return result;
}

qint32 readInt32(const char *data)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    const quint32 value = quint32(bytes[0]) | (quint32(bytes[1]) << 8) | (quint32(bytes[2]) << 16)
                          | (quint32(bytes[3]) << 24);
    return static_cast<qint32>(value);
}

void appendInt32(QByteArray *out, qint32 value)
{
    const auto u = static_cast<quint32>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out->append(char((u >> shift) & 0xFF));
}

void appendShortString(QByteArray *out, const QByteArray &text, int capacity)
{
    const int length = int(qMin<qsizetype>(text.size(), capacity));
    out->append(char(length));
    out->append(text.left(length));
    out->append(QByteArray(capacity - length, '\0'));
}

} // namespace datafiles
