// The configuration reader: profile-string semantics and the System menu.

#include "engine/config/profilefile.h"
#include "engine/config/systemconfig.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// The System menu's captions, in menu order.
QStringList menuCaptions(const SystemConfig &config)
{
    // Only the captions are kept, in menu order, so a test can compare them in a single list.
    QStringList captions;
    for (const MenuEntry &entry : config.menu)
        captions << entry.caption;
    return captions;
}

} // namespace

// Each private slot is one test; a slot ending in _data supplies the rows for the slot of the same
// name without that ending.
class TestProfileFile : public QObject
{
    Q_OBJECT

private slots:
    void readString_data();
    void readString();
    void readInt_data();
    void readInt();
    void missingFileBehavesAsEmpty();
    void valueIsCutAt2047Characters();
    void firstOccurrenceWins();

    void systemRows_data();
    void systemRows();
    void menuTree();
    void sectionWithLevelZeroIsSkipped();
    void gapEndsTheList();
    void refusedEntries_data();
    void refusedEntries();
    void remarksLeaveNoEntryOut_data();
    void remarksLeaveNoEntryOut();
    void entriesInsideALeftOutEntryAreLeftOut();
    void moreThanTwentySystems();
    void captionsDefaultToError();
    void accessionNumberLength_data();
    void accessionNumberLength();
    void startupEntry_data();
    void startupEntry();
    void findSystemTakesHighestRow();
};

void TestProfileFile::readString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // A value loses the blanks around it, enclosing quotes lose only the quotes, a line starting
    // with ";" is a remark, and a key with nothing after "=" holds an empty value.
    const QString text = QStringLiteral("[Captions]\nAccNumCaption = Lab No \n"
                                        "Quoted=\"  spaced  \"\n; Remark=1\nEmpty=\n");
    QTest::newRow("exact") << text << "Captions" << "AccNumCaption" << "Lab No";
    QTest::newRow("section any case") << text << "CAPTIONS" << "AccNumCaption" << "Lab No";
    QTest::newRow("key any case") << text << "captions" << "accnumcaption" << "Lab No";
    QTest::newRow("quotes stripped") << text << "Captions" << "Quoted" << "  spaced  ";
    QTest::newRow("empty value") << text << "Captions" << "Empty" << "";
    QTest::newRow("missing key") << text << "Captions" << "Nothing" << "DEFAULT";
    QTest::newRow("missing section") << text << "Other" << "AccNumCaption" << "DEFAULT";
    // Asking for the remark's text as a key still gets the default: remark lines store no key.
    QTest::newRow("remark line is no key") << text << "Captions" << "; Remark" << "DEFAULT";
    QTest::newRow("CR LF line ends") << QStringLiteral("[A]\r\nKey=Value\r\n") << "A" << "Key" << "Value";
    // A key above the first section header belongs to no section.
    QTest::newRow("key before any section") << QStringLiteral("Key=1\n[A]\n") << "A" << "Key" << "DEFAULT";
}

void TestProfileFile::readString()
{
    QFETCH(QString, text);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // fromText parses the text as the file's contents, so no file is needed.
    const ProfileFile profile = ProfileFile::fromText(text);
    QCOMPARE(profile.readString(section, key, QStringLiteral("DEFAULT")), expected);
}

void TestProfileFile::readInt_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("expected");

    // The default 99 comes back whenever the trimmed value is not a whole int: letters, a decimal
    // point, "0x" with no digits, a bad hex digit, or a number past 2147483647, the largest int,
    // which itself is kept.
    QTest::newRow("decimal") << "24" << 24;
    QTest::newRow("negative") << "-1" << -1;
    QTest::newRow("hex lower") << "0x18" << 24;
    QTest::newRow("hex upper") << "0X1A" << 26;
    QTest::newRow("blanks around") << "  7 " << 7;
    QTest::newRow("not a number") << "twelve" << 99;
    QTest::newRow("trailing letters") << "12abc" << 99;
    QTest::newRow("empty") << "" << 99;
    QTest::newRow("hex without digits") << "0x" << 99;
    QTest::newRow("bad hex digit") << "0x1G" << 99;
    QTest::newRow("too large") << "4294967296" << 99;
    QTest::newRow("largest") << "2147483647" << 2147483647;
    QTest::newRow("decimal point") << "2.5" << 99;
}

void TestProfileFile::readInt()
{
    QFETCH(QString, value);
    QFETCH(int, expected);
    // The value is the only key of section S, so each row tests readInt alone.
    const ProfileFile profile = ProfileFile::fromText(QStringLiteral("[S]\nKey=") + value + QStringLiteral("\n"));
    QCOMPARE(profile.readInt(QStringLiteral("S"), QStringLiteral("Key"), 99), expected);
}

void TestProfileFile::missingFileBehavesAsEmpty()
{
    // The directory is empty, so the file does not exist; reading it then behaves like reading an
    // empty profile: no menu, no systems, captions set to "ERROR" and no startup entry.
    QTemporaryDir dir;
    const ProfileFile profile = ProfileFile::load(dir.filePath(QStringLiteral("crvle.ini")));
    QVERIFY(!profile.exists());
    const SystemConfig config = readSystemConfig(profile);
    QVERIFY(config.menu.empty());
    QVERIFY(config.systems.empty());
    QCOMPARE(config.captions.specDetailsTitle, QStringLiteral("ERROR"));
    QCOMPARE(config.startupEntry(), -1);
}

void TestProfileFile::valueIsCutAt2047Characters()
{
    // 3000 characters on the last line, with no line end after it, are cut to 2047.
    const QString longValue(3000, QLatin1Char('x'));
    const ProfileFile profile = ProfileFile::fromText(QStringLiteral("[S]\nKey=") + longValue);
    QCOMPARE(profile.readString(QStringLiteral("S"), QStringLiteral("Key"), QString()).size(), 2047);
}

void TestProfileFile::firstOccurrenceWins()
{
    // Of two spellings of one key, the first wins; a second [s] header, the same name in another
    // case, is not merged, so its keys cannot be found.
    const ProfileFile profile =
        ProfileFile::fromText(QStringLiteral("[S]\nKey=first\nkey=second\n[s]\nOther=late\n"));
    QCOMPARE(profile.readString(QStringLiteral("S"), QStringLiteral("KEY"), QString()), QStringLiteral("first"));
    QVERIFY(!profile.hasKey(QStringLiteral("S"), QStringLiteral("Other")));
}

void TestProfileFile::systemRows_data()
{
    // keys is appended to a level-1 MenuItem1 entry; each row gives the system row expected from
    // it.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("numTests");
    QTest::addColumn<int>("numDigits");
    QTest::addColumn<int>("maxNulls");
    QTest::addColumn<QString>("title");

    // The ID is upper-cased and cut to three characters: abcd becomes ABC.
    QTest::newRow("four lower-case letters") << "System=abcd\nNumTests=24\nMaxNulls=3\nTitleText=T"
                                             << "ABC" << 24 << 8 << 3 << "T";
    // numDigits is the test count divided by three and rounded up: 24, 23 and 22 give 8, 21 gives
    // 7, 13 gives 5.
    QTest::newRow("24 tests") << "System=Q7R\nNumTests=24" << "Q7R" << 24 << 8 << 0 << "";
    QTest::newRow("23 tests") << "System=Q7R\nNumTests=23" << "Q7R" << 23 << 8 << 0 << "";
    QTest::newRow("22 tests") << "System=Q7R\nNumTests=22" << "Q7R" << 22 << 8 << 0 << "";
    QTest::newRow("21 tests") << "System=Q7R\nNumTests=21" << "Q7R" << 21 << 7 << 0 << "";
    QTest::newRow("13 tests") << "System=Q7R\nNumTests=13" << "Q7R" << 13 << 5 << 0 << "";
    // A hex count is read like a decimal one: 0x18 is 24.
    QTest::newRow("hex test count") << "System=Q7R\nNumTests=0x18" << "Q7R" << 24 << 8 << 0 << "";
    // Without NumTests, both counts stay 0.
    QTest::newRow("missing counts") << "System=Q7R" << "Q7R" << 0 << 0 << 0 << "";
    // A title of 60 characters is cut to 50, so only the a's remain.
    QTest::newRow("title of 60 characters")
        << QStringLiteral("System=Q7R\nTitleText=") + QString(50, QLatin1Char('a')) + QString(10, QLatin1Char('b'))
        << "Q7R" << 0 << 0 << 0 << QString(50, QLatin1Char('a'));
    QTest::newRow("negative MaxNulls becomes 0") << "System=Q7R\nMaxNulls=-3" << "Q7R" << 0 << 0 << 0 << "";
}

void TestProfileFile::systemRows()
{
    QFETCH(QString, keys);
    QFETCH(QString, id);
    QFETCH(int, numTests);
    QFETCH(int, numDigits);
    QFETCH(int, maxNulls);
    QFETCH(QString, title);

    // systemTag 1 means the entry points to the first system row.
    const SystemConfig config = readSystemConfig(
        ProfileFile::fromText(QStringLiteral("[MenuItem1]\nLevel=1\nMenuText=X\n") + keys + QStringLiteral("\n")));
    QCOMPARE(int(config.systems.size()), 1);
    const SystemRow &row = config.systems.front();
    QCOMPARE(row.id, id);
    QCOMPARE(row.numTests, numTests);
    QCOMPARE(row.numDigits, numDigits);
    QCOMPARE(row.maxNulls, maxNulls);
    QCOMPARE(row.title, title);
    QCOMPARE(config.menu.front().systemTag, 1);
}

void TestProfileFile::menuTree()
{
    // A and B at level 1, B1 and B2 inside B; section 5 is missing.
    const SystemConfig config = readSystemConfig(ProfileFile::fromText(QStringLiteral(
        "[MenuItem1]\nLevel=1\nMenuText=A\n"
        "[MenuItem2]\nLevel=1\nMenuText=B\n"
        "[MenuItem3]\nLevel=2\nMenuText=B1\nSystem=b1s\n"
        "[MenuItem4]\nLevel=2\nMenuText=B2\nSystem=B2S\n")));
    QCOMPARE(int(config.menu.size()), 4);
    QCOMPARE(config.menu[0].parent, -1);
    QCOMPARE(config.menu[1].parent, -1);
    QCOMPARE(config.menu[2].parent, 1);
    QCOMPARE(config.menu[3].parent, 1);
    QCOMPARE(config.menu[2].systemTag, 1);
    QCOMPARE(config.menu[3].systemTag, 2);
    QCOMPARE(config.systems[0].id, QStringLiteral("B1S"));
    QVERIFY(config.hasChildren(1));
    QVERIFY(!config.hasChildren(0));
    // startupEntry returns a menu index: here 2, the entry B1.
    QCOMPARE(config.startupEntry(), 2);
    QVERIFY(config.problems.empty());
}

void TestProfileFile::sectionWithLevelZeroIsSkipped()
{
    // A section with Level 0 or below is skipped without ending the list; the entry after it keeps
    // its own section name, so MenuItem4 still maps to "B".
    const SystemConfig config = readSystemConfig(ProfileFile::fromText(QStringLiteral(
        "[MenuItem1]\nLevel=1\nMenuText=A\n"
        "[MenuItem2]\nLevel=0\nMenuText=Hidden\n"
        "[MenuItem3]\nLevel=-5\nMenuText=Hidden too\n"
        "[MenuItem4]\nLevel=1\nMenuText=B\n")));
    QCOMPARE(int(config.menu.size()), 2);
    QCOMPARE(config.menu[1].caption, QStringLiteral("B"));
    QCOMPARE(config.menu[1].section, QStringLiteral("MenuItem4"));
}

void TestProfileFile::gapEndsTheList()
{
    // MenuItem3 is missing, so reading stops after MenuItem2; D and the section with no level are
    // never reached.
    const SystemConfig config = readSystemConfig(ProfileFile::fromText(QStringLiteral(
        "[MenuItem1]\nLevel=1\nMenuText=A\n"
        "[MenuItem2]\nLevel=1\nMenuText=B\n"
        "[MenuItem4]\nLevel=1\nMenuText=D\n"
        "[MenuItem5]\nMenuText=no level\n")));
    QCOMPARE(int(config.menu.size()), 2);
}

void TestProfileFile::refusedEntries_data()
{
    // Each row holds one refused section; captions are what stays in the menu.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QString>("problemSection");

    const QString a = QStringLiteral("[MenuItem1]\nLevel=1\nMenuText=A\n");
    // Levels above 9 are refused; later entries are still read.
    QTest::newRow("level above 9") << a + "[MenuItem2]\nLevel=12\nMenuText=Deep\n[MenuItem3]\nLevel=1\nMenuText=B\n"
                                   << QStringList{"A", "B"} << "MenuItem2";
    // Level 3 directly under a level-1 entry skips a level, so it is refused, and the next entry
    // at level 2 still finds A as its parent.
    QTest::newRow("level skips") << a + "[MenuItem2]\nLevel=3\nMenuText=Skip\n[MenuItem3]\nLevel=2\nMenuText=C\n"
                                 << QStringList{"A", "C"} << "MenuItem2";
    QTest::newRow("first entry deeper than 1") << "[MenuItem1]\nLevel=2\nMenuText=X\n[MenuItem2]\nLevel=1\nMenuText=A\n"
                                               << QStringList{"A"} << "MenuItem1";
    // IDs holding a slash or made of ".." are refused.
    QTest::newRow("system ID with slash") << a + "[MenuItem2]\nLevel=1\nMenuText=Bad\nSystem=../\n"
                                          << QStringList{"A"} << "MenuItem2";
    QTest::newRow("system ID dot dot") << a + "[MenuItem2]\nLevel=1\nMenuText=Bad\nSystem=..\n"
                                       << QStringList{"A"} << "MenuItem2";
    // More than 50 tests, or fewer than none, is refused.
    QTest::newRow("more than 50 tests") << a + "[MenuItem2]\nLevel=1\nMenuText=Big\nSystem=BIG\nNumTests=51\n"
                                        << QStringList{"A"} << "MenuItem2";
    QTest::newRow("negative tests") << a + "[MenuItem2]\nLevel=1\nMenuText=Neg\nSystem=NEG\nNumTests=-4\n"
                                    << QStringList{"A"} << "MenuItem2";
}

// Each refused section is one problem marked leftOut, and describe() puts the file name and the
// section in brackets in front of the message.
void TestProfileFile::refusedEntries()
{
    QFETCH(QString, text);
    QFETCH(QStringList, captions);
    QFETCH(QString, problemSection);

    const SystemConfig config = readSystemConfig(ProfileFile::fromText(text));
    QCOMPARE(menuCaptions(config), captions);
    QCOMPARE(int(config.problems.size()), 1);
    QCOMPARE(config.problems.front().section, problemSection);
    QVERIFY(config.problems.front().leftOut);
    QCOMPARE(int(config.leftOutEntries().size()), 1);
    QVERIFY(config.problems.front().describe(QStringLiteral("crvle.ini")).startsWith(
        QStringLiteral("crvle.ini: [") + problemSection + QStringLiteral("]: ")));
    // Entries after a refused one keep sound parents.
    for (const MenuEntry &entry : config.menu)
        QVERIFY(entry.parent < int(config.menu.size()));
}

void TestProfileFile::remarksLeaveNoEntryOut_data()
{
    // Each row has one remark; maxNulls is the value expected on the first system row, or -1 where
    // it is not checked.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<int>("maxNulls");

    const QString ab = QStringLiteral("[MenuItem1]\nLevel=1\nMenuText=A\n[MenuItem2]\nLevel=1\nMenuText=B\n");
    const QString system = QStringLiteral("[MenuItem3]\nLevel=2\nMenuText=S\nSystem=SSS\nNumTests=6\n");
    // A numbering gap ends the list as in gapEndsTheList, but now with a remark.
    QTest::newRow("gap in the numbering") << ab + "[MenuItem4]\nLevel=1\nMenuText=D\n" << QStringList{"A", "B"} << -1;
    QTest::newRow("section without Level") << ab + "[MenuItem3]\nMenuText=C\n[MenuItem4]\nLevel=1\nMenuText=D\n"
                                           << QStringList{"A", "B"} << -1;
    QTest::newRow("Level that is no number") << ab + "[MenuItem3]\nLevel=two\nMenuText=C\n"
                                             << QStringList{"A", "B"} << -1;
    // Level -1 ends the list, whereas 0 and -5 in sectionWithLevelZeroIsSkipped only skip their
    // own section.
    QTest::newRow("Level -1 before more sections")
        << ab + "[MenuItem3]\nLevel=-1\n[MenuItem4]\nLevel=1\nMenuText=D\n" << QStringList{"A", "B"} << -1;
    // A MaxNulls that is not a number, or that is below 0, becomes 0.
    QTest::newRow("MaxNulls that is no number") << ab + system + "MaxNulls=two\n" << QStringList{"A", "B", "S"} << 0;
    QTest::newRow("negative MaxNulls") << ab + system + "MaxNulls=-3\n" << QStringList{"A", "B", "S"} << 0;
    // NumTests that is not a number leaves the entry in, and MaxNulls on the same entry is still
    // read as 1.
    QTest::newRow("NumTests that is no number")
        << ab + "[MenuItem3]\nLevel=2\nMenuText=S\nSystem=SSS\nNumTests=six\nMaxNulls=1\n"
        << QStringList{"A", "B", "S"} << 1;
}

// What the file's format itself settles is a remark for the data set's
// author; no entry is left out of the menu for it.
void TestProfileFile::remarksLeaveNoEntryOut()
{
    QFETCH(QString, text);
    QFETCH(QStringList, captions);
    QFETCH(int, maxNulls);

    const SystemConfig config = readSystemConfig(ProfileFile::fromText(text));
    QCOMPARE(menuCaptions(config), captions);
    QCOMPARE(int(config.problems.size()), 1);
    QVERIFY(!config.problems.front().leftOut);
    QVERIFY(config.leftOutEntries().empty());
    if (maxNulls >= 0)
        QCOMPARE(config.systems.front().maxNulls, maxNulls);
}

void TestProfileFile::entriesInsideALeftOutEntryAreLeftOut()
{
    // B's system ID is refused; its sub-entry must not move under A.
    const SystemConfig config = readSystemConfig(ProfileFile::fromText(QStringLiteral(
        "[MenuItem1]\nLevel=1\nMenuText=A\n"
        "[MenuItem2]\nLevel=2\nMenuText=A1\nSystem=AA1\n"
        "[MenuItem3]\nLevel=1\nMenuText=B\nSystem=a/b\n"
        "[MenuItem4]\nLevel=2\nMenuText=B1\nSystem=BB1\n"
        "[MenuItem5]\nLevel=1\nMenuText=C\n")));
    // B's sub-entry is refused with B rather than moving under A, so only A1's system remains.
    QCOMPARE(menuCaptions(config), QStringList({"A", "A1", "C"}));
    QCOMPARE(int(config.systems.size()), 1);
    // Both refusals are reported: the bad ID first, then B1 as left out with it.
    QCOMPARE(int(config.problems.size()), 2);
    QCOMPARE(config.problems[1].section, QStringLiteral("MenuItem4"));
    QVERIFY(config.problems[1].leftOut);
}

void TestProfileFile::moreThanTwentySystems()
{
    QString text;
    // 25 entries, each a level-1 system with three tests.
    for (int n = 1; n <= 25; ++n)
        text += QStringLiteral("[MenuItem%1]\nLevel=1\nMenuText=S%1\nSystem=S%1\nNumTests=3\n").arg(n);
    const SystemConfig config = readSystemConfig(ProfileFile::fromText(text));
    // Only the first MaxSystems are kept; the 5 problems from 25 entries show it is 20, and the
    // first left out is MenuItem21.
    QCOMPARE(int(config.systems.size()), SystemConfig::MaxSystems);
    QCOMPARE(int(config.menu.size()), SystemConfig::MaxSystems);
    QCOMPARE(int(config.problems.size()), 5);
    QCOMPARE(config.problems.front().section, QStringLiteral("MenuItem21"));
}

void TestProfileFile::captionsDefaultToError()
{
    // Section and key names match in any case; every caption not given reads "ERROR".
    const Captions captions = readCaptions(ProfileFile::fromText(QStringLiteral(
        "[captions]\nspecdetailstitle=Patient\nSourceCaption=Ward\n")));
    QCOMPARE(captions.specDetailsTitle, QStringLiteral("Patient"));
    QCOMPARE(captions.accNumCaption, QStringLiteral("ERROR"));
    QCOMPARE(captions.specTypeCaption, QStringLiteral("ERROR"));
    QCOMPARE(captions.sourceCaption, QStringLiteral("Ward"));
}

void TestProfileFile::accessionNumberLength_data()
{
    // Each row gives the [Details] text or none, the length expected, and the message expected
    // about the changed setting.
    QTest::addColumn<QString>("details"); // the [Details] section, or none
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("problem"); // what the check and the window say

    // Without the section, 10 characters are used.
    QTest::newRow("no section") << QString() << 10 << QString();
    QTest::newRow("16") << "AccNumLength=16" << 16 << QString();
    QTest::newRow("hexadecimal, other letter case") << "accnumlength=0x14" << 20 << QString();
    QTest::newRow("1") << "AccNumLength=1" << 1 << QString();
    // The length is kept within 1 to 20, and each change is described; a value that is not a
    // number gives 10.
    QTest::newRow("past what the report prints")
        << "AccNumLength=25" << 20 << "AccNumLength is 25; the report prints at most 20 characters, and 20 are used.";
    QTest::newRow("0") << "AccNumLength=0" << 1
                       << "AccNumLength is 0; an accession number takes at least 1 character, and 1 is used.";
    QTest::newRow("not a number") << "AccNumLength=twelve" << 10
                                  << "AccNumLength \"twelve\" is not a whole number; 10 characters are used.";
}

void TestProfileFile::accessionNumberLength()
{
    QFETCH(QString, details);
    QFETCH(int, length);
    QFETCH(QString, problem);
    // One system entry, so the config has a menu whatever the [Details] section holds.
    QString text = QStringLiteral("[MenuItem1]\nLevel=1\nMenuText=A\nSystem=AAA\nNumTests=3\n");
    if (!details.isEmpty())
        text += QStringLiteral("[Details]\n") + details + QLatin1Char('\n');
    const SystemConfig config = readSystemConfig(ProfileFile::fromText(text));
    QCOMPARE(config.accNumLength, length);
    // changedSettings lists settings changed on reading; none of them leaves a menu entry out.
    const std::vector<ConfigProblem> settings = config.changedSettings();
    QCOMPARE(int(settings.size()), problem.isEmpty() ? 0 : 1);
    if (!problem.isEmpty())
        QCOMPARE(settings[0].describe(QStringLiteral("crvle.ini")), QStringLiteral("crvle.ini: [Details]: ") + problem);
    QVERIFY(config.leftOutEntries().empty());
}

void TestProfileFile::startupEntry_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expectedTag");

    // expectedTag -1 means no startup entry; otherwise the chosen entry's system tag, where 0
    // means an entry with no system.
    QTest::newRow("no entry") << "" << -1;
    // A menu of one group or one system starts with its first system.
    QTest::newRow("only one top-level entry, a system") << "[MenuItem1]\nLevel=1\nMenuText=A\nSystem=AAA\n" << 1;
    QTest::newRow("a single group")
        << "[MenuItem1]\nLevel=1\nMenuText=Group\n[MenuItem2]\nLevel=2\nMenuText=A\nSystem=AAA\n"
           "[MenuItem3]\nLevel=2\nMenuText=B\nSystem=BBB\n"
        << 1;
    QTest::newRow("a single heading without entries") << "[MenuItem1]\nLevel=1\nMenuText=A\n" << -1;
    QTest::newRow("second entry without sub-entries")
        << "[MenuItem1]\nLevel=1\nMenuText=A\n[MenuItem2]\nLevel=1\nMenuText=B\nSystem=BBB\n" << -1;
    // The chosen entry here is the heading H, which has no system, hence the tag 0.
    QTest::newRow("first sub-entry is a heading")
        << "[MenuItem1]\nLevel=1\nMenuText=A\n[MenuItem2]\nLevel=1\nMenuText=B\n"
           "[MenuItem3]\nLevel=2\nMenuText=H\n[MenuItem4]\nLevel=3\nMenuText=C\nSystem=CCC\n"
        << 0;
    // A's system is the first row, but the entry chosen is B1, whose system is the second.
    QTest::newRow("level-1 system chosen from a deeper first entry")
        << "[MenuItem1]\nLevel=1\nMenuText=A\nSystem=AAA\n[MenuItem2]\nLevel=1\nMenuText=B\n"
           "[MenuItem3]\nLevel=2\nMenuText=B1\nSystem=B1S\n"
        << 2;
}

void TestProfileFile::startupEntry()
{
    QFETCH(QString, text);
    QFETCH(int, expectedTag);
    const SystemConfig config = readSystemConfig(ProfileFile::fromText(text));
    const int entry = config.startupEntry();
    if (expectedTag < 0) {
        QCOMPARE(entry, -1);
        return;
    }
    // An entry index must exist before it can index the menu.
    QVERIFY(entry >= 0);
    QCOMPARE(config.menu[size_t(entry)].systemTag, expectedTag);
}

void TestProfileFile::findSystemTakesHighestRow()
{
    // Q7R is given twice, the second time in lower case; both are stored upper-cased.
    const SystemConfig config = readSystemConfig(ProfileFile::fromText(QStringLiteral(
        "[MenuItem1]\nLevel=1\nMenuText=A\nSystem=Q7R\n"
        "[MenuItem2]\nLevel=1\nMenuText=B\nSystem=Q3R\n"
        "[MenuItem3]\nLevel=1\nMenuText=C\nSystem=q7r\n")));
    // Rows count from 1, and when two rows share an ID the higher row is returned.
    QCOMPARE(config.findSystem(QStringLiteral("Q7R")), 3);
    QCOMPARE(config.findSystem(QStringLiteral("Q3R")), 2);
    // The lookup itself is case-sensitive against the upper-cased IDs, and 0 means not found, for
    // an empty ID too.
    QCOMPARE(config.findSystem(QStringLiteral("q7r")), 0);
    QCOMPARE(config.findSystem(QString()), 0);
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestProfileFile)
#include "tst_profilefile.moc"
