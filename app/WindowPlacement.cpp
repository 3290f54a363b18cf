#include "app/WindowPlacement.h"
#include <algorithm>

TWindowFit FitWindow(const QRect& Available, const QMargins& Frame, const QSize& Own, const QSize& Needed)
{
    const QSize Room = QSize(Available.width() - Frame.left() - Frame.right(),
                             Available.height() - Frame.top() - Frame.bottom())
                           .expandedTo(QSize(1, 1));
    TWindowFit Fit;
    Fit.Minimum = Needed.boundedTo(Room);
    Fit.Largest = Room;
    const QSize Size = Own.expandedTo(Needed).boundedTo(Room);
    // Centred; an area too small even for the frame keeps the title bar
    // in reach at its top left.
    const QSize Outer = Size.grownBy(Frame);
    const int Left = Available.x() + std::max(0, (Available.width() - Outer.width()) / 2);
    const int Top = Available.y() + std::max(0, (Available.height() - Outer.height()) / 2);
    Fit.Client = QRect(QPoint(Left + Frame.left(), Top + Frame.top()), Size);
    return Fit;
}
