#include "desktop/QvUpdateCheck.h"
#include "platform/SwitchTimer.h"
#include <cmath>
#include <memory>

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

// ---- The GET ---------------------------------------------------------------------

bool FetchUpdateAnswer(const QByteArray& Url, const TUpdateFetchLimits& Limits, QByteArray& Body,
                       const std::atomic<bool>* Abort)
{
    Body.clear();
    try {
        THttpRequest Q;
        Q.Url = Url;
        if (!Q.Url.startsWith("http://")) return false; // the check is plain HTTP and nothing else
        // libcurl's own plain head of a GET, as the site has always seen it.
        Q.Post = false;
        // The read time-out covers the connection as well as each wait.
        Q.ConnectTimeoutMs = Limits.ReadTimeoutMs;
        Q.WaitTimeoutMs = Limits.ReadTimeoutMs;
        Q.DeadlineMs = Limits.DeadlineMs;
        Q.MaxAnswerBytes = Limits.MaxAnswerBytes;
        // Asking twice reads the same number.
        Q.MayRepeat = true;
        THttpResult R = HttpExchange(Q, Abort);
        if (!R.Ok) return false;
        Body = std::move(R.Body);
        return true;
    } catch (...) {
        Body.clear();
        return false;
    }
}

// ---- The worker -------------------------------------------------------------------

TUpdateCheckThread::TUpdateCheckThread(const QByteArray& Url, const TUpdateFetchLimits& Limits)
    : FUrl(Url), FResult("Error"), FLimits(Limits)
{
    FUrl.detach();
}

TUpdateCheckThread::~TUpdateCheckThread() { StopAndWait(); }

void TUpdateCheckThread::run()
{
    try {
        QByteArray Body;
        if (FetchUpdateAnswer(FUrl, FLimits, Body, AbortFlag())) FResult = std::move(Body);
    } catch (...) { // any failure is silent and leaves "Error"
        try {
            FResult = QByteArrayLiteral("Error");
        } catch (...) {
        }
    }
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
    TRequestWorker::Stop({FWorker}, ShutdownGraceMs);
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
