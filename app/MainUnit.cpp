#include "app/MainUnit.h"
#include "addressbook/AddressBookPage.h"
#include "app/WindowPlacement.h"
#include "desktop/AboutPage.h"
#include "desktop/DesktopIntegration.h"
#include "logs/LogPages.h"
#include "messages/ComposerPage.h"
#include "messages/StdMessagesPage.h"
#include "platform/Failure.h"
#include "platform/SwitchTimer.h"
#include "platform/TextFile.h"
#include "service/Account.h"
#include "service/AccountRules.h"
#include "service/SOAPThread.h"
#include "settings/Settings.h"
#include "settings/SetupPage.h"
#include "ui_MainForm.h"
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QWindow>

namespace {
QString Q(const AnsiString& Ansi) { return AnsiToQString(Ansi); }

// The window's own client size, status bar included.
constexpr QSize OwnClientSize(560, 601);

const QColor Red(255, 0, 0);
const QColor Lime(0, 255, 0);

// A large balance would be cut off in the narrow panel: shrink its font
// until the caption fits.
void FitCaption(QLabel* Label, int MaxPointSize)
{
    QFont F = Label->font();
    F.setPointSize(MaxPointSize);
    const int Room = Label->contentsRect().width() - 2 * Label->margin() - 4;
    while (F.pointSize() > 6 && QFontMetrics(F).horizontalAdvance(Label->text()) > Room)
        F.setPointSize(F.pointSize() - 1);
    Label->setFont(F);
}

void SetPanelColour(QWidget* Panel, const QColor& Colour)
{
    QPalette P = Panel->palette();
    P.setColor(QPalette::Window, Colour);
    Panel->setPalette(P);
    Panel->setAutoFillBackground(true);
}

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
    , FTimerVisStatus(new TSwitchTimer(1000, this))
{
    ui->setupUi(this);
    FPanelSaldoPointSize = ui->PanelSaldo->font().pointSize();
    new TQuitWatch(this, FQuitRequested);
    setWindowTitle(QString::fromUtf8(ApplicationTitle));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // The pages keep their places at any window size: a window smaller than
    // its own size (where a screen cannot hold it) scrolls its content.
    QWidget* Content = takeCentralWidget();
    const QRect Controls = Content->childrenRect();
    Content->setMinimumSize(Controls.right() + 1, Controls.bottom() + 1);
    auto* Scroll = new QScrollArea(this);
    Scroll->setObjectName(QStringLiteral("ScrollAreaClient"));
    Scroll->setFrameShape(QFrame::NoFrame);
    Scroll->setFocusPolicy(Qt::NoFocus); // not a stop of the Tab key
    Scroll->setWidgetResizable(true);
    Scroll->setWidget(Content);
    setCentralWidget(Scroll);
    // Placed before it first shows, so that the window manager maps it
    // where and as large as it fits (moved or resized while being mapped,
    // some window managers keep their own idea).
    FitToScreen(true);
    BuildPages();
    BindEvents();
    Handle([this] { FormCreate(); });
    // Where the desktop has no notification area the icon simply stays unseen.
    FDesktop->ShowIcon();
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
    FAccount = new TAccount(
        FSettings, [this](const AnsiString& Request, const AnsiString& Tag, TRequestKind Kind) { StartRequest(Request, Tag, Kind); },
        [this](const AnsiString& Text, int Colour, int Seconds, bool Log) { ShowStatus(Text, Colour, Seconds, Log); },
        this);
    FDesktop = new TDesktopIntegration(*this, FPrompter);
    FAddressBook = new TAddressBookPage(ui->TabSheetSMS, *this, *FAccount, FFiles.PersonFileName, this);
    FComposer = new TComposerPage(ui->TabSheetSMS, *this, *FAccount, FSettings, FStdTexts, FFiles.SentFileName, this);
    FStdMessages = new TStdMessagesPage(ui->TabSheetStdBeskeder, *this, FStdTexts, this);
    FSetup = new TSetupPage(ui->TabSheetSetup, *this, FSettings, [this](bool CredentialsEdited) {
        if (CredentialsEdited) {
            FAccount->SetLogonState(lsNone);
            ShowStatus("Indtast mobilnummer og adgangskode", 1, 0, false);
            FAccount->Logon();
        }
        FAccount->StartBalanceTimer();
        FDesktop->ApplyAutostart(ReadSetting(FSettings, SettingsKeys::StartMedWindows));
    }, this);
    FLog = new TLogPage(ui->TabSheetLog, "MemoLog", *this, FFiles.LogFileName,
                        QStringLiteral("Vil du slette hele loggen?"), this);
    FSentLog = new TLogPage(ui->TabSheetSendteBeskeder, "MemoSendteBeskeder", *this, FFiles.SentFileName,
                            QStringLiteral("Vil du slette hele loggen med afsendte beskeder?"), this);
    FDebugLog = new TDebugLogPage(ui->TabSheet1, *this, this);
    FAbout = new TAboutPage(ui->TabSheetOm, *this, *FDesktop, FFiles, this);
}

void TMainForm::BindEvents()
{
    connect(FAddressBook, &TAddressBookPage::RecipientsChanged, FComposer, &TComposerPage::SetRecipients);
    connect(FStdMessages, &TStdMessagesPage::NamesChanged, FComposer, &TComposerPage::SetStandardMessageNames);
    connect(FComposer, &TComposerPage::MessageRecorded, FSentLog, &TLogPage::Refresh);
    connect(FAccount, &TAccount::Traffic, FDebugLog, &TDebugLogPage::Add);
    connect(FAccount, &TAccount::BalanceChanged, this, &TMainForm::ShowBalance);
    connect(FAccount, &TAccount::PricesChanged, this, &TMainForm::ShowPrices);
    connect(&FAccount->BalanceTimer(), &TSwitchTimer::Timeout, this,
            [this] { Handle([this] { FAccount->TimerCheckSaldoTimer(); }); });
    connect(FTimerVisStatus, &TSwitchTimer::Timeout, this, [this] { Handle([this] { TimerVisStatusTimer(); }); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState State) {
        if (State == Qt::ApplicationActive) ApplicationEventsActivate();
    });
    connect(ui->PageControl1, &QTabWidget::currentChanged, this, [this](int) {
        QWidget* Page = ui->PageControl1->currentWidget();
        if (Page == ui->TabSheetSetup) Handle([this] { FSetup->TabSheetSetupShow(); });
        if (Page == ui->TabSheetOm) Handle([this] { FAbout->TabSheetOmShow(); });
    });
    ui->PanelSaldo->installEventFilter(this);
}

bool TMainForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == ui->PanelSaldo && Event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton)
        Handle([this] { PanelSaldoClick(); });
    return QMainWindow::eventFilter(Watched, Event);
}

void TMainForm::FormCreate()
{
    // A save that a kill cut short is settled, and its leftovers removed,
    // before any data file is read.
    Handle([this] {
        RecoverInterruptedWrites({FFiles.IniFileName, FFiles.LogFileName, FFiles.PersonFileName, FFiles.SentFileName,
                                  FFiles.StdTextFileName});
    });
    // An unreadable address book is reported and start-up goes on with an
    // empty one. Loading leaves the tree expanded.
    Handle([this] { FAddressBook->LoadAddressBook(); });
    FAccount->SetLogonState(lsNone);
    FStdMessages->LoadStandardMessageNames();
    FComposer->FormCreate();
}

void TMainForm::showEvent(QShowEvent* Event)
{
    QMainWindow::showEvent(Event);
    if (FShownOnce) return;
    FShownOnce = true;
    // A move to another screen, or a change of this one (resolution,
    // scaling, panels), fits the window to the screen it is on again.
    if (QWindow* Handle = windowHandle())
        connect(Handle, &QWindow::screenChanged, this, [this] { FitToScreen(false); });
    auto Watch = [this](QScreen* S) {
        connect(S, &QScreen::availableGeometryChanged, this, [this, S] {
            if (screen() == S) FitToScreen(false);
        });
    };
    for (QScreen* S : QGuiApplication::screens()) Watch(S);
    connect(qApp, &QGuiApplication::screenAdded, this, Watch);
    ui->TreeViewPersoner->setFocus();
    // Without a window manager the application may never report itself
    // active, so the first showing counts as the first activation as well.
    QTimer::singleShot(0, this, [this] { ApplicationEventsActivate(); });
}

void TMainForm::FitToScreen(bool Place)
{
    const QScreen* S = screen();
    if (!S) return;
    const QRect Outer = frameGeometry();
    const QRect Inner = geometry();
    QMargins Frame(Inner.left() - Outer.left(), Inner.top() - Outer.top(), Outer.right() - Inner.right(),
                   Outer.bottom() - Inner.bottom());
    // Until the window manager has framed the window its frame is unknown:
    // a generous title bar and border are allowed for. (Moved before it is
    // shown, the window's frame goes where the window was asked to be.)
    if (Frame.isNull()) {
        const int TitleBar = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).height() * 5 / 2;
        Frame = QMargins(4, TitleBar, 4, 4);
    }
    // A scroll bar's width and two pixels more: on a scaled screen a size
    // may come out a fraction of a pixel smaller than asked for.
    const int ScrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, centralWidget()) + 2;
    const TWindowFit Fit = FitWindow(S->availableGeometry(), Frame, OwnClientSize, ScrollBar);
    setMinimumSize(Fit.Minimum);
    setMaximumSize(Fit.Maximum);
    if (Place) {
        resize(Fit.Client.size());
        move(Fit.Client.topLeft() - QPoint(Frame.left(), Frame.top()));
    } else {
        resize(Fit.Shrunk() ? size().boundedTo(Fit.Client.size()) : Fit.Client.size());
    }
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
}

void TMainForm::FormDestroy()
{
    WriteLog("Program stop");
    FAbout->FreeUpdateChecker();
}

// ---- Status line and activity log -------------------------------------------

void TMainForm::ShowStatus(const AnsiString& Text, int Colour, int Seconds, bool Log)
{
    FTimerVisStatus->SetEnabled(false);
    if (Seconds > 0) {
        FTimerVisStatus->SetInterval(Seconds * 1000);
        FTimerVisStatus->SetEnabled(true);
    }
    if (Log) WriteLog(Text);
    ui->LabelStatus->setText(Q(StatusLabelText(Text, FAccount->LogonState())));
    if (Colour == 1) SetPanelColour(ui->PanelStatus, Red);
    if (Colour == 2) SetPanelColour(ui->PanelStatus, Lime);
}

QString TMainForm::StatusText() const { return ui->LabelStatus->text(); }

void TMainForm::TimerVisStatusTimer()
{
    FTimerVisStatus->SetEnabled(false);
    if (FAccount->LogonState() == lsLoggedOn) ShowStatus("Klar", 2, 0, false);
}

void TMainForm::WriteLog(const AnsiString& Text)
{
    const AnsiString Line = LogStamp(FClock()) + Text;
    AppendToFile(FFiles.LogFileName, Line + "\r\n");
    FLog->Refresh();
}

// ---- The account's figures --------------------------------------------------

void TMainForm::StartRequest(const AnsiString& Request, const AnsiString& ResultTag, TRequestKind Kind)
{
    auto* Worker = new TSOAPThread(FEndpoint, Request, ResultTag, Kind);
    connect(Worker, &QThread::finished, this, [this, Worker] {
        Handle([this, Worker] { FAccount->RequestDone(Worker->Result(), Worker->Response(), Worker->Kind()); });
        Worker->deleteLater();
    });
    Worker->start();
}

void TMainForm::ShowBalance(const AnsiString& Text)
{
    ui->PanelSaldo->setText(Q("kr. " + Text));
    FitCaption(ui->PanelSaldo, FPanelSaldoPointSize);
    FDesktop->ShowBalance(Text);
}

void TMainForm::ShowPrices()
{
    delete FPriceSection;
    FPriceSection = new QLabel(ui->StatusBar);
    FPriceSection->setTextFormat(Qt::PlainText);
    FPriceSection->setText(Q("SMS priser indland/udland " + FormatAmount(FAccount->DomesticPrice()) + " / "
                             + FormatAmount(FAccount->ForeignPrice())));
    ui->StatusBar->addWidget(FPriceSection, 1);
}

void TMainForm::PanelSaldoClick() { FAccount->RequestBalance(); }
