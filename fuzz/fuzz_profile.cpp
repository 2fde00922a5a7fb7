// The configuration reader on any bytes: no crash, and the System menu and
// SystemTable it builds always fit the program's tables.

#include "fuzzcommon.h"

#include "engine/config/profilefile.h"
#include "engine/config/systemconfig.h"
#include "engine/shared/textdecode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const ProfileFile profile = ProfileFile::fromText(decodeUtf8OrCp1252(bytes));
    const SystemConfig config = readSystemConfig(profile);

    FUZZ_CHECK(config.systems.size() <= size_t(SystemConfig::MaxSystems));
    for (const SystemRow &row : config.systems) {
        FUZZ_CHECK(!row.id.isEmpty() && row.id.size() <= 3);
        FUZZ_CHECK(isSafeSystemId(row.id));
        FUZZ_CHECK(row.numTests >= 0 && row.numTests <= SystemConfig::MaxTests);
        FUZZ_CHECK(row.numDigits == digitsForTests(row.numTests));
        FUZZ_CHECK(row.maxNulls >= 0);
        FUZZ_CHECK(row.title.size() <= SystemConfig::MaxTitleLength);
    }
    int previousLevel = 0;
    for (size_t i = 0; i < config.menu.size(); ++i) {
        const MenuEntry &entry = config.menu[i];
        FUZZ_CHECK(entry.level >= 1 && entry.level <= SystemConfig::MaxLevel);
        FUZZ_CHECK(entry.level <= previousLevel + 1);
        FUZZ_CHECK(entry.parent < int(i));
        if (entry.parent >= 0)
            FUZZ_CHECK(config.menu[size_t(entry.parent)].level == entry.level - 1);
        else
            FUZZ_CHECK(entry.level == 1);
        FUZZ_CHECK(entry.systemTag == 0 || config.system(entry.systemTag) != nullptr);
        previousLevel = entry.level;
    }
    const int startup = config.startupEntry();
    FUZZ_CHECK(startup == -1 || (startup >= 0 && startup < int(config.menu.size())));
    return 0;
}
