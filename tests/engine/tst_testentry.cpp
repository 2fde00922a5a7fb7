// Test results grid and octal code field: keys, double click, the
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
    void gridKeys_data();
    void gridKeys();
    void typingStepsDownAndWraps();
    void popupMenuKeepsCurrentRow();
    void indeterminateLimit_data();
    void indeterminateLimit();
    void indeterminateLimitCountsCurrentResults();
    void doubleClick_data();
    void doubleClick();
    void mouseUpSelectsRow();
    void octalCode_data();
    void octalCode();
    void typedCode_data();
    void typedCode();
    void keyFilter_data();
    void keyFilter();
    void programWriteSwallowsOneNotice();
    void unchangedWriteLeavesSuppressSet();
    void octCodeReset();
    void writtenCode_data();
    void writtenCode();
};

void TestTestEntry::gridKeys_data()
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
    QTest::newRow("- on a - row still steps") << QChar('-') << "----" << false << 2 << "00";
    QTest::newRow("_ means -") << QChar('_') << "----" << false << 2 << "00";
    QTest::newRow("letter ignored") << QChar('p') << "----" << false << 1 << "00";
    QTest::newRow("digit ignored") << QChar('1') << "----" << false << 1 << "00";
    QTest::newRow("blank ignored") << QChar(' ') << "----" << false << 1 << "00";
    QTest::newRow("* ignored") << QChar('*') << "----" << false << 1 << "00";
}

void TestTestEntry::gridKeys()
{
    QFETCH(QChar, key);
    QFETCH(QString, results);
    QFETCH(bool, recalculate);
    QFETCH(int, currentRow);
    QFETCH(QString, code);

    TestEntry entry = freshEntry(4, 2);
    entry.setCurrentRow(1);
    const TestEntry::KeyOutcome outcome = entry.TestsGridKeyPress(key, true);
    QCOMPARE(outcome.recalculate, recalculate);
    QVERIFY(!outcome.refused);
    QCOMPARE(resultsOf(entry), results);
    QCOMPARE(entry.currentRow(), currentRow);
    QCOMPARE(entry.fieldText(), code);
    QCOMPARE(entry.octalCode(), code);
    QCOMPARE(entry.indeterminateCount(), int(results.count(QLatin1Char('?'))));
}

void TestTestEntry::typingStepsDownAndWraps()
{
    TestEntry entry = freshEntry(3, 0);
    for (const int expectedRow : {1, 2, 0}) {
        QVERIFY(entry.TestsGridKeyPress(QLatin1Char('='), true).recalculate);
        QCOMPARE(entry.currentRow(), expectedRow);
    }
    QCOMPARE(resultsOf(entry), QStringLiteral("+++"));
    QCOMPARE(entry.fieldText(), QStringLiteral("7"));

    // Same result again: nothing to compute, but the row still moves on.
    entry.setCurrentRow(2);
    QVERIFY(!entry.TestsGridKeyPress(QLatin1Char('+'), true).recalculate);
    QCOMPARE(entry.currentRow(), 0);
}

void TestTestEntry::popupMenuKeepsCurrentRow()
{
    TestEntry entry = freshEntry(4, 1);
    entry.setCurrentRow(2);
    QVERIFY(entry.TestsGridKeyPress(QLatin1Char('+'), false).recalculate);
    QCOMPARE(entry.currentRow(), 2);
    QVERIFY(entry.TestsGridKeyPress(QLatin1Char('?'), false).recalculate);
    QCOMPARE(entry.currentRow(), 2);
    QCOMPARE(resultsOf(entry), QStringLiteral("--?-"));
    QCOMPARE(entry.indeterminateCount(), 1);
    QVERIFY(!entry.TestsGridKeyPress(QLatin1Char('?'), false).recalculate);
    QCOMPARE(entry.currentRow(), 2);
}

void TestTestEntry::indeterminateLimit_data()
{
    QTest::addColumn<int>("maxNulls");
    QTest::addColumn<bool>("fromGrid");
    QTest::addColumn<QString>("warning");

    QTest::newRow("MaxNulls 0") << 0 << true << "Maximum number of indeterminate results is 0.";
    QTest::newRow("MaxNulls 1") << 1 << true << "Maximum number of indeterminate results is 1.";
    QTest::newRow("MaxNulls 2") << 2 << true << "Maximum number of indeterminate results is 2.";
    QTest::newRow("MaxNulls 2, pop-up menu") << 2 << false << "Maximum number of indeterminate results is 2.";
}

void TestTestEntry::indeterminateLimit()
{
    QFETCH(int, maxNulls);
    QFETCH(bool, fromGrid);
    QFETCH(QString, warning);

    TestEntry entry = freshEntry(6, maxNulls);
    QVERIFY(enterResults(&entry, QString(maxNulls, QLatin1Char('?'))));
    QCOMPARE(entry.indeterminateCount(), maxNulls);

    entry.setCurrentRow(4);
    const QString before = resultsOf(entry);
    const TestEntry::KeyOutcome outcome = entry.TestsGridKeyPress(QLatin1Char('/'), fromGrid);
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
    QVERIFY(entry.TestsGridKeyPress(QLatin1Char('?'), true).refused);

    // A "?" pressed on a row that already holds "?" is no new one.
    entry.setCurrentRow(1);
    const TestEntry::KeyOutcome same = entry.TestsGridKeyPress(QLatin1Char('?'), true);
    QVERIFY(!same.refused);
    QVERIFY(!same.recalculate);
    QCOMPARE(entry.currentRow(), 2);

    // Changing a "?" frees a place for one elsewhere.
    entry.setCurrentRow(0);
    QVERIFY(entry.TestsGridKeyPress(QLatin1Char('+'), true).recalculate);
    QCOMPARE(entry.indeterminateCount(), 1);
    entry.setCurrentRow(3);
    const TestEntry::KeyOutcome freed = entry.TestsGridKeyPress(QLatin1Char('?'), true);
    QVERIFY(!freed.refused);
    QCOMPARE(resultsOf(entry), QStringLiteral("+?-?"));
    QCOMPARE(entry.indeterminateCount(), 2);
}

void TestTestEntry::doubleClick_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("code");

    // Three tests; the second (weight 2) is double-clicked, the first is "+".
    QTest::newRow("- becomes +") << "+--" << "++-" << "6";
    QTest::newRow("+ becomes -") << "++-" << "+--" << "4";
    QTest::newRow("? becomes -, digit unchanged") << "+?-" << "+--" << "4";
}

void TestTestEntry::doubleClick()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, code);

    TestEntry entry = freshEntry(3, 1);
    QVERIFY(enterResults(&entry, before));
    entry.setCurrentRow(1);
    QVERIFY(entry.TestsGridDblClick());
    QCOMPARE(resultsOf(entry), after);
    QCOMPARE(entry.indeterminateCount(), 0);
    QCOMPARE(entry.currentRow(), 1);
    QCOMPARE(entry.fieldText(), code);
    QCOMPARE(entry.octalCode(), code);
}

void TestTestEntry::mouseUpSelectsRow()
{
    TestEntry entry = freshEntry(5, 0);
    entry.TestsGridMouseUp(3);
    QCOMPARE(entry.currentRow(), 3);
    entry.TestsGridMouseUp(-1); // below the last row
    QCOMPARE(entry.currentRow(), 3);
    entry.TestsGridMouseUp(5);
    QCOMPARE(entry.currentRow(), 3);
    // The pop-up menu then acts on that row.
    QVERIFY(entry.TestsGridKeyPress(QLatin1Char('+'), false).recalculate);
    QCOMPARE(resultsOf(entry), QStringLiteral("---+-"));
}

void TestTestEntry::octalCode_data()
{
    QTest::addColumn<QString>("results");
    QTest::addColumn<QString>("code");

    QTest::newRow("8 tests, worked example") << "+-+--++-" << "514";
    QTest::newRow("all negative") << "------" << "00";
    QTest::newRow("all positive, 7 tests") << "+++++++" << "774";
    QTest::newRow("weights 4 2 1") << "+---+---+" << "421";
    QTest::newRow("? adds nothing") << "??+-" << "10";
    QTest::newRow("two-test last group weighs 4 and 2") << "---++" << "06";
    QTest::newRow("one-test last group weighs 4") << "---+" << "04";
}

void TestTestEntry::octalCode()
{
    QFETCH(QString, results);
    QFETCH(QString, code);

    TestEntry entry = freshEntry(int(results.size()), int(results.size()));
    QVERIFY(enterResults(&entry, results));
    QCOMPARE(entry.fieldText(), code);
    QCOMPARE(entry.octalCode(), code);
    QCOMPARE(entry.computedCode(), code);
}

void TestTestEntry::typedCode_data()
{
    QTest::addColumn<int>("numTests");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("recalculate");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("currentRow");
    QTest::addColumn<int>("indeterminate");

    QTest::newRow("7 first: tests 1-3 +, test 4 current")
        << 9 << "---------" << "700" << true << "+++------" << 3 << 0;
    QTest::newRow("middle group") << 9 << "---------" << "050" << true << "---+-+---" << 6 << 0;
    QTest::newRow("last group: last test current") << 8 << "--------" << "004" << true << "------+-" << 7 << 0;
    QTest::newRow("lowering a digit clears +") << 6 << "+++++-" << "36" << true << "-++++-" << 3 << 0;
    QTest::newRow("different digit replaces ?") << 6 << "+?----" << "20" << true << "-+----" << 3 << 0;
    QTest::newRow("same digit keeps ?") << 6 << "+?----" << "45" << true << "+?-+-+" << 5 << 1;
    QTest::newRow("several digits at once") << 9 << "---------" << "765" << true << "+++++-+-+" << 8 << 0;
    QTest::newRow("unchanged text: no notice") << 6 << "+?----" << "40" << false << "+?----" << 0 << 1;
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
    QVERIFY(entry.OctCodeEditKeyPress(typed.at(0), 0)); // an accepted key clears SuppressChange
    QCOMPARE(entry.setFieldText(typed), recalculate);
    QCOMPARE(resultsOf(entry), after);
    QCOMPARE(entry.currentRow(), currentRow);
    QCOMPARE(entry.indeterminateCount(), indeterminate);
    QCOMPARE(entry.fieldText(), typed);
    QCOMPARE(entry.octalCode(), typed);
    QCOMPARE(entry.computedCode(), typed);
}

void TestTestEntry::keyFilter_data()
{
    QTest::addColumn<int>("numTests");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("accepted");

    // Every key from 0 to 9 is tried; `accepted` lists those that pass.
    QTest::newRow("20 tests, last digit") << 20 << 6 << "0246";
    QTest::newRow("20 tests, before the last") << 20 << 5 << "01234567";
    QTest::newRow("22 tests, last digit") << 22 << 7 << "04";
    QTest::newRow("22 tests, first digit") << 22 << 0 << "01234567";
    QTest::newRow("24 tests, last digit") << 24 << 7 << "01234567";
    QTest::newRow("4 tests, last digit") << 4 << 1 << "04";
    QTest::newRow("1 test, only digit") << 1 << 0 << "04";
    QTest::newRow("2 tests, only digit") << 2 << 0 << "0246";
}

void TestTestEntry::keyFilter()
{
    QFETCH(int, numTests);
    QFETCH(int, caret);
    QFETCH(QString, accepted);

    TestEntry entry = freshEntry(numTests, 0);
    for (char digit = '0'; digit <= '9'; ++digit) {
        const QChar key = QLatin1Char(digit);
        QVERIFY2(entry.OctCodeEditKeyPress(key, caret) == accepted.contains(key),
                 qPrintable(QStringLiteral("key %1").arg(key)));
    }
    // Editing keys go on to the field.
    QVERIFY(entry.OctCodeEditKeyPress(QChar(0x08), caret));
}

void TestTestEntry::programWriteSwallowsOneNotice()
{
    TestEntry entry = freshEntry(6, 1);
    QVERIFY(!entry.suppressChange());

    // "+" changes the shown digit: the program's write raises one notice,
    // which the flag swallows.
    QVERIFY(entry.TestsGridKeyPress(QLatin1Char('+'), true).recalculate);
    QCOMPARE(entry.fieldText(), QStringLiteral("40"));
    QVERIFY(!entry.suppressChange());

    // So the next change of the field is the user's and is applied.
    QVERIFY(entry.setFieldText(QStringLiteral("41")));
    QCOMPARE(resultsOf(entry), QStringLiteral("+----+"));
}

void TestTestEntry::unchangedWriteLeavesSuppressSet()
{
    TestEntry entry = freshEntry(6, 1);
    // "?" leaves the digit as it was: no notice comes to clear the flag.
    QVERIFY(entry.TestsGridKeyPress(QLatin1Char('?'), true).recalculate);
    QCOMPARE(entry.fieldText(), QStringLiteral("00"));
    QVERIFY(entry.suppressChange());

    // A refused key does not clear it ...
    QVERIFY(!entry.OctCodeEditKeyPress(QLatin1Char('8'), 0));
    QVERIFY(entry.suppressChange());
    // ... nor does a text that stays the same, since no notice comes.
    QVERIFY(!entry.setFieldText(QStringLiteral("00")));
    QVERIFY(entry.suppressChange());

    // A change reaching the field now is swallowed, and that clears it.
    TestEntry swallowed = entry;
    QVERIFY(!swallowed.setFieldText(QStringLiteral("70")));
    QCOMPARE(resultsOf(swallowed), QStringLiteral("?-----"));
    QVERIFY(!swallowed.suppressChange());

    // A recalled record's code is applied whatever the flag says.
    TestEntry recalled = entry;
    QVERIFY(recalled.writeCode(QStringLiteral("70")));
    QCOMPARE(resultsOf(recalled), QStringLiteral("+++---"));

    // The next accepted key clears it, and the typed digit applies.
    QVERIFY(entry.OctCodeEditKeyPress(QLatin1Char('7'), 0));
    QVERIFY(!entry.suppressChange());
    QVERIFY(entry.setFieldText(QStringLiteral("70")));
    QCOMPARE(resultsOf(entry), QStringLiteral("+++---"));
    QCOMPARE(entry.indeterminateCount(), 0);
}

void TestTestEntry::octCodeReset()
{
    TestEntry entry = freshEntry(20, 2);
    QCOMPARE(entry.fieldText(), QStringLiteral("0000000"));
    QCOMPARE(entry.octalCode(), QStringLiteral("0000000"));
    QVERIFY(!entry.suppressChange());

    // Choosing a system again after results were entered.
    QVERIFY(enterResults(&entry, QStringLiteral("+?-+?")));
    entry.reset(idfixture::systemRow(QStringLiteral("TST"), 20, 2), idfixture::stripTests(20));
    // The field still shows zeros and the results are all "-", yet the
    // first identification of the system must follow.
    QVERIFY(entry.OctCodeReset());
    QCOMPARE(resultsOf(entry), QString(20, QLatin1Char('-')));
    QCOMPARE(entry.fieldText(), QStringLiteral("0000000"));
    QCOMPARE(entry.octalCode(), QStringLiteral("0000000"));
    QCOMPARE(entry.indeterminateCount(), 0);
    QVERIFY(!entry.suppressChange());
    QVERIFY(entry.OctCodeReset());
}

void TestTestEntry::writtenCode_data()
{
    QTest::addColumn<int>("numTests");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("recalculate");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("field");

    QTest::newRow("whole code") << 9 << "---------" << "514" << true << "+-+--++--" << "514";
    QTest::newRow("short code: missing digits 0") << 9 << "+-++-----" << "4" << true << "+--------" << "400";
    QTest::newRow("long code: extra digits dropped") << 6 << "------" << "5437" << true << "+-++--" << "54";
    QTest::newRow("over a ?") << 3 << "-?-" << "4" << true << "+--" << "4";
    QTest::newRow("non-digit reads as 0") << 6 << "+++---" << "x7" << true << "---+++" << "07";
    QTest::newRow("9: the field shows what applied") << 6 << "------" << "97" << true << "--++++" << "17";
    QTest::newRow("last digit beyond the partial group") << 4 << "----" << "07" << true << "---+" << "04";
    QTest::newRow("same code as shown") << 6 << "+-+---" << "50" << false << "+-+---" << "50";
}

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
    QCOMPARE(entry.fieldText(), field);
    QCOMPARE(entry.octalCode(), field);
    QCOMPARE(entry.computedCode(), field);
    QCOMPARE(entry.indeterminateCount(), int(after.count(QLatin1Char('?'))));
}

QTEST_GUILESS_MAIN(TestTestEntry)
#include "tst_testentry.moc"
