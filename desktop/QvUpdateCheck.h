#pragma once
#include "platform/AnsiText.h"
#include "service/HttpClient.h"
#include <QByteArray>
#include <QObject>
#include <atomic>
#include <functional>

class TSwitchTimer;

// ---- The answer of the maker's site, without any thread or timer ----------

// Reads a version number as the update check does: blanks (code 32), an
// optional sign, digits with an optional "." and more digits, an optional
// exponent, blanks, and the end of the text. Anything else, a line break
// included, is no number and reads as 0, and so does a number too large to
// hold.
double ReadVersionNumber(const AnsiString& Text);

// What one finished check means. Result is the worker's text: the body of
// the answer, or "Error" when the fetch failed.
struct TUpdateVerdict {
    bool Failed = false;   // the check counts as failed: next one after an hour
    bool Offer = false;    // a newer version is on offer
    AnsiString Version;    // the version text handed to the offer (after the "=" cut)
};
TUpdateVerdict JudgeUpdateAnswer(const AnsiString& Result, const AnsiString& CurrentVersion);

// Intervals of the checker's timer.
inline constexpr int UpdateFirstCheckMs = 10000;
inline constexpr int UpdateNextDayMs = 86400000;
inline constexpr int UpdateRetryMs = 3600000;

// The address the window asks, and the address of the download it offers,
// on the maker's web host. The check only reads a number and stays plain
// HTTP; the download is a program the user is told to run, so it is fetched
// over HTTPS.
QByteArray UpdateCheckUrl(const QByteArray& MakerHost, const AnsiString& CurrentVersion);
QByteArray UpdateDownloadUrl(const QByteArray& MakerHost);

// ---- One plain-HTTP GET --------------------------------------------------------

struct TUpdateFetchLimits {
    int ReadTimeoutMs = 15000;          // each wait for data (the connection included)
    qint64 MaxAnswerBytes = 64 * 1024;  // a larger body is no version answer
    // The whole check. A site that sends a byte now and then starts each
    // wait anew and stays below the size cap for hours; no next check starts
    // while one runs, so such a site would stop the checks for good.
    int DeadlineMs = 60000;
};

// GET of Url over plain HTTP through the program's HTTP client, without
// cookies, proxy or redirects. True and the body for a 2xx answer that
// arrived whole; false for every failure (no connection, a wait longer than
// the read time-out, the deadline passed, any other status, a redirect, an
// oversized body, Abort set). Abort may be null; once it is set the call
// returns within a fraction of a second.
bool FetchUpdateAnswer(const QByteArray& Url, const TUpdateFetchLimits& Limits, QByteArray& Body,
                       const std::atomic<bool>* Abort = nullptr);

// ---- The worker and the checker ---------------------------------------------------

// One check on a thread of its own, waiting for the program's HTTP client.
// It owns a copy of the address and touches nothing shared; its result is
// "Error" until a fetch succeeds, and is read on the user-interface thread
// after the worker has finished. A checker freed while its worker could not
// stop in time lets it go as every worker is let go (TRequestWorker::Stop).
class TUpdateCheckThread : public TRequestWorker {
    Q_OBJECT
public:
    TUpdateCheckThread(const QByteArray& Url, const TUpdateFetchLimits& Limits);
    ~TUpdateCheckThread() override;

    // "Error", or the answer of a fetch that succeeded.
    const QByteArray& Result() const { return FResult; }

protected:
    void run() override;

private:
    QByteArray FUrl;
    QByteArray FResult;
    TUpdateFetchLimits FLimits;
};

// Asks the maker's site for the newest version: ten seconds after it is
// switched on, then every 24 hours, or an hour after a failed check. It
// knows nothing of the window: a newer version is reported through
// OnNewVersion, on the user-interface thread.
class TQvUpdateCheck : public QObject {
    Q_OBJECT
public:
    using TNewVersionEvent = std::function<void(const AnsiString& NewVersion)>;

    TQvUpdateCheck(const QByteArray& Url, const AnsiString& CurrentVersion, TNewVersionEvent OnNewVersion,
                   QObject* Parent = nullptr);
    // A check still running is cut off from this checker and told to stop;
    // closing the program waits for it a moment at most.
    ~TQvUpdateCheck() override;

    bool Active() const { return FActive; }
    void SetActive(bool Value);

    void TimerTick();
    void ThreadDone(TUpdateCheckThread* Sender);

    const QByteArray& Url() const { return FUrl; }
    const AnsiString& CurrentVersion() const { return FCurrentVersion; }
    TSwitchTimer* Timer() const { return FTimer; }
    // The check in flight, if any.
    TUpdateCheckThread* Worker() const { return FWorker; }

    // Tests shorten the waits; the product keeps the defaults.
    const TUpdateFetchLimits& Limits() const { return FLimits; }
    void SetLimits(const TUpdateFetchLimits& Limits) { FLimits = Limits; }
    // How long the destructor waits for a running check to stop.
    static constexpr int ShutdownGraceMs = 1000;

private:
    TUpdateFetchLimits FLimits;
    TNewVersionEvent FOnNewVersion;
    AnsiString FCurrentVersion;
    QByteArray FUrl;
    TSwitchTimer* FTimer;
    bool FActive = false;
    TUpdateCheckThread* FWorker = nullptr;
};
