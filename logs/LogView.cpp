/*
 * Shows a page of a log that may be far larger than memory should hold, and lets the user scroll,
 * select and copy it. Places in the log are byte positions in the source, and FTop, FAnchor and
 * FCursor keep them from one event to the next. Scrolling methods change FTop, FFollow or FColumn
 * and then call Relayout, which settles the three, lists the rows in FRows and sets the scroll
 * bars. Refresh has to come before anything that needs the log's current end, since the bounds
 * move when the source is synced. Painting, mouse hits and character rectangles cut and lay out a
 * row in the same way, so they agree on where each character stands.
 */
#include "logs/LogView.h"
#include "logs/LogViewAccessible.h"
#include "platform/AnsiText.h"
#include "platform/FocusRing.h"
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>
#include <climits>

namespace {
// Space between the frame and the text, as a text edit leaves it.
constexpr int Margin = 4;
// How often a showing view looks whether its file changed on disk.
constexpr int PollMs = 1000;
// Most text told to assistive technology at once when lines come in.
constexpr qint64 MostToldAppended = 4096;
}

TLogView::TLogView(QWidget* Parent)
    : QAbstractScrollArea(Parent)
{
    // Bars that came and went would change the viewport's size, and resizeEvent would then call
    // Relayout again while it was setting their ranges.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    // The signal comes after the bar has worked out its new position but before it takes it as its
    // value, so VerticalAction can still put another position in its place.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, &TLogView::VerticalAction);
    InstallLogViewAccessible();
    ShowFocusRing(this);
}

TLogView::~TLogView() = default;

void TLogView::SetSource(std::unique_ptr<TLogSource> Source)
{
    // The lines are built on the source, so they go before the source they were built on is
    // replaced.
    FLines.reset();
    FSource = std::move(Source);
    if (FSource) {
        FLines = std::make_unique<TLogLines>(*FSource);
        FLines->Sync();
    }
    // -1 stands for no line. With FFollow set, Relayout then opens the new source at its last
    // page.
    FTop = FLastPageTop = -1;
    FFollow = true;
    FColumn = 0;
    FWidest = 0;
    ++FGeneration;
    ClearSelection();
    Relayout();
}

void TLogView::Refresh()
{
    if (!FLines) return;
    // Sync moves both bounds, so the old ones are taken first: the bytes that came in are those
    // from OldEnd to the new End.
    const qint64 OldBegin = FLines->Begin(), OldEnd = FLines->End();
    const TLogSource::TChange Change = FLines->Sync();
    if (Change == TLogSource::Unchanged) return;
    // Lines that come in are told to assistive technology as text added at
    // the end, at most a few kilobytes of them.
    if (Change == TLogSource::Grown && FLines->Begin() == OldBegin && QAccessible::isActive()) {
        // Of 10000 new bytes the first 4096 are told. Offsets count from Begin, which is why
        // nothing is told here when Begin has moved.
        const qint64 To = std::min(FLines->End(), OldEnd + MostToldAppended);
        QAccessibleTextInsertEvent Inserted(this, int(std::min<qint64>(OldEnd - OldBegin, INT_MAX)),
                                            AnsiToQString(FLines->Bytes(OldEnd, To)));
        QAccessible::updateAccessibility(&Inserted);
    }
    if (Change == TLogSource::Changed) {
        // Nothing seen before is known to be there still.
        ++FGeneration;
        ClearSelection();
        FWidest = 0;
        // The old top may now fall inside a line, so it goes back to that line's start. If it lies
        // beyond the new last page, Relayout pulls it up.
        if (FTop >= 0) FTop = FLines->LineStart(FTop);
    } else {
        // Dropped at the start: what is gone can be neither shown nor selected.
        FAnchor = std::max(FAnchor, FLines->Begin());
        FCursor = std::max(FCursor, FLines->Begin());
        if (FTop >= 0 && FTop < FLines->Begin()) FTop = FLines->Begin();
    }
    // The time stamps stand at the start of the lines: keep them in sight
    // while the newest lines come in.
    if (FFollow) FColumn = 0;
    Relayout();
}

void TLogView::ShowNewest()
{
    // Syncing first lets the last page be that of the log as it is now. FFollow then makes
    // Relayout go there wherever FTop was.
    Refresh();
    FFollow = true;
    FColumn = 0;
    Relayout();
}

void TLogView::Clear()
{
    if (!FSource) return;
    // Hiding moves only the source's Begin. The lines learn of it in Refresh, so the view is reset
    // after that.
    FSource->HideAll();
    Refresh();
    ClearSelection();
    FWidest = 0;
    FFollow = true;
    FColumn = 0;
    Relayout();
}

void TLogView::ClearSelection()
{
    // Anchor and cursor at the same place mean that nothing is selected. A drag under way ends
    // too, so its timer cannot set the cursor again.
    FAnchor = FCursor = 0;
    FCaretColumn = -1;
    FSelecting = false;
    FAutoScroll.stop();
}

// Never less than 1, because rows are counted and mouse positions turned into rows by dividing by
// it.
int TLogView::LineHeight() const { return std::max(1, fontMetrics().lineSpacing()); }

// Counts the rows that fit whole: a viewport 104 pixels high with lines of 20 gives (104 - 4) / 20
// = 5. Relayout lists 104 / 20 + 1 = 6, so that a row cut off at the bottom is painted as well.
int TLogView::FullRows() const { return std::max(1, (viewport()->height() - Margin) / LineHeight()); }

int TLogView::MaxColumns() const
{
    // Enough characters for the widest row even of the narrowest glyphs;
    // what does not fit is clipped.
    return viewport()->width() / 2 + 2;
}

// An estimate from the average character width, good enough for the scroll range: 808 pixels less
// two margins of 4, at 8 pixels a character, is 100 columns.
int TLogView::ShownColumns() const
{
    const int AverageWidth = std::max(1, fontMetrics().averageCharWidth());
    return std::max(1, (viewport()->width() - 2 * Margin) / AverageWidth);
}

// The order matters: the last page is found first, because it decides whether FTop may stay; the
// rows are listed from FTop; and the bars are set from the rows. It reads no more lines than a
// page or so, whatever the size of the log.
void TLogView::Relayout()
{
    FRows.clear();
    const qint64 Last = FLines ? FLines->LastLine() : -1;
    if (Last < 0) {
        FTop = FLastPageTop = -1;
    } else {
        qint64 PageTop = Last;
        for (int I = 1; I < FullRows(); ++I) {
            const qint64 Previous = FLines->PreviousLine(PageTop);
            if (Previous < 0) break;
            PageTop = Previous;
        }
        FLastPageTop = PageTop;
        // Any top at or past the last page becomes the last page and turns following on. A
        // caller's FFollow = false therefore lasts only while FTop is above that page.
        if (FFollow || FTop < 0 || FTop >= FLastPageTop) {
            FTop = FLastPageTop;
            FFollow = true;
        }
        const int Rows = viewport()->height() / LineHeight() + 1;
        for (qint64 Line = FTop; Line >= 0 && FRows.size() < Rows; Line = FLines->NextLine(Line)) {
            const qint64 TextEnd = FLines->TextEnd(Line);
            FRows.append({Line, TextEnd});
            // Grows with the rows seen so far, as measuring the whole log would mean reading it.
            // It is not lowered by scrolling, so the horizontal range does not shrink under the
            // user.
            FWidest = std::max(FWidest, TextEnd - Line);
        }
    }

    // Setting a bar's value calls scrollContentsBy, which would take it for the user's scrolling
    // and lay out again from inside this method.
    FSettingBars = true;
    QScrollBar* V = verticalScrollBar();
    if (FTop < 0) {
        V->setRange(0, 0);
        V->setPageStep(1);
    } else {
        const qint64 Begin = FLines->Begin();
        // The bar counts bytes from Begin, but in an int. Each of its units stands for FScale
        // bytes: 1 for a log under 2 GB, and for 5,000,000,000 bytes 1 + 2 = 3, which brings the
        // range down to about 1,667 million.
        FScale = 1 + (FLines->End() - Begin) / INT_MAX;
        V->setRange(0, int((FLastPageTop - Begin) / FScale));
        const qint64 Shown = (FRows.isEmpty() ? FTop : FRows.last().TextEnd) - FTop;
        V->setPageStep(int(std::max<qint64>(1, Shown / FScale)));
        V->setSingleStep(1);
        // While the user holds the handle it stays where the mouse has it. A line's start seldom
        // matches the handle's place exactly, and setting the value would make it jump.
        if (!V->isSliderDown()) V->setValue(int((FTop - Begin) / FScale));
    }
    QScrollBar* H = horizontalScrollBar();
    const int AverageWidth = std::max(1, fontMetrics().averageCharWidth());
    const int Columns = ShownColumns();
    // One column more than the widest row needs: a widest row of 120 with 100 columns shown gives
    // a maximum of 21. Rows that all fit give 0.
    H->setRange(0, int(std::clamp<qint64>(FWidest - Columns + 1, 0, INT_MAX)));
    H->setPageStep(Columns);
    H->setSingleStep(std::max(1, 20 / AverageWidth));
    FColumn = std::min(FColumn, H->maximum());
    H->setValue(FColumn);
    FSettingBars = false;
    viewport()->update();
}

// Called by Qt when either bar's value changes. The contents are not shifted by pixels: the bar's
// value is turned into a column or a line, and the view is drawn anew.
void TLogView::scrollContentsBy(int, int)
{
    if (FSettingBars || !FLines) return;
    const int Column = horizontalScrollBar()->value();
    if (Column != FColumn) {
        FColumn = Column;
        viewport()->update();
    }
    QScrollBar* V = verticalScrollBar();
    // Compared in the bar's units, not in bytes. With a scale above 1 several tops share one
    // value, and going back from the value could move the view to an earlier line.
    if (FTop < 0 || V->value() == int((FTop - FLines->Begin()) / FScale)) return;
    // Dragged or clicked on the bar: the line that holds the byte there.
    if (V->value() >= V->maximum()) {
        // The maximum is rounded down, so it cannot be turned back into a position: with a scale
        // of 3 and the last page 1000 bytes from Begin it is 333, which gives byte 999, in the
        // line before that page.
        FFollow = true;
    } else {
        FTop = FLines->LineStart(FLines->Begin() + qint64(V->value()) * FScale);
        FFollow = FTop >= FLastPageTop;
    }
    Relayout();
}

// The bar's units are bytes, so its own steps would not follow the lines. Steps and pages are done
// here in whole lines, a page leaving one row of the old view in sight. A drag falls to the
// default and is left to scrollContentsBy.
void TLogView::VerticalAction(int Action)
{
    switch (Action) {
    case QAbstractSlider::SliderSingleStepAdd: ScrollLines(1); break;
    case QAbstractSlider::SliderSingleStepSub: ScrollLines(-1); break;
    case QAbstractSlider::SliderPageStepAdd: ScrollLines(std::max(1, FullRows() - 1)); break;
    case QAbstractSlider::SliderPageStepSub: ScrollLines(-std::max(1, FullRows() - 1)); break;
    case QAbstractSlider::SliderToMinimum: ScrollToPos(FLines ? FLines->Begin() : 0); break;
    case QAbstractSlider::SliderToMaximum: ShowNewest(); break;
    default: return;
    }
    // The bar moves where the lines took the view, not by its own steps.
    if (FLines && FTop >= 0) verticalScrollBar()->setSliderPosition(int((FTop - FLines->Begin()) / FScale));
}

// Stops at the first line one way and at the last page the other. Scrolling up from the last page
// ends following, and coming back to it starts it again.
void TLogView::ScrollLines(int Lines)
{
    if (!FLines || FTop < 0) return;
    for (; Lines > 0; --Lines) {
        const qint64 Next = FLines->NextLine(FTop);
        if (FTop >= FLastPageTop || Next < 0) break;
        FTop = Next;
    }
    for (; Lines < 0; ++Lines) {
        const qint64 Previous = FLines->PreviousLine(FTop);
        if (Previous < 0) break;
        FTop = Previous;
    }
    FFollow = FTop >= FLastPageTop;
    Relayout();
}

void TLogView::ScrollToPos(qint64 Pos)
{
    if (!FLines || FLines->IsEmpty()) return;
    FTop = FLines->LineStart(Pos);
    FFollow = false;
    Relayout();
}

void TLogView::ScrollColumns(int Columns)
{
    QScrollBar* H = horizontalScrollBar();
    // FColumn is not set here: the bar's change of value reaches scrollContentsBy, which takes the
    // column over.
    H->setValue(std::clamp(FColumn + Columns, 0, H->maximum()));
}

QString TLogView::Shown(qint64 From, qint64 To)
{
    QString Text = AnsiToQString(FLines->Bytes(From, To));
    // Control characters other than the tab would draw as nothing (or move
    // the pen); they show as their pictures, one for one, so every byte of
    // the line keeps its place.
    for (QChar& C : Text) {
        const char16_t U = C.unicode();
        // Escape, 0x1B, becomes U+241B. Delete, 0x7F, lies outside that run and has a picture of
        // its own.
        if (U < 0x20 && U != '\t') C = QChar(char16_t(0x2400 + U));
        else if (U == 0x7F) C = QChar(char16_t(0x2421));
    }
    return Text;
}

void TLogView::LayOut(QTextLayout& Layout) const
{
    QTextOption Option;
    Option.setWrapMode(QTextOption::NoWrap);
    Layout.setTextOption(Option);
    // Keeps the shaped text after endLayout, for the drawing and the cursor positions asked for
    // next.
    Layout.setCacheEnabled(true);
    Layout.beginLayout();
    QTextLine Line = Layout.createLine();
    if (Line.isValid()) {
        Line.setLineWidth(1e6);
        Line.setPosition(QPointF(0, 0));
    }
    Layout.endLayout();
}

void TLogView::paintEvent(QPaintEvent*)
{
    // Another program may have cut the file back or replaced it since the
    // last look: what is painted is what the file holds now.
    Refresh();
    QPainter P(viewport());
    const QPalette& Pal = palette();
    const bool Caret = hasFocus() && FLines;
    if (Caret && FRows.isEmpty()) P.fillRect(QRectF(Margin - 1, Margin / 2, 2, LineHeight()), Pal.brush(QPalette::Text));
    if (!FLines || FRows.isEmpty()) return;
    const qint64 CaretLine = Caret ? FLines->LineStart(FCursor) : -1;
    P.setPen(Pal.color(QPalette::Text));
    const qint64 SelFrom = std::min(FAnchor, FCursor), SelTo = std::max(FAnchor, FCursor);
    QTextCharFormat Selected;
    Selected.setBackground(Pal.brush(QPalette::Highlight));
    Selected.setForeground(Pal.brush(QPalette::HighlightedText));
    const int Height = LineHeight();
    int Y = Margin / 2;
    for (const TRow& Row : std::as_const(FRows)) {
        // The part of the row from the scrolled column on. A row of bytes 1000 to 1010 with
        // FColumn 30 gives From = To = 1010: an empty text, which can still carry the caret or a
        // selected line end.
        const qint64 From = std::min(Row.Start + FColumn, Row.TextEnd);
        const qint64 To = std::min(Row.TextEnd, From + MaxColumns());
        QTextLayout Layout(Shown(From, To), font(), viewport());
        LayOut(Layout);
        QList<QTextLayout::FormatRange> Ranges;
        if (SelFrom < To && SelTo > From) {
            // Format ranges count from the start of the slice: a selection of 1005 to 1020 over a
            // slice of 1000 to 1010 starts at 5 and is 5 long.
            const qint64 A = std::max(SelFrom, From), B = std::min(SelTo, To);
            Ranges.append({int(A - From), int(B - A), Selected});
        }
        Layout.draw(&P, QPointF(Margin, Y), Ranges);
        // A selected line end shows as a selected blank after the text.
        if (To == Row.TextEnd && SelFrom <= Row.TextEnd && SelTo > Row.TextEnd) {
            const qreal X = Margin + (Layout.lineCount() ? Layout.lineAt(0).naturalTextWidth() : 0);
            P.fillRect(QRectF(X, Y, fontMetrics().horizontalAdvance(QLatin1Char(' ')), Height), Selected.background());
        }
        // The caret: a bar two pixels wide before its character.
        if (Caret && CaretLine == Row.Start && FCursor >= From && FCursor <= To) {
            const qreal X = Margin + (Layout.lineCount() ? Layout.lineAt(0).cursorToX(int(FCursor - From)) : 0);
            P.fillRect(QRectF(X - 1, Y, 2, Height), Pal.brush(QPalette::Text));
        }
        Y += Height;
    }
}

qint64 TLogView::PosAt(const QPoint& Point)
{
    if (!FLines || FRows.isEmpty()) return FLines ? FLines->Begin() : 0;
    // With lines of 20 pixels, y = 45 gives (45 - 2) / 20 = 2, the third row. Well above the
    // viewport it is negative, so the test on y below comes before it is used as an index. Points
    // above and below give a place in the first and the last row, which a drag out of the view
    // relies on.
    const int Row = (Point.y() - Margin / 2) / LineHeight();
    if (Point.y() < Margin / 2) return FRows.first().Start + std::min<qint64>(FColumn, FRows.first().TextEnd - FRows.first().Start);
    if (Row >= FRows.size()) return FRows.last().TextEnd;
    const TRow& R = FRows[Row];
    const qint64 From = std::min(R.Start + FColumn, R.TextEnd);
    const qint64 To = std::min(R.TextEnd, From + MaxColumns());
    QTextLayout Layout(Shown(From, To), font(), viewport());
    LayOut(Layout);
    const int Column = Layout.lineCount() ? Layout.lineAt(0).xToCursor(Point.x() - Margin) : 0;
    return std::min(From + Column, R.TextEnd);
}

// From becomes the anchor and To the caret, so To may be the smaller. The view does not scroll;
// ShowRange does that.
void TLogView::Select(qint64 From, qint64 To)
{
    if (!FLines) return;
    const qint64 OldAnchor = FAnchor, OldCursor = FCursor;
    FAnchor = std::clamp(From, FLines->Begin(), FLines->End());
    FCursor = std::clamp(To, FLines->Begin(), FLines->End());
    FCaretColumn = -1;
    viewport()->update();
    CaretMoved(OldAnchor, OldCursor);
}

void TLogView::ShowRange(qint64 From, qint64 To)
{
    if (!FLines || FLines->IsEmpty()) return;
    Select(From, To);
    // Read back because Select has clamped both ends to what the source holds.
    From = SelectionStart();
    To = SelectionEnd();
    const qint64 Line = FLines->LineStart(From);
    bool OnScreen = false;
    for (qsizetype Row = 0; Row < std::min<qsizetype>(FRows.size(), FullRows()); ++Row)
        OnScreen = OnScreen || FRows[Row].Start == Line;
    if (!OnScreen) {
        // Some lines above it show where it stands.
        qint64 Top = Line;
        for (int Row = 0; Row < FullRows() / 3; ++Row) {
            const qint64 Previous = FLines->PreviousLine(Top);
            if (Previous < 0) break;
            Top = Previous;
        }
        FTop = Top;
        FFollow = false;
    }
    // The start of the line stays in sight when the text fits beside it.
    const int Columns = ShownColumns();
    const qint64 Column = From - Line, ColumnEnd = To - Line;
    // With 100 columns shown, a range at columns 250 to 260 scrolls to 250 - 25 = 225, which
    // leaves some text before it in sight. A range already in sight leaves the column alone, and
    // Relayout limits it to the bar's range.
    if (ColumnEnd <= Columns) FColumn = 0;
    else if (Column < FColumn || ColumnEnd > qint64(FColumn) + Columns)
        FColumn = int(std::clamp<qint64>(Column - Columns / 4, 0, INT_MAX));
    Relayout();
}

void TLogView::SelectAll()
{
    if (FLines) Select(FLines->Begin(), FLines->End());
}

QString TLogView::SelectedText()
{
    if (!FLines || !HasSelection()) return QString();
    return FLines->Text(std::min(FAnchor, FCursor), std::max(FAnchor, FCursor), "\r\n");
}

void TLogView::Copy()
{
    if (HasSelection()) QGuiApplication::clipboard()->setText(SelectedText());
}

QString TLogView::PlainText()
{
    Refresh();
    if (!FLines) return QString();
    return FLines->Text(FLines->Begin(), FLines->End(), "\n", true);
}

// The same slices as paintEvent draws, a row cut off at the bottom among them, but with control
// characters as they are and not as pictures.
QStringList TLogView::VisibleLines()
{
    QStringList Lines;
    for (const TRow& Row : std::as_const(FRows)) {
        const qint64 From = std::min(Row.Start + FColumn, Row.TextEnd);
        Lines << AnsiToQString(FLines->Bytes(From, std::min(Row.TextEnd, From + MaxColumns())));
    }
    return Lines;
}

void TLogView::mousePressEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(Event);
    const qint64 Pos = PosAt(Event->position().toPoint());
    const qint64 OldAnchor = FAnchor, OldCursor = FCursor;
    // With Shift the old anchor stays, and the selection runs from there to the click.
    if (!(Event->modifiers() & Qt::ShiftModifier)) FAnchor = Pos;
    FCursor = Pos;
    FCaretColumn = -1;
    FSelecting = true;
    FLastMouse = Event->position().toPoint();
    viewport()->update();
    CaretMoved(OldAnchor, OldCursor);
}

void TLogView::mouseMoveEvent(QMouseEvent* Event)
{
    if (!FSelecting) return;
    FLastMouse = Event->position().toPoint();
    const bool Outside = FLastMouse.y() < 0 || FLastMouse.y() >= viewport()->height();
    // Starting a running timer begins its wait again, so a mouse that kept moving could hold the
    // scrolling back.
    if (Outside && !FAutoScroll.isActive()) FAutoScroll.start(50, this);
    if (!Outside) FAutoScroll.stop();
    FCursor = PosAt(FLastMouse);
    viewport()->update();
}

void TLogView::mouseReleaseEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseReleaseEvent(Event);
    if (FSelecting) {
        const qint64 OldCursor = FCursor;
        FCursor = PosAt(Event->position().toPoint());
        viewport()->update();
        CaretMoved(FAnchor, OldCursor);
    }
    FSelecting = false;
    FAutoScroll.stop();
}

void TLogView::wheelEvent(QWheelEvent* Event)
{
    const QPoint Delta = Event->angleDelta();
    if (Delta.y() != 0) {
        // A notch is 120 units, and finer wheels send less. The rest is carried over: two turns of
        // 80 give no step, then 160 / 120 = 1 step with 40 left.
        FWheelRest += Delta.y();
        const int Steps = FWheelRest / 120;
        FWheelRest -= Steps * 120;
        ScrollLines(-Steps * QApplication::wheelScrollLines());
    } else if (Delta.x() != 0) {
        ScrollColumns(-Delta.x() / 120 * horizontalScrollBar()->singleStep() * 3);
    }
    Event->accept();
}

void TLogView::keyPressEvent(QKeyEvent* Event)
{
    if (Event == QKeySequence::Copy) return Copy();
    if (Event == QKeySequence::SelectAll) return SelectAll();
    const bool Control = Event->modifiers() & Qt::ControlModifier;
    const bool Shift = Event->modifiers() & Qt::ShiftModifier;
    const int Page = std::max(1, FullRows() - 1);
    switch (Event->key()) {
    case Qt::Key_Up:
        if (Control) ScrollLines(-1);
        else MoveCaretLines(-1, Shift);
        break;
    case Qt::Key_Down:
        if (Control) ScrollLines(1);
        else MoveCaretLines(1, Shift);
        break;
    case Qt::Key_PageUp: MoveCaretLines(-Page, Shift); break;
    case Qt::Key_PageDown: MoveCaretLines(Page, Shift); break;
    case Qt::Key_Left: MoveCaretChars(-1, Shift); break;
    case Qt::Key_Right: MoveCaretChars(1, Shift); break;
    case Qt::Key_Home:
        if (!FLines) break;
        if (Control) {
            ScrollToPos(FLines->Begin());
            SetCaret(FLines->Begin(), Shift);
        } else {
            // Home and End work on a line the user can see, so a caret left off screen is first
            // brought to the view.
            BringCaretIntoView();
            SetCaret(FLines->LineStart(FCursor), Shift);
        }
        break;
    case Qt::Key_End:
        if (!FLines) break;
        if (Control) {
            // Syncs the log, so it comes before the last line is asked for.
            ShowNewest();
            const qint64 Last = FLines->LastLine();
            SetCaret(Last < 0 ? FLines->End() : FLines->TextEnd(Last), Shift);
        } else {
            BringCaretIntoView();
            SetCaret(FLines->TextEnd(FLines->LineStart(FCursor)), Shift);
        }
        break;
    default: return QAbstractScrollArea::keyPressEvent(Event);
    }
    Event->accept();
}

// Looks at whole rows only, and not sideways. The place after a row's last character counts as in
// it.
bool TLogView::CaretShown() const
{
    if (!FLines || FRows.isEmpty() || FCursor < FRows.first().Start) return false;
    const int Whole = std::min<int>(FullRows(), FRows.size());
    for (int I = 0; I < Whole; ++I)
        if (FCursor >= FRows[I].Start && FCursor <= FRows[I].TextEnd) return true;
    return false;
}

// Moves the caret to the view, where ShowCaret moves the view to the caret. It lands on the lowest
// whole row while the newest lines are followed, else on the top row, and any selection is
// dropped.
void TLogView::BringCaretIntoView()
{
    if (!FLines || FRows.isEmpty() || CaretShown()) return;
    const int Whole = std::min<int>(FullRows(), FRows.size());
    const qint64 Line = FFollow ? FRows[Whole - 1].Start : FRows.first().Start;
    const qint64 OldAnchor = FAnchor, OldCursor = FCursor;
    FAnchor = FCursor = Line;
    FCaretColumn = -1;
    viewport()->update();
    CaretMoved(OldAnchor, OldCursor);
}

void TLogView::MoveCaretLines(int Lines, bool Extend)
{
    if (!FLines || FLines->IsEmpty()) return;
    BringCaretIntoView();
    const qint64 From = FLines->LineStart(FCursor);
    const qint64 Column = FCaretColumn >= 0 ? FCaretColumn : FCursor - From;
    qint64 Line = From;
    int Moved = 0;
    for (; Moved < std::abs(Lines); ++Moved) {
        const qint64 Next = Lines > 0 ? FLines->NextLine(Line) : FLines->PreviousLine(Line);
        if (Next < 0) break;
        Line = Next;
    }
    // The view goes along, so that the caret keeps its row while it can.
    if (Moved) ScrollLines(Lines > 0 ? Moved : -Moved);
    SetCaret(std::min(Line + Column, FLines->TextEnd(Line)), Extend);
    // SetCaret forgets the column, so it is put back afterwards. Going down from column 40 through
    // a line of 10 characters to one of 80, the caret stands at 40, 10 and 40 again.
    FCaretColumn = Column;
}

void TLogView::MoveCaretChars(int Chars, bool Extend)
{
    if (!FLines || FLines->IsEmpty()) return;
    BringCaretIntoView();
    qint64 Pos = FCursor;
    for (; Chars > 0; --Chars) {
        const qint64 Line = FLines->LineStart(Pos);
        // A line break is one step, however many bytes it takes: from the end of the text the
        // caret goes straight to the next line's start. At either end of the log it stays put.
        if (Pos < FLines->TextEnd(Line)) ++Pos;
        else if (const qint64 Next = FLines->NextLine(Line); Next >= 0) Pos = Next;
    }
    for (; Chars < 0; ++Chars) {
        const qint64 Line = FLines->LineStart(Pos);
        if (Pos > Line) --Pos;
        else if (const qint64 Previous = FLines->PreviousLine(Line); Previous >= 0) Pos = FLines->TextEnd(Previous);
    }
    SetCaret(Pos, Extend);
}

void TLogView::SetCaret(qint64 Pos, bool Extend)
{
    if (!FLines) return;
    const qint64 OldAnchor = FAnchor, OldCursor = FCursor;
    FCursor = std::clamp(Pos, FLines->Begin(), FLines->End());
    if (!Extend) FAnchor = FCursor;
    FCaretColumn = -1;
    // Scrolls by FCursor, so it comes after that is set, and before assistive technology is told,
    // which may ask where the caret is.
    ShowCaret();
    viewport()->update();
    CaretMoved(OldAnchor, OldCursor);
}

void TLogView::ShowCaret()
{
    if (!FLines || FLines->IsEmpty() || FTop < 0) return;
    const qint64 Line = FLines->LineStart(FCursor);
    if (!CaretShown()) {
        if (Line < FTop) {
            ScrollToPos(Line);
        } else {
            // Below the screen: the caret's line becomes the bottom row.
            qint64 Top = Line;
            for (int I = 1; I < FullRows(); ++I) {
                const qint64 Previous = FLines->PreviousLine(Top);
                if (Previous < 0) break;
                Top = Previous;
            }
            FTop = Top;
            FFollow = FTop >= FLastPageTop;
            Relayout();
        }
    }
    // Sideways as far as shows the caret's character.
    const int AverageWidth = std::max(1, fontMetrics().averageCharWidth());
    const qint64 Columns = std::max(1, (viewport()->width() - 2 * Margin) / AverageWidth);
    const qint64 Column = FCursor - Line;
    // Scrolls no further than needed: with 100 columns from column 0, a caret at 130 moves the
    // view by 31, which makes it the last column shown.
    if (Column < FColumn) ScrollColumns(int(Column - FColumn));
    else if (Column >= FColumn + Columns) ScrollColumns(int(std::min<qint64>(Column - Columns + 1 - FColumn, INT_MAX)));
}

void TLogView::CaretMoved(qint64 OldAnchor, qint64 OldCursor)
{
    if (!FLines || !QAccessible::isActive()) return;
    // Assistive technology counts characters from the start of the text it is given, in an int.
    // One byte is one character, so the distance from Begin serves.
    const auto Offset = [this](qint64 Pos) { return int(std::clamp<qint64>(Pos - FLines->Begin(), 0, INT_MAX)); };
    if (FCursor != OldCursor) {
        QAccessibleTextCursorEvent Moved(this, Offset(FCursor));
        QAccessible::updateAccessibility(&Moved);
    }
    // A plain move takes the anchor along, so the selection, now empty, is told as well.
    if (FAnchor != OldAnchor || (FCursor != OldCursor && FAnchor != FCursor)) {
        QAccessibleTextSelectionEvent Selection(this, Offset(std::min(FAnchor, FCursor)),
                                                Offset(std::max(FAnchor, FCursor)));
        QAccessible::updateAccessibility(&Selection);
    }
}

QRect TLogView::CharacterRect(qint64 Pos)
{
    if (!FLines) return QRect();
    const int Height = LineHeight();
    int Y = Margin / 2;
    for (const TRow& Row : std::as_const(FRows)) {
        if (Pos >= Row.Start && Pos <= Row.TextEnd) {
            const qint64 From = std::min(Row.Start + FColumn, Row.TextEnd);
            const qint64 To = std::min(Row.TextEnd, From + MaxColumns());
            if (Pos < From || Pos > To) return QRect();
            QTextLayout Layout(Shown(From, To), font(), viewport());
            LayOut(Layout);
            if (!Layout.lineCount()) return QRect(Margin, Y, 1, Height);
            const QTextLine Line = Layout.lineAt(0);
            const qreal Left = Line.cursorToX(int(Pos - From));
            // The last pixel lies just before the next character: from 40 to 48 the rectangle
            // covers 40 to 47, as a QRect made of two points includes both. After the last
            // character it is one pixel wide.
            const qreal Right = Pos < To ? Line.cursorToX(int(Pos - From + 1)) : Left + 1;
            return QRect(QPoint(Margin + int(Left), Y), QPoint(Margin + int(std::max(Left, Right - 1)), Y + Height - 1));
        }
        Y += Height;
    }
    return QRect();
}

void TLogView::focusInEvent(QFocusEvent* Event)
{
    QAbstractScrollArea::focusInEvent(Event);
    // Coming back to the view, the user (and a screen reader) meets the
    // caret on screen; a selection made before stays as it is.
    if (!HasSelection()) BringCaretIntoView();
    viewport()->update();
}

void TLogView::focusOutEvent(QFocusEvent* Event)
{
    QAbstractScrollArea::focusOutEvent(Event);
    viewport()->update();
}

void TLogView::contextMenuEvent(QContextMenuEvent* Event)
{
    QMenu Menu(this);
    // Qt's own wording, which its translations already put in Danish.
    QAction* CopyAction = Menu.addAction(QCoreApplication::translate("QWidgetTextControl", "&Copy"));
    CopyAction->setShortcut(QKeySequence::Copy);
    CopyAction->setEnabled(HasSelection());
    connect(CopyAction, &QAction::triggered, this, &TLogView::Copy);
    Menu.addSeparator();
    QAction* All = Menu.addAction(QCoreApplication::translate("QWidgetTextControl", "Select All"));
    All->setShortcut(QKeySequence::SelectAll);
    All->setEnabled(FLines && !FLines->IsEmpty());
    connect(All, &QAction::triggered, this, &TLogView::SelectAll);
    Menu.exec(Event->globalPos());
}

void TLogView::resizeEvent(QResizeEvent* Event)
{
    QAbstractScrollArea::resizeEvent(Event);
    // The height decides how many rows fit and where the last page starts. A view that follows
    // stays on the newest lines.
    Relayout();
}

void TLogView::changeEvent(QEvent* Event)
{
    QAbstractScrollArea::changeEvent(Event);
    if (Event->type() == QEvent::FontChange) Relayout();
}

void TLogView::showEvent(QShowEvent* Event)
{
    QAbstractScrollArea::showEvent(Event);
    // The poll is stopped while the view is hidden, so what came in meanwhile is fetched here.
    Refresh();
    FPoll.start(PollMs, this);
}

void TLogView::hideEvent(QHideEvent* Event)
{
    QAbstractScrollArea::hideEvent(Event);
    FPoll.stop();
}

void TLogView::timerEvent(QTimerEvent* Event)
{
    if (Event->timerId() == FPoll.timerId()) {
        Refresh();
    } else if (Event->timerId() == FAutoScroll.timerId()) {
        if (!FSelecting) return FAutoScroll.stop();
        ScrollLines(FLastMouse.y() < 0 ? -1 : 1);
        // Taken after the scrolling, because other text now lies at the place nearest the resting
        // mouse.
        FCursor = PosAt(FLastMouse);
        viewport()->update();
    } else {
        QAbstractScrollArea::timerEvent(Event);
    }
}
