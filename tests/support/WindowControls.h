#pragma once
// The main window's controls for the tests that drive the whole window,
// reached through the forms that hold them: the shell's own and each
// page's. Controls(F).Composer.BtnSendSMS is the composer's send button.
#include "addressbook/AddressBookPage.h"
#include "app/MainUnit.h"
#include "desktop/AboutPage.h"
#include "logs/LogPages.h"
#include "messages/ComposerPage.h"
#include "messages/StdMessagesPage.h"
#include "settings/SetupPage.h"
#include "ui_AboutPage.h"
#include "ui_AddressBookPage.h"
#include "ui_ComposerPage.h"
#include "ui_DebugLogPage.h"
#include "ui_LogPage.h"
#include "ui_MainForm.h"
#include "ui_SetupPage.h"
#include "ui_StdMessagesPage.h"
#include <memory>

struct TWindowControls {
    Ui::TMainForm& Shell;
    Ui::TAddressBookPage& AddressBook;
    Ui::TComposerPage& Composer;
    Ui::TStdMessagesPage& StdMessages;
    Ui::TSetupPage& Setup;
    Ui::TLogPage& Log;
    Ui::TLogPage& SentLog;
    Ui::TDebugLogPage& DebugLog;
    Ui::TAboutPage& About;
};

inline TWindowControls Controls(const TMainForm& F)
{
    return {F.Controls(),          F.AddressBook().Controls(), F.Composer().Controls(),
            F.StdMessages().Controls(), F.Setup().Controls(),  F.Log().Controls(),
            F.SentLog().Controls(),     F.DebugLog().Controls(), F.About().Controls()};
}
inline TWindowControls Controls(const TMainForm* F) { return Controls(*F); }

// Builds the page of every tab, as showing each tab would: for a test that
// finds controls by name anywhere in the window.
inline void BuildAllPages(const TMainForm& F) { Controls(F); }
inline TWindowControls Controls(const std::unique_ptr<TMainForm>& F) { return Controls(*F); }
