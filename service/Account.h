#pragma once
// The customer's account as the program knows it: whether it is logged on,
// the balance last received, the prices of a message, the numbers it may
// send from and the balance timer. Every service request is built, sent and
// answered here; the pages read this object and watch its signals. No
// widget: a test drives it with a fake request starter and hands it answers.
#include "platform/AnsiText.h"
#include "platform/SwitchTimer.h"
#include "service/RequestKinds.h"
#include <QList>
#include <QObject>
#include <functional>

class TIniFile;

class TAccount : public QObject {
    Q_OBJECT
public:
    // Starts one request on its way; its answer comes back to RequestDone.
    using TStartRequest = std::function<void(const AnsiString& Request, const AnsiString& ResultTag, TRequestKind Kind)>;
    // The window's status line (text, colour 1 red / 2 green, seconds
    // before it returns to "Klar", whether the text goes to the log).
    using TShowStatus = std::function<void(const AnsiString& Text, int Colour, int Seconds, bool Log)>;

    TAccount(const TIniFile& Settings, TStartRequest Start, TShowStatus ShowStatus, QObject* Parent = nullptr);

    TLogonState LogonState() const { return FLogonState; }
    void SetLogonState(TLogonState State);
    // The balance last shown, in its display form ("12.50"); empty before the first.
    const AnsiString& Balance() const { return FBalance; }
    // Prices of one domestic and one foreign message in 1/10000 krone.
    qint64 DomesticPrice() const { return FDomesticPrice; }
    qint64 ForeignPrice() const { return FForeignPrice; }
    void SetPrices(qint64 Domestic, qint64 Foreign);
    const QList<AnsiString>& SenderNumbers() const { return FSenderNumbers; }
    // The last request body built, credentials filled in.
    const AnsiString& LastRequest() const { return FRequest; }
    TSwitchTimer& BalanceTimer() { return *TimerCheckSaldo; }

    // The first activation: a logon check where the user asked for one,
    // else the account counts as logged on and is asked for its figures.
    void Start();
    void Logon();
    void RequestBalance();
    void RequestPricePlan();
    void FillSenderNumbers();
    // Sends Template (a request body without credentials) with this
    // account's number and password digest filled in.
    void Request(const AnsiString& Template, const AnsiString& ResultTag, TRequestKind Kind);
    void RequestDone(const AnsiString& Result, const AnsiString& Response, quint8 Kind);

    // The balance timer's rules.
    void StartBalanceTimer();
    void ArmQuickPoll();
    void TimerCheckSaldoTimer();

signals:
    void LogonStateChanged(TLogonState State);
    void BalanceChanged(const AnsiString& Balance);
    void PricesChanged();
    void SenderNumbersChanged();
    // Every request as sent and every answer as received, for the debug log.
    void Traffic(const AnsiString& Text, bool Outgoing);
    // The result of a request the account does not handle itself (contacts,
    // sending), for the page that asked. A receiver handles its own errors.
    void Answered(quint8 Kind, const AnsiString& Result);
    // A request that got no answer ("ERR") or no result in it ("ERR2").
    void Failed(quint8 Kind, const AnsiString& Result);

private:
    int NormalBalanceInterval() const;
    const TIniFile& FSettings;
    TStartRequest FStart;
    TShowStatus FShowStatus;
    TSwitchTimer* TimerCheckSaldo;
    TLogonState FLogonState = lsNone;
    AnsiString FRequest;
    AnsiString FBalance;
    qint64 FDomesticPrice = 0;
    qint64 FForeignPrice = 0;
    QList<AnsiString> FSenderNumbers;
};
