#include "app/MainUnit.h"
#include "addressbook/AddressBookPage.h"
#include "app/PageWiring.h"
#include "app/ScreenFit.h"
#include "app/StatusLine.h"
#include "desktop/AboutPage.h"
#include "desktop/DesktopIntegration.h"
#include "logs/LogPages.h"
#include "messages/ComposerPage.h"
#include "messages/StdMessagesPage.h"
#include "platform/Announcer.h"
#include "platform/Failure.h"
#include "platform/SwitchTimer.h"
#include "platform/TextFile.h"
#include "service/Account.h"
#include "service/NetworkWatch.h"
#include "service/SOAPThread.h"
#include "settings/Settings.h"
#include "settings/SetupPage.h"
#include "ui_MainForm.h"
#include <QApplication>
#include <QDialog>
#include <QTimer>

namespace {

// The window's own client size, status bar included.
constexpr QSize OwnClientSize(560, 601);

// Notes that the application was asked to quit in an orderly way (the
// termination signals and the end of the desktop session go through
// QCoreApplication::quit). A modal box then returns as though the user had
// closed it, and the code after it must be able to tell the difference.
class TQuitWatch : public QObject {
public:
    TQuitWatch(QObject* Parent, bool& Requested)
        : QObject(Parent)
        , FRequested(Requested)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Watched == QCoreApplication::instance() && Event->type() == QEvent::Quit) FRequested = true;
        return false;
    }

private:
    bool& FRequested;
};
}

template <class F> bool TMainForm::Handle(F&& Handler) { return RunHandler(FPrompter, std::forward<F>(Handler)); }

TMainForm::TMainForm(const QString& DataFolder, TPrompter& Prompter, const TEndpoint& Endpoint, TClock Clock,
                     QWidget* Parent)
    : QMainWindow(Parent)
    , ui(new Ui::TMainForm)
    , FSettings(TDataFiles(DataFolder).IniFileName)
    , FStdTexts(TDataFiles(DataFolder).StdTextFileName)
    , FFiles(DataFolder)
    , FPrompter(Prompter)
    , FEndpoint(Endpoint)
    , FClock(std::move(Clock))
    , FExecDialog([](QDialog& Dialog) { return Dialog.exec(); })
{
    ui->setupUi(this);
    FStatusLine = new TStatusLine(ui->PanelStatus, ui->LabelStatus, ui->PanelSaldo, ui->StatusBar, this);
    FAnnouncer = new TAnnouncer(this);
    new TQuitWatch(this, FQuitRequested);
    setWindowTitle(QString::fromUtf8(ApplicationTitle));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    BuildPages();
    BindEvents();
    // Sized once the pages are in: their content decides how large the window must be.
    FScreenFit = new TScreenFit(*this, OwnClientSize);
    Handle([this] { FormCreate(); });
}

TMainForm::~TMainForm()
{
    // No worker may reach this window once it starts going away: stop them,
    // and drop completions already queued for it.
    TSOAPThread::ShutdownAll();
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    Handle([this] { FormDestroy(); });
    // The pages go before the controls they handle, so that no control
    // going away reaches a page through a signal.
    disconnect(ui->PageControl1, nullptr, this, nullptr);
    delete FAbout;
    delete FDebugLog;
    delete FSentLog;
    delete FLog;
    delete FSetup;
    delete FStdMessages;
    delete FComposer;
    delete FAddressBook;
    delete FAccount;
    delete ui;
}

void TMainForm::BuildPages()
{
    FActivityLog = new TActivityLog(FFiles.LogFileName, FClock, this);
    FAccount = new TAccount(
        FSettings,
        [this](const AnsiString& Request, const AnsiString& Tag, TRequestKind Kind, TRequestId Id) {
            StartRequest(Request, Tag, Kind, Id);
        },
        [this](const AnsiString& Text, int Colour, int Seconds, bool Log) {
            ShowStatus(Text, Colour, Seconds, Log);
            // A logon that failed is tried again by itself: the status says
            // so and when, and a reader is told without the user looking.
            if (FAccount->LogonRetryWaiting()) Announce(Text);
        },
        FPrompter, this);
    FDesktop = new TDesktopIntegration(*this, FPrompter);
    FNetworkWatch = new TNetworkWatch(this);
    FAddressBook = new TAddressBookPage(*this, *FAccount, FFiles.PersonFileName, ui->TabSheetSMS);
    ui->LayoutSMS->addWidget(FAddressBook, 1);
    FComposer = new TComposerPage(*this, *FAccount, FSettings, FStdTexts, FFiles.SentFileName, ui->TabSheetSMS);
    ui->LayoutSMS->addWidget(FComposer, 1);
    FStdMessages = new TStdMessagesPage(*this, FStdTexts, ui->TabSheetStdBeskeder);
    ui->LayoutStdBeskeder->addWidget(FStdMessages);
    FSentLog = new TLogPage(TLogKind::Sent, *this, FFiles.SentFileName, ui->TabSheetSendteBeskeder);
    ui->LayoutSendteBeskeder->addWidget(FSentLog);
    FSetup = new TSetupPage(*this, FSettings, ui->TabSheetSetup);
    ui->LayoutSetup->addWidget(FSetup);
    FLog = new TLogPage(TLogKind::Activity, *this, FFiles.LogFileName, ui->TabSheetLog);
    ui->LayoutLog->addWidget(FLog);
    FAbout = new TAboutPage(*this, *FDesktop, FFiles, ui->TabSheetOm);
    ui->LayoutOm->addWidget(FAbout);
    FDebugLog = new TDebugLogPage(*this, ui->TabSheet1);
    ui->LayoutDebugLog->addWidget(FDebugLog);
}

void TMainForm::BindEvents()
{
    WirePages({FAddressBook, FComposer, FStdMessages, FSentLog, FDebugLog}, FAccount, FPrompter);
    connect(FActivityLog, &TActivityLog::Written, FLog, [this] { Handle([this] { FLog->Refresh(); }); });
    // A logon that could not start is tried again at the next save.
    connect(FSetup, &TSetupPage::Saved, this, [this](bool CredentialsEdited) {
        Handle([this, CredentialsEdited] {
            if (CredentialsEdited) FAccount->CredentialsChanged();
            FAccount->SettingsChanged();
            FDesktop->ApplyAutostart(ReadSetting(FSettings, SettingsKeys::StartMedWindows));
        });
    });
    connect(FAccount, &TAccount::BalanceChanged, this, [this](const AnsiString& Balance) {
        FStatusLine->ShowBalance(Balance);
        FDesktop->ShowBalance(Balance);
    });
    connect(FAccount, &TAccount::PricesChanged, this,
            [this] { FStatusLine->ShowPrices(FAccount->DomesticPrice(), FAccount->ForeignPrice()); });
    connect(FStatusLine, &TStatusLine::BalanceClicked, this, [this] { Handle([this] { PanelSaldoClick(); }); });
    connect(FAccount, &TAccount::BalanceLow, this, [this](const AnsiString& Balance, int Threshold) {
        Handle([&] { ShowLowBalance(Balance, Threshold); });
    });
    connect(FAccount, &TAccount::LowBalanceChanged, this,
            [this](bool, int Threshold) { FStatusLine->SetBalanceLow(Threshold); });
    connect(FAccount, &TAccount::LogonStateChanged, this, [this] { UpdateBalanceClick(); });
    connect(FAccount, &TAccount::LogonRetryChanged, this, [this] { UpdateBalanceClick(); });
    // A logon that waits for its next try goes at once when the network is back.
    connect(FNetworkWatch, &TNetworkWatch::Online, FAccount, &TAccount::NetworkOnline);
    connect(&FStatusLine->Timer(), &TSwitchTimer::Timeout, this, [this] { Handle([this] { TimerVisStatusTimer(); }); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState State) {
        if (State == Qt::ApplicationActive) ApplicationEventsActivate();
    });
    connect(ui->PageControl1, &QTabWidget::currentChanged, this, [this](int) {
        QWidget* Page = ui->PageControl1->currentWidget();
        if (Page == ui->TabSheetSetup) Handle([this] { FSetup->TabSheetSetupShow(); });
        if (Page == ui->TabSheetOm) Handle([this] { FAbout->TabSheetOmShow(); });
    });
}

void TMainForm::FormCreate()
{
    // A save that a kill cut short is settled, and its leftovers removed,
    // before any data file is read. What could not be settled (a file
    // written since, a damaged copy, a copy for a moved folder) is told in
    // the error box with where its old content is kept; start-up goes on.
    Handle([this] {
        RecoverInterruptedWrites({FFiles.IniFileName, FFiles.LogFileName, FFiles.PersonFileName, FFiles.SentFileName,
                                  FFiles.StdTextFileName});
    });
    // An unreadable address book is reported and start-up goes on with an
    // empty one. Loading leaves the tree expanded.
    Handle([this] { FAddressBook->LoadAddressBook(); });
    FStdMessages->LoadStandardMessageNames();
    FComposer->FormCreate();
}

void TMainForm::showEvent(QShowEvent* Event)
{
    QMainWindow::showEvent(Event);
    if (FShownOnce) return;
    FShownOnce = true;
    FScreenFit->Shown();
    FAddressBook->setFocus();
    // Without a window manager the application may never report itself
    // active, so the first showing counts as the first activation as well.
    QTimer::singleShot(0, this, [this] { ApplicationEventsActivate(); });
}

void TMainForm::ApplicationEventsActivate()
{
    if (FActivated) return;
    FActivated = true; // once per process, also when a step below fails
    Handle([this] {
        if (ReadSetting(FSettings, SettingsKeys::SendTilTray)) showMinimized();
        ShowStatus("Indtast mobilnummer og adgangskode", 1, 0, false);
        QCoreApplication::processEvents();
        FAccount->StartBalanceTimer();
        // The views read their files where they are shown; loading them is
        // looking at the files again and opening at the newest line.
        FLog->ShowNewest();
        FSentLog->ShowNewest();
        WriteLog("Program start");
        FAccount->Start();
        if (ReadSetting(FSettings, SettingsKeys::KlientVersion) != ClientVersion) {
            FPrompter.Information(QStringLiteral("Information"),
                QStringLiteral("Du har installeret en ny version af Pelko Vivozav\r\r")
                    + QString::fromUtf8("Du kan se ændringer i versions loggen ved at trykke på knappen på \"Om\" fanen."));
            // A quit while the notice was open closed it, not the user: the
            // notice is due again at the next start, and nothing more starts now.
            if (FQuitRequested) return;
            WriteSetting(FSettings, SettingsKeys::KlientVersion, ClientVersion);
        }
        FAbout->CreateUpdateChecker();
    });
    // The icon in the notification area and the system's network
    // information are round trips to desktop and system services (and a
    // plugin to load): they wait until the first activation has run and the
    // events it left, the window's first paint among them, have had their
    // turn, so that the window is up first. Where the desktop has no
    // notification area the icon simply stays unseen.
    QTimer::singleShot(0, this, [this] {
        FDesktop->ShowIcon();
        FNetworkWatch->Start();
    });
}

void TMainForm::FormDestroy()
{
    WriteLog("Program stop");
    FAbout->FreeUpdateChecker();
}

// ---- Status line and activity log -------------------------------------------

void TMainForm::ShowStatus(const AnsiString& Text, int Colour, int Seconds, bool Log)
{
    FStatusLine->RestartTimer(Seconds);
    if (Log) WriteLog(Text);
    FStatusLine->Show(StatusLabelText(Text, FAccount->LogonState()), Colour);
}

QString TMainForm::StatusText() const { return FStatusLine->Text(); }

void TMainForm::Announce(const AnsiString& Text) { FAnnouncer->Announce(AnsiToQString(Text)); }

void TMainForm::TimerVisStatusTimer()
{
    FStatusLine->Timer().SetEnabled(false);
    if (FAccount->LogonState() == lsLoggedOn) ShowStatus("Klar", 2, 0, false);
}

void TMainForm::WriteLog(const AnsiString& Text) { FActivityLog->Write(Text); }

// ---- Requests -----------------------------------------------------------------

void TMainForm::StartRequest(const AnsiString& Request, const AnsiString& ResultTag, TRequestKind Kind, quint64 Id)
{
    auto* Worker = new TSOAPThread(FEndpoint, Request, ResultTag, Kind);
    // The answer goes back with its request's Id, so that it reaches the
    // request it belongs to whichever worker ends first.
    connect(Worker, &QThread::finished, this, [this, Worker, Id] {
        Handle([this, Worker, Id] {
            FAccount->RequestDone(Worker->Result(), Worker->Response(), TRequestKind(Worker->Kind()), Id,
                                  Worker->RequestLeft());
        });
        Worker->deleteLater();
    });
    Worker->start();
}

void TMainForm::PanelSaldoClick() { FAccount->PanelSaldoClick(); }

void TMainForm::UpdateBalanceClick()
{
    using C = TStatusLine::TBalanceClick;
    FStatusLine->SetBalanceClick(FAccount->LogonRetryWaiting()              ? C::TryLogon
                                 : FAccount->LogonState() == lsLoggedOn ? C::Refresh
                                                                        : C::Nothing);
}

void TMainForm::ShowLowBalance(const AnsiString& Balance, int ThresholdKroner)
{
    // The window tells it itself, so that no notification area is needed:
    // the balance panel in its warning colour (LowBalanceChanged), and the
    // status line and the log here.
    ShowStatus(LowBalanceStatus(ThresholdKroner), 1, 0, true);
    const bool FromIcon = FDesktop->ShowLowBalance(Balance, ThresholdKroner);
    // Neither seen (the window hidden or minimised, and no notice from the
    // icon): due again with the next balance.
    if (FromIcon || (isVisible() && !isMinimized())) FAccount->LowBalanceNoticeShown();
}

TSwitchTimer& TMainForm::TimerVisStatus() const { return FStatusLine->Timer(); }
