// Live sending to a real MLLP listener (python3-hl7's asyncio server)
// started by the test: versions in order, refusals kept, a lost
// connection or a listener down and back: nothing lost, nothing applied
// twice.

#include "mllplistener.h"

#include "engine/archive/archiveentry.h"
#include "engine/config/profilefile.h"
#include "engine/lis/lisoutbox.h"
#include "engine/lis/lissender.h"
#include "engine/lis/lissettings.h"
#include "engine/lis/mllpconnection.h"
#include "engine/results/resultsexport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace lis;

namespace {

// A 14-field record in which only the organism (field 2), the odds (field 3) and the accession
// (field 6) vary between tests; field 0, Q7R, matches the CodesQ7R.cvw file written in
// initTestCase.
QStringList fields(const QString &accession, const QString &organism, const QString &odds)
{
    return {QStringLiteral("Q7R"), QStringLiteral("60267307"), organism, odds, QStringLiteral("99.9%"),
            QStringLiteral("12/12/2026"), accession, QStringLiteral("Ng, Ann"), QStringLiteral("Urine"),
            QStringLiteral("Ward 5"), QString(), QString(), QString(), QString()};
}

archive::Entry entry(archive::Action action, const QStringList &record, const QStringList &previous = {})
{
    // The record and previous record are set after newEntry; a Replace or Delete passes the
    // version it supersedes as previous.
    archive::Entry made = archive::newEntry(action, QStringLiteral("/lab/crvle.cvr"));
    made.record = record;
    made.previousRecord = previous;
    return made;
}

SettingsRead settingsOf(const QString &text)
{
    // Reads the [LIS] settings from profile text as they would be read from the file, so each test
    // can build its section in place.
    return readSettings(ProfileFile::fromText(text));
}

} // namespace

class TestLisSender : public QObject
{
    Q_OBJECT

private:
    // Holds the codes file and every outbox, and is removed with the test object.
    QTemporaryDir m_dir;
    // One listener serves every test function, so messages from earlier tests stay in received();
    // tests use their own accession prefixes and filter by them.
    MllpListener m_listener;
    // Numbers the outbox files so each sender() starts with an empty outbox and sends nothing left
    // waiting by an earlier test.
    int m_outboxes = 0;

    std::unique_ptr<Sender> sender()
    {
        // Pre-incremented, so after a call m_outboxes names the file just made; refusalsAreKept
        // relies on this to reopen it.
        const QString outbox = m_dir.filePath(QStringLiteral("outbox%1.sqlite").arg(++m_outboxes));
        return std::make_unique<Sender>(settingsOf(m_listener.section()), m_dir.path(), outbox);
    }

    QList<QJsonObject> receivedFor(const QString &accession) const
    {
        QList<QJsonObject> found;
        for (const QJsonObject &message : m_listener.received()) {
            if (message.value(QStringLiteral("accession")).toString() == accession)
                found << message;
        }
        return found;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // A tab-separated code and organism name; versionsArriveInOrder expects Escherichia coli
        // to be sent as 112283007 with SCT.
        QFile codes(QDir(m_dir.path()).filePath(QStringLiteral("CodesQ7R.cvw")));
        QVERIFY(codes.open(QIODevice::WriteOnly));
        codes.write("112283007\tEscherichia coli\n");
        codes.close();
        QString error;
        // A failed start fails initTestCase, which skips every test function, and prints the
        // listener's error.
        QVERIFY2(m_listener.start(&error), qPrintable(error));
    }

    // Each test function starts with the listener accepting, whatever mode the one before left it
    // in.
    void init() { m_listener.setMode(QStringLiteral("accept")); }

    void settings_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("problem");
        // No section at all is no error, but it leaves sending off.
        QTest::newRow("none") << QString() << QString();
        QTest::newRow("sound") << "[LIS]\nProtocol=hl7-mllp\nHost=lis\nPort=2575\n" << QString();
        QTest::newRow("no protocol") << "[LIS]\nHost=lis\nPort=2575\n" << "Protocol is missing";
        QTest::newRow("other protocol") << "[LIS]\nProtocol=fhir\nHost=lis\nPort=2575\n" << "Protocol \"fhir\"";
        QTest::newRow("no host") << "[LIS]\nProtocol=hl7-mllp\nPort=2575\n" << "Host \"\"";
        QTest::newRow("host like an option") << "[LIS]\nProtocol=hl7-mllp\nHost=-x\nPort=2575\n" << "Host \"-x\"";
        // The expected text stops before the NUL, so only the part of the error before it is
        // compared.
        QTest::newRow("NUL in the host") << QStringLiteral("[LIS]\nProtocol=hl7-mllp\nHost=lis") + QChar(0)
                + ".other\nPort=2575\n" << "Host \"lis";
        // A no-break space as a spreadsheet or a copied address leaves it.
        QTest::newRow("no-break space in the host")
            << QStringLiteral("[LIS]\nProtocol=hl7-mllp\nHost=lis") + QChar(0xA0) + QStringLiteral("example\nPort=2575\n")
            << "is not a host name";
        QTest::newRow("no port") << "[LIS]\nProtocol=hl7-mllp\nHost=lis\n" << "Port \"\"";
        QTest::newRow("port of letters") << "[LIS]\nProtocol=hl7-mllp\nHost=lis\nPort=abc\n" << "Port \"abc\"";
        QTest::newRow("port too high") << "[LIS]\nProtocol=hl7-mllp\nHost=lis\nPort=70000\n" << "Port \"70000\"";
        QTest::newRow("answer time of zero") << "[LIS]\nProtocol=hl7-mllp\nHost=lis\nPort=1\nAnswerSeconds=0\n"
                                             << "AnswerSeconds \"0\"";
    }

    // A bad section is named, with the file, the section and the setting.
    void settings()
    {
        QFETCH(QString, section);
        QFETCH(QString, problem);
        const SettingsRead read = settingsOf(section);
        // ok() holds exactly when the row expects no problem; enabled also needs a non-empty
        // section.
        QCOMPARE(read.ok(), problem.isEmpty());
        QCOMPARE(read.settings.enabled, problem.isEmpty() && !section.isEmpty());
        if (!problem.isEmpty()) {
            // Every error starts with the file and the section and also contains the setting with
            // its value.
            QVERIFY2(read.error.startsWith(QStringLiteral("crvle.ini: [LIS]: ")), qPrintable(read.error));
            QVERIFY2(read.error.contains(problem), qPrintable(read.error));
        }
    }

    // Append, Replace, Delete: F, C and W arrive in that order, as versions
    // of one record (one identity, three control IDs), the organism coded.
    void versionsArriveInOrder()
    {
        const std::unique_ptr<Sender> lis = sender();
        QVERIFY(lis->enabled());
        const QStringList first = fields(QStringLiteral("V-1"), QStringLiteral("Escherichia coli"), QStringLiteral("1/3"));
        const QStringList second = fields(QStringLiteral("V-1"), QStringLiteral("Escherichia coli"), QStringLiteral("1/5"));
        QVERIFY(lis->send(entry(archive::Action::Append, first)));
        QVERIFY(lis->send(entry(archive::Action::Replace, second, first)));
        QVERIFY(lis->send(entry(archive::Action::Delete, second, second)));
        // A Save entry with no record must still be accepted; receivedFor(V-1) would not count a
        // message for it in any case.
        QVERIFY(lis->send(entry(archive::Action::Save, {})));
        QVERIFY(lis->waitForDelivery(20000));
        const QList<QJsonObject> got = receivedFor(QStringLiteral("V-1"));
        QCOMPARE(got.size(), 3);
        // Report status and observation status of each message, in send order.
        const QStringList reports{"F", "C", "C"};
        const QStringList observations{"F", "C", "W"};
        QSet<QString> controlIds;
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(got[i].value(QStringLiteral("report")).toString(), reports[i]);
            for (const QJsonValue &status : got[i].value(QStringLiteral("statuses")).toArray())
                QCOMPARE(status.toString(), observations[i]);
            // All three versions share the first one's identity but carry distinct control IDs,
            // which the set below counts.
            QCOMPARE(got[i].value(QStringLiteral("identity")).toString(), got[0].value(QStringLiteral("identity")).toString());
            QVERIFY(got[i].value(QStringLiteral("applied")).toBool());
            controlIds.insert(got[i].value(QStringLiteral("control_id")).toString());
        }
        QCOMPARE(controlIds.size(), 3);
        QCOMPARE(got[0].value(QStringLiteral("organism")).toArray(), QJsonArray({"112283007", "Escherichia coli", "SCT"}));
        // Nothing waits once the listener has applied all three.
        QCOMPARE(lis->waitingCount(), 0);
    }

    // AE and AR: the message is set aside, kept and told; the next goes.
    void refusalsAreKept()
    {
        const std::unique_ptr<Sender> lis = sender();
        // In error mode the listener answers AE, as the notice below shows.
        m_listener.setMode(QStringLiteral("error"));
        QVERIFY(lis->send(entry(archive::Action::Append, fields(QStringLiteral("R-1"), QStringLiteral("Proteus"), "1/2"))));
        QVERIFY(lis->waitForDelivery(20000));
        QVERIFY2(lis->takeNotice().contains(QStringLiteral("refused the message for accession R-1 (AE)")), "no notice");
        m_listener.setMode(QStringLiteral("accept"));
        QVERIFY(lis->send(entry(archive::Action::Append, fields(QStringLiteral("R-2"), QStringLiteral("Proteus"), "1/2"))));
        QVERIFY(lis->waitForDelivery(20000));
        QCOMPARE(receivedFor(QStringLiteral("R-2")).size(), 1);
        // The same file as the sender just made, since sender() left m_outboxes on it.
        Outbox outbox(m_dir.filePath(QStringLiteral("outbox%1.sqlite").arg(m_outboxes)));
        const std::optional<std::vector<Message>> kept = outbox.all(nullptr);
        QVERIFY(kept);
        // Only R-1 is kept: the accepted R-2 is gone from the outbox, while the refused message
        // stays with state Refused and the code it got.
        QCOMPARE(int(kept->size()), 1);
        QCOMPARE(kept->front().accession, QStringLiteral("R-1"));
        QCOMPARE(kept->front().state, MessageState::Refused);
        QCOMPARE(kept->front().answer, QStringLiteral("AE"));
    }

    void unanswered_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("problem");
        QTest::newRow("connection closed mid-message") << QStringLiteral("close") << "closed the connection";
        QTest::newRow("no answer") << QStringLiteral("silent") << "no answer in time";
        QTest::newRow("answer not HL7") << QStringLiteral("garbled") << "does not begin with MSH";
        // The listener sends an answer with no end, and the sender gives up past 1048576 bytes, as
        // its problem text says.
        QTest::newRow("answer without end") << QStringLiteral("endless") << "longer than 1048576 bytes";
    }

    // The listener takes a message but no answer the program understands
    // comes: it says why, waits, goes again with the same MSH-10, and the
    // listener applies it once.
    void unanswered()
    {
        QFETCH(QString, mode);
        QFETCH(QString, problem);
        // One accession per row keeps the rows apart on the shared listener.
        const QString accession = QStringLiteral("U-") + mode;
        const std::unique_ptr<Sender> lis = sender();
        m_listener.setMode(mode);
        QVERIFY(lis->send(entry(archive::Action::Append, fields(accession, QStringLiteral("Proteus"), "1/2"))));
        // Three seconds are not enough: the message stays waiting and problem() says why.
        QVERIFY(!lis->waitForDelivery(3000));
        QCOMPARE(lis->waitingCount(), 1);
        QVERIFY2(lis->problem().contains(problem), qPrintable(lis->problem()));
        m_listener.setMode(QStringLiteral("accept"));
        QVERIFY(lis->waitForDelivery(20000));
        const QList<QJsonObject> got = receivedFor(accession);
        // At least the unanswered try and the accepted one after it.
        QVERIFY(got.size() >= 2);
        int applied = 0;
        for (const QJsonObject &message : got) {
            // Every try reuses the first try's control ID (MSH-10), and the listener reports only
            // one of them as applied.
            QCOMPARE(message.value(QStringLiteral("control_id")).toString(), got[0].value(QStringLiteral("control_id")).toString());
            applied += message.value(QStringLiteral("applied")).toBool() ? 1 : 0;
        }
        QCOMPARE(applied, 1);
    }

    // An answer naming no control ID, framed without the CR after FS: the
    // message it answers is done, and the next goes.
    void plainAnswersAreUnderstood()
    {
        const std::unique_ptr<Sender> lis = sender();
        // In bare mode, answers name no control ID and end without the CR after FS; P-2 arriving
        // once shows that P-1 was taken as answered.
        m_listener.setMode(QStringLiteral("bare"));
        for (const char *accession : {"P-1", "P-2"})
            QVERIFY(lis->send(entry(archive::Action::Append, fields(QString::fromLatin1(accession), QStringLiteral("Proteus"), "1/2"))));
        QVERIFY(lis->waitForDelivery(20000));
        QCOMPARE(receivedFor(QStringLiteral("P-1")).size(), 1);
        QCOMPARE(receivedFor(QStringLiteral("P-2")).size(), 1);
    }

    // The listener down: messages wait on disk, the user is told once; back
    // up, they all go in order, and the user is told they have.
    void listenerDownAndBackUp()
    {
        const std::unique_ptr<Sender> lis = sender();
        // With the listener stopped, every send still succeeds: the messages are stored and wait.
        m_listener.stop();
        for (const char *accession : {"D-1", "D-2", "D-3"})
            QVERIFY(lis->send(entry(archive::Action::Append, fields(QString::fromLatin1(accession), QStringLiteral("Proteus"), "1/2"))));
        QVERIFY(!lis->waitForDelivery(3000));
        QCOMPARE(lis->waitingCount(), 3);
        // This takeNotice returns the notice for the outage; the later call returns the one for
        // delivery.
        QVERIFY2(lis->takeNotice().contains(QStringLiteral("cannot be reached")), "no notice");
        QString error;
        QVERIFY2(m_listener.start(&error), qPrintable(error));
        QVERIFY(lis->waitForDelivery(20000));
        QStringList order;
        for (const QJsonObject &message : m_listener.received()) {
            if (message.value(QStringLiteral("accession")).toString().startsWith(QLatin1String("D-")))
                order << message.value(QStringLiteral("accession")).toString();
        }
        // The order in which the listener received them must match the send order, not just the
        // count.
        QCOMPARE(order, (QStringList{"D-1", "D-2", "D-3"}));
        QVERIFY(lis->takeNotice().contains(QStringLiteral("has taken every message")));
    }

    // Two programs of one user, one outbox: each message goes once, in
    // order; when the one sending ends, the other takes over.
    void twoProgramsOneOutbox()
    {
        const QString outbox = m_dir.filePath(QStringLiteral("shared.sqlite"));
        auto first = std::make_unique<Sender>(settingsOf(m_listener.section()), m_dir.path(), outbox);
        // Both senders share one outbox file, as two programs of one user would.
        Sender second(settingsOf(m_listener.section()), m_dir.path(), outbox);
        for (int i = 0; i < 6; ++i) {
            // Even numbers go through first and odd numbers through second, so the outbox
            // interleaves the two programs' messages.
            Sender &program = i % 2 ? second : *first;
            QVERIFY(program.send(entry(archive::Action::Append, fields(QStringLiteral("T-%1").arg(i), QStringLiteral("Proteus"), "1/2"))));
        }
        // Whichever holds the lock sends; the other's messages wait for it.
        QTRY_COMPARE_WITH_TIMEOUT(first->waitingCount(), 0, 20000);
        // Destroying first ends its sending, so second must send T-6 itself.
        first.reset();
        QVERIFY(second.send(entry(archive::Action::Append, fields(QStringLiteral("T-6"), QStringLiteral("Proteus"), "1/2"))));
        QTRY_COMPARE_WITH_TIMEOUT(second.waitingCount(), 0, 20000);
        QStringList order;
        for (const QJsonObject &message : m_listener.received()) {
            if (message.value(QStringLiteral("accession")).toString().startsWith(QLatin1String("T-")))
                order << message.value(QStringLiteral("accession")).toString();
        }
        // T-0 to T-6, each once, in send order, whichever program queued them.
        QCOMPARE(order, (QStringList{"T-0", "T-1", "T-2", "T-3", "T-4", "T-5", "T-6"}));
    }

    // A program that ends with messages waiting sends them at its next start.
    void waitingMessagesOutliveTheProgram()
    {
        const QString outbox = m_dir.filePath(QStringLiteral("lasting.sqlite"));
        m_listener.stop();
        {
            // The sender is destroyed at the end of this scope with L-1 undelivered, because the
            // listener is down.
            Sender lis(settingsOf(m_listener.section()), m_dir.path(), outbox);
            QVERIFY(lis.send(entry(archive::Action::Append, fields(QStringLiteral("L-1"), QStringLiteral("Proteus"), "1/2"))));
        }
        QString error;
        QVERIFY2(m_listener.start(&error), qPrintable(error));
        // A new sender on the same outbox file finds L-1 and sends it.
        Sender lis(settingsOf(m_listener.section()), m_dir.path(), outbox);
        QVERIFY(lis.waitForDelivery(20000));
        QCOMPARE(receivedFor(QStringLiteral("L-1")).size(), 1);
    }

    void acknowledgements_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("controlId");
        QTest::addColumn<QString>("text"); // or, for an answer not understood, what the error says
        // MSA-1 gives the code, MSA-2 the control ID and MSA-3 the text; a missing MSA-3 gives an
        // empty text.
        QTest::newRow("accepted") << QByteArray("MSH|^~\\&|L|F|C|L|20260101||ACK^R01^ACK|9|P|2.5.1\rMSA|AA|ABC\r")
                                  << "AA" << "ABC" << "";
        QTest::newRow("error with text") << QByteArray("MSH|^~\\&|L|F|C|L|20260101||ACK|9|P|2.5.1\rMSA|AE|ABC|unknown patient\r")
                                         << "AE" << "ABC" << "unknown patient";
        // The field separator is the character after MSH, here #; segments end at LF as well as
        // CR, and with no MSA-3 the text comes from ERR-8.
        QTest::newRow("other separator") << QByteArray("MSH#^~\\&#L\nMSA#AR#X1\nERR########bad field\n") << "AR" << "X1" << "bad field";
        // When both are present, MSA-3 wins over ERR-8, even when ERR comes first.
        QTest::newRow("text of MSA before ERR") << QByteArray("MSH|^~\\&|L\rERR||||||||from ERR\rMSA|CE|X1|from MSA\r")
                                                << "CE" << "X1" << "from MSA";
        // The F, S, T, R and E escapes become the separators and the escape character, X41 becomes
        // A, and H is kept as written.
        QTest::newRow("escapes read") << QByteArray("MSH|^~\\&|L\rMSA|AE|X\\F\\1|field 3\\S\\1 \\T\\ \\R\\ \\E\\ \\X41\\ \\H\\bold\r")
                                      << "AE" << "X|1" << "field 3^1 & ~ \\ A \\H\\bold";
        // MSH-2 here declares @#!$, so ! is the escape character: !F! is |, !S! is @, !E! is !,
        // and backslash sequences are plain text.
        QTest::newRow("declared escapes") << QByteArray("MSH|@#!$|L\rMSA|AE|X|a!F!b!S!c!E!d\\F\\\r")
                                          << "AE" << "X" << "a|b@c!d\\F\\";
        // Escape and control characters, whether raw or written as X07, come out as blanks; the
        // expected text shows the one at the start dropped and the run after gone folded into one
        // space.
        QTest::newRow("terminal codes and controls as blanks")
            << QByteArray("MSH|^~\\&|L\rMSA|AR|X|\x1b[2J\x1b]0;owned\x07gone\x01\\X07\\ away\r")
            << "AR" << "X" << "[2J ]0;owned gone away";
        // 400 characters are cut to 299 plus an ellipsis, 300 in all.
        QTest::newRow("long text cut") << QByteArray("MSH|^~\\&|L\rMSA|AE|X|") + QByteArray(400, 'w') + '\r'
                                       << "AE" << "X" << QString(299, QLatin1Char('w')) + QChar(0x2026);
        QTest::newRow("not HL7") << QByteArray("HTTP/1.1 400 Bad Request") << "" << "" << "does not begin with MSH";
        QTest::newRow("empty") << QByteArray() << "" << "" << "does not begin with MSH";
        QTest::newRow("no separator") << QByteArray("MSH") << "" << "" << "names no field separator";
        // A letter after MSH is not taken as a field separator.
        QTest::newRow("letter as separator") << QByteArray("MSHAMSAAAA") << "" << "" << "names no field separator";
        QTest::newRow("no MSA") << QByteArray("MSH|^~\\&|L\r") << "" << "" << "holds no MSA segment";
        QTest::newRow("two MSA") << QByteArray("MSH|^~\\&|L\rMSA|AA|X\rMSA|AR|X\r") << "" << "" << "holds 2 MSA segments";
        // MSA-1 must be one of a fixed set of codes, and OK is not in it.
        QTest::newRow("unknown code") << QByteArray("MSH|^~\\&|L\rMSA|OK|X\r") << "" << "" << "MSA-1 \"OK\" is none of";
    }

    // An answer is understood, its text as it may be shown, or refused with
    // a reason.
    void acknowledgements()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, code);
        QFETCH(QString, controlId);
        QFETCH(QString, text);
        QString error;
        // On failure ack is empty and error is set; the text column then holds a fragment of that
        // error.
        const std::optional<Acknowledgement> ack = readAcknowledgement(message, &error);
        QCOMPARE(ack.has_value(), !code.isEmpty());
        if (ack) {
            QCOMPARE(ack->code, code);
            QCOMPARE(ack->controlId, controlId);
            QCOMPARE(ack->text, text);
        } else {
            QVERIFY2(error.contains(text), qPrintable(error));
        }
    }

    void frames_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<QByteArray>>("frames");
        QTest::addColumn<QByteArray>("left");
        // 0x0B opens an MLLP frame and 0x1C closes it; the CR after 0x1C is optional.
        QTest::newRow("one") << QByteArray("\x0b" "A\x1c\r") << QList<QByteArray>{"A"} << QByteArray();
        QTest::newRow("without CR, two") << QByteArray("\x0b" "A\x1c\x0b" "B\x1c") << QList<QByteArray>{"A", "B"} << QByteArray();
        // Bytes before a 0x0B are dropped, as is a stray 0x1C with no open frame; an unfinished
        // frame is kept until more bytes come.
        QTest::newRow("noise around") << QByteArray("x\r\x0b" "A\x1cyz\x1c\x0b" "B") << QList<QByteArray>{"A"} << QByteArray("\x0b" "B");
        // A second 0x0B before any 0x1C drops the frame begun, AB, and starts C.
        QTest::newRow("cut short, begun again") << QByteArray("\x0b" "AB\x0b" "C\x1c") << QList<QByteArray>{"C"} << QByteArray();
        QTest::newRow("empty frame") << QByteArray("\x0b\x1c\r") << QList<QByteArray>{""} << QByteArray();
        // With no 0x0B, every byte is dropped, leaving nothing.
        QTest::newRow("nothing begun") << QByteArray("\r\nabc") << QList<QByteArray>{} << QByteArray();
    }

    // Frames taken from what came, the rest kept to the last frame begun.
    void frames()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<QByteArray>, frames);
        QFETCH(QByteArray, left);
        QList<QByteArray> taken;
        // takeFrame removes each whole frame from bytes and returns it, and returns nothing once
        // no whole frame is left.
        while (const std::optional<QByteArray> frame = MllpConnection::takeFrame(&bytes))
            taken << *frame;
        QCOMPARE(taken, frames);
        QCOMPARE(bytes, left);
    }
};

QTEST_GUILESS_MAIN(TestLisSender)
#include "tst_lissender.moc"
