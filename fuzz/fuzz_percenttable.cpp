// The percent-table reader behind corvale-tool import, on any bytes: a
// chart is either refused with every problem named (line and text), or it
// imports, compiles, and gives data files that check accepts without a
// fault, as the System entry import prints them.
//
// Input: one byte for the strip's test count, one for the options (bit 0
// abbreviate, bits 1-3 MaxNulls, bit 4 footnotes, bits 5-6 the header's
// line less one), then the table as a spreadsheet saved it.

#include "fuzzcommon.h"

#include "engine/shared/csvtable.h"
#include "engine/systemdata/datafiles.h"
#include "engine/systemdata/datasetcheck.h"
#include "engine/systemdata/datasetsource.h"
#include "engine/systemdata/organismcodes.h"
#include "engine/systemdata/percenttable.h"

#include <QDir>
#include <QFile>

namespace {

void writeFile(const QString &name, const QByteArray &bytes)
{
    QFile file(QDir(fuzzWorkDir()).filePath(name));
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(bytes) == bytes.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    percenttable::Options options;
    options.systemId = QStringLiteral("FZ");
    options.strip = data[0] % 64;
    options.abbreviate = (data[1] & 1) != 0;
    const int maxNulls = (data[1] >> 1) & 7;
    options.footnotes = (data[1] & 0x10) != 0;
    options.headerLine = 1 + ((data[1] >> 5) & 3);
    const QByteArray bytes(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));

    const percenttable::Imported imported = percenttable::importTable(readCsvTable(bytes), options);
    for (const percenttable::Problem &problem : imported.problems)
        FUZZ_CHECK(problem.line >= 0 && problem.column >= 0 && !problem.text.isEmpty());
    if (!imported.ok())
        return 0;
    FUZZ_CHECK(imported.source.systemId == options.systemId);
    FUZZ_CHECK(int(imported.source.tests.size()) == options.strip);

    CompiledFiles files;
    std::vector<SourceProblem> problems;
    FUZZ_CHECK(compileDataSet(imported.source, &files, &problems));

    const QString id = imported.source.systemId;
    writeFile(datafiles::testsFileName(id), files.tests);
    writeFile(datafiles::organismsFileName(id), files.organisms);
    writeFile(datafiles::commentsFileName(id), files.comments);
    writeFile(datafiles::probabilitiesFileName(id), files.probabilities);
    QFile::remove(QDir(fuzzWorkDir()).filePath(organismcodes::codesFileName(id)));
    if (!files.codes.isEmpty())
        writeFile(organismcodes::codesFileName(id), files.codes);
    writeFile(QStringLiteral("crvle.ini"),
              QStringLiteral("[Captions]\nSpecDetailsTitle=Details\nAccNumCaption=Lab No\nSpecTypeCaption=Specimen\n"
                             "SourceCaption=Source\n[MenuItem1]\nLevel=1\nMenuText=&Other\n[MenuItem2]\nLevel=1\n"
                             "MenuText=&Imported\n[MenuItem3]\nLevel=2\nMenuText=FZ - chart\nSystem=FZ\n"
                             "NumTests=%1\nMaxNulls=%2\nTitleText=chart\n")
                  .arg(imported.source.tests.size())
                  .arg(maxNulls)
                  .toLatin1());
    const QStringList faults = checkDataDirectory(fuzzWorkDir());
    if (!faults.isEmpty()) {
        for (const QString &fault : faults)
            std::fprintf(stderr, "check: %s\n", qPrintable(fault));
    }
    FUZZ_CHECK(faults.isEmpty());
    return 0;
}
