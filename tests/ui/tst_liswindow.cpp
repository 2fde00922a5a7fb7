// Live sending from the window: the record commands' results reach a real
// MLLP listener (python3-hl7's asyncio server) the test starts, as final,
// corrected and withdrawn versions of one record, in order; a [LIS]
// section that cannot be used is named once and the work goes on.

#include "app/cvunit1.h"
#include "fixtures.h"
#include "mllplistener.h"
#include "scripteddialogs.h"

#include "engine/archive/archivewriter.h"
#include "engine/lis/lissender.h"
#include "ui/details/detailspage.h"
#include "ui/lis/liscontroller.h"

#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Answer = UserDialogs::Answer;
using Kind = ScriptedDialogs::Kind;

// Each test builds a fresh data folder with writeFixture and opens the main form on it. The key
// presses and the record commands then drive the form, while ScriptedDialogs answers each
// confirmation and collects every warning shown. The first two tests take the [LIS] text from a
// local MllpListener. In one the listener keeps running and gathers what arrives; in the other it
// is stopped first, so nothing answers on that port. The data-driven third test passes a broken
// section in place of the listener's. init and cleanup give every test its own folders and state
// location.
void writeFixture(const QString &dir, const QString &lisSection)
{
    DataSetSource six = fixtures::source(QStringLiteral("S6B"), 6);
    fixtures::addOrganism(&six, QStringLiteral("Gamma six"), {99, 99, 1, 1, 1, 1});
    fixtures::addOrganism(&six, QStringLiteral("Delta six"), {1, 1, 99, 99, 1, 1});
    // QVERIFY in this void helper only returns from writeFixture, so a failed write marks the test
    // failed but the calling test still goes on.
    QVERIFY(fixtures::writeDataFiles(dir, six));
    // The start-up system is the first one inside the second top-level entry.
    const QString ini = fixtures::captionsSection() + fixtures::plainSection(1, 1, QStringLiteral("&Other"))
                        + fixtures::plainSection(2, 1, QStringLiteral("&More"))
                        + fixtures::systemSection(3, 2, QStringLiteral("S6B"), QStringLiteral("S6B"), 6, 1,
                                                  QStringLiteral("Six"))
                        + lisSection;
    // The [LIS] text is appended after every other section unchanged, so the data rows' \r\n line
    // ends reach the file as they are.
    QVERIFY(fixtures::writeText(QDir(dir).filePath(QStringLiteral("crvle.ini")), ini.toUtf8()));
    // The data set's code for one organism, as an import with a snomed
    // column leaves it.
    QVERIFY(fixtures::writeText(QDir(dir).filePath(QStringLiteral("CodesS6B.cvw")), "112283007\tGamma six\n"));
}

} // namespace

class TestLisWindow : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_state = std::make_unique<QTemporaryDir>();
        // This is set before any form is built, so each test's form sees a state location that
        // starts empty.
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_state->path()));
        m_dir = std::make_unique<QTemporaryDir>();
        m_dialogs = std::make_unique<ScriptedDialogs>();
    }

    void cleanup()
    {
        // The form goes first, while the dialogs, the folder and the state variable it was built
        // on still exist; the state folder is removed only after the variable is unset.
        m_form.reset();
        m_dialogs.reset();
        m_dir.reset();
        qunsetenv("XDG_STATE_HOME");
        m_state.reset();
    }

    // Append, Replace, Delete: F, C and W arrive in order, one record's
    // versions; the organism goes with its code.
    void recordCommandsArriveAsVersions()
    {
        MllpListener listener;
        QString error;
        // On failure start fills error, and QVERIFY2 prints it.
        QVERIFY2(listener.start(&error), qPrintable(error));
        // section() gives the [LIS] text pointing at this listener, so it must be called after
        // start.
        writeFixture(m_dir->path(), listener.section());
        m_form = std::make_unique<TForm1>(m_dir->path());
        m_form->createSortForm();
        // No warning at start-up means the section was accepted.
        QCOMPARE(m_dialogs->texts(Kind::Warning), QStringList());
        QVERIFY(m_form->lisController()->sender()->enabled());

        // The same six presses are used in every test to fill the grid before Append.
        for (QChar key : QStringLiteral("++----"))
            m_form->TestsGridKeyPress(key, true);
        m_form->details()->setFromRecord(QStringLiteral("6/12/2026"), QStringLiteral("W-1"), QStringLiteral("Ng"),
                                         QStringLiteral("Urine"), QStringLiteral("Ward 7"), {});
        // Each command is given exactly one Yes just before it runs.
        m_dialogs->answers = {Answer::Yes};
        m_form->Append1Click();
        m_form->details()->setFromRecord(QStringLiteral("6/12/2026"), QStringLiteral("W-1"), QStringLiteral("Ng, Ann"),
                                         QStringLiteral("Urine"), QStringLiteral("Ward 7"), {});
        m_dialogs->answers = {Answer::Yes};
        m_form->Replace1Click();
        m_dialogs->answers = {Answer::Yes};
        m_form->Delete1Click();
        // The Delete leaves no results behind, yet its withdrawn version must still be sent.
        QCOMPARE(m_form->results().count(), 0);
        // This waits up to 20 s for the sender to deliver everything before the listener's list is
        // read.
        QVERIFY(m_form->lisController()->sender()->waitForDelivery(20000));

        const QList<QJsonObject> got = listener.received();
        QCOMPARE(got.size(), 3);
        const QStringList statuses{"F", "C", "W"};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(got[i].value(QStringLiteral("accession")).toString(), QStringLiteral("W-1"));
            QCOMPARE(got[i].value(QStringLiteral("statuses")).toArray().at(0).toString(), statuses[i]);
            // Every version carries the first one's identity, which shows they are versions of one
            // record.
            QCOMPARE(got[i].value(QStringLiteral("identity")).toString(), got[0].value(QStringLiteral("identity")).toString());
        }
        // Only the first message's organism is checked: the code comes from CodesS6B.cvw, with SCT
        // as its coding system.
        QCOMPARE(got[0].value(QStringLiteral("organism")).toArray(), QJsonArray({"112283007", "Gamma six", "SCT"}));
        QCOMPARE(m_dialogs->texts(Kind::Warning), QStringList());
    }

    // The LIS down: the commands go on at once, the status bar says the
    // messages wait.
    void listenerDownTheWorkGoesOn()
    {
        MllpListener listener;
        QString error;
        QVERIFY2(listener.start(&error), qPrintable(error));
        writeFixture(m_dir->path(), listener.section());
        // The port stays in crvle.ini, but nothing listens on it any more.
        listener.stop();
        m_form = std::make_unique<TForm1>(m_dir->path());
        m_form->createSortForm();
        for (QChar key : QStringLiteral("++----"))
            m_form->TestsGridKeyPress(key, true);
        m_dialogs->answers = {Answer::Yes};
        QElapsedTimer timer;
        timer.start();
        m_form->Append1Click();
        // Append must return within 1.5 s, so an unreachable LIS must not block the command.
        QVERIFY(timer.elapsed() < 1500);
        QCOMPARE(m_form->results().count(), 1);
        // This polls for up to 15 s while processing events, until the sender's failure reaches
        // the status bar.
        QTRY_VERIFY_WITH_TIMEOUT(m_form->resultsFilePanel()->text().contains(QStringLiteral("cannot be reached")), 15000);
        QVERIFY(m_form->resultsFilePanel()->toolTip().contains(QStringLiteral("LIS: ")));
        // The unsent message is kept, one for the one Append.
        QCOMPARE(m_form->lisController()->sender()->waitingCount(), 1);
    }

    void unusableSectionIsToldOnce_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("named");
        // Each row gives a bad [LIS] section and the key with its value that the warning must
        // name.
        QTest::newRow("port of letters") << "[LIS]\r\nProtocol=hl7-mllp\r\nHost=lis\r\nPort=abc\r\n" << "Port \"abc\"";
        QTest::newRow("unknown protocol") << "[LIS]\r\nProtocol=x12\r\nHost=lis\r\nPort=1\r\n" << "Protocol \"x12\"";
    }

    void unusableSectionIsToldOnce()
    {
        QFETCH(QString, section);
        QFETCH(QString, named);
        writeFixture(m_dir->path(), section);
        m_form = std::make_unique<TForm1>(m_dir->path());
        m_form->createSortForm();
        // The single warning must already have been shown while the form was being built.
        const QStringList warnings = m_dialogs->texts(Kind::Warning);
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].contains(QStringLiteral("crvle.ini: [LIS]: ")) && warnings[0].contains(named),
                 qPrintable(warnings[0]));
        // Cleared, so the check below sees only warnings raised by Append.
        m_dialogs->clear();
        for (QChar key : QStringLiteral("++----"))
            m_form->TestsGridKeyPress(key, true);
        m_dialogs->answers = {Answer::Yes};
        m_form->Append1Click();
        QCOMPARE(m_form->results().count(), 1);
        QCOMPARE(m_dialogs->texts(Kind::Warning), QStringList());
        // The sender stays disabled, and Append neither fails nor warns again.
        QVERIFY(!m_form->lisController()->sender()->enabled());
    }

private:
    std::unique_ptr<QTemporaryDir> m_state;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<TForm1> m_form;
};

// QTEST_MAIN creates the application and runs the slots; the moc include is needed because
// Q_OBJECT sits in a .cpp file.
QTEST_MAIN(TestLisWindow)
#include "tst_liswindow.moc"
