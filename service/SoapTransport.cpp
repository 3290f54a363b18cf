#include "service/SoapTransport.h"
#include "PvConfig.h"
#include "service/XmlText.h"
#include <curl/curl.h>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <new>
#include <string_view>
#if defined(__linux__)
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#define PV_COUNT_RECEIVED_BYTES 1
#endif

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

// How often the worker looks at the abort flag and the wait limit while the
// request runs, whatever libcurl is doing (a name lookup included).
constexpr int PollMs = 100;

struct TTransfer {
    CURL* Handle = nullptr;
    QByteArray Body;
    qint64 Cap = DefaultMaxAnswerBytes;
    qint64 WaitMs = 30000;
    TClock::time_point LastActivity = TClock::now();
    curl_off_t LastUp = -1;
    qint64 LastReceived = -1;
    // The whole request ends by this time.
    TClock::time_point Deadline = TClock::time_point::max();
    // The answer's bytes handed over so far (head lines and body), and the
    // window its pace is measured over: it begins with the first of them.
    qint64 Delivered = 0;
    qint64 MinBytesPerSecond = 0;
    qint64 RateWindowMs = 30000;
    TClock::time_point WindowFrom;
    qint64 WindowDelivered = 0;
    // The sockets of this transfer that are open now (a connection attempt
    // may try more than one address at once).
    std::array<curl_socket_t, 8> Sockets;
    int Status = 0;          // status of the answer whose head is being read
    bool HeadEnded = false;  // the empty line after a final status has arrived
    bool Failed = false;     // cap exceeded, unwanted status, out of memory

    TTransfer() { Sockets.fill(CURL_SOCKET_BAD); }
};

bool Is2xx(CURL* H)
{
    long Code = 0;
    curl_easy_getinfo(H, CURLINFO_RESPONSE_CODE, &Code);
    return Code >= 200 && Code <= 299;
}

// Counts bytes of the answer as libcurl hands them over; the first starts
// the window of the pace.
void CountDelivered(TTransfer& T, size_t N)
{
    if (T.Delivered == 0 && N > 0) T.WindowFrom = TClock::now();
    T.Delivered += qint64(N);
}

size_t WriteBody(char* Data, size_t Size, size_t Count, void* User)
{
    auto* T = static_cast<TTransfer*>(User);
    const size_t N = Size * Count;
    T->LastActivity = TClock::now();
    CountDelivered(*T, N);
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
        if (T->Body.isEmpty()) {
            // One buffer of the declared size (the cap bounds it) instead of
            // copies made while it grows.
            curl_off_t Declared = -1;
            curl_easy_getinfo(T->Handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &Declared);
            if (Declared > 0 && Declared <= T->Cap) T->Body.reserve(qsizetype(Declared));
        }
        T->Body.append(Data, qsizetype(N));
    } catch (...) { // std::bad_alloc and anything else must not cross C code
        T->Failed = true;
        return CURL_WRITEFUNC_ERROR;
    }
    return N;
}

// The status code of a status line ("HTTP/1.1 200 OK"), 0 when there is none.
int StatusOf(std::string_view Line)
{
    const size_t Space = Line.find(' ');
    if (Space == std::string_view::npos || Line.size() < Space + 4) return 0;
    int Code = 0;
    for (size_t I = Space + 1; I < Space + 4; ++I) {
        if (Line[I] < '0' || Line[I] > '9') return 0;
        Code = Code * 10 + (Line[I] - '0');
    }
    return Code;
}

// Sees every line of every head libcurl reads, interim answers included.
size_t WriteHeader(char* Data, size_t Size, size_t Count, void* User)
{
    auto* T = static_cast<TTransfer*>(User);
    const size_t N = Size * Count;
    T->LastActivity = TClock::now();
    CountDelivered(*T, N);
    const std::string_view Line(Data, N);
    if (Line.starts_with("HTTP/")) {
        T->Status = StatusOf(Line);
        T->HeadEnded = false;
        // "100 Continue" is skipped; any other interim answer (102, 103, a
        // protocol switch) is not one this client can take, and libcurl
        // would skip it silently, so it ends the request here.
        if (T->Status >= 100 && T->Status <= 199 && T->Status != 100) {
            T->Failed = true;
            return 0;
        }
    } else if (Line == "\r\n" || Line == "\n") {
        // Only the empty line tells that the head of the final answer came
        // whole; a connection lost before it leaves no answer at all.
        if (T->Status >= 200) T->HeadEnded = true;
    }
    return N;
}

#ifdef PV_COUNT_RECEIVED_BYTES
// libcurl's sockets made here, so that the transfer knows which connection
// is its own and can ask the kernel how many bytes arrived on it.
curl_socket_t OpenSocket(void* User, curlsocktype Purpose, curl_sockaddr* Address)
{
    auto* T = static_cast<TTransfer*>(User);
    if (Purpose != CURLSOCKTYPE_IPCXN) return CURL_SOCKET_BAD;
    const curl_socket_t S = socket(Address->family, Address->socktype | SOCK_CLOEXEC, Address->protocol);
    if (S == CURL_SOCKET_BAD) return S;
    for (curl_socket_t& Slot : T->Sockets) {
        if (Slot == CURL_SOCKET_BAD) {
            Slot = S;
            break;
        }
    }
    return S;
}

int CloseSocket(void* User, curl_socket_t S)
{
    auto* T = static_cast<TTransfer*>(User);
    for (curl_socket_t& Slot : T->Sockets)
        if (Slot == S) Slot = CURL_SOCKET_BAD;
    return close(S);
}

// Bytes received on the transfer's connections, counted by the kernel before
// TLS or HTTP make anything of them; -1 when the kernel cannot tell.
qint64 BytesReceived(const TTransfer& T)
{
    qint64 Sum = 0;
    bool Known = false;
    for (curl_socket_t S : T.Sockets) {
        if (S == CURL_SOCKET_BAD) continue;
        tcp_info Info{};
        socklen_t Length = sizeof Info;
        if (getsockopt(S, IPPROTO_TCP, TCP_INFO, &Info, &Length) != 0) continue;
        if (Length < offsetof(tcp_info, tcpi_bytes_received) + sizeof Info.tcpi_bytes_received) continue;
        Sum += qint64(Info.tcpi_bytes_received);
        Known = true;
    }
    return Known ? Sum : -1;
}
#else
qint64 BytesReceived(const TTransfer&) { return -1; }
#endif

// The limit for each wait for data: any byte that arrives on the connection,
// even one that completes no TLS record or header line yet, starts the wait
// anew, and so does request data still going out. Where the kernel does not
// count received bytes, what libcurl hands over (header lines, body data)
// counts instead.
bool WaitExpired(TTransfer& T)
{
    const auto Now = TClock::now();
    // Until the TLS connection stands, the connect time-out governs.
    curl_off_t AppConnect = 0;
    curl_easy_getinfo(T.Handle, CURLINFO_APPCONNECT_TIME_T, &AppConnect);
    curl_off_t Up = 0;
    curl_easy_getinfo(T.Handle, CURLINFO_SIZE_UPLOAD_T, &Up);
    const qint64 Received = BytesReceived(T);
    if (AppConnect == 0 || Up != T.LastUp || Received != T.LastReceived) {
        T.LastUp = Up;
        T.LastReceived = Received;
        T.LastActivity = Now;
        return false;
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(Now - T.LastActivity).count() >= T.WaitMs;
}

// Whether any of the request went onto the connection: libcurl counts the
// head's bytes once they are written, and the body's as they go. Nothing
// counts before the TLS connection stands, so a failed name lookup,
// connection or handshake reads as a request that never left.
bool RequestLeft(CURL* H)
{
    long HeadBytes = 0;
    curl_easy_getinfo(H, CURLINFO_REQUEST_SIZE, &HeadBytes);
    curl_off_t BodyBytes = 0;
    curl_easy_getinfo(H, CURLINFO_SIZE_UPLOAD_T, &BodyBytes);
    return HeadBytes > 0 || BodyBytes > 0;
}

// The request's whole time is up, or its answer, once begun, has brought
// less in a window than the minimum pace asks. Each window is judged once
// it has passed; the next begins there.
bool TooLate(TTransfer& T)
{
    const auto Now = TClock::now();
    if (Now >= T.Deadline) return true;
    if (T.MinBytesPerSecond <= 0 || T.Delivered == 0) return false;
    const auto Passed = std::chrono::duration_cast<std::chrono::milliseconds>(Now - T.WindowFrom).count();
    if (Passed < T.RateWindowMs) return false;
    if (T.Delivered - T.WindowDelivered < T.MinBytesPerSecond * T.RateWindowMs / 1000) return true;
    T.WindowFrom = Now;
    T.WindowDelivered = T.Delivered;
    return false;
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

// The easy handle runs inside a multi handle of its own, so that the worker
// keeps control between steps instead of waiting inside libcurl.
struct TMulti {
    CURLM* M = curl_multi_init();
    CURL* Added = nullptr;
    ~TMulti()
    {
        if (Added) curl_multi_remove_handle(M, Added);
        if (M) curl_multi_cleanup(M);
    }
};

} // namespace

TTransportResult PostSoap(const TEndpoint& Endpoint, const QByteArray& Envelope, const std::atomic<bool>* Abort)
{
    TTransportResult R;
    bool Performing = false;
    try {
        if (Abort && Abort->load()) return R;
        GlobalInitOnce();
        // Declared before the handles: libcurl calls back into them (closing
        // a socket) until the handles are gone.
        TTransfer T;
        TSlist Headers;
        THandle Easy; // a fresh handle per request: no connection or cookie survives
        if (!Easy.H) return R;
        CURL* H = Easy.H;

        T.Handle = H;
        T.Cap = Endpoint.MaxAnswerBytes;
        T.WaitMs = Endpoint.WaitTimeoutMs;
        T.Deadline = TClock::now() + std::chrono::milliseconds(std::max(0, Endpoint.DeadlineMs));
        T.MinBytesPerSecond = Endpoint.MinAnswerBytesPerSecond;
        T.RateWindowMs = std::max(1, Endpoint.RateWindowMs);

        // An empty "Host:" first keeps libcurl from writing its own Host line
        // right after the request line, so the later entry stands in its
        // place; an empty "Expect:" keeps "Expect: 100-continue" away.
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
        // The connect time-out covers the name lookup, the TCP connection
        // and the TLS handshake.
        S(curl_easy_setopt(H, CURLOPT_CONNECTTIMEOUT_MS, long(Endpoint.ConnectTimeoutMs)));
        if (Endpoint.MaxAnswerBytes >= 0)
            S(curl_easy_setopt(H, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(Endpoint.MaxAnswerBytes)));
        S(curl_easy_setopt(H, CURLOPT_WRITEFUNCTION, WriteBody));
        S(curl_easy_setopt(H, CURLOPT_WRITEDATA, &T));
        S(curl_easy_setopt(H, CURLOPT_HEADERFUNCTION, WriteHeader));
        S(curl_easy_setopt(H, CURLOPT_HEADERDATA, &T));
#ifdef PV_COUNT_RECEIVED_BYTES
        S(curl_easy_setopt(H, CURLOPT_OPENSOCKETFUNCTION, OpenSocket));
        S(curl_easy_setopt(H, CURLOPT_OPENSOCKETDATA, &T));
        S(curl_easy_setopt(H, CURLOPT_CLOSESOCKETFUNCTION, CloseSocket));
        S(curl_easy_setopt(H, CURLOPT_CLOSESOCKETDATA, &T));
#endif
#if LIBCURL_VERSION_NUM >= 0x075700
        // The lookup runs on a thread of libcurl's that nothing can stop
        // while the system resolver hangs; by default the handle's cleanup
        // waits for it, for as long as the resolver takes. With this the
        // thread is left to end on its own and free its own data, and a
        // time-out or an abort returns at once. (An older libcurl lacks the
        // option; requests work the same, only that wait stays.)
        curl_easy_setopt(H, CURLOPT_QUICK_EXIT, 1L);
#endif
        if (!Set) return R;

        // From here on a failure may come after the request went out.
        auto Failed = [&] {
            R.RequestLeft = RequestLeft(H);
            return R;
        };
        TMulti Multi;
        if (!Multi.M || curl_multi_add_handle(Multi.M, H) != CURLM_OK) return R;
        Multi.Added = H;
        Performing = true;
        for (;;) {
            int Running = 0;
            if (curl_multi_perform(Multi.M, &Running) != CURLM_OK) return Failed();
            if (Running == 0) break;
            if (Abort && Abort->load(std::memory_order_relaxed)) return Failed();
            if (WaitExpired(T) || TooLate(T)) return Failed();
            if (curl_multi_poll(Multi.M, nullptr, 0, PollMs, nullptr) != CURLM_OK) return Failed();
        }
        CURLcode Rc = CURLE_FAILED_INIT;
        int Left = 0;
        while (CURLMsg* Msg = curl_multi_info_read(Multi.M, &Left))
            if (Msg->msg == CURLMSG_DONE && Msg->easy_handle == H) Rc = Msg->data.result;
        if (Rc != CURLE_OK || T.Failed || !T.HeadEnded || !Is2xx(H)) return Failed();
        R.RequestLeft = true;
        R.Ok = true;
        R.Body = std::move(T.Body);
    } catch (...) {
        R = TTransportResult();
        // How far the request got is unknown: once under way, it counts as gone.
        R.RequestLeft = Performing;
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
