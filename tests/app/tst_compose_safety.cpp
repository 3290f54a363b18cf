// Nothing typed is lost, no surprise costs, and a service that comes back
// is found again: the real window (offscreen) against the local operator
// stand-in over TLS, which refuses, holds answers, goes away and comes back
// as each test asks.
#include "support/MainWindow.h"
#include "platform/AnsiText.h"
#include "platform/MemoText.h"
#include "service/SOAPThread.h"
#include "service/SoapTransport.h"
#include "settings/Settings.h"
#include "support/AccountAnswers.h"
#include "support/DeadEndpoint.h"
#include "support/FakeOperator.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDir.h"
#include <QtTest>

namespace {
const QDateTime Now(QDate(2026, 12, 15), QTime(10, 0, 0));

QByteArray Body(const QByteArray& Request)
{
    const qsizetype At = Request.indexOf("\r\n\r\n");
    return At < 0 ? QByteArray() : Request.mid(At + 4);
}

int Count(const TFakeOperator& Op, const QByteArray& Operation)
{
    int N = 0;
    for (const QByteArray& Q : Op.Requests()) N += Body(Q).contains("<" + Operation + " ");
    return N;
}

QStringList LogTexts(const TTestDir& Dir)
{
    QStringList Texts;
    for (const QByteArray& Line : Dir.Read("Log.txt").split('\n'))
        if (Line.size() > 21) Texts << QString::fromLatin1(Line.mid(21).chopped(1));
    return Texts;
}

QString U(const char* Utf8) { return QString::fromUtf8(Utf8); }

QByteArray Ini(const QByteArray& Digest, const QByteArray& Extra = {})
{
    return "[System]\r\nKlient version=" + QByteArray(ClientVersion) + "\r\nMobilnummer=" + QByteArray(TFakeOperator::Mobile) + "\r\nAdgangskode="
        + Digest + "\r\n" + Extra;
}

const QString Extra = QStringLiteral("12345678, +46701234567");
const QString Message = QString::fromUtf8("Hej æøå\ni morgen");
// The message as it is recorded and sent: code page 1252, CR LF.
const QByteArray MessageAnsi = "Hej \xE6\xF8\xE5\r\ni morgen";

// The record "SendteSMS.txt" gets of one send of the message, exactly as it
// always did.
QByteArray SentRecord(const QString& Numbers)
{
    return "15-12-2026 10:00:00 \r\nFra nummer: 20202020\r\nSendt til: " + Numbers.toLatin1()
        + "-\"+45 11 22 33 44 > Hans Petersen\"-\"87654321 > Poul Andersen\"\r\n" + MessageAnsi + "\r\n----------\r\n";
}
const QString SentNumbers = QStringLiteral("12345678-\" +46701234567\"");

// The record a send that did not go, or may not have, adds below its own:
// the stamp of the answer, the line that says which and why, the hyphens.
QByteArray OutcomeRecord(const QString& Line)
{
    return "15-12-2026 10:00:00 \r\n" + QStringToAnsi(Line) + "\r\n----------\r\n";
}
const QString Refused = QString::fromUtf8("IKKE SENDT - SMS´en af 15-12-2026 10:00:00: Pelko afviste den. Fejl: For lav saldo");
const QString NeverLeft = QString::fromUtf8(
    "IKKE SENDT - SMS´en af 15-12-2026 10:00:00: ingen forbindelse til Pelko, den nåede ikke frem (FEJL: ERR)");
}

class TstComposeSafety : public QObject {
    Q_OBJECT

    // A window on Dir with the stand-in's account, shown and activated.
    std::unique_ptr<TMainForm> Start(const TTestDir& Dir, TScriptedPrompter& P, const TEndpoint& E)
    {
        auto F = ShownWindow(Dir, P, E, Now);
        F->ApplicationEventsActivate();
        return F;
    }

    // Logged on, with prices and balance: the group "Familie" ticked (two
    // domestic numbers), a domestic and a foreign extra number, and the
    // message typed in.
    std::unique_ptr<TMainForm> Ready(const TTestDir& Dir, TScriptedPrompter& P, TFakeOperator& Op,
                                     const QByteArray& Settings = {})
    {
        Dir.Write("PelkoVivozav.ini", Ini(TFakeOperator::PasswordMd5(), Settings));
        Dir.Write("Personer.txt", "Nummer;Fornavn;Efternavn;Gruppe\r\n"
                                  "87654321;Poul;Andersen;Familie\r\n"
                                  "+45 11 22 33 44;Hans;Petersen;Familie\r\n");
        auto F = Start(Dir, P, Op.Endpoint());
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(F->Account().LogonState() == lsLoggedOn && F->Account().PricesKnown()
                                         && !F->Account().Balance().isEmpty(),
                                     60000);
        }();
        F->AddressBook().ToggleNodeCheck(F->AddressBook().FindGroup("Familie"));
        Controls(F).Composer.EditEkstraNumre->setText(Extra);
        Controls(F).Composer.MemoBeskedTekst->setPlainText(Message);
        return F;
    }

    static QString Memo(TMainForm& F) { return Controls(F).Composer.MemoBeskedTekst->toPlainText(); }

private slots:
    // ---- Nothing typed is lost ----------------------------------------------

    void FailedSendPutsTheTextBack_data()
    {
        QTest::addColumn<QByteArray>("Trouble"); // the stand-in's control command after the logon
        QTest::addColumn<bool>("Scheduled");
        QTest::addColumn<bool>("Refused");
        QTest::addColumn<QString>("Logged"); // the failure's own line in the activity log
        QTest::addColumn<QString>("Status");
        QTest::addColumn<QString>("Outcome"); // the line "SendteSMS.txt" gets below the send's record
        const QString Back = U("teksten er lagt tilbage i \"Besked tekst\"");
        QTest::newRow("refused") << QByteArray(R"({"refuse_send": {"code": 4, "error": "For lav saldo"}})") << false
                                 << true << "SMS afsendelse fejlede" << "Klar - SMS afsendelse fejlede - " + Back
                                 << Refused;
        QTest::newRow("refused schedule") << QByteArray(R"({"refuse_send": {"code": 4, "error": "For lav saldo"}})")
                                          << true << true << "SMS afsendelse fejlede"
                                          << "Klar - SMS afsendelse fejlede - " + Back << Refused;
        // No connection at all: the request never left, so nothing went.
        QTest::newRow("no connection") << QByteArray(R"({"down": true})") << false << false << "FEJL: ERR"
                                       << U("Klar - FEJL: ERR - SMS´en er ikke sendt; ") + Back << NeverLeft;
        // The request went, and no usable answer came: it may have been sent.
        QTest::newRow("service unavailable")
            << QByteArray(R"({"down": 503})") << true << false << "FEJL: ERR"
            << U("Klar - FEJL: ERR - SMS´en er måske ikke sendt; ") + Back
            << U("MÅSKE IKKE SENDT - SMS´en af 15-12-2026 10:00:00: den gik af sted, men Pelko svarede ikke (FEJL: ERR)");
        QTest::newRow("an answer without a result")
            << QByteArray(R"({"down": 200})") << false << false << "FEJL: ERR2"
            << U("Klar - FEJL: ERR2 - SMS´en er måske ikke sendt; ") + Back
            << U("MÅSKE IKKE SENDT - SMS´en af 15-12-2026 10:00:00: den gik af sted, men Pelkos svar kunne ikke læses "
                 "(FEJL: ERR2)");
    }
    void FailedSendPutsTheTextBack()
    {
        QFETCH(QByteArray, Trouble);
        QFETCH(bool, Scheduled);
        QFETCH(bool, Refused);
        QFETCH(QString, Logged);
        QFETCH(QString, Status);
        QFETCH(QString, Outcome);
        TFakeOperator Op;
        QVERIFY2(Op.Started(), qPrintable(Op.Error()));
        TTestDir Dir;
        TScriptedPrompter P;
        auto F = Ready(Dir, P, Op);
        if (Scheduled) QTest::mouseClick(Controls(F).Composer.CheckSendSenere, Qt::LeftButton);
        Op.Control(Trouble);

        QTest::mouseClick(Controls(F).Composer.BtnSendSMS, Qt::LeftButton);
        QCOMPARE(Memo(*F), QString());
        // Before the answer can come (it is handled on this thread), the user
        // empties the extra numbers as well.
        Controls(F).Composer.EditEkstraNumre->clear();
        QCOMPARE(F->AddressBook().RecipientEntries().size(), 2);
        QCOMPARE(F->Composer().PendingSends(), 1);

        QTRY_COMPARE_WITH_TIMEOUT(Memo(*F), Message, 60000);
        QCOMPARE(F->StatusText(), Status);
        QCOMPARE(Controls(F).Composer.EditEkstraNumre->text(), Extra);
        QCOMPARE(F->AddressBook().RecipientEntries().size(), 4);
        QCOMPARE(Controls(F).Composer.LabelxTegn->text(), QString("17 tegn"));
        QVERIFY(Controls(F).Composer.BtnSendSMS->isEnabled());
        QCOMPARE(F->Composer().PendingSends(), 0);
        QCOMPARE(P.Texts("Error").size(), Refused ? 1 : 0);
        // The log keeps the failure as it always did, and no more; the record
        // of the send stays exactly as it was, once, and the line below it
        // says that it did not go, or may not have, and why.
        QVERIFY(LogTexts(Dir).contains(Logged));
        QVERIFY(!Dir.Read("Log.txt").contains("teksten"));
        QCOMPARE(Dir.Read("SendteSMS.txt"), SentRecord(SentNumbers) + OutcomeRecord(Outcome));
        QCOMPARE(F->Account().QuickPollsLeft(), 0); // no quick poll
    }

    void NewTextIsNeverOverwritten_data()
    {
        QTest::addColumn<QByteArray>("Trouble");
        QTest::addColumn<QString>("Status");
        QTest::addColumn<QString>("Outcome");
        QTest::newRow("refused") << QByteArray(R"({"refuse_send": {"code": 4, "error": "For lav saldo"}})")
                                 << U("Klar - SMS afsendelse fejlede - teksten ligger i \"Afsendte beskeder\"")
                                 << Refused;
        QTest::newRow("no connection")
            << QByteArray(R"({"down": true})")
            << U("Klar - FEJL: ERR - SMS´en er ikke sendt; teksten ligger i \"Afsendte beskeder\"") << NeverLeft;
    }
    void NewTextIsNeverOverwritten()
    {
        QFETCH(QByteArray, Trouble);
        QFETCH(QString, Status);
        QFETCH(QString, Outcome);
        TFakeOperator Op;
        QVERIFY2(Op.Started(), qPrintable(Op.Error()));
        TTestDir Dir;
        TScriptedPrompter P;
        auto F = Ready(Dir, P, Op);
        Op.Control(Trouble);
        F->Composer().BtnSendSMSClick();
        // The user goes on: a new message, and other numbers.
        Controls(F).Composer.MemoBeskedTekst->setFocus();
        QTest::keyClicks(Controls(F).Composer.MemoBeskedTekst, "Ny besked");
        Controls(F).Composer.EditEkstraNumre->clear();
        QTRY_COMPARE_WITH_TIMEOUT(F->StatusText(), Status, 60000);
        QCOMPARE(Memo(*F), QString("Ny besked"));
        QCOMPARE(Controls(F).Composer.EditEkstraNumre->text(), QString());
        // The failed text is where the status line says, marked as not sent.
        QCOMPARE(Dir.Read("SendteSMS.txt"), SentRecord(SentNumbers) + OutcomeRecord(Outcome));
        QCOMPARE(F->Composer().PendingSends(), 0);
    }

    void SendsInFlightEachPutBackTheirOwnText_data()
    {
        QTest::addColumn<bool>("SecondRefused");
        QTest::newRow("both refused") << true;
        QTest::newRow("the second accepted") << false;
    }
    void SendsInFlightEachPutBackTheirOwnText()
    {
        QFETCH(bool, SecondRefused);
        TFakeOperator Op;
        QVERIFY2(Op.Started(), qPrintable(Op.Error()));
        TTestDir Dir;
        TScriptedPrompter P;
        auto F = Ready(Dir, P, Op);
        // Each refusal is chosen by the text it carries and held until the
        // test lets it go, whichever reached the stand-in first.
        QByteArray Rules = QString::fromUtf8(R"({"refuse_send": [{"code": 9, "error": "Nej", "text": "Hej æøå\r\ni morgen",
                                                                  "hold": "first"})")
                               .toUtf8();
        if (SecondRefused) Rules += R"(, {"code": 9, "error": "Nej", "text": "Nummer to", "hold": "second"})";
        Op.Control(Rules + "]}");

        F->Composer().BtnSendSMSClick();
        Controls(F).Composer.MemoBeskedTekst->setPlainText("Nummer to");
        F->Composer().BtnSendSMSClick();
        QCOMPARE(F->Composer().PendingSends(), 2);
        QCOMPARE(Memo(*F), QString());

        // The later send is answered first.
        if (SecondRefused) {
            Op.Control(R"({"release": "second"})");
            QTRY_COMPARE_WITH_TIMEOUT(Memo(*F), QString("Nummer to"), 60000);
            QCOMPARE(P.Texts("Error").size(), 1);
            Controls(F).Composer.MemoBeskedTekst->clear(); // the user deals with it
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(LogTexts(Dir).contains("SMS afsendt"), 60000);
            QCOMPARE(Memo(*F), QString()); // an accepted send puts nothing back
        }
        QCOMPARE(F->Composer().PendingSends(), 1);

        // Then the first: its own text comes back, not the last one sent.
        Op.Control(R"({"release": "first"})");
        QTRY_COMPARE_WITH_TIMEOUT(Memo(*F), Message, 60000);
        QCOMPARE(P.Texts("Error").size(), SecondRefused ? 2 : 1);
        QCOMPARE(F->StatusText(), U("Klar - SMS afsendelse fejlede - teksten er lagt tilbage i \"Besked tekst\""));
        QCOMPARE(F->Composer().PendingSends(), 0);
    }

    // ---- No surprise costs --------------------------------------------------

    void CostAboveTheBalanceIsAsked_data()
    {
        QTest::addColumn<QByteArray>("Settings");
        QTest::addColumn<QList<bool>>("Answers");
        QTest::addColumn<QStringList>("Captions");
        QTest::addColumn<bool>("Sent");
        const QByteArray Confirm = "Bekr\xE6" "ft afsendelse=1\r\nBekr\xE6" "ft afsendelse ved antal=0\r\n";
        const QString Cost = U("Saldoen rækker ikke"), Many = U("Bekræft SMS afsendelse");
        QTest::newRow("No cancels") << QByteArray() << QList<bool>{false} << QStringList{Cost} << false;
        QTest::newRow("Yes sends") << QByteArray() << QList<bool>{true} << QStringList{Cost} << true;
        QTest::newRow("after the confirmation") << Confirm << QList<bool>{true, false} << QStringList{Many, Cost} << false;
        QTest::newRow("both Yes") << Confirm << QList<bool>{true, true} << QStringList{Many, Cost} << true;
        QTest::newRow("confirmation declined first") << Confirm << QList<bool>{false} << QStringList{Many} << false;
    }
    void CostAboveTheBalanceIsAsked()
    {
        QFETCH(QByteArray, Settings);
        QFETCH(QList<bool>, Answers);
        QFETCH(QStringList, Captions);
        QFETCH(bool, Sent);
        TFakeOperator Op;
        QVERIFY2(Op.Started(), qPrintable(Op.Error()));
        Op.Control(R"({"balance": "1.00", "domestic": "0.29", "foreign": "1.5"})");
        TTestDir Dir;
        TScriptedPrompter P;
        auto F = Ready(Dir, P, Op, Settings);
        // Three domestic numbers (Hans's written with +45) and one foreign:
        // 3 x 0.29 + 1.50.
        QCOMPARE(Controls(F).Composer.LabelPris->text(), QString("kr 2.37"));
        QCOMPARE(Controls(F).Shell.PanelSaldo->text(), QString("kr. 1.00"));
        Op.Control(R"({"clear_requests": true})");
        P.Answers = Answers;
        F->Composer().BtnSendSMSClick();

        QStringList Shown;
        for (const TScriptedPrompter::TShown& S : P.Shown) Shown << S.Caption;
        QCOMPARE(Shown, Captions);
        const TScriptedPrompter::TShown* Question = nullptr;
        for (const TScriptedPrompter::TShown& S : P.Shown)
            if (S.Caption == U("Saldoen rækker ikke")) Question = &S;
        if (Question) {
            QCOMPARE(Question->Kind, QString("Question"));
            QCOMPARE(Question->Text, U("SMS´en koster anslået kr. 2.37, men saldoen er kun kr. 1.00.\r\r"
                                       "Vil du sende den alligevel?"));
            QVERIFY(Question->DefaultNo);
            QCOMPARE(Question->Icon, TPrompter::Warning);
        }
        if (Sent) {
            QCOMPARE(Memo(*F), QString());
            QVERIFY(LogTexts(Dir).last().startsWith("Sender SMS til "));
            QTRY_COMPARE_WITH_TIMEOUT(Count(Op, "SendMessage"), 1, 60000);
        } else {
            // Nothing logged, sent, recorded or cleared.
            QCOMPARE(Memo(*F), Message);
            QVERIFY(!LogTexts(Dir).last().startsWith("Sender SMS til "));
            QVERIFY(!Dir.Exists("SendteSMS.txt"));
            QCOMPARE(F->Composer().PendingSends(), 0);
            QCOMPARE(Controls(F).DebugLog.MemoDebugLog->PlainText().count("<SendMessage "), 0);
        }
    }

    void NoCostQuestionWithoutBothAmounts_data()
    {
        QTest::addColumn<QByteArray>("Balance"); // answered to a balance request; empty for none
        QTest::addColumn<QString>("Shown");      // the balance panel then
        QTest::addColumn<qint64>("Domestic");    // the prices, -1 for none received
        QTest::addColumn<qint64>("Foreign");
        QTest::addColumn<bool>("Asked");
        QTest::newRow("no balance yet") << QByteArray() << "kr. -,--" << qint64(2900) << qint64(15000) << false;
        QTest::newRow("no prices yet") << QByteArray("-1.00") << "kr. -1.00" << qint64(-1) << qint64(-1) << false;
        QTest::newRow("in debt") << QByteArray("-1.00") << "kr. -1.00" << qint64(2900) << qint64(15000) << true;
        QTest::newRow("enough") << QByteArray("2.37") << "kr. 2.37" << qint64(2900) << qint64(15000) << false;
        QTest::newRow("too little") << QByteArray("2.36") << "kr. 2.36" << qint64(2900) << qint64(15000) << true;
        QTest::newRow("nothing left") << QByteArray("0") << "kr. 0.00" << qint64(2900) << qint64(15000) << true;
        // The service would not say: that is no balance of 0.00.
        QTest::newRow("balance not given") << QByteArray("ikke oplyst") << "kr. -,--" << qint64(2900) << qint64(15000)
                                           << false;
        QTest::newRow("balance no number") << QByteArray("1,5") << "kr. -,--" << qint64(2900) << qint64(15000) << false;
        // Nothing to pay, whatever the balance.
        QTest::newRow("free, in debt") << QByteArray("-1.00") << "kr. -1.00" << qint64(0) << qint64(0) << false;
    }
    void NoCostQuestionWithoutBothAmounts()
    {
        QFETCH(QByteArray, Balance);
        QFETCH(QString, Shown);
        QFETCH(qint64, Domestic);
        QFETCH(qint64, Foreign);
        QFETCH(bool, Asked);
        TTestDir Dir;
        Dir.Write("Personer.txt", "Nummer;Fornavn;Efternavn;Gruppe\r\n"
                                  "87654321;Poul;Andersen;Familie\r\n"
                                  "+45 11 22 33 44;Hans;Petersen;Familie\r\n");
        TScriptedPrompter P;
        auto F = std::make_unique<TMainForm>(Dir.Path(), P, DeadEndpoint(), [] { return Now; });
        QVERIFY(AnswerLogon(F->Account()));
        if (!Balance.isEmpty()) F->Account().RequestDone(Balance, "", rkBalance);
        QCOMPARE(Controls(F).Shell.PanelSaldo->text(), Shown);
        if (Domestic >= 0) F->Account().RequestDone(PricePlanAnswer(Domestic, Foreign), "", rkPricePlan);
        F->AddressBook().ToggleNodeCheck(F->AddressBook().FindGroup("Familie"));
        Controls(F).Composer.EditEkstraNumre->setText(Extra);
        Controls(F).Composer.MemoBeskedTekst->setPlainText(Message);
        P.Answers = {false};
        F->Composer().BtnSendSMSClick();
        QCOMPARE(P.Texts("Question").size(), Asked ? 1 : 0);
        QCOMPARE(Memo(*F), Asked ? Message : QString());
        // Let the request to nowhere fail before the window goes.
        QTRY_COMPARE_WITH_TIMEOUT(F->Composer().PendingSends(), 0, 60000);
    }

    void LowBalanceNoticeOncePerFall()
    {
        TFakeOperator Op;
        QVERIFY2(Op.Started(), qPrintable(Op.Error()));
        TTestDir Dir;
        TScriptedPrompter P;
        auto F = Ready(Dir, P, Op, "Advar ved saldo under=50\r\n");
        QStringList Notices;
        F->Desktop().SetNotifier([&](const QString& Title, const QString& Text) {
            Notices << Title + ": " + Text;
            return true;
        });
        QCOMPARE(Controls(F).Shell.PanelSaldo->text(), QString("kr. 100.00"));
        QVERIFY(Notices.isEmpty());

        // Each step: the stand-in's balance, a click on the balance panel,
        // and the notices there are once its answer is shown.
        const QList<std::pair<const char*, int>> Steps = {{"40", 1}, {"35.5", 1}, {"60", 1}, {"50", 1}, {"12.3", 2}};
        for (const auto& [Balance, Expected] : Steps) {
            Op.Control(QByteArray(R"({"balance": ")") + Balance + "\"}");
            const qsizetype Before = LogTexts(Dir).count("Saldo modtaget");
            QTest::mouseClick(Controls(F).Shell.PanelSaldo, Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(LogTexts(Dir).count("Saldo modtaget"), Before + 1, 60000);
            QCOMPARE(Notices.size(), Expected);
        }
        QCOMPARE(Notices.first(), U("Pelko Vivozav - lav saldo: Saldoen er nu kr. 40.00 - du har bedt om en advarsel, "
                                    "når den er under kr. 50."));
        QVERIFY(Notices.last().contains("kr. 12.30"));
    }

    void SetupPageKeepsTheNoticeAmount()
    {
        TTestDir Dir;
        Dir.Write("PelkoVivozav.ini", "[System]\r\nKlient version=" + QByteArray(ClientVersion) + "\r\n");
        TScriptedPrompter P;
        auto F = std::make_unique<TMainForm>(Dir.Path(), P, DeadEndpoint(), [] { return Now; });
        // Saving applies the autostart setting: kept in the test's own folder.
        F->Desktop().SetAutostartFolder(Dir.File("autostart"));
        F->Desktop().SetSystemAutostartFolder(Dir.File("autostart-system"));
        F->show();
        BuildAllPages(*F);
        auto* Spin = F->findChild<TWholeNumberSpin*>("SpinAdvarSaldo");
        QVERIFY(Spin);
        QCOMPARE(Spin->parentWidget(), Controls(F).Setup.GroupBoxSetup);
        Controls(F).Shell.PageControl1->setCurrentWidget(Controls(F).Shell.TabSheetSetup);
        QCOMPARE(Spin->value(), 0);

        // Saved off, as it was never set: the file has no line of it.
        F->Setup().BtnGemSetupClick();
        QVERIFY(!Dir.Read("PelkoVivozav.ini").contains("Advar"));
        Spin->setFocus();
        Spin->selectAll();
        QTest::keyClick(Spin, Qt::Key_Delete);
        QTest::keyClicks(Spin, "25");
        F->Setup().BtnGemSetupClick();
        QCOMPARE(ReadSetting(F->Settings(), SettingsKeys::AdvarSaldoUnder), 25);
        QVERIFY(Dir.Read("PelkoVivozav.ini").contains("\r\nAdvar ved saldo under=25\r\n"));
        Spin->setValue(7);
        F->Setup().BtnAnnullerSetupClick();
        QCOMPARE(Spin->value(), 25);
    }

    // ---- The service comes back by itself -----------------------------------

    void LogonComesBackByItself_data()
    {
        QTest::addColumn<QByteArray>("Down");
        QTest::addColumn<QString>("Waiting"); // the status line's text without the wait
        QTest::addColumn<QString>("Sentinel");
        QTest::newRow("connections closed") << QByteArray("true") << U("Ingen forbindelse til Pelko") << "ERR";
        QTest::newRow("service unavailable") << QByteArray("503") << U("Ingen forbindelse til Pelko") << "ERR";
        QTest::newRow("an answer without a result") << QByteArray("200") << U("Uventet svar fra Pelko") << "ERR2";
    }
    void LogonComesBackByItself()
    {
        QFETCH(QByteArray, Down);
        QFETCH(QString, Waiting);
        QFETCH(QString, Sentinel);
        TFakeOperator Op;
        QVERIFY2(Op.Started(), qPrintable(Op.Error()));
        Op.Control(R"({"down": )" + Down + "}");
        TTestDir Dir;
        Dir.Write("PelkoVivozav.ini", Ini(TFakeOperator::PasswordMd5()));
        TScriptedPrompter P;
        auto F = Start(Dir, P, Op.Endpoint());
        const TSwitchTimer& Retry = F->Account().LogonRetryTimer();

        QTRY_COMPARE_WITH_TIMEOUT(F->StatusText(), Waiting + U(" - prøver igen om 30 sekunder"), 60000);
        QCOMPARE(F->Account().LogonState(), lsChecking);
        QVERIFY(Retry.Pending());
        QCOMPARE(Retry.Interval(), 30000);
        QVERIFY(LogTexts(Dir).contains("FEJL: " + Sentinel));

        // The wait is over (the timer fires): tried again, still away, and
        // the next wait is twice as long.
        emit F->Account().findChild<TSwitchTimer*>("TimerLogonRetry")->Timeout();
        QVERIFY(!Retry.Enabled());
        QCOMPARE(F->StatusText(), QString("Tester mobilnummer og adgangskode"));
        QTRY_COMPARE_WITH_TIMEOUT(F->StatusText(), Waiting + U(" - prøver igen om 1 minut"), 60000);
        QCOMPARE(Retry.Interval(), 60000);
        QVERIFY(Retry.Pending());
        QCOMPARE(LogTexts(Dir).count("Tester mobilnummer og adgangskode"), 2);

        // The service is back; a click on the balance tries at once.
        Op.Control(R"({"down": false})");
        QTest::mouseClick(Controls(F).Shell.PanelSaldo, Qt::LeftButton);
        QVERIFY(!Retry.Enabled());
        QTRY_COMPARE_WITH_TIMEOUT(Controls(F).Shell.PanelSaldo->text(), QString("kr. 100.00"), 60000);
        QCOMPARE(F->Account().LogonState(), lsLoggedOn);
        QVERIFY(!Retry.Enabled());
        QTRY_VERIFY_WITH_TIMEOUT(F->Account().PricesKnown(), 60000);
        QVERIFY(F->StatusText().startsWith("Klar - "));
    }

    // "Send SMS" pressed before the logon has come through: the box says
    // why (never that nothing was entered, when both are), when the next
    // try comes, and offers to try now. Nothing is sent or recorded, and the
    // price is unknown until the prices come.
    void SendBeforeTheLogonSaysWhy()
    {
        TFakeOperator Op;
        QVERIFY2(Op.Started(), qPrintable(Op.Error()));
        Op.Control(R"({"down": true})");
        TTestDir Dir;
        Dir.Write("PelkoVivozav.ini", Ini(TFakeOperator::PasswordMd5()));
        TScriptedPrompter P;
        auto F = Start(Dir, P, Op.Endpoint());
        const TSwitchTimer& Retry = F->Account().LogonRetryTimer();
        Controls(F).Composer.EditEkstraNumre->setText("12345678");
        Controls(F).Composer.MemoBeskedTekst->setPlainText("Hej");
        QCOMPARE(Controls(F).Composer.LabelPris->text(), QString("kr -,--"));

        // The logon is on its way (its answer is handled on this thread, later).
        F->Composer().BtnSendSMSClick();
        QCOMPARE(P.Shown.size(), 1);
        QCOMPARE(P.Shown.last().Kind, QString("Information"));
        QCOMPARE(P.Shown.last().Text, U("Mobilnummer og adgangskode kontrolleres hos Pelko lige nu.\r\r"
                                        "Vent et øjeblik, og tryk så på \"Send SMS\" igen."));

        // No connection: No leaves everything as it was.
        QTRY_VERIFY_WITH_TIMEOUT(Retry.Pending(), 60000);
        P.Answers = {false};
        F->Composer().BtnSendSMSClick();
        QCOMPARE(P.Shown.size(), 2);
        QCOMPARE(P.Shown.last().Kind, QString("Question"));
        QCOMPARE(P.Shown.last().Caption, QString("Ingen forbindelse"));
        const QRegularExpression Asked(U("^Der er ingen forbindelse til Pelko, så SMS´en kan ikke sendes nu\\. "
                                         "Programmet prøver igen om [0-9]+ sekunder?\\.\r\rVil du prøve nu\\?$"));
        QVERIFY2(Asked.match(P.Shown.last().Text).hasMatch(), qPrintable(P.Shown.last().Text));
        QVERIFY(!P.Shown.last().DefaultNo); // trying again costs nothing
        QVERIFY(Retry.Pending());
        QCOMPARE(LogTexts(Dir).count("Tester mobilnummer og adgangskode"), 1);

        // Back, and Yes: tried at once. The message waits for the user.
        Op.Control(R"({"down": false})");
        P.Answers = {true};
        F->Composer().BtnSendSMSClick();
        QCOMPARE(P.Shown.size(), 3);
        QCOMPARE(P.Shown.last().Caption, QString("Ingen forbindelse"));
        QVERIFY(!Retry.Enabled());
        QCOMPARE(LogTexts(Dir).count("Tester mobilnummer og adgangskode"), 2);
        QTRY_VERIFY_WITH_TIMEOUT(F->Account().LogonState() == lsLoggedOn && F->Account().PricesKnown(), 60000);
        QCOMPARE(Controls(F).Composer.LabelPris->text(), QString("kr 0.29"));
        QCOMPARE(Memo(*F), QString("Hej"));
        QCOMPARE(Count(Op, "SendMessage"), 0);
        QVERIFY(!Dir.Exists("SendteSMS.txt"));
        QCOMPARE(P.Shown.size(), 3);
    }

    void WrongPasswordIsNotTriedAgain()
    {
        TFakeOperator Op;
        QVERIFY2(Op.Started(), qPrintable(Op.Error()));
        TTestDir Dir;
        Dir.Write("PelkoVivozav.ini", Ini(Md5Hex("forkert")));
        TScriptedPrompter P;
        auto F = Start(Dir, P, Op.Endpoint());
        const TSwitchTimer& Retry = F->Account().LogonRetryTimer();
        QTRY_COMPARE_WITH_TIMEOUT(F->Account().LogonState(), lsNone, 60000);
        QVERIFY(F->StatusText().startsWith("FEJL ved check af mobilnummer og adgangskode: "));
        QVERIFY(!Retry.Enabled());
        QCOMPARE(Count(Op, "Login"), 1);
        // "Send SMS" says that the password was refused, in the service's words.
        Controls(F).Composer.EditEkstraNumre->setText("12345678");
        Controls(F).Composer.MemoBeskedTekst->setPlainText("Hej");
        F->Composer().BtnSendSMSClick();
        QCOMPARE(P.Texts("Error"),
                 QStringList{U("Pelko har afvist adgangskoden til mobilnummer 20202020: Mobilnummer eller adgangskode "
                               "er forkert. Prøv igen.\r\rRet mobilnummer eller adgangskode under opsætnings fanen.")});
        QCOMPARE(Count(Op, "Login"), 1);

        // Away first, then back with a refusal: the tries stop there.
        Op.Control(R"({"down": 503})");
        F->Account().Logon();
        QTRY_VERIFY_WITH_TIMEOUT(Retry.Pending(), 60000);
        Op.Control(R"({"down": false})");
        emit F->Account().findChild<TSwitchTimer*>("TimerLogonRetry")->Timeout();
        QTRY_COMPARE_WITH_TIMEOUT(F->Account().LogonState(), lsNone, 60000);
        QVERIFY(F->StatusText().startsWith("FEJL ved check af mobilnummer og adgangskode: "));
        QVERIFY(!Retry.Enabled());
        // A click on the balance asks nothing more.
        const qsizetype Before = Controls(F).DebugLog.MemoDebugLog->PlainText().count("Sender: ");
        QTest::mouseClick(Controls(F).Shell.PanelSaldo, Qt::LeftButton);
        QCOMPARE(Controls(F).DebugLog.MemoDebugLog->PlainText().count("Sender: "), Before);
        QCOMPARE(Count(Op, "Login"), 3);
    }
};

QTEST_MAIN(TstComposeSafety)
#include "tst_compose_safety.moc"
