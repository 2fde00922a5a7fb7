// The recovery journal's reader on any bytes (a journal a crash or a full
// disk damaged): no crash, and what it reads replays without one.

#include "fuzzcommon.h"

#include "engine/results/recoveryjournal.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fuzz.journal"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    QString why;
    const std::optional<RecoveryJournal::Contents> contents = RecoveryJournal::read(path, &why);
    FUZZ_CHECK(contents || !why.isEmpty());
    if (contents) {
        QString problem;
        const std::vector<ResultsRecord> records = RecoveryJournal::replay(*contents, &problem);
        RecoveryJournal::summarize(contents->base, records);
        RecoveryJournal::pendingSave(*contents);
    }
    return 0;
}
