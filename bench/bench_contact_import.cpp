// "Import fra Pelko" of a business customer's contact list: 100,000
// contacts (and 10,000 beside them) with long names full of characters that
// travel escaped.
//  - BM_ImportFromStandIn: the whole command against the local operator
//    stand-in over TLS, from the menu command until the tree is usable and
//    painted again (the stand-in's own time to make the answer included);
//  - BM_ImportAnswerHandling: the user-interface thread's share alone, the
//    answer already in hand: debug log, parsing, adding, saving, the tree and
//    the recipients. This is how long the window does not answer.
// Each reports the peak resident memory of the process while it ran
// ("peak MB", from VmHWM after resetting it) beside the resident memory
// before ("before MB") and after ("after MB").
#include "support/MainWindow.h"
#include "service/SOAPThread.h"
#include "service/Templates.h"
#include "service/XmlText.h"
#include "support/DeadEndpoint.h"
#include "support/FakeOperator.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDir.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <memory>

namespace {

// A line of /proc/self/status in MB ("VmRSS", "VmHWM").
double StatusMb(const char* Key)
{
    QFile F(QStringLiteral("/proc/self/status"));
    if (!F.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& Line : F.readAll().split('\n'))
        if (Line.startsWith(Key))
            return Line.mid(qsizetype(qstrlen(Key)) + 1).trimmed().split(' ').value(0).toDouble() / 1024;
    return -1;
}

// Starts a new peak: memory freed so far goes back to the system (so the
// figures are not hidden in reused heap), then VmHWM falls back to the
// present resident size.
void ResetPeak()
{
    malloc_trim(0);
    QFile F(QStringLiteral("/proc/self/clear_refs"));
    if (F.open(QIODevice::WriteOnly))
        F.write("5");
}

QByteArray ContactsJson(int Contacts)
{
    QJsonArray List;
    for (int I = 0; I < Contacts; ++I)
        List.append(QJsonObject { { "first", QStringLiteral("Anne-Marie Søgaard <%1>").arg(I) },
            { "last", QStringLiteral("Kjærgaard-Østergård & Sønner") },
            { "number", QStringLiteral("+45%1").arg(20000000 + I) } });
    return QJsonDocument(QJsonObject { { "contacts", List } }).toJson(QJsonDocument::Compact);
}

void Settle(TMainForm& F)
{
    QCoreApplication::processEvents();
    Controls(F).TreeViewPersoner()->repaint();
}

// A window logged on to the stand-in, with an empty address book.
std::unique_ptr<TMainForm> LoggedOn(TFakeOperator& Op, TTestDir& Dir, TScriptedPrompter& P)
{
    Dir.Write("PelkoVivozav.ini",
        "[System]\r\nKlient version=0.30\r\nMobilnummer=" + QByteArray(TFakeOperator::Mobile)
            + "\r\nAdgangskode=" + TFakeOperator::PasswordMd5() + "\r\n");
    auto F = std::make_unique<TMainForm>(Dir.Path(), P, Op.Endpoint());
    F->show();
    F->ApplicationEventsActivate();
    QElapsedTimer Wait;
    Wait.start();
    while (F->Account().LogonState() != lsLoggedOn && Wait.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // The balance and price answers that follow the logon.
    while (TSOAPThread::LiveCount() > 0 && Wait.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    Settle(*F);
    return F;
}

void Report(benchmark::State& State, double Before, const TMainForm& F)
{
    State.counters["before MB"] = Before;
    State.counters["peak MB"] = StatusMb("VmHWM:");
    State.counters["after MB"] = StatusMb("VmRSS:");
    State.counters["persons"] = F.AddressBook().AddressBook().PersonCount();
}

void BM_ImportFromStandIn(benchmark::State& State)
{
    const int Contacts = int(State.range(0));
    TFakeOperator Op;
    if (!Op.Started()) {
        State.SkipWithError("the stand-in did not start");
        return;
    }
    if (Op.Control(ContactsJson(Contacts)).isEmpty()) {
        State.SkipWithError("the stand-in took no contacts");
        return;
    }
    for (auto _ : State) {
        TTestDir Dir;
        TScriptedPrompter P;
        auto F = LoggedOn(Op, Dir, P);
        if (F->Account().LogonState() != lsLoggedOn) {
            State.SkipWithError("no logon");
            return;
        }
        ResetPeak();
        const double Before = StatusMb("VmRSS:");
        QElapsedTimer Clock;
        Clock.start();
        F->AddressBook().ImportfraPelko1Click();
        while (!Controls(F).TreeViewPersoner()->isEnabled() && Clock.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        Settle(*F);
        State.SetIterationTime(double(Clock.nsecsElapsed()) * 1e-9);
        Report(State, Before, *F);
        if (F->AddressBook().AddressBook().PersonCount() != Contacts)
            State.SkipWithError("not every contact arrived");
    }
}
BENCHMARK(BM_ImportFromStandIn)->Arg(10000)->Arg(100000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ImportAnswerHandling(benchmark::State& State)
{
    const int Contacts = int(State.range(0));
    // The answer once, as the worker hands it over.
    QByteArray Response;
    {
        TFakeOperator Op;
        if (!Op.Started()) {
            State.SkipWithError("the stand-in did not start");
            return;
        }
        Op.Control(ContactsJson(Contacts));
        QByteArray Body = GetRemoteContactsTemplate();
        SetElementText("<cellphone>", Body, TFakeOperator::Mobile);
        SetElementText("<password>", Body, TFakeOperator::PasswordMd5());
        TEndpoint E = Op.Endpoint();
        E.MaxAnswerBytes = E.MaxContactListBytes;
        const TTransportResult R = PostSoap(E, SoapEnvelope(Body));
        if (!R.Ok) {
            State.SkipWithError("no answer");
            return;
        }
        Response = R.Body;
    }
    const QByteArray Result = ExtractResult(Response, "<GetRemoteContactsResult>");
    State.counters["answer MB"] = double(Response.size()) / (1024 * 1024);
    for (auto _ : State) {
        State.PauseTiming();
        TTestDir Dir;
        TScriptedPrompter P;
        auto F = std::make_unique<TMainForm>(Dir.Path(), P, DeadEndpoint());
        F->show();
        Settle(*F);
        ResetPeak();
        const double Before = StatusMb("VmRSS:");
        State.ResumeTiming();
        F->Account().RequestDone(Result, Response, rkRemoteContacts);
        Settle(*F);
        State.PauseTiming();
        Report(State, Before, *F);
        F.reset();
        State.ResumeTiming();
    }
}
BENCHMARK(BM_ImportAnswerHandling)->Arg(10000)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
