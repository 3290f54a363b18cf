#include "app/MainUnit.h"
#include "addressbook/AddressBookPage.h"
#include "app/PageWiring.h"
#include "app/ScreenFit.h"
#include "app/StartupTrace.h"
#include "app/StatusLine.h"
#include "desktop/AboutPage.h"
#include "desktop/DesktopIntegration.h"
#include "logs/LogPages.h"
#include "messages/ComposerPage.h"
#include "messages/StdMessages.h"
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
#include <QLayout>
#include <QSignalBlocker>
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
    StartupStep("window");
    ui->setupUi(this);
    StartupStep("setupUi");
    FStatusLine = new TStatusLine(ui->PanelStatus, ui->LabelStatus, ui->PanelSaldo, ui->StatusBar, this);
    FAnnouncer = new TAnnouncer(this);
    new TQuitWatch(this, FQuitRequested);
    setWindowTitle(QString::fromUtf8(ApplicationTitle));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    BuildPages();
    StartupStep("pages");
    BindEvents();
    // Sized once the first tab's pages are in: their content decides how
    // large the window must be (a page built later fits it again).
    FScreenFit = new TScreenFit(*this, OwnClientSize);
    StartupStep("sized");
    Handle([this] { FormCreate(); });
    StartupStep("FormCreate");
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
    // The other tabs' pages wait until their tab is chosen or they are
    // needed: building, polishing and sizing them all before the first tab
    // can show is a good part of what start-up costs.
}

// Built on demand is no change to the window as it is seen from outside.
TStdMessagesPage& TMainForm::StdMessages() const
{
    if (!FStdMessages) const_cast<TMainForm*>(this)->BuildStdMessages();
    return *FStdMessages;
}

TSetupPage& TMainForm::Setup() const
{
    if (!FSetup) const_cast<TMainForm*>(this)->BuildSetup();
    return *FSetup;
}

TLogPage& TMainForm::Log() const
{
    if (!FLog) const_cast<TMainForm*>(this)->BuildLog();
    return *FLog;
}

TLogPage& TMainForm::SentLog() const
{
    if (!FSentLog) const_cast<TMainForm*>(this)->BuildSentLog();
    return *FSentLog;
}

TDebugLogPage& TMainForm::DebugLog() const
{
    if (!FDebugLog) const_cast<TMainForm*>(this)->BuildDebugLog();
    return *FDebugLog;
}

TAboutPage& TMainForm::About() const
{
    if (!FAbout) const_cast<TMainForm*>(this)->BuildAbout();
    return *FAbout;
}

void TMainForm::BuildPageOn(const QWidget* Sheet)
{
    if (Sheet == ui->TabSheetStdBeskeder) StdMessages();
    else if (Sheet == ui->TabSheetSendteBeskeder) SentLog();
    else if (Sheet == ui->TabSheetSetup) Setup();
    else if (Sheet == ui->TabSheetLog) Log();
    else if (Sheet == ui->TabSheetOm) About();
    else if (Sheet == ui->TabSheet1) DebugLog();
}

void TMainForm::PlacePage(QLayout* Layout, QWidget* Page)
{
    Layout->addWidget(Page);
    // On a sheet already showing, the page shows now rather than at the
    // next turn of the event loop, laid out before anything paints it.
    if (Page->parentWidget()->isVisible()) Page->show();
    Layout->activate();
    if (FScreenFit) FScreenFit->ContentChanged();
}

void TMainForm::BuildStdMessages()
{
    FStdMessages = new TStdMessagesPage(*this, FStdTexts, ui->TabSheetStdBeskeder);
    PlacePage(ui->LayoutStdBeskeder, FStdMessages);
    {
        // The composer has had the names since start-up: told them again,
        // it would drop the entry it shows.
        const QSignalBlocker Quiet(FStdMessages);
        FStdMessages->LoadStandardMessageNames();
    }
    WirePages({.Composer = FComposer, .StdMessages = FStdMessages}, nullptr, FPrompter);
}

void TMainForm::BuildSentLog()
{
    FSentLog = new TLogPage(TLogKind::Sent, *this, FFiles.SentFileName, ui->TabSheetSendteBeskeder);
    PlacePage(ui->LayoutSendteBeskeder, FSentLog);
    WirePages({.Composer = FComposer, .SentLog = FSentLog}, nullptr, FPrompter);
    // Built before the first activation, it opens at the newest line there.
    if (FActivated) FSentLog->ShowNewest();
}

void TMainForm::BuildSetup()
{
    FSetup = new TSetupPage(*this, FSettings, ui->TabSheetSetup);
    PlacePage(ui->LayoutSetup, FSetup);
    // A logon that could not start is tried again at the next save.
    connect(FSetup, &TSetupPage::Saved, this, [this](bool CredentialsEdited) {
        Handle([this, CredentialsEdited] {
            if (CredentialsEdited) FAccount->CredentialsChanged();
            FAccount->SettingsChanged();
            FDesktop->ApplyAutostart(ReadSetting(FSettings, SettingsKeys::StartMedWindows));
        });
    });
}

void TMainForm::BuildLog()
{
    FLog = new TLogPage(TLogKind::Activity, *this, FFiles.LogFileName, ui->TabSheetLog);
    PlacePage(ui->LayoutLog, FLog);
    if (FActivated) FLog->ShowNewest();
}

void TMainForm::BuildAbout()
{
    FAbout = new TAboutPage(*this, *FDesktop, FFiles, ui->TabSheetOm);
    PlacePage(ui->LayoutOm, FAbout);
}

void TMainForm::BuildDebugLog()
{
    FDebugLog = new TDebugLogPage(*this, ui->TabSheet1);
    PlacePage(ui->LayoutDebugLog, FDebugLog);
    disconnect(FTrafficUntilDebugLog);
    WirePages({.DebugLog = FDebugLog}, FAccount, FPrompter);
}

void TMainForm::BindEvents()
{
    // The later pages are wired as they are built.
    WirePages({.AddressBook = FAddressBook, .Composer = FComposer}, FAccount, FPrompter);
    connect(FActivityLog, &TActivityLog::Written, this, [this] {
        if (FLog) Handle([this] { FLog->Refresh(); });
    });
    // The debug log keeps the traffic from the first request on: that
    // request builds it, and the page hears the rest itself.
    FTrafficUntilDebugLog = connect(FAccount, &TAccount::Traffic, this, [this](const AnsiString& Text, bool Outgoing) {
        Handle([&] { DebugLog().Add(Text, Outgoing); });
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
        // A page not built yet is built as its tab is chosen.
        Handle([this, Page] { BuildPageOn(Page); });
        if (Page == ui->TabSheetSetup) Handle([this] { Setup().TabSheetSetupShow(); });
        if (Page == ui->TabSheetOm) Handle([this] { About().TabSheetOmShow(); });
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
    // The composer's picker offers the standard messages from the start;
    // their own page reads them when it is built.
    const QList<AnsiString> Names = TStdMessages(FStdTexts).Names();
    QStringList Shown;
    Shown.reserve(Names.size());
    for (const AnsiString& N : Names) Shown << AnsiToQString(N);
    FComposer->SetStandardMessageNames(Shown);
    FComposer->FormCreate();
}

void TMainForm::showEvent(QShowEvent* Event)
{
    StartupStep("show");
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
        StartupStep("activation");
        QCoreApplication::processEvents();
        StartupStep("painted");
        FAccount->StartBalanceTimer();
        // The views read their files where they are shown; loading them is
        // looking at the files again and opening at the newest line.
        // A log page not built yet does so when it is.
        if (FLog) FLog->ShowNewest();
        if (FSentLog) FSentLog->ShowNewest();
        WriteLog("Program start");
        StartupStep("ready");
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
        About().CreateUpdateChecker();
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
        StartupStep("icon and network watch");
    });
}

void TMainForm::FormDestroy()
{
    WriteLog("Program stop");
    if (FAbout) FAbout->FreeUpdateChecker();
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
