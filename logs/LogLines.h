#pragma once
#include "logs/LogSource.h"
#include <QByteArray>
#include <QString>
#include <array>

// The lines of a log source, found where they are needed instead of indexed
// up front: a view asks for the few lines on screen, so its cost does not
// grow with the log. A line ends at CR LF, a lone CR or a lone LF, and a
// final line end adds no empty line; every other byte (a NUL among them) is
// part of its line. The line end belongs to the line it ends.
//
// Positions are the source's. The bytes read are kept in a few blocks, so
// walking the lines on screen reads each block of the file once; a line
// longer than a screen is remembered once found, so scrolling past a line of
// many megabytes scans it once.
class TLogLines {
public:
    explicit TLogLines(TLogSource& Source);

    // Brings the lines in line with the source (TLogSource::Sync) and drops
    // whatever became stale.
    TLogSource::TChange Sync();
    qint64 Begin() const { return FBegin; }
    qint64 End() const { return FEnd; }
    bool IsEmpty() const { return FEnd <= FBegin; }

    // Start of the line that holds the byte at Pos; at End, of the last line.
    qint64 LineStart(qint64 Pos);
    // Where the text of the line starting at Start ends: its line end, or End.
    qint64 TextEnd(qint64 Start);
    // Length of the line end at Pos (2 for CR LF, 1 for CR or LF, 0 at End).
    int BreakLength(qint64 Pos);
    // Start of the next line, or -1 after the last.
    qint64 NextLine(qint64 Start);
    // Start of the line before, or -1 before the first.
    qint64 PreviousLine(qint64 Start);
    // Start of the last line, or -1 when there is no line.
    qint64 LastLine();

    // The bytes From..To, as they are.
    QByteArray Bytes(qint64 From, qint64 To);
    // The text From..To with every line end written as LineEnd; with
    // DropFinalBreak a line end at To is left out.
    QString Text(qint64 From, qint64 To, QByteArrayView LineEnd, bool DropFinalBreak = false);

    static constexpr qint64 BlockSize = 64 * 1024;

private:
    struct TBlock {
        qint64 Lo = -1, Hi = -1; // bytes [Lo, Hi) of the source
        QByteArray Bytes;
        quint64 Used = 0;
    };
    // A line longer than LongLine, once found: every byte from Start to
    // Known is in it, and TextEnd is where its text ends (-1: not yet known).
    struct TLongLine {
        qint64 Start = -1, Known = -1, TextEnd = -1;
    };
    static constexpr qint64 LongLine = 4096;

    void DropBlocks();
    const TBlock* BlockAt(qint64 Pos);
    int ByteAt(qint64 Pos);
    qint64 FindBreak(qint64 From);
    qint64 FindBreakBefore(qint64 To);
    TLongLine* LongLineAt(qint64 Pos);
    void RememberLongLine(qint64 Start, qint64 Known, qint64 TextEnd);

    TLogSource& FSource;
    qint64 FBegin = 0, FEnd = 0;
    std::array<TBlock, 8> FBlocks;
    std::array<TLongLine, 32> FLongLines;
    quint64 FClock = 0;
    int FNextLongLine = 0;
};
