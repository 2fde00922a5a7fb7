// The results-file reader on any bytes: no crash, and a file that loads
// and is saved loads again to the same records, byte for byte.

#include "fuzzcommon.h"

#include "results/resultsfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const resultsfile::Load first = resultsfile::parse(bytes);
    for (const ResultsRecord &record : first.records) {
        FUZZ_CHECK(record.line().size() <= resultsfile::MaxLineLength + ResultsFieldCount);
        FUZZ_CHECK(record.fields().size() == ResultsFieldCount);
    }
    const QByteArray saved = resultsfile::serialize(first.records);
    const resultsfile::Load second = resultsfile::parse(saved);
    FUZZ_CHECK(second.records.size() == first.records.size());
    for (size_t i = 0; i < first.records.size(); ++i) {
        FUZZ_CHECK(second.records[i].fields() == first.records[i].fields());
        FUZZ_CHECK(second.records[i].line() == first.records[i].line());
    }
    FUZZ_CHECK(resultsfile::serialize(second.records) == saved);
    return 0;
}
