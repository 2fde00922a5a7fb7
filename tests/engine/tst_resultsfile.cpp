// The results file: reading and writing records.

#include "results/resultsfile.h"
#include "results/resultsstore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

QByteArray line(const QList<QByteArray> &fields)
{
    return QByteArrayList(fields).join('\t');
}

QByteArray fullLine(const QByteArray &seed)
{
    QList<QByteArray> fields;
    for (int i = 0; i < ResultsFieldCount; ++i)
        fields << seed + QByteArray::number(i);
    return line(fields);
}

QStringList fieldsOf(const resultsfile::Load &load, int record)
{
    return load.records[size_t(record)].fields();
}

} // namespace

class TestResultsFile : public QObject
{
    Q_OBJECT

private slots:
    void lineEnds_data();
    void lineEnds();
    void fieldCounts_data();
    void fieldCounts();
    void longLineLoadsItsFirst1000Characters();
    void emptyFileHasNoRecords();
    void roundTripIsByteForByte_data();
    void roundTripIsByteForByte();
    void typedTextSurvivesInAnyScript_data();
    void typedTextSurvivesInAnyScript();
    void tabInsideAFieldShiftsOnlyAfterReading();
    void getDlmStr_data();
    void getDlmStr();
    void missingFileGivesNoRecordsAndNoError();
    void failedSaveKeepsThePreviousFile_data();
    void failedSaveKeepsThePreviousFile();
    void storeEditing();
};

void TestResultsFile::lineEnds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("firstField");
    QTest::addColumn<int>("notices");

    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << 2 << "a" << 0;
    QTest::newRow("CR alone ends a line") << QByteArray("a\rb\r") << 2 << "a" << 0;
    QTest::newRow("LF alone stays in the field") << QByteArray("a\nb\r\n") << 1 << "a\nb" << 0;
    QTest::newRow("LF-only file is one line") << QByteArray("a\nb\nc\n") << 1 << "a\nb\nc\n" << 0;
    QTest::newRow("no line end after the last line") << QByteArray("a\r\nb") << 2 << "a" << 0;
    QTest::newRow("empty line in the middle") << QByteArray("a\r\n\r\nb\r\n") << 3 << "a" << 0;
    QTest::newRow("Ctrl-Z where a line begins") << QByteArray("a\r\n\x1a" "b\r\n") << 1 << "a" << 1;
    QTest::newRow("Ctrl-Z at the very end") << QByteArray("a\r\n\x1a") << 1 << "a" << 0;
    QTest::newRow("Ctrl-Z inside a line ends it and the file") << QByteArray("ab\x1a" "cd\r\n") << 1 << "ab" << 1;
    QTest::newRow("CR CR gives an empty line") << QByteArray("a\r\r\nb") << 3 << "a" << 0;
}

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
    QStringList three = QStringList{"Q7R", "", "E. coli"};
    while (three.size() < 14)
        three << QString();
    QTest::newRow("fewer fields are empty") << QByteArray("Q7R\t\tE. coli") << three;
    QTest::newRow("fields after the fourteenth are ignored")
        << line({"f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12", "f13", "x", "y"})
        << fourteen;
    QTest::newRow("empty line") << QByteArray() << QStringList(14, QString());
}

void TestResultsFile::fieldCounts()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, fields);
    const resultsfile::Load load = resultsfile::parse(bytes + "\r\n");
    QCOMPARE(fieldsOf(load, 0), fields);
    // Written back with exactly fourteen fields.
    QCOMPARE(load.records[0].line().count('\t'), 13);
}

void TestResultsFile::longLineLoadsItsFirst1000Characters()
{
    QByteArray longLine = fullLine("x") + QByteArray(1200, 'n');
    const resultsfile::Load load = resultsfile::parse(longLine + "\r\nnext\r\n");
    QCOMPARE(int(load.records.size()), 2);
    const QByteArray kept = longLine.left(1000);
    QCOMPARE(load.records[0].line(), kept);
    QCOMPARE(load.records[1].field(SysIdField), QStringLiteral("next"));
    // The user is told, since the rest would be gone at the next save.
    QCOMPARE(load.notices.size(), 1);
    QVERIFY(load.notices[0].contains(QStringLiteral("Record 1")));
}

void TestResultsFile::emptyFileHasNoRecords()
{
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
    QTest::newRow("Windows-1252 bytes") << fullLine("Zo\xeb \x80 \x9f") + "\r\n";
    QTest::newRow("UTF-8") << fullLine("\xe7\x8e\x8b \xc3\xa9") + "\r\n";
    QTest::newRow("mixed lines") << fullLine("\xe9t\xe9") + "\r\n" + fullLine("\xc3\xa9t\xc3\xa9") + "\r\n";
    QTest::newRow("UTF-8 byte order mark") << QByteArray("\xef\xbb\xbf") + fullLine("b") + "\r\n";
    QTest::newRow("invalid UTF-8 sequences") << fullLine("\xc3\x28 \xed\xa0\x80 \xf8") + "\r\n";
    QTest::newRow("empty fields") << QByteArray(13, '\t') + "\r\n" + QByteArray(13, '\t') + "\r\n";
    QTest::newRow("all high bytes") << [] {
        QByteArray all;
        for (int b = 128; b < 256; ++b)
            all.append(char(b));
        return all + fullLine("x") + "\r\n";
    }();
}

void TestResultsFile::roundTripIsByteForByte()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("crvle.cvr"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    ResultsStore store;
    store.load(path);
    QVERIFY(!store.save(path).isError());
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
    const ResultsRecord record = ResultsRecord::fromFields(fields);
    QCOMPARE(record.field(NameField), text);
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("typed.cvr"));
    QVERIFY(!resultsfile::save(path, {record}).isError());
    const resultsfile::Load load = resultsfile::load(path);
    QCOMPARE(load.records.size(), size_t(1));
    QCOMPARE(load.records[0].fields(), fields);
    QVERIFY(!resultsfile::serialize(load.records).contains('?') || text.contains(QLatin1Char('?')));
}

void TestResultsFile::tabInsideAFieldShiftsOnlyAfterReading()
{
    QStringList fields(14, QString());
    fields[NameField] = QStringLiteral("Smith\tJohn");
    fields[SpecimenField] = QStringLiteral("Urine");
    const ResultsRecord record = ResultsRecord::fromFields(fields);
    // In memory the record keeps its fields.
    QCOMPARE(record.field(NameField), QStringLiteral("Smith\tJohn"));
    QCOMPARE(record.field(SpecimenField), QStringLiteral("Urine"));
    // Written unchanged; read back, the TAB ends the field early.
    const resultsfile::Load load = resultsfile::parse(resultsfile::serialize({record}));
    QCOMPARE(load.records[0].field(NameField), QStringLiteral("Smith"));
    QCOMPARE(load.records[0].field(SpecimenField), QStringLiteral("John"));
    QCOMPARE(load.records[0].field(SourceField), QStringLiteral("Urine"));
}

void TestResultsFile::getDlmStr_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<QByteArray>>("fields");
    QTest::newRow("two fields") << QByteArray("a\tb") << QList<QByteArray>{"a", "b", "", ""};
    QTest::newRow("delimiter first") << QByteArray("\tb") << QList<QByteArray>{"", "b", ""};
    QTest::newRow("trailing delimiter") << QByteArray("a\t") << QList<QByteArray>{"a", "", ""};
    QTest::newRow("nothing") << QByteArray() << QList<QByteArray>{"", ""};
}

void TestResultsFile::getDlmStr()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<QByteArray>, fields);
    const char *cursor = text.constData();
    const char *end = cursor + text.size();
    for (const QByteArray &expected : fields)
        QCOMPARE(GetDlmStr(cursor, end, '\t'), expected);
    QCOMPARE(cursor, end);
}

void TestResultsFile::missingFileGivesNoRecordsAndNoError()
{
    QTemporaryDir dir;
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
    QTest::newRow("read-only folder") << "read-only folder" << int(FileError::AccessDenied);
    QTest::newRow("folder in place of the file") << "folder" << int(FileError::AccessDenied);
    QTest::newRow("folder that does not exist") << "no folder" << int(FileError::PathNotFound);
}

void TestResultsFile::failedSaveKeepsThePreviousFile()
{
    QFETCH(QString, obstacle);
    QFETCH(int, code);
    QTemporaryDir dir;
    QString path = QDir(dir.path()).filePath(QStringLiteral("crvle.cvr"));
    const QByteArray previous = fullLine("old") + "\r\n";
    if (obstacle == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("crvle.cvr")));
    } else if (obstacle == QLatin1String("no folder")) {
        path = QDir(dir.path()).filePath(QStringLiteral("missing/crvle.cvr"));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(previous);
        file.close();
        const QString target = obstacle == QLatin1String("read-only file") ? path : dir.path();
        if (::geteuid() == 0) {
            // Permissions do not stop root; the immutable attribute does.
            if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), target}) != 0)
                QSKIP("running as root where chattr +i is not available");
        } else if (obstacle == QLatin1String("read-only file")) {
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
        } else {
            QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }
    }
    const FileError error = resultsfile::save(path, {ResultsRecord::fromLine(fullLine("new"))});
    if (::geteuid() == 0 && obstacle.startsWith(QLatin1String("read-only")))
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), obstacle == QLatin1String("read-only file") ? path : dir.path()});
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(error.isError());
    QCOMPARE(error.code, code);
    QVERIFY(error.message().contains(QFileInfo(path).fileName()));
    if (obstacle.startsWith(QLatin1String("read-only"))) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), previous);
    }
}

void TestResultsFile::storeEditing()
{
    ResultsStore store;
    auto rec = [](const char *name) {
        QStringList fields(14, QString());
        fields[NameField] = QString::fromLatin1(name);
        return ResultsRecord::fromFields(fields);
    };
    store.append(rec("a"));
    store.append(rec("b"));
    store.append(rec("c"));
    store.insert(0, rec("first"));
    store.replace(2, rec("B"));
    store.move(3, 1); // "c" dragged to the second place
    auto names = [&] {
        QStringList result;
        for (int i = 0; i < store.count(); ++i)
            result << store.record(i).field(NameField);
        return result;
    };
    QCOMPARE(names(), QStringList({"first", "c", "a", "B"}));
    store.remove(0);
    store.reorder({2, 0, 1});
    QCOMPARE(names(), QStringList({"B", "c", "a"}));
}

QTEST_GUILESS_MAIN(TestResultsFile)
#include "tst_resultsfile.moc"
