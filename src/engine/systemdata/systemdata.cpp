/*
 * Reads the four files of one identification system (tests, organisms, comments and probabilities)
 * into SystemData, and collects every fault as a DataProblem instead of stopping at the first.
 * loadSystemData checks the system ID, then reads the tests, organisms and comments files, each
 * through readFile, which caps how many bytes are read and records open and read failures. The
 * probabilities file's expected size is the organism count times the test count, so it is read
 * only when neither the tests nor the organisms file had a fatal fault. Comment numbers are
 * checked only when the comments file loaded without a fatal fault. SystemDataLoad's ok, error and
 * warnings then sort the collected problems by their fatal flag.
 */
#include "engine/systemdata/systemdata.h"

#include "engine/shared/platform.h"
#include "engine/systemdata/datafiles.h"

#include <QDir>
#include <QFile>

#include <cerrno>

using namespace datafiles;

namespace {

// More comments than this is taken for a damaged file rather than read.
constexpr qint64 MaxComments = 65535;

// One file's content as read. bytes holds at most the caller's limit, while size is the whole
// file's size, so record counts come from size even when the file is larger than what was read.
// opened is false only when an open problem was recorded.
struct FileBytes
{
    QByteArray bytes;
    qint64 size = 0;
    bool opened = false;
};

// Reads at most `limit` bytes of the file; records problems for failures.
FileBytes readFile(const QString &directory, const QString &name, qint64 limit,
                   std::vector<DataProblem> *problems)
{
    FileBytes result;
    QFile file(QDir(directory).filePath(name));
    platform::clearLastError();
    // A directory is reported as an open failure, the same as a file that cannot be opened.
    // clearLastError just before means the platform error picked up here belongs to this attempt.
    if (QFileInfo(file.fileName()).isDir() || !file.open(QIODevice::ReadOnly)) {
        const FileError error = FileError::openFailure(file.fileName(), platform::lastError());
        DataProblem problem;
        problem.fileName = name;
        problem.fatal = true;
        problem.ioCode = error.code;
        problem.text = error.runtimeText();
        if (!error.detail.isEmpty())
            problem.text += QStringLiteral(": ") + error.detail;
        problem.text += QLatin1Char('.');
        problems->push_back(problem);
        return result;
    }
    result.opened = true;
    // Only min(limit, size) bytes are read, so an oversized file is never loaded whole; the
    // callers compare the full size against their maximums before they use the bytes.
    result.size = file.size();
    result.bytes = file.read(qMin(limit, result.size));
    // A read that returns fewer bytes than asked for is fatal and carries ReadBeyondEof as its I/O
    // code.
    if (result.bytes.size() < qMin(limit, result.size)) {
        problems->push_back({name, 0, QStringLiteral("Read error: ") + file.errorString(), true,
                             FileError::ReadBeyondEof});
    }
    return result;
}

void addPartialRecordProblem(const QString &name, qint64 size, int recordSize,
                             std::vector<DataProblem> *problems)
{
    // Trailing bytes that do not fill a record are fatal, and the problem points at the record
    // after the last whole one. Example: a 105-byte file of 10-byte records has rest 5 and is
    // reported at record 105 / 10 + 1 = 11.
    const qint64 rest = size % recordSize;
    if (rest == 0)
        return;
    problems->push_back({name, int(size / recordSize) + 1,
                         QStringLiteral("The file ends in a partial record of %1 bytes; records "
                                        "are %2 bytes long.")
                             .arg(rest)
                             .arg(recordSize),
                         true, FileError::ReadBeyondEof});
}

void checkLength(const ShortString &s, const QString &file, int record, const QString &what,
                 int capacity, std::vector<DataProblem> *problems)
{
    // Only a length byte that claims more than the field holds is reported, and only as a warning,
    // because readShortString still gives text for the field.
    if (!s.lengthTooLong)
        return;
    problems->push_back({file, record,
                         QStringLiteral("The %1's length byte says %2 characters; the field holds %3.")
                             .arg(what)
                             .arg(s.claimedLength)
                             .arg(capacity),
                         false});
}

// Blanks and control characters go from both ends, as the program has
// always trimmed names.
QString trimControl(const QString &text)
{
    // Every character at or below U+0020 counts as blank, so spaces, tabs and other control
    // characters go from both ends while inner ones stay. Text that is all blanks becomes empty.
    int start = 0;
    int end = int(text.size());
    while (start < end && text.at(start).unicode() <= 0x20)
        ++start;
    while (end > start && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(start, end - start);
}

bool hasControlCharacters(const QString &text)
{
    // Characters below U+0020 and DEL (U+007F) count, so a tab counts too.
    for (const QChar ch : text) {
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7F)
            return true;
    }
    return false;
}

// Test names and codes are shown as they are, in the grid, the tests
// against and the report. A length byte past the field is reported already.
void checkPrintable(const ShortString &s, const QString &file, int record, const QString &what,
                    std::vector<DataProblem> *problems)
{
    // A field whose length byte is too long is skipped here, so the same field never gets two
    // warnings.
    if (s.lengthTooLong || !hasControlCharacters(s.text))
        return;
    problems->push_back({file, record, QStringLiteral("The %1 holds control characters.").arg(what), false});
}

void readTests(const QString &directory, const SystemRow &system, SystemDataLoad *load)
{
    auto *problems = &load->problems;
    const QString name = testsFileName(system.id);
    // The byte limit allows one test record beyond MaxTestsInAll.
    const qint64 limit = qint64(MaxTestsInAll + 1) * TestRecordSize;
    const FileBytes file = readFile(directory, name, limit, problems);
    if (!file.opened)
        return;
    // The record count comes from the full file size, not from the bytes read, so the checks below
    // see a file's true length.
    const qint64 records = file.size / TestRecordSize;
    // A file with fewer records than the strip has tests is fatal, and no tests are loaded from
    // it.
    if (records < system.numTests) {
        problems->push_back({name, 0,
                             QStringLiteral("The file holds %1 test records; the system has %2 tests.")
                                 .arg(records)
                                 .arg(system.numTests),
                             true, FileError::ReadBeyondEof});
        return;
    }
    // A file with more than MaxTestsInAll records is fatal before any record is parsed.
    if (records > MaxTestsInAll) {
        problems->push_back({name, 0,
                             QStringLiteral("The file holds %1 tests in all; at most %2 are supported.")
                                 .arg(records)
                                 .arg(MaxTestsInAll),
                             true});
        return;
    }
    // A partial trailing record is fatal, but the whole records before it are still read, so their
    // faults are found in the same pass.
    addPartialRecordProblem(name, file.size, TestRecordSize, problems);
    for (int i = 0; i < int(records); ++i) {
        const char *record = file.bytes.constData() + qsizetype(i) * TestRecordSize;
        // Each test record holds the name at byte 4 and the short code at byte 25.
        const ShortString testName = readShortString(record + 4, TestNameChars);
        const ShortString code = readShortString(record + 25, TestCodeChars);
        checkLength(testName, name, i + 1, QStringLiteral("test name"), TestNameChars, problems);
        checkLength(code, name, i + 1, QStringLiteral("short code"), TestCodeChars, problems);
        checkPrintable(testName, name, i + 1, QStringLiteral("test name"), problems);
        checkPrintable(code, name, i + 1, QStringLiteral("short code"), problems);
        TestInfo info{code.text, testName.text};
        // The first numTests records form the strip; any further records become additional tests,
        // kept in file order.
        if (i < system.numTests)
            load->data.tests.push_back(info);
        else
            load->data.extraTests.push_back(info);
    }
}

void readOrganisms(const QString &directory, const SystemRow &system, SystemDataLoad *load)
{
    auto *problems = &load->problems;
    const QString name = organismsFileName(system.id);
    // Unlike the tests file, this limit allows no extra record; any record beyond MaxOrganisms is
    // caught from the full size below.
    const qint64 limit = qint64(MaxOrganisms) * OrganismRecordSize;
    const FileBytes file = readFile(directory, name, limit, problems);
    if (!file.opened)
        return;
    const qint64 records = file.size / OrganismRecordSize;
    if (records > MaxOrganisms) {
        problems->push_back({name, 0,
                             QStringLiteral("The file holds %1 organisms; at most %2 are supported.")
                                 .arg(records)
                                 .arg(MaxOrganisms),
                             true});
        return;
    }
    addPartialRecordProblem(name, file.size, OrganismRecordSize, problems);
    // An empty organisms file is only a warning, so the load can still succeed with no organisms.
    if (records == 0)
        problems->push_back({name, 0, QStringLiteral("The file holds no organisms."), false});
    for (int i = 0; i < int(records); ++i) {
        const char *record = file.bytes.constData() + qsizetype(i) * OrganismRecordSize;
        OrganismRow row;
        row.number = readInt32(record);
        const ShortString orgName = readShortString(record + 4, OrganismNameChars);
        checkLength(orgName, name, i + 1, QStringLiteral("organism name"), OrganismNameChars, problems);
        // The name is trimmed first and then cut to OrganismNameShown characters. The
        // control-character check runs on that result, so only control characters inside the name
        // trigger it.
        row.name = trimControl(orgName.text).left(OrganismNameShown);
        if (hasControlCharacters(row.name)) {
            problems->push_back({name, i + 1,
                                 QStringLiteral("The organism name holds control characters."), false});
        }
        // The comment number is the 32-bit value at byte 32, and the human flag is the single byte
        // at 36.
        row.commentNumber = readInt32(record + 32);
        row.humanFlag = static_cast<quint8>(record[36]);
        // A stored number that differs from the record's position is only a warning; the row is
        // still kept at its position.
        if (row.number != i + 1) {
            problems->push_back({name, i + 1,
                                 QStringLiteral("Organism number %1 differs from the record's position, %2.")
                                     .arg(row.number)
                                     .arg(i + 1),
                                 false});
        }
        load->data.organisms.push_back(row);
    }
}

void readComments(const QString &directory, const SystemRow &system, SystemDataLoad *load)
{
    auto *problems = &load->problems;
    const QString name = commentsFileName(system.id);
    // MaxComments is a qint64, so this product is computed in 64 bits.
    const qint64 limit = MaxComments * CommentRecordSize;
    const FileBytes file = readFile(directory, name, limit, problems);
    if (!file.opened)
        return;
    const qint64 records = file.size / CommentRecordSize;
    if (records > MaxComments) {
        problems->push_back({name, 0,
                             QStringLiteral("The file holds %1 comments; at most %2 are supported.")
                                 .arg(records)
                                 .arg(MaxComments),
                             true});
        return;
    }
    addPartialRecordProblem(name, file.size, CommentRecordSize, problems);
    for (int i = 0; i < int(records); ++i) {
        const char *record = file.bytes.constData() + qsizetype(i) * CommentRecordSize;
        const ShortString text = readShortString(record + 4, CommentChars);
        checkLength(text, name, i + 1, QStringLiteral("comment"), CommentChars, problems);
        // Comment n (counting from 1) is stored at index n - 1, which is the lookup commentText
        // uses.
        load->data.comments.append(text.text);
    }
}

void readProbabilities(const QString &directory, const SystemRow &system, SystemDataLoad *load)
{
    auto *problems = &load->problems;
    SystemData &data = load->data;
    const QString name = probabilitiesFileName(system.id);
    // Both counts come from the tests and organisms already loaded, so this function must run
    // after readTests and readOrganisms.
    const int tests = data.testCount();
    const qint64 needed = qint64(data.organismCount()) * tests;
    // The read is capped at exactly the needed bytes, so any values past organisms times tests are
    // never read.
    const FileBytes file = readFile(directory, name, needed * ProbabilityRecordSize, problems);
    if (!file.opened)
        return;
    const qint64 values = file.size / ProbabilityRecordSize;
    // A short file is fatal, and probabilities is left empty.
    if (values < needed) {
        problems->push_back({name, 0,
                             QStringLiteral("The file holds %1 values; %2 organisms of %3 tests need %4.")
                                 .arg(values)
                                 .arg(data.organismCount())
                                 .arg(tests)
                                 .arg(needed),
                             true, FileError::ReadBeyondEof});
        return;
    }
    // The table is sized only after the length check, so probability() is only valid on a load
    // whose probabilities file passed that check.
    data.probabilities.resize(size_t(needed));
    for (int o = 0; o < data.organismCount(); ++o) {
        for (int t = 0; t < tests; ++t) {
            // Values are stored row by row, one row per organism. Example: with 3 tests, organism
            // 2 and test 1 (both from 0) give index 2 * 3 + 1 = 7, read at byte 7 *
            // ProbabilityRecordSize.
            const qint64 index = qint64(o) * tests + t;
            const qint32 stored = readInt32(file.bytes.constData() + index * ProbabilityRecordSize);
            const bool strip = t < data.stripTestCount();
            // Strip values must lie in 0 to 1000. Additional tests are checked only for values
            // above 1000, so a negative stored value passes for an additional test.
            if ((strip && (stored < 0 || stored > 1000)) || stored > 1000) {
                const TestInfo &test = strip ? data.tests[size_t(t)]
                                             : data.extraTests[size_t(t - data.stripTestCount())];
                problems->push_back(
                    {name, int(index) + 1,
                     QStringLiteral("Organism %1 (%2), %3 test %4 (%5): %6 is outside 0 to 1000.")
                         .arg(o + 1)
                         .arg(data.organisms[size_t(o)].name)
                         .arg(strip ? QStringLiteral("strip") : QStringLiteral("additional"))
                         .arg(strip ? t + 1 : t + 1 - data.stripTestCount())
                         .arg(strip ? test.code : test.name)
                         .arg(stored),
                     true});
            }
            // The stored thousandths are divided in double precision, then
            // held in single precision.
            data.probabilities[size_t(index)] = static_cast<float>(stored / 1000.0);
        }
    }
}

void checkCommentNumbers(const SystemRow &system, SystemDataLoad *load)
{
    const QString name = organismsFileName(system.id);
    const int count = int(load->data.comments.size());
    for (int i = 0; i < load->data.organismCount(); ++i) {
        const OrganismRow &row = load->data.organisms[size_t(i)];
        // 0 means no comment, and 1 to count name a comment. Anything else is a warning only.
        // Example: with 3 comments, number 4 or -1 is reported.
        if (row.commentNumber < 0 || row.commentNumber > count) {
            load->problems.push_back(
                {name, i + 1,
                 QStringLiteral("Organism %1 (%2) has comment number %3; the comments file holds %4 "
                                "comments.")
                     .arg(i + 1)
                     .arg(row.name)
                     .arg(row.commentNumber)
                     .arg(count),
                 false});
        }
    }
}

// Faults are matched to a file by its file name.
bool hasFatal(const std::vector<DataProblem> &problems, const QString &fileName)
{
    for (const DataProblem &p : problems) {
        if (p.fatal && p.fileName == fileName)
            return true;
    }
    return false;
}

} // namespace

QString SystemData::commentText(int commentNumber) const
{
    // Numbers count from 1, so 0 (no comment) and any number past the list give an empty string.
    if (commentNumber < 1 || commentNumber > comments.size())
        return QString();
    return comments.at(commentNumber - 1);
}

QString DataProblem::describe() const
{
    QString text = fileName;
    // A problem that is not tied to one record leaves out the record part, giving "name: text"
    // instead of "name: record 3: text".
    if (record > 0)
        text += QStringLiteral(": record %1").arg(record);
    return text + QStringLiteral(": ") + this->text;
}

bool SystemDataLoad::ok() const
{
    // Warnings never make a load fail; only a fatal problem does.
    for (const DataProblem &p : problems) {
        if (p.fatal)
            return false;
    }
    return true;
}

FileError SystemDataLoad::error() const
{
    for (const DataProblem &p : problems) {
        if (!p.fatal)
            continue;
        // Only the first fatal problem becomes the error; later fatal problems are still listed in
        // problems.
        QString detail = p.text;
        // An I/O failure's text starts with the runtime's words, which the
        // message puts first already.
        const QString runtime = FileError::make(p.ioCode, QString()).runtimeText();
        // readFile's open-failure text begins with the runtime's words for the I/O code, so they
        // are removed along with a following ":" or a lone "." and the remaining blanks.
        // BadContents problems have no such prefix and keep their text whole.
        if (p.ioCode != FileError::BadContents && detail.startsWith(runtime)) {
            detail = detail.mid(runtime.size());
            if (detail.startsWith(QLatin1Char(':')) || detail == QLatin1String("."))
                detail.remove(0, 1);
            detail = detail.trimmed();
        }
        if (p.record > 0)
            detail = QStringLiteral("record %1: ").arg(p.record) + detail;
        return FileError::make(p.ioCode, p.fileName, detail);
    }
    // With no fatal problem, a default FileError is returned.
    return FileError();
}

std::vector<DataProblem> SystemDataLoad::warnings() const
{
    std::vector<DataProblem> result;
    for (const DataProblem &p : problems) {
        if (!p.fatal)
            result.push_back(p);
    }
    return result;
}

SystemDataLoad loadSystemData(const QString &directory, const SystemRow &system)
{
    SystemDataLoad load;
    // An empty ID, or one isSafeSystemId refuses, is fatal before any file is touched; the
    // problem's file name stays empty.
    if (!isSafeSystemId(system.id) || system.id.isEmpty()) {
        load.problems.push_back({QString(), 0,
                                 QStringLiteral("The system ID \"%1\" cannot name a data file.").arg(system.id),
                                 true});
        return load;
    }
    readTests(directory, system, &load);
    readOrganisms(directory, system, &load);
    readComments(directory, system, &load);
    // The probabilities check needs the test and organism counts, so it is skipped when either of
    // those files had a fatal fault.
    const bool canCheckProbabilities = !hasFatal(load.problems, testsFileName(system.id))
                                       && !hasFatal(load.problems, organismsFileName(system.id));
    if (canCheckProbabilities)
        readProbabilities(directory, system, &load);
    else // its size cannot be checked without the others, but it must be there
        readFile(directory, probabilitiesFileName(system.id), 0, &load.problems);
    // Comment numbers are checked only when the comments list was read in full.
    if (!hasFatal(load.problems, commentsFileName(system.id)))
        checkCommentNumbers(system, &load);
    return load;
}
