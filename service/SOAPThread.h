#pragma once
#include "service/HttpClient.h"
#include "service/SoapTransport.h"
#include <QByteArray>

// One worker per service request. It owns copies of its inputs, waits for
// the program's HTTP client to carry the request, and ends with Result()
// holding the result element's text, "ERR" (transport failure) or "ERR2" (no
// result element). Completion is the QThread::finished signal, received
// queued on the user-interface thread, where the shell hands the answer to
// the account (TAccount::RequestDone).
class TSOAPThread : public TRequestWorker {
    Q_OBJECT
public:
    TSOAPThread(const TEndpoint& Endpoint, const QByteArray& Request, const QByteArray& ResultTag, quint8 Kind);
    ~TSOAPThread() override;

    // Read on the user-interface thread once the worker has finished.
    const QByteArray& Result() const { return FResult; }
    // Whether any of the request went out. With "ERR" it tells a request
    // that never reached the service (false) from one whose answer was lost
    // (true); the wire is the same either way.
    bool RequestLeft() const { return FRequestLeft; }
    const QByteArray& Response() const { return FResponse; }
    // The request as sent: the body in its envelope.
    const QByteArray& Request() const { return FRequest; }
    // The request's TRequestKind, carried as its number: the transport
    // knows nothing of the account's kinds.
    quint8 Kind() const { return FKind; }

    // Whether the request may go out a second time on a fresh connection:
    // only for the requests that read (logon, balance, prices, contacts),
    // never for those that send.
    static bool MayRepeat(quint8 Kind);

    // Program end: stops every live worker the one way workers are let go
    // (TRequestWorker::Stop) and returns within about a second, whatever
    // the workers are doing. Completions a worker queued before this call
    // belong to their receiver: the caller drops them (or destroys the
    // receiver) before its event loop runs again.
    static void ShutdownAll();
    // How long ShutdownAll waits for the workers, all together.
    static constexpr int ShutdownGraceMs = 1000;
    // Workers created and not yet deleted or abandoned.
    static int LiveCount();

protected:
    void run() override;
    QByteArray FResultTag;
    QByteArray FRequest;
    QByteArray FResult;
    QByteArray FResponse;
    quint8 FKind;
    bool FRequestLeft = false;

private:
    void ExtractResult();
    TEndpoint FEndpoint;
};
