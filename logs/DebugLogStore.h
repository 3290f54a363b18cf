#pragma once
#include "logs/LogSource.h"
#include <QByteArray>
#include <deque>

// The debug log of the service traffic, kept in memory for the run. The
// program lives in the tray for months and logs two entries per balance
// refresh, so only the newest entries that fit in a fixed budget are kept:
// whole entries are dropped from the oldest end. The newest entry always
// stays whole, even one larger than the budget (the transport caps an
// answer's size, so that stays bounded too).
class TDebugLogStore : public TLogSource {
public:
    static constexpr qint64 DefaultBudget = 8 * 1024 * 1024;

    explicit TDebugLogStore(qint64 Budget = DefaultBudget);

    // Adds one entry; a line end (CR LF) follows it in the log.
    void Add(const QByteArray& Entry);
    // Bytes held, line ends included.
    qint64 Size() const { return FEnd - FBegin; }
    qsizetype Count() const { return qsizetype(FStarts.size()); }
    qint64 Budget() const { return FBudget; }

    TChange Sync() override;
    qint64 Begin() const override { return FBegin; }
    qint64 End() const override { return FEnd; }
    qint64 Read(qint64 Pos, char* Buffer, qint64 Size) override;
    // Drops every entry.
    void HideAll() override;

private:
    void DropOldest();
    void Append(const char* Data, qint64 Size);

    // The text lives in large pieces rather than one allocation per entry,
    // so that many small entries cost little beyond their bytes.
    struct TPiece {
        qint64 Start;
        QByteArray Bytes;
    };
    std::deque<TPiece> FPieces;
    std::deque<qint64> FStarts; // where each entry begins
    qint64 FBudget;
    qint64 FBegin = 0, FEnd = 0;
    qint64 FSyncedBegin = 0, FSyncedEnd = 0;
};
