// Test-result entry and the octal code: result keys, toggling, the
// indeterminate limit, the code kept in step with the results both ways.

#include "identificationfixture.h"

#include "engine/entry/testentry.h"

#include <QtTest>

using idfixture::enterResults;
using idfixture::freshEntry;
using idfixture::resultsOf;

class TestTestEntry : public QObject
{
    Q_OBJECT

private slots:
    void resultKeys_data();
    void resultKeys();
    void typingStepsDownAndWraps();
    void settingKeepsCurrentRow();
    void indeterminateLimit_data();
    void indeterminateLimit();
    void indeterminateLimitCountsCurrentResults();
    void toggle_data();
    void toggle();
    void currentRowStaysInsideStrip();
    void octalCode_data();
    void octalCode();
    void typedCode_data();
    void typedCode();
    void digitFilter_data();
    void digitFilter();
    void programWriteSkipsOneChange();
    void unchangedWriteLeavesNextChangeSkipped();
    void resetCode();
    void writtenCode_data();
    void writtenCode();
};

// Each row types one key on row 1 of four negative tests, with up to two indeterminate results
// allowed, and gives the results, whether recalculation is needed, the new current row and the
// code.
void TestTestEntry::resultKeys_data()
{
    QTest::addColumn<QChar>("key");
    QTest::addColumn<QString>("results");
    QTest::addColumn<bool>("recalculate");
    QTest::addColumn<int>("currentRow");
    QTest::addColumn<QString>("code");

    // Four tests, all "-", the key typed on the second row (weight 2).
    QTest::newRow("+") << QChar('+') << "-+--" << true << 2 << "20";
    QTest::newRow("= means +") << QChar('=') << "-+--" << true << 2 << "20";
    QTest::newRow("? adds nothing to the digit") << QChar('?') << "-?--" << true << 2 << "00";
    QTest::newRow("/ means ?") << QChar('/') << "-?--" << true << 2 << "00";
    // A result that is already there needs no recalculation, but the row still steps down.
    QTest::newRow("- on a - row still steps") << QChar('-') << "----" << false << 2 << "00";
    QTest::newRow("_ means -") << QChar('_') << "----" << false << 2 << "00";
    // Keys that stand for no result leave the results and the current row as they were.
    QTest::newRow("letter ignored") << QChar('p') << "----" << false << 1 << "00";
    QTest::newRow("digit ignored") << QChar('1') << "----" << false << 1 << "00";
    QTest::newRow("blank ignored") << QChar(' ') << "----" << false << 1 << "00";
    QTest::newRow("* ignored") << QChar('*') << "----" << false << 1 << "00";
}

// The results, codeText, octalCode and the count of "?" must all agree after the key.
void TestTestEntry::resultKeys()
{
    QFETCH(QChar, key);
    QFETCH(QString, results);
    QFETCH(bool, recalculate);
    QFETCH(int, currentRow);
    QFETCH(QString, code);

    TestEntry entry = freshEntry(4, 2);
    entry.setCurrentRow(1);
    const TestEntry::Outcome outcome = entry.typeResultKey(key);
    QCOMPARE(outcome.recalculate, recalculate);
    QVERIFY(!outcome.refused);
    QCOMPARE(resultsOf(entry), results);
    QCOMPARE(entry.currentRow(), currentRow);
    QCOMPARE(entry.codeText(), code);
    QCOMPARE(entry.octalCode(), code);
    QCOMPARE(entry.indeterminateCount(), int(results.count(QLatin1Char('?'))));
}

// Typing steps the current row down and wraps from the last row to the first; three "+" give the
// code 7.
void TestTestEntry::typingStepsDownAndWraps()
{
    TestEntry entry = freshEntry(3, 0);
    for (const int expectedRow : {1, 2, 0}) {
        QVERIFY(entry.typeResultKey(QLatin1Char('=')).recalculate);
        QCOMPARE(entry.currentRow(), expectedRow);
    }
    QCOMPARE(resultsOf(entry), QStringLiteral("+++"));
    QCOMPARE(entry.codeText(), QStringLiteral("7"));

    // Same result again: nothing to compute, but the row still moves on.
    entry.setCurrentRow(2);
    QVERIFY(!entry.typeResult(TestResult::Positive).recalculate);
    QCOMPARE(entry.currentRow(), 0);
}

// setResult changes only the given row and never moves the current row; rows outside the strip are
// ignored and need no recalculation.
void TestTestEntry::settingKeepsCurrentRow()
{
    TestEntry entry = freshEntry(4, 1);
    entry.setCurrentRow(2);
    QVERIFY(entry.setResult(2, TestResult::Positive).recalculate);
    QCOMPARE(entry.currentRow(), 2);
    QVERIFY(entry.setResult(2, TestResult::Indeterminate).recalculate);
    QCOMPARE(entry.currentRow(), 2);
    QCOMPARE(resultsOf(entry), QStringLiteral("--?-"));
    QCOMPARE(entry.indeterminateCount(), 1);
    QVERIFY(!entry.setResult(2, TestResult::Indeterminate).recalculate);
    QCOMPARE(entry.currentRow(), 2);
    // Another row than the current one, and rows outside the strip.
    QVERIFY(entry.setResult(0, TestResult::Positive).recalculate);
    QCOMPARE(entry.currentRow(), 2);
    QVERIFY(!entry.setResult(-1, TestResult::Positive).recalculate);
    QVERIFY(!entry.setResult(4, TestResult::Positive).recalculate);
    QCOMPARE(resultsOf(entry), QStringLiteral("+-?-"));
    // "+-?" weighs 4 and "-" weighs 0, so the code is 40.
    QCOMPARE(entry.codeText(), QStringLiteral("40"));
}

// Each row fills the first maxNulls rows with "?", then tries one more on row 4, either typed or
// set directly.
void TestTestEntry::indeterminateLimit_data()
{
    QTest::addColumn<int>("maxNulls");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QString>("warning");

    QTest::newRow("MaxNulls 0") << 0 << true << "Maximum number of indeterminate results is 0.";
    QTest::newRow("MaxNulls 1") << 1 << true << "Maximum number of indeterminate results is 1.";
    QTest::newRow("MaxNulls 2") << 2 << true << "Maximum number of indeterminate results is 2.";
    QTest::newRow("MaxNulls 2, set, not typed") << 2 << false << "Maximum number of indeterminate results is 2.";
}

// The refused outcome carries the warning and leaves the results, the current row and the count
// unchanged.
void TestTestEntry::indeterminateLimit()
{
    QFETCH(int, maxNulls);
    QFETCH(bool, typed);
    QFETCH(QString, warning);

    TestEntry entry = freshEntry(6, maxNulls);
    QVERIFY(enterResults(&entry, QString(maxNulls, QLatin1Char('?'))));
    QCOMPARE(entry.indeterminateCount(), maxNulls);

    entry.setCurrentRow(4);
    const QString before = resultsOf(entry);
    const TestEntry::Outcome outcome =
        typed ? entry.typeResultKey(QLatin1Char('/')) : entry.setResult(4, TestResult::Indeterminate);
    QVERIFY(outcome.refused);
    QCOMPARE(outcome.warning, warning);
    QVERIFY(!outcome.recalculate);
    QCOMPARE(resultsOf(entry), before);
    QCOMPARE(entry.currentRow(), 4);
    QCOMPARE(entry.indeterminateCount(), maxNulls);
}

void TestTestEntry::indeterminateLimitCountsCurrentResults()
{
    TestEntry entry = freshEntry(4, 2);
    QVERIFY(enterResults(&entry, QStringLiteral("??")));
    entry.setCurrentRow(2);
    // With two "?" already entered, a third is refused.
    QVERIFY(entry.typeResultKey(QLatin1Char('?')).refused);

    // A "?" pressed on a row that already holds "?" is no new one.
    entry.setCurrentRow(1);
    const TestEntry::Outcome same = entry.typeResultKey(QLatin1Char('?'));
    QVERIFY(!same.refused);
    QVERIFY(!same.recalculate);
    QCOMPARE(entry.currentRow(), 2);

    // Changing a "?" frees a place for one elsewhere.
    entry.setCurrentRow(0);
    QVERIFY(entry.typeResultKey(QLatin1Char('+')).recalculate);
    QCOMPARE(entry.indeterminateCount(), 1);
    entry.setCurrentRow(3);
    const TestEntry::Outcome freed = entry.typeResultKey(QLatin1Char('?'));
    QVERIFY(!freed.refused);
    QCOMPARE(resultsOf(entry), QStringLiteral("+?-?"));
    QCOMPARE(entry.indeterminateCount(), 2);
}

// Each row gives the results before and after the second row is toggled, and the code that
// follows.
void TestTestEntry::toggle_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("code");

    // Three tests; the second (weight 2) is toggled, the first is "+".
    QTest::newRow("- becomes +") << "+--" << "++-" << "6";
    QTest::newRow("+ becomes -") << "++-" << "+--" << "4";
    // "?" adds nothing, so the digit is 4 both before and after.
    QTest::newRow("? becomes -, digit unchanged") << "+?-" << "+--" << "4";
}

// toggleResult never leaves a "?" and keeps the current row.
void TestTestEntry::toggle()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, code);

    TestEntry entry = freshEntry(3, 1);
    QVERIFY(enterResults(&entry, before));
    entry.setCurrentRow(1);
    QVERIFY(entry.toggleResult(1));
    QCOMPARE(resultsOf(entry), after);
    QCOMPARE(entry.indeterminateCount(), 0);
    QCOMPARE(entry.currentRow(), 1);
    QCOMPARE(entry.codeText(), code);
    QCOMPARE(entry.octalCode(), code);
}

// setCurrentRow ignores rows outside 0 to 4 and keeps the last valid one.
void TestTestEntry::currentRowStaysInsideStrip()
{
    TestEntry entry = freshEntry(5, 0);
    entry.setCurrentRow(3);
    QCOMPARE(entry.currentRow(), 3);
    entry.setCurrentRow(-1); // below the last row
    QCOMPARE(entry.currentRow(), 3);
    entry.setCurrentRow(5);
    QCOMPARE(entry.currentRow(), 3);
    // A result then goes to that row.
    QVERIFY(entry.typeResult(TestResult::Positive).recalculate);
    QCOMPARE(resultsOf(entry), QStringLiteral("---+-"));
    // Toggling outside the strip changes nothing.
    QVERIFY(!entry.toggleResult(-1));
    QVERIFY(!entry.toggleResult(5));
    QCOMPARE(resultsOf(entry), QStringLiteral("---+-"));
}

// Tests are grouped in threes weighing 4, 2 and 1, with one octal digit per group; "+" adds its
// weight, while "-" and "?" add nothing.
void TestTestEntry::octalCode_data()
{
    QTest::addColumn<QString>("results");
    QTest::addColumn<QString>("code");

    // "+-+" is 4 + 1 = 5, "--+" is 1 and "+-" is 4, giving 514.
    QTest::newRow("8 tests, worked example") << "+-+--++-" << "514";
    QTest::newRow("all negative") << "------" << "00";
    QTest::newRow("all positive, 7 tests") << "+++++++" << "774";
    // The groups "+--", "-+-" and "--+" weigh 4, 2 and 1.
    QTest::newRow("weights 4 2 1") << "+---+---+" << "421";
    QTest::newRow("? adds nothing") << "??+-" << "10";
    QTest::newRow("two-test last group weighs 4 and 2") << "---++" << "06";
    QTest::newRow("one-test last group weighs 4") << "---+" << "04";
}

// The limit equals the number of tests, so every "?" in a row is allowed; codeText, octalCode and
// computedCode must agree.
void TestTestEntry::octalCode()
{
    QFETCH(QString, results);
    QFETCH(QString, code);

    TestEntry entry = freshEntry(int(results.size()), int(results.size()));
    QVERIFY(enterResults(&entry, results));
    QCOMPARE(entry.codeText(), code);
    QCOMPARE(entry.octalCode(), code);
    QCOMPARE(entry.computedCode(), code);
}

// Each row gives the results before, the code typed into the field, and the results, current row
// and "?" count after.
void TestTestEntry::typedCode_data()
{
    QTest::addColumn<int>("numTests");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("recalculate");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("currentRow");
    QTest::addColumn<int>("indeterminate");

    // Each changed digit rewrites its group, and the current row then moves to the row after the
    // last changed group, held at the last row.
    QTest::newRow("7 first: tests 1-3 +, test 4 current")
        << 9 << "---------" << "700" << true << "+++------" << 3 << 0;
    QTest::newRow("middle group") << 9 << "---------" << "050" << true << "---+-+---" << 6 << 0;
    QTest::newRow("last group: last test current") << 8 << "--------" << "004" << true << "------+-" << 7 << 0;
    // 3 is "-++" and 6 is "++-", so only the first group changes and the row stops at 3.
    QTest::newRow("lowering a digit clears +") << 6 << "+++++-" << "36" << true << "-++++-" << 3 << 0;
    QTest::newRow("different digit replaces ?") << 6 << "+?----" << "20" << true << "-+----" << 3 << 0;
    // A digit equal to the one shown keeps its group's "?", while a different digit rewrites the
    // whole group.
    QTest::newRow("same digit keeps ?") << 6 << "+?----" << "45" << true << "+?-+-+" << 5 << 1;
    QTest::newRow("several digits at once") << 9 << "---------" << "765" << true << "+++++-+-+" << 8 << 0;
    // Typing the code already shown changes nothing, needs no recalculation and leaves the row at
    // 0.
    QTest::newRow("unchanged text: no change") << 6 << "+?----" << "40" << false << "+?----" << 0 << 1;
}

void TestTestEntry::typedCode()
{
    QFETCH(int, numTests);
    QFETCH(QString, before);
    QFETCH(QString, typed);
    QFETCH(bool, recalculate);
    QFETCH(QString, after);
    QFETCH(int, currentRow);
    QFETCH(int, indeterminate);

    TestEntry entry = freshEntry(numTests, 1);
    QVERIFY(enterResults(&entry, before));
    entry.setCurrentRow(0);
    QVERIFY(entry.beginCodeEdit(typed.at(0), 0)); // an allowed edit is the user's own
    QCOMPARE(entry.editCode(typed), recalculate);
    QCOMPARE(resultsOf(entry), after);
    QCOMPARE(entry.currentRow(), currentRow);
    QCOMPARE(entry.indeterminateCount(), indeterminate);
    QCOMPARE(entry.codeText(), typed);
    QCOMPARE(entry.octalCode(), typed);
    QCOMPARE(entry.computedCode(), typed);
}

// Each row gives a digit position and the digits accepted there for that number of tests.
void TestTestEntry::digitFilter_data()
{
    QTest::addColumn<int>("numTests");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("accepted");

    // Every digit from 0 to 9 is tried; `accepted` lists those that pass.
    QTest::newRow("20 tests, last digit") << 20 << 6 << "0246";
    QTest::newRow("20 tests, before the last") << 20 << 5 << "01234567";
    QTest::newRow("22 tests, last digit") << 22 << 7 << "04";
    QTest::newRow("22 tests, first digit") << 22 << 0 << "01234567";
    QTest::newRow("24 tests, last digit") << 24 << 7 << "01234567";
    QTest::newRow("4 tests, last digit") << 4 << 1 << "04";
    QTest::newRow("1 test, only digit") << 1 << 0 << "04";
    QTest::newRow("2 tests, only digit") << 2 << 0 << "0246";
}

void TestTestEntry::digitFilter()
{
    QFETCH(int, numTests);
    QFETCH(int, position);
    QFETCH(QString, accepted);

    TestEntry entry = freshEntry(numTests, 0);
    // 8 and 9 are not octal digits, and no row accepts them.
    for (char digit = '0'; digit <= '9'; ++digit) {
        const QChar ch = QLatin1Char(digit);
        QVERIFY2(entry.beginCodeEdit(ch, position) == accepted.contains(ch),
                 qPrintable(QStringLiteral("digit %1").arg(ch)));
    }
    // Erasing a position is allowed anywhere, as are editing keys.
    QVERIFY(entry.beginCodeEdit(QChar(), position));
    QVERIFY(entry.beginCodeEdit(QChar(0x08), position));
}

void TestTestEntry::programWriteSkipsOneChange()
{
    TestEntry entry = freshEntry(6, 1);
    QVERIFY(!entry.skipsNextChange());

    // "+" changes the shown digit: the program's write is one change of
    // the text, which is skipped.
    QVERIFY(entry.typeResult(TestResult::Positive).recalculate);
    QCOMPARE(entry.codeText(), QStringLiteral("40"));
    QVERIFY(!entry.skipsNextChange());

    // So the next change of the text is the user's and is applied.
    QVERIFY(entry.editCode(QStringLiteral("41")));
    // The second digit 1 sets the weight-1 test of the second group, which is the sixth test.
    QCOMPARE(resultsOf(entry), QStringLiteral("+----+"));
}

void TestTestEntry::unchangedWriteLeavesNextChangeSkipped()
{
    TestEntry entry = freshEntry(6, 1);
    // "?" leaves the digit as it was: no change of the text comes to be
    // skipped, so the next one still is.
    QVERIFY(entry.typeResult(TestResult::Indeterminate).recalculate);
    QCOMPARE(entry.codeText(), QStringLiteral("00"));
    QVERIFY(entry.skipsNextChange());

    // A refused digit does not end that ...
    QVERIFY(!entry.beginCodeEdit(QLatin1Char('8'), 0));
    QVERIFY(entry.skipsNextChange());
    // ... nor does a text that stays the same, since it is no change.
    QVERIFY(!entry.editCode(QStringLiteral("00")));
    QVERIFY(entry.skipsNextChange());

    // A change reaching the text now is skipped, and that ends it.
    TestEntry swallowed = entry;
    QVERIFY(!swallowed.editCode(QStringLiteral("70")));
    QCOMPARE(resultsOf(swallowed), QStringLiteral("?-----"));
    QVERIFY(!swallowed.skipsNextChange());

    // A recalled record's code is applied whatever the flag says.
    TestEntry recalled = entry;
    QVERIFY(recalled.writeCode(QStringLiteral("70")));
    QCOMPARE(resultsOf(recalled), QStringLiteral("+++---"));

    // The next allowed edit ends it, and the typed digit applies.
    QVERIFY(entry.beginCodeEdit(QLatin1Char('7'), 0));
    QVERIFY(!entry.skipsNextChange());
    QVERIFY(entry.editCode(QStringLiteral("70")));
    QCOMPARE(resultsOf(entry), QStringLiteral("+++---"));
    QCOMPARE(entry.indeterminateCount(), 0);
}

// A fresh 20-test entry shows seven zeros: six groups of three and a last group of two.
void TestTestEntry::resetCode()
{
    TestEntry entry = freshEntry(20, 2);
    QCOMPARE(entry.codeText(), QStringLiteral("0000000"));
    QCOMPARE(entry.octalCode(), QStringLiteral("0000000"));
    QVERIFY(!entry.skipsNextChange());

    // Choosing a system again after results were entered.
    QVERIFY(enterResults(&entry, QStringLiteral("+?-+?")));
    // reset takes a new system row and its strip tests, here 20 tests with a limit of 2.
    entry.reset(idfixture::systemRow(QStringLiteral("TST"), 20, 2), idfixture::stripTests(20));
    // The code still reads zeros and the results are all "-", yet the
    // first identification of the system must follow.
    QVERIFY(entry.resetCode());
    QCOMPARE(resultsOf(entry), QString(20, QLatin1Char('-')));
    QCOMPARE(entry.codeText(), QStringLiteral("0000000"));
    QCOMPARE(entry.octalCode(), QStringLiteral("0000000"));
    QCOMPARE(entry.indeterminateCount(), 0);
    QVERIFY(!entry.skipsNextChange());
    // A second call to resetCode, with nothing changed in between, still asks for recalculation.
    QVERIFY(entry.resetCode());
}

// Each row gives the code the program writes, and the results and field text that follow.
void TestTestEntry::writtenCode_data()
{
    QTest::addColumn<int>("numTests");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("recalculate");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("field");

    QTest::newRow("whole code") << 9 << "---------" << "514" << true << "+-+--++--" << "514";
    // A short code is padded with zeros, so "4" acts as "400" and clears every "+" after the first
    // group.
    QTest::newRow("short code: missing digits 0") << 9 << "+-++-----" << "4" << true << "+--------" << "400";
    // Only two digits fit six tests, so the 3 and the 7 are dropped.
    QTest::newRow("long code: extra digits dropped") << 6 << "------" << "5437" << true << "+-++--" << "54";
    QTest::newRow("over a ?") << 3 << "-?-" << "4" << true << "+--" << "4";
    // The non-digit reads as 0 and clears the first group.
    QTest::newRow("non-digit reads as 0") << 6 << "+++---" << "x7" << true << "---+++" << "07";
    // The 9 sets only the weight-1 test of its group, so the field then reads 1 rather than 9.
    QTest::newRow("9: the code shows what applied") << 6 << "------" << "97" << true << "--++++" << "17";
    // Four tests leave a one-test last group of weight 4; the 7 sets that test, and the field
    // shows 4.
    QTest::newRow("last digit beyond the partial group") << 4 << "----" << "07" << true << "---+" << "04";
    QTest::newRow("same code as shown") << 6 << "+-+---" << "50" << false << "+-+---" << "50";
}

// writeCode applies the code whatever the skip flag says, and returns whether the results changed.
void TestTestEntry::writtenCode()
{
    QFETCH(int, numTests);
    QFETCH(QString, before);
    QFETCH(QString, written);
    QFETCH(bool, recalculate);
    QFETCH(QString, after);
    QFETCH(QString, field);

    TestEntry entry = freshEntry(numTests, 1);
    QVERIFY(enterResults(&entry, before));
    QCOMPARE(entry.writeCode(written), recalculate);
    QCOMPARE(resultsOf(entry), after);
    QCOMPARE(entry.codeText(), field);
    QCOMPARE(entry.octalCode(), field);
    QCOMPARE(entry.computedCode(), field);
    QCOMPARE(entry.indeterminateCount(), int(after.count(QLatin1Char('?'))));
}

QTEST_GUILESS_MAIN(TestTestEntry)
#include "tst_testentry.moc"
