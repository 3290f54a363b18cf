#pragma once
// The account as the command-line sender uses it on its own, with no
// window running: one logon, the figures, one send, the balance after,
// each waited for in turn. The account, the requests, the log lines and
// the records are the window's own (TAccount, TSender, TActivityLog), so
// that the files read the same whichever front end wrote them.
#include "logs/Logs.h"
#include "messages/SendMany.h"
#include "messages/Sending.h"
#include "service/Account.h"
#include "service/SoapTransport.h"
#include <QObject>
#include <memory>

class TIniFile;
class TPrompter;

// How a logon ended.
enum class TLogonEnd {
    LoggedOn,
    NoCredentials, // nothing saved in the setup
    Refused,       // the service said no (TAccount::LogonRefusal says why)
    NeverLeft,     // the service could not be reached
    NoAnswer,      // it was reached, but gave no answer, or none to read
};

class TAccountSession : public QObject {
    Q_OBJECT
public:
    // Settings is "PelkoVivozav.ini"; Prompter gets an error that escapes
    // the account's own handlers (it shows none of its own boxes).
    TAccountSession(const TIniFile& Settings, const TDataFiles& Files, const TEndpoint& Endpoint, TClock Clock,
                    TPrompter& Prompter, QObject* Parent = nullptr);
    ~TAccountSession() override;

    TAccount& Account() { return *FAccount; }
    TSender& Sender() { return *FSender; }

    // Logs on and, when logged on, waits for the balance and the prices
    // (each answered or failed: a send may go without them, as in the
    // window).
    TLogonEnd LogOn();
    // Sends and waits for the answer. RecordError gets the error of a
    // record that could not be written (the request went all the same).
    TSendResult Send(const TSendInput& Input, QString& RecordError);
    // Sends a list of requests as the window's send of many does (a few on
    // their way at once) and waits until every one has ended. The first
    // request's log line that cannot be written raises its error, and
    // nothing goes.
    TSendManySummary SendMany(const QList<TSendInput>& Inputs);
    // Asks for the balance and waits for it; false when it did not come.
    bool RefreshBalance();

private:
    // Runs the event loop until Done() holds.
    template <class F> void WaitFor(F&& Done);
    void StartRequest(const AnsiString& Request, const AnsiString& ResultTag, TRequestKind Kind, TRequestId Id);

    TEndpoint FEndpoint;
    TActivityLog FLog;
    std::unique_ptr<TAccount> FAccount;
    std::unique_ptr<TSender> FSender;
    const TIniFile& FSettings;
    int FRunning = 0; // workers not finished
};
