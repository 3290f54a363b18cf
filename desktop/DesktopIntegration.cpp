#include "desktop/DesktopIntegration.h"
#include "desktop/Autostart.h"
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
        if (Target.isLocalFile() && !QFileInfo::exists(Target.toLocalFile())) return false;
        return QDesktopServices::openUrl(Target);
    }
};
}

TDesktopIntegration::TDesktopIntegration(QWidget& Window, std::function<void()> OnShow, std::function<void()> OnQuit)
    : QObject(&Window)
    , TrayAvailable([] { return QSystemTrayIcon::isSystemTrayAvailable(); })
    , AutostartFolder(UserAutostartFolder())
    , SystemAutostartFolder(::SystemAutostartFolder())
    , ExecutablePath(QCoreApplication::applicationFilePath())
    , MakerHost(PV_MAKER_WEB_HOST)
    , FWindow(Window)
    , FDesktopShell(std::make_unique<TDesktopShell>())
{
    Shell = FDesktopShell.get();
    Tray = new QSystemTrayIcon(QIcon(QStringLiteral(":/icons/app.svg")), this);
    Tray->setObjectName(QStringLiteral("CoolTrayIcon"));

    Menu = new QMenu(&Window);
    Menu->setObjectName(QStringLiteral("PopupMenuTray"));
    QAction* Show = Menu->addAction(QStringLiteral("Vis Pelko Vivozav"));
    Show->setObjectName(QStringLiteral("VisPelkoVivozav1"));
    Menu->addSeparator()->setObjectName(QStringLiteral("N3"));
    QAction* Quit = Menu->addAction(QStringLiteral("Afslut"));
    Quit->setObjectName(QStringLiteral("Afslut1"));
    // The default item is the one a double click runs; it shows in bold.
    QFont Bold = Show->font();
    Bold.setBold(true);
    Show->setFont(Bold);
    Menu->setDefaultAction(Show);
    Tray->setContextMenu(Menu);

    connect(Show, &QAction::triggered, this, OnShow);
    connect(Quit, &QAction::triggered, this, OnQuit);
    connect(Tray, &QSystemTrayIcon::activated, this, [OnShow](QSystemTrayIcon::ActivationReason Reason) {
        if (Reason == QSystemTrayIcon::Trigger || Reason == QSystemTrayIcon::DoubleClick) OnShow();
    });
    Window.installEventFilter(this);
}

TDesktopIntegration::~TDesktopIntegration() = default;

void TDesktopIntegration::ShowIcon()
{
    if (TrayAvailable() && !Tray->icon().isNull()) Tray->show();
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
        && TrayAvailable()) {
        ShowIcon();
        // Hidden once the minimise has run its course: the window and its
        // task bar button go, the icon stays.
        QTimer::singleShot(0, &FWindow, [this] {
            if (FWindow.isMinimized() && Tray->isVisible()) FWindow.hide();
        });
    }
    return QObject::eventFilter(Watched, Event);
}
