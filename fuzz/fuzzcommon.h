#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QDir>
#include <QString>
#include <QTemporaryDir>

// A property that must hold for every input; a broken one stops the fuzzer
// (and fails the corpus replay) like a crash.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "property broken: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

// A folder for the files a target writes; /dev/shm keeps them in memory
// where it exists.
inline QString fuzzWorkDir()
{
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/corvale-fuzz-XXXXXX")
                                                                       : QString());
    return dir.path();
}
