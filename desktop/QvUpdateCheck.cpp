#include "desktop/QvUpdateCheck.h"
#include "platform/SwitchTimer.h"
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <curl/curl.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <openssl/crypto.h>

// ---- Reading the answer ---------------------------------------------------------

double ReadVersionNumber(const AnsiString& Text)
{
    const qsizetype N = Text.size();
    qsizetype I = 0;
    auto Digits = [&] {
        const qsizetype From = I;
        while (I < N && Text[I] >= '0' && Text[I] <= '9') ++I;
        return I - From;
    };
    while (I < N && Text[I] == ' ') ++I;
    const qsizetype Start = I;
    if (I < N && (Text[I] == '+' || Text[I] == '-')) ++I;
    qsizetype Mantissa = Digits();
    if (I < N && Text[I] == '.') {
        ++I;
        Mantissa += Digits();
    }
    if (Mantissa == 0) return 0;
    if (I < N && (Text[I] == 'e' || Text[I] == 'E')) {
        ++I;
        if (I < N && (Text[I] == '+' || Text[I] == '-')) ++I;
        if (Digits() == 0) return 0;
    }
    const qsizetype End = I;
    while (I < N && Text[I] == ' ') ++I;
    if (I != N) return 0;
    // Only the characters checked above reach the conversion, which reads
    // them with "." as decimal separator whatever the system's settings are.
    bool Ok = false;
    const double Value = Text.mid(Start, End - Start).toDouble(&Ok);
    return Ok && std::isfinite(Value) ? Value : 0;
}

TUpdateVerdict JudgeUpdateAnswer(const AnsiString& Result, const AnsiString& CurrentVersion)
{
    TUpdateVerdict V;
    AnsiString Text = Result;
    if (Text != "Error") {
        const qsizetype Eq = Text.indexOf('=');
        if (Eq >= 0) Text = Text.mid(Eq + 1);
        const double Current = ReadVersionNumber(CurrentVersion);
        if (Current != 0)
            V.Offer = Current < ReadVersionNumber(Text);
        else
            // A current version that is no number: any other text is news.
            V.Offer = Text != CurrentVersion;
    }
    V.Version = Text;
    V.Failed = Text == "Error";
    return V;
}

QByteArray UpdateCheckUrl(const QByteArray& MakerHost, const AnsiString& CurrentVersion)
{
    return "http://" + MakerHost + "/zaridude.php?OldVer=" + CurrentVersion;
}

QByteArray UpdateDownloadUrl(const QByteArray& MakerHost) { return "https://" + MakerHost + "/DazazErududoZizedoz.exe"; }

// ---- The GET on libcurl ---------------------------------------------------------

namespace {

void CurlInitOnce()
{
    static std::once_flag Once;
    std::call_once(Once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

using TSteady = std::chrono::steady_clock;

// How often the fetch looks at the abort flag and the read time-out.
constexpr int PollMs = 100;

struct TGet {
    CURL* Handle = nullptr;
    QByteArray Body;
    qint64 Cap = 0;
    bool Failed = false;
    TSteady::time_point LastActivity = TSteady::now();
};

bool Is2xx(CURL* H)
{
    long Code = 0;
    curl_easy_getinfo(H, CURLINFO_RESPONSE_CODE, &Code);
    return Code >= 200 && Code <= 299;
}

size_t OnBody(char* Data, size_t Size, size_t Count, void* User)
{
    auto* G = static_cast<TGet*>(User);
    const size_t N = Size * Count;
    G->LastActivity = TSteady::now();
    // Neither a failure status nor an endless or oversized body is read on.
    if (!Is2xx(G->Handle) || qint64(G->Body.size()) + qint64(N) > G->Cap) {
        G->Failed = true;
        return 0;
    }
    try {
        G->Body.append(Data, qsizetype(N));
    } catch (...) { // nothing may cross libcurl's C code
        G->Failed = true;
        return 0;
    }
    return N;
}

size_t OnHeader(char*, size_t Size, size_t Count, void* User)
{
    static_cast<TGet*>(User)->LastActivity = TSteady::now();
    return Size * Count;
}

struct TEasy {
    CURL* H = curl_easy_init();
    ~TEasy() { if (H) curl_easy_cleanup(H); }
};

struct TMultiHandle {
    CURLM* M = curl_multi_init();
    CURL* Added = nullptr;
    ~TMultiHandle()
    {
        if (Added) curl_multi_remove_handle(M, Added);
        if (M) curl_multi_cleanup(M);
    }
};

} // namespace

bool FetchUpdateAnswer(const QByteArray& Url, const TUpdateFetchLimits& Limits, QByteArray& Body,
                       const std::atomic<bool>* Abort)
{
    Body.clear();
    try {
        if (Abort && Abort->load()) return false;
        CurlInitOnce();
        TGet G; // declared before the handles, which call back into it until they are gone
        TEasy Easy; // a fresh handle per check: no connection or cookie survives
        if (!Easy.H) return false;
        CURL* H = Easy.H;
        G.Handle = H;
        G.Cap = Limits.MaxAnswerBytes;

        bool Set = true;
        auto S = [&](CURLcode C) { Set = Set && C == CURLE_OK; };
        S(curl_easy_setopt(H, CURLOPT_URL, Url.constData()));
        S(curl_easy_setopt(H, CURLOPT_PROTOCOLS_STR, "http"));
        S(curl_easy_setopt(H, CURLOPT_HTTPGET, 1L));
        // The program reads no environment, so no proxy variable either.
        S(curl_easy_setopt(H, CURLOPT_PROXY, ""));
        // A redirect comes back as its own status and counts as a failure.
        S(curl_easy_setopt(H, CURLOPT_FOLLOWLOCATION, 0L));
        S(curl_easy_setopt(H, CURLOPT_NOSIGNAL, 1L));
        S(curl_easy_setopt(H, CURLOPT_FORBID_REUSE, 1L));
        // libcurl keeps no cookies unless asked to (CURLOPT_COOKIEFILE), and
        // this handle is never asked.
        S(curl_easy_setopt(H, CURLOPT_CONNECTTIMEOUT_MS, long(Limits.ReadTimeoutMs)));
        if (Limits.MaxAnswerBytes >= 0)
            S(curl_easy_setopt(H, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(Limits.MaxAnswerBytes)));
        S(curl_easy_setopt(H, CURLOPT_WRITEFUNCTION, OnBody));
        S(curl_easy_setopt(H, CURLOPT_WRITEDATA, &G));
        S(curl_easy_setopt(H, CURLOPT_HEADERFUNCTION, OnHeader));
        S(curl_easy_setopt(H, CURLOPT_HEADERDATA, &G));
#if LIBCURL_VERSION_NUM >= 0x075700
        // A hanging name lookup is left to end on its own instead of holding
        // up the cleanup, so that an abort returns at once.
        curl_easy_setopt(H, CURLOPT_QUICK_EXIT, 1L);
#endif
        if (!Set) return false;

        const auto Deadline = TSteady::now() + std::chrono::milliseconds(std::max(0, Limits.DeadlineMs));
        TMultiHandle Multi;
        if (!Multi.M || curl_multi_add_handle(Multi.M, H) != CURLM_OK) return false;
        Multi.Added = H;
        for (;;) {
            int Running = 0;
            if (curl_multi_perform(Multi.M, &Running) != CURLM_OK) return false;
            if (Running == 0) break;
            if (Abort && Abort->load(std::memory_order_relaxed)) return false;
            if (TSteady::now() >= Deadline) return false;
            // Until the connection stands the connect time-out governs; after
            // that each wait for data has the read time-out.
            curl_off_t Connected = 0;
            curl_easy_getinfo(H, CURLINFO_CONNECT_TIME_T, &Connected);
            if (Connected == 0) G.LastActivity = TSteady::now();
            const auto Quiet = std::chrono::duration_cast<std::chrono::milliseconds>(TSteady::now() - G.LastActivity);
            if (Quiet.count() >= Limits.ReadTimeoutMs) return false;
            if (curl_multi_poll(Multi.M, nullptr, 0, PollMs, nullptr) != CURLM_OK) return false;
        }
        CURLcode Rc = CURLE_FAILED_INIT;
        int Left = 0;
        while (CURLMsg* Msg = curl_multi_info_read(Multi.M, &Left))
            if (Msg->msg == CURLMSG_DONE && Msg->easy_handle == H) Rc = Msg->data.result;
        if (Rc != CURLE_OK || G.Failed || !Is2xx(H)) return false;
        Body = std::move(G.Body);
        return true;
    } catch (...) {
        Body.clear();
        return false;
    }
}

// ---- The worker -------------------------------------------------------------------

namespace {
QMutex& AbandonedLock()
{
    static QMutex M;
    return M;
}
// Never freed: an abandoned worker's thread may run until the process ends.
QList<TUpdateCheckThread*>& AbandonedWorkers()
{
    static auto* L = new QList<TUpdateCheckThread*>;
    return *L;
}
} // namespace

TUpdateCheckThread::TUpdateCheckThread(const QByteArray& Url, const TUpdateFetchLimits& Limits)
    : FUrl(Url), FResult("Error"), FLimits(Limits)
{
    FUrl.detach();
}

TUpdateCheckThread::~TUpdateCheckThread()
{
    // Deleting a running thread is fatal; one deleted early is told to stop.
    if (isRunning()) {
        FAbort = true;
        wait();
    }
}

void TUpdateCheckThread::run()
{
    try {
        QByteArray Body;
        if (FetchUpdateAnswer(FUrl, FLimits, Body, &FAbort)) FResult = std::move(Body);
    } catch (...) { // any failure is silent and leaves "Error"
        try {
            FResult = QByteArrayLiteral("Error");
        } catch (...) {
        }
    }
    // As the service's workers do: the thread's OpenSSL state goes before
    // the thread counts as finished.
    OPENSSL_thread_stop();
}

int TUpdateCheckThread::AbandonedCount()
{
    QMutexLocker Lock(&AbandonedLock());
    return int(AbandonedWorkers().size());
}

void TUpdateCheckThread::Abandon(TUpdateCheckThread* Worker)
{
    QMutexLocker Lock(&AbandonedLock());
    AbandonedWorkers().append(Worker);
}

// ---- The checker --------------------------------------------------------------------

TQvUpdateCheck::TQvUpdateCheck(const QByteArray& Url, const AnsiString& CurrentVersion, TNewVersionEvent OnNewVersion,
                               QObject* Parent)
    : QObject(Parent)
    , FOnNewVersion(std::move(OnNewVersion))
    , FCurrentVersion(CurrentVersion)
    , FUrl(Url)
    , FTimer(new TSwitchTimer(UpdateFirstCheckMs, this))
{
    connect(FTimer, &TSwitchTimer::Timeout, this, &TQvUpdateCheck::TimerTick);
}

TQvUpdateCheck::~TQvUpdateCheck()
{
    FTimer->SetEnabled(false);
    if (!FWorker) return;
    // From here on nothing of the worker reaches this checker; a completion
    // it already queued goes away with this object.
    disconnect(FWorker, nullptr, this, nullptr);
    FWorker->Abort();
    if (FWorker->wait(ShutdownGraceMs))
        delete FWorker;
    else
        TUpdateCheckThread::Abandon(FWorker);
    FWorker = nullptr;
}

void TQvUpdateCheck::SetActive(bool Value)
{
    if (Value == FActive) return;
    FActive = Value;
    if (Value) {
        FTimer->SetInterval(UpdateFirstCheckMs);
        FTimer->SetEnabled(true);
    } else {
        FTimer->SetEnabled(false);
    }
}

void TQvUpdateCheck::TimerTick()
{
    // No second check starts while one runs.
    FTimer->SetEnabled(false);
    if (FWorker) return;
    auto* Worker = new TUpdateCheckThread(FUrl, FLimits);
    connect(Worker, &QThread::finished, this, [this, Worker] { ThreadDone(Worker); }, Qt::QueuedConnection);
    FWorker = Worker;
    Worker->start();
}

void TQvUpdateCheck::ThreadDone(TUpdateCheckThread* Sender)
{
    // The worker has finished; it goes when this handler is done with it.
    std::unique_ptr<TUpdateCheckThread> Done(Sender);
    Sender->wait();
    if (FWorker == Sender) FWorker = nullptr;
    const TUpdateVerdict V = JudgeUpdateAnswer(Sender->Result(), FCurrentVersion);
    if (V.Offer && FOnNewVersion) FOnNewVersion(V.Version);
    // The next countdown starts once the offer has been answered.
    FTimer->SetInterval(V.Failed ? UpdateRetryMs : UpdateNextDayMs);
    FTimer->SetEnabled(true);
}
