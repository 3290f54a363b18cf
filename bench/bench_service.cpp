// Figures for the service transport:
//  - one complete logon round trip (Login, then GetBalance and GetPricePlan)
//    over TLS against the local operator stand-in, split into time spent in
//    the program (templates, envelope, result extraction) and time on the wire
//    (PostSoap wall time: connect, TLS handshake, request, answer), plus the
//    CPU time of this process (libcurl and OpenSSL included);
//  - the cost of the result handling for a 1 MiB answer;
//  - 200 SendMessage requests one after the other through the transport,
//    CPU time per request and wall time, with the TLS handshakes the
//    stand-in counted, beside the floor: one bare libcurl handle posting the
//    same 200 bodies over one kept-alive connection in the same run.
#include "StandIn.h"
#include "CurlFloor.h"
#include "service/SOAPThread.h"
#include "service/SoapTransport.h"
#include "service/Templates.h"
#include "service/XmlText.h"
#include "support/FakeOperator.h"
#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>

namespace {

std::unique_ptr<TFakeOperator> Op;

double CpuSeconds()
{
    timespec T{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
    return double(T.tv_sec) + double(T.tv_nsec) * 1e-9;
}

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

QByteArray Filled(QByteArray Template)
{
    SetElementText("<cellphone>", Template, TFakeOperator::Mobile);
    SetElementText("<password>", Template, TFakeOperator::PasswordMd5());
    return Template;
}

struct TSplit {
    double Program = 0; // building the request, envelope, extraction
    double Wire = 0;    // PostSoap
};

// One request the way the worker does it, timed in parts.
QByteArray Request(const TEndpoint& E, const QByteArray& Template, const QByteArray& Tag, TSplit& S)
{
    double T0 = Now();
    const QByteArray Envelope = SoapEnvelope(Filled(Template));
    double T1 = Now();
    TTransportResult R = PostSoap(E, Envelope);
    double T2 = Now();
    QByteArray Result = R.Ok ? ExtractResult(R.Body, Tag) : QByteArray("ERR");
    double T3 = Now();
    S.Program += (T1 - T0) + (T3 - T2);
    S.Wire += T2 - T1;
    return Result;
}

void Report(benchmark::State& State, const TSplit& S, double Cpu)
{
    const double N = double(State.iterations());
    State.counters["program_us"] = benchmark::Counter(S.Program * 1e6 / N);
    State.counters["wire_ms"] = benchmark::Counter(S.Wire * 1e3 / N);
    State.counters["client_cpu_ms"] = benchmark::Counter(Cpu * 1e3 / N);
}

// Login, then GetBalance and GetPricePlan one after the other.
void BM_LogonRoundTrip_Sequential(benchmark::State& State)
{
    const TEndpoint E = Op->Endpoint();
    TSplit S;
    const double C0 = CpuSeconds();
    for (auto _ : State) {
        if (Request(E, LoginTemplate(), "<LoginResult>", S) != "") State.SkipWithError("login refused");
        if (Request(E, GetBalanceTemplate(), "<GetBalanceResult>", S) == "ERR") State.SkipWithError("balance");
        if (Request(E, GetPricePlanTemplate(), "<GetPricePlanResult>", S) == "ERR") State.SkipWithError("prices");
    }
    Report(State, S, CpuSeconds() - C0);
}
BENCHMARK(BM_LogonRoundTrip_Sequential)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// As the program does it: Login, then GetBalance and GetPricePlan side by
// side, each on a worker thread of its own.
void BM_LogonRoundTrip_Workers(benchmark::State& State)
{
    const TEndpoint E = Op->Endpoint();
    const double C0 = CpuSeconds();
    for (auto _ : State) {
        TSOAPThread Login(E, Filled(LoginTemplate()), "<LoginResult>", 0);
        Login.start();
        Login.wait();
        if (Login.Result() != "") State.SkipWithError("login refused");
        TSOAPThread Balance(E, Filled(GetBalanceTemplate()), "<GetBalanceResult>", 1);
        TSOAPThread Prices(E, Filled(GetPricePlanTemplate()), "<GetPricePlanResult>", 3);
        Balance.start();
        Prices.start();
        Balance.wait();
        Prices.wait();
        if (Balance.Result() == "ERR" || Prices.Result() == "ERR") State.SkipWithError("request failed");
    }
    State.counters["client_cpu_ms"] = benchmark::Counter((CpuSeconds() - C0) * 1e3 / double(State.iterations()));
}
BENCHMARK(BM_LogonRoundTrip_Workers)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

QByteArray BigAnswer(qsizetype Size)
{
    QByteArray Head = "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
                      "<soap:Body><GetRemoteContactsResponse xmlns=\"http://sms.pelko.example/\"><GetRemoteContactsResult><Contacts>";
    QByteArray Tail = "</Contacts></GetRemoteContactsResult></GetRemoteContactsResponse></soap:Body></soap:Envelope>";
    const QByteArray Contact = "<Contact><FirstName>S\xc3\xb8ren</FirstName><LastName>\xc3\x86r\xc3\xb8 &amp; S\xc3\xb8n</LastName>"
                               "<Number>+4520304050</Number></Contact>";
    QByteArray A = Head;
    while (A.size() + Contact.size() + Tail.size() <= Size) A += Contact;
    return A + Tail;
}

// ExtractResult on a 1 MiB answer whose result element spans nearly all of it.
void BM_ExtractResult_1MiB(benchmark::State& State)
{
    const QByteArray Answer = BigAnswer(1024 * 1024);
    for (auto _ : State) {
        QByteArray R = ExtractResult(Answer, "<GetRemoteContactsResult>");
        benchmark::DoNotOptimize(R.data());
    }
    State.SetBytesProcessed(State.iterations() * Answer.size());
}
BENCHMARK(BM_ExtractResult_1MiB)->Unit(benchmark::kMicrosecond);

// The worker's whole result handling of a 1 MiB answer: FResult and FResponse
// take the body, then ExtractResult; an answer without the element (ERR2, the
// slowest search) as well.
void BM_ResultHandling_1MiB(benchmark::State& State)
{
    QByteArray Body = BigAnswer(1024 * 1024);
    const bool Missing = State.range(0) != 0;
    if (Missing) Body.replace("GetRemoteContactsResult", "GetRemoteContactsResulX");
    for (auto _ : State) {
        QByteArray Copy = Body;
        Copy.detach(); // a body fresh from the wire
        QByteArray FResult = Copy;
        QByteArray FResponse = std::move(Copy);
        FResult = ExtractResult(FResult, "<GetRemoteContactsResult>");
        benchmark::DoNotOptimize(FResult.data());
        benchmark::DoNotOptimize(FResponse.data());
    }
    State.SetBytesProcessed(State.iterations() * Body.size());
}
BENCHMARK(BM_ResultHandling_1MiB)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A 1 MiB answer through the transport, for scale: wire vs program.
void BM_Transport_1MiB(benchmark::State& State)
{
    const TEndpoint E = Op->Endpoint();
    TSplit S;
    const double C0 = CpuSeconds();
    for (auto _ : State) {
        State.PauseTiming();
        Op->Control(R"({"next": {"pad": 1048576}})");
        State.ResumeTiming();
        const QByteArray R = Request(E, GetBalanceTemplate(), "<GetBalanceResult>", S);
        if (R.size() < 1048576) State.SkipWithError("short answer");
    }
    Report(State, S, CpuSeconds() - C0);
}
BENCHMARK(BM_Transport_1MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// ---- 200 sends one after the other -------------------------------------------

constexpr int SendsPerRun = 200;

// The envelopes of 200 sends, each of its own text, to one number.
QList<QByteArray> SendEnvelopes()
{
    QList<QByteArray> L;
    for (int I = 0; I < SendsPerRun; ++I) {
        QByteArray Body = Filled(SendMessageTemplate());
        SetElementText("<smsTo>", Body, "<string>20304050</string>");
        SetElementText("<smscontents>", Body, "Besked nummer " + QByteArray::number(I));
        SetElementText("<fromNumber>", Body, TFakeOperator::Mobile);
        L.append(SoapEnvelope(Body));
    }
    return L;
}

struct TSendRun {
    double Cpu = 0, Wall = 0;
    int Handshakes = 0;
    bool Ok = true;
};

template <class TSend> TSendRun RunSends(const QList<QByteArray>& Envelopes, TSend Send)
{
    // Enough money for every send of the run, and no connection kept from
    // an earlier run: each run pays for one handshake, as the floor does.
    Op->Control(R"({"down": true})");
    Op->Control(R"({"down": false, "balance": "1000000"})");
    TSendRun R;
    const int H0 = Op->Handshakes();
    const double C0 = CpuSeconds();
    const double W0 = Now();
    for (const QByteArray& E : Envelopes) R.Ok = Send(E) && R.Ok;
    R.Wall = Now() - W0;
    R.Cpu = CpuSeconds() - C0;
    R.Handshakes = Op->Handshakes() - H0;
    return R;
}

void ReportSends(benchmark::State& State, const TSendRun& R)
{
    if (!R.Ok) State.SkipWithError("a send failed");
    State.counters["cpu_us_per_request"] = benchmark::Counter(R.Cpu * 1e6 / SendsPerRun);
    State.counters["wall_ms_200"] = benchmark::Counter(R.Wall * 1e3);
    State.counters["handshakes"] = benchmark::Counter(R.Handshakes);
}

// Through the program's transport, as the window's workers send.
void BM_Sends200_Transport(benchmark::State& State)
{
    const TEndpoint E = Op->Endpoint();
    const QList<QByteArray> Envelopes = SendEnvelopes();
    for (auto _ : State) {
        const TSendRun R = RunSends(Envelopes, [&](const QByteArray& Envelope) {
            const TTransportResult T = PostSoap(E, Envelope);
            return T.Ok && T.Body.contains("<ResultCode>0</ResultCode>");
        });
        ReportSends(State, R);
    }
}
BENCHMARK(BM_Sends200_Transport)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: one easy handle, its connection kept alive, the same header
// lines and bodies, nothing else.
void BM_Sends200_BareLibcurl(benchmark::State& State)
{
    const TEndpoint E = Op->Endpoint();
    const QList<QByteArray> Envelopes = SendEnvelopes();
    for (auto _ : State) {
        TCurlFloor Floor(E);
        const TSendRun R = RunSends(Envelopes, [&](const QByteArray& Envelope) { return Floor.Post(Envelope); });
        ReportSends(State, R);
    }
}
BENCHMARK(BM_Sends200_BareLibcurl)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication App(argc, argv);
    benchmark::Initialize(&argc, argv);
    Op = StartStandIn();
    if (!Op) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Op.reset();
    return 0;
}
