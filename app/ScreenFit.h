#pragma once
// Keeps the main window on its screen: placed and sized before it first
// shows (its own size, or what its content needs where that is more), and
// fitted again whenever it moves to another screen or that screen's
// available area changes (resolution, scaling, panels).
#include <QObject>
#include <QSize>

class QMainWindow;

class TScreenFit : public QObject {
    Q_OBJECT
public:
    // Fits and centres Window now; call before it first shows.
    TScreenFit(QMainWindow& Window, QSize OwnClientSize);
    // Watches the window's screens from its first showing on.
    void Shown();
    // The content changed what it needs (a page added): fitted again.
    void ContentChanged() { Fit(false); }

private:
    void Fit(bool Place);
    QMainWindow& FWindow;
    QSize FOwnClientSize;
    bool FWatching = false;
};
