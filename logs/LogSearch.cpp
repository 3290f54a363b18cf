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

TLogMatcher::TLogMatcher(QByteArrayView Text)
    : FFolded(Text.toByteArray())
{
    for (char& C : FFolded) C = char(FoldTable[static_cast<unsigned char>(C)]);
    if (FFolded.isEmpty()) return;
    const auto Variants = [](unsigned char Folded, unsigned char (&Out)[2]) {
        Out[0] = Out[1] = Folded;
        for (int C = 0; C < 256; ++C)
            if (FoldTable[C] == Folded && C != Folded) Out[1] = static_cast<unsigned char>(C);
    };
    Variants(static_cast<unsigned char>(FFolded.front()), FFirst);
    Variants(static_cast<unsigned char>(FFolded.back()), FLast);
}

bool TLogMatcher::MiddleMatches(const unsigned char* At) const
{
    const auto* P = reinterpret_cast<const unsigned char*>(FFolded.constData());
    for (qsizetype K = 1, Last = FFolded.size() - 1; K < Last; ++K)
        if (FoldTable[At[K]] != P[K]) return false;
    return true;
}

bool TLogMatcher::MatchesAt(const char* At) const
{
    const auto* D = reinterpret_cast<const unsigned char*>(At);
    const auto* P = reinterpret_cast<const unsigned char*>(FFolded.constData());
    for (qsizetype K = 0; K < FFolded.size(); ++K)
        if (FoldTable[D[K]] != P[K]) return false;
    return true;
}

qsizetype TLogMatcher::IndexIn(QByteArrayView Data, qsizetype From) const
{
    const qsizetype L = FFolded.size();
    From = std::max<qsizetype>(From, 0);
    if (L == 0 || Data.size() - From < L) return -1;
    const auto* D = reinterpret_cast<const unsigned char*>(Data.data());
    const qsizetype LastStart = Data.size() - L;
    qsizetype I = From;
#ifdef __SSE2__
    // Sixteen starts at a time: only where both the first and the last byte
    // of the text are in place are the bytes between looked at.
    const __m128i F0 = _mm_set1_epi8(char(FFirst[0])), F1 = _mm_set1_epi8(char(FFirst[1]));
    const __m128i L0 = _mm_set1_epi8(char(FLast[0])), L1 = _mm_set1_epi8(char(FLast[1]));
    for (; I + 15 <= LastStart; I += 16) {
        const __m128i A = _mm_loadu_si128(reinterpret_cast<const __m128i*>(D + I));
        const __m128i B = _mm_loadu_si128(reinterpret_cast<const __m128i*>(D + I + L - 1));
        const __m128i First = _mm_or_si128(_mm_cmpeq_epi8(A, F0), _mm_cmpeq_epi8(A, F1));
        const __m128i Last = _mm_or_si128(_mm_cmpeq_epi8(B, L0), _mm_cmpeq_epi8(B, L1));
        unsigned Mask = unsigned(_mm_movemask_epi8(_mm_and_si128(First, Last)));
        while (Mask) {
            const int Bit = std::countr_zero(Mask);
            if (MiddleMatches(D + I + Bit)) return I + Bit;
            Mask &= Mask - 1;
        }
    }
#endif
    const unsigned char First = static_cast<unsigned char>(FFolded.front());
    const unsigned char Last = static_cast<unsigned char>(FFolded.back());
    for (; I <= LastStart; ++I)
        if (FoldTable[D[I]] == First && FoldTable[D[I + L - 1]] == Last && MiddleMatches(D + I)) return I;
    return -1;
}

qsizetype TLogMatcher::LastIndexIn(QByteArrayView Data, qsizetype Before) const
{
    qsizetype Last = -1;
    for (qsizetype I = IndexIn(Data); I >= 0 && I < Before; I = IndexIn(Data, I + 1)) Last = I;
    return Last;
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
