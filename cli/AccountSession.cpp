/*
 * Gives a caller without a window blocking calls over the account's signals. Each request the
 * account hands out becomes a worker thread, whose end is reported back to the session's own
 * thread, where the answer goes to the account. The public methods connect handlers that set local
 * flags, start the work and run the event loop until the flags are set. Answers are thus handled
 * only while an event loop runs on this thread.
 */
#include "cli/AccountSession.h"
#include "service/SOAPThread.h"
#include "settings/Settings.h"
#include <QEventLoop>

// Settings is kept by reference and must outlive the session. The callbacks given to the account
// and the sender write to FLog, which is declared before both and so is destroyed after them. The
// log gets a copy of Clock because the sender takes it by move at the end.
TAccountSession::TAccountSession(const TIniFile& Settings, const TDataFiles& Files, const TEndpoint& Endpoint,
                                 TClock Clock, TPrompter& Prompter, QObject* Parent)
    : QObject(Parent)
    , FEndpoint(Endpoint)
    , FLog(Files.LogFileName, Clock)
    , FSettings(Settings)
{
    // The status line's texts that the window logs are logged here too;
    // the rest is for a window's eyes only.
    auto ShowStatus = [this](const AnsiString& Text, int, int, bool Log) {
        if (Log) FLog.Write(Text);
    };
    FAccount = std::make_unique<TAccount>(
        Settings,
        [this](const AnsiString& Request, const AnsiString& Tag, TRequestKind Kind, TRequestId Id) {
            StartRequest(Request, Tag, Kind, Id);
        },
        ShowStatus, Prompter);
    FSender = std::make_unique<TSender>(
        *FAccount, [this](const AnsiString& Text) { FLog.Write(Text); }, ShowStatus, Files.SentFileName,
        std::move(Clock));
}

TAccountSession::~TAccountSession()
{
    // Nothing is left on its way when the session ends normally; at an
    // early end the workers are let go the one way they go.
    if (FRunning > 0) TSOAPThread::ShutdownAll();
}

void TAccountSession::StartRequest(const AnsiString& Request, const AnsiString& ResultTag, TRequestKind Kind,
                                   TRequestId Id)
{
    auto* Worker = new TSOAPThread(FEndpoint, Request, ResultTag, Kind);
    ++FRunning;
    // The signal is emitted in the worker's thread. With the session as context the handler is
    // queued to the session's thread, so FRunning needs no lock. Id is captured here because the
    // worker is not given it.
    connect(Worker, &QThread::finished, this, [this, Worker, Id] {
        --FRunning;
        // An error escaping the account's handling goes to the prompter the
        // account was given, as the window's does.
        FAccount->RequestDone(Worker->Result(), Worker->Response(), TRequestKind(Worker->Kind()), Id,
                              Worker->RequestLeft());
        Worker->deleteLater();
    });
    Worker->start();
}

// Done is tested before the first wait, so a flag already set returns at once. There is no time
// limit: each way the work can end has to set the flag.
template <class F> void TAccountSession::WaitFor(F&& Done)
{
    QEventLoop Loop;
    while (!Done()) Loop.processEvents(QEventLoop::WaitForMoreEvents);
}

TLogonEnd TAccountSession::LogOn()
{
    if (!HasCredentials(FSettings)) return TLogonEnd::NoCredentials;
    bool Ended = false, BalanceDone = false, PricesDone = false;
    TLogonEnd End = TLogonEnd::LoggedOn;
    QMetaObject::Connection States = connect(FAccount.get(), &TAccount::LogonStateChanged, this, [&](TLogonState S) {
        if (S == lsLoggedOn) {
            Ended = true;
            End = TLogonEnd::LoggedOn;
        } else if (S == lsNone && !FAccount->LogonRefusal().isEmpty()) {
            // lsNone with an empty refusal is not taken as an end; the wait then goes on until a
            // failed login is reported below.
            Ended = true;
            End = TLogonEnd::Refused;
        }
    });
    QMetaObject::Connection Failures = connect(
        FAccount.get(), &TAccount::Failed, this, [&](TRequestKind Kind, const AnsiString& R, TRequestId, bool Left) {
            if (Kind == rkLogin && !Ended) {
                Ended = true;
                // "ERR" for a request that never left gives NeverLeft; "ERR" for one that did
                // leave, or another text, gives NoAnswer.
                End = R == "ERR" && !Left ? TLogonEnd::NeverLeft : TLogonEnd::NoAnswer;
            }
            if (Kind == rkBalance) BalanceDone = true;
            if (Kind == rkPricePlan) PricesDone = true;
        });
    QMetaObject::Connection Balance
        = connect(FAccount.get(), &TAccount::BalanceChanged, this, [&] { BalanceDone = true; });
    QMetaObject::Connection Prices = connect(FAccount.get(), &TAccount::PricesChanged, this, [&] { PricesDone = true; });
    // The handlers are connected before this call, so a balance or price that arrives during the
    // first wait is already noted when the second begins.
    FAccount->Logon();
    WaitFor([&] { return Ended; });
    if (End == TLogonEnd::LoggedOn) WaitFor([&] { return BalanceDone && PricesDone; });
    // The handlers refer to locals of this call and must be gone before it returns.
    for (const auto& C : {States, Failures, Balance, Prices}) disconnect(C);
    return End;
}

TSendResult TAccountSession::Send(const TSendInput& Input, QString& RecordError)
{
    TRequestId Id = 0;
    bool Done = false;
    TSendResult Result;
    QMetaObject::Connection C
        = connect(FSender.get(), &TSender::Finished, this, [&](TRequestId Finished, const TSendResult& R) {
              if (Finished != Id) return;
              Result = R;
              Done = true;
          });
    // The answer is handled on this thread, in the wait below: it cannot
    // come before Id is known.
    const TSender::TStarted Started = FSender->Send(Input);
    Id = Started.Id;
    RecordError = Started.RecordError;
    WaitFor([&] { return Done; });
    disconnect(C);
    // An error from the start of the send takes precedence over one found when the answer was
    // recorded.
    if (!Result.RecordError.isEmpty() && RecordError.isEmpty()) RecordError = Result.RecordError;
    return Result;
}

TSendManySummary TAccountSession::SendMany(const QList<TSendInput>& Inputs)
{
    TSendMany Many(*FSender);
    bool Done = false;
    TSendManySummary Summary;
    // Needs no disconnect: Many is local, and its destruction ends the connection.
    connect(&Many, &TSendMany::Finished, this, [&](const TSendManySummary& S) {
        Summary = S;
        Done = true;
    });
    Many.Start(Inputs);
    WaitFor([&] { return Done; });
    return Summary;
}

bool TAccountSession::RefreshBalance()
{
    bool Done = false, Got = false;
    QMetaObject::Connection B = connect(FAccount.get(), &TAccount::BalanceChanged, this, [&] { Done = Got = true; });
    QMetaObject::Connection F = connect(FAccount.get(), &TAccount::Failed, this,
                                        [&](TRequestKind Kind, const AnsiString&, TRequestId, bool) {
                                            // A failure ends the wait but leaves Got false, which
                                            // is what the caller gets.
                                            if (Kind == rkBalance) Done = true;
                                        });
    FAccount->RequestBalance();
    WaitFor([&] { return Done; });
    disconnect(B);
    disconnect(F);
    return Got;
}
