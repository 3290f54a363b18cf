// pelkovivozav-send with "Hej {fornavn}" to a group of N persons, each
// with a first name of his own: N requests. Timed from the start of the
// command to its exit status, over TLS against the local stand-in:
// - alone: the command holds the data folder; its logon, the figures, the
//   N requests through the window's send of many, the balance after;
// - window: a window holds the folder and is logged on (not timed); the
//   command asks it for the figures and hands each text over on its own,
//   and the window answers each after the balance that follows it.
// The first argument is N, the second 0 (alone) or 1 (window), the third
// how long the stand-in waits before each answer (ms), as a service some
// way off does (0: the loopback's own time). The HTTP
// client's connections to the host are the process's, set once here:
// --connections=4 is the command alone with several texts (it chooses
// SendManyInFlight then, 1 for a single request), 8 the window's, 1 shows
// what one connection would cost.
#include "StandIn.h"
#include "cli/AccountSession.h"
#include "cli/Questions.h"
#include "cli/SendRun.h"
#include "messages/HandedOverSends.h"
#include "platform/IniFile.h"
#include "platform/SingleInstance.h"
#include "service/HttpClient.h"
#include "settings/Settings.h"
#include "support/FakeOperator.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDir.h"
#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <benchmark/benchmark.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

std::unique_ptr<TFakeOperator> Op;

class TNoQuestions : public TQuestions {
public:
    TAnswer Ask(const QString&, const QString&) override { return TAnswer::NoTerminal; }
};

// A first name of letters only, different for each I.
QByteArray Name(int I)
{
    QByteArray N = "Navn";
    for (int K = I + 1; K > 0; K /= 26) N += char('a' + K % 26);
    return N;
}

void SetUp(TTestDir& Dir, int Persons)
{
    TIniFile Ini(Dir.File("PelkoVivozav.ini"));
    WriteSetting(Ini, SettingsKeys::Mobilnummer, AnsiString(TFakeOperator::Mobile));
    WriteSetting(Ini, SettingsKeys::Adgangskode, AnsiString(TFakeOperator::PasswordMd5()));
    QByteArray Book = "Nummer;Fornavn;Efternavn;Gruppe\r\n";
    for (int I = 0; I < Persons; ++I) Book += QByteArray::number(40000000 + I) + ';' + Name(I) + ";Berg;Holdet\r\n";
    Dir.Write("Personer.txt", Book);
}

int RunCommand(TTestDir& Dir)
{
    QBuffer In, Out, Err;
    In.open(QIODevice::ReadOnly);
    Out.open(QIODevice::WriteOnly);
    Err.open(QIODevice::WriteOnly);
    TNoQuestions Questions;
    const TParseResult Parsed
        = ParseSendOptions({"--ja", "--gruppe", "Holdet", "Hej {fornavn}"}, QDateTime::currentDateTime());
    TSendConsole Console{Dir.Path(), In, Out, Err, Questions};
    Console.Endpoint = Op->Endpoint();
    Console.FolderWaitMs = 0;
    const int Status = RunSend(Parsed.Options, Console);
    if (Status != 0) fprintf(stderr, "%s%s\n", Out.data().constData(), Err.data().constData());
    return Status;
}

void BM_CommandGroups(benchmark::State& State)
{
    const int Persons = int(State.range(0));
    const bool ThroughWindow = State.range(1) != 0;
    const double DelayS = double(State.range(2)) / 1000;
    for (auto _ : State) {
        Op->Control(R"({"reset": true})");
        Op->Control(R"({"balance": "100000"})");
        if (DelayS > 0)
            Op->Control(QByteArray(R"({"next": {"count": 100000, "delay": )") + QByteArray::number(DelayS) + "}}");
        TTestDir Dir;
        SetUp(Dir, Persons);
        std::chrono::duration<double> Took {};
        int Status = -1;
        if (!ThroughWindow) {
            const auto Start = std::chrono::steady_clock::now();
            Status = RunCommand(Dir);
            Took = std::chrono::steady_clock::now() - Start;
        } else {
            const TDataFiles Files(Dir.Path());
            TSingleInstance Window(Dir.Path(), {Files.IniFileName, Files.LogFileName, Files.PersonFileName,
                                                Files.SentFileName, Files.StdTextFileName});
            if (Window.Claim() != TSingleInstance::TClaim::First) {
                State.SkipWithError("the folder is held");
                return;
            }
            TIniFile Ini(Files.IniFileName);
            TScriptedPrompter Boxes;
            TAccountSession Session(Ini, Files, Op->Endpoint(), SystemClock(), Boxes);
            if (Session.LogOn() != TLogonEnd::LoggedOn) {
                State.SkipWithError("the window did not log on");
                return;
            }
            THandedOverSends Desk(Session.Account(), Session.Sender());
            QObject::connect(&Window, &TSingleInstance::StatusRequested, &Desk, &THandedOverSends::StatusRequested);
            QObject::connect(&Window, &TSingleInstance::SendRequested, &Desk, &THandedOverSends::SendRequested);
            std::atomic<bool> Done = false;
            const auto Start = std::chrono::steady_clock::now();
            std::thread Command([&] {
                Status = RunCommand(Dir);
                Done = true;
            });
            QEventLoop Loop;
            while (!Done) Loop.processEvents(QEventLoop::AllEvents, 20);
            Took = std::chrono::steady_clock::now() - Start;
            Command.join();
        }
        if (Status != 0) {
            State.SkipWithError("the command did not send");
            return;
        }
        State.SetIterationTime(Took.count());
        State.counters["per_request_ms"] = benchmark::Counter(Took.count() * 1000 / Persons);
    }
}
BENCHMARK(BM_CommandGroups)
    ->ArgsProduct({{20, 100}, {0, 1}, {0, 50}})
    ->ArgNames({"groups", "window", "delay_ms"})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication App(argc, argv);
    std::vector<char*> Args;
    int Connections = 8;
    for (int I = 0; I < argc; ++I) {
        if (strncmp(argv[I], "--connections=", 14) == 0)
            Connections = atoi(argv[I] + 14);
        else
            Args.push_back(argv[I]);
    }
    SetHostConnections(Connections);
    int Count = int(Args.size());
    benchmark::Initialize(&Count, Args.data());
    Op = StartStandIn();
    if (!Op) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Op.reset();
    return 0;
}
