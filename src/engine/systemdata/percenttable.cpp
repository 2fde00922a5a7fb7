/*
 * Turns a CSV table of percent-positive results into a DataSetSource, and writes a source back out
 * either as such a table or as a sectioned text form. importTable finds the header row, sorts its
 * columns into tests and the special "short name", "comment", "human" and "snomed" columns, and
 * takes test codes from a "code" row or makes them with codeFromName. It then reads each organism
 * row, parsing cells with parseValue and fitting names with westernForm and abbreviateName. Most
 * faults are added to a problem list and the import goes on; an empty table or a missing header
 * line ends it early. Values are kept as integers of percent times ten, with -1 for no data.
 * exportTable writes "comment" rows when a comment is unused, so that reading the table back gives
 * each comment its number again.
 */
#include "engine/systemdata/percenttable.h"

#include "engine/systemdata/datafiles.h"
#include "engine/systemdata/organismcodes.h"
#include "engine/shared/cp1252.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

using namespace datafiles;

namespace percenttable {

namespace {

enum class ColumnKind { Test, ShortName, Comment, Human, Snomed };

// Returns true as soon as one organism has a concept id; both exports use this to decide whether a
// snomed column is written at all.
bool hasSnomedCodes(const DataSetSource &source)
{
    for (const auto &organism : source.organisms) {
        if (!organism.snomed.isEmpty())
            return true;
    }
    return false;
}

QString lowerTrimmed(const QString &text)
{
    return text.trimmed().toLower();
}

// Case does not matter, so "Abc" and "ABC" count as the same code or name.
bool containsIgnoringCase(const QStringList &list, const QString &text)
{
    return list.contains(text, Qt::CaseInsensitive);
}

// While `candidate` is taken, its end becomes 2, 3 ... within `limit`.
QString unique(const QString &candidate, int limit, const QStringList &taken)
{
    if (!containsIgnoringCase(taken, candidate))
        return candidate;
    // The suffix replaces the candidate's last characters, so the result stays within `limit`. For
    // example, candidate "GLUCO" with limit 5 and "GLUCO" taken tries "GLUC2", then "GLUC3", and
    // at 10 tries "GLU10". The loop ends only when a free spelling is found.
    for (int n = 2;; ++n) {
        const QString suffix = QString::number(n);
        const QString attempt = candidate.left(limit - int(suffix.size())) + suffix;
        if (!containsIgnoringCase(taken, attempt))
            return attempt;
    }
}

// The spellings charts are typed with, as the one each stands for: a dash
// or a minus sign of any kind as "-", "< 1" as "<1", "n.d." as "nd".
QString plainSpelling(const QString &cell)
{
    QString text = cell.trimmed();
    for (QChar &ch : text) {
        const char16_t u = ch.unicode();
        // Hyphens, dashes and minus signs of any kind become an ASCII "-", so they match the "-"
        // symbol; no-break spaces become ordinary blanks for the regular expressions below.
        if (u == 0x2010 || u == 0x2011 || u == 0x2012 || u == 0x2013 || u == 0x2014 || u == 0x2212 || u == 0xFE63
            || u == 0xFF0D)
            ch = QLatin1Char('-');
        else if (u == 0x00A0 || u == 0x202F)
            ch = QLatin1Char(' ');
    }
    // The blank after a leading bound sign is removed, so "< 1" becomes "<1" and matches that
    // symbol's key.
    static const QRegularExpression boundBlank(QStringLiteral("^([<>\u2264\u2265])\\s+"));
    text.replace(boundBlank, QStringLiteral("\\1"));
    const QString key = text.toLower();
    // Only these three spellings become "nd". Any other text is returned with its case kept, and
    // callers lower it themselves.
    if (key == QLatin1String("n.d.") || key == QLatin1String("n.d") || key == QLatin1String("n/d"))
        return QStringLiteral("nd");
    return text;
}

// A cell's percentage, or no data (-1); false when the cell is no value.
// A footnote mark after a number ("98a", "33*", "95^c") is dropped when
// `footnotes` allows it, and `markDropped` tells so.
bool parseValue(const QString &cell, const QHash<QString, double> &symbols, bool footnotes, double *percent,
                bool *markDropped)
{
    *markDropped = false;
    // The cell is lower-cased for the lookups, so symbols match whatever case they are typed in.
    // importTable lower-cases user symbol keys to match.
    QString text = plainSpelling(cell);
    const QString key = text.toLower();
    // An empty cell means no data, the same as ND: the result is -1 and the cell counts as read.
    if (key.isEmpty() || key == QLatin1String("nd")) {
        *percent = -1;
        return true;
    }
    // Symbols are tried before numbers, so a user symbol can give any spelling a percentage.
    if (symbols.contains(key)) {
        *percent = symbols.value(key);
        return true;
    }
    // Matches up to three digits, an optional fraction after a point or comma, and an optional
    // "%". After that comes one mark: a letter (optionally after "^"), a star, a dagger, a section
    // sign, a superscript digit or a modifier small letter. Capture 1 keeps only the number part,
    // so "98a" becomes "98".
    static const QRegularExpression mark(
        QStringLiteral("^(\\d{1,3}(?:[.,]\\d+)?\\s*%?)\\s*(?:\\^?[a-z]|[*\u2020\u2021\u00a7\u00b9\u00b2\u00b3\u1d43-\u1d61])$"),
        QRegularExpression::CaseInsensitiveOption);
    if (footnotes) {
        const QRegularExpressionMatch marked = mark.match(text);
        if (marked.hasMatch()) {
            text = marked.captured(1);
            *markDropped = true;
        }
    }
    // One to three whole digits, with a point or a comma as the decimal sign.
    static const QRegularExpression number(QStringLiteral("^(\\d{1,3})(?:[.,](\\d+))?\\s*%?$"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return false;
    const double value = QString(match.captured(1) + QLatin1Char('.') + (match.captured(2).isEmpty()
                                                                              ? QStringLiteral("0")
                                                                              : match.captured(2)))
                             .toDouble();
    // Three digits allow up to 999, so a value above 100, such as "150", is refused as no
    // percentage.
    if (value > 100.0)
        return false;
    *percent = value;
    return true;
}

// The same pattern as the footnote mark in parseValue, without a capture. Here it only chooses
// which message a refused cell gets.
bool looksFootnoted(const QString &cell)
{
    static const QRegularExpression mark(
        QStringLiteral("^\\d{1,3}(?:[.,]\\d+)?\\s*%?\\s*(?:\\^?[a-z]|[*\u2020\u2021\u00a7\u00b9\u00b2\u00b3\u1d43-\u1d61])$"),
        QRegularExpression::CaseInsensitiveOption);
    return mark.match(plainSpelling(cell)).hasMatch();
}

// Turns a value in tenths of a percent into text: 950 gives "95", 5 gives "0.5", 995 gives "99.5",
// and any negative value gives "ND".
QString percentText(int thousandths)
{
    if (thousandths < 0)
        return QStringLiteral("ND");
    if (thousandths % 10 == 0)
        return QString::number(thousandths / 10);
    return QStringLiteral("%1.%2").arg(thousandths / 10).arg(thousandths % 10);
}

// True when cp1252::encode accepts the whole text; the encoded bytes are thrown away.
bool storable(const QString &text)
{
    QByteArray bytes;
    return cp1252::encode(text, &bytes);
}

} // namespace

QString westernForm(const QString &text)
{
    // Greek letters of test and organism names as their Latin letters,
    // arrows as "->"; other characters as their decomposed base letters.
    static const QString greek = QStringLiteral("abgdezeqiklmnxoprsstufcyo");
    QString out;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        // Characters the data files can hold are kept as they are.
        if (storable(QString(ch))) {
            out += ch;
        } else if (c >= 0x03B1 && c <= 0x03C9) {
            out += greek.at(c - 0x03B1);
        } else if (c >= 0x0391 && c <= 0x03A9) {
            out += greek.at(c - 0x0391).toUpper();
        } else if (c >= 0x2190 && c <= 0x21FF) {
            out += QStringLiteral("->");
        } else {
            // Compatibility decomposition splits an accented letter into its base and combining
            // marks, and a ligature into its letters. Only storable parts that are not marks are
            // kept; a character with no such part becomes "?".
            QString base;
            for (const QChar part : QString(ch).normalized(QString::NormalizationForm_KD)) {
                if (storable(QString(part)) && !part.isMark())
                    base += part;
            }
            out += base.isEmpty() ? QStringLiteral("?") : base;
        }
    }
    return out;
}

// Keys are lower-case because parseValue looks up the lowered cell; importTable adds the user's
// symbols over these, replacing any with the same key.
QHash<QString, double> defaultSymbols()
{
    return {{QStringLiteral("+"), 95.0}, {QStringLiteral("-"), 5.0},    {QStringLiteral("d"), 50.0},
            {QStringLiteral("v"), 50.0}, {QStringLiteral("w"), 75.0},    {QStringLiteral("(+)"), 75.0},
            {QStringLiteral("<1"), 0.5}, {QStringLiteral(">99"), 99.5}};
}

// The name is put in Latin letters, upper-cased and split at runs of anything but letters and
// digits. One word of up to five characters is used whole. Otherwise the code is the first three
// letters of the first word plus the initial of each later word. For example "Voges-Proskauer
// test" gives "VOGPT", and "Urease" gives "URE".
QString codeFromName(const QString &name, const QStringList &taken)
{
    static const QRegularExpression nonWord(QStringLiteral("[^\\p{L}\\p{N}]+"));
    const QStringList words = westernForm(name).toUpper().split(nonWord, Qt::SkipEmptyParts);
    QString code;
    if (words.size() == 1 && words[0].size() <= 5) {
        code = words[0];
    } else if (!words.isEmpty()) {
        code = words[0].left(3);
        for (int i = 1; i < words.size(); ++i)
            code += words[i].at(0);
    }
    // A name with no letter or digit gets "T", which unique turns into "T2", "T3" and so on when
    // it is already taken.
    if (code.isEmpty())
        code = QStringLiteral("T");
    return unique(code.left(TestCodeChars), TestCodeChars, taken);
}

QString abbreviateName(const QString &name, int limit, bool organism, const QStringList &taken)
{
    // Units: words, and a bracketed part (with its blanks) as one.
    QStringList units;
    std::vector<bool> bracketed;
    int depth = 0;
    // `depth` counts brackets still open. While it is above zero, each word is added to the last
    // unit, so "Growth (at 42 C)" gives the units "Growth" and "(at 42 C)".
    for (const QString &word : name.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (depth > 0) {
            units.last() += QLatin1Char(' ') + word;
        } else {
            units << word;
            // Only a unit that starts with "(" is flagged as bracketed; words joined into it later
            // do not add entries.
            bracketed.push_back(word.startsWith(QLatin1Char('(')));
        }
        // Held at zero, so a stray ")" cannot make later words count as inside brackets.
        depth = std::max(0, depth + int(word.count(QLatin1Char('('))) - int(word.count(QLatin1Char(')'))));
    }
    auto joined = [&] { return units.join(QLatin1Char(' ')); };
    auto tooLong = [&] { return joined().size() > limit; };
    // Its first `keep` letters and a full stop; a bracketed part keeps its
    // brackets and shortens each word inside.
    auto shorten = [&](int i, int keep) {
        // Each step stops once the whole name fits. Steps therefore run in priority order, and
        // units not yet reached stay whole.
        if (!tooLong())
            return;
        if (bracketed[size_t(i)]) {
            QString inner = units[i].mid(1);
            const bool closed = inner.endsWith(QLatin1Char(')'));
            if (closed)
                inner.chop(1);
            QStringList words = inner.split(QLatin1Char(' '));
            for (QString &word : words) {
                // A word is shortened only when longer than keep + 1 characters, since "abc."
                // would be no shorter than a four-letter word.
                if (word.size() > keep + 1)
                    word = word.left(keep) + QLatin1Char('.');
            }
            units[i] = QLatin1Char('(') + words.join(QLatin1Char(' ')) + (closed ? QStringLiteral(")") : QString());
        } else if (units[i].size() > keep + 1) {
            units[i] = units[i].left(keep) + QLatin1Char('.');
        }
    };
    const int count = int(units.size());
    if (organism) {
        // The genus becomes its initial; the species stays whole while the
        // words after it (subspecies, variety) can give way, first to three
        // letters from the end, then the middle ones to their initial.
        if (count > 1 && tooLong())
            units[0] = units[0].left(1) + QLatin1Char('.');
        // Worked example with limit 20: "Salmonella enterica subsp. arizonae" (27 characters once
        // the genus is "S.") first becomes "S. enterica subsp. ari." (23), then "S. enterica sub.
        // ari." (21). The second pass makes it "S. enterica s. ari." (19).
        for (int i = count - 1; i >= 2; --i)
            shorten(i, 3);
        // This pass covers the third to the second-last word, so the last word keeps the three
        // letters the first pass gave it.
        for (int i = count - 2; i >= 2; --i)
            shorten(i, 1);
        if (count > 1)
            shorten(1, 3);
    } else {
        // A test keeps its first word longest: the words after it give way
        // from the end, then a bracketed condition, then the first word.
        for (int i = count - 1; i >= 1; --i) {
            if (!bracketed[size_t(i)])
                shorten(i, 3);
        }
        for (int i = count - 1; i >= 1; --i) {
            if (bracketed[size_t(i)])
                shorten(i, 3);
        }
        // A first word that is itself a bracketed part is never shortened.
        if (count > 0 && !bracketed[0])
            shorten(0, 3);
    }
    // When the steps are not enough, the name is simply cut at `limit`.
    QString result = joined().left(limit).trimmed();
    // What must still be cut never leaves a bracket open.
    if (result.count(QLatin1Char('(')) > result.count(QLatin1Char(')'))) {
        // The open bracketed part is dropped. When nothing stands before it, the cut text keeps
        // limit - 1 characters and gets a closing ")".
        const QString withoutPart = result.left(result.lastIndexOf(QLatin1Char('('))).trimmed();
        result = withoutPart.isEmpty() ? result.left(limit - 1) + QLatin1Char(')') : withoutPart;
    }
    // Names taken so far are checked within the same limit, so a suffix never makes the name too
    // long.
    return unique(result, limit, taken);
}

Imported importTable(const CsvTable &table, const Options &options)
{
    Imported imported;
    DataSetSource &source = imported.source;
    // Each problem records a line, a column and a text; 0 for both means the table as a whole.
    auto problem = [&](int line, int column, const QString &text) { imported.problems.push_back({line, column, text}); };
    // A name the data files cannot hold as it is: under --abbreviate it is
    // made to fit and the change listed, else it is listed as too long.
    auto makeStorable = [&](QString &name, const char *kind, int line, int column) {
        if (storable(name))
            return;
        if (options.abbreviate) {
            // With --abbreviate the Latin form replaces the name and the change is listed. Without
            // it the name stays as it is and is only listed.
            imported.abbreviated << QStringLiteral("%1 -> %2").arg(name, westernForm(name));
            name = westernForm(name);
        } else {
            imported.tooLong << QStringLiteral("%1:%2: %3 \"%4\" (characters outside Western European text)")
                                    .arg(line)
                                    .arg(column)
                                    .arg(QLatin1String(kind), name);
        }
    };
    auto makeShortEnough = [&](QString &name, bool organism, int limit, const QStringList &taken, int line,
                               int column) {
        // Only names longer than `limit` change. `taken` holds the names already accepted, so the
        // short form does not repeat one of them.
        if (name.size() <= limit)
            return;
        const char *kind = organism ? "organism" : "test";
        if (options.abbreviate) {
            const QString shortName = abbreviateName(name, limit, organism, taken);
            imported.abbreviated << QStringLiteral("%1 -> %2").arg(name, shortName);
            name = shortName;
        } else {
            imported.tooLong << QStringLiteral("%1:%2: %3 \"%4\" (%5 characters; %6 fit)")
                                    .arg(line)
                                    .arg(column)
                                    .arg(QLatin1String(kind), name)
                                    .arg(name.size())
                                    .arg(limit);
        }
    };
    // The data files hold no control character (check refuses them): a
    // cell with one is named rather than imported.
    auto plain = [&](const QString &text, const char *what, int line, int column) {
        // Stops at the first character below U+0020 or U+007F and names it in four hex digits, so
        // a tab is given as "U+0009".
        for (const QChar ch : text) {
            if (ch.unicode() < 0x20 || ch.unicode() == 0x7F) {
                problem(line, column, QStringLiteral("the %1 holds a control character (U+%2)")
                                          .arg(QLatin1String(what))
                                          .arg(ch.unicode(), 4, 16, QLatin1Char('0')));
                return false;
            }
        }
        return true;
    };
    // The CSV reader's own problems come first in the list.
    for (const CsvProblem &p : table.problems)
        problem(p.line, p.column, p.text);

    source.systemId = options.systemId;
    // The system ID is kept even when its length is wrong; only a problem is recorded.
    if (options.systemId.isEmpty() || options.systemId.size() > 3)
        problem(0, 0, QStringLiteral("the system ID must have one to three characters"));
    // Rows above the header's line are titles; the rows kept are indexed
    // as before from the header on.
    const auto headerRow = std::find_if(table.rows.cbegin(), table.rows.cend(), [&](const std::vector<CsvCell> &row) {
        // Rows are matched by the line of their first cell, so the header is the first row on or
        // after `headerLine`.
        return row.front().line >= options.headerLine;
    });
    // One of the two early returns: there is no header to read columns from.
    if (headerRow == table.rows.cend()) {
        problem(0, 0, table.rows.empty() ? QStringLiteral("the table is empty")
                                         : QStringLiteral("the table has no line %1 for its header").arg(options.headerLine));
        return imported;
    }
    // The row found starts on a later line, so the line named as the header has no row of its own.
    if (options.headerLine > 1 && headerRow->front().line != options.headerLine) {
        problem(options.headerLine, 1, QStringLiteral("the header's line is empty"));
        return imported;
    }
    // From here on, index 0 is the header and index 1 may be the code row.
    const std::vector<std::vector<CsvCell>> rows(headerRow, table.rows.cend());
    // User symbols are lower-cased so they match parseValue's lowered key.
    QHash<QString, double> symbols = defaultSymbols();
    for (auto it = options.symbols.cbegin(); it != options.symbols.cend(); ++it)
        symbols.insert(it.key().toLower(), it.value());

    // The header: which column is what.
    const std::vector<CsvCell> &header = rows.front();
    // Column 0 holds the organism names, so the scan of headings starts at column 1.
    std::vector<ColumnKind> kinds(header.size(), ColumnKind::Test);
    int shortNameColumn = -1;
    int commentColumn = -1;
    int humanColumn = -1;
    int snomedColumn = -1;
    std::vector<int> testColumns;
    for (size_t c = 1; c < header.size(); ++c) {
        const QString heading = lowerTrimmed(header[c].text);
        // Headings are compared trimmed and lower-cased. A second column with the same special
        // heading is reported, and the later column is the one used.
        int *special = heading == QLatin1String("short name") ? &shortNameColumn
                       : heading == QLatin1String("comment")  ? &commentColumn
                       : heading == QLatin1String("human")    ? &humanColumn
                       : heading == QLatin1String("snomed")   ? &snomedColumn
                                                              : nullptr;
        if (special) {
            if (*special >= 0)
                problem(header[c].line, header[c].column, QStringLiteral("a second \"%1\" column").arg(heading));
            *special = int(c);
            kinds[c] = heading == QLatin1String("short name") ? ColumnKind::ShortName
                       : heading == QLatin1String("comment")  ? ColumnKind::Comment
                       : heading == QLatin1String("human")    ? ColumnKind::Human
                                                              : ColumnKind::Snomed;
            continue;
        }
        // A column without a heading is reported and becomes no test.
        if (header[c].text.trimmed().isEmpty()) {
            problem(header[c].line, header[c].column, QStringLiteral("a test column without a name"));
            continue;
        }
        // testColumns maps a test's index t to its CSV column; every per-test loop below goes
        // through it.
        testColumns.push_back(int(c));
    }
    const int testCount = int(testColumns.size());
    if (testCount == 0) {
        // Most often a title above the header.
        problem(header.front().line, 1,
                rows.size() > 1 ? QStringLiteral("no test columns: if this line is a title above the header, "
                                                 "--header-line gives the header's line")
                                : QStringLiteral("no test columns"));
    }
    if (testCount > MaxTestsInAll)
        problem(header.front().line, 1,
                QStringLiteral("%1 tests; at most %2 are supported").arg(testCount).arg(MaxTestsInAll));
    // The first `strip` tests go to source.tests and the rest to source.additional, so `strip`
    // must lie between 1 and the number of tests.
    if (options.strip < 1 || options.strip > testCount)
        problem(0, 0, QStringLiteral("--strip %1: the table has %2 test columns").arg(options.strip).arg(testCount));

    // The code row, when there is one.
    size_t firstOrganism = 1;
    std::vector<QString> codes(static_cast<size_t>(testCount));
    // A code row is recognised only directly below the header, by "code" in its first cell.
    if (rows.size() > 1 && lowerTrimmed(rows[1].front().text) == QLatin1String("code")) {
        firstOrganism = 2;
        const std::vector<CsvCell> &row = rows[1];
        QStringList seen;
        for (int t = 0; t < testCount; ++t) {
            const size_t c = size_t(testColumns[size_t(t)]);
            // A row too short for a column reads as an empty code, placed on the row's first line.
            const QString code = c < row.size() ? row[c].text.trimmed() : QString();
            const int line = c < row.size() ? row[c].line : row.front().line;
            if (!plain(code, "short code", line, int(c) + 1)) {
                // named already
            } else if (code.isEmpty() || code.size() > TestCodeChars || code.contains(QRegularExpression(QStringLiteral("\\s"))))
                problem(line, int(c) + 1,
                        QStringLiteral("the short code \"%1\" must have 1 to %2 characters and no blanks")
                            .arg(code)
                            .arg(TestCodeChars));
            else if (containsIgnoringCase(seen, code))
                problem(line, int(c) + 1, QStringLiteral("the short code \"%1\" is used twice").arg(code));
            // Even a faulty code is recorded, so that codes[t] stays aligned with testColumns.
            seen << code;
            codes[size_t(t)] = code;
        }
    } else {
        // `taken` grows with each code made, so every derived code differs from the ones before
        // it.
        QStringList taken;
        for (int t = 0; t < testCount; ++t) {
            codes[size_t(t)] = codeFromName(header[size_t(testColumns[size_t(t)])].text, taken);
            taken << codes[size_t(t)];
        }
    }

    // The tests.
    QStringList testNames;
    // A faulty name is still added to testNames, so testNames.value(t) names the test in later
    // messages.
    for (int t = 0; t < testCount; ++t) {
        const CsvCell &cell = header[size_t(testColumns[size_t(t)])];
        QString name = cell.text.simplified();
        plain(name, "test name", cell.line, cell.column);
        makeStorable(name, "test", cell.line, cell.column);
        makeShortEnough(name, false, TestNameChars, testNames, cell.line, cell.column);
        testNames << name;
        // Test order follows the header; the first `strip` tests fill source.tests and the others
        // source.additional.
        DataSetSource::Test test{codes[size_t(t)], name};
        (t < options.strip ? source.tests : source.additional).push_back(test);
    }

    // The organisms.
    QStringList organismNames;
    for (size_t r = firstOrganism; r < rows.size(); ++r) {
        const std::vector<CsvCell> &row = rows[r];
        const CsvCell &first = row.front();
        // A missing cell, or a special column that is absent (-1), reads as empty. So a table
        // without a "human" column marks every organism as human.
        auto cellAt = [&](int column) -> QString {
            return column >= 0 && size_t(column) < row.size() ? row[size_t(column)].text : QString();
        };
        // Turns a 0-based column index into the 1-based number used in messages.
        auto columnOf = [&](int column) { return column + 1; };
        // Only the first non-empty cell beyond the header's last column is reported for each row.
        if (row.size() > header.size()) {
            for (size_t c = header.size(); c < row.size(); ++c) {
                if (!row[c].text.trimmed().isEmpty()) {
                    problem(row[c].line, row[c].column, QStringLiteral("a value beyond the last column of the header"));
                    break;
                }
            }
        }
        // A comment of its own (one no organism uses, as export-table
        // writes it): only its number is taken.
        if (lowerTrimmed(first.text) == QLatin1String("comment") && commentColumn >= 0) {
            bool valuesToo = false;
            // Any non-empty cell outside the comment column makes the row an ordinary organism
            // that happens to be called "comment".
            for (size_t c = 1; c < row.size(); ++c)
                valuesToo = valuesToo || (int(c) != commentColumn && !row[c].text.trimmed().isEmpty());
            const QString comment = cellAt(commentColumn).simplified();
            // A stand-alone comment row is never read as an organism. Its text is added once, and
            // an identical text already listed keeps its number.
            if (!valuesToo && !comment.isEmpty()) {
                if (comment.size() > CommentChars)
                    problem(first.line, columnOf(commentColumn),
                            QStringLiteral("the comment is %1 characters long; %2 fit").arg(comment.size()).arg(CommentChars));
                else if (!storable(comment))
                    problem(first.line, columnOf(commentColumn),
                            QStringLiteral("the comment has characters outside Western European text"));
                else if (!source.comments.contains(comment))
                    source.comments << comment;
                continue;
            }
        }
        DataSetSource::Organism organism;
        organism.line = first.line;
        QString name = first.text.simplified();
        // A row without a name is reported and skipped, so it gives no organism.
        if (name.isEmpty()) {
            problem(first.line, 1, QStringLiteral("a row without an organism name"));
            continue;
        }
        QString shortName = cellAt(shortNameColumn).simplified();
        plain(name, "organism name", first.line, 1);
        plain(shortName, "short name", first.line, columnOf(shortNameColumn));
        // The name the data files will hold must be Western European text.
        QString &stored = shortName.isEmpty() ? name : shortName;
        makeStorable(stored, "organism", first.line, shortName.isEmpty() ? 1 : columnOf(shortNameColumn));
        if (!shortName.isEmpty()) {
            // A short name that is too long is reported but never abbreviated; only a long name
            // without a short name is.
            if (shortName.size() > OrganismNameShown)
                problem(first.line, columnOf(shortNameColumn),
                        QStringLiteral("the short name \"%1\" is %2 characters long; %3 fit")
                            .arg(shortName)
                            .arg(shortName.size())
                            .arg(OrganismNameShown));
            name = shortName;
        } else {
            makeShortEnough(name, true, OrganismNameShown, organismNames, first.line, first.column);
        }
        // A repeated name, compared without case, is reported but the organism is still imported.
        if (containsIgnoringCase(organismNames, name))
            problem(first.line, 1, QStringLiteral("the organism \"%1\" is in the table twice").arg(name));
        organismNames << name;
        organism.name = name;

        QString comment = cellAt(commentColumn).simplified();
        plain(comment, "comment", first.line, columnOf(commentColumn));
        // An empty comment can always be stored. With --abbreviate a comment is rewritten in Latin
        // letters; without it, the problem is reported.
        if (!storable(comment)) {
            if (options.abbreviate)
                comment = westernForm(comment);
            else
                problem(first.line, columnOf(commentColumn),
                        QStringLiteral("the comment has characters outside Western European text (--abbreviate "
                                       "writes them as Latin letters)"));
        }
        if (!comment.isEmpty()) {
            if (comment.size() > CommentChars)
                problem(first.line, columnOf(commentColumn),
                        QStringLiteral("the comment is %1 characters long; %2 fit").arg(comment.size()).arg(CommentChars));
            // Identical comments share one number. Numbers start at 1 in the order the comments
            // are first seen; for example, with "x" and "y" already listed, "y" gets 2. An
            // over-long comment is reported but still numbered.
            int number = int(source.comments.indexOf(comment)) + 1;
            if (number == 0) {
                source.comments << comment;
                number = int(source.comments.size());
            }
            organism.commentNumber = number;
        }

        // An empty cell, "yes" or "y" means human, and "no" or "n" means not. Any other text is
        // reported, and organism.human is left unchanged.
        const QString human = lowerTrimmed(cellAt(humanColumn));
        if (human.isEmpty() || human == QLatin1String("yes") || human == QLatin1String("y"))
            organism.human = true;
        else if (human == QLatin1String("no") || human == QLatin1String("n"))
            organism.human = false;
        else
            problem(first.line, columnOf(humanColumn),
                    QStringLiteral("\"human\" must be yes or no, not \"%1\"").arg(cellAt(humanColumn).trimmed()));

        // One value per test, in testColumns order, so `thousandths` lines up with source.tests
        // followed by source.additional.
        for (int t = 0; t < testCount; ++t) {
            const int column = testColumns[size_t(t)];
            double percent = -1;
            bool markDropped = false;
            // An unreadable cell is reported, with wording chosen by looksFootnoted, and then
            // treated as no data.
            if (!parseValue(cellAt(column), symbols, options.footnotes, &percent, &markDropped)) {
                problem(first.line, columnOf(column),
                        looksFootnoted(cellAt(column))
                            ? QStringLiteral("\"%1\" (%2) is a percentage with a footnote mark: --footnotes drops "
                                             "such marks")
                                  .arg(cellAt(column).trimmed(), testNames.value(t))
                            : QStringLiteral("\"%1\" (%2) is not a percentage, a symbol or ND")
                                  .arg(cellAt(column).trimmed(), testNames.value(t)));
                percent = -1;
            }
            // Each dropped mark is listed with the value read; for example "98a" is read as 980
            // and shown as "98".
            if (markDropped)
                imported.marksDropped << QStringLiteral("%1:%2: \"%3\" read as %4")
                                             .arg(first.line)
                                             .arg(columnOf(column))
                                             .arg(cellAt(column).trimmed(), percentText(int(std::lround(percent * 10.0))));
            // A value is clamped to clampLow..clampHigh and then multiplied by ten. No data
            // becomes 500 for a test in the strip, while an additional test keeps -1.
            int thousandths = -1;
            if (percent >= 0)
                thousandths = int(std::lround(std::clamp(percent, options.clampLow, options.clampHigh) * 10.0));
            else if (t < options.strip)
                thousandths = 500;
            organism.thousandths.push_back(thousandths);
        }
        // A concept id is checked by snomedConceptProblem; a faulty one is reported with the
        // organism's name but kept.
        organism.snomed = cellAt(snomedColumn).trimmed();
        if (!organism.snomed.isEmpty()) {
            if (const QString wrong = organismcodes::snomedConceptProblem(organism.snomed); !wrong.isEmpty())
                problem(first.line, columnOf(snomedColumn), QStringLiteral("%1 (%2)").arg(wrong, name));
        }
        source.organisms.push_back(organism);
    }
    if (source.organisms.empty())
        problem(0, 0, QStringLiteral("no organisms"));
    if (source.organisms.size() > size_t(MaxOrganisms))
        problem(0, 0, QStringLiteral("%1 organisms; at most %2 are supported").arg(source.organisms.size()).arg(MaxOrganisms));

    // The codes too must be Western European text (names and comments are
    // seen to above).
    for (const auto *list : {&source.tests, &source.additional}) {
        for (const auto &test : *list) {
            // Codes are checked last and reported against the header line, column 1.
            if (!storable(test.code))
                problem(header.front().line, 1,
                        QStringLiteral("the short code \"%1\" has characters outside Western European text").arg(test.code));
        }
    }
    return imported;
}

QString exportTable(const DataSetSource &source, QChar delimiter)
{
    // Each cell is quoted by csvCell for the delimiter, and each row ends in CR LF.
    auto row = [&](const QStringList &cells) {
        QStringList quoted;
        for (const QString &cell : cells)
            quoted << csvCell(cell, delimiter);
        return quoted.join(delimiter) + QStringLiteral("\r\n");
    };
    // The header and code rows stay aligned: test names match their codes, and the comment, human
    // and snomed columns get blank codes.
    QStringList header{QStringLiteral("organism")};
    QStringList codes{QStringLiteral("code")};
    for (const auto *list : {&source.tests, &source.additional}) {
        for (const auto &test : *list) {
            header << test.name;
            codes << test.code;
        }
    }
    header << QStringLiteral("comment") << QStringLiteral("human");
    codes << QString() << QString();
    const bool coded = hasSnomedCodes(source);
    if (coded) {
        header << QStringLiteral("snomed");
        codes << QString();
    }
    QString text = row(header) + row(codes);
    // A comment no organism uses would be lost: then every comment gets a
    // "comment" row, in number order, so that reading the table back gives
    // each its number again.
    std::vector<bool> used(size_t(source.comments.size()), false);
    for (const auto &organism : source.organisms) {
        // Only numbers from 1 to the number of comments mark a comment as used.
        if (organism.commentNumber >= 1 && organism.commentNumber <= source.comments.size())
            used[size_t(organism.commentNumber - 1)] = true;
    }
    // One unused comment is enough to write every comment, so that the numbers come back in order
    // on import.
    if (std::find(used.cbegin(), used.cend(), false) != used.cend()) {
        // Blank cells for every test put the comment text in the "comment" column. Its other cells
        // stay empty, so importTable reads the row as a comment row.
        const size_t blanks = source.tests.size() + source.additional.size();
        for (const QString &comment : source.comments) {
            QStringList cells{QStringLiteral("comment")};
            for (size_t i = 0; i < blanks; ++i)
                cells << QString();
            cells << comment << QString();
            text += row(cells);
        }
    }
    // Beside a semicolon the decimal sign is a comma, as the spreadsheets
    // of those locales write and read numbers.
    const bool decimalComma = delimiter == QLatin1Char(';');
    for (const auto &organism : source.organisms) {
        QStringList cells{organism.name};
        for (const int value : organism.thousandths)
            cells << (decimalComma ? percentText(value).replace(QLatin1Char('.'), QLatin1Char(',')) : percentText(value));
        // QStringList::value gives an empty string for an index out of range, so an organism with
        // no comment (number 0) gets an empty cell.
        cells << source.comments.value(organism.commentNumber - 1)
              << (organism.human ? QStringLiteral("yes") : QStringLiteral("no"));
        if (coded)
            cells << organism.snomed;
        text += row(cells);
    }
    return text;
}

QString exportSource(const DataSetSource &source, const QString &title)
{
    QString text;
    if (!title.isEmpty())
        text += QStringLiteral("# %1\n").arg(title);
    text += QStringLiteral("# Percent of strains positive; \"-\" marks an additional test without data.\n\n");
    text += QStringLiteral("[system]\nid = %1\n\n[tests]\n").arg(source.systemId);
    // A field width of -6 left-aligns the code in six columns, so the names line up.
    for (const auto &test : source.tests)
        text += QStringLiteral("%1 %2\n").arg(test.code, -6).arg(test.name);
    text += QStringLiteral("\n[additional]\n");
    for (const auto &test : source.additional)
        text += QStringLiteral("%1 %2\n").arg(test.code, -6).arg(test.name);
    text += QStringLiteral("\n[comments]\n");
    for (int i = 0; i < source.comments.size(); ++i)
        text += QStringLiteral("%1 %2\n").arg(i + 1, -3).arg(source.comments[i]);
    text += QStringLiteral("\n[organisms]\n");
    auto codes = [](const std::vector<DataSetSource::Test> &tests) {
        QStringList list;
        for (const auto &test : tests)
            list << test.code;
        return list.join(QLatin1Char(' '));
    };
    const bool coded = hasSnomedCodes(source);
    // The organisms' header line lists the strip codes and then the additional codes, in the order
    // their values follow.
    text += QStringLiteral("name | comment | human | %1 | %2%3\n")
                .arg(codes(source.tests), codes(source.additional), coded ? QStringLiteral(" | snomed") : QString());
    for (const auto &organism : source.organisms) {
        QStringList strip;
        QStringList extra;
        // The first tests.size() values go to the strip and the rest to the additional group; no
        // data is written "-" here rather than "ND".
        for (size_t t = 0; t < organism.thousandths.size(); ++t) {
            const int value = organism.thousandths[t];
            (t < source.tests.size() ? strip : extra) << (value < 0 ? QStringLiteral("-") : percentText(value));
        }
        text += QStringLiteral("%1 | %2 | %3 | %4 | %5\n")
                    .arg(organism.name)
                    .arg(organism.commentNumber)
                    .arg(organism.human ? QStringLiteral("yes") : QStringLiteral("no"), strip.join(QLatin1Char(' ')),
                         extra.join(QLatin1Char(' ')));
        // The concept id is inserted before the line's final newline, so it becomes the last
        // field.
        if (coded)
            text.insert(text.size() - 1, QStringLiteral(" | ") + organism.snomed);
    }
    return text;
}

} // namespace percenttable
