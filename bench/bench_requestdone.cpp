// The window's share of an answer: RequestDone for a 1 MiB balance answer,
// which puts the whole raw answer into the debug log view.
#include "support/MainWindow.h"
#include "support/AccountAnswers.h"
#include "support/DeadEndpoint.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDir.h"
#include <QApplication>
#include <benchmark/benchmark.h>

namespace {
QByteArray Answer(qsizetype Size)
{
    QByteArray A = "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope><soap:Body><GetBalanceResponse>"
                   "<GetBalanceResult>123.45</GetBalanceResult>";
    A += QByteArray(Size - A.size() - 60, 'x');
    A += "</GetBalanceResponse></soap:Body></soap:Envelope>";
    return A;
}

void BM_RequestDone(benchmark::State& State)
{
    TTestDir Dir;
    TScriptedPrompter P;
    const TEndpoint E = DeadEndpoint();
    const QByteArray Raw = Answer(State.range(0));
    for (auto _ : State) {
        State.PauseTiming();
        auto F = std::make_unique<TMainForm>(Dir.Path(), P, E);
        if (!AnswerLogon(F->Account())) qFatal("the window did not log on");
        State.ResumeTiming();
        F->Account().RequestDone("123.45", Raw, rkBalance);
        QCoreApplication::processEvents(); // let the view lay out what it got
        State.PauseTiming();
        F.reset();
        State.ResumeTiming();
    }
    State.SetBytesProcessed(State.iterations() * Raw.size());
}
BENCHMARK(BM_RequestDone)->Arg(1 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
