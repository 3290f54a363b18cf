#pragma once
#include "desktop/Shell.h"
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;
class QWidget;

// The program's place on the desktop: the icon in the notification area
// with its menu, hiding the window there when it is minimised and bringing
// it back, and the desktop services the window's handlers use (open, the
// autostart folder, the maker's host). The window keeps its handlers; this
// class only calls them.
class TDesktopIntegration : public QObject {
    Q_OBJECT
public:
    // OnShow runs for a click or double click on the icon and for "Vis
    // Pelko Vivozav"; OnQuit for "Afslut".
    TDesktopIntegration(QWidget& Window, std::function<void()> OnShow, std::function<void()> OnQuit);
    ~TDesktopIntegration() override;

    QSystemTrayIcon* Tray;
    QMenu* Menu;

    // Shows the icon where the desktop has a notification area.
    void ShowIcon();
    // Brings the window back from the notification area or the minimised state.
    void Restore();

    // Whether the desktop has a notification area now. Where it has none,
    // a minimised window stays a normal minimised window, so that the user
    // always has a way back to it.
    std::function<bool()> TrayAvailable;
    // The desktop's "open"; tests replace it.
    TShell* Shell;
    // The user's own autostart folder, and the machine-wide one where an
    // earlier build may have left an entry; tests point them elsewhere.
    QString AutostartFolder;
    QString SystemAutostartFolder;
    // What an autostart entry starts: the running executable.
    QString ExecutablePath;
    // The maker's web host (links, update check and download), from the
    // build configuration; tests point it at a local server.
    QByteArray MakerHost;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QWidget& FWindow;
    std::unique_ptr<TShell> FDesktopShell;
};
