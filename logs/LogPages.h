#pragma once
// The three log pages. "Log" and "Afsendte beskeder" show a log file, which
// a double click empties after asking; "Debug log" shows the traffic with
// the service, kept in memory for this run only. Ctrl+F finds text in each
// (TLogFindBar).
#include "platform/AnsiText.h"
#include <QWidget>
#include <memory>

namespace Ui {
class TLogPage;
class TDebugLogPage;
}
class TDebugLogStore;
class TLogView;
class TPageHost;

// Which log file a log page shows: its controls' names and the question
// before it is emptied go with it.
enum class TLogKind {
    Activity, // "Log": Log.txt, the view "MemoLog"
    Sent,     // "Afsendte beskeder": SendteSMS.txt, the view "MemoSendteBeskeder"
};

class TLogPage : public QWidget {
    Q_OBJECT
public:
    // A double click on the view asks whether to empty FileName.
    TLogPage(TLogKind Kind, TPageHost& Host, const QString& FileName, QWidget* Parent = nullptr);
    ~TLogPage() override;
    Ui::TLogPage& Controls() const { return *ui; }
    TLogView* View() const;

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
    const std::unique_ptr<Ui::TLogPage> ui;
    TPageHost& FHost;
    QString FFileName;
    QString FQuestion;
};

class TDebugLogPage : public QWidget {
    Q_OBJECT
public:
    explicit TDebugLogPage(TPageHost& Host, QWidget* Parent = nullptr);
    ~TDebugLogPage() override;
    Ui::TDebugLogPage& Controls() const { return *ui; }

    // One request as sent or one answer as received.
    void Add(const AnsiString& Text, bool Outgoing);

private:
    const std::unique_ptr<Ui::TDebugLogPage> ui;
    TPageHost& FHost;
    TDebugLogStore* FStore; // the view's, which owns it
};
