#include "app/ScreenFit.h"
#include "app/WindowPlacement.h"
#include <QApplication>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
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
    QLayout* Layout = FWindow.layout();
    if (!S || !Layout) return;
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
    // The content as the style and the screen's fonts shape it.
    FWindow.ensurePolished();
    Layout->setSizeConstraint(QLayout::SetNoConstraint);
    Layout->invalidate();
    const QSize Needed = Layout->minimumSize();
    const TWindowFit Fit = FitWindow(S->availableGeometry(), Frame, FOwnClientSize, Needed);
    if (Fit.Minimum == Needed) {
        // Room for the whole content: the layout keeps the window at least
        // as large as the content needs, also when that grows later.
        FWindow.setMinimumSize(0, 0);
        Layout->setSizeConstraint(QLayout::SetDefaultConstraint);
    } else {
        FWindow.setMinimumSize(Fit.Minimum);
    }
    if (Place) {
        FWindow.resize(Fit.Client.size());
        FWindow.move(Fit.Client.topLeft() - QPoint(Frame.left(), Frame.top()));
    } else {
        FWindow.resize(FWindow.size().boundedTo(Fit.Largest).expandedTo(Fit.Minimum));
    }
}
