#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QThread>
#include <atomic>

// The program's one HTTP client: the service requests (HTTPS) and the update
// check (plain HTTP) go through it alike. One thread of its own drives every
// exchange on libcurl, so that connections are kept alive and reused between
// requests to the same host, and the CA store is read once for the process.

// One exchange, as the client is to carry it out.
struct THttpRequest {
    // "https://host:port/path" or "http://host:port/path"; the scheme is the
    // only protocol the exchange may use (no redirect is followed).
    QByteArray Url;
    bool Post = false;       // POST of Body; otherwise GET
    QByteArray Body;
    // Given lines make the head: exactly these, in this order, Host among
    // them, and nothing libcurl would add. Without them the head is
    // libcurl's own plain one.
    QList<QByteArray> HeaderLines;
    QString CaBundle;        // HTTPS: empty for the system trust store
    int ConnectTimeoutMs = 30000;  // name lookup, TCP connection and TLS handshake together
    int WaitTimeoutMs = 30000;     // each single wait for data: any byte received starts it anew
    int DeadlineMs = 120000;       // the whole exchange, name lookup to the answer's last byte
    qint64 MaxAnswerBytes = -1;    // a larger answer body is a failure; negative: no cap
    // From the answer's first byte on, each RateWindowMs must bring at least
    // this many bytes for each of its seconds, unless the answer ends first.
    // 0: no minimum.
    qint64 MinAnswerBytesPerSecond = 0;
    int RateWindowMs = 30000;
    // When a kept-alive connection turns out dead after the request went out
    // and before the first byte of an answer, libcurl sends the request once
    // more on a fresh connection, by itself. That is harmless for a request
    // that only reads; one that acts (an SMS sent and paid for) would act
    // twice, so unless this is set the second sending is stopped before any
    // byte of it goes, and the exchange fails with RequestLeft set: whether
    // the first one was acted on is unknown.
    bool MayRepeat = false;
};

struct THttpResult {
    bool Ok = false;         // a 2xx answer arrived whole
    QByteArray Body;         // the answer body; empty unless Ok
    // Some of the request went onto a connection. A failure after that may
    // come after the other end acted on it; one before it (no name, no
    // connection, no TLS) left the other end untouched.
    bool RequestLeft = false;
};

// Carries out R on the client and returns once it has ended. Every failure
// (name lookup, connect, TLS, a wait longer than the limit, an interim
// status other than 100, a connection lost before the answer is whole, a
// status other than 2xx, an oversized answer, the deadline passed, an
// answer slower than the minimum pace, a second sending stopped, Abort set)
// gives Ok == false. Abort may be null; once it is set the call returns
// within a fraction of a second, whatever the exchange is doing (a hanging
// name lookup included), and the client drops the exchange on its own.
THttpResult HttpExchange(const THttpRequest& R, const std::atomic<bool>* Abort = nullptr);

// How many connections the program keeps to one host at once (8 unless
// said). A program that makes its requests one after another says 1: two
// asked for together then share the one kept connection, the second
// waiting for the first, instead of paying for a second handshake. Takes
// effect when the client is made, at the first exchange.
void SetHostConnections(int Count);

// A request waiting for the client on a thread of its own, so that the
// user-interface thread never waits: the object the window and the update
// check hold. Completion is the QThread::finished signal. A subclass's
// destructor calls StopAndWait() first, while what run() uses still exists.
class TRequestWorker : public QThread {
    Q_OBJECT
public:
    ~TRequestWorker() override;

    // Asks a running request to give up; it does within a fraction of a second.
    void Abort() { FAbort = true; }

    // The one way workers are let go at the end: each is asked to stop, all
    // are waited for together at most GraceMs, and those that ended are
    // deleted. One that did not (stuck in a call nothing can interrupt) is
    // abandoned: its signals are cut off, so it reaches no receiver, and it
    // is never deleted, so its thread ends on memory that stays valid.
    // Completions a worker queued before this call belong to their receiver,
    // which drops them. Returns the abandoned workers.
    static QList<TRequestWorker*> Stop(const QList<TRequestWorker*>& Workers, int GraceMs);
    // Workers abandoned so far, of every kind.
    static int AbandonedCount();

protected:
    TRequestWorker() = default;
    // What run() hands to HttpExchange.
    const std::atomic<bool>* AbortFlag() const { return &FAbort; }
    // A running worker deleted early is told to stop and waited for.
    void StopAndWait();

private:
    std::atomic<bool> FAbort{false};
};
