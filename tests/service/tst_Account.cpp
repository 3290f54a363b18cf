// The account's rules without a window: every answer finds its own request,
// a logon that failed on the way is tried again with growing waits (and at
// once when the network is back), the low-balance notice comes once per fall
// once it has been shown, and the cost of a send is weighed against the
// balance.
#include "messages/Composer.h"
#include "service/Account.h"
#include "service/AccountRules.h"
#include "settings/Settings.h"
#include "support/RecordingAccount.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDir.h"
#include <QSignalSpy>
#include <QtTest>

namespace {
struct TShown {
    AnsiString Text;
    int Colour;
    bool Log;
};

// The window's status line as the account sees it: every status recorded,
// and, on demand, a line that cannot be written (the log's file refused).
class TStatusHost : public TPageHost {
public:
    explicit TStatusHost(TPrompter& Prompter)
        : FPrompter(Prompter)
    {
    }
    void ShowStatus(const AnsiString& Text, int Colour, int, bool Log) override
    {
        if (Log && LogFails) throw std::runtime_error("Kan ikke skrive til Log.txt");
        Shown.append({Text, Colour, Log});
    }
    void WriteLog(const AnsiString&) override {}
    TPrompter& Prompter() override { return FPrompter; }
    QDateTime Now() const override { return {}; }
    int ExecDialog(QDialog&) override { return 0; }
    QWidget* DialogParent() override { return nullptr; }

    QList<TShown> Shown;
    bool LogFails = false;

private:
    TPrompter& FPrompter;
};

// An account on a settings file of its own, whose requests go nowhere:
// each is noted, and the test hands in the answers.
struct TAccountFixture {
    TTestDir Dir;
    TIniFile Settings{Dir.File("PelkoVivozav.ini")};
    TScriptedPrompter Prompter;
    TStatusHost Host{Prompter};
    QList<TShown>& Shown = Host.Shown;
    TRecordingAccount Recording{Settings, Host};
    TAccount& Account = Recording.Account();
    const QList<TStartedRequest>& Sent = Recording.Requests();

    explicit TAccountFixture(const QByteArray& Extra = {})
    {
        Dir.Write("PelkoVivozav.ini", "[System]\r\nMobilnummer=20202020\r\nAdgangskode=" + Md5Hex("x") + "\r\n" + Extra);
    }
    int Logons() const
    {
        int N = 0;
        for (const TStartedRequest& S : Sent) N += S.Kind == rkLogin;
        return N;
    }
    TRequestId LastId() const { return Sent.isEmpty() ? 0 : Sent.last().Id; }
    // The answer to the last request sent.
    void Answer(const AnsiString& Result) { Account.RequestDone(Result, "raw", Sent.last().Kind, Sent.last().Id); }
    // Logged on as the service's yes to the logon makes it.
    void LogOn()
    {
        Account.Logon();
        Answer("");
        QCOMPARE(Account.LogonState(), lsLoggedOn);
    }
    AnsiString Status() const { return Shown.isEmpty() ? AnsiString() : Shown.last().Text; }
    // The account's timer going off, as its time being up makes it.
    void Fire(const TSwitchTimer& Timer)
    {
        auto* Own = Account.findChild<TSwitchTimer*>(Timer.objectName());
        QVERIFY(Own == &Timer);
        emit Own->Timeout();
    }
};

AnsiString Ansi(const char* Utf8) { return QStringToAnsi(QString::fromUtf8(Utf8)); }

QList<TLogonState> States(const QSignalSpy& Spy)
{
    QList<TLogonState> R;
    for (const QList<QVariant>& Args : Spy) R << Args.at(0).value<TLogonState>();
    return R;
}
}

class TstAccount : public QObject {
    Q_OBJECT
private slots:
    // ---- Each answer finds its own request ----------------------------------

    void AnswersCarryTheirRequestsId()
    {
        TAccountFixture A;
        QSignalSpy Answered(&A.Account, &TAccount::Answered);
        QSignalSpy Failed(&A.Account, &TAccount::Failed);
        const TRequestId First = A.Account.Request("<SendMessage/>", "<SendMessageResult>", rkSendMessage);
        const TRequestId Second = A.Account.Request("<SendMessage/>", "<SendMessageResult>", rkSendMessage);
        QVERIFY(First != 0 && Second != 0 && First != Second);
        QCOMPARE(A.Sent.at(0).Id, First);
        QCOMPARE(A.Sent.at(1).Id, Second);

        // Answered the other way round: each keeps its own Id.
        A.Account.RequestDone("<ResultCode>0</ResultCode>", "raw", rkSendMessage, Second);
        A.Account.RequestDone("ERR", "", rkSendMessage, First);
        QCOMPARE(Answered.size(), 1);
        QCOMPARE(Answered.first().at(0).value<TRequestKind>(), rkSendMessage);
        QCOMPARE(Answered.first().at(2).value<TRequestId>(), Second);
        QCOMPARE(Failed.size(), 1);
        QCOMPARE(Failed.first().at(0).value<TRequestKind>(), rkSendMessage);
        QCOMPARE(Failed.first().at(1).toByteArray(), QByteArray("ERR"));
        QCOMPARE(Failed.first().at(2).value<TRequestId>(), First);
    }

    // Whether a failed request reached the service travels with the failure:
    // only a request that never left is surely not acted on.
    void FailuresTellWhetherTheRequestLeft_data()
    {
        QTest::addColumn<QByteArray>("Sentinel");
        QTest::addColumn<bool>("Left");     // the worker's word
        QTest::addColumn<bool>("Reported"); // what Failed says
        QTest::newRow("no connection") << QByteArray("ERR") << false << false;
        QTest::newRow("no answer after sending") << QByteArray("ERR") << true << true;
        // An answer without a result came from somewhere: the request went.
        QTest::newRow("an answer without a result") << QByteArray("ERR2") << false << true;
        QTest::newRow("ERR2 after sending") << QByteArray("ERR2") << true << true;
    }
    void FailuresTellWhetherTheRequestLeft()
    {
        QFETCH(QByteArray, Sentinel);
        QFETCH(bool, Left);
        QFETCH(bool, Reported);
        TAccountFixture A;
        QSignalSpy Failed(&A.Account, &TAccount::Failed);
        const TRequestId Id = A.Account.Request("<SendMessage/>", "<SendMessageResult>", rkSendMessage);
        A.Account.RequestDone(Sentinel, "", rkSendMessage, Id, Left);
        QCOMPARE(Failed.size(), 1);
        QCOMPARE(Failed.first().at(2).value<TRequestId>(), Id);
        QCOMPARE(Failed.first().at(3).toBool(), Reported);
    }

    // ---- The logon comes back by itself -------------------------------------

    void RetryWaits_data()
    {
        QTest::addColumn<int>("CapMs");
        QTest::addColumn<QList<int>>("Waits");
        QTest::newRow("ten minutes") << 600000 << QList<int>{30000, 60000, 120000, 240000, 480000, 600000, 600000};
        QTest::newRow("an hour") << 3600000
                                 << QList<int>{30000, 60000, 120000, 240000, 480000, 960000, 1920000, 3600000, 3600000};
        QTest::newRow("cap below the first wait") << 10000 << QList<int>{30000, 30000};
        QTest::newRow("no cap") << 0 << QList<int>{30000, 30000};
    }
    void RetryWaits()
    {
        QFETCH(int, CapMs);
        QFETCH(QList<int>, Waits);
        int Previous = 0;
        for (int Expected : Waits) {
            Previous = NextLogonRetryMs(Previous, CapMs);
            QCOMPARE(Previous, Expected);
        }
    }

    void WaitTexts_data()
    {
        QTest::addColumn<int>("Ms");
        QTest::addColumn<QByteArray>("Text");
        QTest::newRow("half a minute") << 30000 << QByteArray("30 sekunder");
        QTest::newRow("one second") << 1000 << QByteArray("1 sekund");
        QTest::newRow("part of a second") << 1 << QByteArray("1 sekund");
        QTest::newRow("one minute") << 60000 << QByteArray("1 minut");
        QTest::newRow("eight minutes") << 480000 << QByteArray("8 minutter");
        QTest::newRow("an hour") << 3600000 << QByteArray("60 minutter");
        QTest::newRow("not whole minutes") << 90000 << QByteArray("90 sekunder");
    }
    void WaitTexts()
    {
        QFETCH(int, Ms);
        QFETCH(QByteArray, Text);
        QCOMPARE(WaitText(Ms), Text);
    }

    void FailedLogonIsTriedAgainWithGrowingWaits_data()
    {
        QTest::addColumn<QByteArray>("Minutes");
        QTest::addColumn<QByteArray>("Sentinel");
        QTest::addColumn<QList<int>>("Waits");
        QTest::addColumn<QByteArray>("FirstStatus");
        // Never longer than five minutes, whatever the balance interval.
        const QList<int> FiveMinutes{30000, 60000, 120000, 240000, 300000, 300000};
        QTest::newRow("no connection") << QByteArray() << QByteArray("ERR") << FiveMinutes
                                       << Ansi("Ingen forbindelse til Pelko - prøver igen om 30 sekunder");
        QTest::newRow("an answer that is no answer") << QByteArray() << QByteArray("ERR2") << FiveMinutes
                                                     << Ansi("Uventet svar fra Pelko - prøver igen om 30 sekunder");
        QTest::newRow("balance every 60 minutes") << QByteArray("60") << QByteArray("ERR") << FiveMinutes
                                                  << Ansi("Ingen forbindelse til Pelko - prøver igen om 30 sekunder");
        // A balance asked for more often (a hand-edited file) caps them sooner.
        QTest::newRow("balance every 2 minutes") << QByteArray("2") << QByteArray("ERR")
                                                 << QList<int>{30000, 60000, 120000, 120000}
                                                 << Ansi("Ingen forbindelse til Pelko - prøver igen om 30 sekunder");
        // A stored 0 stops the balance refresh, not the logon's tries.
        QTest::newRow("balance never") << QByteArray("0") << QByteArray("ERR") << FiveMinutes
                                       << Ansi("Ingen forbindelse til Pelko - prøver igen om 30 sekunder");
    }
    void FailedLogonIsTriedAgainWithGrowingWaits()
    {
        QFETCH(QByteArray, Minutes);
        QFETCH(QByteArray, Sentinel);
        QFETCH(QList<int>, Waits);
        QFETCH(QByteArray, FirstStatus);
        TAccountFixture A(Minutes.isEmpty() ? QByteArray() : "Hent saldo antal minutter=" + Minutes + "\r\n");
        const TSwitchTimer& Retry = A.Account.LogonRetryTimer();
        A.Account.Logon();
        QCOMPARE(A.Logons(), 1);
        QVERIFY(!Retry.Enabled());
        for (int I = 0; I < Waits.size(); ++I) {
            A.Answer(Sentinel);
            QCOMPARE(A.Account.LogonState(), lsChecking);
            QVERIFY(Retry.Enabled());
            QVERIFY(Retry.Pending());
            QCOMPARE(Retry.Interval(), Waits[I]);
            // The failure is logged as it always was; the wait is told on the
            // status line only, in red.
            QCOMPARE(A.Shown.at(A.Shown.size() - 2).Text, "FEJL: " + Sentinel);
            QVERIFY(A.Shown.at(A.Shown.size() - 2).Log);
            QVERIFY(!A.Shown.last().Log);
            QCOMPARE(A.Shown.last().Colour, 1);
            QVERIFY(A.Status().endsWith(Ansi(" - prøver igen om ") + WaitText(Waits[I])));
            if (I == 0) QCOMPARE(A.Status(), FirstStatus);
            A.Fire(Retry);
            QVERIFY(!Retry.Enabled());
            QCOMPARE(A.Logons(), I + 2);
            QCOMPARE(A.Status(), AnsiString("Tester mobilnummer og adgangskode"));
        }

        // The service answers at last: logged on, and no more tries.
        A.Answer("");
        QCOMPARE(A.Account.LogonState(), lsLoggedOn);
        QVERIFY(!Retry.Enabled());
        // A later failure starts again from the first wait.
        A.Account.Logon();
        A.Answer(Sentinel);
        QCOMPARE(Retry.Interval(), 30000);
    }

    // What the composer tells a user who presses "Send SMS" before the
    // logon: why the account is not on.
    void LogonTellsWhyItIsNotOn()
    {
        TAccountFixture A;
        A.Account.Logon();
        QCOMPARE(A.Account.LogonFailure(), AnsiString());
        A.Answer("ERR2");
        QCOMPARE(A.Account.LogonFailure(), AnsiString("ERR2"));
        A.Account.TimerLogonRetryTimer();
        A.Answer("ERR");
        QCOMPARE(A.Account.LogonFailure(), AnsiString("ERR"));
        QCOMPARE(A.Account.LogonRefusal(), AnsiString());
        // Refused, in the service's words decoded for reading.
        A.Account.TimerLogonRetryTimer();
        // Whoever hears of the change can already ask why.
        AnsiString HeardWhy;
        QObject::connect(&A.Account, &TAccount::LogonStateChanged, &A.Account,
                         [&](TLogonState S) { if (S == lsNone) HeardWhy = A.Account.LogonRefusal(); });
        A.Answer("Forkert adgangskode &amp; nummer \xC3\xB8");
        QCOMPARE(HeardWhy, AnsiString("Forkert adgangskode & nummer \xF8"));
        QCOMPARE(A.Account.LogonState(), lsNone);
        QCOMPARE(A.Account.LogonFailure(), AnsiString());
        QCOMPARE(A.Account.LogonRefusal(), AnsiString("Forkert adgangskode & nummer \xF8"));
        // Tried again (new credentials saved): no refusal until one comes.
        A.Account.Logon();
        QCOMPARE(A.Account.LogonRefusal(), AnsiString());
        A.Answer("");
        QCOMPARE(A.Account.LogonState(), lsLoggedOn);
        QCOMPARE(A.Account.LogonRefusal(), AnsiString());
        QCOMPARE(A.Account.LogonFailure(), AnsiString());
    }

    void RefusedLogonIsNotTriedAgain()
    {
        TAccountFixture A;
        const TSwitchTimer& Retry = A.Account.LogonRetryTimer();
        A.Account.Logon();
        A.Answer("ERR");
        QVERIFY(Retry.Enabled());
        A.Account.TimerLogonRetryTimer();
        // Back on the line, the service says the password is wrong.
        A.Answer(Ansi("Mobilnummer eller adgangskode er forkert. Prøv igen."));
        QCOMPARE(A.Account.LogonState(), lsNone);
        QVERIFY(!Retry.Enabled());
        QVERIFY(A.Status().startsWith("FEJL ved check af mobilnummer og adgangskode: "));
        QCOMPARE(A.Logons(), 2);
        // A click on the balance panel asks nothing then: not logged on.
        A.Account.PanelSaldoClick();
        QCOMPARE(A.Sent.size(), 2);
    }

    void ClickOnTheBalanceTriesAtOnce()
    {
        TAccountFixture A;
        const TSwitchTimer& Retry = A.Account.LogonRetryTimer();
        A.Account.Logon();
        A.Answer("ERR");
        A.Account.TimerLogonRetryTimer();
        A.Answer("ERR");
        QCOMPARE(Retry.Interval(), 60000);
        A.Account.PanelSaldoClick();
        QCOMPARE(A.Logons(), 3);
        QCOMPARE(A.Sent.last().Kind, rkLogin);
        QVERIFY(!Retry.Enabled());
        // The waits go on growing where they were.
        A.Answer("ERR");
        QCOMPARE(Retry.Interval(), 120000);

        // While the logon is on its way a click sends nothing more.
        A.Account.PanelSaldoClick();
        QCOMPARE(A.Logons(), 4);
        A.Account.PanelSaldoClick();
        QCOMPARE(A.Sent.size(), 4);
        // Logged on, a click fetches the balance as always.
        A.Answer("");
        const int Before = A.Sent.size();
        A.Account.PanelSaldoClick();
        QCOMPARE(A.Sent.size(), Before + 1);
        QCOMPARE(A.Sent.last().Kind, rkBalance);
    }

    // The system reports the network back: a logon waiting for its next try
    // goes at once; nothing else is asked for.
    void NetworkBackTriesAtOnce()
    {
        TAccountFixture A;
        const TSwitchTimer& Retry = A.Account.LogonRetryTimer();
        QSignalSpy Waiting(&A.Account, &TAccount::LogonRetryChanged);
        A.Account.NetworkOnline(); // nothing waits: nothing is sent
        QVERIFY(A.Sent.isEmpty());

        A.Account.Logon();
        A.Answer("ERR");
        QVERIFY(A.Account.LogonRetryWaiting());
        QCOMPARE(Waiting.size(), 1);
        QCOMPARE(Waiting.last().at(0).toBool(), true);
        A.Account.NetworkOnline();
        QCOMPARE(A.Logons(), 2);
        QVERIFY(!Retry.Enabled());
        QVERIFY(!A.Account.LogonRetryWaiting());
        QCOMPARE(Waiting.size(), 2);
        QCOMPARE(Waiting.last().at(0).toBool(), false);
        // The logon on its way, or another report of the network: nothing more.
        A.Account.NetworkOnline();
        QCOMPARE(A.Sent.size(), 2);
        // Still away: the waits go on growing where they were.
        A.Answer("ERR");
        QCOMPARE(Retry.Interval(), 60000);

        // Logged on, or refused: the network's return asks for nothing.
        A.Account.NetworkOnline();
        A.Answer("");
        QCOMPARE(A.Account.LogonState(), lsLoggedOn);
        const int Before = A.Sent.size();
        A.Account.NetworkOnline();
        QCOMPARE(A.Sent.size(), Before);
        A.Account.Logon();
        A.Answer(Ansi("Forkert adgangskode"));
        A.Account.NetworkOnline();
        QCOMPARE(A.Sent.size(), Before + 1);
    }

    void OnlyTheLatestLogonIsTriedAgain()
    {
        TAccountFixture A;
        const TSwitchTimer& Retry = A.Account.LogonRetryTimer();
        A.Account.Logon();
        const TRequestId Old = A.LastId();
        A.Account.Logon(); // new credentials saved meanwhile
        A.Account.RequestDone("ERR", "", rkLogin, Old);
        QVERIFY(!Retry.Enabled());
        QCOMPARE(A.Status(), AnsiString("FEJL: ERR"));
        A.Answer("ERR");
        QVERIFY(Retry.Enabled());

        // New credentials saved while a try waits: the waits start over.
        A.Account.TimerLogonRetryTimer();
        A.Answer("ERR");
        QCOMPARE(Retry.Interval(), 60000);
        A.Account.Logon();
        QVERIFY(!Retry.Enabled());
        A.Answer("ERR");
        QCOMPARE(Retry.Interval(), 30000);

        // Credentials removed: no logon, and no more tries.
        A.Dir.Write("PelkoVivozav.ini", "[System]\r\n");
        const int Before = A.Sent.size();
        A.Account.CredentialsChanged();
        QCOMPARE(A.Account.LogonState(), lsNone);
        QVERIFY(!Retry.Enabled());
        QCOMPARE(A.Sent.size(), Before);
    }

    void OtherFailuresAreNotTriedAgain()
    {
        TAccountFixture A("Check mobil og kode ved program start=0\r\n");
        A.Account.Start();
        QCOMPARE(A.Account.LogonState(), lsLoggedOn);
        for (const TStartedRequest& S : QList<TStartedRequest>(A.Sent)) A.Account.RequestDone("ERR", "", S.Kind, S.Id);
        QVERIFY(!A.Account.LogonRetryTimer().Enabled());
        QCOMPARE(A.Logons(), 0);
    }

    // ---- Who changes the logon state ----------------------------------------

    // The state it starts from is told once at the start, so that whatever
    // was wired to the account after it was made shows it.
    void StartTellsTheStateItStartsFrom_data()
    {
        QTest::addColumn<QByteArray>("Ini");
        QTest::addColumn<QList<TLogonState>>("Told");
        QTest::addColumn<QList<TRequestKind>>("Asked");
        const QByteArray Credentials = "Mobilnummer=20202020\r\nAdgangskode=" + Md5Hex("x") + "\r\n";
        QTest::newRow("logon check") << Credentials << QList<TLogonState>{lsNone, lsChecking}
                                     << QList<TRequestKind>{rkLogin};
        QTest::newRow("logon check without credentials") << QByteArray() << QList<TLogonState>{lsNone}
                                                         << QList<TRequestKind>{};
        QTest::newRow("no logon check") << Credentials + "Check mobil og kode ved program start=0\r\n"
                                        << QList<TLogonState>{lsNone, lsLoggedOn}
                                        << QList<TRequestKind>{rkBalance, rkPricePlan};
    }
    void StartTellsTheStateItStartsFrom()
    {
        QFETCH(QByteArray, Ini);
        QFETCH(QList<TLogonState>, Told);
        QFETCH(QList<TRequestKind>, Asked);
        TAccountFixture A;
        A.Dir.Write("PelkoVivozav.ini", "[System]\r\n" + Ini);
        QSignalSpy Changed(&A.Account, &TAccount::LogonStateChanged);
        QCOMPARE(A.Account.LogonState(), lsNone);
        A.Account.Start();
        QCOMPARE(States(Changed), Told);
        QList<TRequestKind> Kinds;
        for (const TStartedRequest& S : A.Sent) Kinds << S.Kind;
        QCOMPARE(Kinds, Asked);
    }

    // New credentials saved: logged off, the user asked for them on the
    // status line, and the new ones tried at once, whatever the account
    // was doing.
    void CredentialsChangedLogsOnAnew_data()
    {
        QTest::addColumn<QByteArray>("Before"); // "off", "on" or "waiting"
        QTest::addColumn<bool>("Credentials");  // any left in the file
        QTest::addColumn<QList<TLogonState>>("Told");
        QTest::newRow("off") << QByteArray("off") << true << QList<TLogonState>{lsChecking};
        QTest::newRow("logged on") << QByteArray("on") << true << QList<TLogonState>{lsNone, lsChecking};
        QTest::newRow("a failed logon waits") << QByteArray("waiting") << true << QList<TLogonState>{lsNone, lsChecking};
        QTest::newRow("logged on, credentials removed") << QByteArray("on") << false << QList<TLogonState>{lsNone};
        QTest::newRow("waiting, credentials removed") << QByteArray("waiting") << false << QList<TLogonState>{lsNone};
    }
    void CredentialsChangedLogsOnAnew()
    {
        QFETCH(QByteArray, Before);
        QFETCH(bool, Credentials);
        QFETCH(QList<TLogonState>, Told);
        TAccountFixture A;
        if (Before == "on") A.LogOn();
        if (Before == "waiting") {
            A.Account.Logon();
            A.Answer("ERR");
            QVERIFY(A.Account.LogonRetryWaiting());
        }
        if (!Credentials) A.Dir.Write("PelkoVivozav.ini", "[System]\r\n");
        const int Logons = A.Logons();
        const int Statuses = A.Shown.size();
        QSignalSpy Changed(&A.Account, &TAccount::LogonStateChanged);
        A.Account.CredentialsChanged();
        QCOMPARE(States(Changed), Told);
        QVERIFY(!A.Account.LogonRetryWaiting());
        QCOMPARE(A.Logons(), Logons + (Credentials ? 1 : 0));
        // Asked for in red, and not logged; then the logon as always.
        const TShown Asked = A.Shown.at(Statuses);
        QCOMPARE(Asked.Text, AnsiString("Indtast mobilnummer og adgangskode"));
        QCOMPARE(Asked.Colour, 1);
        QVERIFY(!Asked.Log);
        QCOMPARE(A.Status(), Credentials ? AnsiString("Tester mobilnummer og adgangskode")
                                         : AnsiString("Indtast mobilnummer og adgangskode"));
        if (Credentials) {
            A.Answer("");
            QCOMPARE(A.Account.LogonState(), lsLoggedOn);
        }
    }

    // The setup page saved: the balance is asked for at the stored interval,
    // a full interval from now.
    void SettingsChangedTakesUpTheInterval()
    {
        TAccountFixture A("Hent saldo antal minutter=5\r\n");
        const TSwitchTimer& Timer = A.Account.BalanceTimer();
        QVERIFY(!Timer.Enabled());
        A.Account.SettingsChanged();
        QVERIFY(Timer.Pending());
        QCOMPARE(Timer.Interval(), 300000);
        A.Settings.WriteInteger("System", "Hent saldo antal minutter", 0);
        A.Account.SettingsChanged();
        QVERIFY(Timer.Enabled());
        QVERIFY(!Timer.Pending()); // never: a stored 0 stops the refresh
        QVERIFY(A.Sent.isEmpty());
    }

    // ---- The account's own timers --------------------------------------------

    // After an accepted message the balance is polled every ten seconds
    // while it stays the same, three times at most; a poll that fails
    // leaves the count where it was.
    void QuickPollThroughTheTimer()
    {
        TAccountFixture A;
        A.LogOn();
        A.Account.RequestBalance();
        A.Answer("100.5");
        const TSwitchTimer& Timer = A.Account.BalanceTimer();
        QCOMPARE(Timer.Interval(), 600000);
        QCOMPARE(A.Account.QuickPollsLeft(), 0);
        A.Account.ArmQuickPoll();
        QCOMPARE(A.Account.QuickPollsLeft(), QuickPollCount);
        QCOMPARE(Timer.Interval(), QuickPollIntervalMs);
        QVERIFY(Timer.Pending());

        // A poll that fails: the timer waits, off, with its count.
        const int Before = A.Sent.size();
        A.Fire(Timer);
        QCOMPARE(A.Sent.size(), Before + 1);
        QCOMPARE(A.Sent.last().Kind, rkBalance);
        QVERIFY(!Timer.Enabled());
        A.Answer("ERR");
        QVERIFY(!Timer.Enabled());
        QCOMPARE(A.Account.QuickPollsLeft(), QuickPollCount);

        for (int Left : {2, 1, 0}) {
            A.Fire(Timer);
            QVERIFY(!Timer.Enabled());
            A.Answer("100.50");
            QVERIFY(Timer.Pending());
            QCOMPARE(A.Account.QuickPollsLeft(), Left);
            QCOMPARE(Timer.Interval(), Left ? QuickPollIntervalMs : 600000);
        }
        // Not logged on, the timer's firing asks for nothing.
        A.Account.CredentialsChanged();
        A.Answer(Ansi("Forkert adgangskode"));
        const int Sent = A.Sent.size();
        A.Fire(Timer);
        QCOMPARE(A.Sent.size(), Sent);
    }

    // What a timer or a slot does runs under the failure convention: an
    // error escaping it (here the log's file refusing the status line's
    // text) is shown in the error box, and goes no further.
    void ErrorsOfTimersAndSlotsGoToTheErrorBox_data()
    {
        QTest::addColumn<QByteArray>("Trigger");
        QTest::newRow("balance timer") << QByteArray("balance timer");
        QTest::newRow("retry timer") << QByteArray("retry timer");
        QTest::newRow("new credentials") << QByteArray("credentials");
        QTest::newRow("network back") << QByteArray("network");
        QTest::newRow("balance panel") << QByteArray("panel");
    }
    void ErrorsOfTimersAndSlotsGoToTheErrorBox()
    {
        QFETCH(QByteArray, Trigger);
        TAccountFixture A;
        if (Trigger == "balance timer") {
            A.LogOn();
            A.Account.SettingsChanged();
        } else if (Trigger != "credentials") {
            A.Account.Logon();
            A.Answer("ERR");
        }
        A.Host.LogFails = true;
        if (Trigger == "balance timer") A.Fire(A.Account.BalanceTimer());
        if (Trigger == "retry timer") A.Fire(A.Account.LogonRetryTimer());
        if (Trigger == "credentials") A.Account.CredentialsChanged();
        if (Trigger == "network") A.Account.NetworkOnline();
        if (Trigger == "panel") A.Account.PanelSaldoClick();
        QCOMPARE(A.Prompter.Texts("Error"), QStringList{"Kan ikke skrive til Log.txt."});
    }

    // ---- The low-balance notice ---------------------------------------------

    void LowBalanceNoticeOncePerFall_data()
    {
        QTest::addColumn<int>("Threshold");
        QTest::addColumn<QList<QByteArray>>("Answers");
        QTest::addColumn<QList<bool>>("Notices");
        QTest::newRow("off") << 0 << QList<QByteArray>{"100", "1", "0"} << QList<bool>{false, false, false};
        QTest::newRow("falls once, polls stay quiet")
            << 50 << QList<QByteArray>{"100", "49.99", "40", "30"} << QList<bool>{false, true, false, false};
        QTest::newRow("below from the first answer") << 50 << QList<QByteArray>{"10", "10"} << QList<bool>{true, false};
        QTest::newRow("up again, then down again")
            << 50 << QList<QByteArray>{"40", "60", "45", "50", "49"} << QList<bool>{true, false, true, false, true};
        QTest::newRow("exactly the amount is not below") << 50 << QList<QByteArray>{"50", "50.00"} << QList<bool>{false, false};
        // Compared as shown: 49.996 shows as 50.00.
        QTest::newRow("rounded as shown") << 50 << QList<QByteArray>{"49.996", "49.994"} << QList<bool>{false, true};
        QTest::newRow("no number decides nothing")
            << 50 << QList<QByteArray>{"40", "fejl", "", "30"} << QList<bool>{true, false, false, false};
        QTest::newRow("negative balance") << 1 << QList<QByteArray>{"-0.50"} << QList<bool>{true};
    }
    void LowBalanceNoticeOncePerFall()
    {
        QFETCH(int, Threshold);
        QFETCH(QList<QByteArray>, Answers);
        QFETCH(QList<bool>, Notices);
        bool Warned = false;
        for (int I = 0; I < Answers.size(); ++I)
            QVERIFY2(LowBalanceNoticeDue(Answers[I], Threshold, Warned) == Notices[I], Answers[I].constData());
    }

    void AccountTellsOfTheFall()
    {
        TAccountFixture A("Advar ved saldo under=20\r\n");
        A.LogOn();
        QSignalSpy Low(&A.Account, &TAccount::BalanceLow);
        // Shown each time, as the window does where the user sees it.
        connect(&A.Account, &TAccount::BalanceLow, &A.Account, [&] { A.Account.LowBalanceNoticeShown(); });
        for (const char* Balance : {"25", "19.5", "18", "12.345"}) {
            A.Account.RequestBalance();
            A.Answer(Balance);
        }
        QCOMPARE(Low.size(), 1);
        QCOMPARE(Low.first().at(0).toByteArray(), QByteArray("19.50"));
        QCOMPARE(Low.first().at(1).toInt(), 20);
        // The amount raised above the balance: a new fall below it.
        A.Settings.WriteInteger("System", "Advar ved saldo under", 100);
        A.Account.RequestBalance();
        A.Answer("12.35");
        QCOMPARE(Low.size(), 1); // still warned since the last fall
        // Switched off and on again: the next low balance is told again.
        A.Settings.WriteInteger("System", "Advar ved saldo under", 0);
        A.Account.RequestBalance();
        A.Answer("12.35");
        A.Settings.WriteInteger("System", "Advar ved saldo under", 100);
        A.Account.RequestBalance();
        A.Answer("12.35");
        QCOMPARE(Low.size(), 2);
        // A failed balance request tells nothing.
        A.Account.RequestBalance();
        A.Answer("ERR");
        QCOMPARE(Low.size(), 2);
    }

    // A notice that reached nobody (no notification area, the window out of
    // sight) is due again with every balance below the amount until one is
    // shown; the panel's warning follows the balance either way.
    void LowBalanceNoticeCountsOnlyWhenShown()
    {
        TAccountFixture A("Advar ved saldo under=20\r\n");
        A.LogOn();
        QSignalSpy Due(&A.Account, &TAccount::BalanceLow);
        QSignalSpy Changed(&A.Account, &TAccount::LowBalanceChanged);
        const auto Balance = [&](const char* Answer) {
            A.Account.RequestBalance();
            A.Answer(Answer);
        };
        Balance("25");
        QCOMPARE(Due.size(), 0);
        QCOMPARE(Changed.size(), 0);
        Balance("19.5");
        QCOMPARE(Due.size(), 1);
        QCOMPARE(Changed.size(), 1);
        QCOMPARE(Changed.last(), (QVariantList{true, 20}));
        QVERIFY(A.Account.LowBalance());
        Balance("18"); // not shown: due again
        QCOMPARE(Due.size(), 2);
        QCOMPARE(Due.last().at(0).toByteArray(), QByteArray("18.00"));
        A.Account.LowBalanceNoticeShown();
        Balance("17");
        Balance("fejl"); // no number decides nothing
        QCOMPARE(Due.size(), 2);
        QCOMPARE(Changed.size(), 1);
        QVERIFY(A.Account.LowBalance());
        Balance("25");
        QCOMPARE(Changed.last(), (QVariantList{false, 0}));
        QVERIFY(!A.Account.LowBalance());
        // Shown while the balance was above: counts for nothing.
        A.Account.LowBalanceNoticeShown();
        Balance("10");
        QCOMPARE(Due.size(), 3);

        // The amount saved anew on the setup page: the balance shown is
        // weighed against it at once.
        A.Account.LowBalanceNoticeShown();
        A.Settings.WriteInteger("System", "Advar ved saldo under", 5);
        A.Account.SettingsChanged();
        QCOMPARE(Changed.last(), (QVariantList{false, 0}));
        A.Settings.WriteInteger("System", "Advar ved saldo under", 50);
        A.Account.SettingsChanged();
        QCOMPARE(Changed.last(), (QVariantList{true, 50}));
        QCOMPARE(Due.size(), 4);
        QCOMPARE(Due.last(), (QVariantList{QByteArray("10.00"), 50}));
        A.Account.LowBalanceNoticeShown();
        A.Settings.WriteInteger("System", "Advar ved saldo under", 60);
        A.Account.SettingsChanged(); // still below, the amount told anew, no second notice
        QCOMPARE(Changed.last(), (QVariantList{true, 60}));
        QCOMPARE(Due.size(), 4);
    }

    void LowBalanceSettingKeepsOldFiles_data()
    {
        QTest::addColumn<QByteArray>("Before");
        QTest::addColumn<int>("Value");
        QTest::addColumn<QByteArray>("Line"); // the key's line after the save, empty for none
        QTest::newRow("off, never set") << QByteArray() << 0 << QByteArray();
        QTest::newRow("set") << QByteArray() << 25 << QByteArray("Advar ved saldo under=25\r\n");
        QTest::newRow("switched off") << QByteArray("Advar ved saldo under=25\r\n") << 0
                                      << QByteArray("Advar ved saldo under=0\r\n");
    }
    void LowBalanceSettingKeepsOldFiles()
    {
        QFETCH(QByteArray, Before);
        QFETCH(int, Value);
        QFETCH(QByteArray, Line);
        TTestDir Dir;
        Dir.Write("PelkoVivozav.ini", "[System]\r\n" + Before);
        TIniFile Ini(Dir.File("PelkoVivozav.ini"));
        TSetupValues V = LoadSetupValues(Ini);
        V.AdvarSaldoUnder = Value;
        SaveSetupValues(Ini, V, false);
        const QByteArray File = Dir.Read("PelkoVivozav.ini");
        if (Line.isEmpty())
            QVERIFY(!File.contains("Advar"));
        else
            QVERIFY(File.contains(Line));
        QCOMPARE(LoadSetupValues(Ini).AdvarSaldoUnder, Value);
    }

    // One reading of the amount for the setup page and the notice: what the
    // page shows is what the notice warns at.
    void LowBalanceSettingRange_data()
    {
        QTest::addColumn<QByteArray>("Stored");
        QTest::addColumn<int>("Shown");
        QTest::newRow("missing") << QByteArray() << 0;
        QTest::newRow("in range") << QByteArray("50") << 50;
        QTest::newRow("negative") << QByteArray("-5") << 0;
        QTest::newRow("too large") << QByteArray("1000000") << 99999;
        QTest::newRow("largest whole number") << QByteArray("2147483647") << 99999;
        QTest::newRow("hexadecimal") << QByteArray("0x10") << 16;
        QTest::newRow("word") << QByteArray("meget") << 0;
    }
    void LowBalanceSettingRange()
    {
        QFETCH(QByteArray, Stored);
        QFETCH(int, Shown);
        TAccountFixture A(Stored.isEmpty() ? QByteArray() : "Advar ved saldo under=" + Stored + "\r\n");
        QCOMPARE(LoadSetupValues(A.Settings).AdvarSaldoUnder, Shown);
        QCOMPARE(LowBalanceThreshold(A.Settings), Shown);
        // A balance below every amount there is: the notice names the same amount, or none.
        A.LogOn();
        QSignalSpy Due(&A.Account, &TAccount::BalanceLow);
        A.Account.RequestBalance();
        A.Answer("-1000000");
        QCOMPARE(Due.size(), Shown > 0 ? 1 : 0);
        if (Shown > 0) QCOMPARE(Due.first().at(1).toInt(), Shown);
    }

    // A balance the service does not give as a number ("ikke oplyst") is
    // unknown, not 0.00: shown as unknown and weighed against nothing.
    void BalanceNotGivenIsUnknown()
    {
        TAccountFixture A;
        A.LogOn();
        QSignalSpy Changed(&A.Account, &TAccount::BalanceChanged);
        QVERIFY(!A.Account.BalanceKnown());
        const QList<std::pair<QByteArray, QByteArray>> Steps = {
            {"ikke oplyst", "-,--"}, {"12.5", "12.50"}, {"", "-,--"}, {"0", "0.00"}};
        for (const auto& [Answer, Shown] : Steps) {
            A.Account.RequestBalance();
            A.Answer(Answer);
            QCOMPARE(A.Account.Balance(), Shown);
            QCOMPARE(Changed.last().at(0).toByteArray(), Shown);
            QCOMPARE(A.Account.BalanceKnown(), Shown != "-,--");
            QCOMPARE(CostExceedsBalance(2900, A.Account.Balance()), Shown == "0.00");
        }
    }

    // ---- The cost of a send against the balance ----------------------------

    void CostAgainstBalance_data()
    {
        QTest::addColumn<qint64>("Cost");
        QTest::addColumn<QByteArray>("Balance");
        QTest::addColumn<bool>("Exceeds");
        QTest::newRow("no balance yet") << qint64(1000000) << QByteArray() << false;
        QTest::newRow("cheaper") << qint64(9999) << QByteArray("1.00") << false;
        QTest::newRow("exactly the balance") << qint64(10000) << QByteArray("1.00") << false;
        QTest::newRow("one ten-thousandth more") << qint64(10001) << QByteArray("1.00") << true;
        QTest::newRow("nothing left") << qint64(2900) << QByteArray("0.00") << true;
        QTest::newRow("in debt, free message") << qint64(0) << QByteArray("-1.00") << true;
        QTest::newRow("free message") << qint64(0) << QByteArray("0.00") << false;
    }
    void CostAgainstBalance()
    {
        QFETCH(qint64, Cost);
        QFETCH(QByteArray, Balance);
        QFETCH(bool, Exceeds);
        QCOMPARE(CostExceedsBalance(Cost, Balance), Exceeds);
    }

    void CostQuestionNamesBothAmounts()
    {
        QCOMPARE(CostQuestionText(23700, "1.00"),
                 Ansi("SMS´en koster anslået kr. 2.37, men saldoen er kun kr. 1.00.\r\rVil du sende den alligevel?"));
    }
};

QTEST_GUILESS_MAIN(TstAccount)
#include "tst_Account.moc"
