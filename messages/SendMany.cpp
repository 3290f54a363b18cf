#include "messages/SendMany.h"
#include "addressbook/NumberRules.h"
#include "service/XmlText.h"
#include <QMap>
#include <QSet>
#include <exception>
#include <stdexcept>

TSendMany::TSendMany(TSender& Sender, QObject* Parent, int MaxInFlight)
    : QObject(Parent)
    , FSender(Sender)
    , FMaxInFlight(qMax(1, MaxInFlight))
{
    connect(&FSender, &TSender::Finished, this, &TSendMany::OnFinished);
}

void TSendMany::Start(const QList<TSendInput>& Inputs)
{
    if (FRunning) throw std::logic_error("A list of sends is already on its way");
    FInputs = Inputs;
    FOutcomes = QList<TOutcome>(Inputs.size());
    FInFlight.clear();
    FErrors.clear();
    FCancelled = FStopped = false;
    FNext = FDone = FTotal = 0;
    for (const TSendInput& In : FInputs) FTotal += int(In.Entries.size());
    if (FInputs.isEmpty()) {
        emit Finished(Summarize());
        return;
    }
    // The first request as the single send makes it: an activity log that
    // cannot be written raises its error to the one who pressed send, and
    // nothing has gone.
    StartOne(FNext++);
    FRunning = true;
    StartMore();
    emit Progress(FDone, FTotal);
    FinishIfDone();
}

void TSendMany::Cancel()
{
    if (!FRunning) return;
    FCancelled = true;
    FinishIfDone();
}

void TSendMany::StartOne(int Index)
{
    const TSender::TStarted Started = FSender.Send(FInputs[Index], FInputs.size() > 1);
    FOutcomes[Index].State = TState::OnItsWay;
    FInFlight.insert(Started.Id, Index);
    if (!Started.RecordError.isEmpty()) NoteError(Started.RecordError);
}

void TSendMany::StartMore()
{
    while (!FCancelled && !FStopped && FNext < FInputs.size() && FInFlight.size() < FMaxInFlight) {
        const int Index = FNext++;
        try {
            StartOne(Index);
        } catch (const std::exception& E) {
            // The log line of a send could not be written, and that send did
            // not go. The next would fail the same way: the list stops here,
            // and the user hears why in the summary.
            NoteError(QString::fromUtf8(E.what()));
            FStopped = true;
        }
    }
}

void TSendMany::OnFinished(TRequestId Id, const TSendResult& Result)
{
    const auto Found = FInFlight.constFind(Id);
    if (Found == FInFlight.constEnd()) return; // a send of someone else's
    const int Index = *Found;
    FInFlight.erase(Found);
    TOutcome& O = FOutcomes[Index];
    switch (Result.Kind) {
    case TSendResult::TKind::Accepted:
        O.State = TState::Accepted;
        break;
    case TSendResult::TKind::Refused:
        O.State = TState::Refused;
        O.Reason = DecodeServiceText(Result.Outcome.Error).trimmed();
        if (O.Reason.isEmpty()) O.Reason = "fejlkode " + AnsiString::number(Result.Outcome.Code);
        break;
    case TSendResult::TKind::Failed:
        switch (Result.Failure) {
        case TSendFailure::NeverLeft:
        case TSendFailure::Refused:
            O.State = TState::NotReached;
            O.Reason = "ingen forbindelse";
            break;
        case TSendFailure::NoAnswer:
            O.State = TState::Unknown;
            O.Reason = "intet svar";
            break;
        case TSendFailure::BadAnswer:
            O.State = TState::Unknown;
            O.Reason = "svaret kunne ikke l\xE6ses";
            break;
        }
        break;
    }
    if (!Result.RecordError.isEmpty()) NoteError(Result.RecordError);
    FDone += int(FInputs[Index].Entries.size());
    emit Progress(FDone, FTotal);
    StartMore();
    FinishIfDone();
}

void TSendMany::NoteError(const QString& Error)
{
    if (!FErrors.contains(Error)) FErrors.append(Error);
}

void TSendMany::FinishIfDone()
{
    if (!FRunning || !FInFlight.isEmpty()) return;
    if (FNext < FInputs.size() && !FCancelled && !FStopped) return;
    FRunning = false;
    // Told last: a receiver may start the next list from here.
    emit Finished(Summarize());
}

TSendManySummary TSendMany::Summarize() const
{
    TSendManySummary S;
    S.Inputs = FInputs;
    S.Recipients = FTotal;
    S.Cancelled = FCancelled;
    S.Errors = FErrors;
    S.Scheduled = !FInputs.isEmpty();
    for (const TSendInput& In : FInputs) S.Scheduled = S.Scheduled && In.Scheduled;
    for (int I = 0; I < FInputs.size(); ++I) {
        const TOutcome& O = FOutcomes[I];
        QList<TSendManyRecipient>* List = nullptr;
        AnsiString Reason = O.Reason;
        switch (O.State) {
        case TState::Accepted:
            S.Sent += int(FInputs[I].Entries.size());
            continue;
        case TState::Refused: List = &S.Refused; break;
        case TState::NotReached: List = &S.NotReached; break;
        case TState::Unknown: List = &S.Unknown; break;
        case TState::Waiting:
        case TState::OnItsWay: // none is left at the end
            List = &S.NotStarted;
            Reason = FCancelled ? "annulleret" : "stoppet af en fejl";
            break;
        }
        for (const AnsiString& Entry : FInputs[I].Entries) List->append({Entry, I, Reason});
    }
    return S;
}

QList<TSendInput> ResendInputs(const TSendManySummary& Summary, const QList<int>& PickedUnknown, bool WithNotStarted)
{
    // The recipients again, by request; a request keeps its entries' order.
    QMap<int, QSet<AnsiString>> Again;
    auto Add = [&](const TSendManyRecipient& R) {
        if (R.Request >= 0 && R.Request < Summary.Inputs.size()) Again[R.Request].insert(R.Entry);
    };
    for (const TSendManyRecipient& R : Summary.Refused) Add(R);
    for (const TSendManyRecipient& R : Summary.NotReached) Add(R);
    for (int I : PickedUnknown)
        if (I >= 0 && I < Summary.Unknown.size()) Add(Summary.Unknown[I]);
    if (WithNotStarted)
        for (const TSendManyRecipient& R : Summary.NotStarted) Add(R);
    QList<TSendInput> Inputs;
    for (auto It = Again.cbegin(); It != Again.cend(); ++It) {
        TSendInput In = Summary.Inputs[It.key()];
        In.Entries = {}; // not cleared: that would keep a block as large as the list
        for (const AnsiString& Entry : Summary.Inputs[It.key()].Entries)
            if (It.value().contains(Entry)) In.Entries.append(Entry);
        Inputs.append(In);
    }
    return Inputs;
}

AnsiString DanishCount(qint64 N)
{
    const AnsiString Digits = AnsiString::number(N < 0 ? -N : N);
    AnsiString Text;
    for (qsizetype I = 0; I < Digits.size(); ++I) {
        if (I > 0 && (Digits.size() - I) % 3 == 0) Text += '.';
        Text += Digits[I];
    }
    return N < 0 ? "-" + Text : Text;
}

AnsiString SendManyProgressText(int Done, int Total)
{
    return "Sender " + DanishCount(Done) + " af " + DanishCount(Total);
}

namespace {

// Recipients named for each reason; the rest are counted. The summary is
// read at a glance: a balance that ran out halfway refuses hundreds for one
// reason, and their numbers are in "SendteSMS.txt".
constexpr int NamedPerReason = 5;

// " 3 afvist: 11111111, 22222222 (For lav saldo); 33333333 (Ugyldigt nummer)."
AnsiString Part(const AnsiString& Label, const QList<TSendManyRecipient>& Recipients)
{
    if (Recipients.isEmpty()) return {};
    // Reasons in the order they first come, each with its recipients.
    QList<AnsiString> Reasons;
    QHash<AnsiString, QList<AnsiString>> Numbers;
    for (const TSendManyRecipient& R : Recipients) {
        if (!Numbers.contains(R.Reason)) Reasons.append(R.Reason);
        Numbers[R.Reason].append(EntryNumber(R.Entry));
    }
    AnsiString Text = " " + DanishCount(Recipients.size()) + " " + Label + ": ";
    for (int I = 0; I < Reasons.size(); ++I) {
        const QList<AnsiString>& List = Numbers[Reasons[I]];
        if (I > 0) Text += "; ";
        for (int J = 0; J < List.size() && J < NamedPerReason; ++J) Text += (J > 0 ? ", " : "") + List[J];
        if (List.size() > NamedPerReason) Text += " og " + DanishCount(List.size() - NamedPerReason) + " flere";
        if (!Reasons[I].isEmpty()) Text += " (" + Reasons[I] + ")";
    }
    return Text + ".";
}

}

AnsiString SendManySummaryText(const TSendManySummary& Summary)
{
    AnsiString Text = DanishCount(Summary.Sent) + " af " + DanishCount(Summary.Recipients)
                      + (Summary.Scheduled ? " planlagt." : " sendt.");
    Text += Part("afvist", Summary.Refused);
    Text += Part("ikke sendt", Summary.NotReached + Summary.NotStarted);
    Text += Part("m\xE5ske sendt", Summary.Unknown);
    for (const QString& Error : Summary.Errors) {
        AnsiString Line = QStringToAnsi(Error).trimmed();
        if (!Line.endsWith('.')) Line += '.';
        Text += " Fejl: " + Line;
    }
    return Text;
}

TSendManyOffer SendManyOffer(const TSendManySummary& Summary)
{
    TSendManyOffer O;
    O.Again = int(Summary.Refused.size() + Summary.NotReached.size());
    for (const TSendManyRecipient& R : Summary.Unknown)
        O.Pickable.append(AnsiToQString(R.Entry) + QStringLiteral(" (") + AnsiToQString(R.Reason) + QStringLiteral(")"));
    if (!Summary.NotStarted.isEmpty()) {
        O.NotStartedPickable = true;
        O.Pickable.append(AnsiToQString("De " + DanishCount(Summary.NotStarted.size()) + " der ikke blev sendt til ("
                                        + Summary.NotStarted.first().Reason + ")"));
    }
    O.Button = O.Again > 0 ? AnsiToQString("Send igen til " + DanishCount(O.Again) + (O.Again == 1 ? " modtager" : " modtagere"))
                           : QStringLiteral("Send igen");
    // A message that may have gone costs again if sent again: these are
    // sent only where the user asks for it.
    O.ItemsLabel = Summary.Unknown.isEmpty()
                       ? QStringLiteral("Send også til:")
                       : QString::fromUtf8("Send også igen til (måske sendt, og så betaler du to gange):");
    return O;
}

QList<TSendInput> ResendInputs(const TSendManySummary& Summary, const TSendManyOffer& Offer, const QList<int>& Picked)
{
    QList<int> Unknown;
    bool NotStarted = false;
    for (int I : Picked) {
        if (I >= 0 && I < Summary.Unknown.size()) Unknown.append(I);
        else if (Offer.NotStartedPickable && I == Offer.Pickable.size() - 1) NotStarted = true;
    }
    return ResendInputs(Summary, Unknown, NotStarted);
}
