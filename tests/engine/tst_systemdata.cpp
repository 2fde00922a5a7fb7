// Reading a system's four data files.

#include "fixtures.h"

#include "engine/systemdata/datafiles.h"
#include "engine/systemdata/systemdata.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds the system row the loader is given: the id, the number of strip tests, and the code
// digits that digitsForTests derives from that number.
SystemRow row(const QString &id, int numTests)
{
    SystemRow r;
    r.id = id;
    r.numTests = numTests;
    r.numDigits = digitsForTests(numTests);
    return r;
}

// Three strip tests, two additional tests, three organisms, two comments.
DataSetSource soundSource()
{
    DataSetSource source = fixtures::source(QStringLiteral("ABC"), 3, 2);
    source.comments << QStringLiteral("First comment") << QStringLiteral("Second comment");
    // Each organism gets five values, the three strip tests first and then the two additional
    // ones; Alpha's fifth value is negative, yet the load below reports no problem.
    fixtures::addOrganism(&source, QStringLiteral("Alpha"), {100, 0, 0.5, 80, -1}, 1, true);
    fixtures::addOrganism(&source, QStringLiteral("Beta"), {20, 75, 99, 19.9, 20}, 0, false);
    fixtures::addOrganism(&source, QStringLiteral("Gamma"), {50, 50, 50, 50, 50}, 2, true);
    return source;
}

// Joins a file name onto the temporary folder's path.
QString filePath(const QTemporaryDir &dir, const QString &name)
{
    return QDir(dir.path()).filePath(name);
}

// Overwrites four bytes at a byte offset with a 32-bit value encoded by datafiles::appendInt32 and
// leaves the rest of the file as it was; used to plant one bad number in files that were written
// correctly.
void patchInt32(const QString &path, qint64 offset, qint32 value)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes;
    datafiles::appendInt32(&bytes, value);
    file.seek(offset);
    file.write(bytes);
}

// Cuts a file down to the given byte count, so that the records or values at its end are lost.
void truncateFile(const QString &path, qint64 size)
{
    QFile file(path);
    QVERIFY(file.resize(size));
}

// True when the load reports a problem for the given file, with the given fatal flag, whose text
// contains the fragment.
bool hasProblem(const SystemDataLoad &load, const QString &file, bool fatal, const QString &fragment)
{
    for (const DataProblem &p : load.problems) {
        if (p.fileName == file && p.fatal == fatal && p.text.contains(fragment))
            return true;
    }
    return false;
}

} // namespace

class TestSystemData : public QObject
{
    Q_OBJECT

private slots:
    void loadsSoundFiles();
    void probabilitiesAreThousandthsInSinglePrecision_data();
    void probabilitiesAreThousandthsInSinglePrecision();
    void extraTests_data();
    void extraTests();
    void organismNames_data();
    void organismNames();
    void emptyCommentsFile();
    void fatalFaults_data();
    void fatalFaults();
    void everyMissingFileIsNamed_data();
    void everyMissingFileIsNamed();
    void warnings_data();
    void warnings();
    void errorMessageNamesFileAndFault();
};

// Writes the sound source, loads it, and checks that every table and the comment lookup come back
// as they were written.
void TestSystemData::loadsSoundFiles()
{
    QTemporaryDir dir;
    QVERIFY(fixtures::writeDataFiles(dir.path(), soundSource()));
    const SystemDataLoad load = loadSystemData(dir.path(), row(QStringLiteral("ABC"), 3));
    QVERIFY2(load.problems.empty(), qPrintable(load.problems.empty() ? QString() : load.problems[0].describe()));
    const SystemData &data = load.data;
    QCOMPARE(data.stripTestCount(), 3);
    QCOMPARE(data.tests[1].code, QStringLiteral("T2"));
    QCOMPARE(data.tests[1].name, QStringLiteral("Test 2"));
    QCOMPARE(int(data.extraTests.size()), 2);
    QCOMPARE(data.extraTests[0].name, QStringLiteral("Extra 1"));
    QCOMPARE(data.organismCount(), 3);
    QCOMPARE(data.organisms[0].number, 1);
    QCOMPARE(data.organisms[2].number, 3);
    QCOMPARE(data.organisms[0].commentNumber, 1);
    QVERIFY(data.organisms[0].isHumanIsolate());
    QVERIFY(!data.organisms[1].isHumanIsolate());
    QCOMPARE(data.comments, QStringList({"First comment", "Second comment"}));
    // commentText counts from 1: number 2 gives the second comment, while 0 and 3, which is past
    // the two comments, give empty text.
    QCOMPARE(data.commentText(2), QStringLiteral("Second comment"));
    QCOMPARE(data.commentText(3), QString());
    QCOMPARE(data.commentText(0), QString());
    // Values are stored in thousandths: Beta's 19.9 for its first additional test comes back as
    // 0.199.
    QCOMPARE(data.probability(0, 4), -0.001f);
    QCOMPARE(data.probability(1, 3), 0.199f);
}

// Stored whole thousandths, each paired with the single-precision probability it should load as.
void TestSystemData::probabilitiesAreThousandthsInSinglePrecision_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<float>("expected");
    QTest::newRow("1000") << 1000 << 1.0f;
    QTest::newRow("0") << 0 << 0.0f;
    QTest::newRow("5") << 5 << 0.005f;
    QTest::newRow("990") << 990 << 0.99f;
    QTest::newRow("800") << 800 << 0.8f;
    QTest::newRow("200") << 200 << 0.2f;
}

void TestSystemData::probabilitiesAreThousandthsInSinglePrecision()
{
    QFETCH(int, stored);
    QFETCH(float, expected);
    DataSetSource source = fixtures::source(QStringLiteral("P1"), 1);
    // addOrganism is given the stored number divided by ten, so 990 thousandths are passed as 99.
    fixtures::addOrganism(&source, QStringLiteral("Only"), {stored / 10.0});
    QTemporaryDir dir;
    QVERIFY(fixtures::writeDataFiles(dir.path(), source));
    const SystemDataLoad load = loadSystemData(dir.path(), row(QStringLiteral("P1"), 1));
    QVERIFY(load.ok());
    // Exactly the single-precision value nearest the quotient.
    QCOMPARE(load.data.probability(0, 0), expected);
    // The loaded float must equal the double quotient rounded once to float, not a value reached
    // through other arithmetic.
    QVERIFY(double(load.data.probability(0, 0)) == double(float(stored / 1000.0)));
}

// Additional tests are the records in the tests file beyond NumTests; having no extra records is
// also valid.
void TestSystemData::extraTests_data()
{
    QTest::addColumn<int>("extra");
    QTest::newRow("NumTests + 3 records") << 3;
    QTest::newRow("exactly NumTests records") << 0;
}

void TestSystemData::extraTests()
{
    QFETCH(int, extra);
    DataSetSource source = fixtures::source(QStringLiteral("EX"), 4, extra);
    // Each organism needs a value for every test, strip and additional alike, so the vector has 4
    // + extra entries.
    std::vector<double> values(size_t(4 + extra), 50.0);
    fixtures::addOrganism(&source, QStringLiteral("One"), values);
    fixtures::addOrganism(&source, QStringLiteral("Two"), values);
    QTemporaryDir dir;
    QVERIFY(fixtures::writeDataFiles(dir.path(), source));
    const SystemDataLoad load = loadSystemData(dir.path(), row(QStringLiteral("EX"), 4));
    QVERIFY(load.ok());
    QCOMPARE(load.data.stripTestCount(), 4);
    QCOMPARE(int(load.data.extraTests.size()), extra);
    QCOMPARE(load.data.testCount(), 4 + extra);

    // The probabilities file must hold (NumTests + extra) values per organism.
    truncateFile(filePath(dir, datafiles::probabilitiesFileName(QStringLiteral("EX"))),
                 qint64(2 * (4 + extra) - 1) * 4);
    // Two organisms of 4 + extra values need 2 * (4 + extra) four-byte values, and the file was
    // cut one value short: with extra 3, 13 of the 14 values are left, so loading must fail as a
    // read past the end.
    const SystemDataLoad shortLoad = loadSystemData(dir.path(), row(QStringLiteral("EX"), 4));
    QVERIFY(!shortLoad.ok());
    QCOMPARE(shortLoad.error().code, int(FileError::ReadBeyondEof));
}

// Raw name bytes, each paired with the name the loader should make of them: blanks and control
// characters trimmed from the ends, the text cut to the field's length, and the bytes read as
// Windows-1252.
void TestSystemData::organismNames_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two blanks each side") << QByteArray("  Escherichia coli  ") << "Escherichia coli";
    // The 27 bytes do not fit the field, and the loader returns only the first 24 characters.
    QTest::newRow("27 characters") << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZ1") << "ABCDEFGHIJKLMNOPQRSTUVWX";
    QTest::newRow("control characters at the ends") << QByteArray("\t\x01Name\r\n") << "Name";
    QTest::newRow("Windows-1252 letters") << QByteArray("Citrobacter \xe9tude \x80") << QString::fromUtf8("Citrobacter étude €");
}

void TestSystemData::organismNames()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, expected);
    DataSetSource source = fixtures::source(QStringLiteral("NM"), 1);
    fixtures::addOrganism(&source, QStringLiteral("placeholder"), {50});
    QTemporaryDir dir;
    QVERIFY(fixtures::writeDataFiles(dir.path(), source));
    // Replaces the organisms file with one hand-built record: number 1, the name field, comment
    // number 0 and four closing bytes.
    QByteArray record;
    datafiles::appendInt32(&record, 1);
    datafiles::appendShortString(&record, stored, datafiles::OrganismNameChars);
    datafiles::appendInt32(&record, 0);
    record.append(char(1)).append(QByteArray(3, '\0'));
    QVERIFY(fixtures::writeText(filePath(dir, datafiles::organismsFileName(QStringLiteral("NM"))), record));

    const SystemDataLoad load = loadSystemData(dir.path(), row(QStringLiteral("NM"), 1));
    QVERIFY(load.ok());
    QCOMPARE(load.data.organisms[0].name, expected);
}

// A comments file written with no comments loads without any problem and leaves the list empty.
void TestSystemData::emptyCommentsFile()
{
    DataSetSource source = fixtures::source(QStringLiteral("NC"), 2);
    fixtures::addOrganism(&source, QStringLiteral("One"), {10, 90});
    QTemporaryDir dir;
    QVERIFY(fixtures::writeDataFiles(dir.path(), source));
    const SystemDataLoad load = loadSystemData(dir.path(), row(QStringLiteral("NC"), 2));
    QVERIFY(load.problems.empty());
    QVERIFY(load.data.comments.isEmpty());
}

// Each row names a fault to plant, the file the error must name, the expected FileError code, and
// a fragment of the problem text.
void TestSystemData::fatalFaults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("fragment");

    QTest::newRow("tests file missing") << "remove Tests" << "TestsABC.cvw" << int(FileError::FileNotFound) << "File not found";
    QTest::newRow("organisms file missing") << "remove Orgs" << "OrgsABC.cvw" << int(FileError::FileNotFound) << "File not found";
    QTest::newRow("comments file missing") << "remove Notes" << "NotesABC.cvw" << int(FileError::FileNotFound) << "File not found";
    QTest::newRow("probabilities missing") << "remove Probs" << "ProbsABC.cvw" << int(FileError::FileNotFound) << "File not found";
    QTest::newRow("fewer tests than NumTests") << "short Tests" << "TestsABC.cvw" << int(FileError::ReadBeyondEof) << "holds 2 test records";
    QTest::newRow("partial organism record") << "partial Orgs" << "OrgsABC.cvw" << int(FileError::ReadBeyondEof) << "partial record";
    QTest::newRow("partial comment record") << "partial Notes" << "NotesABC.cvw" << int(FileError::ReadBeyondEof) << "partial record";
    // Cutting four bytes removes the last value, leaving 14 values where 3 organisms of 5 tests
    // need 15.
    QTest::newRow("probabilities too short") << "short Probs" << "ProbsABC.cvw" << int(FileError::ReadBeyondEof) << "need 15";
    QTest::newRow("zero-length probabilities") << "empty Probs" << "ProbsABC.cvw" << int(FileError::ReadBeyondEof) << "holds 0 values";
    QTest::newRow("strip probability above 1000") << "strip 1200" << "ProbsABC.cvw" << int(FileError::BadContents) << "1200 is outside 0 to 1000";
    QTest::newRow("negative strip probability") << "strip -5" << "ProbsABC.cvw" << int(FileError::BadContents) << "-5 is outside 0 to 1000";
    QTest::newRow("additional probability above 1000") << "extra 1001" << "ProbsABC.cvw" << int(FileError::BadContents) << "1001 is outside";
    QTest::newRow("151 organisms") << "151 organisms" << "OrgsABC.cvw" << int(FileError::BadContents) << "151 organisms";
    QTest::newRow("51 tests in all") << "51 tests" << "TestsABC.cvw" << int(FileError::BadContents) << "51 tests in all";
    QTest::newRow("folder in place of a file") << "folder Notes" << "NotesABC.cvw" << int(FileError::AccessDenied) << "File access denied";
}

// Starts from the sound files and plants the row's fault, then requires a failed load whose error
// names the file and code, and whose problems include a fatal one containing the fragment.
void TestSystemData::fatalFaults()
{
    QFETCH(QString, fault);
    QFETCH(QString, file);
    QFETCH(int, code);
    QFETCH(QString, fragment);

    QTemporaryDir dir;
    QVERIFY(fixtures::writeDataFiles(dir.path(), soundSource()));
    const QString path = filePath(dir, file);
    // The first word chooses the action for the remove and partial rows; every other fault is
    // matched on its whole text.
    const QString action = fault.section(QLatin1Char(' '), 0, 0);
    if (action == QLatin1String("remove")) {
        QVERIFY(QFile::remove(path));
    } else if (fault == QLatin1String("short Tests")) {
        // Keeps two test records, where 3 strip and 2 additional records were written.
        truncateFile(path, 2 * datafiles::TestRecordSize);
    } else if (action == QLatin1String("partial")) {
        // Dropping three bytes leaves the last record incomplete.
        truncateFile(path, QFileInfo(path).size() - 3);
    } else if (fault == QLatin1String("short Probs")) {
        truncateFile(path, QFileInfo(path).size() - 4);
    } else if (fault == QLatin1String("empty Probs")) {
        truncateFile(path, 0);
    } else if (fault == QLatin1String("strip 1200")) {
        patchInt32(path, 4 * 6, 1200); // organism 2, strip test 2
    } else if (fault == QLatin1String("strip -5")) {
        // Offset 0 is organism 1's first strip value.
        patchInt32(path, 0, -5);
    } else if (fault == QLatin1String("extra 1001")) {
        // Offset 16 is the fifth value of organism 1, an additional test, since each organism
        // holds 3 + 2 values.
        patchInt32(path, 4 * 4, 1001);
    } else if (fault == QLatin1String("151 organisms")) {
        QFile orgs(path);
        QVERIFY(orgs.open(QIODevice::Append));
        // The three written records plus 148 empty ones make 151 organisms.
        orgs.write(QByteArray(148 * datafiles::OrganismRecordSize, '\0'));
    } else if (fault == QLatin1String("51 tests")) {
        QFile tests(path);
        QVERIFY(tests.open(QIODevice::Append));
        // The five written test records plus 46 make 51 tests in all.
        tests.write(QByteArray(46 * datafiles::TestRecordSize, '\0'));
    } else if (fault == QLatin1String("folder Notes")) {
        QVERIFY(QFile::remove(path));
        // A folder bearing the file's name cannot be read as a file, so the loader reports that
        // access is denied.
        QVERIFY(QDir(dir.path()).mkdir(file));
    }

    const SystemDataLoad load = loadSystemData(dir.path(), row(QStringLiteral("ABC"), 3));
    QVERIFY(!load.ok());
    QCOMPARE(load.error().fileName, file);
    QCOMPARE(load.error().code, code);
    QVERIFY2(hasProblem(load, file, true, fragment),
             qPrintable(load.problems.empty() ? QStringLiteral("no problem") : load.problems[0].describe()));
}

void TestSystemData::everyMissingFileIsNamed_data()
{
    // The probabilities cannot be read without the tests and organisms, but
    // a missing probabilities file is still named.
    QTest::addColumn<QStringList>("removed");
    QTest::newRow("all four") << QStringList{"TestsABC.cvw", "OrgsABC.cvw", "NotesABC.cvw", "ProbsABC.cvw"};
    QTest::newRow("tests and probabilities") << QStringList{"TestsABC.cvw", "ProbsABC.cvw"};
    QTest::newRow("organisms and probabilities") << QStringList{"OrgsABC.cvw", "ProbsABC.cvw"};
    QTest::newRow("tests only") << QStringList{"TestsABC.cvw"};
}

// Every removed file must be reported as a fatal File not found, in the order the row lists them,
// and error() must name the first of them.
void TestSystemData::everyMissingFileIsNamed()
{
    QFETCH(QStringList, removed);
    QTemporaryDir dir;
    QVERIFY(fixtures::writeDataFiles(dir.path(), soundSource()));
    for (const QString &name : removed)
        QVERIFY(QFile::remove(filePath(dir, name)));
    const SystemDataLoad load = loadSystemData(dir.path(), row(QStringLiteral("ABC"), 3));
    QStringList named;
    for (const DataProblem &problem : load.problems) {
        if (problem.fatal && problem.ioCode == FileError::FileNotFound)
            named << problem.fileName;
    }
    QCOMPARE(named, removed);
    QCOMPARE(load.error().fileName, removed.first());
}

// Faults the loader only warns about: the load still succeeds and reports exactly one warning.
void TestSystemData::warnings_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("fragment");

    QTest::newRow("organism number out of order") << "number" << "OrgsABC.cvw" << "Organism number 7 differs";
    QTest::newRow("comment number past the end") << "comment 9" << "OrgsABC.cvw" << "comment number 9";
    QTest::newRow("negative comment number") << "comment -1" << "OrgsABC.cvw" << "comment number -1";
    QTest::newRow("length byte beyond the field") << "length" << "TestsABC.cvw" << "length byte says 200";
}

void TestSystemData::warnings()
{
    QFETCH(QString, fault);
    QFETCH(QString, file);
    QFETCH(QString, fragment);

    QTemporaryDir dir;
    QVERIFY(fixtures::writeDataFiles(dir.path(), soundSource()));
    const QString path = filePath(dir, file);
    if (fault == QLatin1String("number")) {
        // The second record starts at OrganismRecordSize, and its number 2 becomes 7.
        patchInt32(path, datafiles::OrganismRecordSize, 7);
    } else if (fault.startsWith(QLatin1String("comment"))) {
        // Offset 32 in the organisms file holds the first organism's comment number, which is set
        // to the number in the row's text.
        patchInt32(path, 32, fault.section(QLatin1Char(' '), 1).toInt());
    } else if (fault == QLatin1String("length")) {
        QFile tests(path);
        QVERIFY(tests.open(QIODevice::ReadWrite));
        // Byte 4 of the tests file is the length byte the warning names; 200 is more than the
        // field holds.
        tests.seek(4);
        tests.write(QByteArray(1, char(200)));
    }
    const SystemDataLoad load = loadSystemData(dir.path(), row(QStringLiteral("ABC"), 3));
    QVERIFY(load.ok());
    QVERIFY2(hasProblem(load, file, false, fragment),
             qPrintable(load.problems.empty() ? QStringLiteral("no problem") : load.problems[0].describe()));
    QCOMPARE(int(load.warnings().size()), 1);
    // The tables stay usable.
    QCOMPARE(load.data.organismCount(), 3);
    // 3 organisms of 5 tests give 15 probabilities.
    QCOMPARE(int(load.data.probabilities.size()), 15);
}

// Cuts the probabilities file to 40 bytes, which is 10 values, and checks the full message: the
// fault's text, then the file name and its detail.
void TestSystemData::errorMessageNamesFileAndFault()
{
    QTemporaryDir dir;
    QVERIFY(fixtures::writeDataFiles(dir.path(), soundSource()));
    truncateFile(filePath(dir, QStringLiteral("ProbsABC.cvw")), 40);
    const FileError error = loadSystemData(dir.path(), row(QStringLiteral("ABC"), 3)).error();
    QCOMPARE(error.message(), QStringLiteral("Read beyond end of file.\n\nProbsABC.cvw: The file holds 10 values; "
                                             "3 organisms of 5 tests need 15."));

    // An id of "../" must not load, even though the folder holds valid files for ABC.
    SystemRow unsafe = row(QStringLiteral("../"), 3);
    QVERIFY(!loadSystemData(dir.path(), unsafe).ok());
}

QTEST_GUILESS_MAIN(TestSystemData)
#include "tst_systemdata.moc"
