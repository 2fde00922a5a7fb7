// The pick lists of the details page and their word-list files: lines,
// text in any script, sorted order, and saving that never loses the file.

#include "engine/details/wordlist.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "runsasroot.h"

using ByteLines = QList<QByteArray>;
// Registers the list of raw byte lines as a metatype, so the data tables can hold the split lines
// splitLines is expected to return.
Q_DECLARE_METATYPE(ByteLines)

namespace {

// A fixed locale, passed to every WordList whose sorting or byte encoding is checked, so the
// expected orders hold whatever locale the tests run under.
const QLocale English(QLocale::English, QLocale::UnitedKingdom);

// A file that cannot be opened returns a marker text instead of empty bytes, so a comparison with
// an empty expected content cannot pass by accident.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

// A short write counts as failure, so a fixture is only used when every byte reached the file.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestWordList : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
    void everyEntryEndsWithCrLf_data();
    void everyEntryEndsWithCrLf();
    void unchangedFileIsRewrittenByteForByte_data();
    void unchangedFileIsRewrittenByteForByte();
    void textInAnyScriptSurvives_data();
    void textInAnyScriptSurvives();
    void entryCannotBreakTheFile();
    void fileIsShownSorted_data();
    void fileIsShownSorted();
    void insertKeepsTheOrder_data();
    void insertKeepsTheOrder();
    void lookupIgnoresCase_data();
    void lookupIgnoresCase();
    void loadingFiles();
    void failedSaveKeepsThePreviousFile_data();
    void failedSaveKeepsThePreviousFile();
};

// CR LF, LF and CR each end a line, and a CR directly followed by LF is one end: "A\r\r\nB" gives
// A, empty, B, while LF then CR gives two ends. A final line end adds no entry, but empty lines
// between are kept. The first NUL ends the text wherever it falls, even between CR and LF. A
// leading UTF-8 byte-order mark is dropped and spaces are kept.
void TestWordList::lines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<ByteLines>("expected");

    QTest::newRow("CR LF") << QByteArray("Blood\r\nEar\r\n") << ByteLines{"Blood", "Ear"};
    QTest::newRow("LF only") << QByteArray("Blood\nEar\n") << ByteLines{"Blood", "Ear"};
    QTest::newRow("CR only") << QByteArray("Blood\rEar\r") << ByteLines{"Blood", "Ear"};
    QTest::newRow("mixed") << QByteArray("A\nB\r\nC\rD") << ByteLines{"A", "B", "C", "D"};
    QTest::newRow("no final line end") << QByteArray("Blood\r\nEar") << ByteLines{"Blood", "Ear"};
    QTest::newRow("empty lines are entries") << QByteArray("A\r\n\r\nB\r\n\r\n") << ByteLines{"A", "", "B", ""};
    QTest::newRow("CR then CR LF") << QByteArray("A\r\r\nB") << ByteLines{"A", "", "B"};
    QTest::newRow("LF then CR") << QByteArray("A\n\rB") << ByteLines{"A", "", "B"};
    QTest::newRow("only a line end") << QByteArray("\r\n") << ByteLines{""};
    QTest::newRow("empty file") << QByteArray() << ByteLines{};
    // The explicit length of 11 is needed because a QByteArray built from a plain literal would
    // stop at the embedded NUL.
    QTest::newRow("NUL ends the text") << QByteArray("A\r\nB\0C\r\nD\r\n", 11) << ByteLines{"A", "B"};
    QTest::newRow("NUL after a line end") << QByteArray("A\r\n\0B", 5) << ByteLines{"A"};
    QTest::newRow("NUL first") << QByteArray("\0A\r\n", 4) << ByteLines{};
    QTest::newRow("NUL between CR and LF") << QByteArray("A\r\0\nB", 5) << ByteLines{"A"};
    QTest::newRow("spaces kept") << QByteArray(" A \r\n") << ByteLines{" A "};
    QTest::newRow("UTF-8 byte-order mark") << QByteArray("\xEF\xBB\xBFZo\xC3\xAB\r\n") << ByteLines{"Zo\xC3\xAB"};
}

// Besides the split itself, fromBytes must keep exactly one entry per line, empty lines included.
void TestWordList::lines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(ByteLines, expected);
    QCOMPARE(wordlist::splitLines(bytes), expected);
    QCOMPARE(WordList::fromBytes(bytes).size(), int(expected.size()));
}

// Whatever line ends were read, toBytes writes CR LF after every entry, the last one too. So
// "Blood\rEar" becomes "Blood\r\nEar\r\n", and an empty list writes no bytes at all, not a lone
// line end.
void TestWordList::everyEntryEndsWithCrLf_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("LF only") << QByteArray("Blood\nEar\n") << QByteArray("Blood\r\nEar\r\n");
    QTest::newRow("CR only") << QByteArray("Blood\rEar") << QByteArray("Blood\r\nEar\r\n");
    QTest::newRow("no final line end") << QByteArray("Blood\r\nEar") << QByteArray("Blood\r\nEar\r\n");
    QTest::newRow("empty entry") << QByteArray("\r\nBlood") << QByteArray("\r\nBlood\r\n");
    QTest::newRow("empty list") << QByteArray() << QByteArray();
}

void TestWordList::everyEntryEndsWithCrLf()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, written);
    QCOMPARE(WordList::fromBytes(bytes).toBytes(), written);
}

// Each row is already in written form, with sorted entries each ending in CR LF. Single-byte text,
// UTF-8, both mixed in one file line by line, bytes with no character and broken UTF-8 sequences
// must all come back unchanged.
void TestWordList::unchangedFileIsRewrittenByteForByte_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // "Café", "Écouvillon", the euro sign alone, "Zoë" as single bytes.
    QTest::newRow("Windows-1252") << QByteArray("Caf\xE9\r\n\xC9\x63ouvillon\r\nEuro \x80\r\nZo\xEB\r\n");
    QTest::newRow("UTF-8") << QByteArray("Caf\xC3\xA9\r\nZo\xC3\xAB\r\n\xE7\x8E\x8B\r\n");
    QTest::newRow("both, line by line") << QByteArray("Caf\xE9\r\nZo\xC3\xAB\r\n");
    QTest::newRow("bytes without a character") << QByteArray("A\x81\x8D\x8F\x90\x9D\r\n");
    QTest::newRow("invalid UTF-8 kept as it is") << QByteArray("A\xC3\r\nB\xE2\x82\r\n");
}

// The round trip fromBytes then toBytes must reproduce the input exactly.
void TestWordList::unchangedFileIsRewrittenByteForByte()
{
    QFETCH(QByteArray, bytes);
    QCOMPARE(WordList::fromBytes(bytes, English).toBytes(), bytes);
}

// Text that every character allows is written one byte per character, as in Zoë and the euro sign;
// other text is written as UTF-8. The last row fits single bytes, but those bytes would read back
// as a valid UTF-8 character, so it has to be written as UTF-8.
void TestWordList::textInAnyScriptSurvives_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("ASCII") << QStringLiteral("Ward 5") << QByteArray("Ward 5");
    QTest::newRow("Windows-1252 letters") << QStringLiteral("Zoë") << QByteArray("Zo\xEB");
    QTest::newRow("euro sign") << QStringLiteral("€ ward") << QByteArray("\x80 ward");
    QTest::newRow("Chinese") << QStringLiteral("王") << QByteArray("\xE7\x8E\x8B");
    QTest::newRow("Greek") << QStringLiteral("Αίμα") << QStringLiteral("Αίμα").toUtf8();
    QTest::newRow("mixed scripts") << QStringLiteral("Zoë 王") << QStringLiteral("Zoë 王").toUtf8();
    // Single bytes that would read back as UTF-8 must not be written so.
    QTest::newRow("reads as UTF-8 in one byte each") << QStringLiteral("Ã©") << QStringLiteral("Ã©").toUtf8();
}

// The starting list already holds a single-byte line, so each row checks that the new entry's
// encoding does not disturb another entry's encoding. Rewriting the reread list must give the same
// bytes.
void TestWordList::textInAnyScriptSurvives()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    WordList list = WordList::fromBytes("Blood\r\nCaf\xE9\r\n", English);
    list.insert(text);
    const QByteArray written = list.toBytes();
    // The entry must sit after a CR LF or at the very start, so only a whole line matches, not a
    // fragment of a neighbouring entry.
    QVERIFY(written.contains("\r\n" + bytes + "\r\n") || written.startsWith(bytes + "\r\n"));
    const WordList reread = WordList::fromBytes(written, English);
    QCOMPARE(reread.texts(), list.texts());
    QVERIFY(reread.texts().contains(QStringLiteral("Café")));
    QCOMPARE(reread.toBytes(), written);
}

// LF, CR and NUL inside an entry come back as spaces. Each inserted text stays one line, and a NUL
// cannot end the file early, since splitLines stops at the first NUL.
void TestWordList::entryCannotBreakTheFile()
{
    WordList list = WordList::fromTexts({QStringLiteral("Blood")}, English);
    list.insert(QStringLiteral("Ward\n5"));
    list.insert(QStringLiteral("Ward") + QChar(0) + QStringLiteral("6"));
    list.insert(QStringLiteral("Zone\r7"));
    const WordList reread = WordList::fromBytes(list.toBytes(), English);
    QCOMPARE(reread.texts(), (QStringList{"Blood", "Ward 5", "Ward 6", "Zone 7"}));
}

// The list is shown in locale order ignoring case, with the accented É between Ear and Eye and the
// empty entry first. Entries equal apart from case keep their file order.
void TestWordList::fileIsShownSorted_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("case ignored") << QByteArray("cherry\r\nBanana\r\napple\r\n")
                                  << QStringList{"apple", "Banana", "cherry"};
    QTest::newRow("accents in locale order") << QByteArray("Eye\r\n\xC9\x63ouvillon\r\nEar\r\n")
                                             << QStringList{"Ear", "Écouvillon", "Eye"};
    QTest::newRow("empty entry first") << QByteArray("Blood\r\n\r\n") << QStringList{"", "Blood"};
    QTest::newRow("duplicates keep their file order")
        << QByteArray("Urine\r\nblood\r\nBlood\r\nBLOOD\r\n") << QStringList{"blood", "Blood", "BLOOD", "Urine"};
}

void TestWordList::fileIsShownSorted()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    QCOMPARE(WordList::fromBytes(bytes, English).texts(), expected);
}

// The default specimen list has seven entries, so index 7 is the end. "ewe" at 2 and "EYELID" at 3
// show case is ignored; "Blood culture" at 1 sorts right after Blood at 0.
void TestWordList::insertKeepsTheOrder_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");

    QTest::newRow("first") << "abscess" << 0;
    QTest::newRow("last") << "Wrist" << 7;
    QTest::newRow("lower case in the middle") << "ewe" << 2;
    QTest::newRow("upper case in the middle") << "EYELID" << 3;
    QTest::newRow("accented letter sorts with its base letter") << "Écouvillon" << 2;
    QTest::newRow("after its prefix") << "Blood culture" << 1;
}

// fromTexts must leave the already sorted defaults in place. insert returns the index it used, and
// the other entries keep their order.
void TestWordList::insertKeepsTheOrder()
{
    QFETCH(QString, text);
    QFETCH(int, index);
    WordList list = WordList::fromTexts(wordlist::defaultSpecimenTypes(), English);
    QCOMPARE(list.texts(), wordlist::defaultSpecimenTypes());
    QCOMPARE(list.insert(text), index);
    QCOMPARE(list.text(index), text);
    QCOMPARE(list.size(), 8);
    QStringList expected = wordlist::defaultSpecimenTypes();
    expected.insert(index, text);
    QCOMPARE(list.texts(), expected);
}

// fromTexts sorts its input, so indexes follow sorted order: Blood 0, écouvillon 1, Urine 2.
// Matching ignores case but needs the whole text, so a prefix, a trailing space or empty text
// gives -1.
void TestWordList::lookupIgnoresCase_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");

    QTest::newRow("exact") << "Blood" << 0;
    QTest::newRow("lower case") << "blood" << 0;
    QTest::newRow("upper case") << "URINE" << 2;
    QTest::newRow("accented, other case") << "ÉCOUVILLON" << 1;
    QTest::newRow("prefix is no match") << "Bloo" << -1;
    QTest::newRow("space is no match") << "Blood " << -1;
    QTest::newRow("empty text") << "" << -1;
}

void TestWordList::lookupIgnoresCase()
{
    QFETCH(QString, text);
    QFETCH(int, index);
    const WordList list = WordList::fromTexts(
        {QStringLiteral("Urine"), QStringLiteral("Blood"), QStringLiteral("écouvillon")}, English);
    QCOMPARE(list.indexOf(text), index);
}

// A missing file is not an error. An unsorted LF-only file loads sorted and saves sorted with CR
// LF. A folder with the file's name counts as existing but gives AccessDenied, with the path in
// the message.
void TestWordList::loadingFiles()
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QString::fromLatin1(wordlist::SpecimenFileName));

    wordlist::Load load = wordlist::load(path);
    QVERIFY(!load.exists);
    QVERIFY(!load.error.isError());

    QVERIFY(writeFile(path, "Urine\nBlood"));
    load = wordlist::load(path, English);
    QVERIFY(load.exists);
    QVERIFY(!load.error.isError());
    QCOMPARE(load.list.texts(), (QStringList{"Blood", "Urine"}));
    QVERIFY(!wordlist::save(path, load.list).isError());
    QCOMPARE(readFile(path), QByteArray("Blood\r\nUrine\r\n"));

    QVERIFY(QFile::remove(path));
    QVERIFY(QDir(dir.path()).mkdir(QString::fromLatin1(wordlist::SpecimenFileName)));
    load = wordlist::load(path);
    QVERIFY(load.exists);
    QCOMPARE(load.error.code, int(FileError::AccessDenied));
    QVERIFY(load.error.message().contains(path));
}

// Only an existing read-only file has previous content to protect; the other obstacles leave no
// file at the path.
void TestWordList::failedSaveKeepsThePreviousFile_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<int>("code");

    QTest::newRow("read-only file") << "read-only file" << int(FileError::AccessDenied);
    QTest::newRow("new file in a read-only folder") << "read-only folder" << int(FileError::AccessDenied);
    QTest::newRow("folder in place of the file") << "folder" << int(FileError::AccessDenied);
    QTest::newRow("folder that does not exist") << "no folder" << int(FileError::PathNotFound);
}

void TestWordList::failedSaveKeepsThePreviousFile()
{
    QFETCH(QString, obstacle);
    QFETCH(int, code);
    QTemporaryDir dir;
    QString path = QDir(dir.path()).filePath(QString::fromLatin1(wordlist::SourceFileName));
    const QByteArray previous("Ward 1\r\nWard 2\r\n");
    // Root is not stopped by permissions, so the immutable attribute takes their place below.
    const bool root = runsAsRoot();
    QString locked;
    if (obstacle == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(QString::fromLatin1(wordlist::SourceFileName)));
    } else if (obstacle == QLatin1String("no folder")) {
        path = QDir(dir.path()).filePath(QStringLiteral("missing/Source.cvw"));
    } else {
        // An existing file in a read-only folder is written in place (see
        // the atomic writer's tests); a new one cannot be made at all.
        if (obstacle == QLatin1String("read-only file"))
            QVERIFY(writeFile(path, previous));
        // The file itself is locked for a read-only file and the folder otherwise. locked stays
        // empty for the folder and missing-folder cases, so the cleanup runs chattr only where it
        // was set.
        locked = obstacle == QLatin1String("read-only file") ? path : dir.path();
#ifdef Q_OS_WIN
        // Windows ignores a folder's read-only attribute when a file is made
        // in it; only an access list that denies it would do (not under wine).
        if (obstacle == QLatin1String("read-only folder"))
            QSKIP("a folder cannot be made read-only by its attributes on Windows");
#endif
        if (root) {
            // Permissions do not stop root; the immutable attribute does.
            if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), locked}) != 0)
                QSKIP("running as root where chattr +i is not available");
        } else if (obstacle == QLatin1String("read-only file")) {
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
        } else {
            // Read and execute without write lets the folder be listed and entered while no new
            // file can be created in it.
            QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }
    }

    // The saved list differs from the previous content, so any partial overwrite would show in the
    // comparison.
    const FileError error = wordlist::save(path, WordList::fromTexts({QStringLiteral("Ward 3")}));

    // The attribute and permissions are restored before any check, because a failing check returns
    // at once. Without this the temporary folder could not be removed and the read-back would
    // fail.
    if (root && !locked.isEmpty())
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), locked});
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QVERIFY(error.isError());
    QCOMPARE(error.code, code);
    QVERIFY(error.message().contains(QStringLiteral("Source.cvw")));
    // Only the original file may remain, so a leftover temporary file raises the count above 1, or
    // above 0 where no file existed.
    const bool hadFile = obstacle == QLatin1String("read-only file");
    if (hadFile)
        QCOMPARE(readFile(path), previous);
    if (obstacle == QLatin1String("read-only folder"))
        QVERIFY2(error.message().contains(QDir::toNativeSeparators(dir.path())), qPrintable(error.message()));
    // No temporary file is left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), hadFile ? 1 : 0);
}

// Runs without a GUI application, since these tests only work on bytes, files and folders.
QTEST_GUILESS_MAIN(TestWordList)
#include "tst_wordlist.moc"
