#pragma once
#include "logs/LogSearch.h"
#include <QBasicTimer>
#include <QRect>
#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QShortcut;
class QToolButton;
class TLogView;
class TPageHost;

// The find bar of a log page: Ctrl+F opens it below the view with "Søg:"
// and the text to look for, Enter or F3 finds the next occurrence and
// Shift+Enter or Shift+F3 the one before, Escape closes it. A hit is
// selected and brought into sight. The search goes round: past the end it
// goes on from the start (and the other way), and says so. Case does not
// matter (see TLogSearch).
//
// A next search begins just after the start of the selection (the last hit),
// or at the top line shown; a previous one just before the selection, or
// at the end of the last line shown.
//
// A log of years is searched a few megabytes at a time between the window's
// other work, so the window stays usable meanwhile; typing, closing the bar
// or starting another search drops the running one.
class TLogFindBar : public QWidget {
    Q_OBJECT
public:
    // Lies below View, in its parent (in its column where the parent is laid
    // out in one); the keys work wherever Page shows.
    TLogFindBar(TLogView* View, TPageHost& Host, QWidget* Page);
    ~TLogFindBar() override;

    // Ctrl+F: shows the bar, the field ready for the text; a short
    // selection of one line becomes the text.
    void Open();
    // Escape: drops a running search and hides the bar.
    void Close();
    void FindNext();
    void FindPrevious();

    bool IsOpen() const { return FOpen; }
    bool Searching() const { return FWork.isActive(); }
    // What the bar says about the last search ("Ikke fundet" ...).
    QString Message() const;

    // Bytes searched between two turns of the event loop.
    static constexpr qint64 StepBudget = 4 * TLogSearch::DefaultBlockSize;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void timerEvent(QTimerEvent* Event) override;

private:
    void ShowBar();
    void Start(TLogSearch::TDirection Direction);
    void Cancel();
    void Finish();
    void Say(const QString& Text);

    TLogView* FView;
    TPageHost& FHost;
    QLabel* FCaption;
    QLineEdit* FEdit;
    QPushButton* FPrevious;
    QPushButton* FNext;
    QLabel* FMessage;
    QToolButton* FClose;
    QShortcut* FEscape;
    bool FOpen = false;
    // Placed by the layout of the view's column; else by hand, below the
    // view, which keeps its place while the bar is closed in FViewPlace.
    bool FInColumn = false;
    QRect FViewPlace;
    std::unique_ptr<TLogSearch> FSearch;
    TLogSearch::TDirection FDirection = TLogSearch::Forward;
    quint64 FGeneration = 0;
    QBasicTimer FWork;
};
