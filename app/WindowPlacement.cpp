#include "app/WindowPlacement.h"
#include <algorithm>

TWindowFit FitWindow(const QRect& Available, const QMargins& Frame, const QSize& Client, int ScrollBar)
{
    const QSize Room(Available.width() - Frame.left() - Frame.right(),
                     Available.height() - Frame.top() - Frame.bottom());
    TWindowFit Fit;
    QSize Wanted = Client;
    if (Client.height() > Room.height()) Wanted.rwidth() += ScrollBar;
    if (Client.width() > Room.width()) Wanted.rheight() += ScrollBar;
    Fit.Maximum = Wanted;
    const QSize Size = Wanted.boundedTo(Room).expandedTo(QSize(1, 1));
    Fit.Minimum = Wanted == Client ? Client : SmallestClientSize.boundedTo(Size);
    // Centred; an area too small even for the frame keeps the title bar
    // in reach at its top left.
    const QSize Outer = Size.grownBy(Frame);
    const int Left = Available.x() + std::max(0, (Available.width() - Outer.width()) / 2);
    const int Top = Available.y() + std::max(0, (Available.height() - Outer.height()) / 2);
    Fit.Client = QRect(QPoint(Left + Frame.left(), Top + Frame.top()), Size);
    return Fit;
}
