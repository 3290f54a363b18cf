#pragma once
// The program's place on the desktop: the icon in the notification area
// with its menu, hiding the window there when it is minimised and bringing
// it back, starting with the desktop session, and the desktop services the
// pages use (open, the maker's host).
#include "desktop/Shell.h"
#include "platform/AnsiText.h"
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;
class QWidget;
class TPrompter;

class TDesktopIntegration : public QObject {
    Q_OBJECT
public:
    TDesktopIntegration(QWidget& Window, TPrompter& Prompter);
    ~TDesktopIntegration() override;

    QSystemTrayIcon* CoolTrayIcon() const { return FTray; }
    QMenu* PopupMenuTray() const { return FMenu; }

    // Shows the icon where the desktop has a notification area.
    void ShowIcon();
    // Brings the window back from the notification area or the minimised state.
    void Restore();
    // The icon's tip names the balance once one is known.
    void ShowBalance(const AnsiString& Balance);
    // The notice from the icon that the balance has fallen below the amount
    // the user asked to be warned at. Whether the desktop showed it: not
    // where it has no notification area, or no notices from its icons.
    bool ShowLowBalance(const AnsiString& Balance, int ThresholdKroner);
    // Starting with the desktop session, on or off, under the window's title.
    void ApplyAutostart(bool On);

    // A click or double click on the icon, and "Vis Pelko Vivozav".
    void CoolTrayIconClick();
    // "Afslut".
    void Afslut1Click();

    // Whether the desktop has a notification area now. Where it has none,
    // a minimised window stays a normal minimised window, so that the user
    // always has a way back to it. Tests replace it.
    void SetTrayAvailable(std::function<bool()> Available) { FTrayAvailable = std::move(Available); }
    // How a notice from the icon is shown (a balloon or the desktop's
    // notification, where the icon shows), and whether it was; tests
    // replace it. A click on the notice brings the window to the front.
    using TNotifier = std::function<bool(const QString& Title, const QString& Text)>;
    void SetNotifier(TNotifier Notifier) { FNotifier = std::move(Notifier); }
    // The desktop's "open"; tests replace it with their own.
    TShell& Shell() const { return *FShell; }
    void SetShell(TShell* Shell) { FShell = Shell; }
    // The user's own autostart folder, and the machine-wide one where an
    // earlier build may have left an entry; tests point them elsewhere.
    const QString& AutostartFolder() const { return FAutostartFolder; }
    void SetAutostartFolder(const QString& Folder) { FAutostartFolder = Folder; }
    const QString& SystemAutostartFolder() const { return FSystemAutostartFolder; }
    void SetSystemAutostartFolder(const QString& Folder) { FSystemAutostartFolder = Folder; }
    // What an autostart entry starts: the running executable.
    const QString& ExecutablePath() const { return FExecutablePath; }
    void SetExecutablePath(const QString& Path) { FExecutablePath = Path; }
    // The maker's web host (links, update check and download), from the
    // build configuration; tests point it at a local server.
    const QByteArray& MakerHost() const { return FMakerHost; }
    void SetMakerHost(const QByteArray& Host) { FMakerHost = Host; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QWidget& FWindow;
    TPrompter& FPrompter;
    QSystemTrayIcon* FTray;
    QMenu* FMenu;
    std::function<bool()> FTrayAvailable;
    TNotifier FNotifier;
    std::unique_ptr<TShell> FDesktopShell;
    TShell* FShell;
    QString FAutostartFolder;
    QString FSystemAutostartFolder;
    QString FExecutablePath;
    QByteArray FMakerHost;
};
