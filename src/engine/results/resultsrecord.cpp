#include "resultsrecord.h"

#include "shared/cp1252.h"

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
    return {QStringLiteral(" "),           QStringLiteral("Date"),         QStringLiteral("Spec Num"),
            QStringLiteral("Name"),        QStringLiteral("Sys ID"),       QStringLiteral("Oct Index"),
            QStringLiteral("Preferred Organism ID"), QStringLiteral("Probability"), QStringLiteral("% Prob"),
            QStringLiteral("Specimen"),    QStringLiteral("Source"),       QStringLiteral("Notes Line 1"),
            QStringLiteral("Notes Line 2"), QStringLiteral("Notes Line 3"), QStringLiteral("Notes Line 4")};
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
}

ResultsRecord ResultsRecord::fromLine(const char *data, qsizetype size)
{
    ResultsRecord record;
    // Where each of the fourteen fields starts; the line is cut before the
    // fourteenth TAB, and missing fields are added as empty ones.
    qsizetype end = size;
    int field = 1;
    record.m_start[0] = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (data[i] != '\t')
            continue;
        if (field == ResultsFieldCount) {
            end = i;
            break;
        }
        record.m_start[size_t(field++)] = quint32(i + 1);
    }
    record.m_line = QByteArray(data, end);
    for (; field < ResultsFieldCount; ++field) {
        record.m_line.append('\t');
        record.m_start[size_t(field)] = quint32(record.m_line.size());
    }
    record.m_encoding = linecodec::decode(record.m_line).encoding;
    return record;
}

ResultsRecord ResultsRecord::fromFields(const QStringList &fields)
{
    QStringList all = fields.mid(0, ResultsFieldCount);
    while (all.size() < ResultsFieldCount)
        all << QString();
    ResultsRecord record;
    linecodec::encodeNew(all.join(QLatin1Char('\t')), &record.m_encoding);
    record.m_line.clear();
    for (int field = 0; field < ResultsFieldCount; ++field) {
        if (field > 0)
            record.m_line.append('\t');
        record.m_start[size_t(field)] = quint32(record.m_line.size());
        record.m_line.append(linecodec::encode(all.at(field), record.m_encoding));
    }
    return record;
}

QByteArray ResultsRecord::fieldBytes(int field) const
{
    const quint32 start = m_start[size_t(field)];
    const quint32 end = field + 1 < ResultsFieldCount ? m_start[size_t(field + 1)] - 1 : quint32(m_line.size());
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
