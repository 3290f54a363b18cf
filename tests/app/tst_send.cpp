// Sending from the real window (offscreen) to the local operator stand-in
// over TLS: the bytes on the wire, the logs, the outcome and the quick poll.
#include "support/MainWindow.h"
#include "desktop/DesktopIntegration.h"
#include "platform/Failure.h"
#include "service/SOAPThread.h"
#include "service/SoapTransport.h"
#include "settings/Settings.h"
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
}

class TstSend : public QObject {
    Q_OBJECT

    // A logged-on window with the group "Familie" ticked and two typed
    // numbers, and the message typed in.
    std::unique_ptr<TMainForm> Ready(const TTestDir& Dir, TScriptedPrompter& P, TFakeOperator& Op)
    {
        Dir.Write("PelkoVivozav.ini", "[System]\r\nKlient version=0.30\r\nMobilnummer=" + QByteArray(TFakeOperator::Mobile)
                                          + "\r\nAdgangskode=" + TFakeOperator::PasswordMd5() + "\r\n");
        Dir.Write("Personer.txt", "Nummer;Fornavn;Efternavn;Gruppe\r\n"
                                  "87654321;Poul;Andersen;Familie\r\n"
                                  "+45 11 22 33 44;Hans;Petersen;Familie\r\n");
        auto F = ShownWindow(Dir, P, Op.Endpoint(), Now);
        F->ApplicationEventsActivate();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(F->Account().LogonState() == lsLoggedOn && F->Account().DomesticPrice() > 0, 60000); }();
        F->AddressBook().ToggleNodeCheck(F->AddressBook().FindGroup("Familie"));
        Controls(F).EditEkstraNumre()->setFocus();
        QTest::keyClicks(Controls(F).EditEkstraNumre(), "12 34-56 78, \"+46 70 123 45 67\"");
        Controls(F).MemoBeskedTekst()->setFocus();
        QTest::keyClicks(Controls(F).MemoBeskedTekst(), QString::fromUtf8("Hej æøå"));
        QTest::keyClick(Controls(F).MemoBeskedTekst(), Qt::Key_Return);
        QTest::keyClicks(Controls(F).MemoBeskedTekst(), "<&> i morgen");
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
        QVERIFY(Controls(F).BtnSendSMS()->isEnabled());
        QCOMPARE(Controls(F).LabelxBeskeder()->text(), QString("4 beskeder"));
        Op.Control(R"({"clear_requests": true})");

        QTest::mouseClick(Controls(F).BtnSendSMS(), Qt::LeftButton);
        // Before any answer: logged, recorded, cleared.
        QCOMPARE(F->StatusText(), QString("Klar - Sender SMS"));
        QCOMPARE(Controls(F).MemoBeskedTekst()->toPlainText(), QString());
        QCOMPARE(Controls(F).LabelxTegn()->text(), QString("0 tegn"));
        QVERIFY(!Controls(F).BtnSendSMS()->isEnabled());
        QCOMPARE(F->AddressBook().RecipientEntries().size(), 4); // recipients stay for the next message
        QCOMPARE(Dir.Read("SendteSMS.txt"),
                 QByteArray("15-12-2026 10:00:00 \r\nFra nummer: 20202020\r\n"
                            "Sendt til: \"12 34-56 78\"-\" \"\"+46 70 123 45 67\"\"\"-"
                            "\"+45 11 22 33 44 > Hans Petersen\"-\"87654321 > Poul Andersen\"\r\n"
                            "Hej \xE6\xF8\xE5\r\n<&> i morgen\r\n----------\r\n"));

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
        QCOMPARE(F->Account().BalanceTimer().Tag(), 1);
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
        QTest::mouseClick(Controls(F).CheckSendSenere(), Qt::LeftButton);
        // The date of one picker and the time of day of the other.
        Controls(F).SenereDate()->setDateTime(QDateTime(QDate(2027, 1, 2), QTime(23, 59, 59)));
        Controls(F).SenereTime()->setDateTime(QDateTime(QDate(2026, 5, 5), QTime(7, 5, 9)));
        F->Composer().BtnSendSMSClick();
        QTRY_VERIFY_WITH_TIMEOUT(LogTexts(Dir).contains("SMS afsendt"), 60000);
        const QList<QByteArray> Sent = Bodies(Op, "ScheduleMessage");
        QCOMPARE(Sent.size(), 1);
        QCOMPARE(Sent.first(),
                 SoapEnvelope("<ScheduleMessage xmlns=\"" + Ns + "\"><cellphone>20202020</cellphone><password>"
                              + TFakeOperator::PasswordMd5() + "</password>" + SmsTo + Contents
                              + "<fromNumber>20202020</fromNumber><sendDate>2027-01-02T07:05:09</sendDate>"
                                "</ScheduleMessage>"));
        QVERIFY(Controls(F).CheckSendSenere()->isChecked()); // stays for the next message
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
        QVERIFY(!F->Account().BalanceTimer().Tag()); // no quick poll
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
        Controls(F).MemoBeskedTekst()->setPlainText("Nummer to");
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
        QVERIFY(Controls(F).MemoBeskedTekst()->toPlainText().contains("i morgen"));
        // The request had gone all the same.
        QTRY_VERIFY_WITH_TIMEOUT(LogTexts(Dir).contains("SMS afsendt"), 60000);
        QCOMPARE(Bodies(Op, "SendMessage").size(), 1);
    }
};

QTEST_MAIN(TstSend)
#include "tst_send.moc"
