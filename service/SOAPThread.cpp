#include "service/SOAPThread.h"
#include "service/RequestKinds.h"
#include "service/XmlText.h"
#include <QDeadlineTimer>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <openssl/crypto.h>

// The registry of live workers. Constructor and destructor run on the
// user-interface thread; the mutex only keeps LiveCount honest if it is ever
// asked from elsewhere.
namespace {
QMutex& RegistryLock()
{
    static QMutex M;
    return M;
}
QList<TSOAPThread*>& Registry()
{
    static QList<TSOAPThread*> L;
    return L;
}
// Workers ShutdownAll gave up waiting for. Never freed: their threads may run
// until the process ends, so neither the list nor the workers may go away
// with the static objects at exit.
QList<TSOAPThread*>& Abandoned()
{
    static auto* L = new QList<TSOAPThread*>;
    return *L;
}
} // namespace

TSOAPThread::TSOAPThread(const TEndpoint& Endpoint, const QByteArray& Request, const QByteArray& ResultTag, quint8 Kind)
    : FResultTag(ResultTag), FRequest(Request), FKind(Kind), FEndpoint(Endpoint)
{
    // Only the contact list grows with the customer; every other answer
    // keeps the small cap and the short deadline.
    if (Kind == rkRemoteContacts) {
        FEndpoint.MaxAnswerBytes = Endpoint.MaxContactListBytes;
        FEndpoint.DeadlineMs = Endpoint.ContactListDeadlineMs;
    }
    // Own copies: the caller may change its texts at once.
    FResultTag.detach();
    FRequest.detach();
    QMutexLocker Lock(&RegistryLock());
    Registry().append(this);
}

TSOAPThread::~TSOAPThread()
{
    {
        QMutexLocker Lock(&RegistryLock());
        Registry().removeAll(this);
    }
    // Deleting a running QThread is fatal; a worker deleted early is told to
    // stop and waited for (it stops within about a second).
    if (isRunning()) {
        FAbort = true;
        wait();
    }
}

void TSOAPThread::ShutdownAll()
{
    QList<TSOAPThread*> Live;
    {
        QMutexLocker Lock(&RegistryLock());
        Live = Registry();
    }
    for (TSOAPThread* T : Live) T->FAbort = true;
    // A worker sees the flag within a fraction of a second wherever it is in
    // a request; the grace covers that, and no more, so that closing the
    // window never waits for a worker that cannot stop.
    const QDeadlineTimer Grace(ShutdownGraceMs);
    for (TSOAPThread* T : Live) T->wait(Grace);
    for (TSOAPThread* T : Live) {
        if (!T->isRunning()) {
            delete T;
            continue;
        }
        // Abandoned: no signal of it reaches anyone from now on (Qt makes
        // disconnecting safe against an emission on the worker's thread),
        // and it leaves the registry but stays allocated, listed where it
        // remains reachable, for as long as the process lives.
        QObject::disconnect(T, nullptr, nullptr, nullptr);
        {
            QMutexLocker Lock(&RegistryLock());
            Registry().removeAll(T);
            Abandoned().append(T);
        }
    }
    // A finished-handler already queued for one of these workers belongs to
    // its receiver (the main window); the caller destroys that receiver or
    // drops its posted events before the event loop runs again, so no
    // handler ever sees a deleted worker.
}

int TSOAPThread::LiveCount()
{
    QMutexLocker Lock(&RegistryLock());
    return int(Registry().size());
}

void TSOAPThread::run()
{
    try {
        FResult.clear();
        FResponse.clear();
        FRequestLeft = false;
        FRequest = SoapEnvelope(FRequest);
        TTransportResult R = PostSoap(FEndpoint, FRequest, &FAbort);
        FRequestLeft = R.Ok || R.RequestLeft;
        if (!R.Ok) {
            FResult = QByteArrayLiteral("ERR");
            FResponse.clear();
        } else {
            FResult = R.Body;
            FResponse = std::move(R.Body);
        }
        if (FResult != "ERR") ExtractResult();
    } catch (...) { // std::bad_alloc included: nothing escapes Execute
        try {
            FResult = QByteArrayLiteral("ERR");
            FResponse = QByteArray();
        } catch (...) {
        }
    }
    // The thread's own OpenSSL state (its error queue) is freed here, while
    // the worker still counts as running. Left to the thread's exit, it is
    // freed after wait() has returned, and a process that ends just then
    // leaves it half let go.
    OPENSSL_thread_stop();
}

void TSOAPThread::ExtractResult()
{
    const QByteArray Answer = FResult;
    FResult = ::ExtractResult(Answer, FResultTag);
    // FResultTag ends in the form that was searched last.
    if (!Answer.contains(FResultTag)) FResultTag = SelfClosingTag(FResultTag);
}
