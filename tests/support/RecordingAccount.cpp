/*
 * Joins a real account to a list of its requests: the account's send callback appends to the list,
 * and Answer finds the Id there and calls RequestDone directly.
 */
#include "support/RecordingAccount.h"
#include "support/AccountAnswers.h"

TRecordingAccount::TRecordingAccount(const TIniFile& Settings, TPageHost& Host)
    : FAccount(
          Settings,
          [this](const AnsiString& Request, const AnsiString& Tag, TRequestKind Kind, TRequestId Id) {
              FRequests.append({Request, Tag, Kind, Id});
          },
          [&Host](const AnsiString& Text, int Colour, int Seconds, bool Log) { Host.ShowStatus(Text, Colour, Seconds, Log); },
          Host.Prompter())
{
}

void TRecordingAccount::Answer(TRequestKind Kind, const AnsiString& Result)
{
    TRequestId Id = 0;
    // Runs to the end so that the latest start wins: with Ids 3 and 7 of this Kind, 7 is answered.
    for (const TStartedRequest& R : FRequests)
        if (R.Kind == Kind) Id = R.Id;
    FAccount.RequestDone(Result, "<answer/>", Kind, Id);
}

void TRecordingAccount::AnswerPrices(qint64 Domestic, qint64 Foreign)
{
    Answer(rkPricePlan, PricePlanAnswer(Domestic, Foreign));
}
