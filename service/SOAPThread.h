#pragma once
#include "service/SoapTransport.h"
#include <QByteArray>
#include <QThread>

// One worker per service request. It owns copies of its inputs, touches
// nothing shared, and ends with Result() holding the result element's text,
// "ERR" (transport failure) or "ERR2" (no result element). Completion is the
// QThread::finished signal, which the main window receives queued on the
// user-interface thread.
class TSOAPThread : public QThread {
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
    quint8 Kind() const { return FKind; }

    // Program end: asks every live worker to stop and returns within about a
    // second, whatever the workers are doing. A worker that has stopped by
    // then is deleted. One that has not (stuck in a call nothing can
    // interrupt) is abandoned: its signals are cut off, so it reaches no
    // receiver, and it is never deleted, so its thread ends on memory that
    // stays valid. Completions a worker queued before this call belong to
    // their receiver: the caller drops them (or destroys the receiver)
    // before its event loop runs again.
    static void ShutdownAll();
    // How long ShutdownAll waits for the workers, all together.
    static constexpr int ShutdownGraceMs = 1000;
    // Workers created and not yet deleted or abandoned.
    static int LiveCount();

protected:
    void run() override; // Execute
    QByteArray FResultTag;
    QByteArray FRequest;
    QByteArray FResult;
    QByteArray FResponse;
    quint8 FKind;
    bool FRequestLeft = false;

private:
    void ExtractResult();
    TEndpoint FEndpoint;
    std::atomic<bool> FAbort{false};
};
