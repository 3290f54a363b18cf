#include "service/SOAPThread.h"
#include "service/RequestKinds.h"
#include "service/XmlText.h"
#include <QList>
#include <QMutex>
#include <QMutexLocker>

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
    // A worker deleted early is told to stop and waited for (it stops
    // within a fraction of a second).
    StopAndWait();
}

bool TSOAPThread::MayRepeat(quint8 Kind)
{
    return Kind == rkLogin || Kind == rkBalance || Kind == rkPricePlan || Kind == rkRemoteContacts;
}

void TSOAPThread::ShutdownAll()
{
    QList<TRequestWorker*> Live;
    {
        QMutexLocker Lock(&RegistryLock());
        for (TSOAPThread* T : Registry()) Live.append(T);
    }
    // Those that ended are deleted (and leave the registry themselves); the
    // abandoned ones leave it here, though they stay allocated.
    const QList<TRequestWorker*> Abandoned = TRequestWorker::Stop(Live, ShutdownGraceMs);
    QMutexLocker Lock(&RegistryLock());
    for (TRequestWorker* T : Abandoned) Registry().removeAll(static_cast<TSOAPThread*>(T));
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
        TTransportResult R = PostSoap(FEndpoint, FRequest, AbortFlag(), MayRepeat(FKind));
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
}

void TSOAPThread::ExtractResult()
{
    const QByteArray Answer = FResult;
    FResult = ::ExtractResult(Answer, FResultTag);
    // FResultTag ends in the form that was searched last.
    if (!Answer.contains(FResultTag)) FResultTag = SelfClosingTag(FResultTag);
}
