/*
 * Checks an in-memory log that keeps its newest entries within a byte budget, each stored with a
 * CR LF after it. Entries go in through Add and come back either as raw bytes by offset or as
 * lines through a TLogLines laid over the store. Offsets count from the first byte ever added, so
 * dropping old entries moves Begin forward and leaves End alone. A TLogLines sees additions and
 * drops only after Sync.
 */
#include "logs/DebugLogStore.h"
#include "logs/LogLines.h"
#include "service/DebugLog.h"
#include <QtTest>

namespace {
// What the store holds, read back through its source interface.
QByteArray Held(TDebugLogStore& S)
{
    // Sized for the whole held range, then cut to the count Read returns, so a short read shows up
    // as missing text in the comparison.
    QByteArray Out(S.End() - S.Begin(), Qt::Uninitialized);
    Out.resize(S.Read(S.Begin(), Out.data(), Out.size()));
    return Out;
}

QByteArray Entry(int N, int Size)
{
    // The number and a letter that changes with it make a lost or swapped entry visible. Entry(3,
    // 37) is "entry 3:" and 29 times "d"; a Size below the prefix length gives the prefix alone.
    QByteArray E = "entry " + QByteArray::number(N) + ":";
    E += QByteArray(std::max<qsizetype>(0, Size - E.size()), char('a' + N % 26));
    return E;
}
}

class TstDebugLogStore : public QObject {
    Q_OBJECT
private slots:
    void KeepsTheNewestWholeEntriesWithinTheBudget_data()
    {
        QTest::addColumn<int>("Budget");
        QTest::addColumn<int>("EntrySize");
        QTest::addColumn<int>("Entries");
        QTest::newRow("small entries") << 1000 << 37 << 200;
        QTest::newRow("entries across pieces") << 3 * 1024 * 1024 << 300000 << 40;
        // Ten entries of 40 + 2 bytes fill 420 bytes to the last one: an exact fit must not cost
        // an entry.
        QTest::newRow("exactly the budget") << 10 * 42 << 40 << 25;
    }
    void KeepsTheNewestWholeEntriesWithinTheBudget()
    {
        QFETCH(int, Budget);
        QFETCH(int, EntrySize);
        QFETCH(int, Entries);
        TDebugLogStore S(Budget);
        QByteArray All;
        for (int N = 0; N < Entries; ++N) {
            S.Add(Entry(N, EntrySize));
            All += Entry(N, EntrySize) + "\r\n";
            QVERIFY(S.Size() <= Budget);
        }
        // The line end counts against the budget: 1000 / 39 keeps 25 small entries, 975 bytes.
        const int Kept = Budget / (EntrySize + 2);
        QCOMPARE(S.Count(), Kept);
        // The newest entries, whole: the text begins where an entry begins.
        QCOMPARE(Held(S), All.right(qsizetype(Kept) * (EntrySize + 2)));
        QCOMPARE(S.End(), All.size());
        QCOMPARE(S.Begin(), All.size() - S.Size());
    }

    void AnEntryLargerThanTheBudgetStaysAlone()
    {
        TDebugLogStore S(1000);
        S.Add("small");
        // With its line end 5002 bytes against a budget of 1000: kept whole, and dropped as soon
        // as a later entry arrives.
        S.Add(QByteArray(5000, 'x'));
        QCOMPARE(S.Count(), 1);
        QCOMPARE(Held(S), QByteArray(5000, 'x') + "\r\n");
        S.Add("next");
        QCOMPARE(Held(S), QByteArray("next\r\n"));
    }

    void ReadsAnyStretch()
    {
        // Reads that start and end anywhere, across the pieces the text is
        // kept in, give the bytes as added.
        TDebugLogStore S(64 * 1024 * 1024);
        // About 16 MB in all, below the budget, so nothing is dropped and offsets in All equal
        // those in the store.
        QByteArray All;
        for (int N = 0; N < 30; ++N) {
            const QByteArray E = Entry(N, 1000 + N * 37000);
            S.Add(E);
            All += E + "\r\n";
        }
        // The last start lies 3 bytes before the end, so longer reads there must return just those
        // 3.
        for (const qint64 From : {0LL, 1LL, 262143LL, 262144LL, 500000LL, qint64(All.size()) - 3}) {
            for (const qint64 Size : {1LL, 2LL, 262144LL, 1000000LL}) {
                QByteArray Out(Size, Qt::Uninitialized);
                Out.resize(S.Read(From, Out.data(), Size));
                QCOMPARE(Out, All.mid(From, Size));
            }
        }
    }

    void AMonthOfBalanceRefreshesStaysWithinTheBudget()
    {
        // A refresh every minute for a month: 90,000 requests and answers.
        TDebugLogStore S;
        const QByteArray Stamp = "15-12-2026 10:00:00: ";
        const QByteArray Request = "<GetBalance xmlns=\"http://sms.pelko.example/\"><cellphone>12345678</cellphone>"
                                   "<password>e417b7d8f9489702cf06d773236f69e2</password></GetBalance>";
        const QByteArray Answer = "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope><soap:Body>"
                                  "<GetBalanceResponse><GetBalanceResult>123.45</GetBalanceResult>"
                                  "</GetBalanceResponse></soap:Body></soap:Envelope>";
        for (int N = 0; N < 90000; ++N) {
            S.Add(DebugLogEntry(Stamp, Request, true));
            S.Add(DebugLogEntry(Stamp, Answer, false));
        }
        QVERIFY(S.Size() <= TDebugLogStore::DefaultBudget);
        // Each entry is far shorter than 1000 bytes, so a larger gap would mean more was dropped
        // than needed.
        QVERIFY(S.Size() > TDebugLogStore::DefaultBudget - 1000);
        // Still whole entries, masked as ever, newest last.
        TLogLines Lines(S);
        Lines.Sync();
        const qint64 Last = Lines.LastLine();
        QCOMPARE(Lines.Bytes(Last, Lines.TextEnd(Last)), Stamp + "Modtager: " + Answer);
        const qint64 First = Lines.Begin();
        QVERIFY(Lines.Bytes(First, Lines.TextEnd(First)).startsWith(Stamp));
        QVERIFY(!Lines.Text(Lines.Begin(), Lines.End(), "\n").contains("12345678"));
    }

    void LinesFollowTheDroppedStart()
    {
        TDebugLogStore S(30);
        TLogLines Lines(S);
        S.Add("one");
        S.Add("two\nthree");
        QCOMPARE(Lines.Sync(), TLogSource::Grown);
        QCOMPARE(Lines.Text(Lines.Begin(), Lines.End(), "|", true), QString("one|two|three"));
        // 5 + 11 bytes are held and 21 come in: 37 is over 30, and so is 32 without "one", so both
        // older entries go.
        S.Add("four 12345678901234");
        // Grown, not Changed, although the start was dropped: the remaining bytes keep their
        // offsets.
        QCOMPARE(Lines.Sync(), TLogSource::Grown);
        QCOMPARE(Lines.Text(Lines.Begin(), Lines.End(), "|", true), QString("four 12345678901234"));
        // The only line now starts at offset 16, so the search backwards must stop at Begin, not
        // at 0.
        QCOMPARE(Lines.PreviousLine(Lines.LastLine()), -1);
        QCOMPARE(Lines.Sync(), TLogSource::Unchanged);
    }
};

QTEST_GUILESS_MAIN(TstDebugLogStore)
#include "tst_DebugLogStore.moc"
