/*
 * Checks that a log view shows what its source holds at that moment: where it opens, how it
 * scrolls, what it copies, and how it copes with odd bytes, huge lines and changes made behind its
 * back. Most tests build a small fixture that writes a file, hands it to the view as its source
 * and shows the widget; the debug log tests use an in-memory store instead. The source is then
 * changed directly, after which Refresh or a repaint lets the view catch up, and the visible rows
 * are compared with the expected text. The last test runs the same behaviour through the main
 * window.
 */
#include "support/MainWindow.h"
#include "logs/DebugLogStore.h"
#include "logs/LogFile.h"
#include "logs/LogView.h"
#include "support/DeadEndpoint.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDir.h"
#include <QClipboard>
#include <QScrollBar>
#include <QtTest>

namespace {
QByteArray NumberedLines(int Count, const char* LineEnd = "\r\n")
{
    QByteArray Out;
    for (int N = 0; N < Count; ++N) Out += "line " + QByteArray::number(N) + LineEnd;
    return Out;
}

// Writes through a handle of its own, as another writer would. The file is closed when F goes out
// of scope, so the bytes are on their way to the file before the caller refreshes the view.
void Append(const QString& FileName, const QByteArray& Bytes)
{
    QFile F(FileName);
    QVERIFY(F.open(QIODevice::Append));
    QCOMPARE(F.write(Bytes), Bytes.size());
}

// A log file shown in a view of about twelve rows.
struct TShown {
    TTestDir Dir;
    // Built from Dir, so it must stay declared after it. View comes last and is therefore
    // destroyed before the directory its file lies in.
    QString Name = Dir.File("Log.txt");
    TLogView View;
    // With Show false the source is set but the widget stays hidden, so that a test can change the
    // file before the first showing.
    explicit TShown(const QByteArray& Content, bool Show = true)
    {
        Dir.Write("Log.txt", Content);
        View.resize(300, 12 * View.fontMetrics().lineSpacing() + 30);
        View.SetSource(std::make_unique<TLogFile>(Name));
        if (Show) {
            View.show();
            QVERIFY(QTest::qWaitForWindowExposed(&View));
        }
    }
    QWidget* Port() { return View.viewport(); }
    // A point at half the height of a row, counted from 0 below a top margin of 2 pixels. With a
    // line spacing of 16, row 2 gives y = 2 + 32 + 8 = 42. Right gives a point near the right
    // edge, beyond the text of a short line, which stands for the end of that line.
    QPoint At(int Row, bool Right)
    {
        const int Height = View.fontMetrics().lineSpacing();
        return QPoint(Right ? Port()->width() - 2 : 0, 2 + Row * Height + Height / 2);
    }
    // The number in the top row, or -1 when that row is not a numbered line. An empty view gives
    // -1 as well, since value(0) then yields an empty string.
    int TopNumber()
    {
        const QString Top = View.VisibleLines().value(0);
        return Top.startsWith("line ") ? Top.mid(5).toInt() : -1;
    }
};

// A view over the in-memory log. The view owns the store; Store is a plain pointer kept so that
// tests can add entries, and it is good just as long as the view keeps this source.
struct TDebugShown {
    TLogView View;
    TDebugLogStore* Store;
    TDebugShown()
    {
        auto S = std::make_unique<TDebugLogStore>();
        // Taken before the move below, which leaves S empty.
        Store = S.get();
        View.resize(300, 200);
        View.SetSource(std::move(S));
        View.show();
    }
};
}

class TstLogView : public QObject {
    Q_OBJECT
private slots:
    // Resources in a static library are not registered by themselves. The macro has to be used
    // outside any namespace, which holds for this class.
    void initTestCase() { Q_INIT_RESOURCE(pv); }

    void OpensAtTheNewestLine()
    {
        TShown S(NumberedLines(10000), false);
        // Shown for the first time after more was written: the newest at once.
        Append(S.Name, "newest\r\n");
        S.View.show();
        QVERIFY(QTest::qWaitForWindowExposed(&S.View));
        QCOMPARE(S.View.VisibleLines().last(), QString("newest"));
        // Guards against a view that puts the newest line at the top with nothing above it.
        QVERIFY(S.View.VisibleLines().size() >= 10);
        QVERIFY(S.View.FollowsEnd());
        QCOMPARE(S.View.verticalScrollBar()->value(), S.View.verticalScrollBar()->maximum());
    }

    void AppendsShowAndTheEndIsFollowedWhileShown()
    {
        TShown S(NumberedLines(1000));
        Append(S.Name, "new 1\r\n");
        S.View.Refresh();
        QCOMPARE(S.View.VisibleLines().last(), QString("new 1"));

        // Scrolled back to read: an append leaves the view where it is.
        QTest::keyClick(&S.View, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(S.TopNumber(), 0);
        Append(S.Name, "new 2\r\n");
        S.View.Refresh();
        QCOMPARE(S.TopNumber(), 0);
        QVERIFY(!S.View.FollowsEnd());

        // Back at the end, it follows again.
        QTest::keyClick(&S.View, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(S.View.VisibleLines().last(), QString("new 2"));
        Append(S.Name, "new 3\r\n");
        S.View.Refresh();
        QCOMPARE(S.View.VisibleLines().last(), QString("new 3"));
    }

    void ScrollsToEveryPart()
    {
        TShown S(NumberedLines(10000));
        QScrollBar* Bar = S.View.verticalScrollBar();
        Bar->setValue(0);
        QCOMPARE(S.TopNumber(), 0);
        QVERIFY(!S.View.FollowsEnd());

        Bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(S.TopNumber(), 1);
        QTest::keyClick(&S.View, Qt::Key_Down);
        QCOMPARE(S.TopNumber(), 2);
        QTest::keyClick(&S.View, Qt::Key_Up);
        QCOMPARE(S.TopNumber(), 1);
        const int Rows = S.View.VisibleLines().size();
        Bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QVERIFY2(S.TopNumber() >= Rows - 3 && S.TopNumber() <= Rows, qPrintable(QString::number(S.TopNumber())));
        QCOMPARE(Bar->value(), int(S.View.TopLine()));

        // Dragged to the middle: a whole line at the top, from the middle.
        Bar->setValue(Bar->maximum() / 2);
        QVERIFY2(S.TopNumber() > 4000 && S.TopNumber() < 6000, qPrintable(QString::number(S.TopNumber())));
        // The two bytes before the top line must be a line end, which proves that a value in the
        // middle of a line was moved to a line start.
        QCOMPARE(S.Dir.Read("Log.txt").mid(S.View.TopLine() - 2, 7), QByteArray("\r\nline "));

        Bar->setValue(Bar->maximum());
        QCOMPARE(S.View.VisibleLines().last(), QString("line 9999"));
        QVERIFY(S.View.FollowsEnd());
        QTest::keyClick(&S.View, Qt::Key_Down); // nothing below the last line
        QCOMPARE(S.View.VisibleLines().last(), QString("line 9999"));
    }

    void LongLinesScrollSideways()
    {
        TShown S("short\r\n" + QByteArray(1000, 'y') + "z\r\n");
        QScrollBar* Bar = S.View.horizontalScrollBar();
        QVERIFY(Bar->maximum() > 900);
        Bar->setValue(Bar->maximum());
        QVERIFY(S.View.VisibleLines().last().endsWith("yz"));
        // The row of "short" still counts, but its five characters lie left of the scrolled
        // position, so nothing of it is left.
        QCOMPARE(S.View.VisibleLines().first(), QString());
        Append(S.Name, "next\r\n");
        S.View.Refresh(); // following the end brings the starts of the lines back
        QCOMPARE(Bar->value(), 0);
    }

    // Whatever ends the lines in the file, copied text has CR LF. ThreeLines stops at the end of
    // the third line, without its line end; All has a final line end just where the file has one.
    void CopyGivesTheTextWithCrLf_data()
    {
        QTest::addColumn<QByteArray>("Content");
        QTest::addColumn<QString>("ThreeLines");
        QTest::addColumn<QString>("All");
        QTest::newRow("CR LF") << QByteArray("l0\r\nl1\r\nl2\r\nl3\r\n") << "l0\r\nl1\r\nl2" << "l0\r\nl1\r\nl2\r\nl3\r\n";
        QTest::newRow("LF only") << QByteArray("l0\nl1\nl2\nl3") << "l0\r\nl1\r\nl2" << "l0\r\nl1\r\nl2\r\nl3";
        QTest::newRow("CR only") << QByteArray("l0\rl1\rl2\r") << "l0\r\nl1\r\nl2" << "l0\r\nl1\r\nl2\r\n";
        QTest::newRow("code page 1252") << QByteArray("\x80 \xE6\r\n\x85\r\n\x9F\xFF\r\n")
                                        << QString::fromUtf8("€ æ\r\n…\r\nŸÿ") << QString::fromUtf8("€ æ\r\n…\r\nŸÿ\r\n");
    }
    void CopyGivesTheTextWithCrLf()
    {
        QFETCH(QByteArray, Content);
        QFETCH(QString, ThreeLines);
        QFETCH(QString, All);
        TShown S(Content);
        QClipboard* Clip = QGuiApplication::clipboard();

        // Dragged from the start of the first line to the end of the third.
        QTest::mousePress(S.Port(), Qt::LeftButton, {}, S.At(0, false));
        // The drag passes over the second row first, so the selection has to grow while the button
        // is down.
        QTest::mouseMove(S.Port(), S.At(1, true));
        QTest::mouseMove(S.Port(), S.At(2, true));
        QTest::mouseRelease(S.Port(), Qt::LeftButton, {}, S.At(2, true));
        QCOMPARE(S.View.SelectedText(), ThreeLines);
        QTest::keyClick(&S.View, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(Clip->text(), ThreeLines);

        // Shift extends a selection made by a click.
        QTest::mouseClick(S.Port(), Qt::LeftButton, {}, S.At(0, false));
        // The plain click before this sets the fixed end of the selection; the shifted one moves
        // the other end.
        QTest::mouseClick(S.Port(), Qt::LeftButton, Qt::ShiftModifier, S.At(2, true));
        QCOMPARE(S.View.SelectedText(), ThreeLines);

        QTest::keyClick(&S.View, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&S.View, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(Clip->text(), All);
    }

    void BadInputShowsWhatTheFileHolds_data()
    {
        QTest::addColumn<QByteArray>("Content");
        QTest::addColumn<QStringList>("Shown");
        QByteArray High;
        for (int B = 0x80; B <= 0x9F; ++B) High += char(B);
        // The length is given because a C string would stop at the NUL and leave just "a".
        QTest::newRow("NUL") << QByteArray("a\0b\r\nc\r\n", 8) << QStringList{QString("a") + QChar(0) + "b", "c"};
        QTest::newRow("CR only") << QByteArray("a\rb\r") << QStringList{"a", "b"};
        QTest::newRow("LF only") << QByteArray("a\nb\n") << QStringList{"a", "b"};
        QTest::newRow("no final line end") << QByteArray("a\r\nb") << QStringList{"a", "b"};
        // The expected text comes from AnsiToQString, so this row checks that the view decodes
        // these bytes as that function does.
        QTest::newRow("0x80-0x9F") << High << QStringList{AnsiToQString(High)};
        // The escape sequence and the tab come through as plain characters and are not acted on.
        QTest::newRow("control characters") << QByteArray("\x01\x1b[1m\x7f\t.") << QStringList{"\x01\x1b[1m\x7f\t."};
        // No lines at all, as opposed to one empty line. Likewise a final line end in the rows
        // above adds no empty row.
        QTest::newRow("empty") << QByteArray() << QStringList{};
    }
    void BadInputShowsWhatTheFileHolds()
    {
        QFETCH(QByteArray, Content);
        QFETCH(QStringList, Shown);
        TShown S(Content);
        // Renders the widget into a pixmap, so the painting code has to get through the odd bytes
        // as well.
        S.View.grab(); // painted
        QCOMPARE(S.View.VisibleLines(), Shown);
        // PlainText joins lines with a bare LF, unlike copied text.
        QCOMPARE(S.View.PlainText(), Shown.join('\n'));
    }

    void SingleLineOf50MB()
    {
        TTestDir Dir;
        {
            // The inner block closes the file, so all of it is written before the view opens it.
            QFile Out(Dir.File("Log.txt"));
            QVERIFY(Out.open(QIODevice::WriteOnly));
            Out.write("start");
            const QByteArray Chunk(1024 * 1024, 'x');
            for (int N = 0; N < 50; ++N) Out.write(Chunk);
            Out.write("end");
        }
        TLogView View;
        View.resize(300, 200);
        View.SetSource(std::make_unique<TLogFile>(Dir.File("Log.txt")));
        View.show();
        View.grab();
        QVERIFY(View.VisibleLines().first().startsWith("startxxx"));
        QScrollBar* Bar = View.horizontalScrollBar();
        // The line has 52428808 characters, and the bar must reach nearly all of them.
        QVERIFY(Bar->maximum() > 50 * 1024 * 1024 - 1000);
        Bar->setValue(Bar->maximum());
        View.grab();
        QVERIFY(View.VisibleLines().first().endsWith("xxxend"));
        // A row gives the stretch around the visible part, not the 50 MB of the line.
        QVERIFY(View.VisibleLines().first().size() < 1000);
    }

    void FileChangedWhileShown_data()
    {
        QTest::addColumn<QString>("How");
        QTest::addColumn<QStringList>("Shown");
        QTest::newRow("cut back") << "truncate" << QStringList{"line 0", "line 1"};
        QTest::newRow("replaced") << "replace" << QStringList{"other 1", "other 2"};
        QTest::newRow("rewritten shorter") << "rewrite" << QStringList{"new"};
        QTest::newRow("removed") << "remove" << QStringList{};
    }
    void FileChangedWhileShown()
    {
        // Another program changes the file: the next painting shows what the
        // file holds then, and never the bytes that were there before.
        QFETCH(QString, How);
        QFETCH(QStringList, Shown);
        TShown S(NumberedLines(50));
        // All four new contents are shorter than 100 bytes, so this selection would reach past
        // their end. It has to be dropped, which is checked below.
        S.View.Select(0, 100);
        if (How == "truncate") QVERIFY(QFile(S.Name).resize(16));
        if (How == "replace") {
            S.Dir.Write("Other.txt", "other 1\r\nother 2\r\n");
            // QFile::rename does not overwrite, so the old file has to go first.
            QVERIFY(QFile::remove(S.Name));
            QVERIFY(QFile::rename(S.Dir.File("Other.txt"), S.Name));
        }
        if (How == "rewrite") S.Dir.Write("Log.txt", "new\r\n");
        if (How == "remove") QVERIFY(QFile::remove(S.Name));
        // Paints at once, without Refresh: the painting itself has to notice the change.
        S.Port()->repaint();
        QCOMPARE(S.View.VisibleLines(), Shown);
        QVERIFY(!S.View.HasSelection());
        QCOMPARE(S.View.PlainText(), Shown.join('\n'));
    }

    void ClearedViewShowsOnlyWhatComesLater()
    {
        TShown S(NumberedLines(100));
        // Clears the view and leaves the file as it is; the 100 old lines are still in it when the
        // next one is appended.
        S.View.Clear();
        QCOMPARE(S.View.VisibleLines(), QStringList());
        // The file could not be emptied: the old lines stay out of sight.
        Append(S.Name, "later\r\n");
        S.View.Refresh();
        QCOMPARE(S.View.VisibleLines(), QStringList{"later"});
        // Scrolling to the very start must not bring the old lines back either.
        QTest::keyClick(&S.View, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(S.View.VisibleLines(), QStringList{"later"});
    }

    void DebugLogTakesAnyAnswer_data()
    {
        QTest::addColumn<QByteArray>("Answer");
        QTest::addColumn<QString>("LastShown");
        // Replacing doubles the size to 8 MiB, and the cut brings it back to 4 MiB: 2097152 whole
        // CR LF pairs, none split.
        QTest::newRow("4 MiB of CR LF") << QByteArray(4 * 1024 * 1024, '\n').replace("\n", "\r\n").left(4 * 1024 * 1024)
                                        << QString();
        QTest::newRow("4 MiB of LF") << QByteArray(4 * 1024 * 1024, '\n') << QString();
        QTest::newRow("4 MiB of CR") << QByteArray(4 * 1024 * 1024, '\r') << QString();
        // The three letters of "end" are taken off the run of x, so the answer is again exactly 4
        // MiB.
        QTest::newRow("4 MiB in one line") << QByteArray(4 * 1024 * 1024 - 3, 'x') + "end" << QString("Modtager: xxx");
    }
    void DebugLogTakesAnyAnswer()
    {
        QFETCH(QByteArray, Answer);
        QFETCH(QString, LastShown);
        TDebugShown D;
        D.Store->Add("15-12-2026 10:00:00: Sender: <GetBalance/>");
        D.Store->Add("15-12-2026 10:00:01: Modtager: " + Answer);
        D.View.Refresh();
        D.View.grab();
        QVERIFY(D.View.FollowsEnd());
        // For the answers made of line ends the prefix is empty, which any last row meets. The one
        // long line must be shown from its start, not from its end.
        QVERIFY(D.View.VisibleLines().last().startsWith(LastShown.isEmpty() ? QString() : "15-12-2026 10:00:01: " + LastShown));
        D.Store->Add("15-12-2026 10:01:00: Sender: <GetBalance/>");
        D.View.Refresh();
        QCOMPARE(D.View.VisibleLines().last(), QString("15-12-2026 10:01:00: Sender: <GetBalance/>"));
        // The first entry is still there to scroll to.
        QTest::keyClick(&D.View, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(D.View.VisibleLines().first(), QString("15-12-2026 10:00:00: Sender: <GetBalance/>"));
        // The big answer is held within the store's limit, and still the first entry was not
        // pushed out.
        QVERIFY(D.Store->Size() <= TDebugLogStore::DefaultBudget);
    }

    void WindowOpensTheLogsAtTheirNewestLines()
    {
        // Years of history in both logs: the first look at either sheet
        // shows the newest lines.
        TTestDir Dir;
        Dir.Write("Log.txt", NumberedLines(20000));
        QByteArray Sent;
        for (int N = 0; N < 2000; ++N)
            Sent += "14-12-2011 09:05:03 \r\nFra nummer: 12345678\r\nSendt til: 87654321\r\nHej " + QByteArray::number(N)
                + "\r\n----------\r\n";
        Dir.Write("SendteSMS.txt", Sent);
        TScriptedPrompter P;
        // The fixed clock makes the time in the "Program start" line known in advance.
        TMainForm F(Dir.Path(), P, DeadEndpoint(), [] { return QDateTime(QDate(2026, 12, 15), QTime(10, 0, 0)); });
        F.show();
        F.ApplicationEventsActivate();
        Controls(F).Shell.PageControl1->setCurrentWidget(Controls(F).Shell.TabSheetLog);
        QCOMPARE(Controls(F).Log.MemoLogFil->VisibleLines().last(), QString("15-12-2026 10:00:00: Program start"));
        QCOMPARE(Controls(F).Log.MemoLogFil->VisibleLines().first(), QString("line %1").arg(20001 - Controls(F).Log.MemoLogFil->VisibleLines().size()));
        Controls(F).Shell.PageControl1->setCurrentWidget(Controls(F).Shell.TabSheetSendteBeskeder);
        const QStringList Shown = Controls(F).SentLog.MemoLogFil->VisibleLines();
        // The file ends in a line end after the dashes, so the dashes are the last row and the
        // text of the last message stands right above them.
        QCOMPARE(Shown.mid(Shown.size() - 2), (QStringList{"Hej 1999", "----------"}));
    }
};

// Supplies main with an application object, which widgets need. The moc file is included below
// because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TstLogView)
#include "tst_LogView.moc"
