#include "logs/DebugLogStore.h"
#include "logs/LogFile.h"
#include "logs/LogSearch.h"
#include "platform/AnsiText.h"
#include "support/TestDir.h"
#include <QRandomGenerator>
#include <QtTest>
#include <algorithm>
#include <cstring>

namespace {
// Code page 1252 bytes written as Latin-1 text, as they stand in a log.
QByteArray Cp(const char* Utf8) { return QStringToAnsi(QString::fromUtf8(Utf8)); }

// A log held in memory that can grow, lose its oldest bytes or end sooner
// than it says between two steps of a search, and that remembers the
// largest read it was asked for.
class TBytes : public TLogSource {
public:
    explicit TBytes(QByteArray Bytes) : FBytes(std::move(Bytes)), FEnd(FBytes.size()) {}
    TChange Sync() override { return Unchanged; }
    qint64 Begin() const override { return FBegin; }
    qint64 End() const override { return FEnd; }
    qint64 Read(qint64 Pos, char* Buffer, qint64 Size) override
    {
        if (Pos < FBegin) qFatal("read %lld before the start %lld", Pos, FBegin);
        FLargestRead = std::max(FLargestRead, Size);
        Size = std::clamp<qint64>(std::min<qint64>(Size, FBytes.size() - Pos), 0, FEnd - Pos);
        std::memcpy(Buffer, FBytes.constData() + Pos, size_t(Size));
        return Size;
    }
    void HideAll() override { FBegin = FEnd; }

    void Append(const QByteArray& More)
    {
        FBytes += More;
        FEnd = FBytes.size();
    }
    void DropTo(qint64 Begin) { FBegin = Begin; }
    // The bytes end here now, though End still says otherwise.
    void CutTo(qint64 Size) { FBytes.truncate(Size); }
    qint64 LargestRead() const { return FLargestRead; }

private:
    QByteArray FBytes;
    qint64 FBegin = 0, FEnd;
    qint64 FLargestRead = 0;
};

// The plain way: every start compared letter by letter.
qsizetype NaiveIndex(const QByteArray& Data, const QByteArray& Text, qsizetype From)
{
    for (qsizetype I = From; I + Text.size() <= Data.size(); ++I) {
        bool Same = true;
        for (qsizetype K = 0; K < Text.size() && Same; ++K)
            Same = FoldCase(uchar(Data[I + K])) == FoldCase(uchar(Text[K]));
        if (Same) return I;
    }
    return -1;
}

struct THit {
    bool Found;
    qint64 From;
    bool Wrapped;
    bool operator==(const THit& O) const
    {
        return Found == O.Found && Wrapped == O.Wrapped && (!Found || From == O.From);
    }
};

char* toString(const THit& H)
{
    return QTest::toString(QString("found %1 at %2%3").arg(H.Found).arg(H.From).arg(H.Wrapped ? ", wrapped" : ""));
}

// Every start of Text in Data, found the plain way, and what each kind of
// search must answer from them.
struct TPlainStarts {
    QList<qsizetype> Starts;

    TPlainStarts(const QByteArray& Data, const QByteArray& Text)
    {
        for (qsizetype I = NaiveIndex(Data, Text, 0); I >= 0; I = NaiveIndex(Data, Text, I + 1)) Starts << I;
    }
    // The first start at From or after.
    qsizetype First(qsizetype From) const
    {
        const auto It = std::lower_bound(Starts.begin(), Starts.end(), From);
        return It == Starts.end() ? -1 : *It;
    }
    // The last start before Before.
    qsizetype Last(qsizetype Before) const
    {
        const auto It = std::lower_bound(Starts.begin(), Starts.end(), Before);
        return It == Starts.begin() ? -1 : *(It - 1);
    }
    // Forward: the first start at From or after, else (going round) the first
    // before From; backward: the last start before From, else the last at
    // From or after.
    THit Search(qint64 From, TLogSearch::TDirection Direction) const
    {
        if (Direction == TLogSearch::Forward) {
            if (First(From) >= 0) return {true, First(From), false};
            return First(0) >= 0 && First(0) < From ? THit{true, First(0), true} : THit{false, -1, true};
        }
        if (Last(From) >= 0) return {true, Last(From), false};
        return !Starts.isEmpty() && Starts.last() >= From ? THit{true, Starts.last(), true} : THit{false, -1, true};
    }
};

// A word that repeats in itself without being one piece said again:
// "abaababaabaab...", each the one before it followed by the one before that.
QByteArray Fibonacci(qsizetype Size)
{
    QByteArray A = "a", B = "ab";
    while (B.size() < Size) {
        const QByteArray Next = B + A;
        A = B;
        B = Next;
    }
    return B.left(Size);
}

// A text that almost matches a run of one letter: 100 of it, another
// letter, 99 more. Every place of a run agrees with it for a hundred bytes.
QByteArray AlmostARun(char Run = 'x', char Other = 'y') { return QByteArray(100, Run) + Other + QByteArray(99, Run); }

THit Search(TLogSource& Source, const QByteArray& Text, qint64 From, TLogSearch::TDirection Direction, bool Wrap = true,
            qint64 Block = TLogSearch::DefaultBlockSize)
{
    TLogSearch S(Source, Text, From, Direction, Wrap, Block);
    S.Run();
    return {S.Found(), S.HitFrom(), S.Wrapped()};
}
} // namespace

class TstLogSearch : public QObject {
    Q_OBJECT
private slots:
    // Every byte of the code page folds to the lower case Unicode gives
    // its character, where that is in the code page too; everything else
    // (signs, ß, µ, the unassigned bytes) stays as it is.
    void FoldsAsUnicodeLowerCase()
    {
        QStringList Faults;
        for (int B = 0; B < 256; ++B) {
            const QString Char = AnsiToQString(QByteArray(1, char(B)));
            bool Replaced = false;
            const QByteArray Lower = QStringToAnsi(Char.toLower(), Replaced);
            const int Expected = !Replaced && Lower.size() == 1 ? uchar(Lower[0]) : B;
            if (FoldCase(uchar(B)) != Expected)
                Faults << QString("%1 -> %2, not %3").arg(B, 2, 16).arg(FoldCase(uchar(B)), 2, 16).arg(Expected, 2, 16);
            // Upper and lower case of a letter meet in one byte.
            const QByteArray Upper = QStringToAnsi(Char.toUpper(), Replaced);
            if (!Replaced && Upper.size() == 1 && FoldCase(uchar(Upper[0])) != FoldCase(uchar(B)))
                Faults << QString("%1 and its upper case %2 differ").arg(B, 2, 16).arg(uchar(Upper[0]), 2, 16);
        }
        QVERIFY2(Faults.isEmpty(), qPrintable(Faults.join("; ")));
    }

    void Finds_data()
    {
        QTest::addColumn<QByteArray>("Data");
        QTest::addColumn<QByteArray>("Text");
        QTest::addColumn<int>("Index");
        QTest::newRow("same case") << QByteArray("Henter saldo") << QByteArray("saldo") << 7;
        QTest::newRow("other case") << QByteArray("Saldo modtaget") << QByteArray("SALDO") << 0;
        QTest::newRow("mixed") << QByteArray("FeJl ved") << QByteArray("fEjL") << 0;
        QTest::newRow("one letter") << QByteArray("xyZ") << QByteArray("z") << 2;
        QTest::newRow("whole") << QByteArray("abc") << QByteArray("ABC") << 0;
        QTest::newRow("longer than the text") << QByteArray("ab") << QByteArray("abc") << -1;
        QTest::newRow("cut at the end") << QByteArray("sald") << QByteArray("saldo") << -1;
        QTest::newRow("first of two") << QByteArray("to TO to") << QByteArray("to") << 0;
        QTest::newRow("after a near miss") << QByteArray("saldx saldo") << QByteArray("saldo") << 6;
        QTest::newRow("æøå in upper case") << Cp("Blåbærgrød") << Cp("BLÅBÆRGRØD") << 0;
        QTest::newRow("ÆØÅ in lower case") << Cp("HILSEN FRA ÆRØ OG ÅLBORG") << Cp("ærø og ålborg") << 11;
        QTest::newRow("æ") << Cp("Ærlig talt") << Cp("ærlig") << 0;
        QTest::newRow("ø") << Cp("I Ølstykke") << Cp("ølstykke") << 2;
        QTest::newRow("å") << Cp("på Åen") << Cp("åen") << 3;
        QTest::newRow("é") << Cp("CAFÉ") << Cp("café") << 0;
        QTest::newRow("ü") << Cp("Müller") << Cp("MÜLLER") << 0;
        QTest::newRow("š") << Cp("ŠKODA") << Cp("škoda") << 0;
        QTest::newRow("ÿ") << Cp("Ÿ") << Cp("ÿ") << 0;
        QTest::newRow("œ") << Cp("ŒUVRE") << Cp("œuvre") << 0;
        // Only case folds: other spellings and accents are other text.
        QTest::newRow("aa is not å") << Cp("Åbenrå") << Cp("aabenraa") << -1;
        QTest::newRow("å is not aa") << Cp("Aalborg") << Cp("ålborg") << -1;
        QTest::newRow("e is not é") << Cp("café") << Cp("cafe") << -1;
        QTest::newRow("o is not ø") << Cp("Søren") << Cp("soren") << -1;
        QTest::newRow("ß stays") << Cp("STRASSE") << Cp("straße") << -1;
        // Bytes a loose folding would take for the same.
        QTest::newRow("× is not ÷") << Cp("2×3") << Cp("2÷3") << -1;
        QTest::newRow("@ is not `") << QByteArray("a@b") << QByteArray("a`b") << -1;
        QTest::newRow("[ is not {") << QByteArray("[x]") << QByteArray("{x}") << -1;
        QTest::newRow("digits") << QByteArray("Saldo 123.45") << QByteArray("23.4") << 7;
        QTest::newRow("NUL in the log") << QByteArray("a\0b SALDO", 9) << QByteArray("saldo") << 4;
    }
    // Each case at every place in a longer text: the sixteen-at-a-time
    // search and the byte-at-a-time end of it find the same.
    void Finds()
    {
        QFETCH(QByteArray, Data);
        QFETCH(QByteArray, Text);
        QFETCH(int, Index);
        const TLogMatcher M(Text);
        for (int Before = 0; Before <= 40; ++Before) {
            for (int After : {0, 1, 15, 16, 17, 40}) {
                const QByteArray Padded = QByteArray(Before, '-') + Data + QByteArray(After, '-');
                QCOMPARE(M.IndexIn(Padded), Index < 0 ? -1 : Index + Before);
                if (Index >= 0) {
                    QVERIFY(M.MatchesAt(Padded.constData() + Index + Before));
                    QCOMPARE(M.IndexIn(Padded, Index + Before + 1), NaiveIndex(Padded, Text, Index + Before + 1));
                }
            }
        }
    }

    // Random text of letters in both cases and line ends against the plain
    // letter-by-letter way, every occurrence in turn.
    void AgreesWithThePlainWay()
    {
        QRandomGenerator Random(14);
        const QByteArray Letters = Cp("aAåÅbB\r\n");
        for (int Round = 0; Round < 300; ++Round) {
            QByteArray Data(int(Random.bounded(1, 200)), Qt::Uninitialized);
            for (char& C : Data) C = Letters[int(Random.bounded(Letters.size()))];
            QByteArray Text(int(Random.bounded(1, 5)), Qt::Uninitialized);
            for (char& C : Text) C = Letters[int(Random.bounded(6))];
            const TLogMatcher M(Text);
            qsizetype Last = -1;
            for (qsizetype From = 0; From <= Data.size(); ++From) {
                const qsizetype Expected = NaiveIndex(Data, Text, From);
                QCOMPARE(M.IndexIn(Data, From), Expected);
                if (Expected == From) Last = From;
                QCOMPARE(M.LastIndexIn(Data, From + 1), Last);
            }
        }
    }

    // Texts that repeat in themselves, against logs full of their near
    // misses: every start and every end point, both directions, against the
    // plain way. The folding of code page 1252 is part of each comparison.
    void RepetitiveTexts_data()
    {
        QTest::addColumn<QByteArray>("Data");
        QTest::addColumn<QByteArray>("Text");
        QTest::newRow("one letter in a run") << QByteArray(70, 'a') << QByteArray("A");
        QTest::newRow("a run in a run") << QByteArray(70, 'a') << QByteArray(9, 'A');
        QTest::newRow("a run longer than the log") << QByteArray(20, 'a') << QByteArray(21, 'a');
        QTest::newRow("a run broken near its end") << QByteArray(30, 'a') + "b" + QByteArray(30, 'a') + "b"
                                                   << QByteArray(12, 'a') + "b";
        QTest::newRow("a run broken at its start") << "b" + QByteArray(40, 'a') + "b" + QByteArray(30, 'a')
                                                   << "b" + QByteArray(12, 'a');
        QTest::newRow("almost a run, none") << QByteArray(500, 'x') << AlmostARun();
        QTest::newRow("almost a run, one") << QByteArray(150, 'x') + AlmostARun('X', 'Y') + QByteArray(150, 'x')
                                           << AlmostARun();
        QTest::newRow("almost a run, overlapping runs")
            << QByteArray(100, 'x') + "y" + QByteArray(99, 'x') + "y" + QByteArray(99, 'x') + "y" + QByteArray(150, 'x')
            << AlmostARun();
        QTest::newRow("two letters taking turns") << QByteArray("abababababababababababababababababa")
                                                  << QByteArray("ABABA");
        QTest::newRow("taking turns, one out of step") << QByteArray("abababababaababababababbababab")
                                                       << QByteArray("ababab");
        QTest::newRow("a period of three") << QByteArray("abcabcabcabcabxabcabcabcabcabcab") << QByteArray("cabcabcab");
        QTest::newRow("Fibonacci in Fibonacci") << Fibonacci(400) << Fibonacci(55);
        QTest::newRow("Fibonacci, last letter changed") << Fibonacci(400) << Fibonacci(54) + "b";
        QTest::newRow("Fibonacci, first letter changed") << Fibonacci(400) << "b" + Fibonacci(55).mid(1);
        QTest::newRow("the order of letters turned round") << QByteArray("zyzyzyzyazyzyzyzyzyzy")
                                                           << QByteArray("yzyzya");
        QTest::newRow("æ and Æ taking turns") << Cp("æÆæÆæÆæÆæÆæÆæÆøæÆæÆæÆæÆæÆ") << Cp("ÆæÆæÆ");
        QTest::newRow("å run, Å in the text") << Cp("åååååååååååååååååååååååå") << Cp("ÅåÅåÅå");
        QTest::newRow("letters above 127 in a run") << Cp("ÿÿÿÿÿÿÿÿÿÿÿŸÿÿÿÿÿÿÿÿÿÿÿÿÿ") << Cp("ÿÿŸÿÿŸ");
        QTest::newRow("bytes that are no letter") << QByteArray("\x80\x81\x80\x81\x80\x81\x80\x81\x80\x80\x81")
                                                  << QByteArray("\x80\x81\x80\x80");
        QTest::newRow("NUL bytes") << QByteArray(40, '\0') + "a" + QByteArray(40, '\0') << QByteArray(10, '\0') + "A";
    }
    void RepetitiveTexts()
    {
        QFETCH(QByteArray, Data);
        QFETCH(QByteArray, Text);
        const TLogMatcher M(Text);
        const TPlainStarts Plain(Data, Text);
        for (qsizetype From = 0; From <= Data.size() + 1; ++From) {
            QCOMPARE(M.IndexIn(Data, From), Plain.First(From));
            QCOMPARE(M.LastIndexIn(Data, From), Plain.Last(From));
        }
        // Read in blocks as small as the search allows, so that the hits lie
        // across block ends too.
        TBytes Source(Data);
        for (qint64 From = 0; From <= Data.size(); ++From)
            for (auto Direction : {TLogSearch::Forward, TLogSearch::Backward})
                QCOMPARE(Search(Source, Text, From, Direction, true, 1), Plain.Search(From, Direction));
    }

    // Random texts cut from logs that repeat a short piece with a few
    // letters changed, so that most places nearly match, against the plain
    // way.
    void AgreesWithThePlainWayOnNearMisses()
    {
        QRandomGenerator Random(20);
        const QByteArray Letters = Cp("abAB\xe6\xc6");
        for (int Round = 0; Round < 400; ++Round) {
            QByteArray Piece(int(Random.bounded(1, 6)), Qt::Uninitialized);
            for (char& C : Piece) C = Letters[int(Random.bounded(Letters.size()))];
            QByteArray Data;
            while (Data.size() < 300) Data += Piece;
            for (int Change = int(Random.bounded(4)); Change > 0; --Change)
                Data[int(Random.bounded(Data.size()))] = Letters[int(Random.bounded(Letters.size()))];
            QByteArray Text = Data.mid(int(Random.bounded(200)), int(Random.bounded(1, 60)));
            if (Random.bounded(2))
                Text[int(Random.bounded(Text.size()))] = Letters[int(Random.bounded(Letters.size()))];
            const TLogMatcher M(Text);
            const TPlainStarts Plain(Data, Text);
            for (qsizetype From = 0; From <= Data.size(); ++From) {
                QCOMPARE(M.IndexIn(Data, From), Plain.First(From));
                QCOMPARE(M.LastIndexIn(Data, From), Plain.Last(From));
            }
            TBytes Source(Data);
            const qint64 From = Random.bounded(Data.size() + 1);
            for (auto Direction : {TLogSearch::Forward, TLogSearch::Backward})
                QCOMPARE(Search(Source, Text, From, Direction, true, 1), Plain.Search(From, Direction));
        }
    }

    // A text that almost matches long runs of one letter, or nearly every
    // place of a log, costs a few comparisons for each byte read, like any
    // other: each step of the search stays within six for each byte, the
    // bytes kept across a block end counted again.
    void WorkFollowsTheBytesRead_data()
    {
        QTest::addColumn<QByteArray>("Log");     // "runs", "short runs" or "Fibonacci"
        QTest::addColumn<QByteArray>("Text");
        QTest::addColumn<int>("Direction");
        QTest::addColumn<qint64>("OtherAt"); // where the one "y" of "runs" stands; -1: none
        QTest::addColumn<qint64>("Hit");     // -1: none
        // "runs": three runs of a MiB of "x", a line each.
        const qint64 Run = 1 << 20, LastRun = 2 * (Run + 2), End = 3 * (Run + 2);
        const auto Forward = int(TLogSearch::Forward), Backward = int(TLogSearch::Backward);
        const QByteArray Runs = "runs", Short = "short runs", Fib = "Fibonacci";
        QTest::newRow("almost a run, forward") << Runs << AlmostARun() << Forward << qint64(-1) << qint64(-1);
        QTest::newRow("almost a run, backward") << Runs << AlmostARun() << Backward << qint64(-1) << qint64(-1);
        QTest::newRow("almost a run turned round, backward")
            << Runs << QByteArray(99, 'x') + "y" + QByteArray(100, 'x') << Backward << qint64(-1) << qint64(-1);
        QTest::newRow("almost a run, found in the last run")
            << Runs << AlmostARun() << Forward << LastRun + 100 << LastRun;
        QTest::newRow("almost a run, found backward")
            << Runs << AlmostARun('X', 'Y') << Backward << LastRun + 100 << LastRun;
        QTest::newRow("the run itself, backward")
            << Runs << QByteArray(200, 'X') << Backward << qint64(-1) << End - 2 - 200;
        // "short runs": 99 "x" and a "y", over and over: every hundredth
        // place has the text's "y" in place, and a try there runs far into
        // the text before it fails.
        QTest::newRow("short runs, almost a run, forward")
            << Short << AlmostARun() << Forward << qint64(-1) << qint64(-1);
        QTest::newRow("short runs, almost a run, backward")
            << Short << AlmostARun() << Backward << qint64(-1) << qint64(-1);
        // "Fibonacci" holds no "bb": a long piece of it followed by a "b" is
        // in it nowhere, though the piece without that "b" is, many times.
        const QByteArray Piece = Fibonacci(300).left(Fibonacci(300).lastIndexOf('b') + 1);
        QTest::newRow("Fibonacci, one letter too many, forward")
            << Fib << Piece + "b" << Forward << qint64(-1) << qint64(-1);
        QTest::newRow("Fibonacci, one letter too many, backward")
            << Fib << Piece + "b" << Backward << qint64(-1) << qint64(-1);
    }
    void WorkFollowsTheBytesRead()
    {
        QFETCH(QByteArray, Log);
        QFETCH(QByteArray, Text);
        QFETCH(int, Direction);
        QFETCH(qint64, OtherAt);
        QFETCH(qint64, Hit);
        const qint64 Run = 1 << 20, Block = 1 << 18;
        QByteArray Data;
        if (Log == "runs") {
            for (int N = 0; N < 3; ++N) Data += QByteArray(Run, 'x') + "\r\n";
            if (OtherAt >= 0) Data[OtherAt] = 'y';
        } else if (Log == "short runs") {
            while (Data.size() < 3 * Run) Data += QByteArray(99, 'x') + "y";
        } else {
            Data = Fibonacci(3 * Run);
        }
        TBytes Source(Data);
        const qint64 From = Direction == TLogSearch::Forward ? 0 : Data.size();
        TLogSearch S(Source, Text, From, TLogSearch::TDirection(Direction), true, Block);
        qint64 Read = 0, Work = 0;
        bool Going = true;
        while (Going) {
            Going = S.Step(Block);
            const qint64 StepRead = S.Read() - Read, StepWork = S.Comparisons() - Work;
            Read = S.Read();
            Work = S.Comparisons();
            // A step reads one block; the bytes kept from the block before
            // are searched again.
            const qint64 Searched = StepRead + Text.size();
            QVERIFY2(StepWork <= 6 * Searched,
                     qPrintable(QString("%1 comparisons in a step of %2 bytes").arg(StepWork).arg(Searched)));
        }
        QCOMPARE(S.Found(), Hit >= 0);
        if (Hit >= 0) QCOMPARE(S.HitFrom(), Hit);
        else QVERIFY(S.Read() >= Data.size());
    }

    // An occurrence is found wherever it lies in a log read in blocks,
    // across the end of one block and the start of the next among them,
    // forward and backward.
    void FindsAcrossBlocks()
    {
        const qint64 Block = 64;
        const QByteArray Word = Cp("Blåbærgrød");
        for (int At = 0; At + Word.size() <= 300; ++At) {
            QByteArray Data(300, '.');
            Data.replace(At, Word.size(), Cp("BLÅBÆRGRØD"));
            TBytes Source(Data);
            THit H = Search(Source, Word, 0, TLogSearch::Forward, false, Block);
            QVERIFY2(H.Found && H.From == At, qPrintable(QString::number(At)));
            H = Search(Source, Word, 300, TLogSearch::Backward, false, Block);
            QVERIFY2(H.Found && H.From == At, qPrintable(QString::number(At)));
            QVERIFY(Source.LargestRead() <= Block + Word.size());
        }
    }

    void Directions_data()
    {
        QTest::addColumn<int>("From");
        QTest::addColumn<bool>("Backward");
        QTest::addColumn<bool>("Wrap");
        QTest::addColumn<int>("Hit");
        QTest::addColumn<bool>("Wrapped");
        // "saldo" at 0, 20 and 40 of a text of 60 bytes.
        QTest::newRow("next from the start") << 0 << false << true << 0 << false;
        QTest::newRow("next from a hit's second byte") << 1 << false << true << 20 << false;
        QTest::newRow("next from the last hit's second byte") << 41 << false << true << 0 << true;
        QTest::newRow("next at the end, stopping") << 41 << false << false << -1 << false;
        QTest::newRow("previous from the end") << 60 << true << true << 40 << false;
        QTest::newRow("previous from a hit") << 40 << true << true << 20 << false;
        QTest::newRow("previous from the first hit") << 0 << true << true << 40 << true;
        QTest::newRow("previous at the start, stopping") << 0 << true << false << -1 << false;
        QTest::newRow("previous from inside the last hit") << 42 << true << true << 40 << false;
    }
    void Directions()
    {
        QFETCH(int, From);
        QFETCH(bool, Backward);
        QFETCH(bool, Wrap);
        QFETCH(int, Hit);
        QFETCH(bool, Wrapped);
        QByteArray Data(60, ' ');
        for (int At : {0, 20, 40}) Data.replace(At, 5, At == 20 ? "SALDO" : "Saldo");
        TBytes Source(Data);
        const THit H = Search(Source, "saldo", From, Backward ? TLogSearch::Backward : TLogSearch::Forward, Wrap, 16);
        QCOMPARE(H.Found, Hit >= 0);
        if (Hit >= 0) QCOMPARE(H.From, qint64(Hit));
        QCOMPARE(H.Wrapped, Wrapped);
    }

    void Misses()
    {
        TBytes Source(QByteArray(5000, 'x') + "saldo");
        for (auto Direction : {TLogSearch::Forward, TLogSearch::Backward}) {
            TLogSearch S(Source, "kredit", 2500, Direction, true, 256);
            S.Run();
            QVERIFY(S.Finished());
            QVERIFY(!S.Found());
            QCOMPARE(S.HitFrom(), -1);
            QVERIFY(S.Wrapped());
            // Gone round once: each byte read about once.
            QVERIFY2(S.Read() >= 5005 && S.Read() < 5005 + 2 * 256, qPrintable(QString::number(S.Read())));
        }
        // Nothing to look for finds nothing, at once.
        TLogSearch Empty(Source, "", 0, TLogSearch::Forward, true);
        QVERIFY(Empty.Finished());
        QVERIFY(!Empty.Found());
        QVERIFY(Source.LargestRead() <= 256 + 6);
    }

    // A step reads about its budget and leaves the rest for later, so that a
    // window can do its work in between; the search is over when it says so.
    void WorksInSteps()
    {
        const qint64 Block = 1024;
        QByteArray Data(100 * Block, 'x');
        Data.replace(Data.size() - 10, 5, "SALDO");
        TBytes Source(Data);
        TLogSearch S(Source, "saldo", 0, TLogSearch::Forward, true, Block);
        int Steps = 0;
        while (S.Step(10 * Block)) {
            ++Steps;
            QVERIFY(S.Read() <= Steps * 10 * Block + Block);
            QVERIFY(!S.Found());
        }
        QVERIFY(Steps >= 8);
        QVERIFY(S.Found());
        QCOMPARE(S.HitFrom(), Data.size() - 10);
        QVERIFY(Source.LargestRead() <= Block);
    }

    // What is added while a search runs is searched too.
    void FindsWhatWasAddedMeanwhile()
    {
        TBytes Source(QByteArray(4096, 'x'));
        TLogSearch S(Source, Cp("fødselsdag"), 0, TLogSearch::Forward, false, 256);
        QVERIFY(S.Step(1));
        Source.Append(Cp("\r\nTillykke med FØDSELSDAGEN\r\n"));
        S.Run();
        QVERIFY(S.Found());
        QCOMPARE(S.HitFrom(), 4096 + 15);
    }

    // The debug log drops its oldest entries while a search runs: those are
    // skipped, nothing before the new start is read or reported, and what
    // is found is what the log holds there.
    void SkipsWhatWasDropped()
    {
        QByteArray Data;
        for (int N = 0; N < 200; ++N) Data += "entry " + QByteArray::number(N) + (N == 150 ? " ERR2" : "") + "\r\n";
        TBytes Source(Data);
        TLogSearch S(Source, "err2", 0, TLogSearch::Forward, true, 64);
        QVERIFY(S.Step(1));
        Source.DropTo(Data.indexOf("entry 100"));
        S.Run();
        QVERIFY(S.Found());
        QCOMPARE(S.HitFrom(), Data.indexOf("ERR2"));

        // Dropped beyond the only hit: nothing is found, and the wrap stops
        // at the new start.
        TBytes Second(Data);
        TLogSearch Late(Second, "err2", 0, TLogSearch::Forward, true, 64);
        QVERIFY(Late.Step(1));
        Second.DropTo(Data.indexOf("entry 160"));
        Late.Run();
        QVERIFY(!Late.Found());

        // The same through the real debug log, its budget overrun while the
        // search goes on backward.
        TDebugLogStore Store(2000);
        for (int N = 0; N < 40; ++N) Store.Add("request " + QByteArray::number(N));
        TLogSearch Back(Store, "REQUEST 1", Store.End(), TLogSearch::Backward, true, 64);
        QVERIFY(Back.Step(1));
        QVERIFY(!Back.Found() || Back.HitFrom() >= Store.Begin());
        for (int N = 40; N < 200; ++N) Store.Add("request " + QByteArray::number(N));
        Back.Run();
        QVERIFY(Back.Found());
        QVERIFY(Back.HitFrom() >= Store.Begin());
        QByteArray At(9, '\0');
        QCOMPARE(Store.Read(Back.HitFrom(), At.data(), At.size()), qint64(At.size()));
        QCOMPARE(At, QByteArray("request 1"));
    }

    // A file cut back under the search ends the search where its bytes end.
    void FileCutBack()
    {
        TBytes Source(QByteArray(1000, 'x') + "saldo");
        Source.CutTo(500);
        TLogSearch S(Source, "saldo", 0, TLogSearch::Forward, true, 64);
        S.Run();
        QVERIFY(S.Finished());
        QVERIFY(!S.Found());

        TTestDir Dir;
        Dir.Write("Log.txt", QByteArray(300000, 'x') + "\r\nSALDO\r\n");
        TLogFile File(Dir.File("Log.txt"));
        File.Sync();
        TLogSearch OnFile(File, "saldo", 0, TLogSearch::Forward, true, 4096);
        QVERIFY(OnFile.Step(1));
        Dir.Write("Log.txt", QByteArray(1000, 'y'));
        OnFile.Run();
        QVERIFY(!OnFile.Found());
    }
};

QTEST_GUILESS_MAIN(TstLogSearch)
#include "tst_LogSearch.moc"
