#include "engine/systemdata/organismcodes.h"

#include "engine/config/systemconfig.h"
#include "engine/systemdata/datafiles.h"

#include <QDir>
#include <QFile>

namespace organismcodes {

namespace {

constexpr int kMultiply[10][10] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3, 4, 0, 6, 7, 8, 9, 5}, {2, 3, 4, 0, 1, 7, 8, 9, 5, 6},
    {3, 4, 0, 1, 2, 8, 9, 5, 6, 7}, {4, 0, 1, 2, 3, 9, 5, 6, 7, 8}, {5, 9, 8, 7, 6, 0, 4, 3, 2, 1},
    {6, 5, 9, 8, 7, 1, 0, 4, 3, 2}, {7, 6, 5, 9, 8, 2, 1, 0, 4, 3}, {8, 7, 6, 5, 9, 3, 2, 1, 0, 4},
    {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}};
constexpr int kPermute[8][10] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 5, 7, 6, 2, 8, 3, 0, 9, 4}, {5, 8, 0, 3, 7, 9, 6, 1, 4, 2},
    {8, 9, 1, 6, 0, 4, 3, 5, 2, 7}, {9, 4, 5, 3, 1, 2, 6, 8, 7, 0}, {4, 2, 8, 6, 5, 7, 3, 9, 0, 1},
    {2, 7, 9, 3, 8, 0, 6, 4, 1, 5}, {7, 0, 4, 6, 9, 1, 3, 2, 5, 8}};
constexpr int kInverse[10] = {0, 4, 3, 2, 1, 5, 6, 7, 8, 9};

bool allDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// The Verhoeff sum over the digits from the right, the first of them at
// position `offset`.
int verhoeffSum(const QString &digits, int offset)
{
    int check = 0;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        const int digit = digits.at(digits.size() - 1 - i).unicode() - '0';
        check = kMultiply[check][kPermute[(i + offset) % 8][digit]];
    }
    return check;
}

} // namespace

QString codesFileName(const QString &systemId)
{
    return QStringLiteral("Codes%1.cvw").arg(systemId);
}

bool verhoeffValid(const QString &digits)
{
    return allDigits(digits) && verhoeffSum(digits, 0) == 0;
}

int verhoeffCheckDigit(const QString &digits)
{
    return allDigits(digits) ? kInverse[verhoeffSum(digits, 1)] : -1;
}

QString snomedConceptProblem(const QString &text)
{
    const QString id = text.trimmed();
    if (!allDigits(id) || id.size() < 6 || id.size() > 18)
        return QStringLiteral("\"%1\" is not a SNOMED CT concept id (6 to 18 digits)").arg(text);
    if (id.startsWith(QLatin1Char('0')))
        return QStringLiteral("\"%1\" is not a SNOMED CT concept id (it begins with 0)").arg(text);
    // The two digits before the check digit say what the id names: 00 and
    // 10 a concept, others a description or a relationship.
    const QString partition = id.mid(id.size() - 3, 2);
    if (partition != QLatin1String("00") && partition != QLatin1String("10"))
        return QStringLiteral("\"%1\" is not a SNOMED CT concept id (its partition %2 is not a concept's)")
            .arg(id, partition);
    if (!verhoeffValid(id))
        return QStringLiteral("\"%1\" has a wrong check digit (the Verhoeff check gives %2, so it is mistyped)")
            .arg(id)
            .arg(verhoeffCheckDigit(id.chopped(1)));
    return QString();
}

QByteArray codesFileBytes(const DataSetSource &source)
{
    QString text;
    for (const auto &organism : source.organisms) {
        if (!organism.snomed.isEmpty())
            text += organism.snomed + QLatin1Char('\t') + organism.name + QLatin1Char('\n');
    }
    if (text.isEmpty())
        return QByteArray();
    return QStringLiteral("# SNOMED CT concept id, TAB, organism name (system %1)\n").arg(source.systemId).toUtf8()
           + text.toUtf8();
}

CodesRead readCodesFile(const QString &directory, const QString &systemId)
{
    CodesRead read;
    const QString name = codesFileName(systemId);
    QFile file(QDir(directory).filePath(name));
    if (!file.exists())
        return read;
    read.exists = true;
    if (!file.open(QIODevice::ReadOnly)) {
        read.problems << QStringLiteral("%1: %2.").arg(name, file.errorString());
        return read;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    QHash<QString, int> seen;
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(QLatin1Char('#')))
            continue;
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        auto problem = [&](const QString &text) {
            read.problems << QStringLiteral("%1: line %2: %3.").arg(name).arg(i + 1).arg(text);
        };
        if (tab < 0) {
            problem(QStringLiteral("expected a SNOMED CT concept id, a TAB and the organism's name"));
            continue;
        }
        const Line entry{i + 1, line.left(tab).trimmed(), line.mid(tab + 1).trimmed()};
        if (const QString wrong = snomedConceptProblem(entry.snomed); !wrong.isEmpty()) {
            problem(wrong);
            continue;
        }
        if (entry.organism.isEmpty()) {
            problem(QStringLiteral("no organism name after the TAB"));
            continue;
        }
        if (const int earlier = seen.value(entry.organism); earlier > 0) {
            problem(QStringLiteral("\"%1\" has a code on line %2 already").arg(entry.organism).arg(earlier));
            continue;
        }
        seen.insert(entry.organism, entry.line);
        read.lines.push_back(entry);
    }
    return read;
}

QString CodeBook::snomedOf(const QString &systemId, const QString &organism)
{
    if (m_directory.isEmpty() || organism.isEmpty())
        return QString();
    auto found = m_systems.constFind(systemId);
    if (found == m_systems.constEnd()) {
        QHash<QString, QString> codes;
        // The ID comes from a results file: only one that names a file in
        // the data folder is looked for.
        const QString id = systemId.trimmed();
        if (id.size() <= 3 && isSafeSystemId(id)) {
            for (const Line &line : readCodesFile(m_directory, systemIdOf(id)).lines)
                codes.insert(line.organism, line.snomed);
        }
        found = m_systems.insert(systemId, codes);
    }
    return found->value(organism.trimmed());
}

} // namespace organismcodes
