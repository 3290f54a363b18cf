/*
 * Finds lines by scanning outward from a position for a CR or LF: forwards for where a text ends,
 * backwards for where a line starts. The scans read through BlockAt, which keeps eight blocks and
 * refills the least recently used one, so a block pointer holds only until the next BlockAt call.
 * Long lines leave a note in FLongLines, which LineStart and TextEnd consult before they scan. A
 * read that comes back short pulls FEnd in, even in the middle of a lookup. Growth or change in
 * the source shows only after Sync.
 */
#include "logs/LogLines.h"
#include "platform/AnsiText.h"
#include <algorithm>
#include <cstring>

namespace {
// The last CR or LF in D[0, Size), or nullptr.
const char* LastBreak(const char* D, qint64 Size)
{
#if defined(__GLIBC__)
    const char* Lf = static_cast<const char*>(memrchr(D, '\n', size_t(Size)));
    // A CR counts only behind the last LF: in "a\nb\rc" the LF is at 1, the search goes on from 2,
    // and the CR at 3 is the answer.
    const qint64 After = Lf ? Lf - D + 1 : 0;
    const char* Cr = static_cast<const char*>(memrchr(D + After, '\r', size_t(Size - After)));
    return Cr ? Cr : Lf;
#else
    for (qint64 I = Size - 1; I >= 0; --I)
        if (D[I] == '\n' || D[I] == '\r') return D + I;
    return nullptr;
#endif
}

// The first CR or LF in D[0, Size), or nullptr.
const char* FirstBreak(const char* D, qint64 Size)
{
    const char* Lf = static_cast<const char*>(std::memchr(D, '\n', size_t(Size)));
    // Looking for a CR only before the LF makes a CR LF count from its CR: in "ab\r\n" the LF is
    // at 3, the CR at 2, and 2 wins.
    const char* Cr = static_cast<const char*>(std::memchr(D, '\r', size_t(Lf ? Lf - D : Size)));
    return Cr ? Cr : Lf;
}
}

TLogLines::TLogLines(TLogSource& Source)
    : FSource(Source)
    , FBegin(Source.Begin())
    , FEnd(Source.End())
{
}

void TLogLines::DropBlocks()
{
    for (TBlock& B : FBlocks) B = TBlock();
}

TLogSource::TChange TLogLines::Sync()
{
    const qint64 OldBegin = FBegin, OldEnd = FEnd;
    const TLogSource::TChange Change = FSource.Sync();
    FBegin = FSource.Begin();
    FEnd = FSource.End();
    if (Change == TLogSource::Changed) {
        DropBlocks();
        FLongLines.fill(TLongLine());
        return Change;
    }
    // Compares the range held here, not the source's answer, since a short read may have pulled
    // FEnd in after the last Sync.
    if (FBegin == OldBegin && FEnd == OldEnd) return TLogSource::Unchanged;
    // Added at the end, dropped or hidden at the start: what lies between is
    // as it was. A block read up to the old end is short, and a line that
    // reached the old end may go on now.
    for (TBlock& B : FBlocks)
        if (B.Hi <= FBegin || B.Hi >= OldEnd || B.Hi > FEnd) B = TBlock();
    for (TLongLine& L : FLongLines) {
        if (L.Start < FBegin || L.Known >= FEnd) L = TLongLine();
        else if (L.TextEnd >= OldEnd || L.TextEnd > FEnd) L.TextEnd = -1;
    }
    return TLogSource::Grown;
}

const TLogLines::TBlock* TLogLines::BlockAt(qint64 Pos)
{
    if (Pos < FBegin || Pos >= FEnd) return nullptr;
    const qint64 Key = Pos / BlockSize;
    // An empty block has Used 0 and the clock hands out 1 first, so empty slots are filled before
    // a block in use is given up.
    TBlock* Victim = &FBlocks[0];
    for (TBlock& B : FBlocks) {
        if (B.Lo >= 0 && B.Lo <= Pos && Pos < B.Hi) {
            B.Used = ++FClock;
            return &B;
        }
        if (B.Used < Victim->Used) Victim = &B;
    }
    TBlock& B = *Victim;
    // Blocks lie on multiples of BlockSize, cut to the range: Pos 70000 gives Key 1, so bytes
    // 65536 up to 131072, or up to FEnd if that comes first.
    B.Lo = std::max(Key * BlockSize, FBegin);
    B.Hi = std::min((Key + 1) * BlockSize, FEnd);
    B.Bytes.resize(B.Hi - B.Lo);
    const qint64 Got = FSource.Read(B.Lo, B.Bytes.data(), B.Hi - B.Lo);
    if (Got < B.Hi - B.Lo) {
        // The source ended sooner than it said (a file cut back since the
        // last look): nothing past what it gave exists.
        B.Hi = B.Lo + std::max<qint64>(Got, 0);
        B.Bytes.resize(B.Hi - B.Lo);
        FEnd = B.Hi;
    }
    B.Used = ++FClock;
    if (Pos >= B.Hi) {
        B = TBlock();
        return nullptr;
    }
    return &B;
}

int TLogLines::ByteAt(qint64 Pos)
{
    const TBlock* B = BlockAt(Pos);
    return B ? static_cast<unsigned char>(B->Bytes[Pos - B->Lo]) : -1;
}

qint64 TLogLines::FindBreak(qint64 From)
{
    qint64 P = std::max(From, FBegin);
    while (P < FEnd) {
        const TBlock* B = BlockAt(P);
        if (!B) break;
        const char* D = B->Bytes.constData() + (P - B->Lo);
        if (const char* Found = FirstBreak(D, B->Hi - P)) return P + (Found - D);
        P = B->Hi;
    }
    return FEnd;
}

qint64 TLogLines::FindBreakBefore(qint64 To)
{
    qint64 P = std::min(To, FEnd);
    while (P > FBegin) {
        const TBlock* B = BlockAt(P - 1);
        if (!B) {
            // A short read has just moved FEnd below P, so the search goes on from the new end; P
            // - 1 makes sure it moves at all.
            P = std::min(P - 1, FEnd);
            continue;
        }
        // A block read before the source dropped bytes at its start may still reach below FBegin.
        const qint64 Lo = std::max(B->Lo, FBegin);
        const char* D = B->Bytes.constData() + (Lo - B->Lo);
        if (const char* Found = LastBreak(D, P - Lo)) return Lo + (Found - D);
        P = Lo;
    }
    return -1;
}

TLogLines::TLongLine* TLogLines::LongLineAt(qint64 Pos)
{
    for (TLongLine& L : FLongLines) {
        if (L.Start < 0 || Pos < L.Start) continue;
        // Both bounds are inclusive, because the line end at TextEnd belongs to the line it ends.
        if (Pos <= std::max(L.Known, L.TextEnd)) return &L;
    }
    return nullptr;
}

void TLogLines::RememberLongLine(qint64 Start, qint64 Known, qint64 TextEnd)
{
    // A line has one entry, found by its Start: Known only grows, and a TextEnd of -1 leaves an
    // end already found alone. A new line overwrites the slots in turn.
    for (TLongLine& L : FLongLines) {
        if (L.Start != Start) continue;
        L.Known = std::max(L.Known, Known);
        if (TextEnd >= 0) L.TextEnd = TextEnd;
        return;
    }
    FLongLines[FNextLongLine] = {Start, Known, TextEnd};
    FNextLongLine = (FNextLongLine + 1) % int(FLongLines.size());
}

qint64 TLogLines::LineStart(qint64 Pos)
{
    if (IsEmpty()) return FBegin;
    Pos = std::clamp(Pos, FBegin, FEnd - 1);
    // The LF of a CR LF ends the same line as its CR.
    if (Pos > FBegin && ByteAt(Pos) == '\n' && ByteAt(Pos - 1) == '\r') --Pos;
    if (const TLongLine* L = LongLineAt(Pos)) return L->Start;
    // The byte at Pos itself is not looked at, so a position on a line end gives the line it ends.
    // In "ab\r\ncd", 3 steps back to the CR at 2 and gives 0, while 4 gives 4.
    const qint64 Break = FindBreakBefore(Pos);
    const qint64 Start = Break < 0 ? FBegin : Break + 1;
    if (Pos - Start >= LongLine) RememberLongLine(Start, Pos, -1);
    return Start;
}

qint64 TLogLines::TextEnd(qint64 Start)
{
    qint64 From = Start;
    for (const TLongLine& L : FLongLines) {
        if (L.Start != Start) continue;
        if (L.TextEnd >= 0) return L.TextEnd;
        From = L.Known; // no line end before this
    }
    const qint64 End = FindBreak(From);
    if (End - Start >= LongLine) RememberLongLine(Start, End, End);
    return End;
}

int TLogLines::BreakLength(qint64 Pos)
{
    const int C = ByteAt(Pos);
    if (C == '\n') return 1;
    // Past the end ByteAt gives -1, so a CR as the very last byte has length 1 until an LF is
    // added behind it.
    if (C == '\r') return ByteAt(Pos + 1) == '\n' ? 2 : 1;
    return 0;
}

qint64 TLogLines::NextLine(qint64 Start)
{
    if (Start < FBegin || Start >= FEnd) return -1;
    const qint64 End = TextEnd(Start);
    const qint64 Next = End + BreakLength(End);
    // A line end that closes the log starts no further line: for "a\n" End is 1, Next is 2, which
    // equals FEnd, and the answer is -1.
    return Next < FEnd ? Next : -1;
}

qint64 TLogLines::PreviousLine(qint64 Start)
{
    if (Start <= FBegin || IsEmpty()) return -1;
    // The byte before Start is the end of the line before, which LineStart counts to that line. A
    // Start at or past End gives the last line.
    return LineStart(std::min(Start, FEnd) - 1);
}

qint64 TLogLines::LastLine()
{
    if (IsEmpty()) return -1;
    return LineStart(FEnd - 1);
}

QByteArray TLogLines::Bytes(qint64 From, qint64 To)
{
    From = std::max(From, FBegin);
    To = std::min(To, FEnd);
    QByteArray Out;
    if (To <= From) return Out;
    if (To - From > BlockSize) {
        // A long stretch goes past the blocks, which keep serving the screen.
        Out.resize(To - From);
        const qint64 Got = FSource.Read(From, Out.data(), To - From);
        if (Got < To - From) {
            FEnd = From + std::max<qint64>(Got, 0);
            Out.resize(FEnd - From);
        }
        return Out;
    }
    Out.reserve(To - From);
    // FEnd is read again on each turn, since BlockAt may lower it.
    for (qint64 P = From; P < std::min(To, FEnd);) {
        const TBlock* B = BlockAt(P);
        if (!B) break;
        const qint64 Take = std::min(To, B->Hi) - P;
        Out.append(B->Bytes.constData() + (P - B->Lo), Take);
        P += Take;
    }
    return Out;
}

QString TLogLines::Text(qint64 From, qint64 To, QByteArrayView LineEnd, bool DropFinalBreak)
{
    From = std::max(From, FBegin);
    To = std::min(To, FEnd);
    QByteArray Out;
    if (To > From) Out.reserve(To - From);
    // A CR waits for the byte after it, also across two pieces, so a CR LF split between them is
    // still written as one LineEnd.
    bool PendingCr = false;
    qsizetype FinalBreak = -1; // where the line end written last begins
    const auto Break = [&] {
        FinalBreak = Out.size();
        Out.append(LineEnd);
    };
    constexpr qint64 Piece = 1024 * 1024;
    for (qint64 P = From; P < To;) {
        const QByteArray Chunk = Bytes(P, std::min(To, P + Piece));
        if (Chunk.isEmpty()) break;
        for (const char C : Chunk) {
            if (PendingCr) {
                PendingCr = false;
                Break();
                if (C == '\n') continue;
            }
            if (C == '\r') PendingCr = true;
            else if (C == '\n') Break();
            else Out.append(C);
        }
        P += Chunk.size();
    }
    if (PendingCr) Break();
    // True only when nothing was written after the last line end, and just that one goes: with
    // LineEnd "\n", "a\r\n\r\n" becomes "a\n\n" and is cut to "a\n".
    if (DropFinalBreak && FinalBreak >= 0 && FinalBreak + LineEnd.size() == Out.size()) Out.truncate(FinalBreak);
    return AnsiToQString(Out);
}
