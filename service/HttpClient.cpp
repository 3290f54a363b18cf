#include "service/HttpClient.h"
#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <curl/curl.h>
#include <dlfcn.h>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>
#if defined(__linux__)
#include <arpa/inet.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#define PV_COUNT_RECEIVED_BYTES 1
#endif

// The client on libcurl with OpenSSL. One thread owns one multi handle: its
// connection cache keeps connections alive between exchanges (libcurl does
// not share a cache between threads running at once), and its CA cache keeps
// the parsed trust store. Requesters hand exchanges over and wait; every
// exchange ends in Finish, on the client's thread, and nowhere else.

#ifndef CURL_WRITEFUNC_ERROR
#define CURL_WRITEFUNC_ERROR 0xFFFFFFFF
#endif

namespace {

using TClock = std::chrono::steady_clock;

// How often the client looks at the wait limits and the requesters' cancels
// while exchanges run, whatever libcurl is doing (a name lookup included).
constexpr int PollMs = 100;
// With nothing to do the client sleeps until work comes.
constexpr int IdlePollMs = 60000;
// How often a waiting requester looks at its abort flag.
constexpr int AbortPollMs = 50;
// How long a requester that gave up waits for the client to drop the
// exchange, so that it can tell whether the request left. The client does so
// at its next turn; the bound only matters if the client were stuck.
constexpr int CancelWaitMs = 500;
// Connections to one host at once. The window has a handful of requests in
// flight at most (logon, balance, prices, contacts, a send or two); one more
// waits for a connection to come free instead of opening yet another.
std::atomic<long> MaxHostConnections { 8 };
// The parsed CA store is kept for the life of the process: a change of the
// system's trust store is seen at the next start, as everywhere else.
constexpr long CaCacheSeconds = -1;

// libcurl, and OpenSSL under it, with the twenty or so libraries they bring,
// are loaded when the first exchange starts, on the thread that asks for it,
// rather than with the program: the window's start would otherwise wait for
// the loader to map and bind them all, and most starts send nothing for a
// while. The table holds the few entry points the client uses; it is filled
// once, before the client's thread starts, and only read after that.
struct TCurlLib {
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_setopt) multi_setopt = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_perform) multi_perform = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_multi_poll) multi_poll = nullptr;
    decltype(&::curl_multi_wakeup) multi_wakeup = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_reset) easy_reset = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
    // OpenSSL's, through libcurl's own dependencies; may be missing.
    void (*openssl_thread_stop)() = nullptr;
};

TCurlLib Curl;

// The library's name as the system's loader knows it at run time (the
// development link "libcurl.so" need not be installed).
constexpr const char* CurlLibraryName = "libcurl.so.4";

// Fills Curl; false, with what was missing on standard error, when libcurl
// cannot be loaded or lacks an entry point: every exchange then fails as one
// that never left.
bool LoadCurl()
{
    // Never unloaded: OpenSSL's exit handler and the kept connections stay
    // with it until the process ends.
    void* Lib = dlopen(CurlLibraryName, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!Lib) {
        std::fprintf(stderr, "HTTP client: %s\n", dlerror());
        return false;
    }
    bool Found = true;
    const auto Find = [&](auto& Entry, const char* Name) {
        Entry = reinterpret_cast<std::remove_reference_t<decltype(Entry)>>(dlsym(Lib, Name));
        if (!Entry) {
            std::fprintf(stderr, "HTTP client: %s has no %s\n", CurlLibraryName, Name);
            Found = false;
        }
    };
    TCurlLib L;
    Find(L.global_init, "curl_global_init");
    Find(L.multi_init, "curl_multi_init");
    Find(L.multi_setopt, "curl_multi_setopt");
    Find(L.multi_add_handle, "curl_multi_add_handle");
    Find(L.multi_remove_handle, "curl_multi_remove_handle");
    Find(L.multi_perform, "curl_multi_perform");
    Find(L.multi_info_read, "curl_multi_info_read");
    Find(L.multi_poll, "curl_multi_poll");
    Find(L.multi_wakeup, "curl_multi_wakeup");
    Find(L.multi_cleanup, "curl_multi_cleanup");
    Find(L.easy_init, "curl_easy_init");
    Find(L.easy_reset, "curl_easy_reset");
    Find(L.easy_setopt, "curl_easy_setopt");
    Find(L.easy_getinfo, "curl_easy_getinfo");
    Find(L.easy_cleanup, "curl_easy_cleanup");
    Find(L.slist_append, "curl_slist_append");
    Find(L.slist_free_all, "curl_slist_free_all");
    // Looked up among libcurl's dependencies, where OpenSSL is.
    L.openssl_thread_stop = reinterpret_cast<void (*)()>(dlsym(Lib, "OPENSSL_thread_stop"));
    if (!Found) return false;
    Curl = L;
    return true;
}

class THttpClient;

// One exchange, shared by its requester and the client's thread.
struct TCall {
    THttpRequest Request;
    THttpClient* Client = nullptr;
    // The requester no longer waits: the client drops the exchange.
    std::atomic<bool> Cancelled{false};
    // Set when the request is about to go out: a failure from here on may
    // come after the other end acted on it.
    std::atomic<bool> Underway{false};

    // The outcome, handed over under Lock.
    std::mutex Lock;
    std::condition_variable Ended;
    bool Done = false;
    THttpResult Result;

    // Only the client's thread touches the rest.
    CURL* Handle = nullptr;
    curl_slist* Headers = nullptr;
    QByteArray Answer;
    qint64 Cap = -1;
    qint64 WaitMs = 30000;
    TClock::time_point Deadline = TClock::time_point::max();
    TClock::time_point LastActivity = TClock::now();
    curl_off_t LastUp = -1;
    qint64 LastReceived = -1;
    // The answer's bytes handed over so far (head lines and body), and the
    // window its pace is measured over: it begins with the first of them.
    qint64 Delivered = 0;
    qint64 MinBytesPerSecond = 0;
    qint64 RateWindowMs = 30000;
    TClock::time_point WindowFrom;
    qint64 WindowDelivered = 0;
    // The connection the request rides on, from the moment it stands (new
    // or reused) until it closes.
    bool Connected = false;
    curl_socket_t Socket = CURL_SOCKET_BAD;
    int Attempts = 0;          // times the request was about to go out
    bool RepeatStopped = false; // a second sending was stopped
    int Status = 0;            // status of the answer whose head is being read
    bool HeadEnded = false;    // the empty line after a final status has arrived
    bool Failed = false;       // cap exceeded, unwanted status, out of memory
};

class THttpClient {
public:
    THttpClient();
    ~THttpClient() = delete; // kept for the life of the process, see Instance

    static THttpClient& Instance();

    std::shared_ptr<TCall> Start(const THttpRequest& R);
    void Cancel(TCall& C);
    // Ends every exchange and the thread; false when the thread did not end
    // within GraceMs.
    bool Stop(int GraceMs);

    // The socket of the connection from LocalPort to RemotePort.
    curl_socket_t SocketOf(int LocalPort, int RemotePort) const;
    void Opened(curl_socket_t S) { FSockets.push_back(S); }
    void Closed(curl_socket_t S);

private:
    void Run();
    void Begin(const std::shared_ptr<TCall>& C);
    void Finish(TCall& C, CURLcode Rc);

    std::mutex FLock;
    std::condition_variable FThreadEnded;
    std::vector<std::shared_ptr<TCall>> FIncoming; // under FLock
    CURLM* FMulti = nullptr;                        // null once stopped; under FLock for other threads
    bool FStopping = false;                          // under FLock
    bool FThreadDone = false;                        // under FLock
    std::thread FThread;
    // The client thread's own.
    std::vector<std::shared_ptr<TCall>> FActive;
    std::vector<curl_socket_t> FSockets;
    // Easy handles of exchanges that ended normally, set back to their
    // defaults for the next: making one anew costs more than the exchange
    // on a kept connection itself.
    std::vector<CURL*> FSpare;
};

bool Is2xx(CURL* H)
{
    long Code = 0;
    Curl.easy_getinfo(H, CURLINFO_RESPONSE_CODE, &Code);
    return Code >= 200 && Code <= 299;
}

// Counts bytes of the answer as libcurl hands them over; the first starts
// the window of the pace.
void CountDelivered(TCall& C, size_t N)
{
    if (C.Delivered == 0 && N > 0) C.WindowFrom = TClock::now();
    C.Delivered += qint64(N);
}

size_t WriteBody(char* Data, size_t Size, size_t Count, void* User)
{
    auto* C = static_cast<TCall*>(User);
    const size_t N = Size * Count;
    C->LastActivity = TClock::now();
    CountDelivered(*C, N);
    // A failure status drops the body: stop reading it at once.
    if (!Is2xx(C->Handle)) {
        C->Failed = true;
        return CURL_WRITEFUNC_ERROR;
    }
    if (C->Cap >= 0 && qint64(C->Answer.size()) + qint64(N) > C->Cap) {
        C->Failed = true;
        return CURL_WRITEFUNC_ERROR;
    }
    try {
        if (C->Answer.isEmpty()) {
            // One buffer of the declared size (the cap bounds it) instead of
            // copies made while it grows.
            curl_off_t Declared = -1;
            Curl.easy_getinfo(C->Handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &Declared);
            if (Declared > 0 && (C->Cap < 0 || Declared <= C->Cap)) C->Answer.reserve(qsizetype(Declared));
        }
        C->Answer.append(Data, qsizetype(N));
    } catch (...) { // std::bad_alloc and anything else must not cross C code
        C->Failed = true;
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
    auto* C = static_cast<TCall*>(User);
    const size_t N = Size * Count;
    C->LastActivity = TClock::now();
    CountDelivered(*C, N);
    const std::string_view Line(Data, N);
    if (Line.starts_with("HTTP/")) {
        C->Status = StatusOf(Line);
        C->HeadEnded = false;
        // "100 Continue" is skipped; any other interim answer (102, 103, a
        // protocol switch) is not one this client can take, and libcurl
        // would skip it silently, so it ends the exchange here.
        if (C->Status >= 100 && C->Status <= 199 && C->Status != 100) {
            C->Failed = true;
            return 0;
        }
    } else if (Line == "\r\n" || Line == "\n") {
        // Only the empty line tells that the head of the final answer came
        // whole; a connection lost before it leaves no answer at all.
        if (C->Status >= 200) C->HeadEnded = true;
    }
    return N;
}

// Called each time the request is about to go out on a connection that
// stands, new or reused. A second time means libcurl is sending it again on
// a fresh connection after the first one died unanswered.
int BeforeSending(void* User, char*, char*, int RemotePort, int LocalPort)
{
    auto* C = static_cast<TCall*>(User);
    if (++C->Attempts > 1 && !C->Request.MayRepeat) {
        C->RepeatStopped = true;
        return CURL_PREREQFUNC_ABORT;
    }
    C->Underway = true;
    C->Connected = true;
    C->Socket = C->Client->SocketOf(LocalPort, RemotePort);
    C->LastActivity = TClock::now();
    C->LastReceived = -1;
    C->LastUp = -1;
    // Whatever the dead connection brought is no part of the answer.
    C->Answer.clear();
    C->Status = 0;
    C->HeadEnded = false;
    return CURL_PREREQFUNC_OK;
}

#ifdef PV_COUNT_RECEIVED_BYTES
// libcurl's sockets are made here so that the client knows them and can ask
// the kernel how many bytes arrived on one. The data given with these is the
// client itself: a connection outlives the exchange that opened it.
curl_socket_t OpenSocket(void* User, curlsocktype Purpose, curl_sockaddr* Address)
{
    if (Purpose != CURLSOCKTYPE_IPCXN) return CURL_SOCKET_BAD;
    const curl_socket_t S = socket(Address->family, Address->socktype | SOCK_CLOEXEC, Address->protocol);
    if (S == CURL_SOCKET_BAD) return S;
    try {
        static_cast<THttpClient*>(User)->Opened(S);
    } catch (...) { // not known, so not counted: the callbacks' bytes count instead
    }
    return S;
}

int CloseSocket(void* User, curl_socket_t S)
{
    static_cast<THttpClient*>(User)->Closed(S);
    return close(S);
}

int PortOf(const sockaddr_storage& A)
{
    if (A.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(A).sin_port);
    if (A.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(A).sin6_port);
    return -1;
}

// Bytes received on a connection, counted by the kernel before TLS or HTTP
// make anything of them; -1 when the kernel cannot tell.
qint64 BytesReceived(curl_socket_t S)
{
    if (S == CURL_SOCKET_BAD) return -1;
    tcp_info Info{};
    socklen_t Length = sizeof Info;
    if (getsockopt(S, IPPROTO_TCP, TCP_INFO, &Info, &Length) != 0) return -1;
    if (Length < offsetof(tcp_info, tcpi_bytes_received) + sizeof Info.tcpi_bytes_received) return -1;
    return qint64(Info.tcpi_bytes_received);
}
#else
qint64 BytesReceived(curl_socket_t) { return -1; }
#endif

// The limit for each wait for data: any byte that arrives on the connection,
// even one that completes no TLS record or header line yet, starts the wait
// anew, and so does request data still going out. Where the kernel does not
// count received bytes, what libcurl hands over (header lines, body data)
// counts instead.
bool WaitExpired(TCall& C)
{
    const auto Now = TClock::now();
    // Until the connection stands, the connect time-out governs.
    curl_off_t Up = 0;
    Curl.easy_getinfo(C.Handle, CURLINFO_SIZE_UPLOAD_T, &Up);
    const qint64 Received = BytesReceived(C.Socket);
    if (!C.Connected || Up != C.LastUp || Received != C.LastReceived) {
        C.LastUp = Up;
        C.LastReceived = Received;
        C.LastActivity = Now;
        return false;
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(Now - C.LastActivity).count() >= C.WaitMs;
}

// The whole time is up, or the answer, once begun, has brought less in a
// window than the minimum pace asks. Each window is judged once it has
// passed; the next begins there.
bool TooLate(TCall& C)
{
    const auto Now = TClock::now();
    if (Now >= C.Deadline) return true;
    if (C.MinBytesPerSecond <= 0 || C.Delivered == 0) return false;
    const auto Passed = std::chrono::duration_cast<std::chrono::milliseconds>(Now - C.WindowFrom).count();
    if (Passed < C.RateWindowMs) return false;
    if (C.Delivered - C.WindowDelivered < C.MinBytesPerSecond * C.RateWindowMs / 1000) return true;
    C.WindowFrom = Now;
    C.WindowDelivered = C.Delivered;
    return false;
}

// Whether any of the request went onto a connection: libcurl counts the
// head's bytes once they are written, and the body's as they go. Nothing
// counts before the connection stands, so a failed name lookup, connection
// or handshake reads as a request that never left.
bool RequestLeft(CURL* H)
{
    long HeadBytes = 0;
    Curl.easy_getinfo(H, CURLINFO_REQUEST_SIZE, &HeadBytes);
    curl_off_t BodyBytes = 0;
    Curl.easy_getinfo(H, CURLINFO_SIZE_UPLOAD_T, &BodyBytes);
    return HeadBytes > 0 || BodyBytes > 0;
}

// Hands the outcome to the requester.
void Publish(TCall& C, THttpResult R)
{
    {
        std::lock_guard<std::mutex> L(C.Lock);
        C.Result = std::move(R);
        C.Done = true;
    }
    C.Ended.notify_all();
}

THttpClient::THttpClient()
{
    if (!LoadCurl()) return; // no thread: every exchange fails at once
    Curl.global_init(CURL_GLOBAL_DEFAULT);
    FMulti = Curl.multi_init();
    if (FMulti) {
        Curl.multi_setopt(FMulti, CURLMOPT_MAX_HOST_CONNECTIONS, MaxHostConnections.load());
        Curl.multi_setopt(FMulti, CURLMOPT_MAXCONNECTS, MaxHostConnections.load());
    }
    FThread = std::thread([this] { Run(); });
}

THttpClient& THttpClient::Instance()
{
    // Made on first use and never freed: a requester abandoned at the end
    // may still reach it. At the end of the process its thread is stopped,
    // ahead of OpenSSL's own clean-up (libcurl sets OpenSSL up inside the
    // constructor, so OpenSSL's exit handler was registered before this
    // one and runs after it).
    struct THolder {
        THttpClient* Client = new THttpClient;
        ~THolder() { Client->Stop(1000); }
    };
    static THolder Holder;
    return *Holder.Client;
}

std::shared_ptr<TCall> THttpClient::Start(const THttpRequest& R)
{
    auto C = std::make_shared<TCall>();
    C->Request = R;
    C->Client = this;
    {
        std::lock_guard<std::mutex> L(FLock);
        if (FMulti && !FStopping) {
            FIncoming.push_back(C);
            Curl.multi_wakeup(FMulti);
            return C;
        }
    }
    Publish(*C, THttpResult()); // the process is ending: nothing goes out
    return C;
}

void THttpClient::Cancel(TCall& C)
{
    C.Cancelled = true;
    std::lock_guard<std::mutex> L(FLock);
    if (FMulti) Curl.multi_wakeup(FMulti);
}

bool THttpClient::Stop(int GraceMs)
{
    std::unique_lock<std::mutex> L(FLock);
    if (!FThread.joinable()) return true;
    FStopping = true;
    if (FMulti) Curl.multi_wakeup(FMulti);
    if (!FThreadEnded.wait_for(L, std::chrono::milliseconds(GraceMs), [this] { return FThreadDone; })) {
        // Stuck where nothing reaches it: it is left to end with the process.
        FThread.detach();
        return false;
    }
    L.unlock();
    FThread.join();
    return true;
}

curl_socket_t THttpClient::SocketOf(int LocalPort, int RemotePort) const
{
#ifdef PV_COUNT_RECEIVED_BYTES
    for (curl_socket_t S : FSockets) {
        sockaddr_storage Local{}, Remote{};
        socklen_t LocalLength = sizeof Local, RemoteLength = sizeof Remote;
        if (getsockname(S, reinterpret_cast<sockaddr*>(&Local), &LocalLength) != 0) continue;
        if (getpeername(S, reinterpret_cast<sockaddr*>(&Remote), &RemoteLength) != 0) continue;
        if (PortOf(Local) == LocalPort && PortOf(Remote) == RemotePort) return S;
    }
#else
    Q_UNUSED(LocalPort);
    Q_UNUSED(RemotePort);
#endif
    return CURL_SOCKET_BAD;
}

void THttpClient::Closed(curl_socket_t S)
{
    FSockets.erase(std::remove(FSockets.begin(), FSockets.end(), S), FSockets.end());
    // An exchange whose connection goes no longer counts its bytes; should
    // libcurl connect anew for it, the connect time-out governs again.
    for (const auto& C : FActive) {
        if (C->Socket != S) continue;
        C->Socket = CURL_SOCKET_BAD;
        C->Connected = false;
    }
}

void THttpClient::Begin(const std::shared_ptr<TCall>& C)
{
    try {
        const THttpRequest& R = C->Request;
        const bool Https = R.Url.startsWith("https://");
        if ((!Https && !R.Url.startsWith("http://")) || !FMulti) return Publish(*C, THttpResult());
        // The head as given: an empty "Host:" first keeps libcurl from
        // writing its own Host line right after the request line, so the
        // given one stands in its place; an empty "Expect:" keeps "Expect:
        // 100-continue" away.
        bool Ok = true;
        auto Add = [&](const QByteArray& Line) {
            curl_slist* N = Ok ? Curl.slist_append(C->Headers, Line.constData()) : nullptr;
            Ok = N != nullptr;
            if (N) C->Headers = N;
        };
        if (!R.HeaderLines.isEmpty()) {
            Add("Host:");
            for (const QByteArray& Line : R.HeaderLines) Add(Line);
            Add("Expect:");
        }
        CURL* H = nullptr;
        if (Ok && !FSpare.empty()) {
            H = FSpare.back();
            FSpare.pop_back();
            Curl.easy_reset(H);
        } else if (Ok) {
            H = Curl.easy_init();
        }
        if (!H) {
            Curl.slist_free_all(C->Headers);
            C->Headers = nullptr;
            return Publish(*C, THttpResult());
        }
        C->Handle = H;
        C->Cap = R.MaxAnswerBytes;
        C->WaitMs = R.WaitTimeoutMs;
        C->Deadline = TClock::now() + std::chrono::milliseconds(std::max(0, R.DeadlineMs));
        C->MinBytesPerSecond = R.MinAnswerBytesPerSecond;
        C->RateWindowMs = std::max(1, R.RateWindowMs);

        bool Set = true;
        auto S = [&](CURLcode Code) { Set = Set && Code == CURLE_OK; };
        S(Curl.easy_setopt(H, CURLOPT_URL, R.Url.constData()));
        S(Curl.easy_setopt(H, CURLOPT_PROTOCOLS_STR, Https ? "https" : "http"));
        S(Curl.easy_setopt(H, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1)));
        if (R.Post) {
            S(Curl.easy_setopt(H, CURLOPT_POST, 1L));
            S(Curl.easy_setopt(H, CURLOPT_POSTFIELDS, R.Body.constData()));
            S(Curl.easy_setopt(H, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(R.Body.size())));
        } else {
            S(Curl.easy_setopt(H, CURLOPT_HTTPGET, 1L));
        }
        if (C->Headers) S(Curl.easy_setopt(H, CURLOPT_HTTPHEADER, C->Headers));
        // The program reads no environment, so no proxy variable either.
        S(Curl.easy_setopt(H, CURLOPT_PROXY, ""));
        // A redirect comes back as its own status and counts as a failure.
        S(Curl.easy_setopt(H, CURLOPT_FOLLOWLOCATION, 0L));
        S(Curl.easy_setopt(H, CURLOPT_NOSIGNAL, 1L));
        // libcurl keeps no cookies unless asked to (CURLOPT_COOKIEFILE), and
        // no handle here is ever asked.
        if (Https) {
            S(Curl.easy_setopt(H, CURLOPT_SSL_VERIFYPEER, 1L));
            S(Curl.easy_setopt(H, CURLOPT_SSL_VERIFYHOST, 2L));
            if (!R.CaBundle.isEmpty()) S(Curl.easy_setopt(H, CURLOPT_CAINFO, R.CaBundle.toLocal8Bit().constData()));
            S(Curl.easy_setopt(H, CURLOPT_CA_CACHE_TIMEOUT, CaCacheSeconds));
        }
        S(Curl.easy_setopt(H, CURLOPT_CONNECTTIMEOUT_MS, long(R.ConnectTimeoutMs)));
        if (R.MaxAnswerBytes >= 0) S(Curl.easy_setopt(H, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(R.MaxAnswerBytes)));
        S(Curl.easy_setopt(H, CURLOPT_WRITEFUNCTION, WriteBody));
        S(Curl.easy_setopt(H, CURLOPT_WRITEDATA, C.get()));
        S(Curl.easy_setopt(H, CURLOPT_HEADERFUNCTION, WriteHeader));
        S(Curl.easy_setopt(H, CURLOPT_HEADERDATA, C.get()));
        S(Curl.easy_setopt(H, CURLOPT_PREREQFUNCTION, BeforeSending));
        S(Curl.easy_setopt(H, CURLOPT_PREREQDATA, C.get()));
        S(Curl.easy_setopt(H, CURLOPT_PRIVATE, C.get()));
#ifdef PV_COUNT_RECEIVED_BYTES
        S(Curl.easy_setopt(H, CURLOPT_OPENSOCKETFUNCTION, OpenSocket));
        S(Curl.easy_setopt(H, CURLOPT_OPENSOCKETDATA, this));
        S(Curl.easy_setopt(H, CURLOPT_CLOSESOCKETFUNCTION, CloseSocket));
        S(Curl.easy_setopt(H, CURLOPT_CLOSESOCKETDATA, this));
#endif
#if LIBCURL_VERSION_NUM >= 0x075700
        // The lookup runs on a thread of libcurl's that nothing can stop
        // while the system resolver hangs; by default dropping the exchange
        // waits for it, for as long as the resolver takes. With this the
        // thread is left to end on its own and free its own data, and a
        // time-out or a cancel returns at once. (An older libcurl lacks the
        // option; exchanges work the same, only that wait stays.)
        Curl.easy_setopt(H, CURLOPT_QUICK_EXIT, 1L);
#endif
        FActive.push_back(C);
        if (!Set || Curl.multi_add_handle(FMulti, H) != CURLM_OK) {
            FActive.pop_back();
            Curl.easy_cleanup(H);
            C->Handle = nullptr;
            Curl.slist_free_all(C->Headers);
            C->Headers = nullptr;
            return Publish(*C, THttpResult());
        }
    } catch (...) { // out of memory before anything went out
        if (C->Handle) {
            FActive.erase(std::remove(FActive.begin(), FActive.end(), C), FActive.end());
            Curl.easy_cleanup(C->Handle);
            C->Handle = nullptr;
        }
        Curl.slist_free_all(C->Headers);
        C->Headers = nullptr;
        Publish(*C, THttpResult());
    }
}

void THttpClient::Finish(TCall& C, CURLcode Rc)
{
    CURL* H = C.Handle;
    THttpResult R;
    if (Rc == CURLE_OK && !C.Failed && C.HeadEnded && Is2xx(H)) {
        R.Ok = true;
        R.RequestLeft = true;
        R.Body = std::move(C.Answer);
    } else {
        R.RequestLeft = C.RepeatStopped || RequestLeft(H);
    }
    // Removing an exchange that is still under way closes its connection;
    // one that ended whole leaves it in the cache for the next. Only the
    // handle of an exchange that went through is used again: one that
    // failed or was dropped midway may have left a name lookup running.
    Curl.multi_remove_handle(FMulti, H);
    bool Spare = false;
    if (Rc == CURLE_OK && FSpare.size() < size_t(MaxHostConnections.load())) {
        try {
            FSpare.push_back(H);
            Spare = true;
        } catch (...) {
        }
    }
    if (!Spare) Curl.easy_cleanup(H);
    C.Handle = nullptr;
    Curl.slist_free_all(C.Headers);
    C.Headers = nullptr;
    C.Answer = QByteArray();
    for (auto I = FActive.begin(); I != FActive.end(); ++I) {
        if (I->get() != &C) continue;
        // The requester may hold the last other reference: keep this one
        // until the outcome is handed over.
        const std::shared_ptr<TCall> Keep = std::move(*I);
        FActive.erase(I);
        Publish(C, std::move(R));
        return;
    }
    Publish(C, std::move(R));
}

void THttpClient::Run()
{
    std::vector<std::shared_ptr<TCall>> New;
    std::vector<std::pair<TCall*, CURLcode>> Ended;
    for (;;) {
        {
            std::lock_guard<std::mutex> L(FLock);
            if (FStopping || !FMulti) break;
            New.swap(FIncoming);
        }
        for (const auto& C : New) Begin(C);
        New.clear();
        int Running = 0;
        const bool Performed = Curl.multi_perform(FMulti, &Running) == CURLM_OK;
        int Left = 0;
        while (CURLMsg* Msg = Curl.multi_info_read(FMulti, &Left)) {
            if (Msg->msg != CURLMSG_DONE) continue;
            void* Call = nullptr;
            Curl.easy_getinfo(Msg->easy_handle, CURLINFO_PRIVATE, &Call);
            if (Call) Ended.emplace_back(static_cast<TCall*>(Call), Msg->data.result);
        }
        for (const auto& [C, Rc] : Ended) Finish(*C, Rc);
        Ended.clear();
        // The requesters' cancels, the wait limit, the deadline and the
        // pace, for the exchanges still running.
        for (size_t I = FActive.size(); I-- > 0;) {
            TCall& C = *FActive[I];
            if (!Performed || C.Cancelled.load(std::memory_order_relaxed) || WaitExpired(C) || TooLate(C))
                Finish(C, CURLE_ABORTED_BY_CALLBACK);
        }
        Curl.multi_poll(FMulti, nullptr, 0, FActive.empty() ? IdlePollMs : PollMs, nullptr);
    }
    while (!FActive.empty()) Finish(*FActive.back(), CURLE_ABORTED_BY_CALLBACK);
    for (CURL* H : FSpare) Curl.easy_cleanup(H);
    FSpare.clear();
    CURLM* M = nullptr;
    {
        std::lock_guard<std::mutex> L(FLock);
        M = FMulti;
        FMulti = nullptr;
        for (const auto& C : FIncoming) Publish(*C, THttpResult());
        FIncoming.clear();
    }
    // Closes the kept connections (their sockets through CloseSocket, which
    // still reaches this client).
    if (M) Curl.multi_cleanup(M);
    // The thread's own OpenSSL state goes before the thread counts as ended.
    if (Curl.openssl_thread_stop) Curl.openssl_thread_stop();
    {
        std::lock_guard<std::mutex> L(FLock);
        FThreadDone = true;
    }
    FThreadEnded.notify_all();
}

} // namespace

void SetHostConnections(int Count) { MaxHostConnections = std::max(1, Count); }

THttpResult HttpExchange(const THttpRequest& R, const std::atomic<bool>* Abort)
{
    std::shared_ptr<TCall> C;
    try {
        if (Abort && Abort->load()) return {};
        THttpClient& Client = THttpClient::Instance();
        C = Client.Start(R);
        std::unique_lock<std::mutex> L(C->Lock);
        while (!C->Done) {
            if (Abort && Abort->load(std::memory_order_relaxed)) {
                L.unlock();
                Client.Cancel(*C);
                L.lock();
                // The client drops it at its next turn and tells whether the
                // request left; should it not, the request counts as gone
                // once it was under way.
                if (!C->Ended.wait_for(L, std::chrono::milliseconds(CancelWaitMs), [&] { return C->Done; })) {
                    THttpResult Unknown;
                    Unknown.RequestLeft = C->Underway;
                    return Unknown;
                }
                THttpResult Given = std::move(C->Result);
                Given.Ok = false;
                Given.Body.clear();
                return Given;
            }
            C->Ended.wait_for(L, std::chrono::milliseconds(AbortPollMs));
        }
        return std::move(C->Result);
    } catch (...) {
        THttpResult Unknown;
        Unknown.RequestLeft = C && C->Underway;
        return Unknown;
    }
}

// ---- Workers --------------------------------------------------------------------

namespace {
QMutex& AbandonedLock()
{
    static QMutex M;
    return M;
}
// Never freed: an abandoned worker's thread may run until the process ends,
// so neither the list nor the workers may go with the static objects at exit.
QList<TRequestWorker*>& AbandonedWorkers()
{
    static auto* L = new QList<TRequestWorker*>;
    return *L;
}
} // namespace

TRequestWorker::~TRequestWorker() { StopAndWait(); }

void TRequestWorker::StopAndWait()
{
    // Deleting a running QThread is fatal.
    if (!isRunning()) return;
    FAbort = true;
    wait();
}

QList<TRequestWorker*> TRequestWorker::Stop(const QList<TRequestWorker*>& Workers, int GraceMs)
{
    for (TRequestWorker* W : Workers) W->Abort();
    // A worker sees the flag within a fraction of a second wherever its
    // request is; the grace covers that, and no more, so that closing never
    // waits for a worker that cannot stop.
    const QDeadlineTimer Grace(GraceMs);
    for (TRequestWorker* W : Workers) W->wait(Grace);
    QList<TRequestWorker*> Left;
    for (TRequestWorker* W : Workers) {
        if (!W->isRunning()) {
            delete W;
            continue;
        }
        // Qt makes disconnecting safe against an emission on the worker's
        // own thread.
        QObject::disconnect(W, nullptr, nullptr, nullptr);
        QMutexLocker Lock(&AbandonedLock());
        AbandonedWorkers().append(W);
        Left.append(W);
    }
    return Left;
}

int TRequestWorker::AbandonedCount()
{
    QMutexLocker Lock(&AbandonedLock());
    return int(AbandonedWorkers().size());
}
