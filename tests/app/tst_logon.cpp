/*
 * Drives the real main window through logon, balance and price fetching, and checks what reaches
 * the status line, the panels, the activity log, the debug log and the wire. Settings go into a
 * folder of the test's own before the window is built, and the window talks either to a local
 * TFakeOperator or to an endpoint where requests fail. A logon starts from
 * ApplicationEventsActivate or directly from Account().Logon(). Answers come in through the event
 * loop, so checks on them wait with QTRY macros, while checks without a wait pin down what happens
 * synchronously. Some tests skip the transport and hand an answer straight to RequestDone.
 */
#include "support/MainWindow.h"
#include "service/NetworkWatch.h"
#include "service/SOAPThread.h"
#include "settings/Settings.h"
#include "support/AccountAnswers.h"
#include "support/FakeOperator.h"
#include "support/DeadEndpoint.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDir.h"
#include <QAccessible>
#include <QLabel>
#include <QNetworkInformation>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QtTest>

namespace {
// Builds a settings file with the current ClientVersion, so no version notice opens during
// activation. Digest is the MD5 of the password in hex, not the password itself. Extra lands in
// the same [System] section, so it must consist of whole lines ending in CRLF.
QByteArray Ini(const QByteArray& Mobile, const QByteArray& Digest, const QByteArray& Extra = {})
{
    return "[System]\r\nKlient version=" + QByteArray(ClientVersion) + "\r\nMobilnummer=" + Mobile + "\r\nAdgangskode=" + Digest + "\r\n" + Extra;
}

// The texts of the activity log, without their time stamps.
QStringList LogTexts(const TTestDir& Dir)
{
    // The stamps come from the running clock and cannot be compared, so they are cut off.
    // "15-12-2026 10:00:00: " is 10 + 1 + 8 + 2 = 21 characters.
    QStringList Texts;
    // Splitting at the line feed leaves a carriage return at the end of each line, which
    // chopped(1) removes. The size test also drops the empty piece after the last line feed.
    for (const QByteArray& Line : Dir.Read("Log.txt").split('\n'))
        if (Line.size() > 21) Texts << QString::fromLatin1(Line.mid(21).chopped(1));
    return Texts;
}

// Reads the last label in the status bar, or gives an empty text while there is none. A caller can
// therefore wait for the prices by waiting for a text that is not empty.
QString PriceSection(TMainForm& F)
{
    const QList<QLabel*> Labels = Controls(F).Shell.StatusBar->findChildren<QLabel*>();
    return Labels.isEmpty() ? QString() : Labels.last()->text();
}
}

class TstLogon : public QObject {
    Q_OBJECT

    std::unique_ptr<TMainForm> Make(const TTestDir& Dir, TScriptedPrompter& P, const TEndpoint& E)
    {
        return std::make_unique<TMainForm>(Dir.Path(), P, E);
    }

private slots:
    void StartupWithStoredCredentials()
    {
        TFakeOperator Op;
        QVERIFY2(Op.Started(), qPrintable(Op.Error()));
        Op.Control(R"({"balance": "100.5", "domestic": "0.29", "foreign": "1.5"})");
        TTestDir Dir;
        Dir.Write("PelkoVivozav.ini", Ini(TFakeOperator::Mobile, TFakeOperator::PasswordMd5()));
        TScriptedPrompter P;
        auto F = Make(Dir, P, Op.Endpoint());
        F->ApplicationEventsActivate();
        // Checked before the event loop runs again, so no answer can have been handled yet: the
        // activation itself must have set the state and the status text.
        QCOMPARE(F->Account().LogonState(), lsChecking);
        QCOMPARE(F->StatusText(), QString("Tester mobilnummer og adgangskode"));

        // Balance and prices are fetched side by side and may arrive in either order. Both waits
        // must be over before the log and the request count are compared.
        QTRY_COMPARE_WITH_TIMEOUT(Controls(F).Shell.PanelSaldo->text(), QString("kr. 100.50"), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(PriceSection(*F), QString("SMS priser indland/udland 0.29 / 1.50"), 60000);
        QCOMPARE(F->Account().LogonState(), lsLoggedOn);
        // Prices are kept as whole numbers in ten-thousandths of a krone: 0.29 becomes 2900 and
        // 1.5 becomes 15000.
        QCOMPARE(F->Account().DomesticPrice(), qint64(2900));
        QCOMPARE(F->Account().ForeignPrice(), qint64(15000));
        QCOMPARE(Controls(F).Composer.ComboBoxFraNummer->currentText(), QString(TFakeOperator::Mobile));
        // What follows "Klar - " depends on which answer came last, so just the start is compared.
        QVERIFY(F->StatusText().startsWith("Klar - "));
        QVERIFY(F->Account().BalanceTimer().Enabled());
        // The settings file names no interval, so this is the default: 10 minutes, or 600000 ms.
        QCOMPARE(F->Account().BalanceTimer().Interval(), 600000);

        const QStringList Log = LogTexts(Dir);
        // These five lines have a fixed order, because both fetches are announced before either
        // answer is handled. The two lines about received answers can swap places, so the rest is
        // compared as a set.
        QCOMPARE(Log.mid(0, 5), (QStringList{"Program start", "Tester mobilnummer og adgangskode",
                                             "Mobilnummer og adgangskode er i orden", "Henter saldo",
                                             "Henter SMS priser"}));
        QCOMPARE(QSet<QString>(Log.begin() + 5, Log.end()), (QSet<QString>{"Saldo modtaget", "SMS priser modtaget"}));

        // The debug log shows each request masked, and each raw answer.
        const QString Debug = Controls(F).DebugLog.MemoDebugLog->PlainText();
        QVERIFY(Debug.contains("Sender: <Login xmlns=\"http://sms.pelko.example/\"><cellphone>xxx</cellphone>"
                               "<password>xxx</password></Login>"));
        // Three requests in all: logon, balance and prices.
        QCOMPARE(Debug.count("Sender: "), 3);
        QCOMPARE(Debug.count("Modtager: "), 3);
        QVERIFY(Debug.contains("<GetBalanceResult>100.5</GetBalanceResult>"));
        QVERIFY(!Debug.contains(QString::fromLatin1(TFakeOperator::PasswordMd5())));
        QVERIFY(!Debug.contains(TFakeOperator::Mobile));
        // ... while the wire carried the real credentials.
        const QList<QByteArray> Wire = Op.Requests();
        QCOMPARE(Wire.size(), 3);
        QVERIFY(Wire.first().contains("<cellphone>" + QByteArray(TFakeOperator::Mobile) + "</cellphone><password>"
                                      + TFakeOperator::PasswordMd5() + "</password>"));
    }

    void AnswersArriveWhileTheVersionNoticeIsOpen()
    {
        TFakeOperator Op;
        QVERIFY2(Op.Started(), qPrintable(Op.Error()));
        TTestDir Dir;
        // Written by hand instead of through Ini, because the missing "Klient version" is what
        // makes the notice open.
        Dir.Write("PelkoVivozav.ini", "[System]\r\nMobilnummer=" + QByteArray(TFakeOperator::Mobile)
                                          + "\r\nAdgangskode=" + TFakeOperator::PasswordMd5() + "\r\n");
        TScriptedPrompter P;
        std::unique_ptr<TMainForm> F;
        bool LoggedOnWhileOpen = false;
        // The notice stays "open" until the logon and the balance have come
        // through the event loop, as they do under a real modal box.
        P.WhileOpen = [&] {
            // Pumps events until a balance is in, which requires an accepted logon first. The
            // deadline ends the loop after 20 seconds, so a lost answer fails the test instead of
            // hanging it.
            QDeadlineTimer Deadline(20000);
            while (!Deadline.hasExpired() && F->Account().Balance().isEmpty())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            // The result is stored and checked after the activation. It starts as false, so the
            // test also fails if the notice never opens.
            LoggedOnWhileOpen = F->Account().LogonState() == lsLoggedOn && !F->Account().Balance().isEmpty();
        };
        // The callback holds F by reference and F is empty until this assignment, so the notice
        // must not open while the window is being built.
        F = Make(Dir, P, Op.Endpoint());
        F->ApplicationEventsActivate();
        QCOMPARE(P.Texts("Information").size(), 1);
        QVERIFY(LoggedOnWhileOpen);
    }

    void RefusedCredentials()
    {
        TFakeOperator Op;
        QVERIFY2(Op.Started(), qPrintable(Op.Error()));
        TTestDir Dir;
        // The digest of another password than the operator's, so the number is known but the logon
        // is refused.
        Dir.Write("PelkoVivozav.ini", Ini(TFakeOperator::Mobile, Md5Hex("forkert")));
        TScriptedPrompter P;
        auto F = Make(Dir, P, Op.Endpoint());
        F->ApplicationEventsActivate();
        // Activation has already moved the state to lsChecking, so reaching lsNone here means that
        // the refusal was handled.
        QTRY_COMPARE_WITH_TIMEOUT(F->Account().LogonState(), lsNone, 60000);
        QVERIFY(F->StatusText().startsWith("FEJL ved check af mobilnummer og adgangskode: "));
        // The service's own explanation must follow the prefix. Its wording is not fixed here,
        // just that there is some.
        QVERIFY(F->StatusText().size() > QString("FEJL ved check af mobilnummer og adgangskode: ").size());
        QCOMPARE(Controls(F).Shell.PanelStatus->palette().color(QPalette::Window), QColor(255, 0, 0));
        QCOMPARE(Op.Requests().size(), 1); // no balance or prices after a refusal
    }

    void HostileRefusalIsShownAsPlainText()
    {
        TFakeOperator Op;
        QVERIFY2(Op.Started(), qPrintable(Op.Error()));
        // Markup, an entity and UTF-8 bytes: decoded for reading, shown and
        // logged as text.
        Op.Control(R"({"next": {"result_text": "<b>Forkert</b> &amp; Pr\u00f8v igen \u0141"}})");
        TTestDir Dir;
        Dir.Write("PelkoVivozav.ini", Ini(TFakeOperator::Mobile, TFakeOperator::PasswordMd5()));
        TScriptedPrompter P;
        auto F = Make(Dir, P, Op.Endpoint());
        F->Account().Logon();
        QTRY_COMPARE_WITH_TIMEOUT(F->Account().LogonState(), lsNone, 60000);
        // The tags stay as typed, "&amp;" is read as "&", and the letter U+0141, which the
        // program's single-byte text cannot hold, turns into "?".
        QCOMPARE(F->StatusText(), QString::fromUtf8("FEJL ved check af mobilnummer og adgangskode: <b>Forkert</b> & Prøv igen ?"));
        // With QLabel's default automatic format, a text holding <b> could be drawn as rich text
        // instead of being shown literally.
        QCOMPARE(Controls(F).Shell.LabelStatus->textFormat(), Qt::PlainText);
        // The log file has one byte per character, so the letter ø is the single byte F8 and not
        // its two UTF-8 bytes.
        QVERIFY(Dir.Read("Log.txt").contains("FEJL ved check af mobilnummer og adgangskode: <b>Forkert</b> & Pr\xF8v igen ?\r\n"));
    }

    void DeadServiceShowsErr()
    {
        TTestDir Dir;
        Dir.Write("PelkoVivozav.ini", Ini("12345678", Md5Hex("x")));
        TScriptedPrompter P;
        auto F = Make(Dir, P, DeadEndpoint());
        F->ApplicationEventsActivate();
        // The failure is logged as it always was; the status line tells of
        // the next try.
        QTRY_COMPARE_WITH_TIMEOUT(F->StatusText(),
                                  QString::fromUtf8("Ingen forbindelse til Pelko - prøver igen om 30 sekunder"), 60000);
        QVERIFY(LogTexts(Dir).contains("FEJL: ERR"));
        QCOMPARE(F->Account().LogonState(), lsChecking); // still waiting for a usable logon
        QVERIFY(F->Account().LogonRetryTimer().Enabled());
        // Nothing came back, so the entry for the raw answer is present but empty.
        QVERIFY(Controls(F).DebugLog.MemoDebugLog->PlainText().endsWith("Modtager: "));
        F->PanelSaldoClick(); // not logged on: the click tries the logon again at once
        // Compared with no wait after the click: the second request is logged before
        // PanelSaldoClick returns.
        QCOMPARE(Controls(F).DebugLog.MemoDebugLog->PlainText().count("Sender: "), 2);
        // The wait grows from 30 seconds to 1 minute. A try started by a click counts as a failed
        // try like any other and does not start the waits over.
        QTRY_COMPARE_WITH_TIMEOUT(F->StatusText(),
                                  QString::fromUtf8("Ingen forbindelse til Pelko - prøver igen om 1 minut"), 60000);
    }

    // The balance panel tells, by its tooltip and to a screen reader, what
    // a press on it does now: try the logon again at once while a failed
    // one waits, fetch the balance while logged on.
    void BalancePanelTellsWhatAPressDoes()
    {
        TTestDir Dir;
        Dir.Write("PelkoVivozav.ini", Ini("12345678", Md5Hex("x")));
        TScriptedPrompter P;
        auto F = Make(Dir, P, DeadEndpoint());
        QLabel* Panel = Controls(F).Shell.PanelSaldo;
        // Asks for the accessible interface anew at each call, so it reads what a screen reader
        // would be told at that moment.
        const auto Description = [&] {
            return QAccessible::queryAccessibleInterface(Panel)->text(QAccessible::Description);
        };
        QCOMPARE(Panel->toolTip(), QString());
        F->Account().Logon();
        QTRY_VERIFY_WITH_TIMEOUT(F->Account().LogonRetryWaiting(), 60000);
        const QString TryNow = QString::fromUtf8("Tryk for at prøve at logge på igen nu.");
        QCOMPARE(Panel->toolTip(), TryNow);
        QCOMPARE(Description(), TryNow);
        F->PanelSaldoClick(); // tried: nothing waits while it is on its way
        QCOMPARE(Panel->toolTip(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(F->Account().LogonRetryWaiting(), 60000);
        QCOMPARE(Panel->toolTip(), TryNow);
        // An empty answer to rkLogin means accepted; a refusal carries its text. Handing it in
        // directly gives a successful logon although the endpoint never answers.
        F->Account().RequestDone("", "raw", rkLogin, 0); // the service answers at last
        QCOMPARE(F->Account().LogonState(), lsLoggedOn);
        QCOMPARE(Panel->toolTip(), QString("Tryk for at hente saldoen nu."));
        QCOMPARE(Description(), QString("Tryk for at hente saldoen nu."));
    }

    // The system reports the network back: the logon that waits for its
    // next try goes at once.
    void NetworkBackTriesTheLogonAtOnce()
    {
        TTestDir Dir;
        Dir.Write("PelkoVivozav.ini", Ini("12345678", Md5Hex("x")));
        TScriptedPrompter P;
        auto F = Make(Dir, P, DeadEndpoint());
        // The watch starts once the window is up, never while it is built.
        QVERIFY(!F->NetworkWatch().Started());
        QCOMPARE(F->NetworkWatch().Backend(), QString());
        F->ApplicationEventsActivate(); // logs on with the stored credentials
        // Activation has returned but the watch is still not started: that happens in a later turn
        // of the event loop, which the next line lets run.
        QVERIFY(!F->NetworkWatch().Started());
        QTRY_VERIFY(F->NetworkWatch().Started());
        QNetworkInformation* Info = QNetworkInformation::instance();
        // Without a backend there is no object to send the signals from, so the rest is skipped.
        // The watch must still have counted as started by then.
        if (!Info) QSKIP("The system's network information has no backend here");
        QCOMPARE(F->NetworkWatch().Backend(), Info->backendName());
        QTRY_VERIFY_WITH_TIMEOUT(F->Account().LogonRetryWaiting(), 60000);
        // Counts logons alone, by their opening tag, so requests of other kinds could not disturb
        // the numbers.
        const auto Logons = [&] { return Controls(F).DebugLog.MemoDebugLog->PlainText().count("<Login "); };
        QCOMPARE(Logons(), 1);
        // Reachable all along, or still away: no news.
        emit Info->reachabilityChanged(QNetworkInformation::Reachability::Online);
        emit Info->reachabilityChanged(QNetworkInformation::Reachability::Disconnected);
        emit Info->reachabilityChanged(QNetworkInformation::Reachability::Local);
        QCOMPARE(Logons(), 1);
        QVERIFY(F->Account().LogonRetryWaiting());
        // This time Online follows Disconnected and Local, so it is a return of the network. The
        // signal is emitted by hand and the new logon is expected before emit returns.
        emit Info->reachabilityChanged(QNetworkInformation::Reachability::Online);
        QCOMPARE(Logons(), 2);
        QVERIFY(!F->Account().LogonRetryWaiting());
        QCOMPARE(F->Account().LogonState(), lsChecking);
        QTRY_VERIFY_WITH_TIMEOUT(F->Account().LogonRetryWaiting(), 60000);
        // The second failure in a row waits 60000 ms: a try set off by the network does not take
        // the wait back to 30 seconds.
        QCOMPARE(F->Account().LogonRetryTimer().Interval(), 60000);
    }

    void LogonCheckSwitchedOff()
    {
        TFakeOperator Op;
        QVERIFY2(Op.Started(), qPrintable(Op.Error()));
        TTestDir Dir;
        Dir.Write("PelkoVivozav.ini",
                  Ini(TFakeOperator::Mobile, TFakeOperator::PasswordMd5(), "Check mobil og kode ved program start=0\r\n"));
        TScriptedPrompter P;
        auto F = Make(Dir, P, Op.Endpoint());
        F->ApplicationEventsActivate();
        // With the check switched off, the stored credentials are taken as they are, so the state
        // is lsLoggedOn at once, without any answer.
        QCOMPARE(F->Account().LogonState(), lsLoggedOn);
        QCOMPARE(Controls(F).Composer.ComboBoxFraNummer->count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!PriceSection(*F).isEmpty() && F->Account().Balance().size() > 0, 60000);
        // Run after balance and prices are in, so the list holds the requests that a logon would
        // have preceded.
        for (const QByteArray& R : Op.Requests()) QVERIFY(!R.contains("<Login "));
    }

    void BalanceRefreshAndQuickPoll()
    {
        TFakeOperator Op;
        QVERIFY2(Op.Started(), qPrintable(Op.Error()));
        Op.Control(R"({"balance": "100.5"})");
        TTestDir Dir;
        Dir.Write("PelkoVivozav.ini", Ini(TFakeOperator::Mobile, TFakeOperator::PasswordMd5()));
        TScriptedPrompter P;
        auto F = Make(Dir, P, Op.Endpoint());
        F->Account().Logon();
        // Logged on, and the balance and the prices in: nothing more is on its way.
        QTRY_VERIFY_WITH_TIMEOUT(F->Account().Balance() == "100.50" && F->Account().PricesKnown(), 60000);
        QCOMPARE(F->Account().LogonState(), lsLoggedOn);
        QCOMPARE(Op.Requests().size(), 3);

        // After an accepted message: three quick polls of an unchanged balance,
        // the third answer returns to the normal interval.
        F->Account().ArmQuickPoll();
        QCOMPARE(F->Account().QuickPollsLeft(), 3);
        QCOMPARE(F->Account().BalanceTimer().Interval(), 10000);
        // Traced: after the first and second answers 2 and 1 polls are left and the interval stays
        // at 10000 ms; after the third none is left and it goes back to 600000 ms.
        for (int Expected : {2, 1, 0}) {
            const int Before = Op.Requests().size();
            // Calls the timer's handler directly instead of waiting 10 seconds for it to fire.
            F->Account().TimerCheckSaldoTimer();
            // The timer is off while a poll is on its way, so polls cannot overlap; handling the
            // answer turns it on again.
            QVERIFY(!F->Account().BalanceTimer().Enabled());
            QTRY_COMPARE_WITH_TIMEOUT(Op.Requests().size(), Before + 1, 60000);
            QTRY_VERIFY_WITH_TIMEOUT(F->Account().BalanceTimer().Enabled(), 60000);
            QCOMPARE(F->Account().QuickPollsLeft(), Expected);
            QCOMPARE(F->Account().BalanceTimer().Interval(), Expected ? 10000 : 600000);
        }

        // A failed poll leaves the timer off with its count.
        F->Account().ArmQuickPoll();
        Op.Control(R"({"next": {"status": 500, "body": "fault"}})");
        F->Account().TimerCheckSaldoTimer();
        QTRY_COMPARE_WITH_TIMEOUT(F->StatusText(), QString("Klar - FEJL: ERR"), 60000);
        QVERIFY(!F->Account().BalanceTimer().Enabled());
        QCOMPARE(F->Account().QuickPollsLeft(), 3);
    }

    void CraftedCredentialsCannotUnmaskTheDigest_data()
    {
        QTest::addColumn<QByteArray>("Mobile");
        // Put into the request unescaped, this number would close its element early and bring a
        // second "</password>", and the masking of the password could then miss the digest. The
        // counts of one below show that it is escaped.
        QTest::newRow("closing tags") << QByteArray("a</cellphone>b</password>");
        QTest::newRow("opening tag") << QByteArray("<password>");
        QTest::newRow("entity") << QByteArray("1&2");
    }
    void CraftedCredentialsCannotUnmaskTheDigest()
    {
        QFETCH(QByteArray, Mobile);
        TTestDir Dir;
        const QByteArray Digest = Md5Hex("hemmelig");
        Dir.Write("PelkoVivozav.ini", Ini(Mobile, Digest));
        TScriptedPrompter P;
        auto F = Make(Dir, P, DeadEndpoint());
        F->Account().Logon();
        QCOMPARE(F->Account().LogonState(), lsChecking);
        // LastRequest holds the request as it is sent, with the digest in it; the debug log must
        // hold the masked form.
        QVERIFY(F->Account().LastRequest().contains("<password>" + Digest + "</password>"));
        QCOMPARE(F->Account().LastRequest().count("<cellphone>"), 1);
        QCOMPARE(F->Account().LastRequest().count("</password>"), 1);
        QVERIFY(!Controls(F).DebugLog.MemoDebugLog->PlainText().contains(QString::fromLatin1(Digest)));
        QTRY_VERIFY_WITH_TIMEOUT(LogTexts(Dir).contains("FEJL: ERR"), 60000);
    }

    void AnswersHandledWithoutNetwork()
    {
        TTestDir Dir;
        TScriptedPrompter P;
        auto F = Make(Dir, P, DeadEndpoint());
        QVERIFY(AnswerLogon(F->Account()));
        F->Account().RequestDone("<DomesticPrice>0.29</DomesticPrice><ForeignPrice>1.5</ForeignPrice>", "raw", rkPricePlan);
        QCOMPARE(PriceSection(*F), QString("SMS priser indland/udland 0.29 / 1.50"));
        // A price that is no number and a price that is missing both count as 0.00, replacing the
        // earlier prices.
        F->Account().RequestDone("<DomesticPrice>x</DomesticPrice>", "raw", rkPricePlan);
        QCOMPARE(PriceSection(*F), QString("SMS priser indland/udland 0.00 / 0.00"));
        // The second price answer must reuse the label. PriceSection relies on this, since it
        // reads the last one.
        QCOMPARE(Controls(F).Shell.StatusBar->findChildren<QLabel*>().size(), 1);

        // A balance that is no number is unknown, as before the first answer.
        F->Account().RequestDone("not a number", "raw", rkBalance);
        QCOMPARE(Controls(F).Shell.PanelSaldo->text(), QString("kr. -,--"));
        QCOMPARE(F->Desktop().CoolTrayIcon()->toolTip(), QString("Pelko Vivozav - Saldo kr. -,--"));

        // The first text is what the program acts on, here an error code; the second is the raw
        // answer, which goes to the debug log unchanged.
        F->Account().RequestDone("ERR2", "<html/>", rkBalance);
        QCOMPARE(F->StatusText(), QString("Klar - FEJL: ERR2"));
        QVERIFY(Controls(F).DebugLog.MemoDebugLog->PlainText().endsWith("Modtager: <html/>"));

        // A zero refresh time never fires, yet the panel still refreshes.
        F->Settings().WriteInteger("System", "Hent saldo antal minutter", 0);
        F->Account().SettingsChanged();
        // Enabled tells that the timer is switched on, Pending that a shot is due. At an interval
        // of 0 the first holds without the second.
        QVERIFY(F->Account().BalanceTimer().Enabled());
        QVERIFY(!F->Account().BalanceTimer().Pending());
    }

    void ClosingWithARequestInFlight()
    {
        TFakeOperator Op;
        QVERIFY2(Op.Started(), qPrintable(Op.Error()));
        // Holds the answer back, so the request is still under way when the window goes.
        Op.Control(R"({"next": {"delay": 25}})");
        TTestDir Dir;
        Dir.Write("PelkoVivozav.ini", Ini(TFakeOperator::Mobile, TFakeOperator::PasswordMd5()));
        TScriptedPrompter P;
        {
            auto F = Make(Dir, P, Op.Endpoint());
            F->Account().Logon();
            QCOMPARE(TSOAPThread::LiveCount(), 1);
        }
        // Checked right after the block's end: the window's destructor must not return while its
        // request thread is alive.
        QCOMPARE(TSOAPThread::LiveCount(), 0);
        QCoreApplication::processEvents(); // nothing queued may reach the destroyed window
        QVERIFY(P.Texts("Error").isEmpty());
    }
};

// The class uses Q_OBJECT inside a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TstLogon)
#include "tst_logon.moc"
