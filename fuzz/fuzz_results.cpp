// The results-file reader on any bytes: no crash, every line kept whole,
// and a file that loads and is saved loads again to the same records and
// the same text after a Ctrl-Z, byte for byte. Its records exported: HL7
// without a line feed, FHIR that parses and holds no character the R4
// schema refuses, every record one identity of its own.

#include "fuzzcommon.h"

#include "engine/results/resultsexport.h"
#include "engine/results/resultsfile.h"

#include <QJsonDocument>
#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const resultsfile::Load first = resultsfile::parse(bytes);
    qsizetype kept = first.trailer.size();
    for (const ResultsRecord &record : first.records) {
        FUZZ_CHECK(record.fields().size() == ResultsFieldCount);
        FUZZ_CHECK(record.line().indexOf('\r') < 0);
        kept += record.line().size();
        for (int field = 0; field < ResultsFieldCount; ++field)
            FUZZ_CHECK(record.line().contains(record.fieldBytes(field)));
    }
    // Only line ends are not kept.
    FUZZ_CHECK(kept <= bytes.size());
    const QByteArray saved = resultsfile::serialize(first.records, first.trailer);
    const resultsfile::Load second = resultsfile::parse(saved);
    FUZZ_CHECK(second.records.size() == first.records.size());
    FUZZ_CHECK(second.trailer == first.trailer);
    for (size_t i = 0; i < first.records.size(); ++i) {
        FUZZ_CHECK(second.records[i].fields() == first.records[i].fields());
        FUZZ_CHECK(second.records[i].line() == first.records[i].line());
    }
    FUZZ_CHECK(resultsfile::serialize(second.records, second.trailer) == saved);

    resultsexport::Options options;
    options.today = QDate(2026, 12, 13);
    options.created = QDateTime(options.today, QTime(12, 0));
    options.format = resultsexport::Format::Hl7;
    FUZZ_CHECK(!resultsexport::exportRecords(first.records, options).data.contains('\n'));
    options.format = resultsexport::Format::Fhir;
    const resultsexport::Outcome fhir = resultsexport::exportRecords(first.records, options);
    QJsonParseError error;
    QJsonDocument::fromJson(fhir.data, &error);
    FUZZ_CHECK(error.error == QJsonParseError::NoError);
    const QString text = QString::fromUtf8(fhir.data);
    FUZZ_CHECK(resultsexport::fhirText(text, nullptr) == text);
    const std::vector<QString> identities = resultsexport::lineIdentities(first.records);
    FUZZ_CHECK(QSet<QString>(identities.begin(), identities.end()).size() == qsizetype(identities.size()));
    return 0;
}
