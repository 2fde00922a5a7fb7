#include "engine/results/sortkeys.h"

#include <QCollator>

#include <algorithm>
#include <numeric>
#include <utility>

namespace {

constexpr int kChoiceColumns[SortChoiceCount] = {1, 2, 3, 4, 6, 9, 10};

// Larger than any day, month or year; a number is held at this value once
// it passes it, so that a long run of digits cannot overflow.
constexpr int kNumberCeiling = 100000;

QString noDateKey()
{
    return QStringLiteral(" ");
}

// Reads the text of a date cell: numbers and separators with blanks
// before them. A failed read leaves the position where it was.
class DateScanner
{
public:
    DateScanner(const QString &text, QChar separator) : m_text(text), m_separator(separator) {}

    bool number(int *value, int *digits)
    {
        int pos = blanksFrom(m_pos);
        const int start = pos;
        int n = 0;
        // Only ASCII digits: isDigit() would also take other scripts' digits.
        while (pos < m_text.size() && m_text[pos] >= QLatin1Char('0') && m_text[pos] <= QLatin1Char('9')) {
            n = std::min(n * 10 + (m_text[pos].unicode() - '0'), kNumberCeiling);
            ++pos;
        }
        if (pos == start)
            return false;
        *value = n;
        *digits = pos - start;
        m_pos = pos;
        return true;
    }

    bool separator()
    {
        const int pos = blanksFrom(m_pos);
        if (pos < m_text.size() && m_text[pos] == m_separator) {
            m_pos = pos + 1;
            return true;
        }
        // A blank separator is swallowed with the blanks before it.
        if (m_separator == QLatin1Char(' ') && pos > m_pos) {
            m_pos = pos;
            return true;
        }
        return false;
    }

    bool atEnd() const { return blanksFrom(m_pos) == m_text.size(); }

private:
    int blanksFrom(int pos) const
    {
        while (pos < m_text.size() && m_text[pos] == QLatin1Char(' '))
            ++pos;
        return pos;
    }

    const QString &m_text;
    const QChar m_separator;
    int m_pos = 0;
};

// The collation that orders the keys. Equal keys must compare equal both
// ways, or the scans of the quicksort would not stop where they should.
class KeyOrder
{
public:
    explicit KeyOrder(const QLocale &locale) : m_collator(locale)
    {
        m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    }
    bool before(const QString &a, const QString &b) const { return m_collator.compare(a, b) < 0; }
    bool after(const QString &a, const QString &b) const { return m_collator.compare(a, b) > 0; }

private:
    QCollator m_collator;
};

// Sorts `order` (indices into keys) from L to R. The range L..j left by
// a pass is kept for later instead of recursing, so that an unlucky order
// cannot run the stack out; the two ranges of a pass are disjoint, so the
// order in which they are sorted does not change the result.
void quickSort(const std::vector<QString> &keys, std::vector<int> &order, int left, int right,
               const KeyOrder &keyOrder)
{
    const auto key = [&](int position) -> const QString & { return keys[size_t(order[size_t(position)])]; };
    std::vector<std::pair<int, int>> pending{{left, right}};
    while (!pending.empty()) {
        int L = pending.back().first;
        const int R = pending.back().second;
        pending.pop_back();
        int i;
        do {
            i = L;
            int j = R;
            // A copy: the pair in the middle moves during the pass.
            const QString pivot = key((L + R) / 2);
            do {
                // The bounds only matter if the collation were inconsistent;
                // with a consistent one the scans stop inside the range anyway.
                while (i < R && keyOrder.before(key(i), pivot))
                    ++i;
                while (j > L && keyOrder.after(key(j), pivot))
                    --j;
                if (i <= j) {
                    std::swap(order[size_t(i)], order[size_t(j)]);
                    ++i;
                    --j;
                }
            } while (i <= j);
            if (L < j)
                pending.emplace_back(L, j);
            L = i;
        } while (i < R);
    }
}

} // namespace

int sortChoiceColumn(int choice)
{
    if (choice < 0 || choice >= SortChoiceCount)
        return -1;
    return kChoiceColumns[choice];
}

std::optional<QDate> writtenDate(const QString &text, const QDate &today, QChar localeDateSeparator)
{
    if (!today.isValid() || today.year() < 1 || today.year() > 9999)
        return std::nullopt;

    QString normalized = text;
    for (QChar &ch : normalized) {
        if (ch != localeDateSeparator
            && (ch == QLatin1Char('/') || ch == QLatin1Char('-') || ch == QLatin1Char('.') || ch == QLatin1Char(',')))
            ch = localeDateSeparator;
    }

    // day sep month [sep year] [sep], blanks allowed before every part
    // and at the end.
    DateScanner scan(normalized, localeDateSeparator);
    int day = 0, month = 0, year = 0, dayDigits = 0, monthDigits = 0, yearDigits = 0;
    if (!scan.number(&day, &dayDigits) || !scan.separator() || !scan.number(&month, &monthDigits))
        return std::nullopt;
    if (scan.separator() && scan.number(&year, &yearDigits))
        scan.separator();
    if (!scan.atEnd())
        return std::nullopt;

    if (yearDigits == 0)
        year = today.year();
    else if (yearDigits <= 2)
        year += today.year() - today.year() % 100;
    else if (yearDigits > 4)
        return std::nullopt;

    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
        return std::nullopt;
    return QDate(year, month, day);
}

QString dateSortKey(const QString &text, const QDate &today, QChar localeDateSeparator)
{
    const std::optional<QDate> written = writtenDate(text, today, localeDateSeparator);
    if (!written)
        return noDateKey();
    int year = written->year();
    const int month = written->month();
    const int day = written->day();
    if (*written > today) {
        year -= 100;
        // 29 February moved to a year that is not a leap year.
        if (year < 1 || !QDate::isValid(year, month, day))
            return noDateKey();
    }
    return QStringLiteral("%1%2%3")
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'));
}

QString cellSortKey(const QString &cellText, bool isDateColumn, const QDate &today, QChar localeDateSeparator)
{
    return isDateColumn ? dateSortKey(cellText, today, localeDateSeparator) : cellText;
}

std::vector<int> sortOrder(const std::vector<QString> &keys, bool descending, const QLocale &locale)
{
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    if (order.size() > 1)
        quickSort(keys, order, 0, int(order.size()) - 1, KeyOrder(locale));
    if (descending)
        std::reverse(order.begin(), order.end());
    return order;
}
