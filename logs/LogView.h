#pragma once
#include "logs/LogLines.h"
#include "logs/LogSource.h"
#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QList>
#include <algorithm>
#include <memory>

class QTextLayout;

// A read-only view of a log: the activity log, the sent-messages log and the
// debug log. It reads its source where it is shown instead of holding every
// line, so opening, scrolling and appending cost the same for a log of years
// as for a new one, and a line of many megabytes is drawn from the part on
// screen. It opens at the newest line and follows the end while it shows it;
// the user scrolls to any line, selects any stretch with the mouse (Shift
// extends) or selects all, and copies the text with CR LF line ends.
//
// A caret marks where the keys act: the arrows, Home and End, Page Up and
// Page Down move it (Shift selects on the way), Ctrl+Home and Ctrl+End go
// to the first and the newest line. While the view can scroll, a move up
// or down scrolls it with the caret, which keeps its row, as a pager does;
// Ctrl+Up and Ctrl+Down scroll without it. Assistive technology reads the
// text around the caret and on screen (LogViewAccessible), never the
// whole log.
//
// Rows are lines, never wrapped; sideways the view scrolls by characters.
// The vertical scroll bar stands for the bytes of the log, so its thumb goes
// where a line is in the log without counting every line first.
class TLogView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TLogView(QWidget* Parent = nullptr);
    ~TLogView() override;

    // The view reads Source from now on and owns it; it shows the newest
    // lines.
    void SetSource(std::unique_ptr<TLogSource> Source);
    TLogSource* Source() const { return FSource.get(); }

    // Looks again at the source: what was added shows at once (the view
    // follows the end while it shows the end), and a file that was replaced,
    // cut back or removed shows as it is now.
    void Refresh();
    // Looks again and shows the newest lines.
    void ShowNewest();
    // Empties the view: what the source holds now is hidden, what is added
    // later shows (a replaced or emptied file shows whole again).
    void Clear();

    bool HasSelection() const { return FAnchor != FCursor; }
    // The selected text, line ends as CR LF.
    QString SelectedText();
    void SelectAll();
    void Copy();
    // Selects the bytes From..To of the source.
    void Select(qint64 From, qint64 To);
    // Where the selection begins and ends in the source (equal: none).
    qint64 SelectionStart() const { return std::min(FAnchor, FCursor); }
    qint64 SelectionEnd() const { return std::max(FAnchor, FCursor); }
    // Selects the bytes From..To and brings them into sight: the view stays
    // where it is when their line is already on screen, and otherwise shows
    // the line a third of the way down; sideways it scrolls as far as needed
    // for them to show.
    void ShowRange(qint64 From, qint64 To);
    // Counts the times the view started over on other content (another
    // source, a file replaced or cut back): a position taken from the view
    // before the count moved means nothing now.
    quint64 Generation() const { return FGeneration; }

    // The whole text, lines separated by '\n', no line end after the last:
    // it reads the whole log, so it is for tests and short logs.
    QString PlainText();
    // The lines on screen, top first, as far as they show.
    QStringList VisibleLines();
    // True while the view shows the end of the log and follows it.
    bool FollowsEnd() const { return FFollow; }
    // Where the top row's line starts in the source (-1: no line).
    qint64 TopLine() const { return FTop; }
    // Where the text of the last line on screen ends (-1: no line).
    qint64 BottomLineEnd() const { return FRows.isEmpty() ? -1 : FRows.last().TextEnd; }
    // Scrolls so that the line holding byte Pos is the top row (as far as
    // the end allows).
    void ScrollToPos(qint64 Pos);

    // The caret (where a selection ends) and the anchor (where it starts),
    // as positions of the source.
    qint64 Caret() const { return FCursor; }
    qint64 Anchor() const { return FAnchor; }
    // Puts the caret at Pos and scrolls as little as shows it; without
    // Extend the selection goes.
    void SetCaret(qint64 Pos, bool Extend = false);
    // The lines the view reads, for reading the text around a place
    // (none before a source is set).
    TLogLines* Lines() const { return FLines.get(); }
    // Where byte Pos is drawn, in the viewport; empty when it is not on screen.
    QRect CharacterRect(qint64 Pos);
    // The byte drawn at Point of the viewport (the nearest on its row).
    qint64 PosAtPoint(const QPoint& Point) { return PosAt(Point); }

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;
    void timerEvent(QTimerEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void scrollContentsBy(int Dx, int Dy) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;

private:
    struct TRow {
        qint64 Start, TextEnd;
    };
    void Relayout();
    void ScrollLines(int Lines);
    void ScrollColumns(int Columns);
    void VerticalAction(int Action);
    int LineHeight() const;
    int FullRows() const;
    int MaxColumns() const;
    int ShownColumns() const;
    qint64 PosAt(const QPoint& Point);
    QString Shown(qint64 From, qint64 To);
    void LayOut(QTextLayout& Layout) const;
    void ClearSelection();
    // The caret's keys: Lines up (below 0) or down, Chars left or right.
    void MoveCaretLines(int Lines, bool Extend);
    void MoveCaretChars(int Chars, bool Extend);
    // Whether the caret's line is on one of the whole rows on screen.
    bool CaretShown() const;
    // A caret out of sight comes to where the user looks: the newest line
    // while the view follows the end, else the top row.
    void BringCaretIntoView();
    void ShowCaret();
    // Tells assistive technology where the caret and the selection are.
    void CaretMoved(qint64 OldAnchor, qint64 OldCursor);

    std::unique_ptr<TLogSource> FSource;
    std::unique_ptr<TLogLines> FLines;
    qint64 FTop = -1;          // start of the top row's line
    qint64 FLastPageTop = -1;  // the top when the last line is on the bottom row
    bool FFollow = true;
    int FColumn = 0;           // first character shown of every line
    qint64 FWidest = 0;        // longest line laid out so far, in characters
    qint64 FScale = 1;         // bytes per step of the vertical scroll bar
    QList<TRow> FRows;
    bool FSettingBars = false;
    qint64 FAnchor = 0, FCursor = 0;
    qint64 FCaretColumn = -1; // the column a move up or down aims at (-1: the caret's own)
    bool FSelecting = false;
    QPoint FLastMouse;
    int FWheelRest = 0;
    quint64 FGeneration = 0;
    QBasicTimer FPoll;       // looks at the file while it shows
    QBasicTimer FAutoScroll; // while a selection is dragged past the edge
};
