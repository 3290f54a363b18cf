#pragma once
#include "addressbook/AddressBook.h"
#include "app/Logs.h"
#include "platform/SwitchTimer.h"
#include "platform/AnsiText.h"
#include "platform/IniFile.h"
#include "platform/Prompter.h"
#include "service/AccountRules.h"
#include "service/RequestKinds.h"
#include "service/SoapTransport.h"
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <functional>
#include <memory>

namespace Ui {
class TMainForm;
}
class QLabel;
class QMenu;
class TLogView;
class TDebugLogStore;
class QAction;
class QSystemTrayIcon;
class QDialog;
class QMimeData;
class TSOAPThread;
class TDesktopIntegration;
class TQvUpdateCheck;
class TPersonTreeModel;
class TRecipientListModel;
struct TImportedPerson;

// The program's one permanent window. It owns all state of the running
// program; each handler is a few lines that call the rules in pvcore.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // DataFolder is the folder of the executable: every data file lives there.
    TMainForm(const QString& DataFolder, TPrompter& Prompter, const TEndpoint& Endpoint, TClock Clock = SystemClock(),
              QWidget* Parent = nullptr);
    ~TMainForm() override;

    Ui::TMainForm* ui;

    // State shared by the subsystems.
    int FCharCount = 0;
    int FDomesticCount = 0;
    int FForeignCount = 0;
    int FMessageCount = 0;
    std::unique_ptr<TIniFile> FSettings;
    std::unique_ptr<TIniFile> FStdTexts;
    TLogonState FLogonState = lsNone;
    AnsiString FRequest;
    AnsiString FBalance;
    // Prices of one domestic and one foreign message in 1/10000 krone.
    qint64 DomesticPrice = 0;
    qint64 ForeignPrice = 0;
    const TDataFiles FFiles;

    TSwitchTimer* TimerCheckSaldo;
    TSwitchTimer* TimerVisStatus;
    QSystemTrayIcon* CoolTrayIcon;
    QMenu* PopupMenuPersoner;
    QMenu* PopupMenuTray;

    // Start-up and shutdown.
    void FormCreate();
    void ApplicationEventsActivate();
    void FormDestroy();

    // Status line and logs.
    void ShowStatus(const AnsiString& Text, int Colour, int Seconds, bool Log);
    void WriteLog(const AnsiString& Text);
    void LogSentMessage();
    void TimerVisStatusTimer();
    void MemoLogDblClick();
    void MemoSendteBeskederDblClick();

    // Settings page.
    void TabSheetSetupShow();
    void BtnGemSetupClick();
    void BtnAnnullerSetupClick();
    bool FMobilnummerEdited = false;
    bool FAdgangskodeEdited = false;

    // Service: requests, logon, balance and prices.
    void StartRequest(const AnsiString& Request, const AnsiString& ResultTag, TRequestKind Kind);
    void DebugLog(const AnsiString& Text, bool Outgoing);
    void FillCredentials();
    void Logon();
    void RequestBalance();
    void RequestPricePlan();
    void RequestDone(TSOAPThread* Sender);
    void RequestDone(const AnsiString& Result, const AnsiString& Response, quint8 Kind);
    void ShowBalance(const AnsiString& Text);
    void StartBalanceTimer();
    void TimerCheckSaldoTimer();
    void PanelSaldoClick();
    void FillSenderNumbers();
    void ArmQuickPoll();

    // Address book: model and file, recipients, editing, imports.
    TAddressBook FAddressBook;
    TTreeNode* FindGroup(const AnsiString& Name) const;
    void AddPerson(const AnsiString& Group, const AnsiString& FirstName, const AnsiString& LastName,
                   const AnsiString& Number, bool Save);
    AnsiString GetGroupNames() const;
    void SaveAddressBook();
    void LoadAddressBook();
    // Writes the file as it was found beside it and tells the user where.
    void KeepUnreadPersonFile();
    void RefreshRecipients();
    const QList<AnsiString>& RecipientEntries() const;
    void ToggleNodeCheck(TTreeNode* Node);
    int CountTickedNodes() const;
    // The node the user sees selected, or none. Never the tree's current item
    // alone: the view makes an item current without selecting it.
    TTreeNode* SelectedNode() const;
    // The tree's structure or order changed. Groups stay expanded or
    // collapsed as the user left them (new ones expanded), the view keeps its
    // place, and Keep becomes the selected node, shown in its expanded group;
    // with no Keep nothing is selected.
    void TreeChanged(TTreeNode* Keep);
    void TreeViewPersonerClick(TTreeNode* Node);
    // True when the key was taken (Space: a selected node is toggled; with
    // none, the current item becomes selected and nothing is toggled).
    bool TreeViewPersonerKeyDown(int Key);
    // A press where there is no node leaves no node selected.
    void TreeViewPersonerMouseDown(const QPoint& Pos);
    // Only nodes dragged out of the address book are taken.
    bool ListBoxTilNummerDragOver(const QMimeData* Data) const;
    void ListBoxTilNummerDragDrop();
    void EditEkstraNumreChange();
    void PopupMenuPersonerPopup();
    void Fjernallecheck1Click();
    void Redigervalgte1Click();
    void Opretnyperson1Click();
    void Sletvalgte1Click();
    void Redigergruppenavn1Click();
    void Sletgruppe1Click();
    void ImportfraPelko1Click();
    void ImportfraCSVfil1Click();
    void EksportfraPelko1Click();
    void ImportCsvFile(const QString& FileName);
    void RequestRemoteContacts();
    void HandleRemoteContacts(const AnsiString& Result);
    void ImportRemoteContacts(const AnsiString& Text);
    // Shows a dialog modally and gives its result; tests answer instead.
    std::function<int(QDialog&)> FExecDialog;

    // Messages: composer, sending, standard messages.
    void MemoBeskedTekstChange();
    void UpdateMessageInfo();
    void CheckSendSenereClick();
    void ComboBoxStandardBeskederClick();
    void BtnSendSMSClick();
    void HandleSendOutcome(const AnsiString& Result);
    void LoadStandardMessageNames();
    void ListBoxStdBeskrivelseClick();
    void BtnGemStdTekstClick();
    void BtnOpretNyStdTekstClick();
    void BtnSletStdTekstClick();

    // Desktop integration: tray, autostart, about page, update check
    // (desktop/DesktopHandlers.cpp).
    TDesktopIntegration* FDesktop = nullptr;
    TQvUpdateCheck* UpdateChecker = nullptr; // from the first activation until shutdown
    void ApplyAutostart();
    void CreateUpdateChecker();
    void FreeUpdateChecker();
    void OfferUpdate(const AnsiString& NewVersion);
    void TabSheetOmShow();
    void LabelHjemmesideClick();
    void LabelEmailClick();
    void BtnVisVersionsLogClick();
    void CoolTrayIconClick();
    void Afslut1Click();

    // The text the status label shows now, and the balance panel's caption.
    QString StatusText() const;
    bool FActivated = false;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    // Runs a handler under the failure convention: an escaping error shows
    // the error box and skips the rest of the handler.
    template <class F> bool Handle(F&& Handler);
    void BuildMenus();
    void BindEvents();
    // Fits the window to the available area of its screen; Place also
    // centres it there (before the first showing).
    void FitToScreen(bool Place);
    // Sizes the composer's figures to their texts and places them in their row.
    void PlaceFigures();
    QRect FFigureRow;
    int FFigureMiddleX = 0;
    int NormalBalanceInterval() const;
    void ClearLog(TLogView* Memo, const QString& Question, const QString& FileName);
    TDebugLogStore* FDebugLog = nullptr; // the debug log view's, which owns it
    void AddPersons(const AnsiString& Group, const QList<TImportedPerson>& Persons);
    AnsiString SelectedStdMessage(bool& Selected) const;
    TPersonTreeModel* FTreeModel = nullptr;
    QSet<quint64> FCollapsedGroups; // Serial() of each group the user collapsed
    // "Personer.txt" as it was found, while it did not load whole and has not
    // been kept beside itself yet (the first save does that).
    QByteArray FPersonFileUnread;
    bool FPersonFileNotWhole = false;
    TRecipientListModel* FRecipientModel = nullptr;

    TPrompter& FPrompter;
    TEndpoint FEndpoint;
    TClock FClock;
    QLabel* FPriceSection = nullptr;
    bool FShownOnce = false;
    // Set once the application has been asked to quit.
    bool FQuitRequested = false;
    int FPanelSaldoPointSize = 12;
};
