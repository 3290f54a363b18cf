// A send of 1,000 personal texts: 1,000 distinct messages, one recipient
// each, through TSendMany as the window starts them (logged-on account,
// TSender's log lines and records, a worker per request, the program's one
// HTTP client) over TLS to the local operator stand-in; the time from Start
// to Finished, beside the floor measured in the same iteration: one bare
// libcurl handle posting the same 1,000 envelopes one after the other over
// one kept-alive connection. Also the resident memory before, the peak
// during and after each run, and the heap in use before and after (the
// resident size also holds what the allocator keeps for the many threads).
//
// Run from a Release build folder:  ./bench/pv_bench_send_many
// (needs python3 and openssl for the stand-in); add
// --benchmark_repetitions=10 to see whether the resident size settles. The
// argument is how many requests are on their way at once: SendManyInFlight
// beside 1 and 8.
#include "StandIn.h"
#include "CurlFloor.h"
#include "ProcessFigures.h"
#include "cli/AccountSession.h"
#include "messages/SendMany.h"
#include "platform/IniFile.h"
#include "service/SOAPThread.h"
#include "service/SoapTransport.h"
#include "service/XmlText.h"
#include "settings/Settings.h"
#include "support/FakeOperator.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDir.h"
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Messages = 1000;

std::unique_ptr<TFakeOperator> Op;
std::unique_ptr<TTestDir> Dir;
std::unique_ptr<TIniFile> Ini;
std::unique_ptr<TScriptedPrompter> Boxes;
std::unique_ptr<TAccountSession> Session;

QList<TSendInput> Inputs()
{
    QList<TSendInput> L;
    for (int I = 0; I < Messages; ++I) {
        TSendInput In;
        In.FromNumber = TFakeOperator::Mobile;
        In.Text = "Hej " + AnsiString::number(I) + ", din tid hos os er i morgen kl. 10.00. Venlig hilsen klinikken";
        In.Entries = {AnsiString::number(30000000 + I)};
        L.append(In);
    }
    return L;
}

// The envelopes the account sends for these inputs, credentials filled in.
QList<QByteArray> Envelopes(const QList<TSendInput>& L)
{
    QList<QByteArray> E;
    for (const TSendInput& In : L) {
        QByteArray Body = BuildSendBody(In);
        SetElementText("<cellphone>", Body, TFakeOperator::Mobile);
        SetElementText("<password>", Body, TFakeOperator::PasswordMd5());
        E.append(SoapEnvelope(Body));
    }
    return E;
}

// Plenty of money, no connection kept from the run before (each run pays
// its own handshakes), the stand-in's record of requests emptied.
void FreshService()
{
    Op->Control(R"({"down": true})");
    Op->Control(R"({"down": false, "balance": "100000000", "clear_requests": true})");
}

void BM_SendMany1000(benchmark::State& State)
{
    const int InFlight = int(State.range(0));
    const QList<TSendInput> L = Inputs();
    const QList<QByteArray> Bodies = Envelopes(L);
    TSendMany Many(Session->Sender(), nullptr, InFlight);
    std::optional<TSendManySummary> Summary;
    QObject::connect(&Many, &TSendMany::Finished, [&](const TSendManySummary& S) { Summary = S; });
    double Floor = 0, Wall = 0;
    long RssBefore = 0, Peak = 0, RssAfter = 0;
    double HeapBefore = 0, HeapAfter = 0;
    int Handshakes = 0, Live = 0;
    for (auto _ : State) {
        FreshService();
        Floor = CurlFloorSeconds(Op->Endpoint(), Bodies);
        if (Floor < 0) State.SkipWithError("a send of the floor failed");

        FreshService();
        Summary.reset();
        QEventLoop Loop;
        Loop.processEvents(); // nothing of the floor's run left waiting
        RssBefore = StatusKb("VmRSS:");
        HeapBefore = HeapInUse();
        ResetPeak();
        const int H0 = Op->Handshakes();
        const double T0 = Now();
        Many.Start(L);
        while (!Summary) Loop.processEvents(QEventLoop::WaitForMoreEvents);
        Wall = Now() - T0;
        Handshakes = Op->Handshakes() - H0;
        Live = TSOAPThread::LiveCount();
        Peak = StatusKb("VmHWM:");
        RssAfter = StatusKb("VmRSS:");
        Loop.processEvents(); // the last worker's deletion, as the window's loop does it
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        HeapAfter = HeapInUse();
        if (Summary->Sent != Messages) State.SkipWithError(SendManySummaryText(*Summary).constData());
        State.SetIterationTime(Wall);
    }
    State.counters["floor_ms"] = benchmark::Counter(Floor * 1e3);
    State.counters["sendmany_ms"] = benchmark::Counter(Wall * 1e3);
    State.counters["ratio"] = benchmark::Counter(Floor > 0 ? Wall / Floor : 0);
    State.counters["handshakes"] = benchmark::Counter(Handshakes);
    State.counters["live_workers"] = benchmark::Counter(Live);
    State.counters["rss_before_MB"] = benchmark::Counter(double(RssBefore) / 1024);
    State.counters["rss_peak_MB"] = benchmark::Counter(double(Peak) / 1024);
    State.counters["rss_after_MB"] = benchmark::Counter(double(RssAfter) / 1024);
    State.counters["heap_before_MB"] = benchmark::Counter(HeapBefore);
    State.counters["heap_after_MB"] = benchmark::Counter(HeapAfter);
}
BENCHMARK(BM_SendMany1000)
    ->Arg(SendManyInFlight)
    ->Arg(1)
    ->Arg(8)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication App(argc, argv);
    // Three runs of each unless told otherwise (more show whether the
    // resident size settles).
    InitializeBenchmarks(std::vector<char*>(argv, argv + argc), 3);
    Op = StartStandIn();
    if (!Op) return 1;
    Op->Control(R"({"balance": "100000000"})");
    Dir = std::make_unique<TTestDir>();
    {
        TIniFile Setup(Dir->File("PelkoVivozav.ini"));
        WriteSetting(Setup, SettingsKeys::Mobilnummer, AnsiString(TFakeOperator::Mobile));
        WriteSetting(Setup, SettingsKeys::Adgangskode, AnsiString(TFakeOperator::PasswordMd5()));
    }
    Ini = std::make_unique<TIniFile>(Dir->File("PelkoVivozav.ini"));
    Boxes = std::make_unique<TScriptedPrompter>();
    Session = std::make_unique<TAccountSession>(*Ini, TDataFiles(Dir->Path()), Op->Endpoint(),
                                                [] { return QDateTime::currentDateTime(); }, *Boxes);
    if (Session->LogOn() != TLogonEnd::LoggedOn) {
        fprintf(stderr, "logon failed\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Session.reset();
    Ini.reset();
    Dir.reset();
    Op.reset();
    return 0;
}
