#pragma once
#include "logs/LogSource.h"
#include <QByteArray>
#include <QByteArrayView>

// Finding text in a log as its reader expects: upper and lower case are the
// same letter, æ and Æ, ø and Ø, å and Å among them, and so are the other
// letters of code page 1252 that have both cases (é/É, ü/Ü, š/Š, ÿ/Ÿ ...).
// Nothing else is folded: "aa" does not find "å", nor "e" find "é". A log
// holds what was written, and the hit that is selected is exactly the text
// that was asked for, letter for letter.

// C as the search compares it: its lower-case letter, or C itself.
unsigned char FoldCase(unsigned char C);

// A text to look for in code page 1252 bytes, ignoring case.
class TLogMatcher {
public:
    explicit TLogMatcher(QByteArrayView Text);

    qsizetype Size() const { return FFolded.size(); }
    bool IsEmpty() const { return FFolded.isEmpty(); }
    // Where the first whole occurrence in Data starts, at From or after; -1
    // when there is none.
    qsizetype IndexIn(QByteArrayView Data, qsizetype From = 0) const;
    // Where the last whole occurrence in Data starts that starts before
    // Before; -1 when there is none.
    qsizetype LastIndexIn(QByteArrayView Data, qsizetype Before) const;
    // True when Size bytes at At are the text.
    bool MatchesAt(const char* At) const;

private:
    bool MiddleMatches(const unsigned char* At) const;

    QByteArray FFolded;
    // Each byte that folds to the first and to the last byte of the text
    // (twice the same where only one does).
    unsigned char FFirst[2] = {0, 0}, FLast[2] = {0, 0};
};

// One search through a log source for the next or the previous occurrence
// of a text. The source is read a block at a time and never held whole, so
// a log of any size costs one block of memory; the work is done in steps, so
// that a window can go on between them and drop the search at any time.
//
// Forward finds the first occurrence that starts at From or after, Backward
// the last one that starts before From. With Wrap, a search that reaches the
// end (the start) goes on from the other end up to From, and reports that
// it went round.
//
// The source may grow between steps, and drop bytes at its start (the debug
// log does): what is gone is skipped. A source that was replaced is the
// caller's to notice; its positions mean nothing to this search any more.
class TLogSearch {
public:
    enum TDirection { Forward, Backward };
    static constexpr qint64 DefaultBlockSize = 1 << 20;

    TLogSearch(TLogSource& Source, QByteArrayView Text, qint64 From, TDirection Direction, bool Wrap,
               qint64 BlockSize = DefaultBlockSize);

    // Reads and searches blocks until about Budget bytes have been read (at
    // least one block) or the search is over. False once it is over.
    bool Step(qint64 Budget);
    // Searches to the end.
    void Run();

    bool Finished() const { return FFinished; }
    bool Found() const { return FHit >= 0; }
    qint64 HitFrom() const { return FHit; }
    qint64 HitTo() const { return FHit < 0 ? -1 : FHit + FMatcher.Size(); }
    // The search went on from the other end: the hit lies there, or there
    // was none in the whole source.
    bool Wrapped() const { return FPass > 0; }
    // Bytes read so far.
    qint64 Read() const { return FRead; }

private:
    void StepForward();
    void StepBackward();
    void EndPass();

    TLogSource& FSource;
    TLogMatcher FMatcher;
    qint64 FFrom;
    TDirection FDirection;
    bool FWrap;
    qint64 FBlockSize;
    QByteArray FBuffer;
    int FPass = 0;
    // Forward: the next byte to read, the bytes before it kept from the
    // last block (an occurrence may begin there) and the first start that
    // is not this pass's.
    qint64 FPos = 0, FKept = 0, FStartLimit = -1;
    // Backward: this pass's starts lie in [FLow, FHigh), FHigh moving down.
    qint64 FLow = 0, FHigh = 0;
    qint64 FHit = -1;
    qint64 FRead = 0;
    bool FFinished = false;
};
