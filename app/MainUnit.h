#pragma once
// The program's one permanent window, a shell of pages. It builds the
// account and the pages, wires them together, runs start-up and shutdown,
// and owns the status line and the balance panel. Each page owns its
// controls, its state and its handlers, and reaches the window only through
// TPageHost.
#include "logs/Logs.h"
#include "platform/IniFile.h"
#include "platform/PageHost.h"
#include "service/RequestKinds.h"
#include "service/SoapTransport.h"
#include <QMainWindow>
#include <functional>

namespace Ui {
class TMainForm;
}
class QLayout;
class TAboutPage;
class TAnnouncer;
class TAccount;
class TAddressBookPage;
class TComposerPage;
class TDebugLogPage;
class TDesktopIntegration;
class TLogPage;
class TNetworkWatch;
class TScreenFit;
class TSetupPage;
class TStatusLine;
class TStdMessagesPage;
class TSwitchTimer;

class TMainForm : public QMainWindow, public TPageHost {
    Q_OBJECT
public:
    // DataFolder is the folder of the executable: every data file lives there.
    TMainForm(const QString& DataFolder, TPrompter& Prompter, const TEndpoint& Endpoint, TClock Clock = SystemClock(),
              QWidget* Parent = nullptr);
    ~TMainForm() override;

    // The shell's own controls: the status line, the sheets, the status bar.
    Ui::TMainForm& Controls() const { return *ui; }
    TAccount& Account() const { return *FAccount; }
    TAddressBookPage& AddressBook() const { return *FAddressBook; }
    TComposerPage& Composer() const { return *FComposer; }
    // The pages of the other tabs are built when first needed: their tab
    // shown, or reached here. What they show is read when they are built,
    // so a page built late shows what one built at the start would.
    TStdMessagesPage& StdMessages() const;
    TSetupPage& Setup() const;
    TLogPage& Log() const;
    TLogPage& SentLog() const;
    TDebugLogPage& DebugLog() const;
    TAboutPage& About() const;
    TDesktopIntegration& Desktop() const { return *FDesktop; }
    TNetworkWatch& NetworkWatch() const { return *FNetworkWatch; }
    TIniFile& Settings() { return FSettings; }
    const TDataFiles& Files() const { return FFiles; }
    bool Activated() const { return FActivated; }
    TSwitchTimer& TimerVisStatus() const;
    // How a dialog is shown; tests answer it instead.
    void SetDialogRunner(std::function<int(QDialog&)> Runner) { FExecDialog = std::move(Runner); }

    // Start-up and shutdown.
    void FormCreate();
    void ApplicationEventsActivate();
    void FormDestroy();

    // The status line and the activity log (TPageHost).
    void ShowStatus(const AnsiString& Text, int Colour, int Seconds, bool Log) override;
    void WriteLog(const AnsiString& Text) override;
    void Announce(const AnsiString& Text) override;
    TPrompter& Prompter() override { return FPrompter; }
    QDateTime Now() const override { return FClock(); }
    int ExecDialog(QDialog& Dialog) override { return FExecDialog(Dialog); }
    QWidget* DialogParent() override { return this; }
    void TimerVisStatusTimer();
    // The text the status label shows now.
    QString StatusText() const;
    void PanelSaldoClick();

protected:
    void showEvent(QShowEvent* Event) override;

private:
    // Runs a handler under the failure convention: an escaping error shows
    // the error box and skips the rest of the handler.
    template <class F> bool Handle(F&& Handler);
    void BuildPages();
    void BindEvents();
    // The page of a tab sheet, built unless it is.
    void BuildPageOn(const QWidget* Sheet);
    void BuildStdMessages();
    void BuildSentLog();
    void BuildSetup();
    void BuildLog();
    void BuildAbout();
    void BuildDebugLog();
    // Puts a page built late on its sheet, shown and laid out at once, and
    // fits the window again to what the page needs.
    void PlacePage(QLayout* Layout, QWidget* Page);
    void StartRequest(const AnsiString& Request, const AnsiString& ResultTag, TRequestKind Kind, quint64 Id);
    // The low-balance notice, from the window and from the icon; it counts
    // as given where the user can see one of them.
    void ShowLowBalance(const AnsiString& Balance, int ThresholdKroner);
    // What a press on the balance panel does now, for its tooltip.
    void UpdateBalanceClick();

    Ui::TMainForm* ui;
    // Opening an INI object touches no file, so both are open before any
    // step of window creation can fail and leave a handler without them.
    TIniFile FSettings;
    TIniFile FStdTexts;
    const TDataFiles FFiles;
    TPrompter& FPrompter;
    TEndpoint FEndpoint;
    TClock FClock;
    std::function<int(QDialog&)> FExecDialog;
    TStatusLine* FStatusLine = nullptr;
    TAnnouncer* FAnnouncer = nullptr;
    TScreenFit* FScreenFit = nullptr;
    TActivityLog* FActivityLog = nullptr;
    TAccount* FAccount = nullptr;
    TDesktopIntegration* FDesktop = nullptr;
    TNetworkWatch* FNetworkWatch = nullptr;
    TAddressBookPage* FAddressBook = nullptr;
    TComposerPage* FComposer = nullptr;
    TStdMessagesPage* FStdMessages = nullptr;
    TSetupPage* FSetup = nullptr;
    TLogPage* FLog = nullptr;
    TLogPage* FSentLog = nullptr;
    TDebugLogPage* FDebugLog = nullptr;
    TAboutPage* FAbout = nullptr;
    // Until the debug log is built, the account's traffic builds it.
    QMetaObject::Connection FTrafficUntilDebugLog;
    bool FShownOnce = false;
    bool FActivated = false;
    // Set once the application has been asked to quit.
    bool FQuitRequested = false;
};
