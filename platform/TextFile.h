#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// Appends bytes to a file, creating it (owner-only, 0600) when missing. Raises
// EInOutError with the system's description and the file name when any step
// fails; the file is then left as it was, so records never run together.
void AppendToFile(const QString& FileName, const QByteArray& Bytes);
// Replaces a file's contents atomically: the new content is written under
// "<file>.PelkoVivozav-ny" beside it, flushed and renamed over it. Raises
// EInOutError naming the file and the cause on failure, leaving the old file
// whole. An existing file keeps its mode, a new one is created owner-only
// (0600); a link is followed, and a file the user may not write is refused.
// When the folder refuses the temporary file, an existing file the user may
// write is written in place instead. Its old content is then first kept in
// OldContentFolder(), with the file's identity, its modification time and
// the new content; a failed write puts the old bytes back at once, and a
// write cut short by a kill is undone by RecoverInterruptedWrites at the
// next start. Where the old content cannot be kept, nothing is written, and
// the error names the backup folder.
void WriteFileAtomic(const QString& FileName, const QByteArray& Bytes);
// Reads a whole file; false when it is missing or unreadable.
bool ReadWholeFile(const QString& FileName, QByteArray& Bytes);

// What tells one state of a file from another without reading it: a file
// written or replaced since shows another stamp. Only a regular file has
// one; a folder or a device in its place reads as no file at all.
struct TFileStamp {
    bool Exists = false;
    quint64 Device = 0, Inode = 0;
    qint64 Size = 0;
    qint64 Modified = 0; // nanoseconds
    bool operator==(const TFileStamp&) const = default;
};
TFileStamp FileStampOf(const QString& FileName);

// Where an in-place write keeps the old content of its file until it is
// done: "<the user's data folder>/PelkoVivozav/Sikkerhedskopi/" unless set
// (tests point it elsewhere). Always ends with '/'.
QString OldContentFolder();
void SetOldContentFolder(const QString& Folder);

// Run at start, before any of the files is read. For each of FileNames: an
// in-place write that a kill cut short is settled (the file keeps the new
// content when it got all of it, else it gets its old content back), and the
// program's own temporary files that a kill left beside it are removed.
// A file is never put back when it was written after the cut write (it was
// replaced, or holds what that write cannot have left): its old content is
// then set aside in OldContentFolder() as a file of its own, and so is a
// damaged copy, and a copy for a file whose folder is gone (moved). Raises
// EInOutError telling, one line each, where each set-aside copy lies and
// naming a file whose old content could not be put back (that content is
// then kept for the next start).
void RecoverInterruptedWrites(const QStringList& FileNames);
