#include "service/Account.h"
#include "service/AccountRules.h"
#include "service/Templates.h"
#include "service/XmlText.h"
#include "settings/Settings.h"

TAccount::TAccount(const TIniFile& Settings, TStartRequest Start, TShowStatus ShowStatus, QObject* Parent)
    : QObject(Parent)
    , FSettings(Settings)
    , FStart(std::move(Start))
    , FShowStatus(std::move(ShowStatus))
    , TimerCheckSaldo(new TSwitchTimer(3600000, this))
{
    TimerCheckSaldo->setObjectName(QStringLiteral("TimerCheckSaldo"));
}

void TAccount::SetLogonState(TLogonState State)
{
    if (FLogonState == State) return;
    FLogonState = State;
    emit LogonStateChanged(State);
}

void TAccount::Start()
{
    if (ReadSetting(FSettings, SettingsKeys::CheckMobilOgKode)) {
        Logon();
    } else {
        SetLogonState(lsLoggedOn);
        RequestBalance();
        FillSenderNumbers();
        RequestPricePlan();
    }
}

void TAccount::Request(const AnsiString& Template, const AnsiString& ResultTag, TRequestKind Kind)
{
    FRequest = Template;
    // Escaped, so that no stored value can add markup to the request or slip
    // past the masking of the debug log; a real number and a hex digest are
    // unchanged by it.
    const TCredentials C = ReadCredentials(FSettings);
    SetElementText("<cellphone>", FRequest, XmlEscape(C.Mobile));
    SetElementText("<password>", FRequest, XmlEscape(C.Digest));
    emit Traffic(FRequest, true);
    FStart(FRequest, ResultTag, Kind);
}

void TAccount::Logon()
{
    if (!HasCredentials(FSettings)) return;
    SetLogonState(lsChecking);
    FShowStatus("Tester mobilnummer og adgangskode", 1, 0, true);
    Request(LoginTemplate(), "<LoginResult>", rkLogin);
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
    emit PricesChanged();
}

void TAccount::FillSenderNumbers()
{
    FSenderNumbers = {ReadSetting(FSettings, SettingsKeys::Mobilnummer)};
    emit SenderNumbersChanged();
}

void TAccount::RequestDone(const AnsiString& R, const AnsiString& Response, quint8 Kind)
{
    emit Traffic(Response, false);
    if (R == "ERR" || R == "ERR2") {
        FShowStatus("FEJL: " + R, 1, 0, true);
        emit Failed(Kind, R);
        return;
    }
    switch (Kind) {
    case rkLogin:
        if (R.isEmpty()) {
            SetLogonState(lsLoggedOn);
            FShowStatus("Mobilnummer og adgangskode er i orden", 2, 5, true);
            RequestBalance();
            FillSenderNumbers();
            RequestPricePlan();
        } else {
            SetLogonState(lsNone);
            // The service's text decoded for reading, on the line and in the log.
            FShowStatus("FEJL ved check af mobilnummer og adgangskode: " + DecodeServiceText(R), 1, 0, true);
        }
        break;
    case rkBalance: {
        const AnsiString Display = BalanceDisplayForm(R);
        OnBalanceAnswer(*TimerCheckSaldo, Display, FBalance, NormalBalanceInterval());
        FBalance = Display;
        emit BalanceChanged(Display);
        FShowStatus("Saldo modtaget", 2, 5, true);
        break;
    }
    case rkPricePlan:
        FShowStatus("SMS priser modtaget", 2, 5, true);
        SetPrices(ParsePrice(GetElementText(R, "<DomesticPrice>")), ParsePrice(GetElementText(R, "<ForeignPrice>")));
        break;
    case rkRemoteContacts:
    case rkSendMessage:
    case rkScheduleMessage:
        emit Answered(Kind, R);
        break;
    default:
        break;
    }
}

int TAccount::NormalBalanceInterval() const
{
    return NormalBalanceIntervalMs(ReadSetting(FSettings, SettingsKeys::HentSaldoMinutter));
}

void TAccount::StartBalanceTimer() { ::StartBalanceTimer(*TimerCheckSaldo, NormalBalanceInterval()); }

void TAccount::ArmQuickPoll() { ::ArmQuickPoll(*TimerCheckSaldo); }

void TAccount::TimerCheckSaldoTimer()
{
    RequestBalance();
    TimerCheckSaldo->SetEnabled(false);
}
