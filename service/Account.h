#pragma once
// The customer's account as the program knows it: whether it is logged on,
// the balance last received, the prices of a message, the numbers it may
// send from, and the two timers that ask the service again (the balance and
// a failed logon's next try). No widget: a test drives it with a fake
// request starter and hands it the answers.
//
// Who may change what:
// - The account alone changes its state: the logon state, the balance, the
//   prices, the sender numbers, its timers and their counts. They change
//   from the answers to its own requests, from its own timers and from the
//   slots below, and every change is told by a signal.
// - The shell makes it (with the way to start a request and the status
//   line), hands each worker's answer to RequestDone, calls Start at the
//   first activation and connects the signals and slots. Nothing more.
// - The pages read it, ask it for requests, and tell it what the user did
//   or saw through the slots; they watch its signals for the answers.
#include "platform/AnsiText.h"
#include "platform/SwitchTimer.h"
#include "service/RequestKinds.h"
#include <QList>
#include <QObject>
#include <functional>

class TIniFile;
class TPrompter;

// The longest wait before a logon that failed on the way is tried again: a
// network that comes back without the system telling (or a service that was
// away) is found within five minutes.
inline constexpr int MaxLogonRetryMs = 5 * 60000;

// Tells one request from every other of the run, so that an answer finds
// the request it belongs to whatever order the answers come in. 0 is no
// request.
using TRequestId = quint64;

class TAccount : public QObject {
    Q_OBJECT
public:
    // ---- Made by the shell ----------------------------------------------------

    // Starts one request on its way; its answer comes back to RequestDone
    // with the same Id.
    using TStartRequest = std::function<void(const AnsiString& Request, const AnsiString& ResultTag, TRequestKind Kind,
                                             TRequestId Id)>;
    // The window's status line (text, colour 1 red / 2 green, seconds
    // before it returns to "Klar", whether the text goes to the log).
    using TShowStatus = std::function<void(const AnsiString& Text, int Colour, int Seconds, bool Log)>;

    // The account starts logged off (lsNone), and says so in Start. Prompter
    // shows an error that escapes what a timer or a slot does, as the error
    // box shows every handler's: none is thrown through a signal.
    TAccount(const TIniFile& Settings, TStartRequest Start, TShowStatus ShowStatus, TPrompter& Prompter,
             QObject* Parent = nullptr);

    // ---- Read by anyone ---------------------------------------------------------

    TLogonState LogonState() const { return FLogonState; }
    // The balance last shown, in its display form ("12.50", or
    // UnknownBalanceText when the service gave no number); empty before the
    // first.
    const AnsiString& Balance() const { return FBalance; }
    // Whether the balance last shown is an amount.
    bool BalanceKnown() const;
    // Prices of one domestic and one foreign message in 1/10000 krone.
    qint64 DomesticPrice() const { return FDomesticPrice; }
    qint64 ForeignPrice() const { return FForeignPrice; }
    // Whether a price plan has been received since the start.
    bool PricesKnown() const { return FPricesKnown; }
    const QList<AnsiString>& SenderNumbers() const { return FSenderNumbers; }
    // The last request body built, credentials filled in.
    const AnsiString& LastRequest() const { return FRequest; }
    // The timer that asks for the balance: at the normal interval, or every
    // ten seconds during a quick poll.
    const TSwitchTimer& BalanceTimer() const { return *TimerCheckSaldo; }
    // The balance requests still to come of a quick poll, the one the timer
    // waits for included; 0 while the timer keeps the normal interval.
    int QuickPollsLeft() const { return FQuickPollsLeft; }
    // On while a logon that failed on the way waits for its next try; its
    // interval is the wait.
    const TSwitchTimer& LogonRetryTimer() const { return *TimerLogonRetry; }
    bool LogonRetryWaiting() const { return TimerLogonRetry->Enabled(); }
    // Why that logon failed ("ERR": no answer; "ERR2": an answer that was
    // not the service's); empty while no try is waited for.
    const AnsiString& LogonFailure() const { return FLogonFailure; }
    // The service's text (decoded) when it refused the number and password;
    // empty unless the last logon answered was refused.
    const AnsiString& LogonRefusal() const { return FLogonRefusal; }
    // Whether the balance last received lies below the amount the user
    // wants to be warned at.
    bool LowBalance() const { return FLowBalance; }

    // ---- Requests (the shell and the pages) --------------------------------------

    // The first activation (the shell): the state it starts from is told,
    // then a logon check where the user asked for one, else the account
    // counts as logged on and is asked for its figures.
    void Start();
    // A logon asked for (start-up, a page that finds it missing): the waits
    // between tries after a failure start again from the first.
    void Logon();
    void RequestBalance();
    void RequestPricePlan();
    // Sends Template (a request body without credentials) with this
    // account's number and password digest filled in. The Id comes back
    // with the answer, in Answered or Failed.
    TRequestId Request(const AnsiString& Template, const AnsiString& ResultTag, TRequestKind Kind);
    // A request's answer (the shell, from its worker). RequestLeft tells,
    // for "ERR", whether any of the request went out (its worker's
    // RequestLeft); without it, it counts as gone.
    void RequestDone(const AnsiString& Result, const AnsiString& Response, TRequestKind Kind, TRequestId Id = 0,
                     bool RequestLeft = true);
    // The balance timer at its normal interval, a full interval from now
    // (the shell at the first activation; saved settings).
    void StartBalanceTimer();

public slots:
    // ---- What happened outside (safe to connect to any signal) --------------------

    // The number or the password was saved anew: logged off, the user is
    // asked for them on the status line, and the new ones are tried at once.
    void CredentialsChanged();
    // The setup page was saved: the balance interval and the low-balance
    // amount are taken up again.
    void SettingsChanged();
    // A message was accepted: the balance is polled every ten seconds until
    // it changes (three polls at most).
    void ArmQuickPoll();
    // A click on the balance panel: while a failed logon waits for its next
    // try, it is tried at once; otherwise the balance is fetched.
    void PanelSaldoClick();
    // The system reports the network back: a failed logon waiting for its
    // next try is tried at once. Nothing else changes.
    void NetworkOnline();
    // The low-balance notice reached the user (the window showed it where he
    // sees it, or the desktop showed it from the icon): it is not due again
    // until the balance has been at or above the amount. Until then every
    // balance answer below the amount makes it due again.
    void LowBalanceNoticeShown();

public:
    // ---- The timers' firings ----------------------------------------------------
    // The account's own timers call these; a test (or a page that ends a
    // wait at the user's word) calls them instead of waiting.

    // The balance is asked for; the timer waits for the answer, switched off.
    void TimerCheckSaldoTimer();
    // The wait after a failed logon is over: the logon is tried again.
    void TimerLogonRetryTimer();

signals:
    // The logon state, told at Start and at every change after it.
    void LogonStateChanged(TLogonState State);
    void BalanceChanged(const AnsiString& Balance);
    void PricesChanged();
    void SenderNumbersChanged();
    // Every request as sent and every answer as received, for the debug log.
    void Traffic(const AnsiString& Text, bool Outgoing);
    // The result of a request the account does not handle itself (contacts,
    // sending), for the page that asked, with the Id Request gave it. A
    // receiver handles its own errors.
    void Answered(TRequestKind Kind, const AnsiString& Result, TRequestId Id);
    // A request that got no answer ("ERR") or no result in it ("ERR2").
    // RequestLeft is false when it never reached the service (no
    // connection): then the service did nothing with it.
    void Failed(TRequestKind Kind, const AnsiString& Result, TRequestId Id, bool RequestLeft);
    // The low-balance notice is due: the balance lies below the amount the
    // user wants to be warned at (whole kroner), and no notice has reached
    // him since it fell (LowBalanceNoticeShown).
    void BalanceLow(const AnsiString& Balance, int ThresholdKroner);
    // The balance went below the amount or back above it, or the amount
    // changed while below it (0 while not below).
    void LowBalanceChanged(bool Low, int ThresholdKroner);
    // A failed logon began or ended waiting for its next try.
    void LogonRetryChanged(bool Waiting);

private:
    // The one place the logon state changes; every change is told.
    void SetLogonState(TLogonState State);
    // Runs what a timer or a slot does under the failure convention.
    template <class F> void Handle(F&& Handler);
    int NormalBalanceInterval() const;
    void SetPrices(qint64 Domestic, qint64 Foreign);
    // The sender numbers read anew from the settings.
    void FillSenderNumbers();
    // Sends the Login request, keeping the waits between tries as they are.
    void TryLogon();
    void ScheduleLogonRetry(const AnsiString& Sentinel);
    void StopLogonRetry();
    // Tells of a change of LogonRetryWaiting.
    void NoteLogonRetry();
    // Weighs a balance (an answer, or the one shown) against the amount.
    void CheckLowBalance(const AnsiString& Balance);

    const TIniFile& FSettings;
    TStartRequest FStart;
    TShowStatus FShowStatus;
    TPrompter& FPrompter;
    TSwitchTimer* TimerCheckSaldo;
    TSwitchTimer* TimerLogonRetry;
    TRequestId FLastId = 0;
    // The Login request whose failure is tried again; older ones are not.
    TRequestId FLogonRequest = 0;
    // The last wait made before a logon's next try; 0 while the tries start
    // afresh, so that the next wait is the first.
    int FLogonRetryWaitMs = 0;
    int FQuickPollsLeft = 0;
    AnsiString FLogonFailure;
    AnsiString FLogonRefusal;
    bool FLogonRetryWaiting = false;
    bool FLowBalance = false;
    int FLowBalanceThreshold = 0;
    bool FLowBalanceNoticeShown = false;
    bool FPricesKnown = false;
    TLogonState FLogonState = lsNone;
    AnsiString FRequest;
    AnsiString FBalance;
    qint64 FDomesticPrice = 0;
    qint64 FForeignPrice = 0;
    QList<AnsiString> FSenderNumbers;
};
