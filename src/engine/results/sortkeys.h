#pragma once

#include <QChar>
#include <QDate>
#include <QLocale>
#include <QString>

#include <optional>
#include <vector>

// Sorting the review grid: the key of each record and the order of the
// records by those keys.

// The sort dialog's column choices, in list order: Date, Spec Num, Name,
// Sys ID, Preferred Organism ID, Specimen, Source.
inline constexpr int SortChoiceCount = 7;
inline constexpr int DateSortChoice = 0;
// The review grid column that choice `choice` sorts by; -1 for no choice.
int sortChoiceColumn(int choice);

// The key of a date cell: "yyyymmdd", or a single blank when the text is
// not a date. Any of "/", "-", "." and "," stands for the date separator;
// day, month and year come in that order, the year may be left out (this
// year) or be given with one or two digits (this century). A date later
// than `today` is taken to be a hundred years earlier, so that two-digit
// years of birth come out right.
QString dateSortKey(const QString &text, const QDate &today, QChar localeDateSeparator);
// The date a cell holds as written, read as the sort reads it but never
// moved: a two-digit year is in today's century, a date after today stays
// there. nullopt when the text is not a date.
std::optional<QDate> writtenDate(const QString &text, const QDate &today, QChar localeDateSeparator);

// A record's key from the cell of the chosen column: the date key for the
// Date column, the text itself for every other.
QString cellSortKey(const QString &cellText, bool isDateColumn, const QDate &today,
                    QChar localeDateSeparator);

// The order of the records: position p of the result receives the record
// whose key is keys[order[p]]. Keys compare ignoring case in the collation
// of `locale`. The quicksort is not stable, and users see which of two
// equal records comes first, so its steps must not change. Descending is
// the ascending order reversed, equal keys included.
std::vector<int> sortOrder(const std::vector<QString> &keys, bool descending, const QLocale &locale);
