#pragma once
#include <QtGlobal>

// What a log view reads: a run of code page 1252 bytes at positions
// [Begin, End) that grows at the end. A log file is one; the debug log kept
// in memory is another. Positions never move: a source that drops its oldest
// bytes raises Begin instead, so a reader's positions stay valid.
class TLogSource {
public:
    enum TChange {
        Unchanged,
        // Bytes were added at the end (and Begin may have risen); every byte
        // between the new Begin and the old End is as it was.
        Grown,
        // Bytes already read may differ (the file was replaced, cut back or
        // rewritten): whatever a reader kept of them is stale.
        Changed,
    };

    virtual ~TLogSource() = default;

    // Looks again at what the source reads from; Begin and End are as of the
    // last call.
    virtual TChange Sync() = 0;
    virtual qint64 Begin() const = 0;
    virtual qint64 End() const = 0;
    // Copies up to Size bytes from Pos (Begin <= Pos <= End) into Buffer and
    // gives the number copied. Fewer than asked means the source now ends
    // sooner than End says (a file cut back since the last Sync).
    virtual qint64 Read(qint64 Pos, char* Buffer, qint64 Size) = 0;
    // Hides everything the source holds now: Begin moves to End, and what is
    // added later shows. A source that is replaced or emptied afterwards shows
    // whole again.
    virtual void HideAll() = 0;
};
