#include "logs/LogFile.h"
#include "logs/LogLines.h"
#include "support/TestDir.h"
#include <QtTest>

namespace {
using TLines = QList<QByteArray>;

// Every line, first to last.
TLines Forward(TLogLines& L)
{
    TLines Out;
    for (qint64 Line = L.IsEmpty() ? -1 : L.Begin(); Line >= 0; Line = L.NextLine(Line))
        Out << L.Bytes(Line, L.TextEnd(Line));
    return Out;
}

// Every line, found from the end backwards, put back in order.
TLines Backward(TLogLines& L)
{
    TLines Out;
    for (qint64 Line = L.LastLine(); Line >= 0; Line = L.PreviousLine(Line))
        Out.prepend(L.Bytes(Line, L.TextEnd(Line)));
    return Out;
}

// Truncates or extends a file in place, as another program may.
void Resize(const QString& FileName, qint64 Size)
{
    QFile F(FileName);
    QVERIFY(F.resize(Size));
}

void Append(const QString& FileName, const QByteArray& Bytes)
{
    QFile F(FileName);
    QVERIFY(F.open(QIODevice::Append));
    QCOMPARE(F.write(Bytes), Bytes.size());
}

// A log file and its lines, as a view holds them.
struct TFixture {
    TTestDir Dir;
    QString Name = Dir.File("Log.txt");
    TLogFile File{Name};
    TLogLines Lines{File};
    explicit TFixture(const QByteArray& Content)
    {
        Dir.Write("Log.txt", Content);
        Lines.Sync();
    }
};
}

class TstLogLines : public QObject {
    Q_OBJECT
private slots:
    void LinesOfAnyFile_data()
    {
        QTest::addColumn<QByteArray>("Content");
        QTest::addColumn<TLines>("Lines");
        QTest::newRow("empty") << QByteArray() << TLines{};
        QTest::newRow("CR LF") << QByteArray("a\r\nbb\r\n") << TLines{"a", "bb"};
        QTest::newRow("LF only") << QByteArray("a\nbb\n") << TLines{"a", "bb"};
        QTest::newRow("CR only") << QByteArray("a\rbb\r") << TLines{"a", "bb"};
        QTest::newRow("mixed") << QByteArray("a\r\nb\nc\r\xE6\r\n") << TLines{"a", "b", "c", "\xE6"};
        QTest::newRow("last line without end") << QByteArray("a\r\nlast") << TLines{"a", "last"};
        QTest::newRow("one line end") << QByteArray("\r\n") << TLines{""};
        QTest::newRow("empty lines") << QByteArray("\r\n\n\r\r\n") << TLines{"", "", "", ""};
        QTest::newRow("LF then CR") << QByteArray("a\n\rb") << TLines{"a", "", "b"};
        QTest::newRow("NUL inside") << QByteArray("a\0b\r\n\0\r\nc", 9) << TLines{QByteArray("a\0b", 3), QByteArray(1, '\0'), "c"};
        QByteArray High;
        for (int B = 0x80; B <= 0x9F; ++B) High += char(B);
        QTest::newRow("0x80-0x9F") << High + "\r\n" + High << TLines{High, High};
        // A CR LF split over the edge of a block of the reader.
        const QByteArray Long(TLogLines::BlockSize - 1, 'x');
        QTest::newRow("CR LF across blocks") << Long + "\r\ny\r\n" << TLines{Long, "y"};
        QTest::newRow("CR at block end, LF alone after")
            << Long + "\r" + "\n\n" << TLines{Long, ""};
        QTest::newRow("long lines") << QByteArray(200000, 'a') + "\n" + QByteArray(70000, 'b') + "\r\n"
                                    << TLines{QByteArray(200000, 'a'), QByteArray(70000, 'b')};
    }
    void LinesOfAnyFile()
    {
        QFETCH(QByteArray, Content);
        QFETCH(TLines, Lines);
        TFixture F(Content);
        QCOMPARE(F.Lines.End(), Content.size());
        QCOMPARE(Forward(F.Lines), Lines);
        QCOMPARE(Backward(F.Lines), Lines);
        // Every byte, the line ends too, belongs to the line it is in.
        qint64 Start = 0;
        for (qint64 Line = F.Lines.IsEmpty() ? -1 : 0; Line >= 0; Line = F.Lines.NextLine(Line)) {
            const qint64 Next = F.Lines.NextLine(Line);
            for (qint64 P = Line; P < (Next < 0 ? Content.size() : Next); P += std::max<qint64>(1, (Next - Line) / 7))
                QCOMPARE(F.Lines.LineStart(P), Line);
            Start = Line;
        }
        QCOMPARE(F.Lines.LineStart(Content.size()), Start);
    }

    void TextHasCrLfLineEnds_data()
    {
        QTest::addColumn<QByteArray>("Content");
        QTest::addColumn<int>("From");
        QTest::addColumn<int>("To");
        QTest::addColumn<QString>("Text");
        QTest::newRow("whole, CR LF") << QByteArray("a\r\nb\r\n") << 0 << 6 << "a\r\nb\r\n";
        QTest::newRow("whole, LF and CR") << QByteArray("a\nb\rc") << 0 << 5 << "a\r\nb\r\nc";
        QTest::newRow("inside a line") << QByteArray("abc\r\ndef") << 1 << 2 << "b";
        QTest::newRow("over one line end") << QByteArray("abc\r\ndef") << 2 << 6 << "c\r\nd";
        QTest::newRow("up to a CR of a CR LF") << QByteArray("abc\r\ndef") << 0 << 4 << "abc\r\n";
        QTest::newRow("code page 1252") << QByteArray("\x80\x85\xE6\xF8\xE5") << 0 << 5 << QString::fromUtf8("€…æøå");
        QTest::newRow("NUL stays") << QByteArray("a\0b", 3) << 0 << 3 << QString("a") + QChar(0) + "b";
    }
    void TextHasCrLfLineEnds()
    {
        QFETCH(QByteArray, Content);
        QFETCH(int, From);
        QFETCH(int, To);
        QFETCH(QString, Text);
        TFixture F(Content);
        QCOMPARE(F.Lines.Text(From, To, "\r\n"), Text);
    }

    void PlainTextLeavesOutTheFinalLineEnd()
    {
        TFixture F("a\r\nb\r\n");
        QCOMPARE(F.Lines.Text(0, 6, "\n", true), QString("a\nb"));
        TFixture G("a\r\nb");
        QCOMPARE(G.Lines.Text(0, 4, "\n", true), QString("a\nb"));
        TFixture H("a\r\n\r\n");
        QCOMPARE(H.Lines.Text(0, 5, "\n", true), QString("a\n"));
    }

    void SingleLineOf50MB()
    {
        // One line of 50 MB between two short ones: it is found from either
        // side and scanned once, and its text can be read in part.
        TTestDir Dir;
        const qint64 Size = 50LL * 1024 * 1024;
        {
            QFile Out(Dir.File("Log.txt"));
            QVERIFY(Out.open(QIODevice::WriteOnly));
            Out.write("first\r\n");
            const QByteArray Chunk(1024 * 1024, 'x');
            for (qint64 Done = 0; Done < Size; Done += Chunk.size()) Out.write(Chunk);
            Out.write("\r\nlast");
        }
        TLogFile File(Dir.File("Log.txt"));
        TLogLines L(File);
        L.Sync();
        const qint64 Last = L.LastLine();
        QCOMPARE(L.Bytes(Last, L.TextEnd(Last)), QByteArray("last"));
        const qint64 Long = L.PreviousLine(Last);
        QCOMPARE(Long, 7);
        QCOMPARE(L.TextEnd(Long), 7 + Size);
        QCOMPARE(L.LineStart(7 + Size / 2), 7);
        QCOMPARE(L.PreviousLine(Long), 0);
        QCOMPARE(L.NextLine(Long), Last);
        QCOMPARE(L.Bytes(7 + Size - 3, 7 + Size + 2), QByteArray("xxx\r\n"));
    }

    void AppendShowsAndKeepsWhatWasRead()
    {
        TFixture F("a\r\nb");
        QCOMPARE(Forward(F.Lines), (TLines{"a", "b"}));
        Append(F.Name, "c\r\nd\r");
        QCOMPARE(F.Lines.Sync(), TLogSource::Grown);
        QCOMPARE(Forward(F.Lines), (TLines{"a", "bc", "d"}));
        // A CR at the old end and an LF after it make one line end.
        Append(F.Name, "\ne\r\n");
        QCOMPARE(F.Lines.Sync(), TLogSource::Grown);
        QCOMPARE(Forward(F.Lines), (TLines{"a", "bc", "d", "e"}));
        QCOMPARE(Backward(F.Lines), (TLines{"a", "bc", "d", "e"}));
        QCOMPARE(F.Lines.Sync(), TLogSource::Unchanged);
    }

    void FileChangedByAnotherProgram_data()
    {
        QTest::addColumn<QString>("How");
        QTest::addColumn<TLines>("Lines");
        QTest::newRow("cut back in place") << "truncate" << TLines{"old 1"};
        QTest::newRow("rewritten in place, longer") << "rewrite" << TLines{"new 1", "new 2", "new 3", "new 4"};
        QTest::newRow("replaced by another file") << "replace" << TLines{"other"};
        QTest::newRow("removed") << "remove" << TLines{};
        QTest::newRow("a folder in its place") << "folder" << TLines{};
    }
    void FileChangedByAnotherProgram()
    {
        QFETCH(QString, How);
        QFETCH(TLines, Lines);
        TFixture F("old 1\r\nold 2\r\nold 3\r\n");
        QCOMPARE(Forward(F.Lines).size(), 3); // the blocks hold the old bytes now
        if (How == "truncate") Resize(F.Name, 7);
        if (How == "rewrite") F.Dir.Write("Log.txt", "new 1\r\nnew 2\r\nnew 3\r\nnew 4\r\n");
        if (How == "replace") {
            F.Dir.Write("Other.txt", "other\r\n");
            QVERIFY(::rename(qPrintable(F.Dir.File("Other.txt")), qPrintable(F.Name)) == 0);
        }
        if (How == "remove" || How == "folder") QVERIFY(QFile::remove(F.Name));
        if (How == "folder") QVERIFY(QDir(F.Dir.Path()).mkdir("Log.txt"));
        QCOMPARE(F.Lines.Sync(), TLogSource::Changed);
        QCOMPARE(Forward(F.Lines), Lines);
        QCOMPARE(Backward(F.Lines), Lines);
        // And back: a new file where the old one was shows whole.
        if (How == "remove") {
            F.Dir.Write("Log.txt", "again\r\n");
            QCOMPARE(F.Lines.Sync(), TLogSource::Changed);
            QCOMPARE(Forward(F.Lines), TLines{"again"});
        }
    }

    void CutBackBeforeTheReaderLooks()
    {
        // Cut back after the last look and before the bytes are read: what
        // is gone is not read, and nothing past the new end shows.
        TFixture F(QByteArray(100000, 'a') + "\r\n" + QByteArray(100000, 'b') + "\r\n");
        Resize(F.Name, 50);
        QCOMPARE(Forward(F.Lines), TLines{QByteArray(50, 'a')});
        QVERIFY(F.Lines.End() <= 50);
        QCOMPARE(F.Lines.Bytes(0, 300000), QByteArray(50, 'a'));
    }

    void HiddenPartStaysHiddenUntilTheFileIsEmptied()
    {
        // A cleared view hides what its file holds; when the file could not
        // be emptied, later lines show and the old ones stay hidden.
        TFixture F("old\r\n");
        F.File.HideAll();
        F.Lines.Sync();
        QCOMPARE(Forward(F.Lines), TLines{});
        Append(F.Name, "new\r\n");
        F.Lines.Sync();
        QCOMPARE(Forward(F.Lines), TLines{"new"});
        // Emptied in place, then written again: all of it shows.
        Resize(F.Name, 0);
        F.Lines.Sync();
        Append(F.Name, "fresh\r\n");
        F.Lines.Sync();
        QCOMPARE(Forward(F.Lines), TLines{"fresh"});
        // Emptied by a replacement: likewise.
        F.File.HideAll();
        F.Dir.Write("Empty.txt", "");
        QVERIFY(::rename(qPrintable(F.Dir.File("Empty.txt")), qPrintable(F.Name)) == 0);
        Append(F.Name, "after\r\n");
        QCOMPARE(F.Lines.Sync(), TLogSource::Changed);
        QCOMPARE(Forward(F.Lines), TLines{"after"});
    }
};

QTEST_GUILESS_MAIN(TstLogLines)
#include "tst_LogLines.moc"
