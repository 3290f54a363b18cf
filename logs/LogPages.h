#pragma once
// The three log pages. "Log" and "Afsendte beskeder" show a log file, which
// a double click empties after asking; "Debug log" shows the traffic with
// the service, kept in memory for this run only. Ctrl+F finds text in each
// (TLogFindBar).
#include "platform/AnsiText.h"
#include <QObject>

class QWidget;
class TDebugLogStore;
class TLogView;
class TPageHost;

class TLogPage : public QObject {
    Q_OBJECT
public:
    // ViewName is the view's control; a double click on it asks Question
    // and empties FileName.
    TLogPage(QWidget* Area, const char* ViewName, TPageHost& Host, const QString& FileName, const QString& Question,
             QObject* Parent);

    // The file grew: the view shows what was added.
    void Refresh();
    // Looks at the file again and opens at its newest line.
    void ShowNewest();
    // "MemoLogDblClick" and "MemoSendteBeskederDblClick"; the Delete key in
    // the view does the same.
    void DblClick();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    TPageHost& FHost;
    TLogView* FView;
    QString FFileName;
    QString FQuestion;
};

class TDebugLogPage : public QObject {
    Q_OBJECT
public:
    TDebugLogPage(QWidget* Area, TPageHost& Host, QObject* Parent);

    // One request as sent or one answer as received.
    void Add(const AnsiString& Text, bool Outgoing);

private:
    TPageHost& FHost;
    TLogView* MemoDebugLog;
    TDebugLogStore* FStore; // the view's, which owns it
};
