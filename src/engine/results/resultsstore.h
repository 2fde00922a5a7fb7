#pragma once

#include "resultsfile.h"

#include <QDate>
#include <QLocale>

#include <vector>

// The records of the open results file, as the review grid shows them,
// with the flag for changes not yet saved. Rows count from 0 here; the
// grid numbers records from 1.
class ResultsStore
{
public:
    int count() const { return int(m_records.size()); }
    const ResultsRecord &record(int row) const { return m_records[size_t(row)]; }
    const std::vector<ResultsRecord> &records() const { return m_records; }

    bool changed() const { return m_changed; }
    void setChanged(bool changed) { m_changed = changed; }

    // Replaces the records by the file's; a failure part way keeps what
    // was read, as a completed load does.
    resultsfile::Load load(const QString &path);
    FileError save(const QString &path);

    void append(const ResultsRecord &record);
    void insert(int row, const ResultsRecord &record);
    void replace(int row, const ResultsRecord &record);
    void remove(int row);
    // A row dragged from `from` to `to`; the rows between shift by one.
    void move(int from, int to);
    // The records in a new order: position p receives the record now at
    // order[p].
    void reorder(const std::vector<int> &order);
    void clear();

private:
    std::vector<ResultsRecord> m_records;
    bool m_changed = false;
};

// Sorts the records by the review grid column `gridColumn`: dates as
// dates, every other column as text ignoring case in `locale`'s order.
void sortResults(ResultsStore &store, int gridColumn, bool isDateColumn, bool descending, const QDate &today,
                 QChar localeDateSeparator, const QLocale &locale);
