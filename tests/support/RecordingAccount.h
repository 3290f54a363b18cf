#pragma once
// The program's account with its requests recorded instead of sent, for
// the tests of the account and of the pages that use it.
#include "platform/PageHost.h"
#include "service/Account.h"
#include <QList>

class TIniFile;

// One request the account started.
struct TStartedRequest {
    AnsiString Request;
    AnsiString ResultTag;
    TRequestKind Kind;
    TRequestId Id;
};

// An account over Settings whose requests go nowhere: they are recorded,
// and a test answers them through Answer. The account is the program's
// own; a test brings it where it wants it through its requests and answers.
class TRecordingAccount {
public:
    TRecordingAccount(const TIniFile& Settings, TPageHost& Host);
    TAccount& Account() { return FAccount; }
    const QList<TStartedRequest>& Requests() const { return FRequests; }
    // Answers the request of Kind started last, as its worker would (a
    // request of the kind never started gets the answer all the same).
    void Answer(TRequestKind Kind, const AnsiString& Result);
    // Logged on, as the service's yes to the logon makes it; the balance
    // and price requests that follow stay unanswered.
    void LogOn() { Answer(rkLogin, ""); }
    // A price plan received with these prices (1/10000 krone).
    void AnswerPrices(qint64 Domestic, qint64 Foreign);

private:
    QList<TStartedRequest> FRequests;
    TAccount FAccount;
};
