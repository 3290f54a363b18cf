#include "service/Account.h"
#include "platform/Failure.h"
#include "service/AccountRules.h"
#include "service/Templates.h"
#include "service/XmlText.h"
#include "settings/Settings.h"
#include <algorithm>

template <class F> void TAccount::Handle(F&& Handler) { RunHandler(FPrompter, std::forward<F>(Handler)); }

TAccount::TAccount(const TIniFile& Settings, TStartRequest Start, TShowStatus ShowStatus, TPrompter& Prompter,
                   QObject* Parent)
    : QObject(Parent)
    , FSettings(Settings)
    , FStart(std::move(Start))
    , FShowStatus(std::move(ShowStatus))
    , FPrompter(Prompter)
    , TimerCheckSaldo(new TSwitchTimer(3600000, this))
    , TimerLogonRetry(new TSwitchTimer(FirstLogonRetryMs, this))
{
    TimerCheckSaldo->setObjectName(QStringLiteral("TimerCheckSaldo"));
    TimerLogonRetry->setObjectName(QStringLiteral("TimerLogonRetry"));
    connect(TimerCheckSaldo, &TSwitchTimer::Timeout, this, [this] { Handle([this] { TimerCheckSaldoTimer(); }); });
    connect(TimerLogonRetry, &TSwitchTimer::Timeout, this, [this] { Handle([this] { TimerLogonRetryTimer(); }); });
}

void TAccount::SetLogonState(TLogonState State)
{
    if (FLogonState == State) return;
    FLogonState = State;
    emit LogonStateChanged(State);
}

void TAccount::Start()
{
    // Whatever was wired to the account after it was made learns the state
    // it starts from before the first change.
    emit LogonStateChanged(FLogonState);
    if (ReadSetting(FSettings, SettingsKeys::CheckMobilOgKode)) {
        Logon();
    } else {
        SetLogonState(lsLoggedOn);
        RequestBalance();
        FillSenderNumbers();
        RequestPricePlan();
    }
}

TRequestId TAccount::Request(const AnsiString& Template, const AnsiString& ResultTag, TRequestKind Kind)
{
    FRequest = Template;
    // Escaped, so that no stored value can add markup to the request or slip
    // past the masking of the debug log; a real number and a hex digest are
    // unchanged by it.
    const TCredentials C = ReadCredentials(FSettings);
    SetElementText("<cellphone>", FRequest, XmlEscape(C.Mobile));
    SetElementText("<password>", FRequest, XmlEscape(C.Digest));
    emit Traffic(FRequest, true);
    const TRequestId Id = ++FLastId;
    FStart(FRequest, ResultTag, Kind, Id);
    return Id;
}

void TAccount::Logon()
{
    StopLogonRetry();
    TryLogon();
}

void TAccount::TryLogon()
{
    if (!HasCredentials(FSettings)) return;
    FLogonRefusal.clear();
    SetLogonState(lsChecking);
    FShowStatus("Tester mobilnummer og adgangskode", 1, 0, true);
    FLogonRequest = Request(LoginTemplate(), "<LoginResult>", rkLogin);
}

void TAccount::ScheduleLogonRetry(const AnsiString& Sentinel)
{
    // The waits grow to five minutes at most, and to the balance interval
    // where the balance is asked for more often than that (a hand-edited
    // setting). A stored interval that never fires caps nothing here.
    const int Balance = NormalBalanceInterval();
    const int Cap = Balance > 0 ? std::min(Balance, MaxLogonRetryMs) : MaxLogonRetryMs;
    FLogonRetryWaitMs = NextLogonRetryMs(FLogonRetryWaitMs, Cap);
    TimerLogonRetry->SetEnabled(false);
    TimerLogonRetry->SetInterval(FLogonRetryWaitMs);
    TimerLogonRetry->SetEnabled(true);
    FLogonFailure = Sentinel;
    NoteLogonRetry();
    FShowStatus(LogonRetryStatus(Sentinel, TimerLogonRetry->Interval()), 1, 0, false);
}

void TAccount::StopLogonRetry()
{
    TimerLogonRetry->SetEnabled(false);
    FLogonRetryWaitMs = 0;
    FLogonFailure.clear();
    NoteLogonRetry();
}

void TAccount::NoteLogonRetry()
{
    if (FLogonRetryWaiting == TimerLogonRetry->Enabled()) return;
    FLogonRetryWaiting = TimerLogonRetry->Enabled();
    emit LogonRetryChanged(FLogonRetryWaiting);
}

void TAccount::TimerLogonRetryTimer()
{
    TimerLogonRetry->SetEnabled(false);
    NoteLogonRetry();
    TryLogon();
}

void TAccount::NetworkOnline()
{
    Handle([this] {
        // The waits go on growing where they were: a network that is back
        // does not say the service is.
        if (TimerLogonRetry->Enabled()) TimerLogonRetryTimer();
    });
}

void TAccount::PanelSaldoClick()
{
    Handle([this] {
        if (TimerLogonRetry->Enabled()) {
            TimerLogonRetryTimer();
            return;
        }
        RequestBalance();
    });
}

void TAccount::CredentialsChanged()
{
    Handle([this] {
        SetLogonState(lsNone);
        FShowStatus("Indtast mobilnummer og adgangskode", 1, 0, false);
        Logon();
    });
}

void TAccount::SettingsChanged()
{
    Handle([this] {
        StartBalanceTimer();
        CheckLowBalance(FBalance);
    });
}

void TAccount::RequestBalance()
{
    if (FLogonState != lsLoggedOn) return;
    FShowStatus("Henter saldo", 2, 0, true);
    Request(GetBalanceTemplate(), "<GetBalanceResult>", rkBalance);
}

void TAccount::RequestPricePlan()
{
    if (FLogonState != lsLoggedOn) return;
    FShowStatus("Henter SMS priser", 2, 0, true);
    Request(GetPricePlanTemplate(), "<GetPricePlanResult>", rkPricePlan);
}

void TAccount::SetPrices(qint64 Domestic, qint64 Foreign)
{
    FDomesticPrice = Domestic;
    FForeignPrice = Foreign;
    FPricesKnown = true;
    emit PricesChanged();
}

void TAccount::FillSenderNumbers()
{
    FSenderNumbers = {ReadSetting(FSettings, SettingsKeys::Mobilnummer)};
    emit SenderNumbersChanged();
}

bool TAccount::BalanceKnown() const
{
    return !FBalance.isEmpty() && FBalance != UnknownBalanceText;
}

void TAccount::RequestDone(const AnsiString& R, const AnsiString& Response, TRequestKind Kind, TRequestId Id,
                           bool RequestLeft)
{
    emit Traffic(Response, false);
    if (R == "ERR" || R == "ERR2") {
        FShowStatus("FEJL: " + R, 1, 0, true);
        // Only the logon still waited for is tried again: an older one that
        // fails late has been overtaken by a newer logon.
        if (Kind == rkLogin && Id != 0 && Id == FLogonRequest && FLogonState == lsChecking)
            ScheduleLogonRetry(R);
        // "ERR2" is an answer, so the request reached somebody.
        emit Failed(Kind, R, Id, RequestLeft || R == "ERR2");
        return;
    }
    switch (Kind) {
    case rkLogin:
        // The service answered: whatever it said, trying again is over. A
        // refusal (a wrong password) is never tried again by itself.
        StopLogonRetry();
        if (R.isEmpty()) {
            SetLogonState(lsLoggedOn);
            FShowStatus("Mobilnummer og adgangskode er i orden", 2, 5, true);
            RequestBalance();
            FillSenderNumbers();
            RequestPricePlan();
        } else {
            // The service's text decoded for reading, on the line and in the
            // log; known before the change is told, to whoever asks why.
            FLogonRefusal = DecodeServiceText(R);
            SetLogonState(lsNone);
            FShowStatus("FEJL ved check af mobilnummer og adgangskode: " + FLogonRefusal, 1, 0, true);
        }
        break;
    case rkBalance: {
        const AnsiString Display = BalanceDisplayForm(R);
        OnBalanceAnswer(*TimerCheckSaldo, FQuickPollsLeft, Display, FBalance, NormalBalanceInterval());
        FBalance = Display;
        emit BalanceChanged(Display);
        FShowStatus("Saldo modtaget", 2, 5, true);
        CheckLowBalance(R);
        break;
    }
    case rkPricePlan:
        FShowStatus("SMS priser modtaget", 2, 5, true);
        SetPrices(ParsePrice(GetElementText(R, "<DomesticPrice>")), ParsePrice(GetElementText(R, "<ForeignPrice>")));
        break;
    case rkRemoteContacts:
    case rkSendMessage:
    case rkScheduleMessage:
        emit Answered(Kind, R, Id);
        break;
    }
}

int TAccount::NormalBalanceInterval() const
{
    return NormalBalanceIntervalMs(ReadSetting(FSettings, SettingsKeys::HentSaldoMinutter));
}

void TAccount::StartBalanceTimer() { ::StartBalanceTimer(*TimerCheckSaldo, NormalBalanceInterval()); }

void TAccount::ArmQuickPoll() { ::ArmQuickPoll(*TimerCheckSaldo, FQuickPollsLeft); }

void TAccount::TimerCheckSaldoTimer()
{
    RequestBalance();
    TimerCheckSaldo->SetEnabled(false);
}

void TAccount::CheckLowBalance(const AnsiString& Balance)
{
    const int Threshold = LowBalanceThreshold(FSettings);
    // The rule's mark, carried from one balance to the next, is whether the
    // balance lies below the amount: set when it falls, kept while it stays,
    // cleared at or above the amount or with the notice off, and left as it
    // was by a balance that is no number. The notice itself counts as given
    // only once the window says it reached the user.
    bool Low = FLowBalance;
    LowBalanceNoticeDue(Balance, Threshold, Low);
    if (!Low) FLowBalanceNoticeShown = false;
    const int Amount = Low ? Threshold : 0;
    if (Low != FLowBalance || Amount != FLowBalanceThreshold) {
        FLowBalance = Low;
        FLowBalanceThreshold = Amount;
        emit LowBalanceChanged(Low, Amount);
    }
    if (Low && !FLowBalanceNoticeShown) emit BalanceLow(FBalance, Threshold);
}

void TAccount::LowBalanceNoticeShown()
{
    if (FLowBalance) FLowBalanceNoticeShown = true;
}
