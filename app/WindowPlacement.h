#pragma once
#include <QMargins>
#include <QRect>
#include <QSize>

// Where the main window goes when it first shows, and how large it is. It
// opens at its own size where its content is whole at that size; where the
// content needs more (larger fonts, scaling, longer texts) it opens as large
// as the content needs. Either way the whole frame, title bar included,
// lies in the screen's available area (the screen less panels and task
// bars): a screen too small for the content gets the window as large as the
// area, and the content makes do with less than it asks for.
struct TWindowFit {
    QRect Client;  // the client area, in screen coordinates
    QSize Minimum; // the smallest client size the user may give it
    QSize Largest; // the largest the available area holds
};

// Available: the screen's available area; Frame: the window frame's widths
// around the client area (title bar on top); Own: the window's own client
// size; Needed: the smallest client size its content is whole in.
TWindowFit FitWindow(const QRect& Available, const QMargins& Frame, const QSize& Own, const QSize& Needed);
