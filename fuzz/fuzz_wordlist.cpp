// The word-list reader on any bytes: no crash, and a list that is written
// and read again gives the same entries.

#include "fuzzcommon.h"

#include "engine/details/wordlist.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const WordList first = WordList::fromBytes(bytes, QLocale::c());
    const QByteArray written = first.toBytes();
    const WordList second = WordList::fromBytes(written, QLocale::c());
    FUZZ_CHECK(second.texts() == first.texts());
    FUZZ_CHECK(second.toBytes() == written);
    return 0;
}
