// Sending from the real window (offscreen) to the local operator stand-in
// over TLS: the bytes on the wire, the logs, the outcome and the quick poll.
#include "support/MainWindow.h"
#include "desktop/DesktopIntegration.h"
#include "platform/AnsiText.h"
#include "platform/Failure.h"
#include "service/SOAPThread.h"
#include "service/SoapTransport.h"
#include "settings/Settings.h"
#include "service/Templates.h"
#include "support/DeadEndpoint.h"
#include "support/FakeOperator.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDir.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {
const QDateTime Now(QDate(2026, 12, 15), QTime(10, 0, 0));

QByteArray Body(const QByteArray& Request)
{
    const qsizetype At = Request.indexOf("\r\n\r\n");
    return At < 0 ? QByteArray() : Request.mid(At + 4);
}

// Bodies of the recorded requests for one operation.
QList<QByteArray> Bodies(const TFakeOperator& Op, const QByteArray& Operation)
{
    QList<QByteArray> R;
    for (const QByteArray& Q : Op.Requests())
        if (Body(Q).contains("<" + Operation + " ")) R << Body(Q);
    return R;
}

QStringList LogTexts(const TTestDir& Dir)
{
    QStringList Texts;
    for (const QByteArray& Line : Dir.Read("Log.txt").split('\n'))
        if (Line.size() > 21) Texts << QString::fromLatin1(Line.mid(21).chopped(1));
    return Texts;
}

const QByteArray Ns = "http://sms.pelko.example/";

// The record of the message Ready types, as "SendteSMS.txt" gets it before
// any answer.
const QByteArray Record = "15-12-2026 10:00:00 \r\nFra nummer: 20202020\r\n"
                          "Sendt til: \"12 34-56 78\"-\" \"\"+46 70 123 45 67\"\"\"-"
                          "\"+45 11 22 33 44 > Hans Petersen\"-\"87654321 > Poul Andersen\"\r\n"
                          "Hej \xE6\xF8\xE5\r\n<&> i morgen\r\n----------\r\n";

QString U(const char* Utf8) { return QString::fromUtf8(Utf8); }

// One request through a worker of its own, waited for.
struct TWorkerEnd {
    QByteArray Result;
    bool RequestLeft = false;
};
TWorkerEnd RunWorker(const TEndpoint& E, const QByteArray& Body, const QByteArray& Tag)
{
    TSOAPThread Worker(E, Body, Tag, rkLogin);
    Worker.start();
    if (!Worker.wait(QDeadlineTimer(120000))) return {"still running", false};
    return {Worker.Result(), Worker.RequestLeft()};
}
}

class TstSend : public QObject {
    Q_OBJECT

    // A logged-on window with the group "Familie" ticked and two typed
    // numbers, and the message typed in.
    std::unique_ptr<TMainForm> Ready(const TTestDir& Dir, TScriptedPrompter& P, TFakeOperator& Op)
    {
        Dir.Write("PelkoVivozav.ini", "[System]\r\nKlient version=" + QByteArray(ClientVersion) + "\r\nMobilnummer=" + QByteArray(TFakeOperator::Mobile)
                                          + "\r\nAdgangskode=" + TFakeOperator::PasswordMd5() + "\r\n");
        Dir.Write("Personer.txt", "Nummer;Fornavn;Efternavn;Gruppe\r\n"
                                  "87654321;Poul;Andersen;Familie\r\n"
                                  "+45 11 22 33 44;Hans;Petersen;Familie\r\n");
        auto F = ShownWindow(Dir, P, Op.Endpoint(), Now);
        F->ApplicationEventsActivate();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(F->Account().LogonState() == lsLoggedOn && F->Account().DomesticPrice() > 0, 60000); }();
        F->AddressBook().ToggleNodeCheck(F->AddressBook().FindGroup("Familie"));
        Controls(F).Composer.EditEkstraNumre->setFocus();
        QTest::keyClicks(Controls(F).Composer.EditEkstraNumre, "12 34-56 78, \"+46 70 123 45 67\"");
        Controls(F).Composer.MemoBeskedTekst->setFocus();
        QTest::keyClicks(Controls(F).Composer.MemoBeskedTekst, QString::fromUtf8("Hej æøå"));
        QTest::keyClick(Controls(F).Composer.MemoBeskedTekst, Qt::Key_Return);
        QTest::keyClicks(Controls(F).Composer.MemoBeskedTekst, "<&> i morgen");
        return F;
    }

    const QByteArray SmsTo = "<smsTo><string>12345678</string><string>+46701234567</string>"
                             "<string>+4511223344</string><string>87654321</string></smsTo>";
    const QByteArray Contents = "<smscontents>Hej \xC3\xA6\xC3\xB8\xC3\xA5\r\n&lt;&amp;&gt; i morgen</smscontents>";

private slots:
    void SendAtOnce()
    {
        TFakeOperator Op;
        QVERIFY2(Op.Started(), qPrintable(Op.Error()));
        TTestDir Dir;
        TScriptedPrompter P;
        auto F = Ready(Dir, P, Op);
        QVERIFY(Controls(F).Composer.BtnSendSMS->isEnabled());
        QCOMPARE(Controls(F).Composer.LabelxBeskeder->text(), QString("4 beskeder"));
        Op.Control(R"({"clear_requests": true})");

        QTest::mouseClick(Controls(F).Composer.BtnSendSMS, Qt::LeftButton);
        // Before any answer: logged, recorded, cleared.
        QCOMPARE(F->StatusText(), QString("Klar - Sender SMS"));
        QCOMPARE(Controls(F).Composer.MemoBeskedTekst->toPlainText(), QString());
        QCOMPARE(Controls(F).Composer.LabelxTegn->text(), QString("0 tegn"));
        QVERIFY(!Controls(F).Composer.BtnSendSMS->isEnabled());
        QCOMPARE(F->AddressBook().RecipientEntries().size(), 4); // recipients stay for the next message
        QCOMPARE(Dir.Read("SendteSMS.txt"), Record);

        QTRY_VERIFY_WITH_TIMEOUT(LogTexts(Dir).contains("SMS afsendt"), 60000);
        const QList<QByteArray> Sent = Bodies(Op, "SendMessage");
        QCOMPARE(Sent.size(), 1);
        QCOMPARE(Sent.first(),
                 SoapEnvelope("<SendMessage xmlns=\"" + Ns + "\"><cellphone>20202020</cellphone><password>"
                              + TFakeOperator::PasswordMd5() + "</password>" + SmsTo + Contents
                              + "<fromNumber>20202020</fromNumber></SendMessage>"));
        QVERIFY(LogTexts(Dir).contains("Sender SMS til \"12 34-56 78\"-\" \"\"+46 70 123 45 67\"\"\"-"
                                       "\"+45 11 22 33 44 > Hans Petersen\"-\"87654321 > Poul Andersen\""));
        QCOMPARE(F->StatusText(), QString("Klar - SMS afsendt"));
        QVERIFY(P.Shown.isEmpty());

        // The quick poll: ten seconds, then a balance request.
        QCOMPARE(F->Account().QuickPollsLeft(), 3);
        QCOMPARE(F->Account().BalanceTimer().Interval(), 10000);
        QVERIFY(F->Account().BalanceTimer().Pending());
        F->Account().TimerCheckSaldoTimer();
        QTRY_COMPARE_WITH_TIMEOUT(Bodies(Op, "GetBalance").size(), 1, 60000);
    }

    void ScheduleForLater()
    {
        TFakeOperator Op;
        QVERIFY2(Op.Started(), qPrintable(Op.Error()));
        TTestDir Dir;
        TScriptedPrompter P;
        auto F = Ready(Dir, P, Op);
        QTest::mouseClick(Controls(F).Composer.CheckSendSenere, Qt::LeftButton);
        // The date of one picker and the time of day of the other.
        Controls(F).Composer.SenereDate->setDateTime(QDateTime(QDate(2027, 1, 2), QTime(23, 59, 59)));
        Controls(F).Composer.SenereTime->setDateTime(QDateTime(QDate(2026, 5, 5), QTime(7, 5, 9)));
        F->Composer().BtnSendSMSClick();
        QTRY_VERIFY_WITH_TIMEOUT(LogTexts(Dir).contains("SMS afsendt"), 60000);
        const QList<QByteArray> Sent = Bodies(Op, "ScheduleMessage");
        QCOMPARE(Sent.size(), 1);
        QCOMPARE(Sent.first(),
                 SoapEnvelope("<ScheduleMessage xmlns=\"" + Ns + "\"><cellphone>20202020</cellphone><password>"
                              + TFakeOperator::PasswordMd5() + "</password>" + SmsTo + Contents
                              + "<fromNumber>20202020</fromNumber><sendDate>2027-01-02T07:05:09</sendDate>"
                                "</ScheduleMessage>"));
        QVERIFY(Controls(F).Composer.CheckSendSenere->isChecked()); // stays for the next message
    }

    void RefusalShowsTheServiceTextDecoded()
    {
        TFakeOperator Op;
        QVERIFY2(Op.Started(), qPrintable(Op.Error()));
        Op.Control(R"({"refuse_send": {"code": 4, "error": "For lav saldo: 5 øre & <b>mere</b>", "count": 1}})");
        TTestDir Dir;
        TScriptedPrompter P;
        auto F = Ready(Dir, P, Op);
        F->Composer().BtnSendSMSClick();
        QTRY_COMPARE_WITH_TIMEOUT(P.Texts("Error").size(), 1, 60000);
        QCOMPARE(P.Shown.last().Caption, QString("Fejl"));
        // Read as the user reads it: entities and UTF-8 decoded, markup as text.
        QCOMPARE(P.Texts("Error").first(),
                 QString::fromUtf8("SMS´en blev ikke sendt. Fejl: For lav saldo: 5 øre & <b>mere</b>"));
        // The status line also tells where the text went (back into the composer).
        QCOMPARE(F->StatusText(), QString("Klar - SMS afsendelse fejlede - teksten er lagt tilbage i \"Besked tekst\""));
        QVERIFY(LogTexts(Dir).contains("SMS afsendelse fejlede"));
        QCOMPARE(F->Account().QuickPollsLeft(), 0); // no quick poll
        // The record of the failed send stays.
        QVERIFY(Dir.Read("SendteSMS.txt").contains("<&> i morgen"));
    }

    void SendsInFlightAnsweredInAnotherOrder()
    {
        TFakeOperator Op;
        QVERIFY2(Op.Started(), qPrintable(Op.Error()));
        TTestDir Dir;
        TScriptedPrompter P;
        auto F = Ready(Dir, P, Op);
        // The first send is refused, and its answer is held back until the
        // second (accepted) one has been handled, whichever reached the
        // stand-in first: the refusal is chosen by the text it carries.
        Op.Control(QString::fromUtf8(R"({"refuse_send": {"code": 9, "error": "Nej", "count": 1, "hold": true,
                                         "text": "Hej æøå\r\n<&> i morgen"}})").toUtf8());
        F->Composer().BtnSendSMSClick();
        Controls(F).Composer.MemoBeskedTekst->setPlainText("Nummer to");
        F->Composer().BtnSendSMSClick();
        QTRY_VERIFY_WITH_TIMEOUT(LogTexts(Dir).contains("SMS afsendt"), 60000);
        QVERIFY(P.Texts("Error").isEmpty());
        Op.Control(R"({"release": true})");
        QTRY_COMPARE_WITH_TIMEOUT(P.Texts("Error").size(), 1, 60000);
        const QStringList Log = LogTexts(Dir);
        QVERIFY(Log.indexOf("SMS afsendt") >= 0);
        QVERIFY(Log.indexOf("SMS afsendt") < Log.indexOf("SMS afsendelse fejlede"));
        QCOMPARE(P.Texts("Error").first(), QString::fromUtf8("SMS´en blev ikke sendt. Fejl: Nej"));
        const QJsonArray Sent = QJsonDocument::fromJson(Op.State()).object().value("sent").toArray();
        QCOMPARE(Sent.size(), 1);
        QCOMPARE(Sent.at(0).toObject().value("text").toString(), QString("Nummer to"));
        QCOMPARE(TSOAPThread::LiveCount(), 0);
    }

    // Every send is recorded before its answer; a send that was not sent,
    // or may not have been, gets a line below its record that says which
    // and why, in the file and on "Afsendte beskeder". A send that went
    // leaves its record exactly as it always was.
    void SentLogTellsTheOutcome_data()
    {
        QTest::addColumn<QByteArray>("Trouble"); // the stand-in's control command before the send
        QTest::addColumn<QString>("Outcome");    // the line below the record; empty for none
        QTest::newRow("sent") << QByteArray() << QString();
        // The service's text decoded, and kept to one line: it cannot end the
        // record or fake another.
        QTest::newRow("refused")
            << QString::fromUtf8(R"({"refuse_send": {"code": 4, "error": "For lav saldo: 5 øre & <b>mere</b>\r\n----------"}})")
                   .toUtf8()
            << U("IKKE SENDT - SMS´en af 15-12-2026 10:00:00: Pelko afviste den. Fejl: For lav saldo: 5 øre & <b>mere</b>"
                 "  ----------");
        QTest::newRow("never left") << QByteArray(R"({"down": true})")
                                    << U("IKKE SENDT - SMS´en af 15-12-2026 10:00:00: ingen forbindelse til Pelko, den "
                                         "nåede ikke frem (FEJL: ERR)");
        QTest::newRow("no answer after sending")
            << QByteArray(R"({"next": {"raw": ""}})")
            << U("MÅSKE IKKE SENDT - SMS´en af 15-12-2026 10:00:00: den gik af sted, men Pelko svarede ikke (FEJL: ERR)");
        QTest::newRow("an answer without a result")
            << QByteArray(R"({"down": 200})")
            << U("MÅSKE IKKE SENDT - SMS´en af 15-12-2026 10:00:00: den gik af sted, men Pelkos svar kunne ikke læses "
                 "(FEJL: ERR2)");
    }
    void SentLogTellsTheOutcome()
    {
        QFETCH(QByteArray, Trouble);
        QFETCH(QString, Outcome);
        TFakeOperator Op;
        QVERIFY2(Op.Started(), qPrintable(Op.Error()));
        TTestDir Dir;
        TScriptedPrompter P;
        auto F = Ready(Dir, P, Op);
        if (!Trouble.isEmpty()) Op.Control(Trouble);
        F->Composer().BtnSendSMSClick();
        QCOMPARE(Dir.Read("SendteSMS.txt"), Record);
        QTRY_COMPARE_WITH_TIMEOUT(F->Composer().PendingSends(), 0, 60000);
        const QByteArray Added = Outcome.isEmpty()
            ? QByteArray()
            : "15-12-2026 10:00:00 \r\n" + QStringToAnsi(Outcome) + "\r\n----------\r\n";
        QCOMPARE(Dir.Read("SendteSMS.txt"), Record + Added);
        const QString Shown = Controls(F).SentLog.MemoLogFil->PlainText();
        QCOMPARE(Shown, AnsiToQString(Record + Added).replace("\r\n", "\n").chopped(1));
    }

    // The worker tells a request that never left (nothing of it reached the
    // service) from one that went and got no usable answer; the sentinel
    // is the same "ERR" for both.
    void WorkerTellsWhetherTheRequestLeft_data()
    {
        QTest::addColumn<QByteArray>("Trouble"); // empty: answered; "dead": nobody listens
        QTest::addColumn<int>("Cert");
        QTest::addColumn<QByteArray>("Result");
        QTest::addColumn<bool>("Left");
        const int Good = TFakeOperator::CertGood;
        QTest::newRow("answered") << QByteArray() << Good << QByteArray() << true;
        QTest::newRow("connection refused") << QByteArray("dead") << Good << QByteArray("ERR") << false;
        QTest::newRow("closed before TLS") << QByteArray(R"({"down": true})") << Good << QByteArray("ERR") << false;
        QTest::newRow("certificate of an unknown CA") << QByteArray() << int(TFakeOperator::CertUnknownCa)
                                                      << QByteArray("ERR") << false;
        QTest::newRow("closed after the request") << QByteArray(R"({"next": {"raw": ""}})") << Good << QByteArray("ERR")
                                                  << true;
        QTest::newRow("half an answer") << QByteArray(R"({"next": {"close_mid": true}})") << Good << QByteArray("ERR")
                                        << true;
        QTest::newRow("service unavailable") << QByteArray(R"({"down": 503})") << Good << QByteArray("ERR") << true;
        QTest::newRow("no result element") << QByteArray(R"({"down": 200})") << Good << QByteArray("ERR2") << true;
    }
    void WorkerTellsWhetherTheRequestLeft()
    {
        QFETCH(QByteArray, Trouble);
        QFETCH(int, Cert);
        QFETCH(QByteArray, Result);
        QFETCH(bool, Left);
        TFakeOperator Op{TFakeOperator::TCert(Cert)};
        QVERIFY2(Op.Started(), qPrintable(Op.Error()));
        if (!Trouble.isEmpty() && Trouble != "dead") Op.Control(Trouble);
        const TEndpoint E = Trouble == "dead" ? DeadEndpoint() : Op.Endpoint();
        const TWorkerEnd End = RunWorker(E, LoginTemplate(), "<LoginResult>");
        if (Result.isEmpty()) QVERIFY(End.Result != "ERR" && End.Result != "ERR2");
        else QCOMPARE(End.Result, Result);
        QCOMPARE(End.RequestLeft, Left);
    }

    void UnwritableSentLogKeepsTheText()
    {
        TFakeOperator Op;
        QVERIFY2(Op.Started(), qPrintable(Op.Error()));
        TTestDir Dir;
        QDir(Dir.Path()).mkdir("SendteSMS.txt");
        TScriptedPrompter P;
        auto F = Ready(Dir, P, Op);
        QVERIFY(!RunHandler(P, [&] { F->Composer().BtnSendSMSClick(); }));
        QVERIFY(P.Texts("Error").first().contains(Dir.File("SendteSMS.txt")));
        QVERIFY(Controls(F).Composer.MemoBeskedTekst->toPlainText().contains("i morgen"));
        // The request had gone all the same.
        QTRY_VERIFY_WITH_TIMEOUT(LogTexts(Dir).contains("SMS afsendt"), 60000);
        QCOMPARE(Bodies(Op, "SendMessage").size(), 1);
    }
};

QTEST_MAIN(TstSend)
#include "tst_send.moc"
