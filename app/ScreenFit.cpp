#include "app/ScreenFit.h"
#include "app/WindowPlacement.h"
#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QStyle>
#include <QWindow>

TScreenFit::TScreenFit(QMainWindow& Window, QSize OwnClientSize)
    : QObject(&Window)
    , FWindow(Window)
    , FOwnClientSize(OwnClientSize)
{
    // Placed before it first shows, so that the window manager maps it
    // where and as large as it fits (moved or resized while being mapped,
    // some window managers keep their own idea).
    Fit(true);
}

void TScreenFit::Shown()
{
    if (FWatching) return;
    FWatching = true;
    if (QWindow* Handle = FWindow.windowHandle())
        connect(Handle, &QWindow::screenChanged, this, [this] { Fit(false); });
    auto Watch = [this](QScreen* S) {
        connect(S, &QScreen::availableGeometryChanged, this, [this, S] {
            if (FWindow.screen() == S) Fit(false);
        });
    };
    for (QScreen* S : QGuiApplication::screens()) Watch(S);
    connect(qApp, &QGuiApplication::screenAdded, this, Watch);
}

void TScreenFit::Fit(bool Place)
{
    const QScreen* S = FWindow.screen();
    if (!S) return;
    const QRect Outer = FWindow.frameGeometry();
    const QRect Inner = FWindow.geometry();
    QMargins Frame(Inner.left() - Outer.left(), Inner.top() - Outer.top(), Outer.right() - Inner.right(),
                   Outer.bottom() - Inner.bottom());
    // Until the window manager has framed the window its frame is unknown:
    // a generous title bar and border are allowed for. (Moved before it is
    // shown, the window's frame goes where the window was asked to be.)
    if (Frame.isNull()) {
        const int TitleBar = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).height() * 5 / 2;
        Frame = QMargins(4, TitleBar, 4, 4);
    }
    // A scroll bar's width and two pixels more: on a scaled screen a size
    // may come out a fraction of a pixel smaller than asked for.
    const int ScrollBar = FWindow.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, FWindow.centralWidget()) + 2;
    const TWindowFit Fit = FitWindow(S->availableGeometry(), Frame, FOwnClientSize, ScrollBar);
    FWindow.setMinimumSize(Fit.Minimum);
    FWindow.setMaximumSize(Fit.Maximum);
    if (Place) {
        FWindow.resize(Fit.Client.size());
        FWindow.move(Fit.Client.topLeft() - QPoint(Frame.left(), Frame.top()));
    } else {
        FWindow.resize(Fit.Shrunk() ? FWindow.size().boundedTo(Fit.Client.size()) : Fit.Client.size());
    }
}
