// The four data files of a system, as one input: no crash while loading,
// and a data set that loads without a fatal fault (as corvale-tool check
// would pass it) identifies any profile without fault.
//
// Input: one byte for the strip's test count, one for MaxNulls, then the
// tests, organisms, comments and probabilities files separated by the
// bytes FF FE FD FC.

#include "fuzzcommon.h"

#include "engine/identification/idsession.h"
#include "engine/systemdata/datafiles.h"
#include "engine/systemdata/systemdata.h"

#include <QDir>
#include <QFile>

namespace {

void writeFile(const QString &name, const QByteArray &bytes)
{
    QFile file(QDir(fuzzWorkDir()).filePath(name));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    SystemRow row;
    row.id = QStringLiteral("FZ1");
    row.numTests = data[0] % 56; // a little past the limit too
    row.numDigits = digitsForTests(row.numTests);
    row.maxNulls = data[1] % 8;
    const QByteArray rest(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    QList<QByteArray> files = rest.split('\xFF');
    // Rejoin pieces not followed by the rest of the separator.
    QList<QByteArray> parts;
    QByteArray current;
    for (int i = 0; i < files.size(); ++i) {
        current += files[i];
        if (i + 1 < files.size()) {
            if (files[i + 1].startsWith("\xFE\xFD\xFC")) {
                parts << current;
                current.clear();
                files[i + 1] = files[i + 1].mid(3);
            } else {
                current += '\xFF';
            }
        }
    }
    parts << current;
    while (parts.size() < 4)
        parts << QByteArray();
    writeFile(datafiles::testsFileName(row.id), parts[0]);
    writeFile(datafiles::organismsFileName(row.id), parts[1]);
    writeFile(datafiles::commentsFileName(row.id), parts[2]);
    writeFile(datafiles::probabilitiesFileName(row.id), parts[3]);

    SystemDataLoad load = loadSystemData(fuzzWorkDir(), row);
    if (!load.ok())
        return 0;
    FUZZ_CHECK(load.data.organismCount() <= datafiles::MaxOrganisms);
    FUZZ_CHECK(load.data.testCount() <= datafiles::MaxTestsInAll);
    FUZZ_CHECK(load.data.stripTestCount() == row.numTests);

    IdSession session(QLocale::c());
    session.setSystem(row, std::move(load.data));
    FUZZ_CHECK(session.entry().codeText() == session.entry().computedCode());
    // Every result on every test, both table choices on every column.
    const TestResult results[] = {TestResult::Positive, TestResult::Indeterminate, TestResult::Negative,
                                  TestResult::Positive};
    for (int i = 0; i < session.entry().rowCount() * 2; ++i) {
        session.typeResult(results[i % 4]);
        FUZZ_CHECK(session.entry().codeText() == session.entry().computedCode());
        FUZZ_CHECK(session.entry().indeterminateCount() <= row.maxNulls);
        FUZZ_CHECK(session.rankedCount() <= IdTable::OrganismColumns);
    }
    for (int column = 1; column <= IdTable::OrganismColumns; ++column) {
        session.toggleIncluded(column);
        session.choosePreferred(column);
    }
    FUZZ_CHECK(session.table().preferredColumn() <= session.rankedCount());
    return 0;
}
