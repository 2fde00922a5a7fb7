#include "engine/results/resultsrecord.h"

#include "engine/details/detailslimits.h"
#include "engine/shared/cp1252.h"

namespace {

// File field -> review grid column.
constexpr std::array<int, ResultsFieldCount> kGridColumn = {4, 5, 6, 7, 8, 1, 2, 3, 9, 10, 11, 12, 13, 14};

} // namespace

int gridColumnOfField(int field)
{
    return kGridColumn[size_t(field)];
}

int fieldOfGridColumn(int gridColumn)
{
    for (int field = 0; field < ResultsFieldCount; ++field) {
        if (kGridColumn[size_t(field)] == gridColumn)
            return field;
    }
    return -1;
}

QStringList reviewGridHeadings()
{
    // English here (exports and corvale-tool use them); the window shows
    // them translated, context "ResultsGrid".
    return {
        QStringLiteral(" "),
        QStringLiteral(QT_TRANSLATE_NOOP("ResultsGrid", "Date")),
        QStringLiteral(QT_TRANSLATE_NOOP("ResultsGrid", "Spec Num")),
        QStringLiteral(QT_TRANSLATE_NOOP("ResultsGrid", "Name")),
        QStringLiteral(QT_TRANSLATE_NOOP("ResultsGrid", "Sys ID")),
        QStringLiteral(QT_TRANSLATE_NOOP("ResultsGrid", "Oct Index")),
        QStringLiteral(QT_TRANSLATE_NOOP("ResultsGrid", "Preferred Organism ID")),
        QStringLiteral(QT_TRANSLATE_NOOP("ResultsGrid", "Probability")),
        QStringLiteral(QT_TRANSLATE_NOOP("ResultsGrid", "% Prob")),
        QStringLiteral(QT_TRANSLATE_NOOP("ResultsGrid", "Specimen")),
        QStringLiteral(QT_TRANSLATE_NOOP("ResultsGrid", "Source")),
        QStringLiteral(QT_TRANSLATE_NOOP("ResultsGrid", "Notes Line 1")),
        QStringLiteral(QT_TRANSLATE_NOOP("ResultsGrid", "Notes Line 2")),
        QStringLiteral(QT_TRANSLATE_NOOP("ResultsGrid", "Notes Line 3")),
        QStringLiteral(QT_TRANSLATE_NOOP("ResultsGrid", "Notes Line 4")),
    };
}

std::array<int, ResultsFieldCount + 1> reviewGridWidths()
{
    return {30, 60, 65, 150, 40, 100, 120, 85, 60, 90, 100, 310, 310, 310, 310};
}

QByteArray GetDlmStr(const char *&cursor, const char *end, char delimiter)
{
    const char *start = cursor;
    const char *found = start;
    while (found < end && *found != delimiter)
        ++found;
    QByteArray field(start, found - start);
    cursor = found < end ? found + 1 : end;
    return field;
}

ResultsRecord::ResultsRecord()
{
    m_line = QByteArray(ResultsFieldCount - 1, '\t');
    for (int i = 0; i < ResultsFieldCount; ++i)
        m_start[size_t(i)] = quint32(i);
    m_lastEnd = quint32(m_line.size());
    m_characters = quint32(m_line.size());
    m_fieldsInLine = ResultsFieldCount;
}

ResultsRecord ResultsRecord::fromLine(const char *data, qsizetype size)
{
    ResultsRecord record;
    record.m_line = QByteArray(data, size);
    record.m_encoding = linecodec::encodingOf(data, size);

    // Where the shown part ends: after ShownCharacters characters, never
    // inside a UTF-8 sequence.
    qsizetype shownEnd = size;
    if (record.m_encoding == linecodec::Encoding::Utf8) {
        quint32 characters = 0;
        for (qsizetype i = 0; i < size; ++i) {
            if ((static_cast<unsigned char>(data[i]) & 0xC0) == 0x80)
                continue;
            if (characters == quint32(ShownCharacters) && shownEnd == size)
                shownEnd = i;
            ++characters;
        }
        record.m_characters = characters;
    } else {
        record.m_characters = quint32(size);
        if (size > ShownCharacters)
            shownEnd = ShownCharacters;
    }

    // The fields of the shown part; a TAB after the fourteenth field ends
    // it, and missing fields are empty.
    record.m_start.fill(Missing);
    record.m_start[0] = 0;
    record.m_lastEnd = quint32(shownEnd);
    int field = 1;
    quint32 tabs = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (data[i] != '\t')
            continue;
        ++tabs;
        if (i >= shownEnd)
            continue;
        if (field < ResultsFieldCount)
            record.m_start[size_t(field++)] = quint32(i + 1);
        else if (field == ResultsFieldCount) {
            record.m_lastEnd = quint32(i);
            ++field;
        }
    }
    record.m_fieldsInLine = tabs + 1;
    return record;
}

QString withoutLineBreakers(QString text)
{
    for (QChar &ch : text) {
        const char16_t c = ch.unicode();
        if (c == u'\t' || c == u'\r' || c == u'\n' || c == 0 || c == 26)
            ch = QLatin1Char(' ');
    }
    return text;
}

ResultsRecord ResultsRecord::fromFields(const QStringList &fields)
{
    QStringList all = fields.mid(0, ResultsFieldCount);
    while (all.size() < ResultsFieldCount)
        all << QString();
    for (QString &text : all)
        text = withoutLineBreakers(text);
    linecodec::Encoding encoding = linecodec::Encoding::Cp1252;
    const QByteArray line = linecodec::encodeNew(all.join(QLatin1Char('\t')), &encoding);
    ResultsRecord record = fromLine(line);
    // The line rule reads these bytes back in the encoding they were
    // written in (encodeNew checks that).
    Q_ASSERT(record.m_encoding == encoding);
    return record;
}

QByteArray ResultsRecord::fieldBytes(int field) const
{
    const quint32 start = m_start[size_t(field)];
    if (start == Missing)
        return QByteArray();
    quint32 end = m_lastEnd;
    if (field + 1 < ResultsFieldCount && m_start[size_t(field + 1)] != Missing)
        end = m_start[size_t(field + 1)] - 1;
    return m_line.mid(start, end - start);
}
QString ResultsRecord::field(int field) const
{
    const QByteArray bytes = fieldBytes(field);
    if (m_encoding == linecodec::Encoding::Utf8)
        return linecodec::fromUtf8(bytes);
    return cp1252::decode(bytes);
}

QStringList ResultsRecord::fields() const
{
    QStringList result;
    for (int field = 0; field < ResultsFieldCount; ++field)
        result << this->field(field);
    return result;
}

QStringList ResultsRecord::wholeLineFields() const
{
    const QString line = m_encoding == linecodec::Encoding::Utf8 ? linecodec::fromUtf8(m_line) : cp1252::decode(m_line);
    QStringList result = line.split(QLatin1Char('\t'));
    while (result.size() < ResultsFieldCount)
        result << QString();
    return result;
}

std::optional<RecordOverflow> recordOverflow(const QStringList &fields, int accNumLimit)
{
    const ResultsRecord record = ResultsRecord::fromFields(fields);
    if (!record.isOverlong())
        return std::nullopt;
    auto characters = [](const QString &text) { return int(text.toUcs4().size()); };
    // The identification's own texts have their lengths by the data files
    // and the formats; the details have the page's limits.
    const int limits[ResultsFieldCount] = {3,  17, 24, 20, 10, detailslimits::Date, accNumLimit,
                                           detailslimits::Name, detailslimits::Specimen, detailslimits::Source,
                                           detailslimits::Notes, 0, 0, 0};
    RecordOverflow worst;
    worst.lineCharacters = record.characterCount();
    int worstExcess = -1;
    int longest = -1;
    for (int field = 0; field <= NotesLine1Field; ++field) {
        int length = characters(fields.value(field));
        if (field == NotesLine1Field) {
            for (int line = NotesLine2Field; line <= NotesLine4Field; ++line)
                length += characters(fields.value(line));
        }
        const int excess = length - limits[field];
        if (excess > 0 && excess > worstExcess) {
            worstExcess = excess;
            worst.field = field;
            worst.characters = length;
            worst.limit = limits[field];
        } else if (worstExcess < 0 && length > longest) {
            longest = length;
            worst.field = field;
            worst.characters = length;
            worst.limit = limits[field];
        }
    }
    return worst;
}
