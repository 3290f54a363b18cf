// The log views over years of history, each figure beside its floor (the
// same step on a log of one screen, or with empty logs) and, where it can be
// run in reasonable time, beside the former way: a QPlainTextEdit holding
// every line (at 10 MB; it took seconds and hundreds of MB beyond that).
// The 100 MB activity log (2.4 million lines) and the 20 MB sent-messages
// log (200,000 records) are made at run time under /tmp/pv-bench-logs.
#include "support/MainWindow.h"
#include "support/AccountAnswers.h"
#include "logs/DebugLogStore.h"
#include "logs/LogFile.h"
#include "logs/LogView.h"
#include "platform/TextFile.h"
#include "support/DeadEndpoint.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDir.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <malloc.h>
#include <benchmark/benchmark.h>

namespace {
const QString Folder = QStringLiteral("/tmp/pv-bench-logs/");

double RssMB()
{
    QFile F(QStringLiteral("/proc/self/status"));
    if (!F.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& Line : F.readAll().split('\n'))
        if (Line.startsWith("VmRSS:")) return Line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

// Writes Name of about Size bytes from repeated pieces, once per machine.
QString MakeFile(const QString& Name, qint64 Size, const std::function<QByteArray(qint64)>& Piece)
{
    QDir().mkpath(Folder);
    const QString Path = Folder + Name;
    if (QFileInfo(Path).size() >= Size) return Path;
    QFile F(Path);
    if (!F.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(Path));
    QByteArray Buffer;
    qint64 Written = 0;
    for (qint64 N = 0; Written < Size; ++N) {
        Buffer += Piece(N);
        if (Buffer.size() > (1 << 20)) {
            Written += F.write(Buffer);
            Buffer.clear();
        }
    }
    F.write(Buffer);
    return Path;
}

QByteArray LogLine(qint64 N)
{
    static const char* const Texts[] = {"Henter saldo", "Saldo modtaget", "Tester mobilnummer og adgangskode",
                                        "Mobilnummer og adgangskode er i orden", "SMS priser modtaget"};
    return "15-12-2026 10:" + QByteArray::number(10 + N % 50) + ":" + QByteArray::number(10 + N % 49) + ": "
        + Texts[N % 5] + " " + QByteArray::number(N) + "\r\n";
}

QByteArray SentRecordPiece(qint64 N)
{
    return "14-12-2011 09:05:03 \r\nFra nummer: 12345678\r\nSendt til: 87654321\r\nHej, vi ses i morgen " + QByteArray::number(N)
        + "\r\n----------\r\n";
}

QString BigLog() { return MakeFile(QStringLiteral("Log-100MB.txt"), 100LL << 20, LogLine); }
QString BigSent() { return MakeFile(QStringLiteral("SendteSMS-20MB.txt"), 20LL << 20, SentRecordPiece); }
QString ScreenLog() { return MakeFile(QStringLiteral("Log-screen.txt"), 1500, LogLine); }

QByteArray TenMB()
{
    QByteArray Out;
    for (qint64 N = 0; Out.size() < (10 << 20); ++N) Out += LogLine(N);
    return Out;
}

// The former way of filling a view and adding to it.
void OldAppend(QPlainTextEdit* View, const QString& Text)
{
    View->appendPlainText(Text);
    QTextCursor C = View->textCursor();
    C.movePosition(QTextCursor::End);
    C.movePosition(QTextCursor::StartOfBlock);
    View->setTextCursor(C);
    View->horizontalScrollBar()->setValue(0);
}

QPlainTextEdit* OldView()
{
    static QPlainTextEdit* View = [] {
        auto* V = new QPlainTextEdit;
        V->setReadOnly(true);
        V->setLineWrapMode(QPlainTextEdit::NoWrap);
        V->resize(521, 471);
        QString Text = QString::fromLatin1(TenMB());
        Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        V->setPlainText(Text);
        V->show();
        if (!QTest::qWaitForWindowExposed(V)) qFatal("view not shown");
        return V;
    }();
    return View;
}

TLogView* NewView(const QString& File)
{
    auto* V = new TLogView;
    V->resize(521, 471);
    V->SetSource(std::make_unique<TLogFile>(File));
    V->show();
    if (!QTest::qWaitForWindowExposed(V)) qFatal("view not shown");
    V->viewport()->repaint();
    return V;
}

enum TWhere { First, Middle, Last };

// Scrolling to the first line, the middle or the end, painted.
void BM_Scroll(benchmark::State& State)
{
    const TWhere Where = TWhere(State.range(0));
    const int Kind = int(State.range(1)); // 0 one screen, 1 100 MB, 2 the former widget at 10 MB
    std::unique_ptr<TLogView> New;
    QAbstractScrollArea* View;
    if (Kind == 2) {
        View = OldView();
    } else {
        New.reset(NewView(Kind == 0 ? ScreenLog() : BigLog()));
        View = New.get();
    }
    QScrollBar* Bar = View->verticalScrollBar();
    for (auto _ : State) {
        State.PauseTiming();
        Bar->setValue(Where == First ? Bar->maximum() / 3 : 0);
        View->viewport()->repaint();
        State.ResumeTiming();
        Bar->setValue(Where == First ? 0 : Where == Middle ? Bar->maximum() / 2 : Bar->maximum());
        View->viewport()->repaint();
    }
    State.SetLabel(Kind == 0 ? "one screen" : Kind == 1 ? "100 MB" : "former widget, 10 MB");
}
BENCHMARK(BM_Scroll)->ArgNames({"where", "log"})->ArgsProduct({{First, Middle, Last}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

// WriteLog's work with the view showing the end: append the line to the file
// and show it (Painted: and paint the view).
void BM_AppendAtEnd(benchmark::State& State)
{
    const int Kind = int(State.range(0));
    const bool Painted = State.range(1);
    TTestDir Dir;
    const QString File = Dir.File("Log.txt");
    std::unique_ptr<TLogView> View;
    QPlainTextEdit* Old = nullptr;
    if (Kind == 2) {
        Old = OldView();
    } else {
        QFile::copy(Kind == 0 ? ScreenLog() : BigLog(), File);
        View.reset(NewView(File));
    }
    qint64 N = 0;
    for (auto _ : State) {
        const QByteArray Line = LogLine(N++);
        if (Old) {
            OldAppend(Old, QString::fromLatin1(Line.chopped(2)));
            if (Painted) Old->viewport()->repaint();
        } else {
            AppendToFile(File, Line);
            View->Refresh();
            if (Painted) View->viewport()->repaint();
        }
    }
    State.SetLabel(Kind == 0 ? "one screen" : Kind == 1 ? "100 MB" : "former widget, 10 MB (no file write)");
}
BENCHMARK(BM_AppendAtEnd)->ArgNames({"log", "painted"})->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMicrosecond);

struct TWindow {
    TTestDir Dir;
    TScriptedPrompter P;
    std::unique_ptr<TMainForm> F;
    explicit TWindow(bool BigLogs, bool CopyLogs = true)
    {
        Dir.Write("PelkoVivozav.ini", "[System]\r\nKlient version=0.30\r\n");
        if (BigLogs && CopyLogs) {
            QFile::copy(BigLog(), Dir.File("Log.txt"));
            QFile::copy(BigSent(), Dir.File("SendteSMS.txt"));
        }
    }
    void Open()
    {
        F = std::make_unique<TMainForm>(Dir.Path(), P, DeadEndpoint());
        F->show();
        if (!QTest::qWaitForWindowExposed(F.get())) qFatal("window not shown");
        F->ApplicationEventsActivate();
    }
};

// The first look at the "Log" and "Afsendte beskeder" sheets after start.
void BM_FirstLookAtLogSheet(benchmark::State& State)
{
    TWindow W(State.range(0));
    for (auto _ : State) {
        State.PauseTiming();
        W.Open();
        State.ResumeTiming();
        Controls(W.F).Shell.PageControl1->setCurrentWidget(State.range(1) ? Controls(W.F).Shell.TabSheetSendteBeskeder : Controls(W.F).Shell.TabSheetLog);
        Controls(W.F).Shell.PageControl1->repaint();
        State.PauseTiming();
        W.F.reset();
        State.ResumeTiming();
    }
    State.SetLabel(State.range(0) ? "100 MB Log.txt, 20 MB SendteSMS.txt" : "empty logs");
}
BENCHMARK(BM_FirstLookAtLogSheet)->ArgNames({"big", "sent"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

// Clearing the activity log from its view, answered Yes: the file is
// emptied and the view follows.
void BM_ClearLog(benchmark::State& State)
{
    const bool Big = State.range(0);
    TWindow W(false);
    W.Open();
    Controls(W.F).Shell.PageControl1->setCurrentWidget(Controls(W.F).Shell.TabSheetLog);
    const QString Master = Big ? BigLog() : ScreenLog();
    for (auto _ : State) {
        State.PauseTiming();
        QFile::remove(W.Dir.File("Log.txt"));
        // A second name for the same bytes: the clearing replaces the name,
        // and the master stays as it is.
        if (!QFile::link(Master, W.Dir.File("Log.txt")) && !QFile::copy(Master, W.Dir.File("Log.txt")))
            State.SkipWithError("cannot place the log");
        Controls(W.F).Log.MemoLogFil->Refresh();
        Controls(W.F).Log.MemoLogFil->viewport()->repaint();
        W.P.Answers = {true};
        State.ResumeTiming();
        W.F->Log().DblClick();
        Controls(W.F).Log.MemoLogFil->viewport()->repaint();
        State.PauseTiming();
        if (QFileInfo(W.Dir.File("Log.txt")).size() != 0 || !Controls(W.F).Log.MemoLogFil->VisibleLines().isEmpty())
            State.SkipWithError("not cleared");
        State.ResumeTiming();
    }
    State.SetLabel(Big ? "100 MB" : "one screen");
}
BENCHMARK(BM_ClearLog)->ArgNames({"big"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

QByteArray BalanceAnswer(qsizetype Size, char Fill)
{
    QByteArray A = "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope><soap:Body><GetBalanceResponse>"
                   "<GetBalanceResult>123.45</GetBalanceResult>";
    A += QByteArray(Size - A.size() - 60, Fill);
    A += "</GetBalanceResponse></soap:Body></soap:Envelope>";
    return A;
}

// An answer of the balance request handled by the window, the debug log
// sheet in front: 1 MiB in one line, 4 MiB of line breaks (the transport's
// cap), and the former widget taking the 1 MiB entry.
void BM_DebugLogAnswer(benchmark::State& State)
{
    const int Kind = int(State.range(0));
    const QByteArray Raw = BalanceAnswer(Kind == 1 ? 4 << 20 : 1 << 20, Kind == 1 ? '\n' : 'x');
    TWindow W(false);
    W.Open();
    if (!AnswerLogon(W.F->Account())) qFatal("the window did not log on");
    Controls(W.F).Shell.PageControl1->setCurrentWidget(Controls(W.F).Shell.TabSheet1);
    QPlainTextEdit Old;
    if (Kind == 2) {
        Old.setReadOnly(true);
        Old.setLineWrapMode(QPlainTextEdit::NoWrap);
        Old.resize(521, 417);
        Old.show();
        if (!QTest::qWaitForWindowExposed(&Old)) qFatal("view not shown");
    }
    const double Before = RssMB();
    for (auto _ : State) {
        if (Kind == 2) {
            OldAppend(&Old, AnsiToQString("15-12-2026 10:00:00: Modtager: " + Raw));
            Old.viewport()->repaint();
            State.PauseTiming();
            Old.clear();
            State.ResumeTiming();
        } else {
            W.F->Account().RequestDone("123.45", Raw, rkBalance);
            Controls(W.F).DebugLog.MemoDebugLog->viewport()->repaint();
        }
        QCoreApplication::processEvents();
    }
    State.counters["rss_growth_MB"] = RssMB() - Before;
    State.SetLabel(Kind == 0 ? "1 MiB, one line" : Kind == 1 ? "4 MiB of line breaks" : "former widget, 1 MiB");
}
BENCHMARK(BM_DebugLogAnswer)->ArgNames({"answer"})->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A month of balance refreshes every minute through the window: 90,000
// requests and answers in the debug log. Memory stays at the budget.
void BM_DebugLogMonth(benchmark::State& State)
{
    TWindow W(false);
    W.Open();
    const QByteArray Answer = BalanceAnswer(300, ' ');
    const double Before = RssMB();
    for (auto _ : State) {
        for (int N = 0; N < 90000; ++N) {
            W.F->DebugLog().Add("<GetBalance><cellphone>12345678</cellphone><password>x</password></GetBalance>", true);
            W.F->DebugLog().Add(Answer, false);
            // The event loop runs between refreshes.
            if (N % 100 == 0) QCoreApplication::processEvents();
        }
    }
    malloc_trim(0);
    State.counters["rss_growth_after_trim_MB"] = RssMB() - Before;
    State.counters["held_MB"] = double(static_cast<TDebugLogStore*>(Controls(W.F).DebugLog.MemoDebugLog->Source())->Size()) / (1 << 20);
    State.counters["rss_growth_MB"] = RssMB() - Before;
}
BENCHMARK(BM_DebugLogMonth)->Iterations(1)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    Q_INIT_RESOURCE(pv);
    BigLog();
    BigSent();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
