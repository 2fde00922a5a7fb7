#pragma once

#include "engine/systemdata/datasetsource.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

// The SNOMED CT concept each organism of a system stands for, as the data
// set gives it. The four data files have no room for it, so it has a file
// of its own beside them, CodesID.cvw: UTF-8 text, a line per coded
// organism, the concept id, a TAB and the organism's name as the data files
// hold it; "#" starts a remark line. Exports find a record's code by its
// system and organism name; an organism without a line has no code, and
// none is ever made up.
namespace organismcodes {

QString codesFileName(const QString &systemId);

// The Verhoeff check SNOMED CT identifiers end in: true when the last
// digit checks the ones before it.
bool verhoeffValid(const QString &digits);
// The check digit for `digits` (without one); -1 when they are not digits.
int verhoeffCheckDigit(const QString &digits);

// Empty when `text` is a SNOMED CT concept id (6 to 18 digits, no leading
// zero, the partition of a concept, the right check digit); otherwise what
// is wrong with it, naming the id.
QString snomedConceptProblem(const QString &text);

// The codes file for a source; empty when no organism has a code.
QByteArray codesFileBytes(const DataSetSource &source);

struct Line
{
    int line = 0;
    QString snomed;
    QString organism;
};

struct CodesRead
{
    bool exists = false;
    std::vector<Line> lines;
    // "CodesQ7R.cvw: line 3: ..." for each line that cannot be used.
    QStringList problems;
};
CodesRead readCodesFile(const QString &directory, const QString &systemId);

// Organism name -> concept id for each system, read once per system from a
// data folder. Lines with a fault give no code.
class CodeBook
{
public:
    CodeBook() = default;
    explicit CodeBook(const QString &directory) : m_directory(directory) {}
    bool isEmpty() const { return m_directory.isEmpty(); }
    // The concept id of `organism` in system `systemId`; empty for none.
    QString snomedOf(const QString &systemId, const QString &organism);

private:
    QString m_directory;
    QHash<QString, QHash<QString, QString>> m_systems;
};

} // namespace organismcodes
