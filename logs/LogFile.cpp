/*
 * Follows a file on disk by comparing stamps: Sync takes a new stamp, decides from device, inode,
 * size and the remembered tail whether the file grew or changed, and End and Read then work within
 * that stamp's size. Until the next Sync, bytes appended meanwhile stay out of reach.
 */
#include "logs/LogFile.h"
#include <algorithm>

namespace {
constexpr qint64 TailSize = 16;
}

TLogFile::TLogFile(const QString& FileName)
    : FFileName(FileName)
{
}


// Opens on first need; unbuffered, so that a read does not return bytes Qt fetched before the file
// changed.
bool TLogFile::OpenFile()
{
    if (FFile.isOpen()) return true;
    FFile.setFileName(FFileName);
    return FFile.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

// Works from FStamp, so Sync must store the new stamp first. A size of 100 reads 16 bytes from 84;
// a size of 10 reads all 10 from 0.
QByteArray TLogFile::ReadTail()
{
    const qint64 From = std::max<qint64>(0, FStamp.Size - TailSize);
    QByteArray Tail(FStamp.Size - From, Qt::Uninitialized);
    if (Tail.isEmpty()) return Tail;
    if (!OpenFile() || !FFile.seek(From)) return QByteArray();
    const qint64 Got = FFile.read(Tail.data(), Tail.size());
    Tail.resize(std::max<qint64>(Got, 0));
    return Tail;
}

TLogSource::TChange TLogFile::Sync()
{
    const TFileStamp Now = FileStampOf(FFileName);
    if (Now == FStamp) return Unchanged;
    const bool SameFile = Now.Exists && FStamp.Exists && Now.Device == FStamp.Device && Now.Inode == FStamp.Inode;
    const TFileStamp Before = FStamp;
    FStamp = Now;
    if (!SameFile || Now.Size < Before.Size) {
        // Another file, or this one cut back (a cleared log among them):
        // whatever is there now shows whole.
        FFile.close();
        FFloor = 0;
        FTail = ReadTail();
        return Changed;
    }
    if (Now.Size > Before.Size) {
        // Grown; an append leaves the bytes before the old end alone.
        QByteArray Old(FTail.size(), Qt::Uninitialized);
        // The old tail ended at the old end: with 100 bytes before and a tail of 16, it must still
        // stand at 84.
        const qint64 From = Before.Size - FTail.size();
        const bool Kept = FTail.isEmpty()
            || (OpenFile() && FFile.seek(From) && FFile.read(Old.data(), Old.size()) == Old.size() && Old == FTail);
        FTail = ReadTail();
        return Kept ? Grown : Changed;
    }
    // Same size, written again in place.
    FTail = ReadTail();
    return Changed;
}

qint64 TLogFile::Begin() const { return std::min(FFloor, End()); }

qint64 TLogFile::End() const { return FStamp.Exists ? FStamp.Size : 0; }

qint64 TLogFile::Read(qint64 Pos, char* Buffer, qint64 Size)
{
    Size = std::min(Size, End() - Pos);
    if (Size <= 0 || Pos < 0 || !OpenFile() || !FFile.seek(Pos)) return 0;
    // A read may return less than asked, and a file cut back since Sync ends the loop early, so
    // the result can be below Size.
    qint64 Done = 0;
    while (Done < Size) {
        const qint64 Got = FFile.read(Buffer + Done, Size - Done);
        if (Got <= 0) break;
        Done += Got;
    }
    return Done;
}

// Only moves the floor and leaves the file alone; text appended later lies above the floor and
// shows.
void TLogFile::HideAll() { FFloor = End(); }
