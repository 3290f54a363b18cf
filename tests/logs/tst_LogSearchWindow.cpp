#include "support/MainWindow.h"
#include "logs/LogFindBar.h"
#include "logs/LogSearch.h"
#include "logs/LogView.h"
#include "support/DeadEndpoint.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDir.h"
#include <QApplication>
#include <QScrollBar>
#include <QTabBar>
#include <QToolButton>
#include <QtTest>

namespace {
const QDateTime Now(QDate(2026, 12, 15), QTime(10, 0, 0));

QByteArray Cp(const char* Utf8) { return QStringToAnsi(QString::fromUtf8(Utf8)); }

// Numbered lines, with Special standing instead of the lines named in it.
QByteArray Lines(int Count, const QMap<int, QByteArray>& Special = {})
{
    QByteArray Out;
    for (int N = 0; N < Count; ++N) Out += Special.value(N, "line " + QByteArray::number(N)) + "\r\n";
    return Out;
}

// The whole window over the logs given, in front and active, so that the
// page's keys reach it as the user's do.
struct TWindow {
    TTestDir Dir;
    TScriptedPrompter P;
    std::unique_ptr<TMainForm> F;

    TWindow(const QByteArray& Log, const QByteArray& Sent = QByteArray())
    {
        Dir.Write("PelkoVivozav.ini", "[System]\r\nKlient version=0.30\r\n");
        Dir.Write("Log.txt", Log);
        Dir.Write("SendteSMS.txt", Sent);
        F = ShownWindow(Dir, P, DeadEndpoint(), Now);
        QApplication::setActiveWindow(F.get());
        if (!QTest::qWaitForWindowActive(F.get())) qFatal("window not active");
        F->ApplicationEventsActivate();
    }
    // Brings the page of View to the front, the view focused.
    void Show(QWidget* Sheet, TLogView* View)
    {
        Controls(F).Shell.PageControl1->setCurrentWidget(Sheet);
        View->setFocus();
        QCOMPARE(QApplication::focusWidget(), View);
    }
};

TLogFindBar* BarOf(QWidget* Sheet) { return Sheet->findChild<TLogFindBar*>(); }
QLineEdit* EditOf(QWidget* Sheet) { return Sheet->findChild<QLineEdit*>("EditSoeg"); }

// Lets the window work until the search is over: as many turns of the event
// loop as it takes, however long each takes.
bool Settle(TLogFindBar* Bar)
{
    for (int Turn = 0; Turn < 100000 && Bar->Searching(); ++Turn) QCoreApplication::processEvents();
    return !Bar->Searching();
}

void Type(QWidget* Sheet, const QString& Text)
{
    QLineEdit* Edit = EditOf(Sheet);
    Edit->selectAll();
    QTest::keyClicks(Edit, Text);
    QCOMPARE(Edit->text(), Text);
}

bool LineShown(TLogView* View, const QString& Line)
{
    // Only whole rows count, not one cut by the bottom edge.
    const int Whole = (View->viewport()->height() - 4) / View->fontMetrics().lineSpacing();
    return View->VisibleLines().mid(0, Whole).contains(Line);
}
} // namespace

class TstLogSearchWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Q_INIT_RESOURCE(pv); }

    // The activity log, as a user goes through it: from the newest lines
    // back, on, round past either end, and a miss.
    void FindsRepeatsGoesBackAndWraps()
    {
        TWindow W(Lines(300, {{50, "Kvittering nr 1"}, {150, "KVITTERING NR 2"}, {250, "kvittering Nr 3"}}));
        QWidget* Sheet = Controls(W.F).Shell.TabSheetLog;
        TLogView* View = Controls(W.F).Log.MemoLogFil;
        W.Show(Sheet, View);
        TLogFindBar* Bar = BarOf(Sheet);
        QVERIFY(!Bar->isVisible());
        const QRect ViewPlace = View->geometry();

        QTest::keyClick(View, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(Bar->isVisible());
        QCOMPARE(QApplication::focusWidget(), EditOf(Sheet));
        // The bar takes the bottom of the view's place, inside the page.
        QCOMPARE(View->geometry().top(), ViewPlace.top());
        QVERIFY(View->geometry().bottom() < Bar->geometry().top());
        QCOMPARE(Bar->geometry().bottom(), ViewPlace.bottom());
        QVERIFY(Bar->parentWidget()->rect().contains(Bar->geometry()));
        QVERIFY(!BarOf(Controls(W.F).Shell.TabSheetSendteBeskeder)->isVisible());

        // The log opens at its end: back to the newest hit first.
        Type(Sheet, "kvittering nr");
        QTest::keyClick(EditOf(Sheet), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(View->SelectedText(), QString("kvittering Nr"));
        QVERIFY(LineShown(View, "kvittering Nr 3"));
        QCOMPARE(Bar->Message(), QString());
        // On past the end: round to the first, and it says so.
        QTest::keyClick(EditOf(Sheet), Qt::Key_F3);
        QCOMPARE(View->SelectedText(), QString("Kvittering nr"));
        QVERIFY(LineShown(View, "Kvittering nr 1"));
        QCOMPARE(Bar->Message(), QString("Fortsat fra begyndelsen"));
        QTest::keyClick(EditOf(Sheet), Qt::Key_Return);
        QCOMPARE(View->SelectedText(), QString("KVITTERING NR"));
        QVERIFY(LineShown(View, "KVITTERING NR 2"));
        QCOMPARE(Bar->Message(), QString());
        QTest::keyClick(EditOf(Sheet), Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(View->SelectedText(), QString("Kvittering nr"));
        // Back past the start: round to the last.
        QTest::keyClick(EditOf(Sheet), Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(View->SelectedText(), QString("kvittering Nr"));
        QCOMPARE(Bar->Message(), QString("Fortsat fra slutningen"));
        // The keys work from the view as well, and the buttons do the same.
        View->setFocus();
        QTest::keyClick(View, Qt::Key_F3);
        QCOMPARE(View->SelectedText(), QString("Kvittering nr"));
        QTest::mouseClick(Sheet->findChild<QPushButton*>("BtnSoegNaeste"), Qt::LeftButton);
        QCOMPARE(View->SelectedText(), QString("KVITTERING NR"));
        QTest::mouseClick(Sheet->findChild<QPushButton*>("BtnSoegForrige"), Qt::LeftButton);
        QCOMPARE(View->SelectedText(), QString("Kvittering nr"));

        // A miss says so, and leaves the last hit where it is.
        QTest::keyClick(View, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), EditOf(Sheet));
        Type(Sheet, "kvitteringer");
        QTest::keyClick(EditOf(Sheet), Qt::Key_Return);
        QCOMPARE(Bar->Message(), QString("Ikke fundet"));
        QCOMPARE(View->SelectedText(), QString("Kvittering nr"));
        // Typing again: the old answer goes.
        QTest::keyClick(EditOf(Sheet), Qt::Key_Backspace);
        QCOMPARE(Bar->Message(), QString());
        Type(Sheet, "kvittering nr");

        // Escape closes the bar; the view gets its place and the focus back.
        QTest::keyClick(EditOf(Sheet), Qt::Key_Escape);
        QVERIFY(!Bar->isVisible());
        QCOMPARE(View->geometry(), ViewPlace);
        QCOMPARE(QApplication::focusWidget(), View);
        QCOMPARE(View->SelectedText(), QString("Kvittering nr"));
        // F3 with the bar closed goes on with the same text, from where
        // the selection is now.
        const qint64 Line120 = W.Dir.Read("Log.txt").indexOf("line 120");
        View->Select(Line120, Line120 + 8);
        QTest::keyClick(View, Qt::Key_F3);
        QCOMPARE(View->SelectedText(), QString("KVITTERING NR"));
        QCOMPARE(EditOf(Sheet)->text(), QString("kvittering nr"));
        QVERIFY(Bar->isVisible());
        QCOMPARE(QApplication::focusWidget(), View);
        QTest::keyClick(View, Qt::Key_Escape);
        QVERIFY(!Bar->isVisible());
    }

    // Ctrl+F takes a short selection as the text; from the tab bar too, and
    // only on the page in front. The close button closes.
    void OpensWithTheSelection()
    {
        TWindow W(Lines(20, {{5, "Saldo hentet"}}));
        QWidget* Sheet = Controls(W.F).Shell.TabSheetLog;
        TLogView* View = Controls(W.F).Log.MemoLogFil;
        W.Show(Sheet, View);
        const qint64 At = W.Dir.Read("Log.txt").indexOf("hentet");
        View->Select(At, At + 6);
        QTabBar* Tabs = Controls(W.F).Shell.PageControl1->tabBar();
        Tabs->setFocus();
        QTest::keyClick(Tabs, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(BarOf(Sheet)->isVisible());
        QCOMPARE(EditOf(Sheet)->text(), QString("hentet"));
        QCOMPARE(EditOf(Sheet)->selectedText(), QString("hentet"));
        for (QWidget* Other : {Controls(W.F).Shell.TabSheetSendteBeskeder, Controls(W.F).Shell.TabSheet1})
            QVERIFY(!BarOf(Other)->IsOpen());
        // A selection over more than one line is no text to look for.
        View->Select(0, At + 6);
        QTest::keyClick(EditOf(Sheet), Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(EditOf(Sheet)->text(), QString("hentet"));
        QTest::mouseClick(Sheet->findChild<QToolButton*>("BtnSoegLuk"), Qt::LeftButton);
        QVERIFY(!BarOf(Sheet)->isVisible());
    }

    void DanishLettersInEitherCase_data()
    {
        QTest::addColumn<QString>("Typed");
        QTest::addColumn<QString>("Found");
        QTest::newRow("æøå for ÆØÅ") << QString::fromUtf8("blåbærgrød") << QString::fromUtf8("BLÅBÆRGRØD");
        QTest::newRow("ÆØÅ for æøå") << QString::fromUtf8("HILSEN FRA ÆRØ") << QString::fromUtf8("hilsen fra Ærø");
        QTest::newRow("mixed") << QString::fromUtf8("ålborg") << QString::fromUtf8("Ålborg");
        QTest::newRow("ø alone") << QString::fromUtf8("ø") << QString::fromUtf8("Ø");
        // Case only: another spelling is another text.
        QTest::newRow("aa is not å") << QString("aalborg") << QString();
        QTest::newRow("o is not ø") << QString("ro") << QString();
    }
    // The sent messages, in Danish: the letters match in either case.
    void DanishLettersInEitherCase()
    {
        QFETCH(QString, Typed);
        QFETCH(QString, Found);
        QByteArray Sent;
        for (const char* Text : {"Husk BLÅBÆRGRØD til i aften", "Mange hilsen fra Ærø", "Vi ses i Ålborg på fredag",
                                 "Det er rø"})
            Sent += "14-12-2026 09:05:03 \r\nFra nummer: 12345678\r\nSendt til: 87654321\r\n" + Cp(Text)
                + "\r\n----------\r\n";
        TWindow W("", Sent);
        QWidget* Sheet = Controls(W.F).Shell.TabSheetSendteBeskeder;
        TLogView* View = Controls(W.F).SentLog.MemoLogFil;
        W.Show(Sheet, View);
        QTest::keyClick(View, Qt::Key_F, Qt::ControlModifier);
        Type(Sheet, Typed);
        QTest::keyClick(EditOf(Sheet), Qt::Key_Return);
        if (Found.isEmpty()) {
            QCOMPARE(BarOf(Sheet)->Message(), QString("Ikke fundet"));
            QVERIFY(!View->HasSelection());
        } else {
            QCOMPARE(View->SelectedText(), Found);
            QCOMPARE(BarOf(Sheet)->Message(), QString());
        }
    }

    // A hit that begins in one block the search reads and ends in the next.
    void FindsAcrossTheBlockBoundary()
    {
        const QByteArray Word = Cp("grænseværdi");
        QByteArray Log;
        while (Log.size() < TLogSearch::DefaultBlockSize - 200) Log += "fyld fyld fyld fyld\r\n";
        Log += QByteArray(TLogSearch::DefaultBlockSize - 4 - Log.size(), 'x');
        Log += Cp("GRÆNSEVÆRDI nået\r\n") + Lines(100);
        TWindow W(Log);
        QWidget* Sheet = Controls(W.F).Shell.TabSheetLog;
        TLogView* View = Controls(W.F).Log.MemoLogFil;
        W.Show(Sheet, View);
        QTest::keyClick(View, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(View, Qt::Key_F, Qt::ControlModifier);
        Type(Sheet, QString::fromUtf8("grænseværdi"));
        QTest::keyClick(EditOf(Sheet), Qt::Key_Return);
        QVERIFY(Settle(BarOf(Sheet)));
        QCOMPARE(View->SelectionStart(), TLogSearch::DefaultBlockSize - 4);
        QCOMPARE(View->SelectedText(), QString::fromUtf8("GRÆNSEVÆRDI"));
        // Its line is a long one: the view scrolled sideways to the hit.
        QVERIFY(View->horizontalScrollBar()->value() > 0);
        QVERIFY(View->VisibleLines().join('\n').contains(QString::fromUtf8("GRÆNSEVÆRDI nået")));
        // The next hit is at the start of a line: back to the line starts.
        Type(Sheet, "line 5");
        QTest::keyClick(EditOf(Sheet), Qt::Key_Return);
        QVERIFY(Settle(BarOf(Sheet)));
        QCOMPARE(View->SelectedText(), QString("line 5"));
        QCOMPARE(View->horizontalScrollBar()->value(), 0);
        QVERIFY(LineShown(View, "line 5"));
    }

    // A log far longer than one turn of the search: the window goes on
    // while it runs, typing or Escape drops it, and it ends with the hit.
    void WindowStaysUsableWhileSearching()
    {
        const int Count = int(3 * TLogFindBar::StepBudget / 40);
        QByteArray Log;
        Log.reserve(3 * TLogFindBar::StepBudget + 100);
        for (int N = 0; N < Count; ++N) Log += "15-12-2026 10:00:00: Henter saldo " + QByteArray::number(N % 10) + "\r\n";
        Log += Cp("15-12-2026 10:00:00: Nålestik\r\n");
        TWindow W(Log);
        QWidget* Sheet = Controls(W.F).Shell.TabSheetLog;
        TLogView* View = Controls(W.F).Log.MemoLogFil;
        TLogFindBar* Bar = BarOf(Sheet);
        W.Show(Sheet, View);
        QTest::keyClick(View, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(View, Qt::Key_F, Qt::ControlModifier);
        Type(Sheet, QString::fromUtf8("NÅLESTIK"));
        QTest::keyClick(EditOf(Sheet), Qt::Key_Return);
        QVERIFY(Bar->Searching());
        QCOMPARE(Bar->Message(), QString::fromUtf8("Søger ..."));

        // The view scrolls, other pages show, the field takes keys.
        QTest::keyClick(View, Qt::Key_Down);
        QCOMPARE(View->TopLine(), qint64(Log.indexOf("\r\n") + 2));
        Controls(W.F).Shell.PageControl1->setCurrentWidget(Controls(W.F).Shell.TabSheetSMS);
        Controls(W.F).Shell.PageControl1->setCurrentWidget(Sheet);
        QVERIFY(Bar->Searching());
        EditOf(Sheet)->setFocus();
        // Typing drops the search; so does Escape.
        QTest::keyClick(EditOf(Sheet), Qt::Key_K);
        QVERIFY(!Bar->Searching());
        QCOMPARE(Bar->Message(), QString());
        QTest::keyClick(EditOf(Sheet), Qt::Key_Backspace);
        QTest::keyClick(EditOf(Sheet), Qt::Key_Return);
        QVERIFY(Bar->Searching());
        QTest::keyClick(EditOf(Sheet), Qt::Key_Escape);
        QVERIFY(!Bar->Searching());
        QVERIFY(!Bar->isVisible());
        QVERIFY(!View->HasSelection());
        for (int Turn = 0; Turn < 10; ++Turn) QCoreApplication::processEvents();
        QVERIFY(!View->HasSelection());

        // Left to run, it ends at the hit and shows it.
        QTest::keyClick(View, Qt::Key_F3);
        QVERIFY(Bar->Searching());
        QVERIFY(Settle(Bar));
        QCOMPARE(View->SelectedText(), QString::fromUtf8("Nålestik"));
        QVERIFY(LineShown(View, QString::fromUtf8("15-12-2026 10:00:00: Nålestik")));
        QCOMPARE(Bar->Message(), QString());
    }

    // The log is replaced while the search runs (cleared, or put back from
    // a copy): the search starts over on what the file holds now.
    void LogReplacedWhileSearching()
    {
        QByteArray Log(3 * TLogFindBar::StepBudget, 'x');
        Log += "\r\nSaldo\r\n";
        TWindow W(Log);
        QWidget* Sheet = Controls(W.F).Shell.TabSheetLog;
        TLogView* View = Controls(W.F).Log.MemoLogFil;
        TLogFindBar* Bar = BarOf(Sheet);
        W.Show(Sheet, View);
        QTest::keyClick(View, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(View, Qt::Key_F, Qt::ControlModifier);
        Type(Sheet, "saldo");
        QTest::keyClick(EditOf(Sheet), Qt::Key_Return);
        QVERIFY(Bar->Searching());
        W.Dir.Write("Other.txt", "line 0\r\nSALDO hentet\r\nline 2\r\n");
        QVERIFY(QFile::remove(W.Dir.File("Log.txt")));
        QVERIFY(QFile::rename(W.Dir.File("Other.txt"), W.Dir.File("Log.txt")));
        View->Refresh();
        QVERIFY(Settle(Bar));
        QCOMPARE(View->SelectedText(), QString("SALDO"));
        QCOMPARE(View->SelectionStart(), qint64(8));
    }

    // The debug log, kept in memory: found in the traffic as on the other
    // pages, while the traffic goes on.
    void DebugLogPage()
    {
        TWindow W("");
        for (int N = 0; N < 20; ++N) {
            W.F->DebugLog().Add("<GetBalance><cellphone>XXXXXXXX</cellphone></GetBalance>", true);
            W.F->DebugLog().Add("<GetBalanceResponse><GetBalanceResult>" + QByteArray::number(100 - N)
                                    + ".00</GetBalanceResult></GetBalanceResponse>",
                                false);
        }
        QWidget* Sheet = Controls(W.F).Shell.TabSheet1;
        TLogView* View = Controls(W.F).DebugLog.MemoDebugLog;
        W.Show(Sheet, View);
        QTest::keyClick(View, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(BarOf(Sheet)->isVisible());
        Type(Sheet, "getbalanceresult>8");
        QTest::keyClick(EditOf(Sheet), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(View->SelectedText(), QString("GetBalanceResult>8"));
        QVERIFY(View->VisibleLines().join('\n').contains("<GetBalanceResult>81.00"));
        QTest::keyClick(EditOf(Sheet), Qt::Key_F3, Qt::ShiftModifier);
        QVERIFY(View->VisibleLines().join('\n').contains("<GetBalanceResult>82.00"));
        W.F->DebugLog().Add("<GetBalanceResponse><GetBalanceResult>8.50</GetBalanceResult></GetBalanceResponse>", false);
        QTest::keyClick(EditOf(Sheet), Qt::Key_F3);
        QTest::keyClick(EditOf(Sheet), Qt::Key_F3);
        QCOMPARE(View->SelectedText(), QString("GetBalanceResult>8"));
        QByteArray At(21, '\0');
        View->Source()->Read(View->SelectionStart(), At.data(), At.size());
        QCOMPARE(At, QByteArray("GetBalanceResult>8.50"));
        Type(Sheet, "cellphone>1");
        QTest::keyClick(EditOf(Sheet), Qt::Key_Return);
        QCOMPARE(BarOf(Sheet)->Message(), QString("Ikke fundet"));
    }
};

QTEST_MAIN(TstLogSearchWindow)
#include "tst_LogSearchWindow.moc"
