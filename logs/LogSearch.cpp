#include "logs/LogSearch.h"
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
// Every code page 1252 letter that has both cases, to its lower case. The
// table is fixed rather than asked of the locale: the log's bytes are code
// page 1252 whatever the system's language is.
constexpr std::array<unsigned char, 256> FoldTable = [] {
    std::array<unsigned char, 256> T{};
    for (int C = 0; C < 256; ++C) T[C] = static_cast<unsigned char>(C);
    for (int C = 'A'; C <= 'Z'; ++C) T[C] = static_cast<unsigned char>(C + 0x20);
    // À..Þ to à..þ; the multiplication sign between them is no letter.
    for (int C = 0xC0; C <= 0xDE; ++C)
        if (C != 0xD7) T[C] = static_cast<unsigned char>(C + 0x20);
    T[0x8A] = 0x9A; // Š š
    T[0x8C] = 0x9C; // Œ œ
    T[0x8E] = 0x9E; // Ž ž
    T[0x9F] = 0xFF; // Ÿ ÿ
    return T;
}();
} // namespace

unsigned char FoldCase(unsigned char C) { return FoldTable[C]; }

TLogMatcher::TPlan TLogMatcher::MakePlan(QByteArray Folded)
{
    // The split lies before the longer of two greatest suffixes, one by the
    // byte order and one by that order turned round: a place where the
    // text's repetitions on the left and on the right agree, so that a try
    // may test the right part first and move on by as much as it matched.
    TPlan Plan;
    const auto* P = reinterpret_cast<const unsigned char*>(Folded.constData());
    const qsizetype M = Folded.size();
    const auto GreatestSuffix = [P, M](bool TurnedRound, qsizetype& Period) {
        qsizetype Suffix = -1, J = 0, K = 1;
        Period = 1;
        while (J + K < M) {
            const unsigned char A = P[J + K], B = P[Suffix + K];
            if (TurnedRound ? A > B : A < B) {
                // Smaller here: the period so far spans everything since the suffix.
                J += K;
                K = 1;
                Period = J - Suffix;
            } else if (A == B) {
                // The period goes on.
                if (K != Period) {
                    ++K;
                } else {
                    J += Period;
                    K = 1;
                }
            } else {
                // Greater here: a new, greater suffix starts at J.
                Suffix = J++;
                K = Period = 1;
            }
        }
        return Suffix;
    };
    qsizetype Period = 1, PeriodTurned = 1;
    const qsizetype Suffix = GreatestSuffix(false, Period);
    const qsizetype SuffixTurned = GreatestSuffix(true, PeriodTurned);
    if (Suffix > SuffixTurned) {
        Plan.Split = Suffix + 1;
        Plan.Period = Period;
    } else {
        Plan.Split = SuffixTurned + 1;
        Plan.Period = PeriodTurned;
    }
    // When the left part recurs one period further on, the whole text has
    // that period, and a move by it keeps what the last try matched.
    // Otherwise any miss after a whole right part may move past both parts.
    Plan.Periodic = Plan.Split + Plan.Period <= M && std::memcmp(P, P + Plan.Period, size_t(Plan.Split)) == 0;
    Plan.Shift = std::max(Plan.Split, M - Plan.Split) + 1;
    Plan.Text = std::move(Folded);
    return Plan;
}

TLogMatcher::TLogMatcher(QByteArrayView Text)
    : FFolded(Text.toByteArray())
{
    for (char& C : FFolded) C = char(FoldTable[static_cast<unsigned char>(C)]);
    if (FFolded.isEmpty()) return;
    const qsizetype M = FFolded.size();
    FForward = MakePlan(FFolded);
    QByteArray Reversed = FFolded;
    std::reverse(Reversed.begin(), Reversed.end());
    FBackward = MakePlan(std::move(Reversed));
    // The two bytes a start must show before a try: the last one compared,
    // and the first of the right part, where every try begins. Where that
    // is the same byte (a text of one letter repeated, mostly), the nearest
    // other letter serves, so that a log full of that letter offers few
    // places to try. The places count from the start of an occurrence as it
    // stands in the log.
    const auto Probes = [this, M](TPlan& Plan, bool Backward) {
        const qsizetype Last = Backward ? 0 : M - 1;
        qsizetype First = Backward ? M - 1 - Plan.Split : Plan.Split;
        for (qsizetype D = 1; FFolded[First] == FFolded[Last] && D < M; ++D) {
            if (First - D >= 0 && FFolded[First - D] != FFolded[Last]) First -= D;
            else if (First + D < M && FFolded[First + D] != FFolded[Last]) First += D;
        }
        Plan.Probe[0] = First;
        Plan.Probe[1] = Last;
        for (int K = 0; K < 2; ++K) {
            const unsigned char Folded = static_cast<unsigned char>(FFolded[Plan.Probe[K]]);
            Plan.Bytes[K][0] = Plan.Bytes[K][1] = Folded;
            for (int C = 0; C < 256; ++C)
                if (FoldTable[C] == Folded && C != Folded) Plan.Bytes[K][1] = static_cast<unsigned char>(C);
        }
    };
    Probes(FForward, false);
    Probes(FBackward, true);
}

bool TLogMatcher::MatchesAt(const char* At) const
{
    const auto* D = reinterpret_cast<const unsigned char*>(At);
    const auto* P = reinterpret_cast<const unsigned char*>(FFolded.constData());
    for (qsizetype K = 0; K < FFolded.size(); ++K)
        if (FoldTable[D[K]] != P[K]) return false;
    return true;
}

namespace {
// Sixteen starts at once: a bit for each start from At on whose bytes at the
// two probes are both in place.
#ifdef __SSE2__
struct TProbeMask {
    __m128i A0, A1, B0, B1;
    qsizetype OffsetA, OffsetB;
    TProbeMask(const qsizetype (&Probe)[2], const unsigned char (&Bytes)[2][2])
        : A0(_mm_set1_epi8(char(Bytes[0][0])))
        , A1(_mm_set1_epi8(char(Bytes[0][1])))
        , B0(_mm_set1_epi8(char(Bytes[1][0])))
        , B1(_mm_set1_epi8(char(Bytes[1][1])))
        , OffsetA(Probe[0])
        , OffsetB(Probe[1])
    {
    }
    unsigned operator()(const unsigned char* At) const
    {
        const __m128i A = _mm_loadu_si128(reinterpret_cast<const __m128i*>(At + OffsetA));
        const __m128i B = _mm_loadu_si128(reinterpret_cast<const __m128i*>(At + OffsetB));
        const __m128i InA = _mm_or_si128(_mm_cmpeq_epi8(A, A0), _mm_cmpeq_epi8(A, A1));
        const __m128i InB = _mm_or_si128(_mm_cmpeq_epi8(B, B0), _mm_cmpeq_epi8(B, B1));
        return unsigned(_mm_movemask_epi8(_mm_and_si128(InA, InB)));
    }
};
#endif
} // namespace

bool TLogMatcher::Fits(const TPlan& Plan, const unsigned char* At) const
{
    ++FComparisons;
    return FoldTable[At[Plan.Probe[0]]] == Plan.Bytes[0][0] && FoldTable[At[Plan.Probe[1]]] == Plan.Bytes[1][0];
}

qsizetype TLogMatcher::NextCandidate(const TPlan& Plan, const unsigned char* D, qsizetype From,
                                     qsizetype LastStart) const
{
    qsizetype I = From;
    // Where the last try moved on by a byte or two, the next start is often
    // one already.
    if (I <= LastStart) {
        if (Fits(Plan, D + I)) return I;
        ++I;
    }
#ifdef __SSE2__
    const TProbeMask Mask(Plan.Probe, Plan.Bytes);
    for (; I + 15 <= LastStart; I += 16) {
        if (const unsigned Bits = Mask(D + I)) {
            const int Bit = std::countr_zero(Bits);
            FComparisons += Bit + 1;
            return I + Bit;
        }
        FComparisons += 16;
    }
#endif
    for (; I <= LastStart; ++I)
        if (Fits(Plan, D + I)) return I;
    return -1;
}

qsizetype TLogMatcher::PreviousCandidate(const TPlan& Plan, const unsigned char* D, qsizetype UpTo) const
{
    qsizetype I = UpTo;
    if (I >= 0) {
        if (Fits(Plan, D + I)) return I;
        --I;
    }
#ifdef __SSE2__
    const TProbeMask Mask(Plan.Probe, Plan.Bytes);
    // The sixteen starts that end at I, the last worth a try among them.
    for (; I >= 15; I -= 16) {
        if (const unsigned Bits = Mask(D + I - 15)) {
            const int Bit = 31 - std::countl_zero(Bits);
            FComparisons += 16 - Bit;
            return I - 15 + Bit;
        }
        FComparisons += 16;
    }
#endif
    for (; I >= 0; --I)
        if (Fits(Plan, D + I)) return I;
    return -1;
}

// The two-way search for the plan of one direction. Backward reads Data from
// its end, so that the first place found is the last occurrence. Positions
// J are counted in that reading order: the try at J compares the text with
// the log bytes J .. J + Size - 1 as read.
//
// Why it stays linear: the right part is compared left to right and never
// again over a log byte it has passed; a miss in it moves on by as much as
// it matched. The left part is compared only after a whole right part, and
// then the move is a period of the text (or past both parts), which is at
// least as long as the left part. Between tries that remember nothing, the
// next start whose two probe bytes fit is looked up, which skips nothing a
// try could find.
template <bool Backward>
qsizetype TLogMatcher::Find(const unsigned char* Data, qsizetype N, qsizetype From) const
{
    const TPlan& Plan = Backward ? FBackward : FForward;
    const auto* P = reinterpret_cast<const unsigned char*>(Plan.Text.constData());
    const qsizetype M = Plan.Text.size();
    const qsizetype LastStart = N - M;
    const auto At = [Data, N](qsizetype I) { return FoldTable[Backward ? Data[N - 1 - I] : Data[I]]; };
    qsizetype J = From;
    // Bytes 0 .. Memory - 1 of the text matched at J already, in the last try.
    qsizetype Memory = 0;
    while (J <= LastStart) {
        if (Memory == 0) {
            if (Backward) {
                const qsizetype Start = PreviousCandidate(Plan, Data, N - M - J);
                J = Start < 0 ? -1 : N - M - Start;
            } else {
                J = NextCandidate(Plan, Data, J, LastStart);
            }
            if (J < 0) return -1;
        }
        const qsizetype RightFrom = std::max(Plan.Split, Memory);
        qsizetype I = RightFrom;
        while (I < M && P[I] == At(J + I)) ++I;
        FComparisons += I - RightFrom + (I < M ? 1 : 0);
        if (I < M) {
            J += I - Plan.Split + 1;
            Memory = 0;
            continue;
        }
        qsizetype K = Plan.Split - 1;
        while (K >= Memory && P[K] == At(J + K)) --K;
        FComparisons += Plan.Split - 1 - K + (K >= Memory ? 1 : 0);
        if (K < Memory) return J;
        if (Plan.Periodic) {
            J += Plan.Period;
            Memory = M - Plan.Period;
        } else {
            J += Plan.Shift;
        }
    }
    return -1;
}

qsizetype TLogMatcher::IndexIn(QByteArrayView Data, qsizetype From) const
{
    const qsizetype L = FFolded.size();
    From = std::max<qsizetype>(From, 0);
    if (L == 0 || Data.size() - From < L) return -1;
    return Find<false>(reinterpret_cast<const unsigned char*>(Data.data()), Data.size(), From);
}

qsizetype TLogMatcher::LastIndexIn(QByteArrayView Data, qsizetype Before) const
{
    const qsizetype L = FFolded.size();
    const qsizetype UpTo = std::min(Before - 1, Data.size() - L);
    if (L == 0 || UpTo < 0) return -1;
    // Read from the end, the start UpTo is the place Size - L - UpTo.
    const qsizetype Found = Find<true>(reinterpret_cast<const unsigned char*>(Data.data()), Data.size(),
                                       Data.size() - L - UpTo);
    return Found < 0 ? -1 : Data.size() - L - Found;
}

TLogSearch::TLogSearch(TLogSource& Source, QByteArrayView Text, qint64 From, TDirection Direction, bool Wrap,
                       qint64 BlockSize)
    : FSource(Source)
    , FMatcher(Text)
    , FFrom(std::clamp(From, Source.Begin(), std::max(Source.Begin(), Source.End())))
    , FDirection(Direction)
    , FWrap(Wrap)
    // A block holds at least a few whole occurrences.
    , FBlockSize(std::max<qint64>(BlockSize, 4 * std::max<qsizetype>(FMatcher.Size(), 16)))
{
    if (FMatcher.IsEmpty()) {
        FFinished = true;
        return;
    }
    FBuffer.resize(FBlockSize + FMatcher.Size());
    FPos = FFrom;
    FHigh = FFrom;
}

bool TLogSearch::Step(qint64 Budget)
{
    const qint64 Stop = FRead + std::max<qint64>(Budget, 1);
    while (!FFinished && FRead < Stop) {
        if (FDirection == Forward) StepForward();
        else StepBackward();
    }
    return !FFinished;
}

void TLogSearch::Run()
{
    while (Step(FBlockSize * 16)) {}
}

void TLogSearch::EndPass()
{
    if (FPass == 0 && FWrap) {
        FPass = 1;
        if (FDirection == Forward) {
            FPos = FSource.Begin();
            FKept = 0;
            FStartLimit = FFrom;
            if (FStartLimit <= FPos) FFinished = true;
        } else {
            FLow = FFrom;
            FHigh = FSource.End();
            if (FHigh <= FLow) FFinished = true;
        }
        return;
    }
    FFinished = true;
}

void TLogSearch::StepForward()
{
    const qint64 L = FMatcher.Size();
    char* Buffer = FBuffer.data();
    // Bytes dropped at the start of the source since the last step are
    // gone, the kept ones among them.
    const qint64 Begin = FSource.Begin();
    if (FPos <= Begin) {
        FPos = Begin;
        FKept = 0;
    } else if (FPos - FKept < Begin) {
        const qint64 Keep = FPos - Begin;
        std::memmove(Buffer, Buffer + (FKept - Keep), size_t(Keep));
        FKept = Keep;
    }
    qint64 ReadEnd = FSource.End();
    if (FStartLimit >= 0) ReadEnd = std::min(ReadEnd, FStartLimit + L - 1);
    const qint64 Want = std::min(FBlockSize, ReadEnd - FPos);
    if (Want <= 0) return EndPass();
    const qint64 Got = std::max<qint64>(0, FSource.Read(FPos, Buffer + FKept, Want));
    FRead += Got;
    const qint64 Held = FKept + Got;
    const qint64 HeldFrom = FPos - FKept;
    const qsizetype Index = FMatcher.IndexIn(QByteArrayView(Buffer, Held));
    if (Index >= 0 && (FStartLimit < 0 || HeldFrom + Index < FStartLimit)) {
        FHit = HeldFrom + Index;
        FFinished = true;
        return;
    }
    FPos += Got;
    // An occurrence may begin in the last bytes and end in the next block.
    FKept = std::min(L - 1, Held);
    std::memmove(Buffer, Buffer + (Held - FKept), size_t(FKept));
    // Fewer bytes than asked: the source ends sooner than it said.
    if (Got < Want) EndPass();
}

void TLogSearch::StepBackward()
{
    const qint64 L = FMatcher.Size();
    const qint64 Low = std::max(FLow, FSource.Begin());
    if (FHigh <= Low) return EndPass();
    const qint64 BlockFrom = std::max(Low, FHigh - FBlockSize);
    // The block's last starts need the bytes after it that complete them.
    const qint64 Want = std::min(FSource.End(), FHigh + L - 1) - BlockFrom;
    const qint64 Got = Want > 0 ? std::max<qint64>(0, FSource.Read(BlockFrom, FBuffer.data(), Want)) : 0;
    FRead += Got;
    const qsizetype Index = FMatcher.LastIndexIn(QByteArrayView(FBuffer.constData(), Got), FHigh - BlockFrom);
    if (Index >= 0) {
        FHit = BlockFrom + Index;
        FFinished = true;
        return;
    }
    FHigh = BlockFrom;
}
