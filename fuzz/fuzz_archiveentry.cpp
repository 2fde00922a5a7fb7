// An archive entry as Recall and Print read it back (the texts of its
// columns, here as the JSON the local queue keeps them in; a database
// anyone with access can edit): refused with a reason, or read; one whose
// hash fails is never recalled or printed. The same texts with their hash
// made again (an editor who knows the form) give a recall or a report
// that is sound, or are refused with a reason; an entry written and read
// again is the same entry.

#include "fuzzcommon.h"

#include "engine/archive/archiveentry.h"
#include "engine/archive/identificationentry.h"
#include "engine/config/systemconfig.h"
#include "engine/report/reportjson.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

void checkUse(const archive::Entry &entry)
{
    QString error;
    const std::optional<archive::RecallData> recall = archive::recallDataOf(entry, &error);
    FUZZ_CHECK(recall || !error.isEmpty());
    if (recall)
        FUZZ_CHECK(!entry.altered && recall->notesLines.size() == 4);
    error.clear();
    const std::optional<report::Input> input = archive::reprintInputOf(entry, &error);
    FUZZ_CHECK(input || !error.isEmpty());
    if (input) {
        FUZZ_CHECK(!entry.altered);
        FUZZ_CHECK(input->numTests >= 0 && input->numTests <= SystemConfig::MaxTests);
        FUZZ_CHECK(input->tests.size() <= size_t(input->numTests));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    const std::optional<archive::Entry> entry = archive::fromJson(bytes, &error);
    if (!entry) {
        FUZZ_CHECK(!error.isEmpty());
        return 0;
    }
    // The texts as stored.
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    QStringList texts;
    for (int i = 0; i < archive::ContentTextCount; ++i)
        texts << object.value(QLatin1String(archive::contentColumnNames()[i])).toString();
    FUZZ_CHECK(entry->hash == object.value(QLatin1String("entry_hash")).toString());
    if (!entry->hash.isEmpty())
        FUZZ_CHECK(entry->altered == (archive::entryHash(texts) != entry->hash));
    checkUse(*entry);

    const std::optional<archive::Entry> rehashed = archive::entryFromContent(texts, archive::entryHash(texts));
    FUZZ_CHECK(rehashed && !rehashed->altered);
    checkUse(*rehashed);

    const std::optional<archive::Entry> again = archive::fromJson(archive::toJson(*entry), &error);
    FUZZ_CHECK(again && archive::contentTexts(*again) == archive::contentTexts(*entry));
    return 0;
}
