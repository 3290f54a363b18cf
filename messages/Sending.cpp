#include "messages/Sending.h"
#include "platform/TextFile.h"
#include "service/XmlText.h"
#include <exception>

TSender::TSender(TAccount& Account, TWriteLog WriteLog, TAccount::TShowStatus ShowStatus, QString SentFileName,
                 TClock Clock, QObject* Parent)
    : QObject(Parent)
    , FAccount(Account)
    , FWriteLog(std::move(WriteLog))
    , FShowStatus(std::move(ShowStatus))
    , FSentFileName(std::move(SentFileName))
    , FClock(std::move(Clock))
{
    connect(&FAccount, &TAccount::Answered, this, &TSender::OnAnswered);
    connect(&FAccount, &TAccount::Failed, this, &TSender::OnFailed);
}

TSender::TStarted TSender::Send(const TSendInput& Input, bool Quiet)
{
    FWriteLog("Sender SMS til " + RecipientLogText(Input.Entries));
    if (!Quiet) FShowStatus("Sender SMS", 2, 0, false);
    TStarted Started;
    Started.Id = FAccount.Request(BuildSendBody(Input), SendResultTag(Input.Scheduled),
                                  Input.Scheduled ? rkScheduleMessage : rkSendMessage);
    // Known as ours before the record: an answer that finds no stamp
    // (nothing recorded) has no record to qualify, but is still told.
    FPending.insert(Started.Id, AnsiString());
    if (Quiet) FQuiet.insert(Started.Id);
    try {
        FPending[Started.Id] = RecordSent(Input.FromNumber, Input.Entries, Input.Text);
    } catch (const std::exception& E) {
        Started.RecordError = QString::fromUtf8(E.what());
    }
    return Started;
}

AnsiString TSender::RecordSent(const AnsiString& FromNumber, const QList<AnsiString>& Entries, const AnsiString& Text)
{
    const AnsiString Stamp = SentStamp(FClock());
    AppendToFile(FSentFileName, SentRecord(Stamp, FromNumber, Entries, Text) + "\r\n");
    emit Recorded();
    return Stamp;
}

QString TSender::RecordFailure(const AnsiString& SendStamp, TSendFailure Failure, const AnsiString& Error)
{
    if (SendStamp.isEmpty()) return {}; // a send never recorded has nothing to qualify
    // Written as the answer comes, before the front end tells anybody: the
    // user's record of what he sent must not keep saying that this one went.
    try {
        AppendToFile(FSentFileName,
                     SentOutcomeRecord(SentStamp(FClock()), SentOutcomeLine(Failure, SendStamp, Error)) + "\r\n");
        emit Recorded();
    } catch (const std::exception& E) {
        return QString::fromUtf8(E.what());
    }
    return {};
}

void TSender::OnAnswered(TRequestKind Kind, const AnsiString& Answer, TRequestId Id)
{
    if (Kind != rkSendMessage && Kind != rkScheduleMessage) return;
    const auto Found = FPending.constFind(Id);
    if (Found == FPending.constEnd()) return;
    const AnsiString Stamp = *Found;
    FPending.erase(Found);
    TSendResult Result;
    Result.Outcome = ParseSendOutcome(Answer);
    QString LogError;
    if (Result.Outcome.Accepted()) {
        LogError = Status(Id, "SMS afsendt", 2, 5);
        FAccount.ArmQuickPoll();
    } else {
        Result.Kind = TSendResult::TKind::Refused;
        Result.Failure = TSendFailure::Refused;
        Result.RecordError = RecordFailure(Stamp, TSendFailure::Refused, DecodeServiceText(Result.Outcome.Error));
        LogError = Status(Id, "SMS afsendelse fejlede", 1, 0);
    }
    if (Result.RecordError.isEmpty()) Result.RecordError = LogError;
    FQuiet.remove(Id);
    emit Finished(Id, Result);
}

void TSender::OnFailed(TRequestKind Kind, const AnsiString& Sentinel, TRequestId Id, bool RequestLeft)
{
    if (Kind != rkSendMessage && Kind != rkScheduleMessage) return;
    const auto Found = FPending.constFind(Id);
    if (Found == FPending.constEnd()) return;
    const AnsiString Stamp = *Found;
    FPending.erase(Found);
    TSendResult Result;
    Result.Kind = TSendResult::TKind::Failed;
    Result.Failure = TransportFailure(Sentinel, RequestLeft);
    Result.Sentinel = Sentinel;
    Result.RecordError = RecordFailure(Stamp, Result.Failure, {});
    FQuiet.remove(Id);
    emit Finished(Id, Result);
}

QString TSender::Status(TRequestId Id, const AnsiString& Text, int Colour, int Seconds)
{
    try {
        // Each answer of a list of a thousand would set the status line
        // anew, and the window lay itself out again for each.
        if (FQuiet.contains(Id)) FWriteLog(Text);
        else FShowStatus(Text, Colour, Seconds, true);
    } catch (const std::exception& E) {
        return QString::fromUtf8(E.what());
    }
    return {};
}
