#pragma once
// One send or schedule as every front end makes it: the window's send
// button, a send handed over to the window by the command-line sender, and
// the command-line sender on its own. They write the same lines to the
// activity log, the same records to "SendteSMS.txt" and the same request,
// so a user who sends from both reads one history. What the user is told
// of the outcome (a box, the composer's text put back, a line on a
// terminal) stays with the front end, which hears it from Finished.
#include "logs/Logs.h"
#include "messages/SendRequest.h"
#include "platform/AnsiText.h"
#include "service/Account.h"
#include <QHash>
#include <QSet>
#include <QObject>
#include <functional>

// How a send ended, as the front ends tell it.
struct TSendResult {
    enum class TKind {
        Accepted, // sent, or taken for later
        Refused,  // the service said no (Outcome holds its code and text)
        Failed,   // no answer, or none to read (Failure says whether it may have gone)
    };
    TKind Kind = TKind::Accepted;
    TSendOutcome Outcome;
    TSendFailure Failure = TSendFailure::Refused;
    // "ERR" or "ERR2" for Failed.
    AnsiString Sentinel;
    // A record of the outcome that could not be written to "SendteSMS.txt",
    // or the activity log's line of it (the error's text); the send itself
    // ended as Kind says.
    QString RecordError;
};

class TSender : public QObject {
    Q_OBJECT
public:
    using TWriteLog = std::function<void(const AnsiString& Text)>;

    // WriteLog appends a line to the activity log; ShowStatus is the
    // account's kind of status line (a text with Log set goes to the
    // activity log too). Sends go through Account, which must outlive this.
    TSender(TAccount& Account, TWriteLog WriteLog, TAccount::TShowStatus ShowStatus, QString SentFileName,
            TClock Clock, QObject* Parent = nullptr);

    struct TStarted {
        TRequestId Id = 0;
        // The error of a record that could not be written (naming the
        // file); the request has gone all the same, and its answer comes
        // to Finished.
        QString RecordError;
    };
    // Writes "Sender SMS til ..." to the activity log, sends the request
    // and records the message in "SendteSMS.txt" before any answer can
    // come, so that nothing is lost if the program ends meanwhile. A log
    // line that cannot be written raises its error, and nothing is sent.
    // Quiet: the status line is left alone ("Sender SMS", "SMS afsendt"),
    // for a send of many that shows its own count; the activity log gets
    // the same lines all the same.
    TStarted Send(const TSendInput& Input, bool Quiet = false);
    // Records a message in "SendteSMS.txt" as Send does; returns the
    // record's stamp.
    AnsiString RecordSent(const AnsiString& FromNumber, const QList<AnsiString>& Entries, const AnsiString& Text);
    // Sends whose answer has not come yet.
    int Pending() const { return int(FPending.size()); }

signals:
    // A record was added to "SendteSMS.txt".
    void Recorded();
    // The answer to the send Id came, and was recorded where it says the
    // message did not go or may not have.
    void Finished(TRequestId Id, const TSendResult& Result);

private:
    void OnAnswered(TRequestKind Kind, const AnsiString& Result, TRequestId Id);
    void OnFailed(TRequestKind Kind, const AnsiString& Sentinel, TRequestId Id, bool RequestLeft);
    // The line below a send's record that says it did not go, or may not
    // have; the error of writing it, if any.
    QString RecordFailure(const AnsiString& SendStamp, TSendFailure Failure, const AnsiString& Error);

    TAccount& FAccount;
    TWriteLog FWriteLog;
    TAccount::TShowStatus FShowStatus;
    QString FSentFileName;
    TClock FClock;
    // The stamp of each send's record, by request, until its answer comes.
    QHash<TRequestId, AnsiString> FPending;
    // The quiet ones among them.
    QSet<TRequestId> FQuiet;
    // A status line of the send Id, or its log line alone for a quiet one;
    // the error of writing the log line, if any: the answer is told all
    // the same.
    QString Status(TRequestId Id, const AnsiString& Text, int Colour, int Seconds);
};
