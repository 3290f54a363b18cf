// One send as every front end makes it: the log line, the request, the
// record in "SendteSMS.txt" and the outcome record, without a window.
#include "logs/Logs.h"
#include "messages/Sending.h"
#include "platform/IniFile.h"
#include "support/RecordingAccount.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDir.h"
#include <QSignalSpy>
#include <QtTest>
#include <stdexcept>

// Each test works on its own TRig: it sends through the rig's TSender where a send is needed, then
// plays the service by calling RequestDone on the recording account. An answer finds its send by
// the id that Send returned, so the tests keep that id. The sender's log and status callbacks lead
// to THost, which collects what they write, and QSignalSpy collects the signals. A spy holds
// signal arguments as QVariant, and reading a TSendResult back out of one relies on this
// declaration.
Q_DECLARE_METATYPE(TSendResult)

namespace {
// One fixed moment is both the sender's clock and the input to SentStamp in the expected texts, so
// stamps compare exactly.
const QDateTime Noon(QDate(2026, 12, 17), QTime(12, 0, 5));

class THost : public TPageHost {
public:
    void ShowStatus(const AnsiString& Text, int, int, bool Log) override
    {
        // Stored before the log is tried, so the text stays in Status even when WriteLog throws.
        Status.append(Text);
        if (Log) WriteLog(Text); // as the window does
    }
    void WriteLog(const AnsiString& Text) override
    {
        // Throws before the append, so Lines holds only what was really written. The last test
        // expects this same text in RecordError.
        if (LogFull) throw std::runtime_error("Kan ikke skrive til Log.txt");
        Lines.append(Text);
    }
    TPrompter& Prompter() override { return Boxes; }
    QDateTime Now() const override { return Noon; }
    int ExecDialog(QDialog&) override { return 0; }
    QWidget* DialogParent() override { return nullptr; }
    QList<AnsiString> Status, Lines;
    TScriptedPrompter Boxes;
    bool LogFull = false; // the activity log cannot be written
};

// The order of the members matters: each is built from those above it, Settings from Dir,
// Recording from Settings and Host, Sender from Recording's account, and they are destroyed in
// reverse. The callbacks capture this, so a rig must stay where it was built.
struct TRig {
    TTestDir Dir;
    TIniFile Settings { Dir.File("PelkoVivozav.ini") };
    THost Host;
    TRecordingAccount Recording { Settings, Host };
    TSender Sender { Recording.Account(), [this](const AnsiString& T) { Host.WriteLog(T); },
                     [this](const AnsiString& T, int C, int S, bool L) { Host.ShowStatus(T, C, S, L); },
                     Dir.File("SendteSMS.txt"), [] { return Noon; } };
    // One bare number and one with a name, because the log line quotes only the second; the text
    // has a line break, to show that the record keeps it.
    TSendInput Input()
    {
        TSendInput In;
        In.FromNumber = "12345678";
        In.Text = "Hej\r\nder";
        In.Entries = {"87654321", "22334455 > Anna Berg"};
        return In;
    }
};
}

class TestSending : public QObject {
    Q_OBJECT
private slots:
    void SendWritesLogRequestAndRecord()
    {
        TRig R;
        QSignalSpy Recorded(&R.Sender, &TSender::Recorded);
        const TSender::TStarted S = R.Sender.Send(R.Input());
        QVERIFY(S.RecordError.isEmpty());
        QCOMPARE(R.Host.Lines.value(0), AnsiString("Sender SMS til 87654321-\"22334455 > Anna Berg\""));
        QCOMPARE(R.Recording.Requests().size(), 1);
        QCOMPARE(R.Recording.Requests().first().Kind, rkSendMessage);
        QCOMPARE(R.Recording.Requests().first().Id, S.Id);
        // Read before any answer has come: the record is written by Send itself, and the send
        // counts as pending until its answer.
        QCOMPARE(R.Dir.Read("SendteSMS.txt"),
                 SentRecord(SentStamp(Noon), "12345678", R.Input().Entries, "Hej\r\nder") + "\r\n");
        QCOMPARE(Recorded.size(), 1);
        QCOMPARE(R.Sender.Pending(), 1);
    }

    // Each ending: what the log gets, what "SendteSMS.txt" gets below the
    // record, and what the front end hears.
    void Endings_data()
    {
        // True for the rows whose answer is a bare word such as ERR instead of XML; there the
        // result must hand the word back in Sentinel.
        QTest::addColumn<bool>("Transport");
        QTest::addColumn<QByteArray>("Answer");
        QTest::addColumn<bool>("Left");
        QTest::addColumn<int>("Kind");
        QTest::addColumn<QByteArray>("LastLogLine");
        QTest::addColumn<QByteArray>("OutcomeLine");
        QTest::newRow("accepted") << false << QByteArray("<SendMessageResult><ResultCode>0</ResultCode></SendMessageResult>")
                                  << true << int(TSendResult::TKind::Accepted) << QByteArray("SMS afsendt") << QByteArray();
        // The escaped space must be decoded on the way: "Ingen&#32;saldo" is looked for in the
        // file as "Ingen saldo".
        QTest::newRow("refused") << false
                                 << QByteArray("<SendMessageResult><ResultCode>7</ResultCode><ErrorString>Ingen&#32;saldo</ErrorString></SendMessageResult>")
                                 << true << int(TSendResult::TKind::Refused) << QByteArray("SMS afsendelse fejlede")
                                 << QByteArray("IKKE SENDT");
        // With ERR, Left decides the wording: false means the request never went, so it is surely
        // not sent; true leaves it in doubt.
        QTest::newRow("never left") << true << QByteArray("ERR") << false << int(TSendResult::TKind::Failed)
                                    << QByteArray("FEJL: ERR") << QByteArray("IKKE SENDT");
        QTest::newRow("no answer") << true << QByteArray("ERR") << true << int(TSendResult::TKind::Failed)
                                   << QByteArray("FEJL: ERR") << QByteArray("MÅSKE IKKE SENDT");
        // Left is false here too, yet the outcome is the doubtful one: for ERR2 the flag does not
        // make it certain.
        QTest::newRow("bad answer") << true << QByteArray("ERR2") << false << int(TSendResult::TKind::Failed)
                                    << QByteArray("FEJL: ERR2") << QByteArray("MÅSKE IKKE SENDT");
    }
    void Endings()
    {
        QFETCH(bool, Transport);
        QFETCH(QByteArray, Answer);
        QFETCH(bool, Left);
        QFETCH(int, Kind);
        QFETCH(QByteArray, LastLogLine);
        QFETCH(QByteArray, OutcomeLine);
        TRig R;
        QSignalSpy Finished(&R.Sender, &TSender::Finished);
        const TRequestId Id = R.Sender.Send(R.Input()).Id;
        // Taken after the send, so that cutting this length off the later contents leaves only
        // what the answer added.
        const QByteArray Before = R.Dir.Read("SendteSMS.txt");
        R.Recording.Account().RequestDone(Answer, "<answer/>", rkSendMessage, Id, Left);
        QCOMPARE(Finished.size(), 1);
        QCOMPARE(Finished.first().at(0).value<TRequestId>(), Id);
        const TSendResult Result = Finished.first().at(1).value<TSendResult>();
        QCOMPARE(int(Result.Kind), Kind);
        QCOMPARE(R.Host.Lines.last(), AnsiString(LastLogLine));
        const QByteArray After = R.Dir.Read("SendteSMS.txt");
        const QByteArray Added = After.mid(Before.size());
        if (OutcomeLine.isEmpty()) {
            QCOMPARE(Added, QByteArray());
        } else {
            // The expected text is UTF-8 in this source, where Å takes two bytes, so it is
            // converted to the file's encoding before the bytes are compared.
            const QByteArray Line = QStringToAnsi(QString::fromUtf8(OutcomeLine));
            // The leading line break matters: "IKKE SENDT" is also the end of "MÅSKE IKKE SENDT",
            // and without it the doubtful line would pass for the certain one.
            QVERIFY2(Added.contains("\r\n" + Line + " "), Added.constData());
            QVERIFY(Added.contains(SentStamp(Noon).trimmed())); // names the send it concerns
        }
        if (Transport) QCOMPARE(Result.Sentinel, AnsiString(Answer));
        if (Kind == int(TSendResult::TKind::Refused)) QVERIFY(Added.contains("Ingen saldo"));
        QCOMPARE(R.Sender.Pending(), 0);
        // The answer is heard once: a late second one changes nothing.
        R.Recording.Account().RequestDone(Answer, "<answer/>", rkSendMessage, Id, Left);
        QCOMPARE(Finished.size(), 1);
        QCOMPARE(R.Dir.Read("SendteSMS.txt"), After);
    }

    void ScheduledGoesAsScheduleMessage()
    {
        TRig R;
        TSendInput In = R.Input();
        In.Scheduled = true;
        In.Date = QDate(2026, 12, 24);
        In.Time = QTime(9, 0);
        R.Sender.Send(In);
        QCOMPARE(R.Recording.Requests().first().Kind, rkScheduleMessage);
        QVERIFY(R.Recording.Requests().first().Request.contains("2026-12-24T09:00:00"));
    }

    // Answers to requests the sender did not make (another page's, or a
    // send it never saw) are not its to record.
    void OthersAnswersIgnored()
    {
        TRig R;
        QSignalSpy Finished(&R.Sender, &TSender::Finished);
        // A send's kind with an id that was never given out, then another kind altogether: neither
        // may raise Finished or create the file.
        R.Recording.Account().RequestDone("ERR", "", rkSendMessage, 4711, true);
        R.Recording.Account().RequestDone("<x/>", "", rkBalance, 0, true);
        QCOMPARE(Finished.size(), 0);
        QVERIFY(!R.Dir.Exists("SendteSMS.txt"));
    }

    void UnwritableRecordStillSendsAndTells()
    {
        // Root is not held back by permission bits, so the write would succeed and there would be
        // no error to see.
        if (RunningAsRoot()) QSKIP("root writes anywhere");
        TRig R;
        // The file has to exist before it can be made read-only.
        R.Dir.Write("SendteSMS.txt", "");
        QFile::setPermissions(R.Dir.File("SendteSMS.txt"), QFile::ReadOwner);
        QSignalSpy Finished(&R.Sender, &TSender::Finished);
        const TSender::TStarted S = R.Sender.Send(R.Input());
        QVERIFY(S.RecordError.contains("SendteSMS.txt"));
        QCOMPARE(R.Recording.Requests().size(), 1); // the request went
        R.Recording.Account().RequestDone("ERR", "", rkSendMessage, S.Id, true);
        QCOMPARE(Finished.size(), 1); // and its answer is told, with nothing to qualify
        // The file is still read-only, and ERR with Left true otherwise adds a line below the
        // record; with no record there, the result reports no error.
        QVERIFY(Finished.first().at(1).value<TSendResult>().RecordError.isEmpty());
    }

    // An answer whose log line cannot be written is told all the same, as
    // it ended, with the log's error: quiet or not.
    void UnwritableLogLineOfTheAnswerStillTells_data()
    {
        QTest::addColumn<bool>("Quiet");
        QTest::newRow("with the status line") << false;
        QTest::newRow("quiet") << true;
    }
    void UnwritableLogLineOfTheAnswerStillTells()
    {
        QFETCH(bool, Quiet);
        TRig R;
        QSignalSpy Finished(&R.Sender, &TSender::Finished);
        const TSender::TStarted S = R.Sender.Send(R.Input(), Quiet);
        // Quiet drops the status text of the send.
        QCOMPARE(R.Host.Status, Quiet ? QList<AnsiString>{} : QList<AnsiString>{"Sender SMS"});
        // Set only after Send, whose own log line goes through the same WriteLog and would throw
        // first.
        R.Host.LogFull = true;
        R.Recording.Account().RequestDone("<ResultCode>0</ResultCode><ErrorString />", "", rkSendMessage, S.Id);
        QCOMPARE(Finished.size(), 1);
        const TSendResult Result = Finished.first().at(1).value<TSendResult>();
        // The failed log line does not alter the ending: it stays Accepted, the exception's text
        // travels in RecordError, and the send is no longer pending.
        QCOMPARE(Result.Kind, TSendResult::TKind::Accepted);
        QCOMPARE(Result.RecordError, QString("Kan ikke skrive til Log.txt"));
        QCOMPARE(R.Sender.Pending(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSending)
#include "tst_Sending.moc"
