#pragma once
#include <QByteArray>
#include <QString>

// Appends bytes to a file, creating it when missing. Raises EInOutError with
// the system's description and the file name when any step fails.
void AppendToFile(const QString& FileName, const QByteArray& Bytes);
// Replaces a file's contents atomically (temporary file, flush, rename);
// raises EInOutError naming the file on failure, leaving the old file whole.
void WriteFileAtomic(const QString& FileName, const QByteArray& Bytes);
// Reads a whole file; false when it is missing or unreadable.
bool ReadWholeFile(const QString& FileName, QByteArray& Bytes);
