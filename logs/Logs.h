#pragma once
#include "platform/AnsiText.h"
#include "service/RequestKinds.h"
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>

// Where the program gets "now" from; tests hand in a fixed clock.
using TClock = std::function<QDateTime()>;
TClock SystemClock();

// The time separator of the system's regional settings (':' where they use a colon).
QChar SystemTimeSeparator();

// "dd-mm-yyyy hh:nn:ss: " and "dd-mm-yyyy hh:nn:ss ", every ':' standing
// for the regional time separator.
AnsiString LogStamp(const QDateTime& When, QChar TimeSeparator = SystemTimeSeparator());
AnsiString SentStamp(const QDateTime& When, QChar TimeSeparator = SystemTimeSeparator());

// The activity log ("Log.txt"): one line per event, the time stamp first,
// each line ended by CR LF and appended to what the file holds. The file is
// read where it is shown; Written tells the views to look again.
class TActivityLog : public QObject {
    Q_OBJECT
public:
    TActivityLog(const QString& FileName, TClock Clock, QObject* Parent = nullptr);
    // Appends LogStamp(now) + Text. A line that cannot be written raises the
    // error naming the file, and the file is left as it was.
    void Write(const AnsiString& Text);
    const QString& FileName() const { return FFileName; }

signals:
    // A line was added to the file.
    void Written();

private:
    const QString FFileName;
    TClock FClock;
};

// One record of the sent-messages log, lines joined by CR LF, without the
// final line end. MessageText is the message exactly as sent (line breaks
// CR LF, a final one kept), so a text ending in a line break leaves an empty
// line before the closing hyphens.
AnsiString SentRecord(const AnsiString& Stamp, const AnsiString& FromNumber, const QList<AnsiString>& Recipients,
                      const AnsiString& MessageText);

// What the sent-messages log gets, after a send's record, when the send
// did not go or may not have: a record of its own, in the same style (the
// stamp line, the one Line that says so, the closing hyphens), without the
// final line end. A send that went adds nothing, so its record stays as it
// always was.
AnsiString SentOutcomeRecord(const AnsiString& Stamp, const AnsiString& Line);

// What the status label shows: "Klar - " in front of every text but "Klar"
// itself while logged on.
AnsiString StatusLabelText(const AnsiString& Text, TLogonState LogonState);

// Every line of a log file, read whole (the views read only what they show);
// empty when the file cannot be read.
QStringList LoadLogLines(const QString& FileName);

// The data files beside the executable.
struct TDataFiles {
    explicit TDataFiles(const QString& Folder);
    const QString IniFileName, LogFileName, PersonFileName, SentFileName, StdTextFileName, VersionLogFileName;
};
