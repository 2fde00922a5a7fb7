#include "engine/systemdata/datasetsource.h"

#include "engine/systemdata/datafiles.h"
#include "engine/systemdata/organismcodes.h"
#include "engine/shared/cp1252.h"

#include <QRegularExpression>

#include <cmath>

using namespace datafiles;

namespace {

enum class Section { None, System, Tests, Additional, Comments, Organisms };

QString stripRemark(const QString &line)
{
    const int hash = int(line.indexOf(QLatin1Char('#')));
    return (hash < 0 ? line : line.left(hash)).trimmed();
}

// Splits "CODE   rest of the line" at the first run of blanks.
bool splitFirstWord(const QString &line, QString *first, QString *rest)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QRegularExpressionMatch match = blanks.match(line);
    if (!match.hasMatch())
        return false;
    *first = line.left(match.capturedStart());
    *rest = line.mid(match.capturedEnd()).trimmed();
    return !first->isEmpty() && !rest->isEmpty();
}

// "87", "87.5", "0.1" -> thousandths; "-" -> -1; false when not a percentage.
bool parsePercent(const QString &text, int *thousandths)
{
    if (text == QLatin1String("-")) {
        *thousandths = -1;
        return true;
    }
    static const QRegularExpression form(QStringLiteral("^\\d{1,3}(\\.\\d)?$"));
    if (!form.match(text).hasMatch())
        return false;
    const double value = text.toDouble();
    if (value > 100.0)
        return false;
    *thousandths = int(std::lround(value * 10.0));
    return true;
}

QStringList splitValues(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.split(blanks, Qt::SkipEmptyParts);
}

} // namespace

ParsedSource parseDataSetSource(const QString &text)
{
    ParsedSource parsed;
    DataSetSource &source = parsed.source;
    auto problem = [&](int line, const QString &message) { parsed.problems.push_back({line, message}); };

    Section section = Section::None;
    bool haveHeader = false;
    bool haveCodes = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNumber = i + 1;
        const QString line = stripRemark(lines.at(i));
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = line.mid(1, line.size() - 2).trimmed().toLower();
            if (name == QLatin1String("system"))
                section = Section::System;
            else if (name == QLatin1String("tests"))
                section = Section::Tests;
            else if (name == QLatin1String("additional"))
                section = Section::Additional;
            else if (name == QLatin1String("comments"))
                section = Section::Comments;
            else if (name == QLatin1String("organisms"))
                section = Section::Organisms;
            else
                problem(lineNumber, QStringLiteral("Unknown section [%1].").arg(name));
            continue;
        }
        switch (section) {
        case Section::None:
            problem(lineNumber, QStringLiteral("Text before the first section."));
            break;
        case Section::System: {
            const int equals = int(line.indexOf(QLatin1Char('=')));
            const QString key = line.left(equals).trimmed().toLower();
            const QString value = line.mid(equals + 1).trimmed();
            if (equals < 0 || key != QLatin1String("id"))
                problem(lineNumber, QStringLiteral("Expected \"id = XXX\"."));
            else
                source.systemId = value;
            break;
        }
        case Section::Tests:
        case Section::Additional: {
            DataSetSource::Test test;
            if (!splitFirstWord(line, &test.code, &test.name)) {
                problem(lineNumber, QStringLiteral("Expected a short code and a test name."));
                break;
            }
            if (test.code.size() > TestCodeChars)
                problem(lineNumber, QStringLiteral("The short code \"%1\" is longer than %2 characters.")
                                        .arg(test.code)
                                        .arg(TestCodeChars));
            if (test.name.size() > TestNameChars)
                problem(lineNumber, QStringLiteral("The test name \"%1\" is longer than %2 characters.")
                                        .arg(test.name)
                                        .arg(TestNameChars));
            (section == Section::Tests ? source.tests : source.additional).push_back(test);
            break;
        }
        case Section::Comments: {
            QString number;
            QString commentText;
            if (!splitFirstWord(line, &number, &commentText)) {
                problem(lineNumber, QStringLiteral("Expected a comment number and its text."));
                break;
            }
            if (number.toInt() != source.comments.size() + 1) {
                problem(lineNumber, QStringLiteral("Comment number %1 out of order; expected %2.")
                                        .arg(number)
                                        .arg(source.comments.size() + 1));
            }
            if (commentText.size() > CommentChars)
                problem(lineNumber, QStringLiteral("The comment is %1 characters long; at most %2 fit.")
                                        .arg(commentText.size())
                                        .arg(CommentChars));
            source.comments.append(commentText);
            break;
        }
        case Section::Organisms: {
            const QStringList parts = line.split(QLatin1Char('|'));
            const int expectedParts = haveCodes ? 6 : 5;
            if (parts.size() != expectedParts && !(!haveHeader && parts.size() == 6)) {
                problem(lineNumber, haveCodes ? QStringLiteral("Expected six parts separated by \"|\": name, comment, "
                                                               "human, strip values, additional values, snomed.")
                                              : QStringLiteral("Expected five parts separated by \"|\": name, "
                                                               "comment, human, strip values, additional values."));
                break;
            }
            if (!haveHeader) {
                // The header names the columns; its test codes must match the
                // [tests] and [additional] sections in order.
                haveHeader = true;
                if (parts.size() == 6) {
                    haveCodes = true;
                    if (parts.at(5).trimmed().toLower() != QLatin1String("snomed"))
                        problem(lineNumber, QStringLiteral("The header's sixth part must be \"snomed\"."));
                }
                QStringList expectedStrip;
                for (const auto &t : source.tests)
                    expectedStrip << t.code;
                QStringList expectedExtra;
                for (const auto &t : source.additional)
                    expectedExtra << t.code;
                if (splitValues(parts.at(3)) != expectedStrip)
                    problem(lineNumber, QStringLiteral("The header's strip test codes differ from [tests]."));
                if (splitValues(parts.at(4)) != expectedExtra)
                    problem(lineNumber,
                            QStringLiteral("The header's additional test codes differ from [additional]."));
                break;
            }
            DataSetSource::Organism organism;
            organism.line = lineNumber;
            organism.name = parts.at(0).trimmed();
            if (organism.name.isEmpty() || organism.name.size() > OrganismNameShown)
                problem(lineNumber, QStringLiteral("The organism name must have 1 to %1 characters.")
                                        .arg(OrganismNameShown));
            const QString comment = parts.at(1).trimmed();
            bool ok = false;
            organism.commentNumber = comment == QLatin1String("-") ? 0 : comment.toInt(&ok);
            if (comment != QLatin1String("-") && (!ok || organism.commentNumber < 0))
                problem(lineNumber, QStringLiteral("Bad comment number \"%1\".").arg(comment));
            const QString human = parts.at(2).trimmed().toLower();
            if (human == QLatin1String("yes"))
                organism.human = true;
            else if (human != QLatin1String("no"))
                problem(lineNumber, QStringLiteral("Human isolate must be \"yes\" or \"no\"."));
            const QStringList strip = splitValues(parts.at(3));
            const QStringList extra = splitValues(parts.at(4));
            if (strip.size() != int(source.tests.size()))
                problem(lineNumber, QStringLiteral("%1 strip values; the strip has %2 tests.")
                                        .arg(strip.size())
                                        .arg(source.tests.size()));
            if (extra.size() != int(source.additional.size()))
                problem(lineNumber, QStringLiteral("%1 additional values; there are %2 additional tests.")
                                        .arg(extra.size())
                                        .arg(source.additional.size()));
            for (int k = 0; k < strip.size() + extra.size(); ++k) {
                const bool isStrip = k < strip.size();
                const QString &value = isStrip ? strip.at(k) : extra.at(k - strip.size());
                int thousandths = 0;
                if (!parsePercent(value, &thousandths) || (isStrip && thousandths < 0)) {
                    problem(lineNumber, QStringLiteral("Bad percentage \"%1\" (strip values are 0 to 100; "
                                                       "additional values may also be \"-\").")
                                            .arg(value));
                }
                organism.thousandths.push_back(thousandths);
            }
            if (haveCodes) {
                organism.snomed = parts.at(5).trimmed();
                if (!organism.snomed.isEmpty()) {
                    if (const QString wrong = organismcodes::snomedConceptProblem(organism.snomed); !wrong.isEmpty())
                        problem(lineNumber, wrong + QLatin1Char('.'));
                }
            }
            source.organisms.push_back(organism);
            break;
        }
        }
    }

    if (source.systemId.isEmpty() || source.systemId.size() > 3)
        problem(0, QStringLiteral("The [system] section must give an id of one to three characters."));
    if (source.tests.size() + source.additional.size() > size_t(MaxTestsInAll))
        problem(0, QStringLiteral("%1 tests in all; at most %2 are supported.")
                       .arg(source.tests.size() + source.additional.size())
                       .arg(MaxTestsInAll));
    if (source.organisms.size() > size_t(MaxOrganisms))
        problem(0, QStringLiteral("%1 organisms; at most %2 are supported.")
                       .arg(source.organisms.size())
                       .arg(MaxOrganisms));
    if (source.organisms.empty())
        problem(0, QStringLiteral("No organisms."));
    for (const auto &organism : source.organisms) {
        if (organism.commentNumber > source.comments.size())
            problem(organism.line, QStringLiteral("Comment number %1; there are %2 comments.")
                                       .arg(organism.commentNumber)
                                       .arg(source.comments.size()));
    }
    return parsed;
}

bool compileDataSet(const DataSetSource &source, CompiledFiles *files,
                    std::vector<SourceProblem> *problems)
{
    auto encode = [&](const QString &text, QByteArray *out) {
        if (cp1252::encode(text, out))
            return true;
        problems->push_back({0, QStringLiteral("\"%1\" has characters outside Windows-1252.").arg(text)});
        return false;
    };
    const size_t before = problems->size();
    *files = CompiledFiles();
    QByteArray code;
    QByteArray name;

    int number = 0;
    for (const auto *list : {&source.tests, &source.additional}) {
        for (const auto &test : *list) {
            encode(test.code, &code);
            encode(test.name, &name);
            appendInt32(&files->tests, ++number);
            appendShortString(&files->tests, name, TestNameChars);
            appendShortString(&files->tests, code, TestCodeChars);
        }
    }
    number = 0;
    for (const auto &organism : source.organisms) {
        encode(organism.name, &name);
        appendInt32(&files->organisms, ++number);
        appendShortString(&files->organisms, name, OrganismNameChars);
        appendInt32(&files->organisms, organism.commentNumber);
        files->organisms.append(char(organism.human ? 1 : 0));
        files->organisms.append(QByteArray(3, '\0'));
        for (const int value : organism.thousandths)
            appendInt32(&files->probabilities, value);
    }
    number = 0;
    for (const QString &comment : source.comments) {
        encode(comment, &name);
        appendInt32(&files->comments, ++number);
        appendShortString(&files->comments, name, CommentChars);
    }
    files->codes = organismcodes::codesFileBytes(source);
    return problems->size() == before;
}
