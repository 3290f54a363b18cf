#include "service/SoapTransport.h"
#include "PvConfig.h"
#include "service/HttpClient.h"
#include "service/XmlText.h"

// The request on the wire, carried by the program's HTTP client. The header
// order rests on how libcurl treats a custom Host header, not on a
// documented promise; the transport test records the wire bytes so that a
// libcurl upgrade that changes it is caught.

TEndpoint ServiceEndpoint()
{
    TEndpoint E;
    E.Host = PV_SERVICE_HOST;
    E.Port = PV_SERVICE_PORT;
    E.CaBundle = QString::fromUtf8(PV_SERVICE_CA_BUNDLE);
    return E;
}

QByteArray SoapEnvelopeHead()
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap12:Envelope xmlns:xsi=\"")
        + "http://www.w3.org/2001/XMLSchema-instance"
        + "\" xmlns:xsd=\"" + "http://www.w3.org/2001/XMLSchema"
        + "\" xmlns:soap12=\"" + "http://www.w3.org/2003/05/soap-envelope"
        + "\"><soap12:Body>";
}

QByteArray SoapEnvelopeTail() { return QByteArrayLiteral("</soap12:Body></soap12:Envelope>"); }

QByteArray SoapEnvelope(const QByteArray& Body)
{
    static const QByteArray Head = SoapEnvelopeHead();
    static const QByteArray Tail = SoapEnvelopeTail();
    QByteArray R;
    R.reserve(Head.size() + Body.size() + Tail.size());
    R += Head;
    R += Body;
    R += Tail;
    return R;
}

QList<QByteArray> SoapHeaderLines(const TEndpoint& Endpoint, qint64 ContentLength)
{
    return {
        "Content-Type: application/soap+xml; charset=utf-8",
        "Content-Length: " + QByteArray::number(ContentLength),
        "Host: " + Endpoint.Host,
        "Accept: text/html, */*",
        "Accept-Encoding: identity",
        "User-Agent: Mozilla/3.0 (compatible; Indy Library)",
    };
}

TTransportResult PostSoap(const TEndpoint& Endpoint, const QByteArray& Envelope, const std::atomic<bool>* Abort,
                          bool MayRepeat)
{
    TTransportResult R;
    try {
        THttpRequest Q;
        Q.Url = "https://" + Endpoint.Host + ':' + QByteArray::number(Endpoint.Port) + Endpoint.Path;
        Q.Post = true;
        Q.Body = Envelope;
        Q.HeaderLines = SoapHeaderLines(Endpoint, Envelope.size());
        Q.CaBundle = Endpoint.CaBundle;
        Q.ConnectTimeoutMs = Endpoint.ConnectTimeoutMs;
        Q.WaitTimeoutMs = Endpoint.WaitTimeoutMs;
        Q.DeadlineMs = Endpoint.DeadlineMs;
        Q.MaxAnswerBytes = Endpoint.MaxAnswerBytes;
        Q.MinAnswerBytesPerSecond = Endpoint.MinAnswerBytesPerSecond;
        Q.RateWindowMs = Endpoint.RateWindowMs;
        Q.MayRepeat = MayRepeat;
        THttpResult A = HttpExchange(Q, Abort);
        R.Ok = A.Ok;
        R.RequestLeft = A.RequestLeft;
        R.Body = std::move(A.Body);
    } catch (...) { // out of memory before the exchange was handed over: nothing went
        R = TTransportResult();
    }
    return R;
}

QByteArray ExtractResult(const QByteArray& Answer, const QByteArray& ResultTag)
{
    // Positions counted from 0; the closing tag is searched from the start.
    const qsizetype P = Answer.indexOf(ResultTag);
    if (P < 0) return Answer.contains(SelfClosingTag(ResultTag)) ? QByteArray("") : QByteArrayLiteral("ERR2");
    const qsizetype Q = Answer.indexOf(ClosingTag(ResultTag));
    const qsizetype S = P + ResultTag.size();
    if (Q < S) return QByteArray("");
    return Answer.mid(S, Q - S);
}
