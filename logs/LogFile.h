#pragma once
#include "platform/TextFile.h"
#include "logs/LogSource.h"
#include <QByteArray>
#include <QFile>
#include <QString>

// A log file as its view reads it. Nothing of it is loaded: bytes are read
// when a view asks for them, so a file of years costs no more than a new
// one. The file may change under the view at any time (the program appends
// to it, the user clears it, another program replaces or cuts it back, or
// it goes away); Sync notices, and a missing or unreadable file reads as an
// empty one.
class TLogFile : public TLogSource {
public:
    explicit TLogFile(const QString& FileName);

    TChange Sync() override;
    qint64 Begin() const override;
    qint64 End() const override;
    qint64 Read(qint64 Pos, char* Buffer, qint64 Size) override;
    void HideAll() override;

    const QString& FileName() const { return FFileName; }

private:
    bool OpenFile();
    QByteArray ReadTail();

    QString FFileName;
    // Kept open while the file stays the same one; a replaced file is opened
    // anew. Reading through a handle the writer does not know of disturbs
    // neither the appends nor the atomic replacement of a cleared log.
    QFile FFile;
    TFileStamp FStamp;
    // The last bytes seen before End: a file that grew but no longer holds
    // them was rewritten, not appended to.
    QByteArray FTail;
    qint64 FFloor = 0;
};
