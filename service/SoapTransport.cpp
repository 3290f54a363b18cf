#include "service/SoapTransport.h"
#include "PvConfig.h"
#include "service/XmlText.h"
#include <curl/curl.h>
#include <chrono>
#include <mutex>
#include <new>

// The request on the wire and the classification of the answer, on libcurl
// with OpenSSL. The header order rests on how libcurl treats a custom Host
// header, not on a documented promise; the transport test records the wire
// bytes so that a libcurl upgrade that changes it is caught.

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

#ifndef CURL_WRITEFUNC_ERROR
#define CURL_WRITEFUNC_ERROR 0xFFFFFFFF
#endif

namespace {

void GlobalInitOnce()
{
    static std::once_flag Once;
    std::call_once(Once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

using TClock = std::chrono::steady_clock;

struct TTransfer {
    CURL* Handle = nullptr;
    QByteArray Body;
    qint64 Cap = DefaultMaxAnswerBytes;
    qint64 WaitMs = 30000;
    const std::atomic<bool>* Abort = nullptr;
    TClock::time_point LastActivity = TClock::now();
    curl_off_t LastUp = 0;
    bool Failed = false;   // cap exceeded, non-2xx status, out of memory
};

bool Is2xx(CURL* H)
{
    long Code = 0;
    curl_easy_getinfo(H, CURLINFO_RESPONSE_CODE, &Code);
    return Code >= 200 && Code <= 299;
}

size_t WriteBody(char* Data, size_t Size, size_t Count, void* User)
{
    auto* T = static_cast<TTransfer*>(User);
    const size_t N = Size * Count;
    T->LastActivity = TClock::now();
    // A failure status drops the body: stop reading it at once.
    if (!Is2xx(T->Handle)) {
        T->Failed = true;
        return CURL_WRITEFUNC_ERROR;
    }
    if (qint64(T->Body.size()) + qint64(N) > T->Cap) {
        T->Failed = true;
        return CURL_WRITEFUNC_ERROR;
    }
    try {
        T->Body.append(Data, qsizetype(N));
    } catch (...) { // std::bad_alloc and anything else must not cross C code
        T->Failed = true;
        return CURL_WRITEFUNC_ERROR;
    }
    return N;
}

size_t WriteHeader(char*, size_t Size, size_t Count, void* User)
{
    static_cast<TTransfer*>(User)->LastActivity = TClock::now();
    return Size * Count;
}

int Progress(void* User, curl_off_t, curl_off_t, curl_off_t, curl_off_t UpNow)
{
    auto* T = static_cast<TTransfer*>(User);
    if (T->Abort && T->Abort->load(std::memory_order_relaxed)) return 1;
    const auto Now = TClock::now();
    // Until the TLS connection stands, the connect time-out governs.
    curl_off_t AppConnect = 0;
    curl_easy_getinfo(T->Handle, CURLINFO_APPCONNECT_TIME_T, &AppConnect);
    if (AppConnect == 0 || UpNow != T->LastUp) {
        T->LastUp = UpNow;
        T->LastActivity = Now;
        return 0;
    }
    const auto Idle = std::chrono::duration_cast<std::chrono::milliseconds>(Now - T->LastActivity).count();
    return Idle >= T->WaitMs ? 1 : 0;
}

struct TSlist {
    curl_slist* L = nullptr;
    ~TSlist() { curl_slist_free_all(L); }
    bool Add(const QByteArray& Line)
    {
        curl_slist* N = curl_slist_append(L, Line.constData());
        if (!N) return false;
        L = N;
        return true;
    }
};

struct THandle {
    CURL* H = curl_easy_init();
    ~THandle() { if (H) curl_easy_cleanup(H); }
};

} // namespace

TTransportResult PostSoap(const TEndpoint& Endpoint, const QByteArray& Envelope, const std::atomic<bool>* Abort)
{
    TTransportResult R;
    try {
        if (Abort && Abort->load()) return R;
        GlobalInitOnce();
        THandle Easy; // a fresh handle per request: no connection or cookie survives
        if (!Easy.H) return R;
        CURL* H = Easy.H;

        TTransfer T;
        T.Handle = H;
        T.Cap = Endpoint.MaxAnswerBytes;
        T.WaitMs = Endpoint.WaitTimeoutMs;
        T.Abort = Abort;

        // An empty "Host:" first keeps libcurl from writing its own Host line
        // right after the request line, so the later entry stands in its
        // place; an empty "Expect:" keeps "Expect: 100-continue" away.
        TSlist Headers;
        bool Ok = Headers.Add("Host:");
        for (const QByteArray& Line : SoapHeaderLines(Endpoint, Envelope.size())) Ok = Ok && Headers.Add(Line);
        Ok = Ok && Headers.Add("Expect:");
        if (!Ok) return R;

        const QByteArray Url = "https://" + Endpoint.Host + ':' + QByteArray::number(Endpoint.Port) + Endpoint.Path;
        const QByteArray CaBundle = Endpoint.CaBundle.toLocal8Bit();

        bool Set = true;
        auto S = [&](CURLcode C) { Set = Set && C == CURLE_OK; };
        S(curl_easy_setopt(H, CURLOPT_URL, Url.constData()));
        S(curl_easy_setopt(H, CURLOPT_PROTOCOLS_STR, "https"));
        S(curl_easy_setopt(H, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1)));
        S(curl_easy_setopt(H, CURLOPT_POST, 1L));
        S(curl_easy_setopt(H, CURLOPT_POSTFIELDS, Envelope.constData()));
        S(curl_easy_setopt(H, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(Envelope.size())));
        S(curl_easy_setopt(H, CURLOPT_HTTPHEADER, Headers.L));
        S(curl_easy_setopt(H, CURLOPT_PROXY, ""));
        S(curl_easy_setopt(H, CURLOPT_FOLLOWLOCATION, 0L));
        S(curl_easy_setopt(H, CURLOPT_NOSIGNAL, 1L));
        S(curl_easy_setopt(H, CURLOPT_FORBID_REUSE, 1L));
        S(curl_easy_setopt(H, CURLOPT_SSL_VERIFYPEER, 1L));
        S(curl_easy_setopt(H, CURLOPT_SSL_VERIFYHOST, 2L));
        if (!CaBundle.isEmpty()) S(curl_easy_setopt(H, CURLOPT_CAINFO, CaBundle.constData()));
        S(curl_easy_setopt(H, CURLOPT_CONNECTTIMEOUT_MS, long(Endpoint.ConnectTimeoutMs)));
        if (Endpoint.MaxAnswerBytes >= 0)
            S(curl_easy_setopt(H, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(Endpoint.MaxAnswerBytes)));
        S(curl_easy_setopt(H, CURLOPT_WRITEFUNCTION, WriteBody));
        S(curl_easy_setopt(H, CURLOPT_WRITEDATA, &T));
        S(curl_easy_setopt(H, CURLOPT_HEADERFUNCTION, WriteHeader));
        S(curl_easy_setopt(H, CURLOPT_HEADERDATA, &T));
        S(curl_easy_setopt(H, CURLOPT_NOPROGRESS, 0L));
        S(curl_easy_setopt(H, CURLOPT_XFERINFOFUNCTION, Progress));
        S(curl_easy_setopt(H, CURLOPT_XFERINFODATA, &T));
        if (!Set) return R;

        const CURLcode Rc = curl_easy_perform(H);
        if (Rc != CURLE_OK || T.Failed || !Is2xx(H)) return R;
        R.Ok = true;
        R.Body = std::move(T.Body);
    } catch (...) {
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
