#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// A table as spreadsheets save it: CSV with commas or semicolons, or TSV.
// Cells may be quoted (RFC 4180: a quoted cell may hold the delimiter,
// line breaks and doubled quotes); rows end at CR LF, LF or CR. The bytes
// are UTF-8 (with or without a byte-order mark) or Windows-1252.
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
};

// The delimiter is TAB when the first line holds one, else the one of ";"
// and "," that the first line holds more of (outside quotes).
CsvTable readCsvTable(const QByteArray &bytes);

// One cell for writing: quoted when it holds the delimiter, a quote or a
// line break.
QString csvCell(const QString &text, QChar delimiter = QLatin1Char(','));
