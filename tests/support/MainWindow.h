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
