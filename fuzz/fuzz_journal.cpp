// The recovery journal's reader on any bytes (a journal and its copy of the
// file, cut or garbled by a crash or a full disk): it is refused with a
// reason, or it restores records that are all well-formed lines (saved and
// loaded again they are the same records and the same trailer), each one a
// line the journal or its copy holds.
//
// The input is the journal, then optionally a line "--base--" and the copy
// of the file beside it.

#include "fuzzcommon.h"

#include "engine/results/recoveryjournal.h"
#include "engine/results/resultsfile.h"

#include <QFile>
#include <QSet>

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString journalPath = QDir(fuzzWorkDir()).filePath(QStringLiteral("fuzz.journal"));
    const QByteArray separator("\n--base--\n");
    const qsizetype split = bytes.indexOf(separator);
    QFile::remove(RecoveryJournal::basePath(journalPath));
    FUZZ_CHECK(writeFile(journalPath, split < 0 ? bytes : bytes.left(split + 1)));
    if (split >= 0)
        FUZZ_CHECK(writeFile(RecoveryJournal::basePath(journalPath), bytes.mid(split + separator.size())));

    QString why;
    const std::optional<RecoveryJournal::Contents> contents = RecoveryJournal::read(journalPath, &why);
    if (!contents) {
        FUZZ_CHECK(!why.isEmpty());
        return 0;
    }
    // Every line the journal and its copy hold, whole.
    QSet<QByteArray> held;
    for (const ResultsRecord &record : contents->base)
        held << record.line();
    for (const RecoveryJournal::Change &change : contents->changes) {
        held << change.line;
        for (const QByteArray &line : change.lines)
            held << line;
    }
    QString stopped;
    const std::vector<ResultsRecord> records = RecoveryJournal::replay(*contents, &stopped);
    for (const ResultsRecord &record : records) {
        FUZZ_CHECK(record.fields().size() == ResultsFieldCount);
        FUZZ_CHECK(held.contains(record.line()));
    }
    const resultsfile::Load again = resultsfile::parse(resultsfile::serialize(records, contents->trailer));
    FUZZ_CHECK(again.records.size() == records.size());
    FUZZ_CHECK(again.trailer == contents->trailer);
    for (size_t i = 0; i < records.size(); ++i)
        FUZZ_CHECK(again.records[i].line() == records[i].line());
    const RecoveryJournal::Summary summary = RecoveryJournal::summarize(contents->base, records);
    FUZZ_CHECK(summary.added >= 0 && summary.removed >= 0);
    RecoveryJournal::pendingSave(*contents);
    return 0;
}
