/*
 * Ties one window to an icon in the notification area. The constructor builds the icon and its
 * menu and routes clicks on them, or on a notice, through RunHandler to the click methods. An
 * event filter on the window hides it after a minimise. The icon starts out hidden until ShowIcon
 * succeeds, and both the hiding of the window and the default notifier depend on its being
 * visible.
 */
#include "desktop/DesktopIntegration.h"
#include "desktop/Autostart.h"
#include "platform/Failure.h"
#include "PvConfig.h"
#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

namespace {
class TDesktopShell : public TShell {
public:
    bool Open(const QUrl& Target) override
    {
        // A missing file is refused before the desktop is asked; targets that are not local files
        // skip this test.
        if (Target.isLocalFile() && !QFileInfo::exists(Target.toLocalFile())) return false;
        return QDesktopServices::openUrl(Target);
    }
};
}

// Members initialise in the order the header declares them, so FDesktopShell must stay declared
// before FShell, which borrows its pointer. The window is the parent and deletes this object.
TDesktopIntegration::TDesktopIntegration(QWidget& Window, TPrompter& Prompter)
    : QObject(&Window)
    , FWindow(Window)
    , FPrompter(Prompter)
    , FTrayAvailable([] { return QSystemTrayIcon::isSystemTrayAvailable(); })
    , FDesktopShell(std::make_unique<TDesktopShell>())
    , FShell(FDesktopShell.get())
    , FAutostartFolder(UserAutostartFolder())
    , FSystemAutostartFolder(::SystemAutostartFolder())
    , FExecutablePath(QCoreApplication::applicationFilePath())
    , FMakerHost(PV_MAKER_WEB_HOST)
{
    FTray = new QSystemTrayIcon(QIcon(QStringLiteral(":/icons/app.svg")), this);
    FTray->setObjectName(QStringLiteral("CoolTrayIcon"));
    FTray->setToolTip(QStringLiteral("Pelko Vivozav"));

    FMenu = new QMenu(&Window);
    FMenu->setObjectName(QStringLiteral("PopupMenuTray"));
    QAction* Show = FMenu->addAction(QStringLiteral("Vis Pelko Vivozav"));
    Show->setObjectName(QStringLiteral("VisPelkoVivozav1"));
    FMenu->addSeparator()->setObjectName(QStringLiteral("N3"));
    QAction* Quit = FMenu->addAction(QStringLiteral("Afslut"));
    Quit->setObjectName(QStringLiteral("Afslut1"));
    // The default item is the one a double click runs; it shows in bold.
    QFont Bold = Show->font();
    Bold.setBold(true);
    Show->setFont(Bold);
    FMenu->setDefaultAction(Show);
    // The icon takes no ownership of the menu, which is why the window was made its parent.
    FTray->setContextMenu(FMenu);

    auto OnShow = [this] { RunHandler(FPrompter, [this] { CoolTrayIconClick(); }); };
    connect(Show, &QAction::triggered, this, OnShow);
    connect(Quit, &QAction::triggered, this, [this] { RunHandler(FPrompter, [this] { Afslut1Click(); }); });
    // Other reasons, such as the right click that opens the menu, must not bring the window back.
    connect(FTray, &QSystemTrayIcon::activated, this, [OnShow](QSystemTrayIcon::ActivationReason Reason) {
        if (Reason == QSystemTrayIcon::Trigger || Reason == QSystemTrayIcon::DoubleClick) OnShow();
    });
    // A click on a notice from the icon (the low balance) is a way to the window.
    connect(FTray, &QSystemTrayIcon::messageClicked, this, OnShow);
    Window.installEventFilter(this);
    FNotifier = [this](const QString& Title, const QString& Text) {
        if (!FTray->isVisible() || !QSystemTrayIcon::supportsMessages()) return false;
        FTray->showMessage(Title, Text, QSystemTrayIcon::Warning);
        return true;
    };
}

TDesktopIntegration::~TDesktopIntegration() = default;

void TDesktopIntegration::ShowIcon()
{
    if (FTrayAvailable() && !FTray->icon().isNull()) FTray->show();
}

void TDesktopIntegration::ShowBalance(const AnsiString& Balance)
{
    FTray->setToolTip(AnsiToQString("Pelko Vivozav - Saldo kr. " + Balance));
}

bool TDesktopIntegration::ShowLowBalance(const AnsiString& Balance, int ThresholdKroner)
{
    // The threshold is only quoted, not compared with the balance: "45,00" and 50 give "Saldoen er
    // nu kr. 45,00 ... under kr. 50."
    return FNotifier(QString::fromUtf8("Pelko Vivozav - lav saldo"),
              AnsiToQString("Saldoen er nu kr. " + Balance)
                  + QString::fromUtf8(" - du har bedt om en advarsel, når den er under kr. ")
                  + QString::number(ThresholdKroner) + '.');
}

void TDesktopIntegration::ApplyAutostart(bool On)
{
    ::ApplyAutostart(FAutostartFolder, FSystemAutostartFolder, FWindow.windowTitle(), FExecutablePath, On);
}

void TDesktopIntegration::CoolTrayIconClick() { Restore(); }

// If the window refuses to close, close() returns false and the program runs on.
void TDesktopIntegration::Afslut1Click()
{
    // Closing a window that is hidden in the tray is no "last window closed"
    // to the toolkit, so the end of the program is asked for as well.
    if (FWindow.close()) QCoreApplication::quit();
}

void TDesktopIntegration::Restore()
{
    FWindow.showNormal();
    FWindow.raise();
    FWindow.activateWindow();
}

bool TDesktopIntegration::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == &FWindow && Event->type() == QEvent::WindowStateChange && FWindow.isMinimized()
        && FTrayAvailable()) {
        // The icon has to be up before the delayed step below, which hides the window only if it
        // is visible.
        ShowIcon();
        // Hidden once the minimise has run its course: the window and its
        // task bar button go, the icon stays.
        QTimer::singleShot(0, &FWindow, [this] {
            // Both are tested again because the window may have been restored meanwhile, and
            // hiding it without an icon would leave no way back.
            if (FWindow.isMinimized() && FTray->isVisible()) FWindow.hide();
        });
    }
    return QObject::eventFilter(Watched, Event);
}
