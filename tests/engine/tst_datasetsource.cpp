// The readable data-set source and its compiler.

#include "fixtures.h"

#include "engine/systemdata/datasetsource.h"
#include "engine/systemdata/organismcodes.h"
#include "engine/systemdata/systemdata.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A valid source that each test edits by plain text replacement. Organism rows have five parts
// split by "|": name, comment number, human flag, strip percentages in the header's code order,
// and additional values, where "-" means no data. The thirteenth line of this text is the
// Escherichia coli row.
const QString kGood = QStringLiteral(
    "# remark\n"
    "[system]\n"
    "id = ZZ1\n"
    "[tests]\n"
    "GLU   Glucose (acid)\n"
    "IND   Indole  # a remark after the name\n"
    "[additional]\n"
    "OX    Oxidase\n"
    "[comments]\n"
    "1  Serotyping needed.\n"
    "[organisms]\n"
    "name | comment | human | GLU IND | OX\n"
    "Escherichia coli | 0 | yes | 100 98 | 0\n"
    "Salmonella Typhi | 1 | no  | 100 0.5 | -\n");

} // namespace

class TestDataSetSource : public QObject
{
    Q_OBJECT

private slots:
    void parsesAndCompilesToWhatTheProgramReads();
    void faults_data();
    void faults();
    void textOutsideWindows1252IsRefused();
    void snomedConceptIds_data();
    void snomedConceptIds();
    void sourceCarriesCodesIntoTheirFile();
};

// Each row gives an id and either an empty problem, meaning the id must be accepted, or a fragment
// the returned message must contain. The five accepted ids have 7 to 9 digits; each refused one
// alters an accepted id by one slip.
void TestDataSetSource::snomedConceptIds_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("problem");
    // Concepts as published (the root, a finding, organisms of 8 and 9
    // digits), then what a typing slip or a wrong column gives.
    QTest::newRow("root concept") << "138875005" << QString();
    QTest::newRow("clinical finding") << "404684003" << QString();
    QTest::newRow("Escherichia coli") << "112283007" << QString();
    QTest::newRow("Citrobacter freundii") << "6265002" << QString();
    QTest::newRow("Klebsiella pneumoniae") << "56415008" << QString();
    QTest::newRow("last digit mistyped") << "112283008" << "wrong check digit (the Verhoeff check gives 7";
    QTest::newRow("two digits swapped") << "112238007" << "wrong check digit";
    QTest::newRow("description id") << "112283017" << "partition 01";
    QTest::newRow("leading zero") << "0112283007" << "begins with 0";
    QTest::newRow("too short") << "12345" << "6 to 18 digits";
    QTest::newRow("letters") << "11228300A" << "6 to 18 digits";
}

void TestDataSetSource::snomedConceptIds()
{
    QFETCH(QString, id);
    QFETCH(QString, problem);
    // An empty answer means accepted; only containment is checked, so a message may say more than
    // its fragment.
    const QString found = organismcodes::snomedConceptProblem(id);
    if (problem.isEmpty())
        QVERIFY2(found.isEmpty(), qPrintable(found));
    else
        QVERIFY2(found.contains(problem), qPrintable(found));
}

// A sixth part "snomed": codes checked, written beside the data files, and
// read back by name; a compile without codes leaves no file of them.
void TestDataSetSource::sourceCarriesCodesIntoTheirFile()
{
    // Adds a sixth part: the header gains "snomed", the Escherichia coli row (the only one ending
    // "| 0") gets a concept id, and the Salmonella Typhi row (the only one ending "| -") gets an
    // empty one.
    QString coded = kGood;
    coded.replace(QStringLiteral("| OX\n"), QStringLiteral("| OX | snomed\n"));
    coded.replace(QStringLiteral("| 0\n"), QStringLiteral("| 0 | 112283007\n"));
    coded.replace(QStringLiteral("| -\n"), QStringLiteral("| - |\n"));
    const ParsedSource parsed = parseDataSetSource(coded);
    QVERIFY2(parsed.ok(), qPrintable(parsed.ok() ? QString() : parsed.problems[0].text));
    CompiledFiles files;
    std::vector<SourceProblem> problems;
    QVERIFY(compileDataSet(parsed.source, &files, &problems));
    QTemporaryDir dir;
    // The bytes go under the name codesFileName gives for ZZ1, in the directory the CodeBook then
    // reads, so lookups find them by the data set's id.
    QFile file(QDir(dir.path()).filePath(organismcodes::codesFileName(QStringLiteral("ZZ1"))));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(files.codes);
    file.close();
    organismcodes::CodeBook book(dir.path());
    QCOMPARE(book.snomedOf(QStringLiteral("ZZ1"), QStringLiteral("Escherichia coli")), QStringLiteral("112283007"));
    QCOMPARE(book.snomedOf(QStringLiteral("ZZ1"), QStringLiteral("Salmonella Typhi")), QString());
    // An id with a parent-directory step finds nothing, even though the ZZ1 file is present.
    QCOMPARE(book.snomedOf(QStringLiteral("../ZZ1"), QStringLiteral("Escherichia coli")), QString());

    // The files object still holds the codes from above, so empty codes here show that compiling
    // replaces them rather than keeping old bytes.
    QVERIFY(compileDataSet(parseDataSetSource(kGood).source, &files, &problems));
    QVERIFY(files.codes.isEmpty());
    // A mistyped check digit is caught while parsing, as one problem placed on the thirteenth
    // source line, the Escherichia coli row.
    coded.replace(QStringLiteral("112283007"), QStringLiteral("112283008"));
    const ParsedSource wrong = parseDataSetSource(coded);
    QCOMPARE(int(wrong.problems.size()), 1);
    QCOMPARE(wrong.problems[0].line, 13);
}

void TestDataSetSource::parsesAndCompilesToWhatTheProgramReads()
{
    const ParsedSource parsed = parseDataSetSource(kGood);
    QVERIFY2(parsed.ok(), qPrintable(parsed.ok() ? QString() : parsed.problems[0].text));
    QCOMPARE(parsed.source.tests.size(), size_t(2));
    QCOMPARE(parsed.source.tests[1].name, QStringLiteral("Indole"));
    // Values become thousandths in strip then additional order: 100 gives 1000, 0.5 gives 5, and
    // the "-" under OX gives -1.
    QCOMPARE(parsed.source.organisms[1].thousandths, (std::vector<int>{1000, 5, -1}));

    QTemporaryDir dir;
    QVERIFY(fixtures::writeDataFiles(dir.path(), parsed.source));
    SystemRow row;
    row.id = QStringLiteral("ZZ1");
    row.numTests = 2;
    const SystemDataLoad load = loadSystemData(dir.path(), row);
    QVERIFY(load.problems.empty());
    QCOMPARE(load.data.tests[0].code, QStringLiteral("GLU"));
    QCOMPARE(load.data.extraTests[0].name, QStringLiteral("Oxidase"));
    QCOMPARE(load.data.organisms[1].name, QStringLiteral("Salmonella Typhi"));
    QCOMPARE(load.data.organisms[1].commentNumber, 1);
    QVERIFY(!load.data.organisms[1].isHumanIsolate());
    // Salmonella Typhi's Indole value of 5 thousandths reads back as 0.005; the -1 under OX stays
    // negative.
    QCOMPARE(load.data.probability(1, 1), 0.005f);
    QVERIFY(load.data.probability(1, 2) < 0.0f);
    // The comment is stored without its leading number.
    QCOMPARE(load.data.comments, QStringList{QStringLiteral("Serotyping needed.")});
}

void TestDataSetSource::faults_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("fragment");

    // Each row names a fragment of kGood, its replacement and a piece of the expected message. 0.5
    // passes but 9.85 fails, and "-" is allowed only in the additional part. GLUCOSE7 has 8
    // characters, "Glucose fermentation (acid)" 27, "Escherichia coli biogroup one" 29.
    QTest::newRow("value count") << "| 100 98 | 0" << "| 100 | 0" << "1 strip values";
    QTest::newRow("percentage above 100") << "100 98 | 0" << "100 101 | 0" << "Bad percentage \"101\"";
    QTest::newRow("two decimals") << "100 98 | 0" << "100 9.85 | 0" << "Bad percentage";
    QTest::newRow("no data on a strip test") << "100 98 | 0" << "100 - | 0" << "Bad percentage \"-\"";
    QTest::newRow("header codes") << "GLU IND | OX" << "IND GLU | OX" << "strip test codes differ";
    QTest::newRow("human flag") << "| 0 | yes |" << "| 0 | maybe |" << "yes\" or \"no";
    // Only one comment exists, so 4 points past the end; the next row renumbers the first comment
    // to 2.
    QTest::newRow("comment past the end") << "| 1 | no" << "| 4 | no" << "Comment number 4";
    QTest::newRow("comment numbers out of order") << "1  Serotyping" << "2  Serotyping" << "out of order";
    QTest::newRow("long short code") << "GLU   Glucose" << "GLUCOSE7   Glucose" << "longer than 6";
    QTest::newRow("long test name") << "Glucose (acid)" << "Glucose fermentation (acid)" << "longer than 20";
    QTest::newRow("long organism name") << "Escherichia coli |" << "Escherichia coli biogroup one |" << "1 to 24";
    QTest::newRow("missing id") << "id = ZZ1" << "" << "must give an id";
    QTest::newRow("unknown section") << "[comments]" << "[remarks]" << "Unknown section";
    QTest::newRow("missing part") << "| 0 | yes | 100 98 | 0" << "| 0 | yes | 100 98" << "five parts";
}

void TestDataSetSource::faults()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, fragment);
    QString text = kGood;
    // Without this guard a stale fragment would leave the text valid and the row would fail for
    // the wrong reason.
    QVERIFY(text.contains(from));
    text.replace(from, to);
    const ParsedSource parsed = parseDataSetSource(text);
    QVERIFY(!parsed.ok());
    // One fault may raise several problems, so any that contains the fragment satisfies the row.
    bool found = false;
    for (const SourceProblem &problem : parsed.problems)
        found = found || problem.text.contains(fragment);
    QVERIFY2(found, qPrintable(parsed.problems.front().text));
}

void TestDataSetSource::textOutsideWindows1252IsRefused()
{
    QString text = kGood;
    // The parser accepts the Greek alpha; only compiling refuses it, with a message naming
    // Windows-1252, which has no such letter.
    text.replace(QStringLiteral("Oxidase"), QString::fromUtf8("Oxidase \u03b1"));
    const ParsedSource parsed = parseDataSetSource(text);
    QVERIFY(parsed.ok());
    CompiledFiles files;
    std::vector<SourceProblem> problems;
    QVERIFY(!compileDataSet(parsed.source, &files, &problems));
    QVERIFY(problems.front().text.contains(QStringLiteral("Windows-1252")));
}

// Creates a QCoreApplication without a GUI and runs every private slot, feeding each from its
// _data rows.
QTEST_GUILESS_MAIN(TestDataSetSource)
#include "tst_datasetsource.moc"
