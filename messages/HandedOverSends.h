#pragma once
// The window's side of a send handed over by the command-line sender. The
// window performs it as its own send button would, with every line and
// record (TSender), but without a box: the command asked its questions
// before it handed the send over, and tells the outcome on its terminal.
// What the window shows is its status line and "Afsendte beskeder".
#include "messages/Sending.h"
#include "platform/SingleInstance.h"
#include <QHash>
#include <QList>
#include <QObject>

class QTimer;

class THandedOverSends : public QObject {
    Q_OBJECT
public:
    // Sends go through Sender, which must use Account.
    THandedOverSends(TAccount& Account, TSender& Sender, QObject* Parent = nullptr);

    // How long the balance after an accepted send is waited for before the
    // outcome goes without it.
    static constexpr int BalanceWaitMs = 15000;

public slots:
    void StatusRequested(const THandOverReplyPtr& Reply);
    void SendRequested(const TSendRequest& Request, const THandOverReplyPtr& Reply);

private:
    void SendFinished(TRequestId Id, const TSendResult& Result);
    void BalanceCame();

    TAccount& FAccount;
    TSender& FSender;
    // Sends under way, by request.
    QHash<TRequestId, THandOverReplyPtr> FSends;
    // Accepted sends whose outcome waits for the balance after them.
    QList<std::pair<THandOverReplyPtr, TOutcome>> FAwaitingBalance;
    QTimer* FBalanceWait;
};

// The window's account as the command sees it.
TStatusAnswer AccountStatus(const TAccount& Account);
// A send's input from a handed-over request; false when its moment is not
// a wire date ("yyyy-mm-ddThh:nn:ss") of a real day and time.
bool SendInputOf(const TSendRequest& Request, TSendInput& Input);
// A send's ending in the hand-over's terms.
TOutcome OutcomeOf(const TSendResult& Result);
