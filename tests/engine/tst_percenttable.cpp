// Percent tables as laboratories keep them in spreadsheets: reading CSV and
// TSV, the values of published charts, codes and abbreviations, every fault
// at once, and the way back to the same data.

#include "fixtures.h"

#include "engine/identification/evaluation.h"
#include "engine/systemdata/percenttable.h"
#include "engine/systemdata/systemdata.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using percenttable::Imported;
using percenttable::Options;

// Flattens a table to its cell texts alone, dropping each cell's line and column, so that whole
// tables can be compared with a QList<QStringList> in one QCOMPARE.
QList<QStringList> texts(const CsvTable &table)
{
    QList<QStringList> rows;
    for (const auto &row : table.rows) {
        QStringList cells;
        for (const CsvCell &cell : row)
            cells << cell.text;
        rows << cells;
    }
    return rows;
}

// Builds import options from a system ID and a strip count; every other field keeps its Options
// default. As the tests below use it, the first strip test columns become strip tests and the
// columns after them become additional tests, so options(1) over "Test one" and "Test two" fills
// thousandths[0] and thousandths[1] in that order.
Options options(int strip, const QString &id = QStringLiteral("P1"))
{
    Options o;
    o.systemId = id;
    o.strip = strip;
    return o;
}

// Reads the published chart from the test data directory. If the file cannot be opened, it returns
// an empty array rather than failing here.
QByteArray chart()
{
    QFile file(QStringLiteral(CORVALE_TEST_DATA "/percent-chart.csv"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Compares two sources field by field. QCOMPARE returns from this helper on its first mismatch, so
// each size is compared before its loop and the loops never index past the shorter list. Tests and
// additional tests are compared by code and name only, and organisms by name, comment number,
// human flag, thousandths and snomed code; an organism's line is not compared.
void compareSources(const DataSetSource &a, const DataSetSource &b)
{
    QCOMPARE(a.systemId, b.systemId);
    QCOMPARE(a.tests.size(), b.tests.size());
    QCOMPARE(a.additional.size(), b.additional.size());
    for (size_t i = 0; i < a.tests.size(); ++i) {
        QCOMPARE(a.tests[i].code, b.tests[i].code);
        QCOMPARE(a.tests[i].name, b.tests[i].name);
    }
    for (size_t i = 0; i < a.additional.size(); ++i) {
        QCOMPARE(a.additional[i].code, b.additional[i].code);
        QCOMPARE(a.additional[i].name, b.additional[i].name);
    }
    // Compared as a whole list, order included, because organisms point into it by comment number.
    QCOMPARE(a.comments, b.comments);
    QCOMPARE(a.organisms.size(), b.organisms.size());
    for (size_t i = 0; i < a.organisms.size(); ++i) {
        QCOMPARE(a.organisms[i].name, b.organisms[i].name);
        QCOMPARE(a.organisms[i].commentNumber, b.organisms[i].commentNumber);
        QCOMPARE(a.organisms[i].human, b.organisms[i].human);
        QCOMPARE(a.organisms[i].thousandths, b.organisms[i].thousandths);
        QCOMPARE(a.organisms[i].snomed, b.organisms[i].snomed);
    }
}

} // namespace

// Each private slot is one test; a slot ending in _data supplies the rows that QtTest runs through
// the slot of the same name without that ending.
class TestPercentTable : public QObject
{
    Q_OBJECT

private slots:
    void readsCsvAndTsv_data();
    void readsCsvAndTsv();
    void namesWhereTheCsvIsBroken_data();
    void namesWhereTheCsvIsBroken();
    void values_data();
    void values();
    void codesFromNames_data();
    void codesFromNames();
    void abbreviations_data();
    void abbreviations();
    void westernForms_data();
    void westernForms();
    void everyFaultAtOnce();
    void controlCharactersAreNamed();
    void longNamesInOneMessageOrAbbreviated();
    void titleAboveTheHeader_data();
    void titleAboveTheHeader();
    void publishedChartImports();
    void exportedTableAndSourceGiveTheSameData();
    void snomedCodesImportAndGoBack();
};

// Each row gives raw bytes, the cell texts expected, the delimiter readCsvTable should detect, and
// the start of its note on lines in another encoding; an empty note means there should be none.
void TestPercentTable::readsCsvAndTsv_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<QString>("mixed"); // what is said of lines in the other code
    // The CR LF after the last line adds no empty row.
    QTest::newRow("comma") << QByteArray("a,b\r\n1,2\r\n") << QList<QStringList>{{"a", "b"}, {"1", "2"}} << "," << "";
    // Semicolon is detected although the cells hold commas; the decimal commas stay in the text
    // unchanged.
    QTest::newRow("semicolon with decimal commas") << QByteArray("a;b\n99,5;1,0\n")
                                                   << QList<QStringList>{{"a", "b"}, {"99,5", "1,0"}} << ";" << "";
    // Tab is detected although the header holds a comma and a blank, and the last line is read
    // without a line end.
    QTest::newRow("tab") << QByteArray("a b\tc,d\n1\t2") << QList<QStringList>{{"a b", "c,d"}, {"1", "2"}} << "\t" << "";
    // Inside quotes a doubled quote reads as one quote, and the CR LF inside the quoted cell comes
    // back as a single line feed.
    QTest::newRow("quoted delimiter, quote and line break")
        << QByteArray("name,comment\r\n\"Smith, J\",\"say \"\"hi\"\"\r\nnext line\"\r\n")
        << QList<QStringList>{{"name", "comment"}, {"Smith, J", "say \"hi\"\nnext line"}} << "," << "";
    // A lone CR ends a line, and both an empty line and a line of empty cells (",") leave no row.
    QTest::newRow("CR line ends and empty rows") << QByteArray("a,b\r\r1,2\r,\r")
                                                 << QList<QStringList>{{"a", "b"}, {"1", "2"}} << "," << "";
    // The byte-order mark is not kept as part of the first cell.
    QTest::newRow("UTF-8 with a byte-order mark") << QByteArray("\xef\xbb\xbfZo\xc3\xab,\xe7\x8e\x8b\n")
                                                  << QList<QStringList>{{QString::fromUtf8("Zoë"), QString::fromUtf8("王")}}
                                                  << "," << "";
    // Bytes that are not UTF-8 are read as Windows-1252 throughout, and this gives no
    // mixed-encoding note.
    QTest::newRow("Windows-1252") << QByteArray("Zo\xeb;\x80\n") << QList<QStringList>{{QString::fromUtf8("Zoë"), QString::fromUtf8("€")}}
                                  << ";" << "";
    // One line a program saved in the other code spoils no other line.
    QTest::newRow("UTF-8 with a Windows-1252 line") << QByteArray("name,n\nZo\xc3\xab,1\nM\xf6ller,2\nS\xe9,3\n")
                                                    << QList<QStringList>{{"name", "n"}, {QString::fromUtf8("Zoë"), "1"},
                                                                          {QString::fromUtf8("Möller"), "2"},
                                                                          {QString::fromUtf8("Sé"), "3"}}
                                                    << "," << "lines 3, 4 are not UTF-8";
    // A Windows-1252 file whose other lines are ASCII gives no note, since ASCII lines fit both
    // encodings.
    QTest::newRow("Windows-1252 with ASCII lines") << QByteArray("name\nplain\nM\xf6ller\n")
                                                   << QList<QStringList>{{"name"}, {"plain"}, {QString::fromUtf8("Möller")}}
                                                   << "," << "";
    // A spreadsheet's "Unicode Text": UTF-16 with or without its mark.
    const QString unicodeText = QChar(0xFEFF) + QString::fromUtf8("name\tZo\xc3\xab\r\nAlpha\t\xe7\x8e\x8b\r\n");
    // Encodes the same text in the given byte order, with or without its mark, so all three rows
    // expect identical rows.
    auto utf16 = [&](QStringConverter::Encoding encoding, bool mark) {
        QStringEncoder encoder(encoding);
        return QByteArray(encoder.encode(mark ? unicodeText : unicodeText.mid(1)));
    };
    const QList<QStringList> unicodeRows{{"name", QString::fromUtf8("Zoë")}, {"Alpha", QString::fromUtf8("王")}};
    QTest::newRow("UTF-16 little-endian") << utf16(QStringConverter::Utf16LE, true) << unicodeRows << "\t" << "";
    QTest::newRow("UTF-16 big-endian") << utf16(QStringConverter::Utf16BE, true) << unicodeRows << "\t" << "";
    // The byte order is still found when the mark is missing.
    QTest::newRow("UTF-16 without its mark") << utf16(QStringConverter::Utf16LE, false) << unicodeRows << "\t" << "";
}

// readCsvTable gets no delimiter and no encoding, so each row checks both detections together with
// the cells.
void TestPercentTable::readsCsvAndTsv()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QStringList>, rows);
    QFETCH(QString, delimiter);
    const CsvTable table = readCsvTable(bytes);
    QCOMPARE(texts(table), rows);
    QCOMPARE(QString(table.delimiter), delimiter);
    // No input in these rows is a fault, whatever its encoding or line ends.
    QVERIFY(table.problems.empty());
    QFETCH(QString, mixed);
    // mixedEncoding must be empty exactly when no note is expected; otherwise only its start is
    // compared, so the message may say more after it.
    QCOMPARE(table.mixedEncoding.isEmpty(), mixed.isEmpty());
    if (!mixed.isEmpty())
        QVERIFY2(table.mixedEncoding.startsWith(mixed), qPrintable(table.mixedEncoding));
}

void TestPercentTable::namesWhereTheCsvIsBroken_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::newRow("quote not closed") << QByteArray("a,b\n1,\"2\n3\n") << 2 << 2;
    QTest::newRow("text after a closing quote") << QByteArray("a,b\n\"x\ny\"z,2\n") << 3 << 1;
}

// Each broken input must give exactly one problem, not one for every line after it.
void TestPercentTable::namesWhereTheCsvIsBroken()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, line);
    QFETCH(int, column);
    const CsvTable table = readCsvTable(bytes);
    QCOMPARE(int(table.problems.size()), 1);
    QCOMPARE(table.problems[0].line, line);
    QCOMPARE(table.problems[0].column, column);
}

// Each row gives the strip cell, the additional cell, an optional "low,high" clamp in percent, the
// thousandths expected for each cell (-2 when the cell is a fault, -1 for no value) and whether
// footnote marks may be dropped.
void TestPercentTable::values_data()
{
    QTest::addColumn<QString>("strip");
    QTest::addColumn<QString>("additional");
    QTest::addColumn<QString>("clamp");
    QTest::addColumn<int>("stripValue"); // thousandths; -2: a fault
    QTest::addColumn<int>("additionalValue");
    QTest::addColumn<bool>("footnotes");
    // Values are kept in thousandths: 87.5 % gives 875 and 12,5 gives 125, so the decimal point
    // and the decimal comma both work.
    QTest::newRow("decimal point and comma") << "87.5" << "12,5" << "" << 875 << 125 << false;
    // 87.25 gives 873: 872.5 thousandths round up to one decimal of a percent. A blank and a
    // percent sign after the number are accepted.
    QTest::newRow("kept to 0.1 %") << "87.25" << "45 %" << "" << 873 << 450 << false;
    // With the default clamp, 0 becomes 10 (1 %) and 100 becomes 990 (99 %).
    QTest::newRow("0 and 100 clamped") << "0" << "100" << "" << 10 << 990 << false;
    // A clamp of 0 to 100 keeps both ends as given.
    QTest::newRow("0 and 100 kept") << "0" << "100" << "0,100" << 0 << 1000 << false;
    // "<1" reads as 5 (0.5 %) and ">99" as 995, halfway to each end.
    QTest::newRow("<1 and >99") << "<1" << ">99" << "0,100" << 5 << 995 << false;
    // Symbols stand for fixed values: + is 950, - is 50; d and V are 500, w and (+) are 750.
    QTest::newRow("+ and -") << "+" << "-" << "" << 950 << 50 << false;
    QTest::newRow("d, V (any case), w, (+)") << "d" << "V" << "" << 500 << 500 << false;
    QTest::newRow("w and (+)") << "w" << "(+)" << "" << 750 << 750 << false;
    // ND gives 500 in the strip column, while an empty additional cell gives -1, no value at all.
    QTest::newRow("no data") << "ND" << "" << "" << 500 << -1 << false;
    // 101 is a fault in column 2; 1 stays at 10, which is already inside the default clamp.
    QTest::newRow("above 100") << "101" << "1" << "" << -2 << 10 << false;
    // "-5" is not read as the minus symbol; like "pos", it is a fault.
    QTest::newRow("not a value") << "pos" << "-5" << "" << -2 << -2 << false;
    // Spellings charts are typed with.
    QTest::newRow("en dash and minus sign") << QString::fromUtf8("\u2013") << QString::fromUtf8("\u2212") << "" << 50 << 50 << false;
    // A blank or a no-break space between the sign and the number is accepted.
    QTest::newRow("< 1 and > 99 with a blank") << "< 1" << QString::fromUtf8(">\u00a099") << "0,100" << 5 << 995 << false;
    QTest::newRow("n.d.") << "n.d." << "N.D." << "" << 500 << -1 << false;
    // Without footnotes set, a trailing letter or asterisk makes the cell a fault.
    QTest::newRow("footnote marks refused") << "98a" << "33*" << "" << -2 << -2 << false;
    // With footnotes set, the mark is dropped and the number kept: 98a gives 980 and 33* gives
    // 330.
    QTest::newRow("footnote marks dropped") << "98a" << "33*" << "" << 980 << 330 << true;
    // A caret before the letter is dropped with it, and a percent sign may stand before the mark:
    // "12,5 %b" gives 125.
    QTest::newRow("caret mark, percent sign") << "95^c" << "12,5 %b" << "" << 950 << 125 << true;
    // A lone letter has no number to keep, and "98ab" with two letters is still refused.
    QTest::newRow("a letter alone stays no value") << "a" << "98ab" << "" << -2 << -2 << true;
}

// The table is built by hand with each cell's line and column, so a fault can be traced to its
// column without a CSV file.
void TestPercentTable::values()
{
    QFETCH(QString, strip);
    QFETCH(QString, additional);
    QFETCH(QString, clamp);
    QFETCH(int, stripValue);
    QFETCH(int, additionalValue);
    QFETCH(bool, footnotes);
    CsvTable table;
    table.rows = {{{QStringLiteral("organism"), 1, 1}, {QStringLiteral("Test one"), 1, 2}, {QStringLiteral("Test two"), 1, 3}},
                  {{QStringLiteral("Alpha"), 2, 1}, {strip, 2, 2}, {additional, 2, 3}}};
    Options o = options(1);
    o.footnotes = footnotes;
    // The clamp text is "low,high" in percent; when it is empty, the Options defaults stay.
    if (!clamp.isEmpty()) {
        o.clampLow = clamp.section(QLatin1Char(','), 0, 0).toDouble();
        o.clampHigh = clamp.section(QLatin1Char(','), 1, 1).toDouble();
    }
    const Imported imported = percenttable::importTable(table, o);
    QStringList columns;
    // Fault columns are gathered as text so that contains() can test for column 2 or 3.
    for (const percenttable::Problem &problem : imported.problems)
        columns << QString::number(problem.column);
    // A fault must be reported in a column exactly when its row expects -2.
    QCOMPARE(columns.contains(QStringLiteral("2")), stripValue == -2);
    QCOMPARE(columns.contains(QStringLiteral("3")), additionalValue == -2);
    // Thousandths are read only for cells that import, since a faulty cell may leave no value to
    // read.
    if (stripValue != -2)
        QCOMPARE(imported.source.organisms[0].thousandths[0], stripValue);
    if (additionalValue != -2)
        QCOMPARE(imported.source.organisms[0].thousandths[1], additionalValue);
    // Every mark dropped is listed.
    static const QRegularExpression marked(QStringLiteral("^\\d.*[a-z*^]$"));
    const int marks = int(stripValue != -2 && marked.match(strip).hasMatch())
                      + int(additionalValue != -2 && marked.match(additional).hasMatch());
    QCOMPARE(int(imported.marksDropped.size()), marks);

    // A laboratory's own reading of a symbol.
    o.symbols.insert(QStringLiteral("d"), 40);
    table.rows[1][1].text = QStringLiteral("D");
    QCOMPARE(percenttable::importTable(table, o).source.organisms[0].thousandths[0], 400);
}

// Each row gives a test name, codes already in use and the code expected.
void TestPercentTable::codesFromNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("code");
    // A four-letter word such as ONPG stays whole, while "Indole" is cut to its first three
    // letters.
    QTest::newRow("one short word") << "ONPG" << QStringList() << "ONPG";
    QTest::newRow("one long word") << "Indole" << QStringList() << "IND";
    // The first word gives three letters and each further word its initial: MET + R.
    QTest::newRow("words") << "Methyl red" << QStringList() << "METR";
    // Digits stay and brackets drop: H2S + T.
    QTest::newRow("digits and brackets") << "H2S (TSI)" << QStringList() << "H2ST";
    // GRO + I + K + B reaches six letters, so "at 37 C" adds nothing.
    QTest::newRow("at most six") << "Growth in KCN broth at 37 C" << QStringList() << "GROIKB";
    // "ind" is taken although the case differs, so a 2 is appended.
    QTest::newRow("taken, ignoring case") << "Indole" << QStringList{"ind"} << "IND2";
    QTest::newRow("taken twice") << "Indole" << QStringList{"IND", "IND2"} << "IND3";
    // With GROIKB taken, the last letter gives way to the digit so that the code stays at six
    // characters.
    QTest::newRow("taken, no room left") << "Growth in KCN broth at 37 C" << QStringList{"GROIKB"} << "GROIK2";
}

void TestPercentTable::codesFromNames()
{
    QFETCH(QString, name);
    QFETCH(QStringList, taken);
    QFETCH(QString, code);
    QCOMPARE(percenttable::codeFromName(name, taken), code);
}

// Each row gives a name, a limit in characters, whether it names an organism, abbreviations
// already in use and the result expected.
void TestPercentTable::abbreviations_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("organism");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("abbreviation");
    // 28 characters exceed 24; shortening the genus to "E." gives 18, so nothing else changes.
    QTest::newRow("genus first") << "Enterobacter cloacae complex" << 24 << true << QStringList()
                                 << "E. cloacae complex";
    // "K." leaves 28; ozaenae to oza. gives 25, still above 24; subsp. to sub. gives 23.
    QTest::newRow("then words from the end") << "Klebsiella pneumoniae subsp. ozaenae" << 24 << true
                                             << QStringList() << "K. pneumoniae sub. oza.";
    // The test name keeps its first word: (Moeller) to (Moe.) leaves 27, and decarboxylase to dec.
    // gives 18.
    QTest::newRow("a test keeps its first word") << "Lysine decarboxylase (Moeller)" << 20 << false << QStringList()
                                                 << "Lysine dec. (Moe.)";
    // 21 characters exceed 20. The bracket's short words stay whole, so "Beweglichkeit" becomes
    // "Bew." and the result is 12.
    QTest::newRow("a bracket stays whole") << QString::fromUtf8("Beweglichkeit (36 °C)") << 20 << false << QStringList()
                                           << QString::fromUtf8("Bew. (36 °C)");
    // One word cannot be abbreviated, so it is cut to 18 letters and the closing bracket is kept,
    // giving exactly 20 characters with both brackets.
    QTest::newRow("a cut never leaves a bracket open") << "(Decarboxylaseofaminoacidsingeneral)" << 20 << false
                                                       << QStringList() << "(Decarboxylaseofami)";
    // The species stays whole while the words after it shrink, "subsp." here down to "s."; the
    // result is 23 characters.
    QTest::newRow("the species stays") << "Enterobacter cloacae complex subsp. dissolvens" << 24 << true
                                       << QStringList() << "E. cloacae com. s. dis.";
    // Words inside an organism's bracket are shortened too: (ser. Typ.) brings the name to 23.
    QTest::newRow("an organism's bracket") << "Salmonella enterica (serovar Typhimurium)" << 24 << true
                                           << QStringList() << "S. enterica (ser. Typ.)";
    // A single word longer than the limit is cut at 24 characters.
    QTest::newRow("cut when words cannot do it") << "Pseudomonasaeruginosaextraordinaire" << 24 << true
                                                 << QStringList() << "Pseudomonasaeruginosaext";
    // 23 characters plus the appended 2 make exactly 24, the limit.
    QTest::newRow("unique") << "Klebsiella pneumoniae subsp. ozaenae" << 24 << true
                            << QStringList{"K. pneumoniae sub. oza."} << "K. pneumoniae sub. oza.2";
}

// Besides the expected text, every row must fit its limit and leave as many closing brackets as
// opening ones.
void TestPercentTable::abbreviations()
{
    QFETCH(QString, name);
    QFETCH(int, limit);
    QFETCH(bool, organism);
    QFETCH(QStringList, taken);
    QFETCH(QString, abbreviation);
    const QString result = percenttable::abbreviateName(name, limit, organism, taken);
    QCOMPARE(result, abbreviation);
    QVERIFY(result.size() <= limit);
    QCOMPARE(result.count(QLatin1Char('(')), result.count(QLatin1Char(')')));
}

// Each row gives a text and its Western European form.
void TestPercentTable::westernForms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("western");
    // Text already in Western European characters, ° and µ included, comes back unchanged.
    QTest::newRow("Western European text stays") << QString::fromUtf8("Gelatin 22 °C, Zoë µ") << QString::fromUtf8("Gelatin 22 °C, Zoë µ");
    QTest::newRow("Greek letters") << QString::fromUtf8("Methyl-α-D-glucoside β-Gal Δ") << "Methyl-a-D-glucoside b-Gal D";
    QTest::newRow("arrow") << QString::fromUtf8("Nitrate → nitrite") << "Nitrate -> nitrite";
    // ó stays as it is, ź and ő lose their marks, and Ł, which has no plain form, becomes "?".
    QTest::newRow("decomposed letters") << QString::fromUtf8("Łódź ő") << QString::fromUtf8("?ódz o");
}

void TestPercentTable::westernForms()
{
    QFETCH(QString, text);
    QFETCH(QString, western);
    QCOMPARE(percenttable::westernForm(text), western);
}

// Every fault is reported in one pass, not only the first. The line under the header whose first
// cell is "code" gives the short codes, and the "human" column takes yes or no; its cells are not
// read as tests.
void TestPercentTable::everyFaultAtOnce()
{
    const QByteArray bytes = "Organism,Indole,Indole two,human,,Urease\n"
                             "code,IND,IND,,,TOOLONGCODE\n"
                             "Alpha,90,x,maybe,,5\n"
                             ",10,20,,,\n"
                             "Alpha,1,2,yes,,3\n";
    const Imported imported = percenttable::importTable(readCsvTable(bytes), options(9, QStringLiteral("TOOLONG")));
    QStringList found;
    for (const percenttable::Problem &problem : imported.problems)
        found << QStringLiteral("%1:%2").arg(problem.line).arg(problem.column);
    QStringList expected{"0:0",  // system ID
                         "1:5",  // a test column without a name
                         "0:0",  // --strip beyond the tests
                         "2:3",  // code used twice
                         "2:6",  // code too long
                         "3:3",  // not a value
                         "3:4",  // human neither yes nor no
                         "4:1",  // no organism name
                         "5:1"}; // the same organism twice
    // Both lists are sorted, since the order of the faults is not what is tested; the two 0:0
    // entries both stay, so their count still matters.
    found.sort();
    expected.sort();
    QCOMPARE(found, expected);
}

// A spreadsheet cell may hold a control character the data files cannot
// (check refuses them): each such cell is named, nothing is imported.
void TestPercentTable::controlCharactersAreNamed()
{
    // The literal is split after \x14 because a hex escape would otherwise swallow the "d" of
    // "dole" as another hex digit. Delta's line holds no control character and gives no problem.
    const QByteArray bytes = "Organism,short name,In\x14" "dole,Urease,comment\n"
                             "code,,IND,U\x01R,\n"
                             "Alpha\x7f,,90,5,\n"
                             "Beta,B\x1b" "[2J,10,20,\n"
                             "Gamma,,1,2,see \x07 note\n"
                             "Delta,,1,2,a clean note\n";
    // options(2) takes Indole and Urease as the strip tests; "short name" and "comment" are not
    // read as tests.
    const Imported imported = percenttable::importTable(readCsvTable(bytes), options(2));
    // One control character is enough for the whole import to be refused.
    QVERIFY(!imported.ok());
    QStringList found;
    for (const percenttable::Problem &problem : imported.problems)
        found << QStringLiteral("%1:%2 %3").arg(problem.line).arg(problem.column).arg(problem.text);
    QCOMPARE(found, (QStringList{"2:4 the short code holds a control character (U+0001)",
                                 "1:3 the test name holds a control character (U+0014)",
                                 "3:1 the organism name holds a control character (U+007f)",
                                 "4:2 the short name holds a control character (U+001b)",
                                 "5:5 the comment holds a control character (U+0007)"}));
}

// Names that do not fit, or that hold characters outside Western European text, are either listed
// in one message or shortened, depending on the abbreviate option.
void TestPercentTable::longNamesInOneMessageOrAbbreviated()
{
    const QByteArray bytes = "Organism,Lysine decarboxylase (Moeller),Urease,Methyl-\xce\xb1-D-glucoside\n"
                             "Klebsiella pneumoniae subsp. ozaenae,90,10,1\n"
                             "Klebsiella pneumoniae subsp. rhinoscleromatis,80,20,1\n"
                             "Escherichia coli,5,5,1\n";
    const Imported refused = percenttable::importTable(readCsvTable(bytes), options(1));
    QVERIFY(!refused.ok());
    // Too-long names are not problems; they still make ok() false.
    QVERIFY(refused.problems.empty());
    QCOMPARE(refused.tooLong.size(), 4);
    QVERIFY(refused.tooLong[0].startsWith(QStringLiteral("1:2: test \"Lysine decarboxylase (Moeller)\"")));
    QVERIFY(refused.tooLong[1].contains(QStringLiteral("outside Western European text")));
    QVERIFY(refused.tooLong[3].startsWith(QStringLiteral("3:1: organism")));

    Options abbreviate = options(1);
    abbreviate.abbreviate = true;
    const Imported shortened = percenttable::importTable(readCsvTable(bytes), abbreviate);
    QVERIFY(shortened.ok());
    // Each of the four names that were listed is reported as abbreviated.
    QCOMPARE(shortened.abbreviated.size(), 4);
    QCOMPARE(shortened.source.tests[0].name, QStringLiteral("Lysine dec. (Moe.)"));
    // Urease is additional[0]; the Greek letter is replaced by its Western form, which is all this
    // name needs.
    QCOMPARE(shortened.source.additional[1].name, QStringLiteral("Methyl-a-D-glucoside"));
    QCOMPARE(shortened.source.organisms[0].name, QStringLiteral("K. pneumoniae sub. oza."));
    // Both Klebsiella names share their start, and the last word is what keeps them apart.
    QCOMPARE(shortened.source.organisms[1].name, QStringLiteral("K. pneumoniae sub. rhi."));
    QCOMPARE(shortened.source.organisms[2].name, QStringLiteral("Escherichia coli"));
}

// Each row gives the header's line, counted from 1 at the top of the file, and the fault expected
// there; an empty fault means the import must succeed.
void TestPercentTable::titleAboveTheHeader_data()
{
    QTest::addColumn<int>("headerLine");
    QTest::addColumn<QString>("fault"); // line:column: text; empty: imported
    // The title line has one filled cell and no test columns, so the message suggests
    // --header-line.
    QTest::newRow("the title's line") << 1 << "1:1: no test columns: if this line is a title above the header, "
                                             "--header-line gives the header's line";
    QTest::newRow("the header's line") << 3 << "";
    QTest::newRow("an empty line") << 2 << "2:1: the header's line is empty";
    QTest::newRow("past the end") << 9 << "0:0: the table has no line 9 for its header";
}

void TestPercentTable::titleAboveTheHeader()
{
    QFETCH(int, headerLine);
    QFETCH(QString, fault);
    const QByteArray bytes = "Table 3. Biochemical reactions (percent positive),,\n"
                             ",,\n"
                             "Organism,Indole,Urease\n"
                             "Alpha,90,10\n"
                             "Beta,5,80\n";
    Options o = options(1);
    o.headerLine = headerLine;
    const Imported imported = percenttable::importTable(readCsvTable(bytes), o);
    QStringList found;
    for (const percenttable::Problem &problem : imported.problems)
        found << QStringLiteral("%1:%2: %3").arg(problem.line).arg(problem.column).arg(problem.text);
    if (fault.isEmpty()) {
        QVERIFY2(imported.ok(), qPrintable(found.join(QLatin1Char('\n'))));
        QCOMPARE(imported.source.organisms.size(), size_t(2));
        QCOMPARE(imported.source.organisms[1].line, 5);
        QCOMPARE(imported.source.tests[0].name, QStringLiteral("Indole"));
    } else {
        // Only the presence of the expected fault is checked; other problems may be listed beside
        // it.
        QVERIFY2(found.contains(fault), qPrintable(found.join(QLatin1Char('\n'))));
    }
}

void TestPercentTable::publishedChartImports()
{
    // 43 organisms, 24 strip and 10 additional tests; semicolons, decimal
    // commas, symbols, long names with short names, shared comments.
    const Imported imported = percenttable::importTable(readCsvTable(chart()), options(24, QStringLiteral("P7R")));
    QVERIFY(imported.ok());
    const DataSetSource &source = imported.source;
    QCOMPARE(int(source.organisms.size()), 43);
    QCOMPARE(int(source.tests.size()), 24);
    QCOMPARE(int(source.additional.size()), 10);
    QCOMPARE(source.tests[0].code, QStringLiteral("IND"));
    QVERIFY(source.comments.size() < 43); // shared comments numbered once
    // The loop keeps the index of the last organism with this name; only whether one exists is
    // checked.
    int cloacae = -1;
    for (int i = 0; i < int(source.organisms.size()); ++i) {
        if (source.organisms[size_t(i)].name == QLatin1String("Enterobacter cloacae cx"))
            cloacae = i;
    }
    QVERIFY(cloacae >= 0);

    // Written and read as the program reads them, every organism's typical
    // strip identifies it.
    QTemporaryDir dir;
    // The source is written as data files in a temporary directory and loaded again through a
    // system row; 8 digits for 24 tests matches the count the System menu reader gives, one digit
    // for every three tests.
    QVERIFY(fixtures::writeDataFiles(dir.path(), source));
    SystemRow row;
    row.id = QStringLiteral("P7R");
    row.numTests = 24;
    row.numDigits = 8;
    const SystemDataLoad load = loadSystemData(dir.path(), row);
    QVERIFY(load.ok());
    QVERIFY(load.problems.empty());
    const evaluation::Report report = evaluation::evaluateDataSet(load.data);
    QStringList others;
    // Organisms whose typical strip does not identify them as themselves are gathered by name, so
    // a failure lists all of them at once.
    for (const evaluation::OrganismResult &result : report.organisms) {
        if (!result.identifiesAsItself)
            others << load.data.organisms[size_t(result.organism)].name;
    }
    QVERIFY2(others.isEmpty(), qPrintable(others.join(QStringLiteral(", "))));
}

void TestPercentTable::exportedTableAndSourceGiveTheSameData()
{
    DataSetSource original = percenttable::importTable(readCsvTable(chart()), options(24, QStringLiteral("P7R"))).source;
    // A comment no organism uses stays, and so does its number; a decimal.
    original.comments.insert(0, QStringLiteral("Not used by any organism"));
    for (auto &organism : original.organisms) {
        if (organism.commentNumber > 0)
            ++organism.commentNumber;
    }
    // 875 thousandths is written 87.5 %: with a decimal comma under ";" and a decimal point under
    // ",".
    original.organisms[0].thousandths[0] = 875;
    QVERIFY(percenttable::exportTable(original, QLatin1Char(';')).contains(QStringLiteral(";87,5;")));
    QVERIFY(percenttable::exportTable(original, QLatin1Char(',')).contains(QStringLiteral(",87.5,")));
    // Each delimiter must bring the same data back. The clamp of 0 to 100 keeps exported values of
    // 0 and 100 from coming back as 10 and 990.
    for (const QChar delimiter : {QLatin1Char(','), QLatin1Char(';'), QLatin1Char('\t')}) {
        Options keep = options(24, QStringLiteral("P7R"));
        keep.clampLow = 0;
        keep.clampHigh = 100;
        const Imported again = percenttable::importTable(
            readCsvTable(percenttable::exportTable(original, delimiter).toUtf8()), keep);
        QVERIFY(again.ok());
        compareSources(again.source, original);
    }
    // The same data must also come back through the source form, exported with a title and parsed
    // again.
    const ParsedSource parsed = parseDataSetSource(percenttable::exportSource(original, QStringLiteral("A title")));
    QVERIFY(parsed.ok());
    compareSources(parsed.source, original);
}

// A "snomed" column: each code checked, carried through the table and the
// source, and a mistyped one named by line and column.
void TestPercentTable::snomedCodesImportAndGoBack()
{
    // The snomed column is not a test, so options(2) covers Indole and Methyl red; the third
    // organism's code cell is empty.
    const QByteArray table = "Organism,Indole,Methyl red,snomed\r\n"
                             "Escherichia coli,98,99,112283007\r\n"
                             "Klebsiella pneumoniae,0,10,56415008\r\n"
                             "Proteus mirabilis,1,97,\r\n";
    const Imported imported = percenttable::importTable(readCsvTable(table), options(2, QStringLiteral("S2N")));
    QVERIFY(imported.ok());
    QCOMPARE(imported.source.organisms[0].snomed, QStringLiteral("112283007"));
    QCOMPARE(imported.source.organisms[2].snomed, QString());
    Options keep = options(2, QStringLiteral("S2N"));
    keep.clampLow = 0;
    keep.clampHigh = 100;
    // The same clamp of 0 to 100 lets a table exported and imported again match the first import.
    compareSources(percenttable::importTable(readCsvTable(percenttable::exportTable(imported.source).toUtf8()), keep).source,
                   imported.source);
    // Beside the codes, a comment no organism uses keeps its place.
    DataSetSource commented = imported.source;
    commented.comments << QStringLiteral("Used by none");
    // The comment appended at the end is used by no organism and must still come back in its
    // place.
    const Imported back = percenttable::importTable(readCsvTable(percenttable::exportTable(commented).toUtf8()), keep);
    QVERIFY(back.ok());
    compareSources(back.source, commented);
    // The source form is also exported with an empty title and must parse back to the same data.
    const ParsedSource parsed = parseDataSetSource(percenttable::exportSource(imported.source, QString()));
    QVERIFY(parsed.ok());
    compareSources(parsed.source, imported.source);

    QByteArray mistyped = table;
    // One changed digit breaks the code's check digit, so the import reports exactly one problem,
    // at its cell.
    mistyped.replace("56415008", "56415009");
    const Imported wrong = percenttable::importTable(readCsvTable(mistyped), options(2, QStringLiteral("S2N")));
    QCOMPARE(int(wrong.problems.size()), 1);
    QCOMPARE(wrong.problems[0].line, 3);
    QCOMPARE(wrong.problems[0].column, 4);
    QVERIFY2(wrong.problems[0].text.contains(QStringLiteral("\"56415009\" has a wrong check digit")), qPrintable(wrong.problems[0].text));
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestPercentTable)
#include "tst_percenttable.moc"
