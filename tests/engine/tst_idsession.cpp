// The identification of a chosen system as the window drives it: entry
// changes recalculating, the choices of the identification table and what
// can be done with an organism.

#include "identificationfixture.h"

#include "engine/identification/idsession.h"
#include "engine/results/identificationrecord.h"
#include "engine/results/resultsrecord.h"

#include <QtTest>

using idfixture::Organism;
using idfixture::organismRow;
using idfixture::resultsOf;

namespace {

// The English locale writes "." for decimals; the German one writes "," for decimals and "."
// between thousands, as in "0,06%" and "1/1.000".
const QLocale english(QLocale::English, QLocale::UnitedStates);
const QLocale german(QLocale::German, QLocale::Germany);

// Three tests, all "-" at first: Alpha, Beta, Gamma and Delta rank in that
// order and column 5 stays empty. The additional test separates Alpha from
// Beta and from Gamma.
void chooseSystem(IdSession *session, int maxNulls = 2)
{
    // Each organism's numbers are its chance of "+" in thousandths, three strip tests then the
    // additional test; a "-" counts as one minus that chance, so all "-" gives Alpha 0.9^3 =
    // 0.729, Beta 0.512, Gamma 0.343 and Delta 0.1^3 = 0.001.
    const std::vector<Organism> organisms{{"Alpha", {100, 100, 100, 900}},
                                          {"Beta", {200, 200, 200, 100}},
                                          {"  Gamma", {300, 300, 300, 100}},
                                          {"Delta", {900, 900, 900, 500}}};
    // The system has ID ABC, three tests and maxNulls as its limit on indeterminate results, which
    // applyResults reports as "Maximum number of indeterminate results is 2."; the data add one
    // additional test, captioned "Extra 1".
    session->setSystem(idfixture::systemRow(QStringLiteral("ABC"), 3, maxNulls),
                       idfixture::systemData(idfixture::stripTests(3), 1, organisms));
}

// Reads the table column by column into one list, so two tables can be compared cell for cell.
QStringList allCells(const IdTable &table)
{
    QStringList cells;
    for (int column = 0; column < IdTable::ColumnCount; ++column) {
        for (int row = 0; row < IdTable::RowCount; ++row)
            cells << table.cell(column, row);
    }
    return cells;
}

bool sameCell(IdSession::Cell cell, int column, int row)
{
    return cell.column == column && cell.row == row;
}

} // namespace

class TestIdSession : public QObject
{
    Q_OBJECT

private slots:
    void choosingSystemComputesFirstIdentification();
    void entryChangesRecalculate();
    void additionalTestsToggle_data();
    void additionalTestsToggle();
    void preferredChoice_data();
    void preferredChoice();
    void otherCellsDoNothing_data();
    void otherCellsDoNothing();
    void selectingOrganismCell_data();
    void selectingOrganismCell();
    void organismActions();
    void markPreferred_data();
    void markPreferred();
    void excludingAllButOneShowsNotice();
    void profileThatNoOrganismFitsIsSaidToBeOne();
    void applyResults_data();
    void applyResults();
    void identificationAsValues_data();
    void identificationAsValues();
    void identificationWithoutOrganisms();
    void recordOfTheIdentification();
};

void TestIdSession::choosingSystemComputesFirstIdentification()
{
    IdSession session(english);
    chooseSystem(&session);
    // Setting the system computes once, as a new profile, so its top organism in column 1 becomes
    // preferred and the current cell sits on that column's preferred row.
    QCOMPARE(session.calculationCount(), 1);
    QVERIFY(session.lastWasNewProfile());
    QCOMPARE(organismRow(session.table(), IdTable::NameRow), QStringList({"Alpha", "Beta", "  Gamma", "Delta", ""}));
    QVERIFY(sameCell(session.currentCell(), 1, IdTable::PreferredRow));
    QCOMPARE(session.preferredColumn(), 1);
    // An all-negative strip has the octal code 0.
    QCOMPARE(session.entry().codeText(), QStringLiteral("0"));

    // Choosing the system again starts from an all-negative strip.
    session.typeResultKey(QLatin1Char('+'));
    session.typeResultKey(QLatin1Char('?'));
    chooseSystem(&session);
    QCOMPARE(resultsOf(session.entry()), QStringLiteral("---"));
    QCOMPARE(session.entry().indeterminateCount(), 0);
    QCOMPARE(session.entry().codeText(), QStringLiteral("0"));
    // One calculation for the first choice, one each for "+" and "?", and one for choosing again:
    // 4.
    QCOMPARE(session.calculationCount(), 4);
}

void TestIdSession::entryChangesRecalculate()
{
    IdSession session(english);
    // A limit of one indeterminate result, so the second "?" below is refused.
    chooseSystem(&session, 1);
    int count = session.calculationCount();

    // A new profile makes its best organism the current cell.
    session.setCurrentCell(3, IdTable::AdditionalTestsRow);
    // "+" on the first test gives Alpha 0.1*0.9*0.9 = 0.081, Beta 0.128, Gamma 0.3*0.7*0.7 = 0.147
    // and Delta 0.009, so Gamma ranks first; typing also moves on to the next test, so the "-"
    // lands on the second test and the "?" on the third.
    session.typeResultKey(QLatin1Char('+'));
    QCOMPARE(session.calculationCount(), ++count);
    QVERIFY(sameCell(session.currentCell(), 1, IdTable::PreferredRow));
    QCOMPARE(organismRow(session.table(), IdTable::NameRow).at(0), QStringLiteral("  Gamma"));

    session.typeResultKey(QLatin1Char('-')); // already "-"
    QCOMPARE(session.calculationCount(), count);
    session.typeResultKey(QLatin1Char('?'));
    QCOMPARE(session.calculationCount(), ++count);
    session.setCurrentTestRow(0);
    // Row 0 holds "+"; a "?" there would make a second indeterminate result, so it is refused and
    // nothing is computed.
    QVERIFY(session.typeResultKey(QLatin1Char('?')).refused);
    QCOMPARE(session.calculationCount(), count);
    // setResult keeps the same limit as typing; each accepted change, even back to the earlier
    // "+", is computed anew.
    QVERIFY(session.setResult(0, TestResult::Indeterminate).refused);
    QCOMPARE(session.calculationCount(), count);
    QVERIFY(session.setResult(0, TestResult::Negative).recalculate);
    QCOMPARE(session.calculationCount(), ++count);
    QVERIFY(session.setResult(0, TestResult::Positive).recalculate);
    QCOMPARE(session.calculationCount(), ++count);
    QCOMPARE(resultsOf(session.entry()), QStringLiteral("+-?"));

    session.toggleResult(2); // "?" to "-": same digit, computed again
    QCOMPARE(session.calculationCount(), ++count);

    QVERIFY(session.beginCodeEdit(QLatin1Char('1'), 0));
    // Within a digit the first test counts 4, the second 2 and the third 1, "?" counting as "-";
    // so digit 1 is "--+", and "+-?" above already had the digit 4 that "+--" has.
    session.editCode(QStringLiteral("1"));
    QCOMPARE(session.calculationCount(), ++count);
    QCOMPARE(resultsOf(session.entry()), QStringLiteral("--+"));

    // Writing the code already shown changes nothing and is not computed; a different code is
    // computed and counts as a new profile.
    session.writeOctalCode(QStringLiteral("1"));
    QCOMPARE(session.calculationCount(), count);
    session.writeOctalCode(QStringLiteral("0"));
    QCOMPARE(session.calculationCount(), ++count);
    QVERIFY(session.lastWasNewProfile());
}

void TestIdSession::additionalTestsToggle_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<QString>("after");

    // Toggling includes any organism that is not included, an unmarked one as well.
    QTest::newRow("Yes to No") << int(IdTable::Inclusion::Included) << "No";
    QTest::newRow("No to Yes") << int(IdTable::Inclusion::Excluded) << "Yes";
    QTest::newRow("unmarked to Yes") << int(IdTable::Inclusion::Unmarked) << "Yes";
}

void TestIdSession::additionalTestsToggle()
{
    QFETCH(int, before);
    QFETCH(QString, after);

    IdSession session(english);
    chooseSystem(&session);
    // Gamma is made preferred first so the test can see that the recalculation keeps that choice.
    session.changeChoiceAt(3, IdTable::PreferredRow);
    session.table().setInclusion(2, IdTable::Inclusion(before));
    const QStringList names = organismRow(session.table(), IdTable::NameRow);
    const QStringList percents = organismRow(session.table(), IdTable::PercentRow);
    const int count = session.calculationCount();

    // The current cell is moved away first, so the check below shows that the click moves it to
    // the clicked cell.
    session.setCurrentCell(4, IdTable::PercentRow);
    session.changeChoiceAt(2, IdTable::AdditionalTestsRow);
    QCOMPARE(session.table().cell(2, IdTable::AdditionalTestsRow), after);
    QCOMPARE(session.table().isIncluded(2), after == QLatin1String("Yes"));
    // The toggle recalculates once but is not a new profile; the names, percentages and preferred
    // column below stay as they were.
    QCOMPARE(session.calculationCount(), count + 1);
    QVERIFY(!session.lastWasNewProfile());
    // The ranking and the user's other choices stay.
    QCOMPARE(organismRow(session.table(), IdTable::NameRow), names);
    QCOMPARE(organismRow(session.table(), IdTable::PercentRow), percents);
    QCOMPARE(session.preferredColumn(), 3);
    QVERIFY(sameCell(session.currentCell(), 2, IdTable::AdditionalTestsRow));
    // Beta's value for the additional test shows only while it takes part.
    QCOMPARE(session.table().cell(2, IdTable::FirstExtraTestRow),
             after == QLatin1String("Yes") ? QStringLiteral("10.0%") : QString());
}

void TestIdSession::preferredChoice_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("preferredRow");
    QTest::addColumn<int>("preferred");

    // Choosing a column marks it "YES" and clears the old mark; nothing else in the table changes
    // and nothing is computed.
    QTest::newRow("third organism") << 3 << QStringList{"", "", "YES", "", ""} << 3;
    QTest::newRow("already preferred") << 1 << QStringList{"YES", "", "", "", ""} << 1;
    // The preferred organism stays: a record kept next must name one.
    QTest::newRow("column with no organism") << 5 << QStringList{"YES", "", "", "", ""} << 1;
}

void TestIdSession::preferredChoice()
{
    QFETCH(int, column);
    QFETCH(QStringList, preferredRow);
    QFETCH(int, preferred);

    IdSession session(english);
    chooseSystem(&session);
    // The expected table is a copy with only the preferred column set, so any other cell the click
    // changed would fail the comparison.
    IdTable expected = session.table();
    expected.setPreferredColumn(preferred);
    const int count = session.calculationCount();

    session.changeChoiceAt(column, IdTable::PreferredRow);
    QCOMPARE(organismRow(session.table(), IdTable::PreferredRow), preferredRow);
    QCOMPARE(allCells(session.table()), allCells(expected));
    QCOMPARE(session.preferredColumn(), preferred);
    // Even when the preferred organism stays, as for the empty column 5, the clicked cell becomes
    // current.
    QVERIFY(sameCell(session.currentCell(), column, IdTable::PreferredRow));
    QCOMPARE(session.calculationCount(), count);
}

void TestIdSession::otherCellsDoNothing_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");

    // Captions, names, percentages, additional test values and comment numbers leave both the
    // table and the calculation count alone.
    QTest::newRow("caption of row 8") << 0 << 8;
    QTest::newRow("caption of row 1") << 0 << 1;
    QTest::newRow("name") << 2 << 0;
    QTest::newRow("percentage") << 2 << 3;
    QTest::newRow("additional test value") << 1 << 9;
    QTest::newRow("comment number") << 2 << 15;
}

void TestIdSession::otherCellsDoNothing()
{
    QFETCH(int, column);
    QFETCH(int, row);

    IdSession session(english);
    chooseSystem(&session);
    const QStringList before = allCells(session.table());
    const int count = session.calculationCount();
    session.changeChoiceAt(column, row);
    QCOMPARE(allCells(session.table()), before);
    QCOMPARE(session.calculationCount(), count);
}

void TestIdSession::selectingOrganismCell_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<int>("currentColumn");
    QTest::addColumn<int>("currentRow");

    // The current cell is column 2, row 5 before.
    QTest::newRow("name row takes row 1") << 3 << 0 << true << 3 << 1;
    QTest::newRow("additional tests row") << 4 << 8 << true << 4 << 8;
    // Refused cells return false and leave the current cell where it was.
    QTest::newRow("caption column") << 0 << 4 << false << 2 << 5;
    QTest::newRow("outside every cell") << -1 << -1 << false << 2 << 5;
    QTest::newRow("column with no organism") << 5 << 3 << false << 2 << 5;
}

void TestIdSession::selectingOrganismCell()
{
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(bool, offered);
    QFETCH(int, currentColumn);
    QFETCH(int, currentRow);

    IdSession session(english);
    chooseSystem(&session);
    session.setCurrentCell(2, 5);
    QCOMPARE(session.selectOrganismCell(column, row), offered);
    QVERIFY(sameCell(session.currentCell(), currentColumn, currentRow));
}

void TestIdSession::organismActions()
{
    IdSession session(english);
    chooseSystem(&session);

    QVERIFY(session.selectOrganismCell(3, IdTable::NameRow));
    IdSession::OrganismActions actions = session.organismActions();
    // The captions use the name without its leading blanks.
    QCOMPARE(actions.preferredCaption, QStringLiteral("Select Gamma as Preferred ID Choice"));
    QVERIFY(actions.canPrefer);
    QCOMPARE(actions.inclusionCaption, QStringLiteral("Exclude Gamma from Additional Tests Calculation"));

    const int count = session.calculationCount();
    // Toggling moves the current cell to the column's additional tests row, switches Gamma to "No"
    // and recalculates once.
    session.toggleIncluded(session.currentCell().column);
    QVERIFY(sameCell(session.currentCell(), 3, IdTable::AdditionalTestsRow));
    QCOMPARE(session.table().cell(3, IdTable::AdditionalTestsRow), QStringLiteral("No"));
    QCOMPARE(session.calculationCount(), count + 1);
    actions = session.organismActions();
    QCOMPARE(actions.inclusionCaption, QStringLiteral("Include Gamma in Additional Tests Calculation"));

    // From row 8, choosing the organism must not switch its inclusion again.
    session.choosePreferred(session.currentCell().column);
    // Choosing the preferred organism moves to the preferred row and does not recalculate, so the
    // count stays at count + 1.
    QVERIFY(sameCell(session.currentCell(), 3, IdTable::PreferredRow));
    QCOMPARE(session.preferredColumn(), 3);
    QCOMPARE(session.table().cell(3, IdTable::AdditionalTestsRow), QStringLiteral("No"));
    QCOMPARE(session.calculationCount(), count + 1);
    actions = session.organismActions();
    QCOMPARE(actions.preferredCaption, QStringLiteral("Select Gamma as Preferred ID Choice"));
    // Gamma is now preferred, so preferring it again is not offered, while the caption stays the
    // same.
    QVERIFY(!actions.canPrefer);

    // Row 6 of column 1 is an organism cell too, so the actions switch to Alpha.
    QVERIFY(session.selectOrganismCell(1, 6));
    actions = session.organismActions();
    QCOMPARE(actions.preferredCaption, QStringLiteral("Select Alpha as Preferred ID Choice"));
    QVERIFY(actions.canPrefer);
    QCOMPARE(actions.inclusionCaption, QStringLiteral("Exclude Alpha from Additional Tests Calculation"));
}

void TestIdSession::markPreferred_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("marked");
    QTest::addColumn<int>("currentColumn");

    // Beta (column 2) is preferred and current before.
    QTest::newRow("ranked organism") << "Delta" << 4 << 4;
    // Names are matched without their leading blanks; a match becomes preferred and current, and
    // its column is returned.
    QTest::newRow("name shown with leading blanks") << "Gamma" << 3 << 3;
    // A recalled organism that is not ranked now is no one's choice.
    QTest::newRow("organism not ranked") << "Epsilon" << 0 << 2;
    // An empty name matches nothing, not even the empty fifth column, so the preferred mark is
    // cleared and 0 is returned.
    QTest::newRow("empty name: not the empty column") << "" << 0 << 2;
}

void TestIdSession::markPreferred()
{
    QFETCH(QString, name);
    QFETCH(int, marked);
    QFETCH(int, currentColumn);

    IdSession session(english);
    chooseSystem(&session);
    session.choosePreferred(2);
    QCOMPARE(session.markPreferred(name), marked);
    QCOMPARE(session.preferredColumn(), marked);
    // Five organism columns, with "YES" only at the marked one, or at none when 0 is returned.
    QStringList preferredRow(5, QString());
    if (marked > 0)
        preferredRow[marked - 1] = QStringLiteral("YES");
    QCOMPARE(organismRow(session.table(), IdTable::PreferredRow), preferredRow);
    QCOMPARE(session.currentCell().column, currentColumn);
}

void TestIdSession::profileThatNoOrganismFitsIsSaidToBeOne()
{
    // Every organism is always positive for test 1: the all-negative strip
    // fits none.
    IdSession session(english);
    // With "+" certain on test 1, a "-" there has the chance 1 - 1.0 = 0 for both organisms.
    const std::vector<Organism> organisms{{"Alpha", {1000, 100, 900}}, {"Beta", {1000, 900, 100}}};
    session.setSystem(idfixture::systemRow(QStringLiteral("ABC"), 3, 0),
                      idfixture::systemData(idfixture::stripTests(3), 0, organisms, {QStringLiteral("Unused.")}));
    QVERIFY(session.noOrganismFits());
    // The comment text given with the system does not appear in the notes; only the no-fit message
    // does, and no organism is shown or preferred.
    QCOMPARE(session.notes(), QStringList({QString::fromLatin1(NoOrganismFits)}));
    QCOMPARE(organismRow(session.table(), IdTable::NameRow), QStringList(5, QString()));
    QCOMPARE(session.preferredColumn(), 0);

    // "+" on test 1 gives both a chance above zero, Alpha 1*0.9*0.1 and Beta 1*0.1*0.9, and the
    // message goes.
    session.typeResult(TestResult::Positive);
    QVERIFY(!session.noOrganismFits());
    QVERIFY(!session.notes().contains(QString::fromLatin1(NoOrganismFits)));
    QCOMPARE(session.table().cell(1, IdTable::NameRow), QStringLiteral("Alpha"));

    // Before any system, nothing is said.
    QVERIFY(!IdSession(english).noOrganismFits());
}

void TestIdSession::excludingAllButOneShowsNotice()
{
    IdSession session(english);
    chooseSystem(&session);
    // One additional test exists, captioned "Extra 1" before anything is excluded.
    QCOMPARE(session.table().cell(0, IdTable::FirstExtraTestRow), QStringLiteral("Extra 1"));
    // Excluding Beta, Gamma and Delta leaves Alpha alone in the calculation, so the caption rows
    // show the notice and every organism's additional-test cell is empty.
    for (const int column : {2, 3, 4}) {
        session.toggleIncluded(column);
    }
    QCOMPARE(idfixture::captionRows(session.table(), IdTable::FirstExtraTestRow, IdTable::LastExtraTestRow),
             noSuitableTestsNotice());
    QCOMPARE(organismRow(session.table(), IdTable::FirstExtraTestRow), QStringList(5, QString()));
}

void TestIdSession::applyResults_data()
{
    QTest::addColumn<QString>("results");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<QString>("error");

    QTest::newRow("applied") << "+?+" << true << "";
    // A strip must give exactly one result per test, three here; the message states the count that
    // was given.
    QTest::newRow("too few") << "+-" << false << "2 results given";
    QTest::newRow("too many") << "+--+" << false << "4 results given";
    // A character that is not a result is quoted in the message.
    QTest::newRow("not a result") << "+x-" << false << "\"x\"";
    // Three "?" exceed the limit of 2 set by chooseSystem.
    QTest::newRow("beyond the indeterminate limit") << "???" << false
                                                    << "Maximum number of indeterminate results is 2.";
}

void TestIdSession::applyResults()
{
    QFETCH(QString, results);
    QFETCH(bool, applied);
    QFETCH(QString, error);

    IdSession session(english);
    chooseSystem(&session);
    QString message;
    QCOMPARE(session.applyResults(results, &message), applied);
    // The empty error of the applied row matches any message.
    QVERIFY2(message.contains(error), qPrintable(message));
    if (applied) {
        QCOMPARE(resultsOf(session.entry()), results);
        // "+?+" has the code 4 + 1 = 5, "?" counting as "-".
        QCOMPARE(session.entry().codeText(), QStringLiteral("5"));
        QCOMPARE(session.table().cell(1, IdTable::NameRow), QStringLiteral("Delta"));
    }
}

void TestIdSession::identificationAsValues_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<int>("chosen");   // 0: the new profile's own choice
    QTest::addColumn<int>("excluded"); // 0: none; a recalculation keeps the choice
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("odds");
    QTest::addColumn<QString>("percentText");
    QTest::addColumn<double>("percent");

    // All "-": Alpha 0.729, Beta 0.512, Gamma 0.343, Delta 0.001 of 1.585.
    QTest::newRow("new profile: the top one") << english << 0 << 0 << "Alpha" << "1/1" << "45.99%" << 45.994;
    QTest::newRow("name shown with leading blanks") << english << 3 << 0 << "Gamma" << "1/3" << "21.64%" << 21.640;
    // Excluding Beta recalculates but keeps Gamma preferred.
    QTest::newRow("kept through a recalculation") << english << 3 << 2 << "Gamma" << "1/3" << "21.64%" << 21.640;
    QTest::newRow("the locale's separators") << german << 4 << 0 << "Delta" << "1/1.000" << "0,06%" << 0.0631;
}

void TestIdSession::identificationAsValues()
{
    QFETCH(QLocale, locale);
    QFETCH(int, chosen);
    QFETCH(int, excluded);
    QFETCH(QString, name);
    QFETCH(QString, odds);
    QFETCH(QString, percentText);
    QFETCH(double, percent);

    IdSession session(locale);
    chooseSystem(&session);
    if (chosen > 0)
        session.choosePreferred(chosen);
    if (excluded > 0)
        session.toggleIncluded(excluded);

    const Identification identification = session.identification();
    QCOMPARE(identification.systemId, QStringLiteral("ABC"));
    QCOMPARE(identification.systemTitle, QStringLiteral("Test system ABC"));
    QCOMPARE(identification.octalCode, QStringLiteral("0"));
    QVERIFY(identification.preferred);
    QCOMPARE(identification.preferred->name, name);
    QCOMPARE(identification.preferred->oddsText, odds);
    QCOMPARE(identification.preferred->percentText, percentText);
    QVERIFY2(qAbs(identification.preferred->percent - percent) < 0.001,
             qPrintable(QString::number(identification.preferred->percent)));
    QVERIFY(identification.top);
    QCOMPARE(identification.top->name, QStringLiteral("Alpha"));
    // The top organism stays Alpha with 0.9^3 = 0.729 whichever organism is preferred.
    QVERIFY(qAbs(identification.top->likelihood - 0.729) < 1e-6);

    // The values and the table's cells say the same.
    const int column = session.preferredColumn();
    // The cell is trimmed because the table shows "  Gamma" while the identification carries
    // "Gamma".
    QCOMPARE(session.table().cell(column, IdTable::NameRow).trimmed(), identification.preferred->name);
    QCOMPARE(session.table().cell(column, IdTable::ProbabilityRow), identification.preferred->oddsText);
    QCOMPARE(session.table().cell(column, IdTable::PercentRow), identification.preferred->percentText);
}

void TestIdSession::identificationWithoutOrganisms()
{
    IdSession session(english);
    // With no system yet, the identification is empty and names no organism.
    Identification identification = session.identification();
    QCOMPARE(identification.systemId, QString());
    QCOMPARE(identification.octalCode, QString());
    QVERIFY(!identification.preferred && !identification.top);

    // Only Alpha can be "+" on the first test and only Beta on the
    // second: "++" leaves no organism at all.
    session.setSystem(idfixture::systemRow(QStringLiteral("NUL"), 2, 0),
                      idfixture::systemData(idfixture::stripTests(2), 0, {{"Alpha", {1000, 0}}, {"Beta", {0, 500}}}));
    // Alpha, with "+" certain on test 1, is the only organism left after the first "+".
    session.typeResultKey(QLatin1Char('+'));
    QCOMPARE(session.identification().preferred->name, QStringLiteral("Alpha"));
    // On test 2 Alpha's chance of "+" is 0 and Beta already has 0 from test 1, so nothing is
    // ranked, yet the system and the code are still given.
    session.typeResultKey(QLatin1Char('+'));
    QCOMPARE(session.rankedCount(), 0);
    identification = session.identification();
    QCOMPARE(identification.systemId, QStringLiteral("NUL"));
    QCOMPARE(identification.octalCode, session.entry().codeText());
    QVERIFY(!identification.preferred && !identification.top);
}

void TestIdSession::recordOfTheIdentification()
{
    IdSession session(german);
    chooseSystem(&session);
    session.choosePreferred(3);
    report::Details details;
    details.accNum = QStringLiteral("A-1");
    details.date = QStringLiteral("2.3.2026");
    details.name = QStringLiteral("  Smith");
    details.specimen = QStringLiteral("Urine");
    details.source = QStringLiteral("Ward 7");
    details.notesLines = {QStringLiteral("one"), QString(), QStringLiteral("three")};
    // The fields run: system, code, organism name without its blanks, odds, percent, date,
    // accession number, name with its blanks kept, specimen, source, the note lines in order and a
    // final empty field; German gives "21,64%".
    QCOMPARE(identificationRecordFields(session.identification(), details),
             QStringList({"ABC", "0", "Gamma", "1/3", "21,64%", "2.3.2026", "A-1", "  Smith", "Urine", "Ward 7",
                          "one", "", "three", ""}));

    // Nothing ranked: the organism's three fields stay empty, the rest is kept.
    Identification none = session.identification();
    // Clearing the preferred organism stands for an identification in which nothing was ranked.
    none.preferred.reset();
    const QStringList fields = identificationRecordFields(none, details);
    // The list keeps its full length of ResultsFieldCount, so the later fields stay at their
    // indexes.
    QCOMPARE(fields.size(), int(ResultsFieldCount));
    QCOMPARE(fields.mid(PreferredOrganismIdField, 3), QStringList({"", "", ""}));
    QCOMPARE(fields.at(SpecNumField), QStringLiteral("A-1"));
}

QTEST_GUILESS_MAIN(TestIdSession)
#include "tst_idsession.moc"
