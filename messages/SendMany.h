#pragma once
// A send of many requests: the personal texts of one send, grouped by text,
// each group a request of its own. Every request goes through TSender as a
// single send does (its log line, its record in "SendteSMS.txt", the
// outcome record), a few at a time; the user follows the count and may
// stop it, and at the end hears in one summary who got the message, who
// did not, and who may have, and can send again to the ones that did not
// get it without sending twice to anyone who did.
#include "messages/SendRequest.h"
#include "messages/Sending.h"
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

// How many requests of a list are on their way at once. One at a time
// would make a list of a thousand wait a thousand round trips; a few
// overlap the waits for the service's answers, which is where the time
// goes. More gain little against one service, and would take up the
// connections the program's one HTTP client keeps to the host (8) that
// the balance poll and the user's own sends meanwhile need as well.
inline constexpr int SendManyInFlight = 4;

// A recipient of a list whose message did not go, or may not have.
struct TSendManyRecipient {
    AnsiString Entry;  // the recipient entry as its request held it
    int Request = -1;  // its request: the place in TSendManySummary::Inputs
    // Why: the service's text of a refusal (decoded), or the program's
    // own words ("ingen forbindelse", "annulleret" ...).
    AnsiString Reason;
};

// How a list ended, by recipient; each list in the order of the requests
// and of their entries, whatever order the answers came in.
struct TSendManySummary {
    QList<TSendInput> Inputs; // the requests as started, each with its own text
    int Recipients = 0;       // the entries of all requests
    int Sent = 0;             // recipients of requests the service took
    bool Scheduled = false;   // the list was scheduled for later, not sent now
    // The service said no.
    QList<TSendManyRecipient> Refused;
    // The request never reached the service (no connection): not sent.
    QList<TSendManyRecipient> NotReached;
    // The request went, but no answer came, or none that could be read:
    // the message may have gone.
    QList<TSendManyRecipient> Unknown;
    // Never sent: Cancel came first, or an error stopped the list.
    QList<TSendManyRecipient> NotStarted;
    bool Cancelled = false;
    // Errors met on the way, each text once: records that could not be
    // written to "SendteSMS.txt" (the sends went all the same), and the
    // error of an activity log line that stopped the list.
    QStringList Errors;
};

class TSendMany : public QObject {
    Q_OBJECT
public:
    // Sends go through Sender, which must outlive this. MaxInFlight is
    // SendManyInFlight but for a benchmark that weighs the choice.
    explicit TSendMany(TSender& Sender, QObject* Parent = nullptr, int MaxInFlight = SendManyInFlight);

    // Starts the list, request by request in its order. A list of one is
    // exactly the single send. When the first request's log line cannot be
    // written its error is raised, as the single send's is, and nothing
    // goes; an error on a later one stops the list and goes into the
    // summary. An empty list finishes at once. A list started while
    // another runs raises an error.
    void Start(const QList<TSendInput>& Inputs);
    // No new request starts; those on their way finish and are recorded,
    // and then Finished comes.
    void Cancel();
    bool Running() const { return FRunning; }
    // Requests on their way now.
    int InFlight() const { return int(FInFlight.size()); }

signals:
    // Recipients whose request has ended, of all the list's, after Start
    // and after each answer. Counted in recipients, as the user chose them:
    // a group of 300 with one text is 300 of the count, not one.
    void Progress(int Done, int Total);
    // The last answer came (or nothing more will start and none is on its
    // way). Running() is false by then: a receiver may start another list.
    void Finished(const TSendManySummary& Summary);

private:
    enum class TState { Waiting, OnItsWay, Accepted, Refused, NotReached, Unknown };
    struct TOutcome {
        TState State = TState::Waiting;
        AnsiString Reason;
    };

    void StartOne(int Index);
    // Starts requests while there is room and nothing stops them.
    void StartMore();
    void OnFinished(TRequestId Id, const TSendResult& Result);
    void NoteError(const QString& Error);
    void FinishIfDone();
    TSendManySummary Summarize() const;

    TSender& FSender;
    const int FMaxInFlight;
    bool FRunning = false;
    bool FCancelled = false;
    // An error stopped the list: its requests not started stay unsent.
    bool FStopped = false;
    QList<TSendInput> FInputs;
    QList<TOutcome> FOutcomes;
    // The list's own requests on their way, by Id: the sender's Finished
    // also tells of sends the list did not make.
    QHash<TRequestId, int> FInFlight;
    int FNext = 0;
    int FTotal = 0;
    int FDone = 0;
    QStringList FErrors;
};

// Recipients a send again goes to: those refused, those whose request
// never reached the service, the unknown ones the user picked
// (PickedUnknown: places in Summary.Unknown), and with WithNotStarted those
// a Cancel kept back. Never one whose message the service took. Each keeps
// his own request's text, sender number and time; one request for each
// request of the list that has any of them, in the list's order.
QList<TSendInput> ResendInputs(const TSendManySummary& Summary, const QList<int>& PickedUnknown,
                               bool WithNotStarted = false);

// A count as Danish writes it: "1.000", "12.345".
AnsiString DanishCount(qint64 N);
// The line the window shows while a list goes: "Sender 312 af 1.000".
AnsiString SendManyProgressText(int Done, int Total);
// The summary for the window, counted in recipients, e.g. "998 af 1.000
// sendt. 1 afvist: 12345678 (For lav saldo). 1 måske sendt: 87654321 (intet
// svar)." Recipients are named by number, grouped by reason, at most a few
// of each reason by name and the rest counted.
AnsiString SendManySummaryText(const TSendManySummary& Summary);

// What the summary of a list offers to do about it.
struct TSendManyOffer {
    // Recipients a send again reaches without any pick: the refused and
    // those whose request never reached the service.
    int Again = 0;
    // What the user may add by ticking it: each recipient whose message may
    // have gone (Summary.Unknown, in order), then, after a Cancel, one item
    // for all those never started.
    QStringList Pickable;
    bool NotStartedPickable = false; // the last of Pickable is that item
    // Whether there is anything to offer at all.
    bool Any() const { return Again > 0 || !Pickable.isEmpty(); }
    QString Button;     // "Send igen til 3 afviste" / "Send igen"
    QString ItemsLabel; // what the ticks mean
};
TSendManyOffer SendManyOffer(const TSendManySummary& Summary);
// The send again for the items the user ticked (places in Offer.Pickable).
QList<TSendInput> ResendInputs(const TSendManySummary& Summary, const TSendManyOffer& Offer,
                               const QList<int>& Picked);
