#pragma once
#include <QMargins>
#include <QRect>
#include <QSize>

// Where the main window goes when it first shows. The window has one size
// of its own; a screen that can hold it gets it centred and not resizable.
// Where the screen's available area (the screen less panels and task bars)
// is too small for it, as on a laptop with large scaling, the window is made
// as large as the area allows and may be resized between a small minimum
// and its own size; its content then scrolls, so every control can still be
// reached. Either way the whole frame, title bar included, lies in the
// available area.
struct TWindowFit {
    QRect Client;  // the client area, in screen coordinates
    QSize Minimum; // the smallest client size the user may give it
    QSize Maximum; // the largest: the window's own size, with room for the
                   // scroll bars it then needs
    bool Shrunk() const { return Minimum != Maximum; }
};

// The smallest client size a shrunk window may be resized to: enough for
// the status line and a part of a page.
inline constexpr QSize SmallestClientSize(280, 200);

// Available: the screen's available area; Frame: the window frame's widths
// around the client area (title bar on top); Client: the window's own
// client size; ScrollBar: the width of a scroll bar. A window too low for
// the area is made wider by a scroll bar where there is room, so that only
// one way needs scrolling (and likewise one too narrow, higher).
TWindowFit FitWindow(const QRect& Available, const QMargins& Frame, const QSize& Client, int ScrollBar);
