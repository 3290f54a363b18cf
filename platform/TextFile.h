#pragma once
#include <QByteArray>
#include <QString>

// Appends bytes to a file, creating it (owner-only, 0600) when missing. Raises
// EInOutError with the system's description and the file name when any step
// fails; the file is then left as it was, so records never run together.
void AppendToFile(const QString& FileName, const QByteArray& Bytes);
// Replaces a file's contents atomically (temporary file, flush, rename);
// raises EInOutError naming the file on failure, leaving the old file whole.
// An existing file keeps its mode, a new one is created owner-only (0600).
// When the folder refuses the temporary file, an existing writable file is
// written in place instead (then a failure half-way can leave it cut off).
void WriteFileAtomic(const QString& FileName, const QByteArray& Bytes);
// Reads a whole file; false when it is missing or unreadable.
bool ReadWholeFile(const QString& FileName, QByteArray& Bytes);
