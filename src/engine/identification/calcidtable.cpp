#include "engine/identification/calcidtable.h"

#include "engine/entry/testentry.h"
#include "engine/systemdata/systemdata.h"

#include <cmath>
#include <cstdint>

namespace {

const QString kYes = QStringLiteral("Yes");
const QString kNo = QStringLiteral("No");
constexpr int kMaxChosenTests = 6;
constexpr int kAgainstSlots = 3;

// An organism's name starts with the blanks that place it in its cell; a
// record and an archive entry keep it without them.
QString withoutLeadingBlanks(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == QLatin1Char(' '))
        ++start;
    return start == 0 ? text : text.mid(start);
}

// The factor of one strip test: p for "+", 1 - p for "-", 1 for "?",
// which the test leaves out. The single-precision p is widened to double
// first.
double factor(TestResult result, float p)
{
    if (result == TestResult::Positive)
        return double(p);
    if (result == TestResult::Negative)
        return 1.0 - double(p);
    return 1.0;
}

double likelihoodOf(const std::vector<TestResult> &results, const SystemData &data, int organism)
{
    const float *p = data.probabilities.data() + size_t(organism) * size_t(data.testCount());
    double likelihood = 1.0;
    for (size_t t = 0; t < results.size(); ++t)
        likelihood *= factor(results[t], p[t]);
    return likelihood;
}

// Every organism's likelihood.
std::vector<double> allLikelihoods(const std::vector<TestResult> &results, const SystemData &data)
{
    std::vector<double> likelihoods(size_t(data.organismCount()));
    for (int o = 0; o < data.organismCount(); ++o)
        likelihoods[size_t(o)] = likelihoodOf(results, data, o);
    return likelihoods;
}

// Number formats made once per calculation: the odds group thousands, the
// percentages do not.
struct Formats
{
    explicit Formats(const QLocale &locale) : grouped(locale), plain(locale)
    {
        grouped.setNumberOptions(grouped.numberOptions() & ~QLocale::OmitGroupSeparator);
        plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);
        asciiDigits = plain.zeroDigit() == QLatin1String("0");
        decimalPoint = plain.decimalPoint();
    }

    // `value` with `decimals` decimals, exactly as the locale writes it. The
    // calculation formats dozens of numbers on every keystroke, so plain
    // cases are written directly; a value within a hair of a rounding tie,
    // a negative one or a locale with other digits goes to the locale.
    QString fixed(double value, int decimals, QChar suffix) const
    {
        const double scale = decimals == 1 ? 10.0 : 100.0;
        const double scaled = value * scale;
        if (!asciiDigits || decimalPoint.size() != 1 || !(scaled >= 0.0) || scaled > 1e12)
            return plain.toString(value, 'f', decimals) + suffix;
        const double rounded = std::round(scaled);
        if (std::abs(std::abs(scaled - rounded) - 0.5) < 1e-6)
            return plain.toString(value, 'f', decimals) + suffix;
        // Digits from the right: the decimals, the point, at least one more.
        char16_t buffer[32];
        int start = 31;
        buffer[start] = suffix.unicode();
        auto n = static_cast<unsigned long long>(rounded);
        for (int i = 0; i < decimals; ++i) {
            buffer[--start] = char16_t(u'0' + n % 10);
            n /= 10;
        }
        buffer[--start] = decimalPoint.at(0).unicode();
        do {
            buffer[--start] = char16_t(u'0' + n % 10);
            n /= 10;
        } while (n > 0);
        return QString(reinterpret_cast<const QChar *>(buffer + start), 32 - start);
    }

    QLocale grouped;
    QLocale plain;
    bool asciiDigits = true;
    QString decimalPoint;
};

QString oneDecimal(double percent, const Formats &formats)
{
    return formats.fixed(percent, 1, QLatin1Char('%'));
}

int popcount(std::uint32_t mask)
{
    int count = 0;
    while (mask) {
        mask &= mask - 1;
        ++count;
    }
    return count;
}

// Comment text of a comment number, or nothing for 0 and numbers the
// comments file does not have.
bool commentFor(const SystemData &data, int commentNumber, QString *text)
{
    if (commentNumber < 1 || commentNumber > data.comments.size())
        return false;
    *text = data.comments.at(commentNumber - 1);
    // A memo line is one line, whatever the data file holds.
    for (QChar &ch : *text) {
        if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n'))
            ch = QLatin1Char(' ');
    }
    return true;
}

void writeTestsAgainst(IdTable &table, int column, const TestEntry &entry, const SystemData &data, int organism,
                       const Formats &formats)
{
    struct Slot
    {
        double factor = 1.0;
        int row = -1;
    };
    Slot against[kAgainstSlots];
    for (int t = 0; t < entry.rowCount(); ++t) {
        const double f = factor(entry.result(t), data.probability(organism, t));
        if (!(f < 0.25))
            continue;
        for (int s = 0; s < kAgainstSlots; ++s) {
            if (against[s].factor > f) {
                for (int k = kAgainstSlots - 1; k > s; --k)
                    against[k] = against[k - 1];
                against[s] = {f, t};
                break;
            }
        }
    }
    for (int s = 0; s < kAgainstSlots; ++s) {
        QString text = QStringLiteral(" ");
        if (against[s].factor < 0.25) {
            const int t = against[s].row;
            text = entry.code(t) + QLatin1Char('=')
                   + oneDecimal(100.0 * double(data.probability(organism, t)), formats);
        }
        table.setCell(column, IdTable::FirstAgainstRow + s, text);
    }
}

void chooseAdditionalTests(IdTable &table, const std::vector<RankedOrganism> &ranked, const SystemData &data,
                           const Formats &formats, CalcResult *result)
{
    const int n = data.stripTestCount();
    const int extraCount = int(data.extraTests.size());
    const int rankedCount = int(ranked.size());
    auto included = [&](int position) { return table.isIncluded(position + 1); };

    std::vector<int> counts(size_t(extraCount), 0);
    std::vector<std::uint32_t> masks(size_t(extraCount), 0);
    int pair = 0;
    for (int i = 0; i < rankedCount - 1; ++i) {
        if (!included(i))
            continue;
        for (int j = i + 1; j < rankedCount; ++j) {
            if (!included(j))
                continue;
            for (int a = 0; a < extraCount; ++a) {
                const float pi = data.probability(ranked[size_t(i)].organism, n + a);
                const float pj = data.probability(ranked[size_t(j)].organism, n + a);
                if (separates(pi, pj)) {
                    masks[size_t(a)] |= std::uint32_t(1) << (pair % 32);
                    ++counts[size_t(a)];
                }
            }
            ++pair;
        }
    }

    std::uint32_t all = 0;
    for (const std::uint32_t mask : masks)
        all |= mask;
    const int coverable = popcount(all);

    std::vector<int> chosen;
    int coveredCount = 0;
    if (extraCount > 0) {
        // Ascending by separation count; among equal counts the higher test
        // stands nearer the start. The end of the list is the best.
        std::vector<int> candidates{0};
        for (int a = 1; a < extraCount; ++a) {
            auto place = candidates.begin();
            while (place != candidates.end() && counts[size_t(*place)] < counts[size_t(a)])
                ++place;
            candidates.insert(place, a);
        }

        chosen.push_back(candidates.back());
        std::uint32_t covered = masks[size_t(candidates.back())];
        coveredCount = counts[size_t(candidates.back())];
        candidates.pop_back();

        while (int(chosen.size()) < kMaxChosenTests && coveredCount < coverable) {
            int best = -1;
            int bestCount = coveredCount;
            for (int k = int(candidates.size()) - 1; k >= 0; --k) {
                const int united = popcount(covered | masks[size_t(candidates[size_t(k)])]);
                if (united > bestCount) {
                    bestCount = united;
                    best = k;
                }
            }
            if (best < 0)
                break;
            chosen.push_back(candidates[size_t(best)]);
            covered |= masks[size_t(candidates[size_t(best)])];
            coveredCount = bestCount;
            candidates.erase(candidates.begin() + best);
        }

        while (int(chosen.size()) < kMaxChosenTests && !candidates.empty()
               && counts[size_t(candidates.back())] > 0) {
            chosen.push_back(candidates.back());
            candidates.pop_back();
        }
        if (coveredCount == 0)
            chosen.clear();
    }

    for (int column = 0; column < IdTable::ColumnCount; ++column) {
        for (int row = IdTable::FirstExtraTestRow; row <= IdTable::LastExtraTestRow; ++row)
            table.setCell(column, row, QString());
    }
    if (chosen.empty()) {
        const QStringList notice = noSuitableTestsNotice();
        for (int k = 0; k < notice.size(); ++k)
            table.setCell(0, IdTable::FirstExtraTestRow + k, notice.at(k));
        return;
    }
    for (int k = 0; k < int(chosen.size()); ++k) {
        const int a = chosen[size_t(k)];
        const int row = IdTable::FirstExtraTestRow + k;
        table.setCell(0, row, data.extraTests[size_t(a)].name);
        for (int position = 0; position < rankedCount; ++position) {
            if (!included(position))
                continue;
            const float p = data.probability(ranked[size_t(position)].organism, n + a);
            table.setCell(position + 1, row,
                          p >= 0.0f ? oneDecimal(100.0 * double(p), formats) : QStringLiteral("n/a"));
        }
    }
    result->chosenExtraTests = chosen;
}

} // namespace

double organismLikelihood(const TestEntry &entry, const SystemData &data, int organism)
{
    return likelihoodOf(entry.results(), data, organism);
}

double organismLikelihood(const std::vector<TestResult> &results, const SystemData &data, int organism)
{
    return likelihoodOf(results, data, organism);
}

std::vector<RankedOrganism> rankOrganisms(const std::vector<double> &likelihoods, int listSize)
{
    std::vector<RankedOrganism> ranked;
    ranked.reserve(size_t(listSize) + 1);
    double threshold = 0.0;
    for (int i = 0; i < int(likelihoods.size()); ++i) {
        const double l = likelihoods[size_t(i)];
        if (!(l > threshold))
            continue;
        auto place = ranked.begin();
        while (place != ranked.end() && !(place->likelihood < l))
            ++place;
        ranked.insert(place, {i, l});
        if (int(ranked.size()) > listSize) {
            ranked.pop_back();
            threshold = ranked.back().likelihood;
        }
    }
    return ranked;
}

namespace {

// The limits are written with the locale's separators like every other
// number beside them: "< 1/100,000,000" would read as "< 1/100" where the
// comma is the decimal sign.
QString oddsText(double likelihood, const Formats &formats)
{
    if (likelihood < 0.00000001)
        return QStringLiteral("< 1/") + formats.grouped.toString(qlonglong(100000000));
    const auto odds = static_cast<qlonglong>(std::round(1.0 / likelihood));
    return QStringLiteral("1/") + formats.grouped.toString(odds);
}

QString percentText(double percent, const Formats &formats)
{
    if (percent < 0.01)
        return QStringLiteral("< ") + formats.fixed(0.01, 2, QLatin1Char('%'));
    if (percent > 99.99)
        return formats.fixed(99.99, 2, QLatin1Char('%'));
    return formats.fixed(percent, 2, QLatin1Char('%'));
}

} // namespace

QString oddsText(double likelihood, const QLocale &locale)
{
    return oddsText(likelihood, Formats(locale));
}

QString percentText(double percent, const QLocale &locale)
{
    return percentText(percent, Formats(locale));
}

QString percentOneDecimal(double percent, const QLocale &locale)
{
    return oneDecimal(percent, Formats(locale));
}

bool separates(float p1, float p2)
{
    const double a = p1;
    const double b = p2;
    return (a >= 0.8 && 0.0 <= b && b <= 0.2) || (b >= 0.8 && 0.0 <= a && a <= 0.2);
}

QStringList noSuitableTestsNotice()
{
    const QString arrows = QStringLiteral("  ") + QString(17, QLatin1Char('>'));
    return {arrows,
            QStringLiteral("  No suitable"),
            QStringLiteral("  additional tests"),
            QStringLiteral("  for differentiating"),
            QStringLiteral("  selected organisms."),
            arrows};
}

CalcResult CalcIdTable(IdTable &table, const TestEntry &entry, const SystemData &data, const QString &systemId,
                       bool newProfile, const QLocale &locale)
{
    CalcResult result;
    const Formats formats(locale);
    const std::vector<TestResult> &results = entry.results();

    // 1. A new profile takes every organism into the additional tests.
    if (newProfile)
        table.includeAll();

    // 2. Rank; a new profile's best organism is the preferred choice.
    result.ranked = rankOrganisms(allLikelihoods(results, data));
    if (newProfile)
        table.setPreferredColumn(result.ranked.empty() ? 0 : 1);

    // 3. Glucose negative.
    for (int t = 0; t < entry.rowCount(); ++t) {
        if (results[size_t(t)] == TestResult::Negative && entry.code(t) == QLatin1String("GLU"))
            result.glucoseNegative = true;
    }

    // 4. Total of the ranked likelihoods.
    double total = 0.0;
    for (const RankedOrganism &r : result.ranked)
        total += r.likelihood;

    // 5. The ranked columns.
    result.columns.reserve(result.ranked.size());
    QStringList numberedTexts;
    for (int rank = 1; rank <= int(result.ranked.size()); ++rank) {
        const RankedOrganism &r = result.ranked[size_t(rank - 1)];
        const OrganismRow &organism = data.organisms[size_t(r.organism)];

        QString comment;
        if (!commentFor(data, organism.commentNumber, &comment)) {
            table.setCell(rank, IdTable::CommentRow, QString());
        } else {
            int found = -1;
            for (int i = 0; i < numberedTexts.size(); ++i) {
                if (numberedTexts.at(i).compare(comment, Qt::CaseInsensitive) == 0) {
                    found = i;
                    break;
                }
            }
            QString tag;
            if (found < 0) {
                numberedTexts.append(comment);
                tag = QStringLiteral(" #%1").arg(result.notes.size() + 1);
                result.notes.append(tag + QStringLiteral(".  ") + comment);
            } else {
                tag = QStringLiteral(" #%1").arg(found + 1);
            }
            table.setCell(rank, IdTable::CommentRow, tag);
        }

        IdentifiedOrganism &column = result.columns.emplace_back();
        column.organism = r.organism;
        column.name = withoutLeadingBlanks(organism.name);
        column.likelihood = r.likelihood;
        column.percent = 100.0 * r.likelihood / total;
        column.oddsText = oddsText(r.likelihood, formats);
        column.percentText = percentText(column.percent, formats);
        table.setCell(rank, IdTable::NameRow, organism.name);
        table.setCell(rank, IdTable::ProbabilityRow, column.oddsText);
        table.setCell(rank, IdTable::PercentRow, column.percentText);
        table.setCell(rank, IdTable::HumanIsolateRow, organism.isHumanIsolate() ? kYes : kNo);
        writeTestsAgainst(table, rank, entry, data, r.organism, formats);
    }

    // An organism of an earlier profile must not stay on screen or be
    // printed: a new profile empties the columns nobody was ranked for.
    if (newProfile) {
        for (int column = int(result.ranked.size()) + 1; column < IdTable::ColumnCount; ++column) {
            for (int row = IdTable::NameRow; row < IdTable::AdditionalTestsRow; ++row) {
                if (!IdTable::isChoiceCell(column, row))
                    table.setCell(column, row, QString());
            }
            table.setCell(column, IdTable::CommentRow, QString());
        }
    }

    // 6. The glucose-negative note, on the two systems that need it.
    if (result.glucoseNegative && (systemId == QLatin1String("Q7R") || systemId == QLatin1String("Q3R")))
        result.notes.append(QString::fromLatin1(GlucoseNote));

    // 8. The additional tests.
    chooseAdditionalTests(table, result.ranked, data, formats, &result);
    return result;
}
