#pragma once
// Everything a test of the whole window reaches: the shell, its pages and
// account, and the controls by name.
#include "addressbook/AddressBookPage.h"
#include "app/MainUnit.h"
#include "desktop/AboutPage.h"
#include "desktop/DesktopIntegration.h"
#include "desktop/QvUpdateCheck.h"
#include "logs/LogPages.h"
#include "messages/ComposerPage.h"
#include "messages/StdMessagesPage.h"
#include "platform/SwitchTimer.h"
#include "service/Account.h"
#include "settings/SetupPage.h"
#include "support/WindowControls.h"
#include <QMenu>
#include <QSystemTrayIcon>
#include "support/TestDir.h"
#include <QTreeView>
#include <memory>

// The whole window on Dir's data files, its clock standing at Now, not yet
// shown. The update check asks this machine only.
inline std::unique_ptr<TMainForm> NewWindow(const TTestDir& Dir, TPrompter& P, const TEndpoint& E, const QDateTime& Now)
{
    auto F = std::make_unique<TMainForm>(Dir.Path(), P, E, [Now] { return Now; });
    F->Desktop().SetMakerHost("127.0.0.1:1");
    return F;
}

// The same, shown.
inline std::unique_ptr<TMainForm> ShownWindow(const TTestDir& Dir, TPrompter& P, const TEndpoint& E, const QDateTime& Now)
{
    auto F = NewWindow(Dir, P, E, Now);
    F->show();
    return F;
}

// The address book's captions in tree order, persons indented by two blanks.
inline QStringList Tree(QTreeView* View)
{
    QStringList R;
    const QAbstractItemModel* M = View->model();
    for (int G = 0; G < M->rowCount(); ++G) {
        const QModelIndex Group = M->index(G, 0);
        R << Group.data().toString();
        for (int P = 0; P < M->rowCount(Group); ++P) R << "  " + M->index(P, 0, Group).data().toString();
    }
    return R;
}
