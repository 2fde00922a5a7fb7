#include "engine/shared/csvtable.h"

#include "engine/shared/textdecode.h"

namespace {

QChar detectDelimiter(const QString &text)
{
    int tabs = 0;
    int semicolons = 0;
    int commas = 0;
    bool quoted = false;
    for (const QChar ch : text) {
        if (ch == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && (ch == QLatin1Char('\n') || ch == QLatin1Char('\r')))
            break;
        else if (!quoted && ch == QLatin1Char('\t'))
            ++tabs;
        else if (!quoted && ch == QLatin1Char(';'))
            ++semicolons;
        else if (!quoted && ch == QLatin1Char(','))
            ++commas;
    }
    if (tabs > 0)
        return QLatin1Char('\t');
    return semicolons > commas ? QLatin1Char(';') : QLatin1Char(',');
}

} // namespace

CsvTable readCsvTable(const QByteArray &bytes)
{
    CsvTable table;
    const QString text = decodeUtf8OrCp1252(bytes);
    const QChar delimiter = detectDelimiter(text);
    table.delimiter = delimiter;

    std::vector<CsvCell> row;
    CsvCell cell;
    int line = 1;
    int column = 1;
    bool startOfCell = true;
    bool quoted = false;
    bool afterQuote = false; // a quoted cell's closing quote was seen
    bool rowHasText = false;
    cell.line = line;
    cell.column = column;

    auto endCell = [&] {
        rowHasText = rowHasText || !cell.text.isEmpty() || afterQuote;
        row.push_back(cell);
        cell = CsvCell();
        ++column;
        cell.line = line;
        cell.column = column;
        startOfCell = true;
        quoted = false;
        afterQuote = false;
    };
    auto endRow = [&] {
        endCell();
        if (rowHasText)
            table.rows.push_back(std::move(row));
        row.clear();
        rowHasText = false;
        column = 1;
        cell.column = 1;
    };

    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar ch = text.at(i);
        if (quoted) {
            if (ch == QLatin1Char('"')) {
                if (i + 1 < size && text.at(i + 1) == QLatin1Char('"')) {
                    cell.text += QLatin1Char('"');
                    ++i;
                } else {
                    quoted = false;
                    afterQuote = true;
                }
                continue;
            }
            if (ch == QLatin1Char('\r') && i + 1 < size && text.at(i + 1) == QLatin1Char('\n')) {
                cell.text += QLatin1Char('\n');
                ++i;
                ++line;
                continue;
            }
            if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r')) {
                cell.text += QLatin1Char('\n');
                ++line;
                continue;
            }
            cell.text += ch;
            continue;
        }
        if (ch == delimiter) {
            endCell();
            continue;
        }
        if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) {
            if (ch == QLatin1Char('\r') && i + 1 < size && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            endRow();
            ++line;
            cell.line = line;
            continue;
        }
        if (ch == QLatin1Char('"') && startOfCell) {
            quoted = true;
            startOfCell = false;
            continue;
        }
        if (afterQuote) {
            // Blanks after the closing quote are let pass; anything else is
            // text the quoted cell did not hold.
            if (ch != QLatin1Char(' ')) {
                table.problems.push_back({line, column,
                                          QStringLiteral("text after the closing quote of a quoted cell")});
                afterQuote = false;
                cell.text += ch;
            }
            continue;
        }
        startOfCell = false;
        cell.text += ch;
    }
    if (quoted)
        table.problems.push_back({cell.line, cell.column, QStringLiteral("a quoted cell is not closed")});
    if (!row.empty() || !cell.text.isEmpty() || afterQuote || quoted)
        endRow();
    return table;
}

QString csvCell(const QString &text, QChar delimiter)
{
    if (!text.contains(delimiter) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}
