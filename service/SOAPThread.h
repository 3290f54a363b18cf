#pragma once
#include "service/SoapTransport.h"
#include <QByteArray>
#include <QThread>

// One worker per service request. It owns copies of its inputs, touches
// nothing shared, and ends with FResult holding the result element's text,
// "ERR" (transport failure) or "ERR2" (no result element). Completion is the
// QThread::finished signal, which the main window receives queued on the
// user-interface thread.
class TSOAPThread : public QThread {
    Q_OBJECT
public:
    TSOAPThread(const TEndpoint& Endpoint, const QByteArray& Request, const QByteArray& ResultTag, quint8 Kind);
    ~TSOAPThread() override;

    QByteArray FResultTag;
    QByteArray FRequest;
    QByteArray FResult;
    QByteArray FResponse;
    quint8 FKind;

    // Program end: asks every live worker to stop, waits for them (they stop
    // within about a second, not after their time-outs) and deletes them, so
    // that none reaches a window that is gone.
    static void ShutdownAll();
    static int LiveCount();

protected:
    void run() override; // Execute

private:
    void ExtractResult();
    TEndpoint FEndpoint;
    std::atomic<bool> FAbort{false};
};
