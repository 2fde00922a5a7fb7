#pragma once

#include <QByteArray>
#include <QString>

// Binary layout of the four data files of an identification system: files
// of fixed-size records without a header, integers little-endian, strings
// as a length byte followed by a fixed number of single-byte characters.
namespace datafiles {

constexpr int TestRecordSize = 32;
constexpr int OrganismRecordSize = 40;
constexpr int CommentRecordSize = 108;
constexpr int ProbabilityRecordSize = 4;

constexpr int TestNameChars = 20;
constexpr int TestCodeChars = 6;
constexpr int OrganismNameChars = 27;
constexpr int CommentChars = 103;

constexpr int MaxOrganisms = 150;
constexpr int MaxTestsInAll = 50;
constexpr int OrganismNameShown = 24;

QString testsFileName(const QString &systemId);
QString organismsFileName(const QString &systemId);
QString commentsFileName(const QString &systemId);
QString probabilitiesFileName(const QString &systemId);

// A short string as stored: the text, and whether its length byte claimed
// more characters than the field holds (the text is then cut to the field).
struct ShortString
{
    QString text;
    bool lengthTooLong = false;
    int claimedLength = 0;
};

ShortString readShortString(const char *field, int capacity);
qint32 readInt32(const char *data);

// Writers used by the data-set compiler. The text must already fit.
void appendInt32(QByteArray *out, qint32 value);
void appendShortString(QByteArray *out, const QByteArray &text, int capacity);

} // namespace datafiles
