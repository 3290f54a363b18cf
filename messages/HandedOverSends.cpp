/*
 * Carries out sends that arrive from the command line and reports back how each one ended. A
 * request passes the log-on check and the conversion to a TSendInput, claims the send with
 * Started, and only then goes to the TSender. The reply is kept under the request's Id until
 * Finished brings the result. A refusal or failure is answered at once, while an accepted send
 * waits in a second list until the balance changes, the balance request fails or the timer runs
 * out.
 */
#include "messages/HandedOverSends.h"
#include <QTimer>
#include <exception>

TStatusAnswer AccountStatus(const TAccount& Account)
{
    TStatusAnswer S;
    // 2 is logged on, 1 a check still going on and 0 any other state. MayTakeSend goes with 2
    // alone, so a check in progress takes no send.
    S.LogonState = Account.LogonState() == lsLoggedOn ? 2 : Account.LogonState() == lsChecking ? 1 : 0;
    S.MayTakeSend = Account.LogonState() == lsLoggedOn;
    S.LogonRefusal = Account.LogonRefusal();
    S.Balance = Account.Balance();
    S.BalanceKnown = Account.BalanceKnown();
    S.DomesticPrice = Account.DomesticPrice();
    S.ForeignPrice = Account.ForeignPrice();
    S.PricesKnown = Account.PricesKnown();
    S.SenderNumbers = Account.SenderNumbers();
    return S;
}

bool SendInputOf(const TSendRequest& Request, TSendInput& Input)
{
    Input = {};
    Input.Scheduled = Request.Scheduled;
    Input.FromNumber = Request.Sender;
    Input.Text = Request.Text;
    Input.Entries = Request.Recipients;
    // When is not looked at for a send that goes now, so nothing in it can fail such a request.
    if (!Request.Scheduled) return true;
    const QDateTime When = QDateTime::fromString(QString::fromLatin1(Request.When), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (!When.isValid()) return false;
    Input.Date = When.date();
    Input.Time = When.time();
    // The wire form is the request's own, byte for byte.
    return SendDateText(Input.Date, Input.Time) == Request.When;
}

TOutcome OutcomeOf(const TSendResult& Result)
{
    TOutcome O;
    switch (Result.Kind) {
    case TSendResult::TKind::Accepted:
        O.Kind = TOutcomeKind::Accepted;
        break;
    case TSendResult::TKind::Refused:
        O.Kind = TOutcomeKind::Refused;
        O.ServiceCode = Result.Outcome.Code;
        O.ErrorText = Result.Outcome.Error;
        break;
    case TSendResult::TKind::Failed:
        // Any failure other than NeverLeft and BadAnswer is told as NoAnswer.
        O.Kind = Result.Failure == TSendFailure::NeverLeft ? TOutcomeKind::NeverLeft
                 : Result.Failure == TSendFailure::BadAnswer ? TOutcomeKind::BadAnswer
                                                             : TOutcomeKind::NoAnswer;
        break;
    }
    return O;
}

THandedOverSends::THandedOverSends(TAccount& Account, TSender& Sender, QObject* Parent)
    : QObject(Parent)
    , FAccount(Account)
    , FSender(Sender)
    , FBalanceWait(new QTimer(this))
{
    FBalanceWait->setSingleShot(true);
    FBalanceWait->setInterval(BalanceWaitMs);
    connect(FBalanceWait, &QTimer::timeout, this, &THandedOverSends::BalanceCame);
    connect(&FSender, &TSender::Finished, this, &THandedOverSends::SendFinished);
    connect(&FAccount, &TAccount::BalanceChanged, this, &THandedOverSends::BalanceCame);
    // Failed reports other kinds of request too, and those must not release the waiting outcomes
    // early.
    connect(&FAccount, &TAccount::Failed, this, [this](TRequestKind Kind, const AnsiString&, TRequestId, bool) {
        if (Kind == rkBalance) BalanceCame();
    });
}

void THandedOverSends::StatusRequested(const THandOverReplyPtr& Reply) { Reply->Status(AccountStatus(FAccount)); }

void THandedOverSends::SendRequested(const TSendRequest& Request, const THandOverReplyPtr& Reply)
{
    if (FAccount.LogonState() != lsLoggedOn) {
        TOutcome O;
        O.Kind = TOutcomeKind::NotLoggedOn;
        O.ErrorText = FAccount.LogonRefusal();
        Reply->Outcome(O);
        return;
    }
    TSendInput Input;
    if (!SendInputOf(Request, Input)) {
        Reply->Busy({THolder::Window, QStringLiteral("Tidspunktet kan ikke læses.")});
        return;
    }
    // The command is still there and waits: from here on the send is the
    // window's, and the command must not make it again.
    if (!Reply->Started()) return;
    TSender::TStarted Started;
    try {
        Started = FSender.Send(Input);
    } catch (const std::exception& E) {
        // Not even the log line could be written: nothing went.
        TOutcome O;
        O.Kind = TOutcomeKind::Busy;
        O.ErrorText = QByteArray(E.what());
        Reply->Outcome(O);
        return;
    }
    // The Id is known only once Send has returned, so the reply is filed here for SendFinished to
    // find.
    FSends.insert(Started.Id, Reply);
}

void THandedOverSends::SendFinished(TRequestId Id, const TSendResult& Result)
{
    // Taking the entry out means a reply is answered once; an Id that was never filed gives a null
    // reply.
    const THandOverReplyPtr Reply = FSends.take(Id);
    if (!Reply) return; // the composer's own
    const TOutcome O = OutcomeOf(Result);
    if (O.Kind != TOutcomeKind::Accepted) {
        TOutcome Told = O;
        Told.BalanceAfter = FAccount.Balance();
        Reply->Outcome(Told);
        return;
    }
    // The balance after the send, as the command-line sender on its own
    // tells it: asked for now, the outcome goes when it comes.
    FAwaitingBalance.append({Reply, O});
    // A running timer means a balance request is already out, and this outcome joins it. The timer
    // is not restarted: a send accepted one second after the first waits at most 14 more seconds.
    if (!FBalanceWait->isActive()) {
        FBalanceWait->start();
        FAccount.RequestBalance();
    }
}

void THandedOverSends::BalanceCame()
{
    // The balance also changes when no handed-over send is waiting for it.
    if (FAwaitingBalance.isEmpty()) return;
    FBalanceWait->stop();
    // The list is emptied before the first reply goes out, so a call that led back here would not
    // answer the same sends twice.
    const auto Waiting = std::exchange(FAwaitingBalance, {});
    for (auto [Reply, O] : Waiting) {
        // After a timeout or a failed request this is the balance the account last had.
        O.BalanceAfter = FAccount.Balance();
        Reply->Outcome(O);
    }
}
