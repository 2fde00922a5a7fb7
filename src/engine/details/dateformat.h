#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

// The program's short date format: day and month without leading zeros and
// a four-digit year, separated by the user's locale date separator
// ("d/m/yyyy" where the separator is "/"). Every date the program shows,
// stores or parses uses it.
namespace dateformat {

QChar localeDateSeparator(const QLocale &locale = QLocale());
// The format in QDate's notation, e.g. "d/M/yyyy".
QString shortDateFormat(const QLocale &locale = QLocale());
QString formatShortDate(const QDate &date, const QLocale &locale = QLocale());

} // namespace dateformat
