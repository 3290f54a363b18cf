// The two imports at the sizes that froze the window before they read away
// from its thread.
//  - "Import fra CSV fil" of a 100 MB file, beside reading the same file
//    whole (the floor: one read, one copy in memory):
//    BM_CsvReadWhole reads it whole; BM_CsvParse parses it as the worker
//    does, a chunk at a time; BM_CsvImportWindow runs the whole command in
//    the window, from the menu command until the persons are in the tree,
//    the file written and the summary shown. Two shapes of file: a sheet
//    of five columns, every line a person (about 1.4 million), and an
//    export of forty columns (about 250,000 persons).
//  - "Import fra Pelko" of a business customer's contact list: 100,000
//    contacts (and 10,000 beside them) with long names full of characters
//    that travel escaped. BM_ImportFromStandIn: the whole command against
//    the local operator stand-in over TLS, from the menu command until the
//    tree is usable and painted again (the stand-in's own time to make the
//    answer included); BM_ImportAnswerHandling: from the answer in hand
//    until the import has ended.
// Each reports the peak resident memory of the process while it ran
// ("peak MB", from VmHWM after resetting it) beside the resident memory
// before ("before MB"); the window's benchmarks also report the longest
// time the window's thread did not answer ("stall ms": the longest gap
// between the ticks of a timer that asks every millisecond).
#include "support/MainWindow.h"
#include "addressbook/ContactImport.h"
#include "addressbook/ImportFraCSVUnit.h"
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
#include <QLineEdit>
#include <QTimer>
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

// The longest time the window's thread took between two ticks of a timer
// that wants to tick every millisecond: how long the window did not answer.
class TStallMeter {
public:
    TStallMeter()
    {
        FTimer.setInterval(1);
        FTimer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { FLongest = qMax(FLongest, FClock.restart()); });
        FClock.start();
        FTimer.start();
    }
    double LongestMs() const { return double(FLongest); }

private:
    QTimer FTimer;
    QElapsedTimer FClock;
    qint64 FLongest = 0;
};

// ---- "Import fra CSV fil" ------------------------------------------------------

// A file of about Megabytes MB: a Danish sheet of five columns (Shape 0) or
// an address book's export of forty (Shape 1), one person a line.
const QString& CsvFile(int Megabytes, int Shape)
{
    static TTestDir Dir;
    static QHash<int, QString> Made;
    const int Key = Megabytes * 2 + Shape;
    if (Made.contains(Key))
        return Made[Key];
    const QString Name = Dir.File(QStringLiteral("kontakter-%1-%2.csv").arg(Megabytes).arg(Shape));
    QFile File(Name);
    if (!File.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(Name));
    const qint64 Size = qint64(Megabytes) << 20;
    QByteArray Block;
    if (Shape == 0) {
        File.write("Fornavn;Efternavn;Adresse;By;Mobil\r\n");
    } else {
        QByteArray Header = "\"First Name\",\"Last Name\",\"Mobile Phone\"";
        for (int C = 0; C < 37; ++C)
            Header += ",\"Field " + QByteArray::number(C) + "\"";
        File.write(Header + "\r\n");
    }
    for (qint64 I = 0; File.size() < Size; ++I) {
        const QByteArray Number = "+45 " + QByteArray::number(20000000 + I % 70000000);
        if (Shape == 0) {
            Block += "Anne-Marie " + QByteArray::number(I) + ";Kj\xC3\xA6rgaard-\xC3\x98sterg\xC3\xA5rd;Vestergade "
                + QByteArray::number(I % 200) + ";7400 Herning;" + Number + "\r\n";
        } else {
            Block += "\"Anne-Marie " + QByteArray::number(I) + "\",\"S\xC3\xB8gaard\",\"" + Number + "\"";
            for (int C = 0; C < 37; ++C)
                Block += C % 4 == 0 ? QByteArray(",\"Noget tekst, med komma\"") : QByteArray(",");
            Block += "\r\n";
        }
        if (Block.size() > (1 << 20)) {
            File.write(Block);
            Block.clear();
        }
    }
    File.write(Block);
    Made.insert(Key, Name);
    return Made[Key];
}

void BM_CsvReadWhole(benchmark::State& State)
{
    const QString& Name = CsvFile(int(State.range(0)), int(State.range(1)));
    for (auto _ : State) {
        ResetPeak();
        const double Before = StatusMb("VmRSS:");
        QFile File(Name);
        if (!File.open(QIODevice::ReadOnly)) {
            State.SkipWithError("cannot read");
            return;
        }
        const QByteArray Bytes = File.readAll();
        benchmark::DoNotOptimize(Bytes.constData());
        State.counters["before MB"] = Before;
        State.counters["peak MB"] = StatusMb("VmHWM:");
        State.counters["file MB"] = double(Bytes.size()) / (1 << 20);
    }
}
BENCHMARK(BM_CsvReadWhole)->Args({ 100, 0 })->Args({ 100, 1 })->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CsvParse(benchmark::State& State)
{
    const QString& Name = CsvFile(int(State.range(0)), int(State.range(1)));
    for (auto _ : State) {
        ResetPeak();
        const double Before = StatusMb("VmRSS:");
        QFile File(Name);
        if (!File.open(QIODevice::ReadOnly)) {
            State.SkipWithError("cannot read");
            return;
        }
        const TContactImport Import = ReadCsvImportFile(File, TCsvLimits());
        State.counters["before MB"] = Before;
        State.counters["peak MB"] = StatusMb("VmHWM:");
        State.counters["persons"] = double(Import.Persons.size());
    }
}
BENCHMARK(BM_CsvParse)->Args({ 100, 0 })->Args({ 100, 1 })->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CsvImportWindow(benchmark::State& State)
{
    const QString& Name = CsvFile(int(State.range(0)), int(State.range(1)));
    for (auto _ : State) {
        State.PauseTiming();
        TTestDir Dir;
        TScriptedPrompter P;
        auto F = std::make_unique<TMainForm>(Dir.Path(), P, DeadEndpoint());
        F->show();
        QCoreApplication::processEvents();
        F->SetDialogRunner([&Name](QDialog& D) {
            dynamic_cast<TImportFraCSVForm&>(D).findChild<QLineEdit*>("EditFilnavn")->setText(Name);
            return int(QDialog::Accepted);
        });
        ResetPeak();
        const double Before = StatusMb("VmRSS:");
        State.ResumeTiming();
        TStallMeter Stalls;
        F->AddressBook().ImportfraCSVfil1Click();
        while (F->AddressBook().ImportRunning())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        QCoreApplication::processEvents();
        State.PauseTiming();
        State.counters["before MB"] = Before;
        State.counters["peak MB"] = StatusMb("VmHWM:");
        State.counters["stall ms"] = Stalls.LongestMs();
        State.counters["persons"] = F->AddressBook().AddressBook().PersonCount();
        F.reset();
        State.ResumeTiming();
    }
}
BENCHMARK(BM_CsvImportWindow)->Args({ 100, 0 })->Args({ 100, 1 })->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- "Import fra Pelko" --------------------------------------------------------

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
    Controls(F).AddressBook.TreeViewPersoner->repaint();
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

void Report(benchmark::State& State, double Before, const TMainForm& F, const TStallMeter& Stalls)
{
    State.counters["before MB"] = Before;
    State.counters["peak MB"] = StatusMb("VmHWM:");
    State.counters["after MB"] = StatusMb("VmRSS:");
    State.counters["stall ms"] = Stalls.LongestMs();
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
        TStallMeter Stalls;
        F->AddressBook().ImportfraPelko1Click();
        while (!Controls(F).AddressBook.TreeViewPersoner->isEnabled() && Clock.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        Settle(*F);
        State.SetIterationTime(double(Clock.nsecsElapsed()) * 1e-9);
        Report(State, Before, *F, Stalls);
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
        TStallMeter Stalls;
        F->Account().RequestDone(Result, Response, rkRemoteContacts);
        while (F->AddressBook().ImportRunning())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        Settle(*F);
        State.PauseTiming();
        Report(State, Before, *F, Stalls);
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
