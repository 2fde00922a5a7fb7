#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// A table as spreadsheets save it: CSV with commas or semicolons, or TSV.
// Cells may be quoted (RFC 4180: a quoted cell may hold the delimiter,
// line breaks and doubled quotes); rows end at CR LF, LF or CR. Each line
// is read by itself, as results files are: valid UTF-8 (with or without a
// byte-order mark) as UTF-8, anything else as Windows-1252, so one line a
// program saved in the other code spoils no other. A spreadsheet's
// "Unicode Text" (UTF-16, told by its byte-order mark or its NUL bytes) is
// read as such.
struct CsvCell
{
    QString text;
    int line = 0;   // where the cell begins, from 1
    int column = 0; // from 1
};

struct CsvProblem
{
    int line = 0;
    int column = 0;
    QString text;
};

struct CsvTable
{
    std::vector<std::vector<CsvCell>> rows; // empty rows are left out
    QChar delimiter;
    std::vector<CsvProblem> problems;
    // Said, not refused: the lines read as Windows-1252 in a table whose
    // other lines are UTF-8 (empty when the table keeps to one code).
    QString mixedEncoding;
};

// The delimiter is TAB when the first line holds one, else the one of ";"
// and "," that the first line holds more of (outside quotes).
CsvTable readCsvTable(const QByteArray &bytes);

// One cell for writing: quoted when it holds the delimiter, a quote or a
// line break.
QString csvCell(const QString &text, QChar delimiter = QLatin1Char(','));
