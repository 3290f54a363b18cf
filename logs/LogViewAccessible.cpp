/*
 * Answers assistive technology's questions about a log view, reading the bytes of the log only
 * when asked. An offset from a caller becomes a byte position, the answer is worked out in
 * positions on the view's TLogLines, and the result goes back as offsets. Caret and selection are
 * not stored here but read from the view and set on it. LogViewFactory makes the interface for a
 * TLogView once InstallLogViewAccessible has registered it.
 */
#include "logs/LogViewAccessible.h"
#include "logs/LogLines.h"
#include "logs/LogView.h"
#include "platform/AnsiText.h"
#include <QAccessibleWidget>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <climits>

namespace {
using LogViewAccessible::MostRead;

// Most characters around an offset looked at to find the word there.
constexpr qint64 WordReach = 256;

// The text of bytes as assistive technology gets it: the line ends as they
// are, every other control character as its picture, as the view draws it.
QString Readable(const QByteArray& Bytes)
{
    QString Text = AnsiToQString(Bytes);
    for (QChar& C : Text) {
        const char16_t U = C.unicode();
        // Adding 0x2400 gives the picture of a control character: 0x1B becomes U+241B. DEL does
        // not fit that sum and has its own case. One character replaces one, so offsets into the
        // text still hold.
        if (U < 0x20 && U != '\t' && U != '\r' && U != '\n') C = QChar(char16_t(0x2400 + U));
        else if (U == 0x7F) C = QChar(char16_t(0x2421));
    }
    return Text;
}

class TLogViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TLogViewAccessible(TLogView* View)
        : QAccessibleWidget(View, QAccessible::EditableText)
    {
    }

    void* interface_cast(QAccessible::InterfaceType Type) override
    {
        // The class has two bases, so the pointer must be cast to the text interface before it
        // becomes a void*; a plain this would point at the other base.
        if (Type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(Type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State S = QAccessibleWidget::state();
        // The role is EditableText, so the state has to say that the text cannot be changed.
        S.readOnly = true;
        S.editable = false;
        S.multiLine = true;
        S.selectableText = true;
        return S;
    }

    // ---- Text ----------------------------------------------------------------

    int characterCount() const override
    {
        TLogLines* L = Lines();
        return L ? Offset(L->End()) : 0;
    }

    QString text(int StartOffset, int EndOffset) const override
    {
        TLogLines* L = Lines();
        if (!L || EndOffset <= StartOffset) return QString();
        const qint64 From = Pos(StartOffset);
        // The cap keeps one request from reading a huge log: 0 to 200000 in a log of a million
        // bytes gives the first 65536.
        const qint64 To = std::min({Pos(EndOffset), L->End(), From + MostRead});
        return From < To ? Readable(L->Bytes(From, To)) : QString();
    }
    using QAccessibleWidget::text;

    int cursorPosition() const override { return View() && Lines() ? Offset(View()->Caret()) : 0; }
    void setCursorPosition(int Position) override
    {
        if (View() && Lines()) View()->SetCaret(Pos(Position));
    }

    int selectionCount() const override { return View() && View()->HasSelection() ? 1 : 0; }
    void selection(int Index, int* StartOffset, int* EndOffset) const override
    {
        *StartOffset = *EndOffset = 0;
        // The offsets are already 0 here, which is what any index but 0 gets. Below, the smaller
        // end goes first, since a selection made backwards has its caret before its anchor.
        if (Index != 0 || !selectionCount()) return;
        *StartOffset = Offset(std::min(View()->Anchor(), View()->Caret()));
        *EndOffset = Offset(std::max(View()->Anchor(), View()->Caret()));
    }
    // The view has one selection, so adding one replaces what was selected.
    void addSelection(int StartOffset, int EndOffset) override { setSelection(0, StartOffset, EndOffset); }
    void removeSelection(int Index) override
    {
        // Setting the caret where it already is, without Extend, drops the selection.
        if (Index == 0 && View()) View()->SetCaret(View()->Caret());
    }
    void setSelection(int Index, int StartOffset, int EndOffset) override
    {
        if (Index == 0 && View() && Lines()) View()->Select(Pos(StartOffset), Pos(EndOffset));
    }

    QString textAtOffset(int At, QAccessible::TextBoundaryType Boundary, int* StartOffset,
                         int* EndOffset) const override
    {
        return Piece(At, Boundary, 0, StartOffset, EndOffset);
    }
    QString textBeforeOffset(int At, QAccessible::TextBoundaryType Boundary, int* StartOffset,
                             int* EndOffset) const override
    {
        return Piece(At, Boundary, -1, StartOffset, EndOffset);
    }
    QString textAfterOffset(int At, QAccessible::TextBoundaryType Boundary, int* StartOffset,
                            int* EndOffset) const override
    {
        return Piece(At, Boundary, 1, StartOffset, EndOffset);
    }

    QRect characterRect(int At) const override
    {
        if (!View() || !Lines()) return QRect();
        const QRect R = View()->CharacterRect(Pos(At));
        // The view answers in viewport coordinates, while the interface deals in screen
        // coordinates.
        return R.isEmpty() ? QRect() : QRect(View()->viewport()->mapToGlobal(R.topLeft()), R.size());
    }
    int offsetAtPoint(const QPoint& Point) const override
    {
        if (!View() || !Lines()) return -1;
        const QPoint Local = View()->viewport()->mapFromGlobal(Point);
        // PosAtPoint gives the nearest byte of a row, so a point outside the viewport has to be
        // turned away first.
        if (!View()->viewport()->rect().contains(Local)) return -1;
        return Offset(View()->PosAtPoint(Local));
    }
    void scrollToSubstring(int StartIndex, int) override
    {
        if (View() && Lines()) View()->SetCaret(Pos(StartIndex));
    }
    QString attributes(int, int* StartOffset, int* EndOffset) const override
    {
        // One run of plain text.
        *StartOffset = 0;
        *EndOffset = characterCount();
        return QString();
    }

private:
    // Null once the widget is gone, which is why the public methods test it before use.
    TLogView* View() const { return qobject_cast<TLogView*>(object()); }
    TLogLines* Lines() const { return View() ? View()->Lines() : nullptr; }
    qint64 Pos(int Offset) const
    {
        TLogLines* L = Lines();
        // Needs Lines() to be set. With Begin 1000 and End 1500, offset 20 gives 1020, 900 gives
        // 1500 and -5 gives 1000.
        return std::clamp(L->Begin() + std::max(0, Offset), L->Begin(), L->End());
    }
    int Offset(qint64 Position) const
    {
        // The interface counts in int: a position more than INT_MAX bytes past Begin is reported
        // as INT_MAX instead of wrapping to a negative number.
        return int(std::clamp<qint64>(Position - Lines()->Begin(), 0, INT_MAX));
    }

    // The line holding Position with its line end: [Start, Next).
    void LineAround(qint64 Position, qint64& Start, qint64& Next) const
    {
        TLogLines* L = Lines();
        Start = L->LineStart(Position);
        const qint64 TextEnd = L->TextEnd(Start);
        // A line starting at 100 with ten characters and CR LF gives 100 to 112.
        Next = TextEnd + L->BreakLength(TextEnd);
    }

    // The word (or the run between words) holding Position, found in a
    // stretch of its line around it.
    void WordAround(qint64 Position, qint64& Start, qint64& End) const
    {
        TLogLines* L = Lines();
        const qint64 Line = L->LineStart(Position);
        const qint64 TextEnd = L->TextEnd(Line);
        if (Position >= TextEnd) {
            // The line end is a piece of its own.
            Start = TextEnd;
            End = TextEnd + std::max(1, L->BreakLength(TextEnd));
            // At the end of the log this takes back the one byte forced above, leaving an empty
            // piece.
            End = std::min(End, L->End());
            return;
        }
        // The stretch stays inside the line: for a line from 1000 to 9000 and position 5000 it is
        // 4744 to 5256, with At 256. A word reaching past the stretch is cut at its edge.
        const qint64 From = std::max(Line, Position - WordReach);
        const qint64 To = std::min(TextEnd, Position + WordReach);
        const QString Stretch = AnsiToQString(L->Bytes(From, To));
        QTextBoundaryFinder Finder(QTextBoundaryFinder::Word, Stretch);
        const int At = int(Position - From);
        Finder.setPosition(At);
        // toPreviousBoundary always moves, so from the first character of a word it would land in
        // the piece before; hence the test for standing on a boundary.
        const qsizetype Before = Finder.isAtBoundary() ? At : Finder.toPreviousBoundary();
        Finder.setPosition(At);
        const qsizetype After = Finder.toNextBoundary();
        Start = From + std::max<qsizetype>(0, Before);
        // The finder returns -1 when it has no further boundary; the piece then runs to the end of
        // the stretch.
        End = After < 0 ? To : From + After;
    }

    void Around(qint64 Position, QAccessible::TextBoundaryType Boundary, qint64& Start, qint64& End) const
    {
        TLogLines* L = Lines();
        switch (Boundary) {
        case QAccessible::CharBoundary:
            Start = Position;
            End = std::min(Position + 1, L->End());
            // A CR LF is one line end, read as one.
            if (End < L->End() && L->BreakLength(Start) == 2) End = Start + 2;
            // This is the case of standing on the LF: with CR at 50 and LF at 51, position 51
            // gives 50 to 52, the same piece as position 50.
            if (Start > L->Begin() && L->BreakLength(Start - 1) == 2) {
                Start -= 1;
                End = Start + 2;
            }
            break;
        case QAccessible::WordBoundary: WordAround(Position, Start, End); break;
        case QAccessible::NoBoundary:
            Start = L->Begin();
            End = L->End();
            break;
        default: // sentences and paragraphs are the log's lines
            LineAround(Position, Start, End);
            break;
        }
    }

    // The piece holding At (Step 0), or the one before (-1) or after (1) it.
    QString Piece(int At, QAccessible::TextBoundaryType Boundary, int Step, int* StartOffset, int* EndOffset) const
    {
        *StartOffset = *EndOffset = -1;
        TLogLines* L = Lines();
        // At may equal the count, because the caret can stand after the last byte. On every early
        // return the offsets stay -1.
        if (!L || L->IsEmpty() || At < 0 || At > characterCount()) return QString();
        qint64 Start = 0, End = 0;
        const qint64 Position = Pos(At);
        // No character stands at the end, but the one before it can still be asked for, so only
        // Step 0 stops here.
        if (Boundary == QAccessible::CharBoundary && Step == 0 && Position == L->End()) return QString();
        Around(Position, Boundary, Start, End);
        if (Boundary == QAccessible::NoBoundary) {
            if (Step != 0) return QString();
        } else if (Step < 0) {
            if (Start <= L->Begin()) return QString();
            // End is exclusive, so Start - 1 is the last byte of the piece before, and End, used
            // below, is the first byte of the piece after. Around takes the position by value and
            // may overwrite Start and End.
            Around(Start - 1, Boundary, Start, End);
        } else if (Step > 0) {
            if (End >= L->End()) return QString();
            Around(End, Boundary, Start, End);
        }
        *StartOffset = Offset(Start);
        *EndOffset = Offset(End);
        return text(*StartOffset, *EndOffset);
    }
};

QAccessibleInterface* LogViewFactory(const QString&, QObject* Object)
{
    // The cast decides, not the class name, so subclasses are served too. Null leaves the object
    // to other factories.
    if (auto* View = qobject_cast<TLogView*>(Object)) return new TLogViewAccessible(View);
    return nullptr;
}
}

void InstallLogViewAccessible()
{
    // A static local is initialised on the first call only, which keeps the factory from being
    // registered twice.
    static const bool Installed = [] {
        QAccessible::installFactory(LogViewFactory);
        return true;
    }();
    Q_UNUSED(Installed);
}
