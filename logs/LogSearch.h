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
//
// The search costs a small, fixed number of byte comparisons for each byte
// searched, whatever the text and the log hold: a text that almost matches
// long runs of the log ("xxx...yxxx..." in a log of "xxx...") costs no more
// than one that never begins to match. It compares the text in two parts
// split where the text's own repetitions cannot make it look at a log byte
// twice over (the two-way string matching of Crochemore and Perrin), after
// two of the text's bytes (the first of its right part, and its last) have
// picked the places worth a try.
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

    // The work IndexIn and LastIndexIn have done so far: each log byte
    // compared with a byte of the text, and each place looked at for the
    // two bytes that pick the tries. It stays below a small multiple of the
    // bytes searched (six), so that work, and with it the time a step of a
    // search takes, follows the bytes read.
    qint64 Comparisons() const { return FComparisons; }

private:
    // Where the text splits, and how far it may move on, for one direction.
    struct TPlan {
        QByteArray Text;        // folded, in the order it is compared
        qsizetype Split = 0;    // the right part starts here
        qsizetype Period = 1;   // the text repeats after this many bytes (Periodic)
        qsizetype Shift = 1;    // how far a whole right part followed by a miss moves on (not Periodic)
        bool Periodic = false;  // the left part recurs one period on
        // Two places of an occurrence, counted from its start in the log,
        // and each byte that folds to the text's byte there (twice the same
        // where only one does): a start is tried only where both are in place.
        qsizetype Probe[2] = {0, 0};
        unsigned char Bytes[2][2] = {{0, 0}, {0, 0}};
    };
    static TPlan MakePlan(QByteArray Folded);

    template <bool Backward>
    qsizetype Find(const unsigned char* Data, qsizetype Size, qsizetype From) const;
    bool Fits(const TPlan& Plan, const unsigned char* At) const;
    qsizetype NextCandidate(const TPlan& Plan, const unsigned char* Data, qsizetype From, qsizetype LastStart) const;
    qsizetype PreviousCandidate(const TPlan& Plan, const unsigned char* Data, qsizetype UpTo) const;

    QByteArray FFolded;
    // The text as compared front to back, and back to front.
    TPlan FForward, FBackward;
    mutable qint64 FComparisons = 0;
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
    // The matcher's work so far (TLogMatcher::Comparisons): a small multiple
    // of the bytes read, so a step's budget of bytes bounds its time.
    qint64 Comparisons() const { return FMatcher.Comparisons(); }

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
