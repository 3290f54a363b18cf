/*
 * Keeps log entries in memory at positions that only count up, so a position is not reused once
 * its entry is dropped. Add drops whole entries from the front until the new one fits the budget,
 * then copies its bytes into the pieces. Sync tells whether either end moved since its last call,
 * and Read gathers a range across piece borders.
 */
#include "logs/DebugLogStore.h"
#include <algorithm>
#include <cstring>

namespace {
constexpr qint64 PieceSize = 256 * 1024;
}

TDebugLogStore::TDebugLogStore(qint64 Budget)
    : FBudget(Budget)
{
}

// Needs at least one entry in FStarts. A piece goes only when its last byte lies before FBegin, so
// the front piece may still carry bytes of dropped entries.
void TDebugLogStore::DropOldest()
{
    FStarts.pop_front();
    FBegin = FStarts.empty() ? FEnd : FStarts.front();
    while (!FPieces.empty() && FPieces.front().Start + FPieces.front().Bytes.size() <= FBegin)
        FPieces.pop_front();
}

void TDebugLogStore::Append(const char* Data, qint64 Size)
{
    while (Size > 0) {
        if (FPieces.empty() || FPieces.back().Bytes.size() >= FPieces.back().Bytes.capacity()) {
            FPieces.push_back({FEnd, QByteArray()});
            FPieces.back().Bytes.reserve(std::max(PieceSize, Size));
        }
        QByteArray& Piece = FPieces.back().Bytes;
        const qint64 Take = std::min<qint64>(Size, Piece.capacity() - Piece.size());
        Piece.append(Data, Take);
        Data += Take;
        Size -= Take;
        FEnd += Take;
    }
}

void TDebugLogStore::Add(const QByteArray& Entry)
{
    // With a budget of 100 and 90 bytes held, a 20-byte entry counts as 22, so entries go until at
    // most 78 bytes remain.
    const qint64 Size = Entry.size() + 2;
    while (!FStarts.empty() && FEnd - FBegin + Size > FBudget)
        DropOldest();
    FStarts.push_back(FEnd);
    Append(Entry.constData(), Entry.size());
    Append("\r\n", 2);
}

TLogSource::TChange TDebugLogStore::Sync()
{
    if (FSyncedBegin == FBegin && FSyncedEnd == FEnd) return Unchanged;
    // Entries are only ever added at the end and dropped at the start.
    FSyncedBegin = FBegin;
    FSyncedEnd = FEnd;
    return Grown;
}

qint64 TDebugLogStore::Read(qint64 Pos, char* Buffer, qint64 Size)
{
    Pos = std::max(Pos, FBegin);
    Size = std::min(Size, FEnd - Pos);
    if (Size <= 0) return 0;
    // The last piece that starts at or before Pos.
    auto It = std::upper_bound(FPieces.begin(), FPieces.end(), Pos,
                               [](qint64 P, const TPiece& Piece) { return P < Piece.Start; });
    // The front piece starts at or before FBegin, so there is a piece to step back to.
    --It;
    qint64 Done = 0;
    for (; It != FPieces.end() && Done < Size; ++It) {
        const qint64 Offset = Pos + Done - It->Start;
        const qint64 Take = std::min<qint64>(Size - Done, It->Bytes.size() - Offset);
        std::memcpy(Buffer + Done, It->Bytes.constData() + Offset, size_t(Take));
        Done += Take;
    }
    return Done;
}

void TDebugLogStore::HideAll()
{
    FStarts.clear();
    FPieces.clear();
    FBegin = FEnd;
}
