/*
 * Builds small data sets for tests and writes them out as files. source() generates numbered test
 * codes, and addOrganism() then appends organisms to it, so source() has to run first.
 * writeDataFiles() compiles the finished source and writes the four data files. The section
 * helpers return menu text, and each section ends with a blank line so that sections can be joined
 * one after another.
 */
#include "fixtures.h"

#include "engine/systemdata/datafiles.h"

#include <QDir>
#include <QFile>

#include <cmath>

namespace fixtures {

DataSetSource source(const QString &id, int tests, int extra)
{
    DataSetSource result;
    result.systemId = id;
    for (int i = 1; i <= tests; ++i)
        result.tests.push_back({QStringLiteral("T%1").arg(i), QStringLiteral("Test %1").arg(i)});
    for (int i = 1; i <= extra; ++i)
        result.additional.push_back({QStringLiteral("X%1").arg(i), QStringLiteral("Extra %1").arg(i)});
    return result;
}

void addOrganism(DataSetSource *source, const QString &name, const std::vector<double> &percents,
                 int commentNumber, bool human)
{
    DataSetSource::Organism organism;
    organism.name = name;
    organism.commentNumber = commentNumber;
    organism.human = human;
    for (const double percent : percents)
        organism.thousandths.push_back(percent < 0 ? -1 : int(std::lround(percent * 10.0)));
    source->organisms.push_back(organism);
}

bool writeText(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Gives false if the file cannot be opened or the write comes up short.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    // An unreadable file and an empty file both come back as an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeDataFiles(const QString &dir, const DataSetSource &source)
{
    CompiledFiles files;
    std::vector<SourceProblem> problems;
    // Compile problems are dropped, and nothing is written when compiling fails.
    if (!compileDataSet(source, &files, &problems))
        return false;
    const QDir d(dir);
    const QString &id = source.systemId;
    // Writing stops at the first failure, and files already written stay in `dir`.
    return writeText(d.filePath(datafiles::testsFileName(id)), files.tests)
           && writeText(d.filePath(datafiles::organismsFileName(id)), files.organisms)
           && writeText(d.filePath(datafiles::commentsFileName(id)), files.comments)
           && writeText(d.filePath(datafiles::probabilitiesFileName(id)), files.probabilities);
}

QString systemSection(int number, int level, const QString &caption, const QString &system,
                      int numTests, int maxNulls, const QString &title)
{
    // `caption` and `system` fill %3 and %4 in a single arg() call.
    return QStringLiteral("[MenuItem%1]\nLevel=%2\nMenuText=%3\nSystem=%4\nNumTests=%5\nMaxNulls=%6\n"
                          "TitleText=%7\n\n")
        .arg(number)
        .arg(level)
        .arg(caption, system)
        .arg(numTests)
        .arg(maxNulls)
        .arg(title);
}

QString plainSection(int number, int level, const QString &caption)
{
    return QStringLiteral("[MenuItem%1]\nLevel=%2\nMenuText=%3\n\n").arg(number).arg(level).arg(caption);
}

QString captionsSection()
{
    return QStringLiteral("[Captions]\nSpecDetailsTitle=Patient Details\nAccNumCaption=Lab Number\n"
                          "SpecTypeCaption=Sample Type\nSourceCaption=Ward\n\n");
}

} // namespace fixtures
