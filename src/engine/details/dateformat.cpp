#include "engine/details/dateformat.h"

namespace dateformat {

QChar localeDateSeparator(const QLocale &locale)
{
    // The first character of the short date pattern that is not part of a
    // field is the separator (d.M.yy gives ".", M/d/yy gives "/").
    const QString pattern = locale.dateFormat(QLocale::ShortFormat);
    for (const QChar ch : pattern) {
        if (ch.isLetter() || ch.isSpace() || ch == QLatin1Char('\''))
            continue;
        return ch;
    }
    return QLatin1Char('/');
}

QString shortDateFormat(const QLocale &locale)
{
    const QChar separator = localeDateSeparator(locale);
    return QStringLiteral("d") + separator + QStringLiteral("M") + separator + QStringLiteral("yyyy");
}

QString formatShortDate(const QDate &date, const QLocale &locale)
{
    // Digits stay ASCII whatever the locale: the date is also stored.
    return QLocale::c().toString(date, shortDateFormat(locale));
}

} // namespace dateformat
