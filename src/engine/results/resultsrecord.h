#pragma once

#include "shared/linecodec.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>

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

// One saved identification. A record holds its line as it is written to
// the file: the fields joined by TABs, in the encoding of the line (see
// linecodec), so that a record read from a file is written back byte for
// byte and a large file takes little more memory than its size. Fields are
// decoded when they are looked at.
class ResultsRecord
{
public:
    ResultsRecord();

    // A line of a results file (without its line end): the fields are the
    // texts between TABs; missing trailing fields are empty, fields after
    // the fourteenth are ignored.
    static ResultsRecord fromLine(const char *data, qsizetype size);
    static ResultsRecord fromLine(const QByteArray &line) { return fromLine(line.constData(), line.size()); }
    // A new record from texts (at most fourteen; missing ones empty).
    static ResultsRecord fromFields(const QStringList &fields);

    QString field(int field) const;
    QByteArray fieldBytes(int field) const;
    QStringList fields() const;
    // The line to write, without its line end.
    const QByteArray &line() const { return m_line; }
    linecodec::Encoding encoding() const { return m_encoding; }

    bool operator==(const ResultsRecord &other) const { return m_line == other.m_line && m_start == other.m_start; }

private:
    QByteArray m_line;
    std::array<quint32, ResultsFieldCount> m_start{};
    linecodec::Encoding m_encoding = linecodec::Encoding::Cp1252;
};

// The next field of a line: the text before the next `delimiter` (all of
// the rest when there is none). The cursor moves past the delimiter, or to
// the end.
QByteArray GetDlmStr(const char *&cursor, const char *end, char delimiter);
