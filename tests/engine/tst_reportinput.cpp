// What the report takes from the identification on show and from the
// details: every test row, the table cell by cell (columns without an
// organism left empty), the comment lines, and each detail under its own
// label.

#include "identificationfixture.h"

#include "engine/identification/idsession.h"
#include "engine/report/reportinput.h"

#include <QTemporaryDir>
#include <QtTest>

using idfixture::Organism;

namespace {

// Every session below is built on this one locale rather than the machine's, so whatever the
// session formats comes out the same wherever the tests run.
const QLocale english(QLocale::English, QLocale::UnitedStates);

// Four tests; Alpha carries comment 1, Beta comment 2.
void chooseSystem(IdSession *session)
{
    // Each organism gives a name, five numbers and, for Alpha and Beta, a comment number; Gamma
    // gives none, and two comment texts are passed below.
    const std::vector<Organism> organisms{{"Alpha", {900, 100, 900, 100, 500}, 1},
                                          {"Beta", {100, 900, 100, 900, 100}, 2},
                                          {"Gamma", {500, 500, 500, 500, 900}}};
    // The code given to systemRow shows up as the system title checked in detailsUnderTheirLabels,
    // and the four strip codes become the second cell of each test row in
    // carriesTheIdentification.
    session->setSystem(idfixture::systemRow(QStringLiteral("ABC"), 4, 2),
                       idfixture::systemData(idfixture::stripTests(4, {"ONE", "TWO", "THR", "FOU"}), 1, organisms,
                                             {QStringLiteral("Alpha's comment"), QStringLiteral("Beta's comment")}));
}

// Every label and value is distinct, so a test can tell which field landed where; notesLines is
// left empty for notesLines() to fill.
report::Details sampleDetails()
{
    report::Details details;
    details.accNumLabel = QStringLiteral("Lab Number");
    details.dateLabel = QStringLiteral("Taken");
    details.nameLabel = QStringLiteral("Patient");
    details.specimenLabel = QStringLiteral("Sample");
    details.sourceLabel = QStringLiteral("Ward");
    details.notesLabel = QStringLiteral("Remarks");
    details.accNum = QStringLiteral("A-1");
    details.date = QStringLiteral("2/3/2009");
    details.name = QStringLiteral("Smith");
    details.specimen = QStringLiteral("Urine");
    details.source = QStringLiteral("Ward 7");
    return details;
}

} // namespace

class TestReportInput : public QObject
{
    Q_OBJECT

private slots:
    void carriesTheIdentification();
    void detailsUnderTheirLabels();
    void notesLines_data();
    void notesLines();
    void noSystemChosen();
    void pdfFileOffered_data();
    void pdfFileOffered();
    void pdfFileOfferedNeverTaken();
};

void TestReportInput::carriesTheIdentification()
{
    IdSession session(english);
    chooseSystem(&session);
    QString error;
    // One sign per test, in strip order; if the session rejects them, its error text becomes the
    // failure message.
    QVERIFY2(session.applyResults(QStringLiteral("+-?-"), &error), qPrintable(error));

    const report::Input input = report::reportInput(session, QStringLiteral("Window"), sampleDetails());
    QCOMPARE(input.numTests, 4);
    // The octal code is taken as the session's entry shows it, and the literal then pins that text
    // for these four results.
    QCOMPARE(input.octalCode, session.entry().codeText());
    QCOMPARE(input.octalCode, QStringLiteral("40"));
    QCOMPARE(int(input.tests.size()), 4);
    // Each test row holds the sign, the strip code and the name, in that order.
    QCOMPARE(input.tests[0], (std::array<QString, 3>{"+", "ONE", "Test 1"}));
    QCOMPARE(input.tests[2], (std::array<QString, 3>{"?", "THR", "Test 3"}));
    QCOMPARE(input.tests[3], (std::array<QString, 3>{"-", "FOU", "Test 4"}));

    // Indexed [column][row], as the grid's cells.
    QCOMPARE(input.table[1][IdTable::NameRow], QStringLiteral("Alpha"));
    QCOMPARE(input.table[0][IdTable::PreferredRow], QStringLiteral("Preferred ID Choice"));
    // Three organisms rank; the empty columns' "Yes" in the Additional
    // Tests row would read like a result, so they print nothing.
    const int ranked = session.rankedCount();
    QCOMPARE(ranked, 3);
    QCOMPARE(session.table().cell(ranked + 1, IdTable::AdditionalTestsRow), QStringLiteral("Yes"));
    // Every cell of the report's table must equal the session's cell up to column ranked, captions
    // included, and must be empty beyond it.
    for (int column = 0; column < IdTable::ColumnCount; ++column) {
        for (int row = 0; row < IdTable::RowCount; ++row)
            QCOMPARE(input.table[size_t(column)][size_t(row)],
                     column <= ranked ? session.table().cell(column, row) : QString());
    }
    // Without this check, an empty list on both sides would let the comparison below pass
    // trivially.
    QVERIFY(!input.comments.isEmpty());
    QCOMPARE(input.comments, session.notes());
}

void TestReportInput::detailsUnderTheirLabels()
{
    IdSession session(english);
    chooseSystem(&session);
    const report::Input input =
        report::reportInput(session, QStringLiteral("Window"), sampleDetails());
    QCOMPARE(input.title, QStringLiteral("Window"));
    // The title of the system on show.
    QCOMPARE(input.systemTitle, QStringLiteral("Test system ABC"));
    // Turns a detail into a two-item list, so label and value are compared in one step and both
    // show on failure.
    const auto pair = [](const report::Input::Detail &detail) { return QStringList{detail.label, detail.value}; };
    QCOMPARE(pair(input.accNum), QStringList({"Lab Number", "A-1"}));
    QCOMPARE(pair(input.date), QStringList({"Taken", "2/3/2009"}));
    QCOMPARE(pair(input.name), QStringList({"Patient", "Smith"}));
    QCOMPARE(pair(input.specimen), QStringList({"Sample", "Urine"}));
    QCOMPARE(pair(input.source), QStringList({"Ward", "Ward 7"}));
    QCOMPARE(input.notesLabel, QStringLiteral("Remarks"));
    // The label's caption keeps its blank; the report adds the colon.
    QCOMPARE(input.octalLabel, QStringLiteral("Octal Code "));
    // An empty window title is accepted, and a fourth argument replaces the octal label entirely,
    // with no trailing blank added.
    const report::Input relabelled =
        report::reportInput(session, QString(), sampleDetails(), QStringLiteral("Code"));
    QCOMPARE(relabelled.octalLabel, QStringLiteral("Code"));
}

// Only empty strings at the end are trimmed; an empty line before text, or a line of spaces, is
// kept as it is.
void TestReportInput::notesLines_data()
{
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("printed");

    QTest::newRow("none") << QStringList{} << QStringList{};
    QTest::newRow("four empty lines are none") << QStringList{"", "", "", ""} << QStringList{};
    QTest::newRow("trailing empty lines dropped") << QStringList{"a", "b", "", ""} << QStringList{"a", "b"};
    QTest::newRow("an empty line inside stays") << QStringList{"a", "", "c", ""} << QStringList{"a", "", "c"};
    QTest::newRow("a leading empty line stays") << QStringList{"", "b"} << QStringList{"", "b"};
    QTest::newRow("blank text is text") << QStringList{"a", " "} << QStringList{"a", " "};
}

void TestReportInput::notesLines()
{
    QFETCH(QStringList, shown);
    QFETCH(QStringList, printed);

    IdSession session(english);
    chooseSystem(&session);
    report::Details details = sampleDetails();
    details.notesLines = shown;
    // Only the notes lines differ from sampleDetails, so any change in the output comes from the
    // trimming alone.
    QCOMPARE(report::reportInput(session, QString(), details).notesLines, printed);
}

void TestReportInput::noSystemChosen()
{
    // A fresh session with no system still yields an input, with zero tests and an empty test
    // list.
    const IdSession session(english);
    const report::Input input = report::reportInput(session, QString(), sampleDetails());
    QCOMPARE(input.numTests, 0);
    QVERIFY(input.tests.empty());
}

// The rows cover how the number and date become a file name: slashes in the date turn to dashes
// while other separators stay, an empty or blank number becomes report, a missing date drops its
// part, and path separators, colons and the characters *?<>|" turn to underscores.
void TestReportInput::pdfFileOffered_data()
{
    QTest::addColumn<QString>("accNum");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("name");
    QTest::newRow("number and date") << "A123" << "6/12/2026" << "A123 6-12-2026.pdf";
    QTest::newRow("other date separator") << "A123" << "6.12.2026" << "A123 6.12.2026.pdf";
    QTest::newRow("no number") << "" << "6/12/2026" << "report 6-12-2026.pdf";
    QTest::newRow("no date") << "A123" << "" << "A123.pdf";
    QTest::newRow("neither") << "  " << "" << "report.pdf";
    // The leading dots and the slash leave a single underscore, so the name cannot point to a
    // parent folder.
    QTest::newRow("separators in the number") << "../x\\y:z" << "1/2/2026" << "_x_y_z 1-2-2026.pdf";
    QTest::newRow("characters other systems refuse") << "a*b?<c>|\"d" << "1/2/2026" << "a_b__c___d 1-2-2026.pdf";
    // Dots are dropped only at the very ends of the number: the tab becomes an underscore, so the
    // dots after it stay, while the trailing two go.
    QTest::newRow("tab and dots around") << "\t..A1.." << "1/2/2026" << "_..A1 1-2-2026.pdf";
}

// The file offered lies in the working folder and is named after the
// report's accession number and date, never leading out of that folder.
void TestReportInput::pdfFileOffered()
{
    QFETCH(QString, accNum);
    QFETCH(QString, date);
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString path = report::suggestedPdfPath(dir.path(), accNum, date);
    // Comparing absolute folder paths shows that no row, the ../ one included, leads out of the
    // working folder.
    QCOMPARE(QFileInfo(path).absolutePath(), QDir(dir.path()).absolutePath());
    QCOMPARE(QFileInfo(path).fileName(), name);
}

// A report written before under the same name is not offered again.
void TestReportInput::pdfFileOfferedNeverTaken()
{
    QTemporaryDir dir;
    const QDir folder(dir.path());
    QCOMPARE(report::suggestedPdfPath(dir.path(), QStringLiteral("A1"), QStringLiteral("1/2/2026")),
             folder.filePath(QStringLiteral("A1 1-2-2026.pdf")));
    // The unnumbered name counts as the first and (2) as the second, so with both taken the next
    // offer is (3); the files themselves stay empty.
    for (const char *taken : {"A1 1-2-2026.pdf", "A1 1-2-2026 (2).pdf"}) {
        // Opening for writing creates the file, and the QFile closes it when it leaves scope at
        // the end of each pass.
        QFile file(folder.filePath(QString::fromLatin1(taken)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QCOMPARE(report::suggestedPdfPath(dir.path(), QStringLiteral("A1"), QStringLiteral("1/2/2026")),
             folder.filePath(QStringLiteral("A1 1-2-2026 (3).pdf")));
}

// Runs the slots with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(TestReportInput)
#include "tst_reportinput.moc"
