// A send of 1,000 personal messages from the real main window, as the user
// makes it: 1,000 persons in one group of the address book, the group
// ticked, "Hej {fornavn} ..." typed into the composer, a click on
// "Send SMS", over TLS to the local operator stand-in, until the summary
// box. Beside it, in the same iteration, the floor: one bare libcurl handle
// posting the very bodies the window sent (as the stand-in recorded them)
// one after the other over one kept-alive connection.
//
// Counters:
//   click_ms         the click until its handler returned (the window must
//                    not wait for the list)
//   summary_ms       the click until the summary box (right after the last
//                    answer)
//   floor_ms, ratio  the bare loop, and summary_ms over it
//   stall_ms         the longest gap between the ticks of a 1 ms precise
//                    timer on the window's thread while the list went: the
//                    longest the window could not paint or take a key
//   event_ms         the longest single event the window's thread handled
//                    meanwhile (QApplication::notify, outermost only); the
//                    label names it, for when stall_ms is too long
//   rss/heap         VmRSS before and after, VmHWM during (the peak set back
//                    to the resident size at the click), malloc's heap in
//                    use before and after
//
// Run from a Release build folder:  ./bench/pv_bench_window_send
// (needs python3 and openssl for the stand-in). Five runs unless
// --benchmark_repetitions says otherwise.
#include "StandIn.h"
#include "CurlFloor.h"
#include "ProcessFigures.h"
#include "desktop/DesktopIntegration.h"
#include "service/SOAPThread.h"
#include "support/FakeOperator.h"
#include "support/MainWindow.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDir.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QMetaEnum>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Persons = 1000;
const char* const Group = "Kunder";

// The application, timing each event it hands out while Watching: the
// longest one, and what it was. Only the outermost delivery counts: an
// event sent from within another's handler is part of that one.
class TWatchedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool Watching = false;
    double Longest = 0;
    QByteArray LongestWhat;
    // With Tally set: the time and count of every kind of event, by type
    // and receiver, for finding where the window's time goes.
    bool Tally = false;
    struct TTally {
        double Seconds = 0;
        int Count = 0;
        double Longest = 0;
    };
    QHash<QByteArray, TTally> Tallies;

    bool notify(QObject* Receiver, QEvent* Event) override
    {
        if (!Watching || FDepth > 0) {
            const TDepth D(FDepth);
            return QApplication::notify(Receiver, Event);
        }
        // Named first: the event, and even its receiver, may be gone after.
        const QByteArray Name = What(Event->type(), Receiver);
        const double T0 = Now();
        bool Result;
        {
            const TDepth D(FDepth);
            Result = QApplication::notify(Receiver, Event);
        }
        const double Took = Now() - T0;
        if (Took > Longest) {
            Longest = Took;
            LongestWhat = Name;
        }
        if (Tally) {
            TTally& T = Tallies[Name];
            T.Seconds += Took;
            ++T.Count;
            T.Longest = std::max(T.Longest, Took);
        }
        return Result;
    }

    // The events of the tally, the costliest first.
    void PrintTally() const
    {
        QList<std::pair<QByteArray, TTally>> L;
        for (auto It = Tallies.cbegin(); It != Tallies.cend(); ++It) L.append({It.key(), It.value()});
        std::sort(L.begin(), L.end(), [](const auto& A, const auto& B) { return A.second.Seconds > B.second.Seconds; });
        fprintf(stderr, "%10s %8s %10s  event to receiver\n", "total ms", "count", "max ms");
        for (const auto& [Name, T] : L)
            fprintf(stderr, "%10.1f %8d %10.2f  %s\n", T.Seconds * 1e3, T.Count, T.Longest * 1e3, Name.constData());
    }

private:
    // "UpdateRequest to TMainForm".
    static QByteArray What(QEvent::Type Type, QObject* Receiver)
    {
        const char* Name = QMetaEnum::fromType<QEvent::Type>().valueToKey(Type);
        return (Name ? QByteArray(Name) : "event " + QByteArray::number(int(Type))) + " to "
               + Receiver->metaObject()->className();
    }

    struct TDepth {
        explicit TDepth(int& D)
            : FD(D)
        {
            ++FD;
        }
        ~TDepth() { --FD; }
        int& FD;
    };
    int FDepth = 0;
};

TWatchedApplication* App = nullptr;
std::unique_ptr<TFakeOperator> Op;
std::unique_ptr<TTestDir> Dir;
std::unique_ptr<TScriptedPrompter> Boxes;
std::unique_ptr<TMainForm> Window;

QByteArray PersonFile()
{
    QByteArray F = "Nummer;Fornavn;Efternavn;Gruppe\r\n";
    for (int I = 0; I < Persons; ++I)
        F += QByteArray::number(20000000 + I) + ";Fornavn" + QByteArray::number(I) + ";Efternavn" + QByteArray::number(I)
            + ';' + Group + "\r\n";
    return F;
}

// Runs the event loop until Done or the time is up.
template <class F> bool Await(F Done, int Ms)
{
    QElapsedTimer T;
    T.start();
    while (!Done()) {
        if (T.elapsed() > Ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QTest::qSleep(1);
    }
    return true;
}

// The window of a user with 1,000 persons in one group, logged on against
// the stand-in, the group ticked.
bool OpenWindow()
{
    Dir = std::make_unique<TTestDir>();
    Dir->Write("PelkoVivozav.ini", "[System]\r\nKlient version=0.30\r\nMobilnummer=" + QByteArray(TFakeOperator::Mobile)
                                       + "\r\nAdgangskode=" + TFakeOperator::PasswordMd5() + "\r\n");
    Dir->Write("Personer.txt", PersonFile());
    Boxes = std::make_unique<TScriptedPrompter>();
    Window = std::make_unique<TMainForm>(Dir->Path(), *Boxes, Op->Endpoint());
    Window->Desktop().SetMakerHost("127.0.0.1:1");
    Window->show();
    Window->ApplicationEventsActivate();
    if (!Await([] { return Window->Account().LogonState() == lsLoggedOn && Window->Account().DomesticPrice() > 0; },
               60000))
        return false;
    Window->AddressBook().ToggleNodeCheck(Window->AddressBook().FindGroup(Group));
    return Window->AddressBook().RecipientEntries().size() == Persons;
}

// Plenty of money, no connection kept from the run before (each run pays
// its own handshakes, as the floor does), the record of requests emptied.
void FreshService()
{
    Op->Control(R"({"down": true})");
    Op->Control(R"({"down": false, "balance": "100000000", "clear_requests": true})");
}

// The bodies of the sends the stand-in received, in the order it did.
QList<QByteArray> SentBodies()
{
    QList<QByteArray> Bodies;
    for (const QByteArray& Raw : Op->Requests()) {
        const qsizetype End = Raw.indexOf("\r\n\r\n");
        if (End < 0) continue;
        const QByteArray Body = Raw.mid(End + 4);
        if (Body.contains("<smscontents>")) Bodies.append(Body);
    }
    return Bodies;
}

struct TRun {
    double Click = 0, Summary = 0, Stall = 0;
    long RssBefore = 0, Peak = 0, RssAfter = 0;
    double HeapBefore = 0, HeapAfter = 0;
    int Handshakes = 0;
    QString Box;     // the caption and text of the box that ended the run
    bool Ended = false;
};

TRun SendFromWindow()
{
    TRun R;
    QPlainTextEdit* Memo = Controls(Window).Composer.MemoBeskedTekst;
    QPushButton* Send = Controls(Window).Composer.BtnSendSMS;
    Memo->setFocus();
    Memo->setPlainText(QString::fromUtf8("Hej {fornavn}, din tid hos os er i morgen kl. 10.00. "
                                         "Ring på {nummer} ved afbud. Venlig hilsen klinikken"));
    Boxes->Shown.clear();
    QCoreApplication::processEvents(); // nothing of the setting up left waiting
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QEventLoop Loop;
    double T0 = 0, Tick = 0;
    // The stall: the longest gap between two ticks. A tick is due every
    // millisecond; any longer gap is time the thread was busy elsewhere and
    // could have handled no input and no paint.
    QTimer Stall;
    Stall.setTimerType(Qt::PreciseTimer);
    Stall.setInterval(1);
    QObject::connect(&Stall, &QTimer::timeout, [&] {
        const double T = Now();
        R.Stall = std::max(R.Stall, T - Tick);
        Tick = T;
    });
    Boxes->WhileOpen = [&] {
        R.Summary = Now() - T0;
        R.Box = Boxes->Shown.last().Caption + ": " + Boxes->Shown.last().Text;
        R.Ended = true;
        Loop.quit();
    };
    QTimer::singleShot(0, &Loop, [&] {
        R.RssBefore = StatusKb("VmRSS:");
        R.HeapBefore = HeapInUse();
        R.Handshakes = Op->Handshakes();
        ResetPeak();
        App->Longest = 0;
        App->LongestWhat.clear();
        App->Watching = true;
        Tick = T0 = Now();
        Stall.start();
        Send->click();
        R.Click = Now() - T0;
    });
    QTimer::singleShot(300000, &Loop, &QEventLoop::quit);
    Loop.exec();
    Stall.stop();
    App->Watching = false;
    Boxes->WhileOpen = nullptr;
    R.Peak = StatusKb("VmHWM:");
    R.Handshakes = Op->Handshakes() - R.Handshakes;
    // The last workers gone, as the window's loop lets them go.
    Await([] { return TSOAPThread::LiveCount() == 0; }, 30000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    R.RssAfter = StatusKb("VmRSS:");
    R.HeapAfter = HeapInUse();
    return R;
}

void BM_WindowSend1000(benchmark::State& State)
{
    TRun R;
    double Floor = 0;
    int Bodies = 0;
    for (auto _ : State) {
        FreshService();
        R = SendFromWindow();
        const QList<QByteArray> Sent = SentBodies();
        Bodies = int(Sent.size());
        FreshService();
        Floor = CurlFloorSeconds(Op->Endpoint(), Sent);
        if (!R.Ended) State.SkipWithError("no summary within 5 minutes");
        else if (!R.Box.startsWith(QStringLiteral("Afsendelse afsluttet: 1.000 af 1.000 sendt.")))
            State.SkipWithError(qPrintable(R.Box));
        else if (Bodies != Persons) State.SkipWithError("the stand-in did not get 1,000 sends");
        else if (Floor < 0) State.SkipWithError("a send of the floor failed");
        State.SetIterationTime(R.Summary);
    }
    State.counters["click_ms"] = benchmark::Counter(R.Click * 1e3);
    State.counters["summary_ms"] = benchmark::Counter(R.Summary * 1e3);
    State.counters["floor_ms"] = benchmark::Counter(Floor * 1e3);
    State.counters["ratio"] = benchmark::Counter(Floor > 0 ? R.Summary / Floor : 0);
    State.counters["stall_ms"] = benchmark::Counter(R.Stall * 1e3);
    State.counters["event_ms"] = benchmark::Counter(App->Longest * 1e3);
    State.counters["handshakes"] = benchmark::Counter(R.Handshakes);
    State.counters["rss_before_MB"] = benchmark::Counter(double(R.RssBefore) / 1024);
    State.counters["rss_peak_MB"] = benchmark::Counter(double(R.Peak) / 1024);
    State.counters["rss_after_MB"] = benchmark::Counter(double(R.RssAfter) / 1024);
    State.counters["heap_before_MB"] = benchmark::Counter(R.HeapBefore);
    State.counters["heap_after_MB"] = benchmark::Counter(R.HeapAfter);
    State.SetLabel(App->LongestWhat.toStdString());
}
BENCHMARK(BM_WindowSend1000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TWatchedApplication Application(argc, argv);
    App = &Application;
    // PV_EVENT_TALLY=1: a table of the window thread's events during the
    // sends, on stderr after the runs.
    App->Tally = qEnvironmentVariableIntValue("PV_EVENT_TALLY") != 0;
    Q_INIT_RESOURCE(pv);
    InitializeBenchmarks(std::vector<char*>(argv, argv + argc), 5);
    Op = StartStandIn();
    if (!Op) return 1;
    Op->Control(R"({"balance": "100000000"})");
    if (!OpenWindow()) {
        fprintf(stderr, "the window did not log on, or the group is not 1,000 persons\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (App->Tally) App->PrintTally();
    Window.reset();
    Boxes.reset();
    Dir.reset();
    Op.reset();
    return 0;
}
