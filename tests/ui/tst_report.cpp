// Printing the report from the window: File > Print and its tool button,
// the copies, a cancelled dialog, a job that cannot start, what the report
// reads from the window, the same page as corvale-tool report, and the
// notes wrapped without the window into the lines its field shows.

#include "app/cvunit1.h"
#include "fixtures.h"
#include "scripteddialogs.h"
#include "ui/details/notesfield.h"
#include "ui/report/notesfieldwrap.h"

#include "toolrunner.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QRegularExpression>
#include <QtTest>

namespace {

using Kind = ScriptedDialogs::Kind;

// System S6B (6 tests), chosen at start-up, with the captions of
// fixtures::captionsSection().
void writeFixture(const QString &dir)
{
    DataSetSource b = fixtures::source(QStringLiteral("S6B"), 6);
    fixtures::addOrganism(&b, QStringLiteral("Gamma six"), {99, 99, 1, 1, 1, 1});
    fixtures::addOrganism(&b, QStringLiteral("Delta six"), {1, 1, 99, 99, 1, 1});
    QVERIFY(fixtures::writeDataFiles(dir, b));
    const QString ini = fixtures::captionsSection() + fixtures::plainSection(1, 1, QStringLiteral("&Some"))
                        + fixtures::plainSection(2, 1, QStringLiteral("&More"))
                        + fixtures::systemSection(3, 2, QStringLiteral("S6B"), QStringLiteral("S6B"), 6, 1,
                                                  QStringLiteral("Six tests"));
    QVERIFY(fixtures::writeText(QDir(dir).filePath(QStringLiteral("crvle.ini")), ini.toUtf8()));
}

QString pdfInfo(const QString &pdf, const QString &field)
{
    const ToolRun info = runProgram(QStandardPaths::findExecutable(QStringLiteral("pdfinfo")), {pdf});
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^%1:\\s+(.*)$").arg(field), QRegularExpression::MultilineOption)
            .match(info.out);
    return match.captured(1);
}

int pageCount(const QString &pdf)
{
    bool ok = false;
    const int pages = pdfInfo(pdf, QStringLiteral("Pages")).toInt(&ok);
    return ok ? pages : -1;
}

QString layoutText(const QString &pdf)
{
    return runProgram(QStandardPaths::findExecutable(QStringLiteral("pdftotext")),
                      {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
        .out;
}

// Every word of a PDF with its box, as pdftotext -bbox gives them, one a
// line: where each text is on the page, to the hundredth of a point.
QStringList wordBoxes(const QString &pdf)
{
    const QString html = runProgram(QStandardPaths::findExecutable(QStringLiteral("pdftotext")),
                                    {QStringLiteral("-bbox"), pdf, QStringLiteral("-")})
                             .out;
    static const QRegularExpression word(QStringLiteral("<word ([^>]*)>([^<]*)</word>"));
    QStringList words;
    for (QRegularExpressionMatchIterator it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        words << match.captured(2) + QLatin1Char(' ') + match.captured(1);
    }
    return words;
}

// A typical Escherichia coli on the demonstration data's 24-test strip.
const QString kEcoli = QStringLiteral("++-----+-++-+++-++---+++");

} // namespace

class TestReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void printWritesOnePagePerCopy();
    void cancelledPrintWritesNothing();
    void printOffersAFileNamedAfterTheReport();
    void toolButtonRunsPrint();
    void printSetupOnlyShowsItsDialog();
    void unwritableFileShowsAnError();
    void reportReadsTheWindow();
    void windowAndToolPrintTheSamePage();
    void notesWrapAsTheWindowsField_data();
    void notesWrapAsTheWindowsField();

private:
    void makeForm(const QString &dir);
    QString outFile(const char *name) const { return QDir(m_out.path()).filePath(QString::fromLatin1(name)); }
    QAction *action(const char *name) const { return m_form->findChild<QAction *>(QString::fromLatin1(name)); }
    template<typename T>
    T *control(const char *name) const
    {
        return m_form->findChild<T *>(QString::fromLatin1(name));
    }

    QTemporaryDir *m_dir = nullptr;
    QTemporaryDir m_out;
    ScriptedDialogs *m_dialogs = nullptr;
    TForm1 *m_form = nullptr;
};

void TestReport::initTestCase()
{
    // Installed by the test command; missing means a broken set-up.
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty(), "pdfinfo is not installed");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(), "pdftotext is not installed");
}

void TestReport::init()
{
    m_dir = new QTemporaryDir;
    m_dialogs = new ScriptedDialogs;
}

void TestReport::cleanup()
{
    delete m_form;
    m_form = nullptr;
    delete m_dialogs;
    delete m_dir;
}

void TestReport::makeForm(const QString &dir)
{
    m_form = new TForm1(dir);
    m_form->createSortForm();
    QVERIFY2(m_dialogs->shown.isEmpty(), qPrintable(m_dialogs->shown.value(0).text));
}

void TestReport::printWritesOnePagePerCopy()
{
    writeFixture(m_dir->path());
    makeForm(m_dir->path());
    m_dialogs->printFileName = outFile("two.pdf");
    m_dialogs->printCopies = 2;
    action("Print1")->trigger();
    QCOMPARE(m_dialogs->printDialogs, 1);
    QVERIFY2(m_dialogs->shown.isEmpty(), qPrintable(m_dialogs->shown.value(0).text));
    QCOMPARE(pageCount(outFile("two.pdf")), 2);
    QStringList pages = layoutText(outFile("two.pdf")).split(QLatin1Char('\f'));
    QVERIFY(pages[0].contains(QStringLiteral("Gamma six")));
    QCOMPARE(pages[1], pages[0]);
    // The job is named after the window's caption.
    QCOMPARE(pdfInfo(outFile("two.pdf"), QStringLiteral("Title")), QStringLiteral("Corvale 2009"));
    // The dialog's choice stays with the printer for the next run.
    QCOMPARE(m_form->printer()->copyCount(), 2);
}

void TestReport::cancelledPrintWritesNothing()
{
    writeFixture(m_dir->path());
    makeForm(m_dir->path());
    m_dialogs->printFileName = outFile("cancelled.pdf");
    m_dialogs->printAccepted = false;
    action("Print1")->trigger();
    QCOMPARE(m_dialogs->printDialogs, 1);
    QVERIFY(m_dialogs->shown.isEmpty());
    QVERIFY(!QFile::exists(outFile("cancelled.pdf")));
}

// Printing to a PDF file offers the working folder and a name made from
// the accession number and date, in the real print dialog too; a report
// written before is not offered for writing over.
void TestReport::printOffersAFileNamedAfterTheReport()
{
    writeFixture(m_dir->path());
    makeForm(m_dir->path());
    control<QLineEdit>("AccNumEdit")->setText(QStringLiteral("A123"));
    control<QLineEdit>("DateEdit")->setText(QStringLiteral("6/12/2026"));
    const QString expected = QDir(m_dir->path()).filePath(QStringLiteral("A123 6-12-2026.pdf"));

    m_dialogs->printFileName = expected;
    action("Print1")->trigger();
    QCOMPARE(m_dialogs->offeredPdfPaths, QStringList{expected});
    QCOMPARE(pageCount(expected), 1);
    m_dialogs->printAccepted = false;
    action("Print1")->trigger();
    QCOMPARE(m_dialogs->offeredPdfPaths.value(1),
             QDir(m_dir->path()).filePath(QStringLiteral("A123 6-12-2026 (2).pdf")));

    // The real dialog shows the file offered, not the last one written.
    QString shown;
    QTimer::singleShot(0, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        if (auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("filename")))
            shown = field->text();
        dialog->close();
    });
    UserDialogs::setInstance(nullptr);
    action("Print1")->trigger();
    UserDialogs::setInstance(m_dialogs);
    QCOMPARE(QDir::fromNativeSeparators(shown),
             QDir(m_dir->path()).filePath(QStringLiteral("A123 6-12-2026 (2).pdf")));
}

void TestReport::toolButtonRunsPrint()
{
    writeFixture(m_dir->path());
    makeForm(m_dir->path());
    m_dialogs->printFileName = outFile("button.pdf");
    auto *button = control<QToolButton>("SpeedButton4");
    QVERIFY(button);
    QCOMPARE(button->toolTip(), QStringLiteral("Print report"));
    button->click();
    QCOMPARE(m_dialogs->printDialogs, 1);
    QCOMPARE(pageCount(outFile("button.pdf")), 1);
}

void TestReport::printSetupOnlyShowsItsDialog()
{
    writeFixture(m_dir->path());
    makeForm(m_dir->path());
    m_dialogs->printFileName = outFile("setup.pdf");
    action("PrintSetup1")->trigger();
    QCOMPARE(m_dialogs->setupDialogs, 1);
    QCOMPARE(m_dialogs->printDialogs, 0);
    QVERIFY(m_dialogs->shown.isEmpty());
    QVERIFY(!QFile::exists(outFile("setup.pdf")));
}

// The job cannot start: an error box, and the window goes on working.
void TestReport::unwritableFileShowsAnError()
{
    writeFixture(m_dir->path());
    makeForm(m_dir->path());
    const QString bad = QDir(m_out.path()).filePath(QStringLiteral("no such folder/report.pdf"));
    m_dialogs->printFileName = bad;
    QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
    action("Print1")->trigger();
    QCOMPARE(m_dialogs->texts(Kind::Error).size(), 1);
    QVERIFY2(m_dialogs->texts(Kind::Error).at(0).contains(bad), qPrintable(m_dialogs->texts(Kind::Error).at(0)));
    QCOMPARE(m_dialogs->shown.at(0).title, QStringLiteral("Corvale 2009"));
    QVERIFY(!QFile::exists(bad));

    // Still usable: a result recalculates, and the next print goes through.
    const int calculations = m_form->session().calculationCount();
    m_form->TestsGridKeyPress(QLatin1Char('+'), true);
    QCOMPARE(m_form->session().calculationCount(), calculations + 1);
    m_dialogs->clear();
    m_dialogs->printFileName = outFile("after.pdf");
    action("Print1")->trigger();
    QVERIFY(m_dialogs->shown.isEmpty());
    QCOMPARE(pageCount(outFile("after.pdf")), 1);
}

// Every text comes from the window at the moment of printing: the label
// captions as they are now, the caption, the fields and the grids.
void TestReport::reportReadsTheWindow()
{
    writeFixture(m_dir->path());
    makeForm(m_dir->path());
    control<QLineEdit>("AccNumEdit")->setText(QStringLiteral("A-7"));
    control<QLineEdit>("NameEdit")->setText(QStringLiteral("Smith"));
    control<QLineEdit>("DateEdit")->setText(QStringLiteral("2/3/2009"));
    control<QComboBox>("SpecCombo")->setEditText(QStringLiteral("Urine"));
    control<QComboBox>("SourceCombo")->setEditText(QStringLiteral("Ward 7"));
    control<QPlainTextEdit>("UserNotesMemo")->setPlainText(QStringLiteral("one\ntwo"));

    report::Input input = m_form->reportInput();
    QCOMPARE(input.title, QStringLiteral("Corvale 2009"));
    QCOMPARE(input.systemTitle, QStringLiteral("Six tests"));
    // Captions from crvle.ini's [Captions], the others the window's own.
    QCOMPARE(input.accNum.label, QStringLiteral("Lab Number"));
    QCOMPARE(input.specimen.label, QStringLiteral("Sample Type"));
    QCOMPARE(input.source.label, QStringLiteral("Ward"));
    QCOMPARE(input.date.label, QStringLiteral("Date"));
    QCOMPARE(input.name.label, QStringLiteral("Name"));
    QCOMPARE(input.notesLabel, QStringLiteral("Notes"));
    QCOMPARE(input.octalLabel, QStringLiteral("Octal Code "));
    QCOMPARE(input.accNum.value, QStringLiteral("A-7"));
    QCOMPARE(input.name.value, QStringLiteral("Smith"));
    QCOMPARE(input.date.value, QStringLiteral("2/3/2009"));
    QCOMPARE(input.specimen.value, QStringLiteral("Urine"));
    QCOMPARE(input.source.value, QStringLiteral("Ward 7"));
    QCOMPARE(input.notesLines, QStringList({"one", "two"}));
    QCOMPARE(input.numTests, 6);
    QCOMPARE(int(input.tests.size()), 6);
    QCOMPARE(input.octalCode, m_form->testEntry().codeText());
    QCOMPARE(input.table[1][0], m_form->idTable().cell(1, 0));
    QCOMPARE(input.comments, m_form->session().notes());

    // A caption changed on the live label is what prints.
    control<QLabel>("AccNumLabel")->setText(QStringLiteral("Specimen No"));
    m_form->TestsGridKeyPress(QLatin1Char('+'), true);
    input = m_form->reportInput();
    QCOMPARE(input.accNum.label, QStringLiteral("Specimen No"));
    QCOMPARE(input.tests[0][0], QStringLiteral("+"));
    QCOMPARE(input.octalCode, m_form->testEntry().codeText());

    // A note too long for the field prints as the lines the field shows.
    const QString note = QStringLiteral("A long note that runs on past the width of the field and so wraps");
    control<QPlainTextEdit>("UserNotesMemo")->setPlainText(note);
    input = m_form->reportInput();
    QVERIFY2(input.notesLines.size() >= 2, qPrintable(input.notesLines.join(QLatin1Char('|'))));
    QCOMPARE(input.notesLines.join(QString()), note);
}

// Both ways to the report draw the same page for the same identification
// and details.
void TestReport::windowAndToolPrintTheSamePage()
{
    const QDir demo(QStringLiteral(CORVALE_DEMO_DATA));
    for (const QString &name : demo.entryList(QDir::Files))
        QVERIFY(QFile::copy(demo.filePath(name), QDir(m_dir->path()).filePath(name)));
    makeForm(m_dir->path());
    const int q7r = m_form->config().findSystem(QStringLiteral("Q7R"));
    QVERIFY(q7r > 0);
    m_form->SystemMenu(q7r);
    for (const QChar key : kEcoli)
        m_form->TestsGridKeyPress(key, true);
    QCOMPARE(m_form->testEntry().codeText(), QStringLiteral("60267307"));
    control<QLineEdit>("AccNumEdit")->setText(QStringLiteral("A123"));
    control<QLineEdit>("NameEdit")->setText(QStringLiteral("Smith John"));
    control<QLineEdit>("DateEdit")->setText(QStringLiteral("1/2/2009"));
    control<QComboBox>("SpecCombo")->setEditText(QStringLiteral("Urine"));
    control<QComboBox>("SourceCombo")->setEditText(QStringLiteral("Ward 7"));
    control<QPlainTextEdit>("UserNotesMemo")->setPlainText(QStringLiteral("first note\nsecond note"));

    // The paper of the tool's default, as if chosen in Print Setup.
    m_form->printer()->setPageSize(QPageSize(QPageSize::A4));
    m_form->printer()->setPageOrientation(QPageLayout::Portrait);
    m_dialogs->printFileName = outFile("window.pdf");
    action("Print1")->trigger();
    QVERIFY2(m_dialogs->shown.isEmpty(), qPrintable(m_dialogs->shown.value(0).text));

    const ToolRun tool = runProgram(
        QStringLiteral(CORVALE_TOOL),
        {QStringLiteral("report"), QStringLiteral("--dir"), QStringLiteral(CORVALE_DEMO_DATA), QStringLiteral("--system"),
         QStringLiteral("Q7R"), QStringLiteral("--results"), kEcoli, QStringLiteral("--acc"), QStringLiteral("A123"),
         QStringLiteral("--name"), QStringLiteral("Smith John"), QStringLiteral("--date"), QStringLiteral("1/2/2009"),
         QStringLiteral("--specimen"), QStringLiteral("Urine"), QStringLiteral("--source"), QStringLiteral("Ward 7"),
         QStringLiteral("--notes"), QStringLiteral("first note"), QStringLiteral("--notes"),
         QStringLiteral("second note"), QStringLiteral("--out"), outFile("tool.pdf")});
    QCOMPARE(tool.exitCode, 0);

    // The window's print is issued under a report number, in the bottom
    // margin; every other word is where the tool puts it.
    QStringList fromWindow = wordBoxes(outFile("window.pdf"));
    QVERIFY(fromWindow.join(QLatin1Char('\n')).contains(QStringLiteral("Escherichia")));
    QVERIFY(fromWindow.join(QLatin1Char('\n')).contains(QStringLiteral("Smith")));
    const int number = int(fromWindow.indexOf(QRegularExpression(QStringLiteral("Report .*"))));
    QVERIFY2(number >= 0 && fromWindow.value(number + 1).startsWith(QStringLiteral("number ")),
             qPrintable(fromWindow.mid(fromWindow.size() - 6).join(QLatin1Char('\n'))));
    fromWindow.remove(number, 3);
    QCOMPARE(fromWindow, wordBoxes(outFile("tool.pdf")));
}

void TestReport::notesWrapAsTheWindowsField_data()
{
    QTest::addColumn<QString>("notes"); // "\n" is Enter

    const QChar shiftEnter = QChar::LineSeparator;
    QTest::newRow("one short line") << "first note";
    QTest::newRow("many short words") << QStringLiteral("a bc def gh i jk lmn o pq rs ").repeated(8);
    QTest::newRow("long words") << QStringLiteral("Enterobacteriaceae Pseudomonas aeruginosa Stenotrophomonas "
                                                  "maltophilia Acinetobacter baumannii Burkholderia cepacia "
                                                  "Chryseobacterium meningosepticum Elizabethkingia");
    // Liberation Sans at 96 dpi: a line that fills the width to within a
    // pixel, and one whose next word misses it by less than a pixel.
    QTest::newRow("a line as wide as the field") << QStringLiteral("culture agar ").repeated(20);
    QTest::newRow("a word a pixel too wide") << QStringLiteral("culture check ").repeated(20);
    QTest::newRow("a word longer than the line") << QStringLiteral("x").repeated(150) + QStringLiteral(" end");
    QTest::newRow("hyphens and slashes") << QStringLiteral("ampicillin/sulbactam-resistant, "
                                                           "piperacillin/tazobactam-intermediate; ").repeated(4);
    QTest::newRow("spaces at the breaks") << QStringLiteral("word     ").repeated(30);
    QTest::newRow("spaces past the width") << QStringLiteral("abc") + QString(200, QLatin1Char(' '))
                                                   + QStringLiteral("def");
    QTest::newRow("leading spaces") << QString(12, QLatin1Char(' ')) + QStringLiteral("indented ").repeated(12);
    QTest::newRow("tabs") << QStringLiteral("col\tcolumn\t\tc\t").repeated(10);
    QTest::newRow("CJK") << QStringLiteral("\u5927\u80A0\u6746\u83CC\u3002").repeated(30);
    QTest::newRow("CJK among Latin") << QStringLiteral("E. coli \u5927\u80A0\u6746\u83CC isolated ").repeated(8);
    QTest::newRow("accents") << QStringLiteral("\u00C9chantillon d\u00E9j\u00E0 pr\u00E9lev\u00E9 ").repeated(10);
    QTest::newRow("Shift+Enter") << QStringLiteral("one") + shiftEnter + QStringLiteral("two") + shiftEnter
                                        + QStringLiteral("three words long ").repeated(8);
    QTest::newRow("Shift+Enter at the end") << QStringLiteral("last") + shiftEnter;
    QTest::newRow("empty lines") << "\n\nthird\n\n";
    QTest::newRow("carriage returns") << "one\r\ntwo\rthree";
    QTest::newRow("nothing") << "";
    QTest::newRow("four lines, one long")
        << QStringLiteral("short\n") + QStringLiteral("word ").repeated(40) + QStringLiteral("\n\nlast");
    QString longest;
    while (longest.size() < 800)
        longest += QStringLiteral("Gram-negative rod, oxidase negative, lactose fermenter; repeat sensitivity. ");
    longest.truncate(800);
    QTest::newRow("800 characters") << longest;
}

// The tool wraps the notes without a window; the lines must be those the
// window's own notes field shows, or the report of one and the other would
// break the notes differently.
void TestReport::notesWrapAsTheWindowsField()
{
    QFETCH(QString, notes);

    writeFixture(m_dir->path());
    makeForm(m_dir->path());
    auto *memo = control<QPlainTextEdit>("UserNotesMemo");
    QVERIFY(memo);
    QCOMPARE(memo->size(), QSize(notesfield::DesignWidth, notesfield::DesignHeight));
    {
        // The field at its design size without scroll bars, whatever the
        // length: the page's limits would refuse notes longer than its four
        // lines.
        const QSignalBlocker blocker(memo);
        memo->setPlainText(notes);
    }
    const QStringList shown = notesfield::displayedLines(memo, 1000);
    const QStringList paragraphs = notes.split(QLatin1Char('\n'));
    QCOMPARE(notesfield::wrap(paragraphs, 1000), shown);
    // The limit cuts the same lines.
    QCOMPARE(notesfield::wrap(paragraphs, notesfield::MaxLines), shown.mid(0, notesfield::MaxLines));
}

QTEST_MAIN(TestReport)
#include "tst_report.moc"
