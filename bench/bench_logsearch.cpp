// Finding text in a log of years, beside grep -c on the same file in the
// same run: a word near the start of a 100 MB "SendteSMS.txt" and one that
// is not there at all (the whole file read). Each is timed twice: the search
// alone as the find bar drives it (a step of a few megabytes per turn of the
// event loop), and the find bar itself over a view of the file, event loop
// included. rss_growth_MB is the peak resident memory during the search
// above what the process held before it. The file is made at run time under
// /tmp/pv-bench-logs (once per machine).
//
// BM_AlmostARun is the search a text that almost matches costs: 100 × "x",
// "y", 99 × "x" in a log of twelve 8 MiB runs of "x", a line each, forward
// and backward, stepped as the find bar steps it; max_step_ms is the longest
// single step, the time the window stops for.
#include "logs/LogFile.h"
#include "logs/LogFindBar.h"
#include "logs/LogSearch.h"
#include "logs/LogView.h"
#include "platform/PageHost.h"
#include "support/ScriptedPrompter.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {
const QString Folder = QStringLiteral("/tmp/pv-bench-logs/");
const QByteArray NearStart = "MORGEN 1000";     // the 1001st record, about 100 KB in
const QByteArray Missing = "Kvittering";         // in no record

QByteArray SentRecordPiece(qint64 N)
{
    return "14-12-2011 09:05:03 \r\nFra nummer: 12345678\r\nSendt til: 87654321\r\nHej, vi ses i morgen " + QByteArray::number(N)
        + "\r\n----------\r\n";
}

QString BigSent()
{
    QDir().mkpath(Folder);
    const QString Path = Folder + QStringLiteral("SendteSMS-100MB.txt");
    if (QFileInfo(Path).size() >= (100LL << 20)) return Path;
    QFile F(Path);
    if (!F.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(Path));
    QByteArray Buffer;
    for (qint64 N = 0, Written = 0; Written < (100LL << 20); ++N) {
        Buffer += SentRecordPiece(N);
        if (Buffer.size() > (1 << 20)) {
            Written += F.write(Buffer);
            Buffer.clear();
        }
    }
    F.write(Buffer);
    return Path;
}

double StatusMB(const char* Field)
{
    QFile F(QStringLiteral("/proc/self/status"));
    if (!F.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& Line : F.readAll().split('\n'))
        if (Line.startsWith(Field)) return Line.mid(qstrlen(Field)).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

// Forgets the peak so far: VmHWM counts from here.
void ResetPeak()
{
    QFile F(QStringLiteral("/proc/self/clear_refs"));
    if (F.open(QIODevice::WriteOnly)) F.write("5");
}

// The median of three runs of grep over the file, in milliseconds.
double GrepMs(const QStringList& Options, const QByteArray& Pattern)
{
    QList<double> Times;
    for (int Run = 0; Run < 3; ++Run) {
        QProcess Grep;
        QElapsedTimer Clock;
        Clock.start();
        Grep.start(QStringLiteral("grep"), Options + QStringList{QString::fromLatin1(Pattern), BigSent()});
        if (!Grep.waitForFinished(-1)) qFatal("grep did not run");
        Times << double(Clock.nsecsElapsed()) / 1e6;
        Grep.readAllStandardOutput();
    }
    std::sort(Times.begin(), Times.end());
    return Times[1];
}

QString Runs()
{
    QDir().mkpath(Folder);
    const QString Path = Folder + QStringLiteral("Runs-96MB.txt");
    const qint64 Run = 8LL << 20, Runs = 12;
    if (QFileInfo(Path).size() == Runs * (Run + 2)) return Path;
    QFile F(Path);
    if (!F.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(Path));
    const QByteArray Line = QByteArray(Run, 'x') + "\r\n";
    for (int N = 0; N < Runs; ++N) F.write(Line);
    return Path;
}

class TBenchHost : public TPageHost {
public:
    void ShowStatus(const AnsiString&, int, int, bool) override {}
    void WriteLog(const AnsiString&) override {}
    TPrompter& Prompter() override { return FPrompter; }
    QDateTime Now() const override { return QDateTime::currentDateTime(); }
    int ExecDialog(QDialog&) override { return 0; }
    QWidget* DialogParent() override { return nullptr; }

private:
    TScriptedPrompter FPrompter;
};

void Beside(benchmark::State& State, const QByteArray& Pattern, const QList<double>& Ms, double RssGrowth)
{
    const double Grep = GrepMs({QStringLiteral("-c")}, Pattern);
    const double GrepI = GrepMs({QStringLiteral("-c"), QStringLiteral("-i")}, Pattern);
    QList<double> Sorted = Ms;
    std::sort(Sorted.begin(), Sorted.end());
    const double Median = Sorted[Sorted.size() / 2];
    State.counters["median_ms"] = Median;
    State.counters["grep_c_ms"] = Grep;
    State.counters["grep_ci_ms"] = GrepI;
    State.counters["x_grep_c"] = Median / Grep;
    State.counters["rss_growth_MB"] = RssGrowth;
}

// The search alone, stepped as the find bar steps it.
void BM_Search(benchmark::State& State)
{
    const QByteArray Pattern = State.range(0) ? Missing : NearStart;
    TLogFile File(BigSent());
    File.Sync();
    QList<double> Ms;
    double RssGrowth = 0;
    for (auto _ : State) {
        const double Before = StatusMB("VmRSS:");
        ResetPeak();
        QElapsedTimer Clock;
        Clock.start();
        TLogSearch Search(File, Pattern, 0, TLogSearch::Forward, true);
        while (Search.Step(TLogFindBar::StepBudget)) {}
        Ms << double(Clock.nsecsElapsed()) / 1e6;
        RssGrowth = std::max(RssGrowth, StatusMB("VmHWM:") - Before);
        if (Search.Found() == bool(State.range(0))) State.SkipWithError("wrong answer");
        benchmark::DoNotOptimize(Search.HitFrom());
    }
    Beside(State, Pattern, Ms, RssGrowth);
    State.SetLabel(State.range(0) ? "not there, 100 MB read" : "near the start");
}
BENCHMARK(BM_Search)->ArgNames({"missing"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(9);

// A text that almost matches every place of the log.
void BM_AlmostARun(benchmark::State& State)
{
    const QByteArray Pattern = QByteArray(100, 'x') + "y" + QByteArray(99, 'x');
    const bool Backward = State.range(0);
    TLogFile File(Runs());
    File.Sync();
    QList<double> Ms;
    double MaxStepMs = 0;
    for (auto _ : State) {
        QElapsedTimer Clock;
        Clock.start();
        const auto Direction = Backward ? TLogSearch::Backward : TLogSearch::Forward;
        TLogSearch Search(File, Pattern, Backward ? File.End() : 0, Direction, true);
        for (bool Going = true; Going;) {
            QElapsedTimer Step;
            Step.start();
            Going = Search.Step(TLogFindBar::StepBudget);
            MaxStepMs = std::max(MaxStepMs, double(Step.nsecsElapsed()) / 1e6);
        }
        Ms << double(Clock.nsecsElapsed()) / 1e6;
        if (Search.Found()) State.SkipWithError("wrong answer");
    }
    std::sort(Ms.begin(), Ms.end());
    State.counters["median_ms"] = Ms[Ms.size() / 2];
    State.counters["max_step_ms"] = MaxStepMs;
    State.counters["MB_per_s"] = double(File.End()) / (1 << 20) / (Ms[Ms.size() / 2] / 1000);
    State.SetLabel(Backward ? "backward, 96 MiB read" : "forward, 96 MiB read");
}
BENCHMARK(BM_AlmostARun)->ArgNames({"backward"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// The find bar over a view of the file: Enter in the field, the search in
// steps between turns of the event loop, the hit selected and shown (or
// "Ikke fundet").
void BM_FindBar(benchmark::State& State)
{
    const QByteArray Pattern = State.range(0) ? Missing : NearStart;
    TBenchHost Host;
    QWidget Page;
    Page.resize(541, 513);
    auto* View = new TLogView(&Page);
    View->setGeometry(10, 32, 521, 471);
    View->SetSource(std::make_unique<TLogFile>(BigSent()));
    auto* Bar = new TLogFindBar(View, Host, &Page);
    Page.show();
    if (!QTest::qWaitForWindowExposed(&Page)) qFatal("page not shown");
    Bar->Open();
    Page.findChild<QLineEdit*>(QStringLiteral("EditSoeg"))->setText(QString::fromLatin1(Pattern));
    QList<double> Ms;
    double RssGrowth = 0;
    for (auto _ : State) {
        View->ScrollToPos(0);
        View->Select(0, 0);
        QCoreApplication::processEvents();
        const double Before = StatusMB("VmRSS:");
        ResetPeak();
        QElapsedTimer Clock;
        Clock.start();
        Bar->FindNext();
        while (Bar->Searching()) QCoreApplication::processEvents();
        View->viewport()->repaint();
        Ms << double(Clock.nsecsElapsed()) / 1e6;
        RssGrowth = std::max(RssGrowth, StatusMB("VmHWM:") - Before);
        if (View->HasSelection() == bool(State.range(0))) State.SkipWithError("wrong answer");
    }
    Beside(State, Pattern, Ms, RssGrowth);
    State.SetLabel(State.range(0) ? "not there, 100 MB read" : "near the start");
}
BENCHMARK(BM_FindBar)->ArgNames({"missing"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(9);
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    BigSent();
    Runs();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
