#pragma once

#include "engine/shared/linecodec.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The fourteen fields of a results record, in file order.
enum ResultsField {
    SysIdField = 0,
    OctIndexField,
    PreferredOrganismIdField,
    ProbabilityField,
    PercentProbField,
    DateField,
    SpecNumField,
    NameField,
    SpecimenField,
    SourceField,
    NotesLine1Field,
    NotesLine2Field,
    NotesLine3Field,
    NotesLine4Field,
    ResultsFieldCount
};

// The review grid column (from 1) that shows each field, and back.
int gridColumnOfField(int field);
int fieldOfGridColumn(int gridColumn);
// The review grid's headings, column 0 (the record numbers) first.
QStringList reviewGridHeadings();
// The review grid's design column widths, column 0 first.
std::array<int, ResultsFieldCount + 1> reviewGridWidths();

// One saved identification. A record holds its whole line as it was read
// or built (the fields joined by TABs, in the encoding of the line, see
// linecodec), so that it is written back byte for byte, also where the
// window cannot show it: the part of a line beyond its first 1000
// characters and fields after the fourteenth are kept, though only the
// fourteen fields within the first 1000 characters are shown. Fields are
// decoded when they are looked at.
class ResultsRecord
{
public:
    // A line longer than this many characters shows its first ones only.
    static constexpr int ShownCharacters = 1000;

    ResultsRecord();

    // A line of a results file (without its line end).
    static ResultsRecord fromLine(const char *data, qsizetype size);
    static ResultsRecord fromLine(const QByteArray &line) { return fromLine(line.constData(), line.size()); }
    // A new record from texts (at most fourteen; missing ones empty). A
    // TAB, CR, LF, NUL or Ctrl-Z in a text would split or end the line when
    // it is read back, so each becomes a blank.
    static ResultsRecord fromFields(const QStringList &fields);

    QString field(int field) const;
    QByteArray fieldBytes(int field) const;
    QStringList fields() const;
    // Every field of the whole line, as a copy of the record elsewhere
    // (an export, the archive) carries it: also past the characters the
    // window shows, and fields after the fourteenth; at least fourteen.
    QStringList wholeLineFields() const;
    // The whole line to write, without its line end.
    const QByteArray &line() const { return m_line; }
    linecodec::Encoding encoding() const { return m_encoding; }

    // Characters in the line (code points for a UTF-8 line).
    int characterCount() const { return int(m_characters); }
    // More than ShownCharacters: the rest is kept but not shown.
    bool isOverlong() const { return m_characters > quint32(ShownCharacters); }
    // How many fields the whole line holds (TABs + 1).
    int fieldCountInLine() const { return int(m_fieldsInLine); }

    bool operator==(const ResultsRecord &other) const { return m_line == other.m_line; }
    bool operator!=(const ResultsRecord &other) const { return !(*this == other); }

private:
    static constexpr quint32 Missing = 0xFFFFFFFFu;

    QByteArray m_line;
    // Where each shown field starts in m_line (Missing when the shown part
    // has fewer fields), where the fourteenth ends, and where the shown
    // part ends.
    std::array<quint32, ResultsFieldCount> m_start{};
    quint32 m_lastEnd = 0;
    quint32 m_characters = 0;
    quint32 m_fieldsInLine = 1;
    linecodec::Encoding m_encoding = linecodec::Encoding::Cp1252;
};

// A blank in place of each character a results file line cannot hold.
QString withoutLineBreakers(QString text);

// A record whose line would be longer than a results file line shows:
// the field most over its limit (NotesLine1Field stands for the four
// lines of notes together), its length and its limit, and the line's.
// `accNumLimit` is the accession number's length as configured.
struct RecordOverflow
{
    int field = 0;
    int characters = 0;
    int limit = 0;
    int lineCharacters = 0;
};
std::optional<RecordOverflow> recordOverflow(const QStringList &fields, int accNumLimit = 10);

// The next field of a line: the text before the next `delimiter` (all of
// the rest when there is none). The cursor moves past the delimiter, or to
// the end.
QByteArray GetDlmStr(const char *&cursor, const char *end, char delimiter);
