#include "resultsstore.h"

#include "sortkeys.h"

resultsfile::Load ResultsStore::load(const QString &path)
{
    resultsfile::Load result = resultsfile::load(path);
    m_records = std::move(result.records);
    result.records.clear();
    return result;
}

FileError ResultsStore::save(const QString &path)
{
    const FileError error = resultsfile::save(path, m_records);
    if (!error.isError())
        m_changed = false;
    return error;
}

void ResultsStore::append(const ResultsRecord &record)
{
    m_records.push_back(record);
}

void ResultsStore::insert(int row, const ResultsRecord &record)
{
    m_records.insert(m_records.begin() + row, record);
}

void ResultsStore::replace(int row, const ResultsRecord &record)
{
    m_records[size_t(row)] = record;
}

void ResultsStore::remove(int row)
{
    m_records.erase(m_records.begin() + row);
}

void ResultsStore::move(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= count() || to >= count())
        return;
    ResultsRecord moving = std::move(m_records[size_t(from)]);
    m_records.erase(m_records.begin() + from);
    m_records.insert(m_records.begin() + to, std::move(moving));
}

void ResultsStore::reorder(const std::vector<int> &order)
{
    std::vector<ResultsRecord> sorted;
    sorted.reserve(order.size());
    for (const int index : order)
        sorted.push_back(std::move(m_records[size_t(index)]));
    m_records = std::move(sorted);
}

void ResultsStore::clear()
{
    m_records.clear();
}

void sortResults(ResultsStore &store, int gridColumn, bool isDateColumn, bool descending, const QDate &today,
                 QChar localeDateSeparator, const QLocale &locale)
{
    const int field = fieldOfGridColumn(gridColumn);
    std::vector<QString> keys;
    keys.reserve(size_t(store.count()));
    for (const ResultsRecord &record : store.records())
        keys.push_back(cellSortKey(record.field(field), isDateColumn, today, localeDateSeparator));
    store.reorder(sortOrder(keys, descending, locale));
}
