#include "engine/shared/csvtable.h"

#include "engine/shared/linecodec.h"

#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace {

bool isAscii(const char *data, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i) {
        if (static_cast<unsigned char>(data[i]) >= 0x80)
            return false;
    }
    return true;
}

// UTF-16 by its byte-order mark, or, without one, by NUL bytes in every
// other place of its first characters (the high bytes of Latin text).
std::optional<QStringDecoder::Encoding> utf16Of(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder::Utf16LE;
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder::Utf16BE;
    const qsizetype probe = std::min<qsizetype>(bytes.size() & ~qsizetype(1), 200);
    if (probe < 4)
        return std::nullopt;
    int evenNuls = 0;
    int oddNuls = 0;
    for (qsizetype i = 0; i < probe; ++i) {
        if (bytes.at(i) == '\0')
            ++(i % 2 ? oddNuls : evenNuls);
    }
    const int pairs = int(probe / 2);
    if (oddNuls * 4 >= pairs * 3 && evenNuls == 0)
        return QStringDecoder::Utf16LE;
    if (evenNuls * 4 >= pairs * 3 && oddNuls == 0)
        return QStringDecoder::Utf16BE;
    return std::nullopt;
}

// Line by line, as linecodec reads results files; the lines (from 1) read
// as Windows-1252 and as UTF-8 are counted to tell a mixed table.
QString decodeLines(const QByteArray &bytes, QList<int> *cp1252Lines, bool *utf8Seen)
{
    QString text;
    text.reserve(bytes.size());
    qsizetype start = 0;
    int line = 1;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        start = 3;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        end = end < 0 ? bytes.size() : end + 1;
        const char *data = bytes.constData() + start;
        const qsizetype size = end - start;
        if (!isAscii(data, size)) {
            const linecodec::Decoded decoded = linecodec::decode(data, size);
            if (decoded.encoding == linecodec::Encoding::Utf8)
                *utf8Seen = true;
            else
                cp1252Lines->append(line);
            text += decoded.text;
        } else {
            text += QLatin1StringView(data, size);
        }
        start = end;
        ++line;
    }
    return text;
}

QString lineList(const QList<int> &lines)
{
    QStringList shown;
    for (int i = 0; i < lines.size() && i < 10; ++i)
        shown << QString::number(lines[i]);
    QString list = shown.join(QStringLiteral(", "));
    if (lines.size() > 10)
        list += QStringLiteral(" and %1 more").arg(lines.size() - 10);
    return list;
}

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
    QString text;
    if (const std::optional<QStringDecoder::Encoding> utf16 = utf16Of(bytes)) {
        QStringDecoder decoder(*utf16, QStringDecoder::Flag::Stateless);
        text = decoder.decode(bytes);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        if (decoder.hasError())
            table.problems.push_back({0, 0, QStringLiteral("the file is UTF-16 (\"Unicode Text\") but not all of it "
                                                           "is valid UTF-16: save it again as CSV UTF-8")});
    } else {
        QList<int> cp1252Lines;
        bool utf8Seen = false;
        text = decodeLines(bytes, &cp1252Lines, &utf8Seen);
        if (utf8Seen && !cp1252Lines.isEmpty())
            table.mixedEncoding = QStringLiteral("%1 %2 not UTF-8 as the other lines are, and %3 read as "
                                                 "Windows-1252: check the names there")
                                      .arg(cp1252Lines.size() == 1 ? QStringLiteral("line") : QStringLiteral("lines"),
                                           lineList(cp1252Lines) + (cp1252Lines.size() == 1 ? QStringLiteral(" is")
                                                                                            : QStringLiteral(" are")),
                                           cp1252Lines.size() == 1 ? QStringLiteral("was") : QStringLiteral("were"));
    }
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
