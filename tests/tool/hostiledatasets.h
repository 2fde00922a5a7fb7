/*
 * Gives the check tool's test and the window's test one shared list of broken data directories,
 * each with the output it should produce. writeSoundBase writes a sound directory, a Case's mutate
 * then breaks one thing in it through a DataDir, and the test compares what the tool prints with
 * the case's lines, or what the window does with its Effect. The offset helpers and field
 * constants place each patch inside the binary records. OpenWatch is separate: it uses inotify to
 * report which files in the directory any process opened.
 */
#pragma once

// Broken data directories, shared by the test of `corvale-tool check` and
// the test of the window, so that the tool and the program are held to the
// same faults. Every case starts from a sound directory of two systems and
// breaks one thing; it lists the lines the check prints for it.

#include "fixtures.h"

#include "engine/systemdata/datafiles.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <sys/inotify.h>
#include <unistd.h>

#include <climits>
#include <functional>
#include <vector>

namespace hostile {

// BRK is the system the cases break; GD1 stays sound and is the one the
// program chooses at start-up.
//
// BRK: 6 strip tests T1..T6 ("Test 1".."Test 6"), 2 additional tests
// ("Extra 1", "Extra 2"), 3 comments, 5 organisms Alpha..Epsilon with the
// comment numbers 1, 0, 2, 3, 0. Its probabilities file holds 8 values an
// organism.
inline const QString BrokenSectionKeys =
    QStringLiteral("System=BRK\nNumTests=6\nMaxNulls=2\nTitleText=Broken strip\n");
// Six strip tests plus two additional ones, so each organism takes 8 consecutive values in the
// probabilities file; probabilityOf relies on this stride.
constexpr int BrokenTestsInAll = 8;

// The configuration: [Broken] > BRK and [Good] > GD1, in sections 1 to 4,
// with `brokenKeys` in BRK's section and `more` after section 4.
inline QString iniText(const QString &brokenKeys = BrokenSectionKeys, const QString &more = QString())
{
    // Section 2 is written by hand rather than by systemSection so that a case can swap BRK's keys
    // for malformed ones; the added "\n" ends that section before section 3 begins.
    return fixtures::captionsSection() + fixtures::plainSection(1, 1, QStringLiteral("&Broken"))
           + QStringLiteral("[MenuItem2]\nLevel=2\nMenuText=BRK strip\n") + brokenKeys + QStringLiteral("\n")
           + fixtures::plainSection(3, 1, QStringLiteral("&Good"))
           + fixtures::systemSection(4, 2, QStringLiteral("GD1 strip"), QStringLiteral("GD1"), 6, 2,
                                     QStringLiteral("Good strip"))
           + more;
}

// Each organism gets 8 values, 6 strip and then 2 additional, followed by its comment number. Beta
// and Epsilon carry comment number 0, and the zero-length comments case expects no line for either
// of them.
inline DataSetSource brokenSource()
{
    DataSetSource source = fixtures::source(QStringLiteral("BRK"), 6, 2);
    source.comments << QStringLiteral("Check motility") << QStringLiteral("Confirm by serology")
                    << QStringLiteral("Rarely isolated");
    fixtures::addOrganism(&source, QStringLiteral("Alpha"), {99, 1, 1, 1, 1, 1, 90, 10}, 1);
    fixtures::addOrganism(&source, QStringLiteral("Beta"), {1, 99, 1, 1, 1, 1, 10, 90}, 0);
    fixtures::addOrganism(&source, QStringLiteral("Gamma"), {1, 1, 99, 1, 1, 1, 50, 50}, 2);
    fixtures::addOrganism(&source, QStringLiteral("Delta"), {1, 1, 1, 99, 1, 1, -1, 95}, 3);
    fixtures::addOrganism(&source, QStringLiteral("Epsilon"), {50, 50, 50, 50, 50, 50, 5, -1}, 0);
    return source;
}

// QVERIFY returns only from this function, so a failed write stops the rest of the directory from
// being written and marks the test failed; callers must check for that themselves. GD1 has 6 strip
// tests and 1 additional test, so it has 7 values for each organism.
inline void writeSoundBase(const QString &dir)
{
    QVERIFY(fixtures::writeDataFiles(dir, brokenSource()));
    DataSetSource good = fixtures::source(QStringLiteral("GD1"), 6, 1);
    good.comments << QStringLiteral("Good comment");
    fixtures::addOrganism(&good, QStringLiteral("Good one"), {99, 1, 1, 1, 1, 1, 90}, 1);
    fixtures::addOrganism(&good, QStringLiteral("Good two"), {1, 99, 1, 1, 1, 1, 10});
    fixtures::addOrganism(&good, QStringLiteral("Good three"), {1, 1, 99, 99, 1, 1, 50});
    QVERIFY(fixtures::writeDataFiles(dir, good));
    QVERIFY(fixtures::writeText(QDir(dir).filePath(QStringLiteral("crvle.ini")), iniText().toUtf8()));
}

// Record offsets, records numbered from 1.
inline qint64 testRecord(int n) { return qint64(n - 1) * datafiles::TestRecordSize; }
// The cases expect 32-byte test records, 40-byte organism records and 108-byte comment records, as
// their messages state. For example, organismRecord(5) is 4 × 40 = 160.
inline qint64 organismRecord(int n) { return qint64(n - 1) * datafiles::OrganismRecordSize; }
// With 3 comments of 108 bytes, the notes file is 324 bytes long; cutting 1 byte leaves 2 whole
// records and 107 bytes of record 3.
inline qint64 commentRecord(int n) { return qint64(n - 1) * datafiles::CommentRecordSize; }
inline qint64 probabilityOf(int organism, int test)
{
    // Value index (organism − 1) × 8 + (test − 1). For example, probabilityOf(2, 3) is value 10,
    // which the check reports as record 11, and probabilityOf(5, 8) is value 39, reported as
    // record 40.
    return (qint64(organism - 1) * BrokenTestsInAll + (test - 1)) * datafiles::ProbabilityRecordSize;
}

// Field offsets inside a record.
constexpr int NumberField = 0;      // organisms
// The organism name sits between the number and CommentNumberField: 4 + 1 length byte + 27
// characters = 32, which matches "the field holds 27".
constexpr int NameField = 4;        // organisms and tests
// Followed by HumanFlagField at 36, which with its 4 bytes fills the 40-byte organism record.
constexpr int CommentNumberField = 32;
constexpr int HumanFlagField = 36;
// A length byte and 6 characters from 25 reach 32, the end of a test record; the length-byte case
// writes exactly those 7 bytes.
constexpr int CodeField = 25;       // tests
// A length byte at 4 plus 103 characters makes up the 108-byte record.
constexpr int CommentTextField = 4; // comments

// Builds the name bytes with the same datafiles routine the writer uses, so a patch at NameField
// stores a well-formed string whose content alone is at fault.
inline QByteArray shortString(const QByteArray &text, int capacity)
{
    QByteArray field;
    // The capacity given must be the field's own, or the patch runs into the next field.
    datafiles::appendShortString(&field, text, capacity);
    return field;
}

// The mutations a case applies to its directory.
class DataDir
{
public:
    // Each method below checks its own step with QVERIFY or QCOMPARE, which returns from that
    // method only; the case's mutate goes on, and the test is marked failed.
    explicit DataDir(const QString &path) : m_dir(path) {}

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Shrinking truncates the file, and growing extends it without writing data, which lets the 4
    // GiB case take no disk space.
    void resize(const QString &name, qint64 size) const
    {
        QFile file(path(name));
        QVERIFY2(file.resize(size), qPrintable(name));
    }
    // The size is read afresh on each call, so the cut is relative to the file as it stands now.
    void cutBy(const QString &name, qint64 bytes) const { resize(name, QFileInfo(path(name)).size() - bytes); }
    // Appending zero-filled records raises the record count without changing the existing records:
    // 8 + 43 = 51 tests, and 5 + 146 = 151 organisms.
    void append(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        QVERIFY2(file.open(QIODevice::Append), qPrintable(name));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    void patch(const QString &name, qint64 offset, const QByteArray &bytes) const
    {
        QFile file(path(name));
        QVERIFY2(file.open(QIODevice::ReadWrite), qPrintable(name));
        // A patch may only overwrite existing bytes; one that reaches past the end fails instead
        // of silently lengthening the file.
        QVERIFY(offset + bytes.size() <= file.size());
        QVERIFY(file.seek(offset));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    void patchInt32(const QString &name, qint64 offset, qint32 value) const
    {
        QByteArray bytes;
        // Encoding through datafiles keeps the byte order the same as the one the loader reads.
        datafiles::appendInt32(&bytes, value);
        patch(name, offset, bytes);
    }
    void remove(const QString &name) const { QVERIFY2(QFile::remove(path(name)), qPrintable(name)); }
    void replaceByFolder(const QString &name) const
    {
        // The file must go first, since mkdir fails where a file of that name already exists.
        remove(name);
        QVERIFY(m_dir.mkdir(name));
    }
    void writeIni(const QByteArray &bytes) const
    {
        // Raw bytes, so that empty or binary configurations can be written as they are.
        QVERIFY(fixtures::writeText(path(QStringLiteral("crvle.ini")), bytes));
    }
    void writeIni(const QString &text) const { writeIni(text.toUtf8()); }

private:
    QDir m_dir;
};

// What the window does with a case.
enum class Effect {
    LoadRefused,     // choosing BRK: an error naming the file; GD1 stays in use
    LoadWarned,      // choosing BRK: it loads, and a warning lists the faults
    Configuration,   // crvle.ini: told at start-up; the sound systems work
    StartupRefused,  // the start-up system cannot load: an error, no system in use
};

// One broken directory: what to break, what the window should do, and what the tool should print.
struct Case
{
    const char *name;
    // Runs on a directory that writeSoundBase has already filled.
    std::function<void(const DataDir &)> mutate;
    Effect effect;
    QStringList lines; // what `corvale-tool check` prints, in order
};

inline std::vector<Case> cases()
{
    // Data file names are a prefix, the system ID and ".cvw"; the truncated-configuration case
    // expects the same pattern with the ID "GD".
    const QString tests = QStringLiteral("TestsBRK.cvw");
    const QString orgs = QStringLiteral("OrgsBRK.cvw");
    const QString notes = QStringLiteral("NotesBRK.cvw");
    const QString probs = QStringLiteral("ProbsBRK.cvw");
    using E = Effect;
    // The mutate lambdas capture by copy because they run after this function has returned; add
    // itself captures `all` by reference and is only called in here.
    std::vector<Case> all;
    auto add = [&](const char *name, std::function<void(const DataDir &)> mutate, Effect effect,
                   const QStringList &lines) { all.push_back({name, std::move(mutate), effect, lines}); };

    // Data faults that stop the load.
    add("tests file of zero length", [=](const DataDir &d) { d.resize(tests, 0); }, E::LoadRefused,
        {"TestsBRK.cvw: The file holds 0 test records; the system has 6 tests."});
    // 5 × 32 + 7 = 167 bytes. The expected message counts the 5 whole records against 6 tests
    // rather than reporting the 7 leftover bytes.
    add("tests file shorter than the strip", [=](const DataDir &d) { d.resize(tests, testRecord(6) + 7); },
        E::LoadRefused, {"TestsBRK.cvw: The file holds 5 test records; the system has 6 tests."});
    // 7 × 32 + 10 = 234 bytes: seven whole records, then 10 bytes of record 8.
    add("tests file ending in a partial record", [=](const DataDir &d) { d.resize(tests, testRecord(8) + 10); },
        E::LoadRefused,
        {"TestsBRK.cvw: record 8: The file ends in a partial record of 10 bytes; records are 32 bytes long."});
    add("51 tests in all",
        [=](const DataDir &d) { d.append(tests, QByteArray(43 * datafiles::TestRecordSize, '\0')); },
        E::LoadRefused, {"TestsBRK.cvw: The file holds 51 tests in all; at most 50 are supported."});
    // 4 × 40 + 13 = 173 bytes, so record 5 is partial with 13 bytes.
    add("organisms file ending in a partial record",
        [=](const DataDir &d) { d.resize(orgs, organismRecord(5) + 13); }, E::LoadRefused,
        {"OrgsBRK.cvw: record 5: The file ends in a partial record of 13 bytes; records are 40 bytes long."});
    add("151 organisms",
        [=](const DataDir &d) { d.append(orgs, QByteArray(146 * datafiles::OrganismRecordSize, '\0')); },
        E::LoadRefused, {"OrgsBRK.cvw: The file holds 151 organisms; at most 150 are supported."});
    // Sparse: takes no room on disk, and must not be read whole.
    add("organisms file of 4 GiB", [=](const DataDir &d) { d.resize(orgs, qint64(4) << 30); }, E::LoadRefused,
        {"OrgsBRK.cvw: The file holds 107374182 organisms; at most 150 are supported."});
    // 324 − 1 = 323 bytes, leaving record 3 one byte short at 107.
    add("comments file ending in a partial record", [=](const DataDir &d) { d.cutBy(notes, 1); }, E::LoadRefused,
        {"NotesBRK.cvw: record 3: The file ends in a partial record of 107 bytes; records are 108 bytes long."});
    // 5 organisms × 8 values = 40 values needed.
    add("probabilities file of zero length", [=](const DataDir &d) { d.resize(probs, 0); }, E::LoadRefused,
        {"ProbsBRK.cvw: The file holds 0 values; 5 organisms of 8 tests need 40."});
    // Cutting 2 bytes breaks the last value, so only the 39 whole values are counted.
    add("probabilities file cut inside a value", [=](const DataDir &d) { d.cutBy(probs, 2); }, E::LoadRefused,
        {"ProbsBRK.cvw: The file holds 39 values; 5 organisms of 8 tests need 40."});
    add("huge strip probability", [=](const DataDir &d) { d.patchInt32(probs, probabilityOf(2, 3), INT_MAX); },
        E::LoadRefused,
        {"ProbsBRK.cvw: record 11: Organism 2 (Beta), strip test 3 (T3): 2147483647 is outside 0 to 1000."});
    add("negative strip probability", [=](const DataDir &d) { d.patchInt32(probs, probabilityOf(1, 1), INT_MIN); },
        E::LoadRefused,
        {"ProbsBRK.cvw: record 1: Organism 1 (Alpha), strip test 1 (T1): -2147483648 is outside 0 to 1000."});
    add("additional probability above 1000",
        [=](const DataDir &d) { d.patchInt32(probs, probabilityOf(5, 8), 1001); }, E::LoadRefused,
        {"ProbsBRK.cvw: record 40: Organism 5 (Epsilon), additional test 2 (Extra 2): 1001 is outside 0 to "
         "1000."});
    add("comments file replaced by a folder", [=](const DataDir &d) { d.replaceByFolder(notes); }, E::LoadRefused,
        {"NotesBRK.cvw: File access denied: this is a folder, not a file."});
    add("probabilities file missing", [=](const DataDir &d) { d.remove(probs); }, E::LoadRefused,
        {"ProbsBRK.cvw: File not found."});

    // Data faults the tables survive.
    add("organisms file of zero length", [=](const DataDir &d) { d.resize(orgs, 0); }, E::LoadWarned,
        {"OrgsBRK.cvw: The file holds no organisms."});
    // Only organisms 1, 3 and 4 appear, because only they have a comment number other than 0.
    add("comments file of zero length", [=](const DataDir &d) { d.resize(notes, 0); }, E::LoadWarned,
        {"OrgsBRK.cvw: record 1: Organism 1 (Alpha) has comment number 1; the comments file holds 0 comments.",
         "OrgsBRK.cvw: record 3: Organism 3 (Gamma) has comment number 2; the comments file holds 0 comments.",
         "OrgsBRK.cvw: record 4: Organism 4 (Delta) has comment number 3; the comments file holds 0 comments."});
    add("organism numbers out of order",
        [=](const DataDir &d) {
            // Swapping the numbers of records 2 and 3 yields one mismatch on each record.
            d.patchInt32(orgs, organismRecord(2) + NumberField, 3);
            d.patchInt32(orgs, organismRecord(3) + NumberField, 2);
        },
        E::LoadWarned,
        {"OrgsBRK.cvw: record 2: Organism number 3 differs from the record's position, 2.",
         "OrgsBRK.cvw: record 3: Organism number 2 differs from the record's position, 3."});
    add("negative and huge organism numbers",
        [=](const DataDir &d) {
            d.patchInt32(orgs, organismRecord(1) + NumberField, -1);
            d.patchInt32(orgs, organismRecord(5) + NumberField, INT_MAX);
        },
        E::LoadWarned,
        {"OrgsBRK.cvw: record 1: Organism number -1 differs from the record's position, 1.",
         "OrgsBRK.cvw: record 5: Organism number 2147483647 differs from the record's position, 5."});
    // One past the three comments BRK holds.
    add("comment number past the end",
        [=](const DataDir &d) { d.patchInt32(orgs, organismRecord(2) + CommentNumberField, 4); }, E::LoadWarned,
        {"OrgsBRK.cvw: record 2: Organism 2 (Beta) has comment number 4; the comments file holds 3 comments."});
    add("negative comment number",
        [=](const DataDir &d) { d.patchInt32(orgs, organismRecord(5) + CommentNumberField, INT_MIN); },
        E::LoadWarned,
        {"OrgsBRK.cvw: record 5: Organism 5 (Epsilon) has comment number -2147483648; the comments file holds 3 "
         "comments."});
    add("organism name whose length byte says 255",
        [=](const DataDir &d) {
            // The 255 length byte plus 27 'B's is 28 bytes, which covers the whole name field and
            // nothing beyond it.
            d.patch(orgs, organismRecord(2) + NameField, char(255) + QByteArray(datafiles::OrganismNameChars, 'B'));
        },
        E::LoadWarned,
        {"OrgsBRK.cvw: record 2: The organism name's length byte says 255 characters; the field holds 27."});
    add("organism name with control characters",
        [=](const DataDir &d) {
            // The name carries the control bytes 0x07 and 0x1b.
            d.patch(orgs, organismRecord(3) + NameField, shortString("Gam\x07ma\x1b", datafiles::OrganismNameChars));
        },
        E::LoadWarned, {"OrgsBRK.cvw: record 3: The organism name holds control characters."});
    add("test name with control characters",
        [=](const DataDir &d) {
            // Carries 0x01 and 0x7f; the expected message counts 0x7f as a control character too.
            d.patch(tests, testRecord(3) + NameField, shortString("Te\x01st 3\x7f", datafiles::TestNameChars));
        },
        E::LoadWarned, {"TestsBRK.cvw: record 3: The test name holds control characters."});
    add("short code whose length byte says 255",
        [=](const DataDir &d) { d.patch(tests, testRecord(1) + CodeField, char(255) + QByteArray("T1ABCD")); },
        E::LoadWarned,
        {"TestsBRK.cvw: record 1: The short code's length byte says 255 characters; the field holds 6."});
    // Only the length byte changes; the old comment text stays behind it.
    add("comment whose length byte says 255",
        [=](const DataDir &d) { d.patch(notes, commentRecord(1) + CommentTextField, QByteArray(1, char(255))); },
        E::LoadWarned,
        {"NotesBRK.cvw: record 1: The comment's length byte says 255 characters; the field holds 103."});

    // The configuration file.
    add("25 systems",
        [=](const DataDir &d) {
            QString more;
            // Sections 5 to 27 add 23 more systems to BRK and GD1. Counting BRK, GD1 and the
            // copies in sections 5 to 22 reaches 20, so sections 23 to 27 are the five left out.
            // Each message says "GD1" because every copy uses that ID.
            for (int n = 5; n <= 27; ++n)
                more += fixtures::systemSection(n, 2, QStringLiteral("GD1 copy %1").arg(n), QStringLiteral("GD1"),
                                                6, 2, QStringLiteral("Copy"));
            d.writeIni(iniText(BrokenSectionKeys, more));
        },
        E::Configuration,
        {"crvle.ini: [MenuItem23]: System GD1 is one more than the 20 systems the program can hold. The entry "
         "is left out.",
         "crvle.ini: [MenuItem24]: System GD1 is one more than the 20 systems the program can hold. The entry "
         "is left out.",
         "crvle.ini: [MenuItem25]: System GD1 is one more than the 20 systems the program can hold. The entry "
         "is left out.",
         "crvle.ini: [MenuItem26]: System GD1 is one more than the 20 systems the program can hold. The entry "
         "is left out.",
         "crvle.ini: [MenuItem27]: System GD1 is one more than the 20 systems the program can hold. The entry "
         "is left out."});
    add("level 12",
        [=](const DataDir &d) {
            // The deepest allowed level is 9, so level 12 is rejected.
            d.writeIni(iniText(BrokenSectionKeys, fixtures::plainSection(5, 12, QStringLiteral("Too deep"))));
        },
        E::Configuration,
        {"crvle.ini: [MenuItem5]: Level 12 is deeper than the deepest level, 9. The entry is left out."});
    add("a level that skips one",
        [=](const DataDir &d) {
            // Level 4 follows section 4's level 2, which skips level 3.
            d.writeIni(iniText(BrokenSectionKeys, fixtures::plainSection(5, 4, QStringLiteral("Skipping"))));
        },
        E::Configuration,
        {"crvle.ini: [MenuItem5]: Level 4 follows level 2; an entry may be at most one level deeper than the "
         "entry before it. The entry is left out."});
    add("a missing section before the last",
        [=](const DataDir &d) {
            // Section 5 is absent, so the reading stops there and section 6 is never read.
            d.writeIni(iniText(BrokenSectionKeys,
                               fixtures::systemSection(6, 2, QStringLiteral("Orphan"), QStringLiteral("GD1"), 6, 2,
                                                       QStringLiteral("Orphan"))));
        },
        E::Configuration,
        {"crvle.ini: [MenuItem5]: The section is missing, so the System menu ends here; [MenuItem6] and the "
         "sections after it are not read."});
    add("a missing section in the middle",
        [=](const DataDir &d) { d.writeIni(iniText().remove(fixtures::plainSection(3, 1, QStringLiteral("&Good")))); },
        E::Configuration,
        // The menu of one group left starts with its system.
        {"crvle.ini: [MenuItem3]: The section is missing, so the System menu ends here; [MenuItem4] and the "
         "sections after it are not read."});
    add("a section without a Level",
        [=](const DataDir &d) {
            // Reading stops at section 5; the section after it is there only to show that it is
            // not read.
            d.writeIni(iniText(BrokenSectionKeys,
                               QStringLiteral("[MenuItem5]\nMenuText=No level\n\n")
                                   + fixtures::plainSection(6, 1, QStringLiteral("After"))));
        },
        E::Configuration,
        {"crvle.ini: [MenuItem5]: The section has no Level, so the System menu ends here; [MenuItem6] and the "
         "sections after it are not read."});
    add("a Level that is not a number",
        [=](const DataDir &d) {
            // Unlike the missing-Level case, the expected message names no later section, since
            // none follows.
            d.writeIni(iniText(BrokenSectionKeys, QStringLiteral("[MenuItem5]\nLevel=two\nMenuText=Wordy\n")));
        },
        E::Configuration,
        {"crvle.ini: [MenuItem5]: Level \"two\" is not a whole number, so the System menu ends here."});
    add("no Captions section",
        [=](const DataDir &d) { d.writeIni(iniText().remove(fixtures::captionsSection())); }, E::Configuration,
        {"crvle.ini: [Captions]: SpecDetailsTitle is missing; the program shows ERROR in its place.",
         "crvle.ini: [Captions]: AccNumCaption is missing; the program shows ERROR in its place.",
         "crvle.ini: [Captions]: SpecTypeCaption is missing; the program shows ERROR in its place.",
         "crvle.ini: [Captions]: SourceCaption is missing; the program shows ERROR in its place."});
    // The third argument is the ID as the message shows it, and this need not match what was
    // written: "a/b" is reported as "A/B".
    auto unsafeId = [&](const char *name, const QString &value, const QString &shown) {
        add(name, [=](const DataDir &d) { d.writeIni(iniText(QStringLiteral("System=%1\nNumTests=6\n").arg(value))); },
            E::Configuration,
            {QStringLiteral("crvle.ini: [MenuItem2]: The system ID \"%1\" holds characters that cannot be part "
                            "of a data file name. The entry is left out.")
                 .arg(shown)});
    };
    unsafeId("system ID ../", QStringLiteral("../"), QStringLiteral("../"));
    unsafeId("system ID ..", QStringLiteral(".."), QStringLiteral(".."));
    unsafeId("system ID with a slash", QStringLiteral("a/b"), QStringLiteral("A/B"));
    // Unlike the range cases, an unreadable NumTests keeps the entry and only reports the value as
    // 0.
    add("NumTests that is not a number",
        [=](const DataDir &d) { d.writeIni(iniText(QStringLiteral("System=BRK\nNumTests=six\nMaxNulls=2\n"))); },
        E::Configuration, {"crvle.ini: [MenuItem2]: NumTests \"six\" is not a whole number; it is taken as 0."});
    // 99999999999 lies beyond 2147483647, the largest 32-bit integer, so it is reported as
    // unreadable rather than out of range.
    add("NumTests beyond any integer",
        [=](const DataDir &d) {
            d.writeIni(iniText(QStringLiteral("System=BRK\nNumTests=99999999999\nMaxNulls=2\n")));
        },
        E::Configuration,
        {"crvle.ini: [MenuItem2]: NumTests \"99999999999\" is not a whole number; it is taken as 0."});
    // The hexadecimal form reads as 2147483647, so the entry fails the 0-to-50 range check rather
    // than the whole-number check; no MaxNulls key is given, and none is reported.
    add("huge NumTests",
        [=](const DataDir &d) { d.writeIni(iniText(QStringLiteral("System=BRK\nNumTests=0x7FFFFFFF\n"))); },
        E::Configuration,
        {"crvle.ini: [MenuItem2]: NumTests is 2147483647; a system has 0 to 50 tests. The entry is left out."});
    add("negative MaxNulls",
        [=](const DataDir &d) { d.writeIni(iniText(QStringLiteral("System=BRK\nNumTests=6\nMaxNulls=-3\n"))); },
        E::Configuration, {"crvle.ini: [MenuItem2]: MaxNulls is -3; it is taken as 0."});
    // Empty and binary configurations both yield no captions and no systems, so they expect the
    // same lines.
    const QStringList noCaptionsNoSystems = {
        "crvle.ini: [Captions]: SpecDetailsTitle is missing; the program shows ERROR in its place.",
        "crvle.ini: [Captions]: AccNumCaption is missing; the program shows ERROR in its place.",
        "crvle.ini: [Captions]: SpecTypeCaption is missing; the program shows ERROR in its place.",
        "crvle.ini: [Captions]: SourceCaption is missing; the program shows ERROR in its place.",
        "crvle.ini: No identification system is configured."};
    add("crvle.ini of zero length", [=](const DataDir &d) { d.writeIni(QByteArray()); }, E::Configuration,
        noCaptionsNoSystems);
    add("crvle.ini of binary bytes",
        [=](const DataDir &d) {
            QByteArray bytes;
            // Each byte value from 0 to 255 appears once; the expected lines show that no section
            // or key is recognised in them.
            for (int i = 0; i < 256; ++i)
                bytes += char(i);
            d.writeIni(bytes);
        },
        E::Configuration, noCaptionsNoSystems);
    add("crvle.ini missing", [=](const DataDir &d) { d.remove(QStringLiteral("crvle.ini")); }, E::Configuration,
        {"crvle.ini: File not found."});
    // Cut inside GD1's section: its ID reads "GD", which has no data files.
    add("crvle.ini truncated",
        [=](const DataDir &d) {
            const QByteArray ini = iniText().toUtf8();
            // "System=GD1" is 10 characters long, so keeping 9 past its start ends the file at
            // "System=GD". GD1 is the start-up system, which is why this case is StartupRefused.
            d.writeIni(ini.left(ini.indexOf("System=GD1") + 9));
        },
        E::StartupRefused,
        {"TestsGD.cvw: File not found.", "OrgsGD.cvw: File not found.", "NotesGD.cvw: File not found.",
         "ProbsGD.cvw: File not found."});
    return all;
}

// Watches folders and files for being opened, by any process.
class OpenWatch
{
public:
    // Non-blocking, so opened() returns when no events are queued instead of waiting;
    // close-on-exec keeps the descriptor out of programs started during the test. If
    // initialisation fails, m_fd is −1 and each watch() returns false.
    OpenWatch() : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~OpenWatch()
    {
        // Closes only a descriptor that inotify_init1 actually handed out.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Two copies would close the same descriptor twice.
    OpenWatch(const OpenWatch &) = delete;
    OpenWatch &operator=(const OpenWatch &) = delete;

    bool watch(const QString &path)
    {
        // On a folder, IN_OPEN reports opens of the folder itself and of each file directly inside
        // it; on a file, only that file.
        const int wd = inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN);
        if (wd < 0)
            return false;
        // inotify returns the same descriptor for a path that is watched again, so the mapping is
        // simply overwritten.
        m_paths.insert(wd, path);
        return true;
    }

    // The files opened since the last call. A folder being listed is no
    // file being read and is left out.
    QStringList opened()
    {
        QStringList result;
        // Aligned so that the cast below reads each inotify_event header at a proper address.
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            // Reads until the queue is empty, when the non-blocking read fails, so that events
            // from several bursts all come back in one call.
            const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
            if (length <= 0)
                break;
            // Events vary in length: a header plus `len` bytes of padded name.
            for (ssize_t at = 0; at < length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                // IN_ISDIR marks an open of a folder, such as a listing of the watched folder
                // itself.
                if (!(event->mask & IN_ISDIR)) {
                    const QString base = m_paths.value(event->wd);
                    // A nonzero len names a file inside a watched folder; zero means the watched
                    // path itself. A file that is opened twice appears twice.
                    result << (event->len > 0 ? QDir(base).filePath(QFile::decodeName(event->name)) : base);
                }
                at += ssize_t(sizeof(inotify_event)) + event->len;
            }
        }
        return result;
    }

private:
    int m_fd;
    // Maps inotify watch descriptors back to the paths given to watch().
    QHash<int, QString> m_paths;
};

} // namespace hostile
