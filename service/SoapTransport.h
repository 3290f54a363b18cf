#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>

// The cap on an answer body of the product's endpoint: 4 MiB, far above any
// answer but the contact list. Everything of an answer is kept in memory and
// shown in the debug log, so a larger answer is taken as a broken one: a
// worker holds at most a few copies of its cap, and whatever shows the
// answer knows how much it can ever be given.
inline constexpr qint64 DefaultMaxAnswerBytes = 4 * 1024 * 1024;
// The cap on the contact list (GetRemoteContacts), the one answer that grows
// with the customer. A contact takes about 110 bytes with its tags, so the
// 100,000 contacts a business customer may keep come to some 11 MB; 32 MiB
// leaves room for names full of characters that travel escaped.
inline constexpr qint64 ContactListMaxAnswerBytes = 32 * 1024 * 1024;

// The limits on a request's whole time. The limit for each wait for data
// alone lets an answer that sends a byte now and then (each byte starting
// the wait anew) run for ever: the request would never end, and what the
// window greys out while it waits would stay grey. Two minutes is far more
// than any answer takes on the slowest line the program meets; the contact
// list, the one answer that grows with the customer, has ten.
inline constexpr int DefaultRequestDeadlineMs = 2 * 60 * 1000;
inline constexpr int ContactListRequestDeadlineMs = 10 * 60 * 1000;
// The slowest pace an answer may keep once it has begun: 512 bytes a second,
// measured over each 30 seconds. A slow mobile line brings several KB a
// second, and an answer small enough to come in one go ends before the
// pace is ever looked at; one that trickles in is given up after half a
// minute instead of at the deadline.
inline constexpr qint64 DefaultMinAnswerBytesPerSecond = 512;
inline constexpr int DefaultRateWindowMs = 30000;

// Where and how the service is reached. The product builds it from the
// build-time configuration; tests point it at a local server and a test CA.
struct TEndpoint {
    QByteArray Host;                      // also the Host header and the name the certificate must carry
    int Port = 443;
    QByteArray Path = "/SmsSender.asmx";
    QString CaBundle;                     // empty: the system trust store
    int ConnectTimeoutMs = 30000;         // name lookup, TCP connection and TLS handshake together
    int WaitTimeoutMs = 30000;            // each single wait for data: any byte received starts it anew
    qint64 MaxAnswerBytes = DefaultMaxAnswerBytes; // a larger answer body is a failure
    qint64 MaxContactListBytes = ContactListMaxAnswerBytes; // the same, for the contact list
    int DeadlineMs = DefaultRequestDeadlineMs; // the whole request, name lookup to the answer's last byte
    int ContactListDeadlineMs = ContactListRequestDeadlineMs; // the same, for the contact list
    // From the answer's first byte on, each RateWindowMs must bring at least
    // MinAnswerBytesPerSecond for each of its seconds (head and body bytes as
    // they arrive, not what the line carries around them), unless the answer
    // ends first. 0: no minimum.
    qint64 MinAnswerBytesPerSecond = DefaultMinAnswerBytesPerSecond;
    int RateWindowMs = DefaultRateWindowMs;
};


// The endpoint of the operator's service from the build configuration.
TEndpoint ServiceEndpoint();

// Envelope head (222 characters) + Body + tail, byte for byte.
QByteArray SoapEnvelope(const QByteArray& Body);
// The 222-character envelope head and the 32-character tail on their own.
QByteArray SoapEnvelopeHead();
QByteArray SoapEnvelopeTail();

// The header lines of the request, in wire order, without line ends.
QList<QByteArray> SoapHeaderLines(const TEndpoint& Endpoint, qint64 ContentLength);

struct TTransportResult {
    bool Ok = false;                      // a 2xx answer arrived whole
    QByteArray Body;                      // the answer body; empty unless Ok
    // Some of the request went onto the connection. A failure after that
    // may come after the service acted on the request; one before it (no
    // name, no connection, no TLS) left the service untouched.
    bool RequestLeft = false;
};

// One POST of Envelope over HTTPS with exactly the program's six header
// lines, through the program's HTTP client (a kept-alive connection to the
// service is reused). Every failure (name lookup, connect, TLS, time-out, an
// interim status other than 100, a connection lost before the answer is
// whole, non-2xx status, oversized answer, the request's deadline passed, an
// answer slower than the minimum pace, Abort set) gives Ok == false. The
// deadline is Endpoint.DeadlineMs (the worker puts the contact list's
// there). RequestLeft tells whether the failure came before or after any
// of the request was written. Abort may be null; once it is set the call
// returns within a fraction of a second, whatever the request is doing, a
// hanging name lookup included. MayRepeat: whether the request may go out a
// second time when a kept-alive connection died under it unanswered (only
// for a request that acts no differently when received twice); without it
// that ends as a failure with RequestLeft set.
TTransportResult PostSoap(const TEndpoint& Endpoint, const QByteArray& Envelope,
                          const std::atomic<bool>* Abort = nullptr, bool MayRepeat = false);

// Cuts the text of the result element out of an answer: the element's text,
// empty for the self-closing form, or "ERR2" when neither form occurs.
QByteArray ExtractResult(const QByteArray& Answer, const QByteArray& ResultTag);
