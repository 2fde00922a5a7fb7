// The results file: reading and writing records.

#include "engine/results/resultsfile.h"
#include "engine/shared/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "runsasroot.h"

namespace {

// Joins the fields with TAB, the separator between fields in a results line, and adds no line end;
// an empty list gives an empty array.
QByteArray line(const QList<QByteArray> &fields)
{
    return QByteArrayList(fields).join('\t');
}

// Builds a line of exactly ResultsFieldCount fields, each being the seed plus its index: seed "a"
// gives "a0", "a1", and so on. Rows use it where the parser must see a whole record, because a LF
// right after a whole record ends the line even in a file that has CRs.
QByteArray fullLine(const QByteArray &seed)
{
    QList<QByteArray> fields;
    for (int i = 0; i < ResultsFieldCount; ++i)
        fields << seed + QByteArray::number(i);
    return line(fields);
}

// Writes fixture bytes straight to disk, without going through resultsfile::save. It is true only
// if the file opened and every byte was written.
bool fixturesWrite(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// There is no bounds check here, so `record` must be below load.records.size().
QStringList fieldsOf(const resultsfile::Load &load, int record)
{
    return load.records[size_t(record)].fields();
}

} // namespace

// Qt Test runs each private slot as a test. A slot with a matching _data slot runs once for each
// row that slot adds, and reads the row's columns with QFETCH.
class TestResultsFile : public QObject
{
    Q_OBJECT

private slots:
    void lineEnds_data();
    void lineEnds();
    void fieldCounts_data();
    void fieldCounts();
    void longLineShowsItsFirst1000CharactersAndKeepsTheRest();
    void thousandCharacterCutNeverSplitsACharacter();
    void emptyFileHasNoRecords();
    void roundTripIsByteForByte_data();
    void roundTripIsByteForByte();
    void typedTextSurvivesInAnyScript_data();
    void typedTextSurvivesInAnyScript();
    void lineBreakersInTypedFieldsBecomeBlanks_data();
    void lineBreakersInTypedFieldsBecomeBlanks();
    void recordOverflowNamesTheField_data();
    void recordOverflowNamesTheField();
    void getDlmStr_data();
    void getDlmStr();
    void missingFileGivesNoRecordsAndNoError();
    void failedSaveKeepsThePreviousFile_data();
    void failedSaveKeepsThePreviousFile();
    void writesInPlaceWhereTheFolderTakesNoNewFile();
};

// Each row gives the raw bytes and what the parser should find in them: the number of records, the
// text of the first field and the number of notices for the user.
void TestResultsFile::lineEnds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("firstField");
    QTest::addColumn<int>("notices");

    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << 2 << "a" << 0;
    QTest::newRow("CR alone ends a line") << QByteArray("a\rb\r") << 2 << "a" << 0;
    // The CR LF makes this a file with CRs, so a LF alone does not end a line here. "a" is not a
    // whole record, so its LF stays in the field, and that costs one notice.
    QTest::newRow("LF alone stays in the field, and is named") << QByteArray("a\nb\r\n") << 1 << "a\nb" << 1;
    // A file without any CR was made by other tools: its LFs end lines.
    QTest::newRow("LF-only file") << QByteArray("a\nb\nc\n") << 3 << "a" << 1;
    // A file with no CR: each LF ends a line and the two LFs in a row give an empty middle record,
    // so there are 3 records with no line end after "c".
    QTest::newRow("LF-only file, no LF at the end") << QByteArray("a\n\nc") << 3 << "a" << 1;
    // A line added by another program after a save: its LF ends it once a
    // whole record stands before it.
    QTest::newRow("LF after a whole record") << fullLine("a") + "\r\n" + fullLine("b") + "\n" + fullLine("c") + "\n"
                                             << 3 << "a0" << 1;
    // The LF ends the whole first record, and the CR LF that follows it does not add an empty
    // line, so there are 2 records.
    QTest::newRow("LF after a whole record, then the CR LF of a save")
        << fullLine("a") + "\n\r\n" + fullLine("b") + "\r\n" << 2 << "a0" << 1;
    // The first LF ends record b, and the second LF ends an empty line, so there are 4 records in
    // all.
    QTest::newRow("empty line between lines added with LF")
        << fullLine("a") + "\r\n" + fullLine("b") + "\n\n" + fullLine("c") + "\n" << 4 << "a0" << 1;
    // The LF follows an opening quote in the last field, so it stays inside that field: one record
    // and one notice, not two records.
    QTest::newRow("LF inside a last field from a spreadsheet cell")
        << fullLine("a") + "\"\n2nd line\"\r\n" << 1 << "a0" << 1;
    QTest::newRow("no line end after the last line") << QByteArray("a\r\nb") << 2 << "a" << 0;
    QTest::newRow("empty line in the middle") << QByteArray("a\r\n\r\nb\r\n") << 3 << "a" << 0;
    // A Ctrl-Z at the start of a line ends the records, so "b" is not read and the user gets one
    // notice.
    QTest::newRow("Ctrl-Z where a line begins") << QByteArray("a\r\n\x1a" "b\r\n") << 1 << "a" << 1;
    // A Ctrl-Z as the last byte of the file is expected and gives no notice.
    QTest::newRow("Ctrl-Z at the very end") << QByteArray("a\r\n\x1a") << 1 << "a" << 0;
    // The bytes before the Ctrl-Z still make the record "ab"; "cd" is not read as a record.
    QTest::newRow("Ctrl-Z inside a line ends it and the file") << QByteArray("ab\x1a" "cd\r\n") << 1 << "ab" << 1;
    // The first CR ends "a" alone, and the CR LF after it ends an empty line, then "b" ends
    // without a line end: 3 records.
    QTest::newRow("CR CR gives an empty line") << QByteArray("a\r\r\nb") << 3 << "a" << 0;
}

// Every row has at least one record, so records[0] is read without a check. The first field is
// read through SysIdField.
void TestResultsFile::lineEnds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, records);
    QFETCH(QString, firstField);
    QFETCH(int, notices);
    const resultsfile::Load load = resultsfile::parse(bytes);
    QCOMPARE(int(load.records.size()), records);
    QCOMPARE(load.records[0].field(SysIdField), firstField);
    QCOMPARE(int(load.notices.size()), notices);
}

void TestResultsFile::fieldCounts_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("fields");

    QStringList fourteen;
    for (int i = 0; i < 14; ++i)
        fourteen << QStringLiteral("f%1").arg(i);
    QTest::newRow("fourteen") << line({"f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11",
                                       "f12", "f13"})
                              << fourteen;
    // Only three fields come from the bytes; the rest are padded to 14 empty strings, because the
    // parser gives missing fields as empty.
    QStringList three = QStringList{"Q7R", "", "E. coli"};
    while (three.size() < 14)
        three << QString();
    QTest::newRow("fewer fields are empty") << QByteArray("Q7R\t\tE. coli") << three;
    QTest::newRow("fields after the fourteenth are ignored")
        << line({"f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12", "f13", "x", "y"})
        << fourteen;
    // An empty line still gives a record of 14 empty fields.
    QTest::newRow("empty line") << QByteArray() << QStringList(14, QString());
}

void TestResultsFile::fieldCounts()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, fields);
    // Every row is given a CR LF ending, so the bytes under test form exactly one line.
    const resultsfile::Load load = resultsfile::parse(bytes + "\r\n");
    QCOMPARE(fieldsOf(load, 0), fields);
    // Written back as it was read, the fields not shown included.
    QCOMPARE(load.records[0].line(), bytes);
    // serialize writes each record's kept line() plus CR LF, so a 16-field line comes back whole.
    // Below, a notice is expected only when the line has more than 13 TABs, that is more than 14
    // fields: the 16-field row has 15 TABs and gets 1 notice, and "Q7R\t\tE. coli" gets none.
    QCOMPARE(resultsfile::serialize(load.records), bytes + "\r\n");
    // Only more fields than fourteen are worth a word.
    QCOMPARE(load.notices.size(), bytes.count('\t') > 13 ? 1 : 0);
}

void TestResultsFile::longLineShowsItsFirst1000CharactersAndKeepsTheRest()
{
    // The line has 14 fields, then 1200 'n' added to the 14th field, then "\tafter" as a 15th
    // field, so it is both over 1000 characters and over 14 fields.
    QByteArray longLine = fullLine("x") + QByteArray(1200, 'n') + "\tafter";
    const resultsfile::Load load = resultsfile::parse(longLine + "\r\nnext\r\n");
    QCOMPARE(int(load.records.size()), 2);
    // The fourteenth field shows up to the 1000th character.
    const qsizetype lastStart = fullLine("x").lastIndexOf('\t') + 1;
    // lastStart is the offset where the 14th field begins. The field shows only characters up to
    // the 1000th of the line, so its length is 1000 - lastStart. The line is all ASCII, so Latin-1
    // decoding matches.
    QCOMPARE(load.records[0].field(NotesLine4Field), QString::fromLatin1(longLine.mid(lastStart, 1000 - lastStart)));
    QVERIFY(load.records[0].isOverlong());
    // line() still holds every byte, the cut part and the 15th field included.
    QCOMPARE(load.records[0].line(), longLine);
    QCOMPARE(load.records[1].field(SysIdField), QStringLiteral("next"));
    QCOMPARE(resultsfile::serialize(load.records), longLine + "\r\nnext\r\n");
    // The user is told which record, and that nothing is lost.
    QCOMPARE(load.notices.size(), 2); // longer than 1000, more than fourteen fields
    // Records are numbered from 1 in the notice text.
    QVERIFY(load.notices[0].startsWith(QStringLiteral("Record 1 ")));
    QVERIFY(load.notices[0].contains(QStringLiteral("kept")));
}

void TestResultsFile::thousandCharacterCutNeverSplitsACharacter()
{
    // Two-byte characters across the cut: 998 ASCII characters, then "é"
    // three times, as UTF-8.
    const QByteArray line = QByteArray(998, 'a') + "\xc3\xa9\xc3\xa9\xc3\xa9";
    const resultsfile::Load load = resultsfile::parse(line + "\r\n");
    const ResultsRecord &record = load.records[0];
    QCOMPARE(record.encoding(), linecodec::Encoding::Utf8);
    // characterCount counts decoded characters and not bytes: 998 + 3 = 1001 characters from 1004
    // bytes.
    QCOMPARE(record.characterCount(), 1001);
    QVERIFY(record.isOverlong());
    // The cut at 1000 characters keeps the first two "é" whole and drops the third; it never cuts
    // between the two bytes of one character.
    QCOMPARE(record.field(SysIdField), QString(998, QLatin1Char('a')) + QStringLiteral("éé"));
    QCOMPARE(record.line(), line);

    // A line of 1000 characters but more bytes shows whole.
    const QByteArray exact = QByteArray(997, 'b') + "\xe7\x8e\x8b\xe7\x8e\x8b\xe7\x8e\x8b";
    // 997 + 3 = 1000 characters in 1006 bytes: the limit counts characters, so this line is not
    // overlong.
    const ResultsRecord whole = resultsfile::parse(exact + "\r\n").records[0];
    QVERIFY(!whole.isOverlong());
    QCOMPARE(whole.field(SysIdField), QString(997, QLatin1Char('b')) + QStringLiteral("王王王"));
}void TestResultsFile::emptyFileHasNoRecords()
{
    // Saving no records makes a file of zero bytes. Loading it differs from loading a missing file
    // only in that exists is true.
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("empty.cvr"));
    QVERIFY(!resultsfile::save(path, {}).isError());
    QCOMPARE(QFileInfo(path).size(), 0);
    const resultsfile::Load load = resultsfile::load(path);
    QVERIFY(load.exists);
    QVERIFY(load.records.empty());
    QVERIFY(!load.error.isError());
}

void TestResultsFile::roundTripIsByteForByte_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ASCII") << fullLine("rec") + "\r\n" + fullLine("two") + "\r\n";
    // The bytes are not valid UTF-8, so they must come back as the same bytes and not be recoded.
    QTest::newRow("Windows-1252 bytes") << fullLine("Zo\xeb \x80 \x9f") + "\r\n";
    QTest::newRow("UTF-8") << fullLine("\xe7\x8e\x8b \xc3\xa9") + "\r\n";
    // One line in each encoding: the encoding is found line by line, and neither line may be
    // recoded to match the other.
    QTest::newRow("mixed lines") << fullLine("\xe9t\xe9") + "\r\n" + fullLine("\xc3\xa9t\xc3\xa9") + "\r\n";
    // The byte order mark is part of the bytes compared at the end, so save must write it back.
    QTest::newRow("UTF-8 byte order mark") << QByteArray("\xef\xbb\xbf") + fullLine("b") + "\r\n";
    QTest::newRow("invalid UTF-8 sequences") << fullLine("\xc3\x28 \xed\xa0\x80 \xf8") + "\r\n";
    QTest::newRow("empty fields") << QByteArray(13, '\t') + "\r\n" + QByteArray(13, '\t') + "\r\n";
    QTest::newRow("LF inside a field") << fullLine("a\nb") + "\r\n";
    // A short line and an empty line are each written back as they were and are not padded to 14
    // fields.
    QTest::newRow("fewer fields") << QByteArray("Q7R\t01\r\n\r\n");
    QTest::newRow("sixteen fields") << fullLine("a") + "\tx\ty\r\n";
    QTest::newRow("line beyond 1000 characters") << fullLine("z") + QByteArray(1500, 'q') + "\r\n";
    QTest::newRow("UTF-8 line beyond 1000 characters")
        << fullLine("\xe7\x8e\x8b") + QByteArray(990, 'q') + "\xc3\xa9\xc3\xa9\xc3\xa9 end\r\n";
    // The bytes from the Ctrl-Z on are not records. They come back only because the test passes
    // load.trailer to save.
    QTest::newRow("text after a Ctrl-Z") << fullLine("a") + "\r\n\x1aold\ttext\r\nmore";
    // Puts all 128 high bytes, 0x80 to 0xFF, before a normal line.
    QTest::newRow("all high bytes") << [] {
        QByteArray all;
        for (int b = 128; b < 256; ++b)
            all.append(char(b));
        return all + fullLine("x") + "\r\n";
    }();
}

// The file is written with QFile, not with save, so the exact bytes on disk are the input. Then
// load, save (trailer included) and a raw read must give the same bytes.
void TestResultsFile::roundTripIsByteForByte()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("crvle.cvr"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    const resultsfile::Load load = resultsfile::load(path);
    QVERIFY(!resultsfile::save(path, load.records, load.trailer).isError());
    QFile reread(path);
    QVERIFY(reread.open(QIODevice::ReadOnly));
    QCOMPARE(reread.readAll(), bytes);
}

void TestResultsFile::typedTextSurvivesInAnyScript_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("accented") << QString::fromUtf8("Zoë Müller-Søren");
    QTest::newRow("euro and quotes") << QString::fromUtf8("€ „Test“ – ok");
    QTest::newRow("Chinese") << QString::fromUtf8("王小明");
    QTest::newRow("Greek and Cyrillic") << QString::fromUtf8("Αλφα Иван");
    QTest::newRow("looks like UTF-8 in Windows-1252") << QString::fromUtf8("Ã©");
    QTest::newRow("emoji") << QString::fromUtf8("ok \xF0\x9F\x98\x80");
}

void TestResultsFile::typedTextSurvivesInAnyScript()
{
    QFETCH(QString, text);
    QStringList fields(14, QString());
    fields[NameField] = text;
    fields[SysIdField] = QStringLiteral("Q7R");
    // fromFields builds a record from typed text. field() must give back the text unchanged before
    // any save.
    const ResultsRecord record = ResultsRecord::fromFields(fields);
    QCOMPARE(record.field(NameField), text);
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("typed.cvr"));
    QVERIFY(!resultsfile::save(path, {record}).isError());
    const resultsfile::Load load = resultsfile::load(path);
    QCOMPARE(load.records.size(), size_t(1));
    QCOMPARE(load.records[0].fields(), fields);
    // The saved bytes may contain '?' only if the typed text did, so no character was replaced by
    // '?' when it was encoded.
    QVERIFY(!resultsfile::serialize(load.records).contains('?') || text.contains(QLatin1Char('?')));
}

void TestResultsFile::lineBreakersInTypedFieldsBecomeBlanks_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("TAB from a spreadsheet cell") << QStringLiteral("Smith\tJohn") << QStringLiteral("Smith John");
    // Each of CR and LF becomes one blank; they are not merged, so "A1\r\n" keeps its length of 4.
    QTest::newRow("CR LF from a pasted line") << QStringLiteral("A1\r\n") << QStringLiteral("A1  ");
    QTest::newRow("LF") << QStringLiteral("a\nb") << QStringLiteral("a b");
    QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << QStringLiteral("a b");
    QTest::newRow("Ctrl-Z") << QStringLiteral("a\x1a" "b") << QStringLiteral("a b");
    // Only TAB, CR, LF, NUL and Ctrl-Z are replaced; U+2028 and accented text stay as typed.
    QTest::newRow("other text stays") << QStringLiteral("Zoë \u2028 x") << QStringLiteral("Zoë \u2028 x");
}

void TestResultsFile::lineBreakersInTypedFieldsBecomeBlanks()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    // Tries the first field, a middle field and the last field, so a field that used to break the
    // line is checked at each position.
    for (const int field : {int(SysIdField), int(NameField), int(NotesLine4Field)}) {
        QStringList fields(14, QString());
        fields[field] = typed;
        fields[SpecimenField] = QStringLiteral("Urine");
        const ResultsRecord record = ResultsRecord::fromFields(fields);
        QCOMPARE(record.field(field), kept);
        // Read back, it is the same one record with every field in place.
        const resultsfile::Load load = resultsfile::parse(resultsfile::serialize({record}));
        // A TAB or line end left in a field would split or shift the record. A single record with
        // SpecimenField still "Urine" shows that the fields stayed in place.
        QCOMPARE(int(load.records.size()), 1);
        QCOMPARE(load.records[0].field(field), kept);
        QCOMPARE(load.records[0].field(SpecimenField), QStringLiteral("Urine"));
        QVERIFY(load.notices.isEmpty());
    }
}

void TestResultsFile::recordOverflowNamesTheField_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("length");
    // A field of -1 changes no field. When expectedField is -1, recordOverflow must report
    // nothing.
    QTest::addColumn<int>("expectedField"); // -1: it fits
    QTest::newRow("every field at its limit fits") << -1 << 0 << -1;
    QTest::newRow("a 1,200-character date") << int(DateField) << 1200 << int(DateField);
    QTest::newRow("a long accession number that still fits") << int(SpecNumField) << 25 << -1;
    // Here the row expects the overflow to be reported as NotesLine1Field, although it was
    // NotesLine2Field that was made longer.
    QTest::newRow("notes beyond their length") << int(NotesLine2Field) << 900 << int(NotesLine1Field);
    QTest::newRow("a recalled long name") << int(NameField) << 990 << int(NameField);
}

void TestResultsFile::recordOverflowNamesTheField()
{
    QFETCH(int, field);
    QFETCH(int, length);
    QFETCH(int, expectedField);
    // The longest texts the window can give, the details at their limits.
    QStringList fields = {QStringLiteral("Q7R"), QString(17, QLatin1Char('7')), QString(24, QLatin1Char('o')),
                          QStringLiteral("< 1/100,000,000"), QStringLiteral("< 0.01%"), QString(30, QLatin1Char('d')),
                          QString(10, QLatin1Char('a')), QString(24, QLatin1Char('n')), QString(20, QLatin1Char('s')),
                          QString(20, QLatin1Char('w')), QString(200, QLatin1Char('1')), QString(200, QLatin1Char('2')),
                          QString(200, QLatin1Char('3')), QString(200, QLatin1Char('4'))};
    // The replaced field takes `length` characters of U+738B, which is three bytes each in UTF-8,
    // while every other field stays at its longest allowed text.
    if (field >= 0)
        fields[field] = QString(length, QChar(0x738B)); // a character of three bytes
    // recordOverflow gives no value when the record fits. When it does not fit, it names one
    // field, with that field's characters and limit and the character count of the whole line.
    const std::optional<RecordOverflow> overflow = recordOverflow(fields);
    QCOMPARE(overflow.has_value(), expectedField >= 0);
    if (!overflow)
        return;
    QCOMPARE(overflow->field, expectedField);
    // An overflow is reported only when the line would go past ResultsRecord::ShownCharacters and
    // the named field is over its own limit.
    QVERIFY(overflow->lineCharacters > ResultsRecord::ShownCharacters);
    QVERIFY(overflow->characters > overflow->limit);
}void TestResultsFile::getDlmStr_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<QByteArray>>("fields");
    // After the last field, further calls at the end of the text give empty fields and leave the
    // cursor at end: "a\tb" gives "a", "b", "", "".
    QTest::newRow("two fields") << QByteArray("a\tb") << QList<QByteArray>{"a", "b", "", ""};
    QTest::newRow("delimiter first") << QByteArray("\tb") << QList<QByteArray>{"", "b", ""};
    QTest::newRow("trailing delimiter") << QByteArray("a\t") << QList<QByteArray>{"a", "", ""};
    // Empty text gives an empty field on every call.
    QTest::newRow("nothing") << QByteArray() << QList<QByteArray>{"", ""};
}

void TestResultsFile::getDlmStr()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<QByteArray>, fields);
    // GetDlmStr moves the cursor forward on each call, past the field and its delimiter.
    const char *cursor = text.constData();
    const char *end = cursor + text.size();
    for (const QByteArray &expected : fields)
        QCOMPARE(GetDlmStr(cursor, end, '\t'), expected);
    // The cursor stops exactly at end and never goes past it, however many calls there are.
    QCOMPARE(cursor, end);
}

void TestResultsFile::missingFileGivesNoRecordsAndNoError()
{
    QTemporaryDir dir;
    // A missing file is not an error: exists is false and there are no records, just as with a new
    // results file.
    const resultsfile::Load load = resultsfile::load(QDir(dir.path()).filePath(QStringLiteral("none.cvr")));
    QVERIFY(!load.exists);
    QVERIFY(load.records.empty());
    QVERIFY(!load.error.isError());
}

void TestResultsFile::failedSaveKeepsThePreviousFile_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<int>("code");
    QTest::newRow("read-only file") << "read-only file" << int(FileError::AccessDenied);
    QTest::newRow("new file in a read-only folder") << "read-only folder" << int(FileError::AccessDenied);
    // A folder that has the file's name makes the save fail with AccessDenied, not PathNotFound.
    QTest::newRow("folder in place of the file") << "folder" << int(FileError::AccessDenied);
    QTest::newRow("folder that does not exist") << "no folder" << int(FileError::PathNotFound);
}

// Makes `path` unwritable for this process, also for root; answers why
// not when it cannot.
QString makeReadOnly(const QString &path)
{
    // An empty result means the path is now read-only. Any other result is the reason it could not
    // be done, and the caller skips the test with it.
    if (runsAsRoot()) {
        // Permissions do not stop root; the immutable attribute does.
        return QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0
                   ? QString()
                   : QStringLiteral("running as root where chattr +i is not available");
    }
    // A folder keeps read and execute for its owner, so it can still be opened, but no file can be
    // made in it. A file keeps read only.
    const bool folder = QFileInfo(path).isDir();
#ifdef Q_OS_WIN
    // Windows ignores a folder's read-only attribute when a file is made
    // in it; only an access list that denies it would do (not under wine).
    if (folder)
        return QStringLiteral("a folder cannot be made read-only by its attributes on Windows");
#endif
    return QFile::setPermissions(path, folder ? QFileDevice::ReadOwner | QFileDevice::ExeOwner : QFileDevice::ReadOwner)
               ? QString()
               : QStringLiteral("cannot set permissions");
}

// Undoes makeReadOnly: first the immutable attribute when running as root, then owner read, write
// and execute.
void makeWritable(const QString &path)
{
    if (runsAsRoot())
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TestResultsFile::failedSaveKeepsThePreviousFile()
{
    QFETCH(QString, obstacle);
    QFETCH(int, code);
    QTemporaryDir dir;
    QString path = QDir(dir.path()).filePath(QStringLiteral("crvle.cvr"));
    const QByteArray previous = fullLine("old") + "\r\n";
    QString blocked;
    // "folder" and "no folder" change only the path. "read-only file" and "read-only folder" set
    // `blocked`, which is made read-only before the save.
    if (obstacle == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("crvle.cvr")));
    } else if (obstacle == QLatin1String("no folder")) {
        path = QDir(dir.path()).filePath(QStringLiteral("missing/crvle.cvr"));
    } else if (obstacle == QLatin1String("read-only file")) {
        // The previous content is written first, so it can be compared after the failed save.
        QVERIFY(fixturesWrite(path, previous));
        blocked = path;
    } else {
        blocked = dir.path(); // and no file there yet
    }
    if (!blocked.isEmpty()) {
        const QString why = makeReadOnly(blocked);
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
    }
    const FileError error = resultsfile::save(path, {ResultsRecord::fromLine(fullLine("new"))});
    // The path is made writable again before any QVERIFY. A failed check returns at once and would
    // leave the path read-only for QTemporaryDir to clean up.
    if (!blocked.isEmpty())
        makeWritable(blocked);
    QVERIFY(error.isError());
    QCOMPARE(error.code, code);
    // Every error message names the file, e.g. "crvle.cvr".
    QVERIFY(error.message().contains(QFileInfo(path).fileName()));
    if (obstacle == QLatin1String("read-only folder")) {
        // Nothing could be written anywhere: the message names the folder.
        QVERIFY2(error.message().contains(QDir::toNativeSeparators(dir.path())), qPrintable(error.message()));
        // Not even a temporary file or a partial file is left at the path.
        QVERIFY(!QFile::exists(path));
    }
    if (obstacle == QLatin1String("read-only file")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The failed save leaves the previous bytes exactly as they were.
        QCOMPARE(file.readAll(), previous);
    }
}

void TestResultsFile::writesInPlaceWhereTheFolderTakesNoNewFile()
{
    QTemporaryDir state;
    // Points XDG_STATE_HOME at a temporary folder, so the backups folder checked below is this
    // test's own folder.
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("crvle.cvr"));
    const QByteArray previous = fullLine("old") + "\r\n" + fullLine("older") + "\r\n";
    QVERIFY(fixturesWrite(path, previous));
    // The folder becomes read-only while the file in it stays writable, so save can only write in
    // place, with no new file beside it.
    const QString why = makeReadOnly(dir.path());
    if (!why.isEmpty())
        QSKIP(qPrintable(why));

    // A shorter file: the old content must not show through at its end.
    const FileError saved = resultsfile::save(path, {ResultsRecord::fromLine(fullLine("new"))});
    // A write that fails half-way puts the old content back.
    setAtomicWriteLimitForTests(10);
    // The write limit set just before this makes this two-record save fail part-way with DiskFull.
    // Its message must say the file was kept "as it was".
    const FileError failed =
        resultsfile::save(path, {ResultsRecord::fromLine(fullLine("a")), ResultsRecord::fromLine(fullLine("b"))});
    // The limit is reset with -1 before the folder is made writable again and before any check can
    // return early.
    setAtomicWriteLimitForTests(-1);
    makeWritable(dir.path());

    QVERIFY2(!saved.isError(), qPrintable(saved.message()));
    QVERIFY(failed.isError());
    QCOMPARE(failed.code, int(FileError::DiskFull));
    QVERIFY2(failed.message().contains(QStringLiteral("as it was")), qPrintable(failed.message()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file holds exactly the one record of the first save. The old second record ("older") did
    // not survive past its end, and the failed save left nothing of its own.
    QCOMPARE(file.readAll(), fullLine("new") + "\r\n");
    // Nothing was left behind: no temporary file, no safety copy.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"crvle.cvr"});
    QVERIFY(QDir(QDir(state.path()).filePath(QStringLiteral("corvale/backups"))).isEmpty());
    // Unset so the redirect does not reach later tests.
    qunsetenv("XDG_STATE_HOME");
}

QTEST_GUILESS_MAIN(TestResultsFile)
#include "tst_resultsfile.moc"
