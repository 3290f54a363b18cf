#include "app/MainUnit.h"
#include "addressbook/PersonTreeModel.h"
#include "addressbook/RecipientListModel.h"
#include "desktop/DesktopIntegration.h"
#include "desktop/StateImageDelegate.h"
#include "app/AnsiValidator.h"
#include "app/MemoText.h"
#include "app/WindowPlacement.h"
#include "logs/DebugLogStore.h"
#include "logs/LogFile.h"
#include "logs/LogView.h"
#include "platform/Failure.h"
#include "platform/TextFile.h"
#include "service/DebugLog.h"
#include "service/SOAPThread.h"
#include "service/Templates.h"
#include "service/XmlText.h"
#include "settings/Settings.h"
#include "PvConfig.h"
#include "ui_MainForm.h"
#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QDragMoveEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <limits>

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

// A calendar lays its seven day columns out at its own width; day names
// longer than that are cut ("m…" for "man."). It is kept wide enough for
// the longest name of its language.
void WidenForDayNames(QCalendarWidget* Calendar)
{
    const QLocale Locale = Calendar->locale();
    const QFontMetrics Metrics(Calendar->font());
    int Widest = 0;
    for (int Day = Qt::Monday; Day <= Qt::Sunday; ++Day)
        for (const QString& Name : {Locale.dayName(Day, QLocale::ShortFormat), Locale.standaloneDayName(Day, QLocale::ShortFormat)})
            Widest = std::max(Widest, Metrics.horizontalAdvance(Name));
    // The cells' text margins, as the calendar's item view draws them.
    const int Margins = 2 * (Calendar->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, Calendar) + 1);
    int Width = 7 * (Widest + Margins + 2);
    if (Calendar->verticalHeaderFormat() != QCalendarWidget::NoVerticalHeader)
        Width += Metrics.horizontalAdvance(QStringLiteral("53")) + Margins + 2;
    Calendar->setMinimumWidth(std::max(Width, Calendar->minimumSizeHint().width()));
}

// The password field shows every character as "*", whatever mask character
// the desktop style would use.
class TStarMaskStyle : public QProxyStyle {
public:
    int styleHint(StyleHint Hint, const QStyleOption* Option, const QWidget* Widget,
                  QStyleHintReturn* Return) const override
    {
        if (Hint == SH_LineEdit_PasswordCharacter) return '*';
        return QProxyStyle::styleHint(Hint, Option, Widget, Return);
    }
};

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
    // Opening an INI object touches no file, so both are open before any
    // step of window creation can fail and leave a handler without them.
    , FSettings(std::make_unique<TIniFile>(TDataFiles(DataFolder).IniFileName))
    , FStdTexts(std::make_unique<TIniFile>(TDataFiles(DataFolder).StdTextFileName))
    , FFiles(DataFolder)
    , TimerCheckSaldo(new TSwitchTimer(3600000, this))
    , TimerVisStatus(new TSwitchTimer(1000, this))
    , FPrompter(Prompter)
    , FEndpoint(Endpoint)
    , FClock(std::move(Clock))
{
    ui->setupUi(this);
    ui->MemoLog->SetSource(std::make_unique<TLogFile>(FFiles.LogFileName));
    ui->MemoSendteBeskeder->SetSource(std::make_unique<TLogFile>(FFiles.SentFileName));
    auto DebugLogStore = std::make_unique<TDebugLogStore>();
    FDebugLog = DebugLogStore.get();
    ui->MemoDebugLog->SetSource(std::move(DebugLogStore));
    FTreeModel = new TPersonTreeModel(FAddressBook, this);
    ui->TreeViewPersoner->setModel(FTreeModel);
    ui->TreeViewPersoner->setItemDelegate(new TStateImageDelegate(ui->TreeViewPersoner));
    FRecipientModel = new TRecipientListModel(this);
    ui->ListBoxTilNummer->setModel(FRecipientModel);
    FExecDialog = [](QDialog& Dialog) { return Dialog.exec(); };
    FPanelSaldoPointSize = ui->PanelSaldo->font().pointSize();
    auto* Ansi = new TAnsiValidator(this);
    for (QLineEdit* Edit : {ui->EditMobilnummer, ui->EditAdgangskode, ui->EditEkstraNumre, ui->EditStdBeskrivelse})
        Edit->setValidator(Ansi);
    for (QPlainTextEdit* Memo : {ui->MemoBeskedTekst, ui->MemoStdBeskrivelse})
        KeepMemoInCodePage(Memo);
    // A pasted list of numbers is taken whole (the default limit of 32767
    // characters would cut it, and the last number with it).
    ui->EditEkstraNumre->setMaxLength(std::numeric_limits<int>::max());
    auto* StarMask = new TStarMaskStyle;
    StarMask->setParent(this); // outlives the edit, which is deleted with the central widget
    ui->EditAdgangskode->setStyle(StarMask);
    new TQuitWatch(this, FQuitRequested);
    setWindowTitle(QString::fromUtf8(ApplicationTitle));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(OwnClientSize);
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
    // The pickers speak Danish like the rest of the window, whatever the
    // language of the system, and their calendar shows whole day names.
    const QLocale Danish(QLocale::Danish, QLocale::Denmark);
    ui->SenereDate->setLocale(Danish);
    ui->SenereTime->setLocale(Danish);
    ui->SenereDate->calendarWidget()->setFirstDayOfWeek(Danish.firstDayOfWeek());
    WidenForDayNames(ui->SenereDate->calendarWidget());
    // Placed before it first shows, so that the window manager maps it
    // where and as large as it fits (moved or resized while being mapped,
    // some window managers keep their own idea).
    FitToScreen(true);
    FFigureRow = QRect(ui->LabelxTegn->geometry().topLeft(),
                       QPoint(ui->LabelPris->geometry().right(), ui->LabelxTegn->geometry().bottom()));
    FFigureMiddleX = ui->LabelxBeskeder->x();
    // The maker's addresses are part of the layout; the build configuration names them.
    ui->LabelHjemmeside->setText(QStringLiteral(PV_MAKER_WEB_HOST));
    ui->LabelHjemmeside->adjustSize();
    ui->LabelEmail->setText(QStringLiteral(PV_MAKER_MAIL));
    ui->LabelEmail->adjustSize();
    FDesktop = new TDesktopIntegration(
        *this, [this] { Handle([this] { CoolTrayIconClick(); }); }, [this] { Handle([this] { Afslut1Click(); }); });
    CoolTrayIcon = FDesktop->Tray;
    PopupMenuTray = FDesktop->Menu;
    BuildMenus();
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
    FStdTexts.reset();
    FSettings.reset();
    delete ui;
}

void TMainForm::FormCreate()
{
    CoolTrayIcon->setToolTip(QStringLiteral("Pelko Vivozav"));
    const QDateTime Now = FClock();
    ui->SenereDate->setDate(Now.date());
    ui->SenereTime->setTime(Now.time());
    // A save that a kill cut short is settled, and its leftovers removed,
    // before any data file is read.
    Handle([this] {
        RecoverInterruptedWrites({FFiles.IniFileName, FFiles.LogFileName, FFiles.PersonFileName, FFiles.SentFileName,
                                  FFiles.StdTextFileName});
    });
    // An unreadable address book is reported and start-up goes on with an
    // empty one. Loading leaves the tree expanded.
    Handle([this] { LoadAddressBook(); });
    FLogonState = lsNone;
    LoadStandardMessageNames();
    FCharCount = 0;
    FDomesticCount = 0;
    FForeignCount = 0;
    FMessageCount = 0;
    UpdateMessageInfo();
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

// The three figures under the message take the width of their text, so
// that no count is ever cut. The number of messages keeps its place in the
// row while there is room and moves aside for a longer neighbour; the price
// keeps to the right edge, and goes to the line below when the row is full.
void TMainForm::PlaceFigures()
{
    const QRect& Row = FFigureRow;
    const int Gap = 4;
    const int End = Row.right() + 1;
    QLabel* Chars = ui->LabelxTegn;
    QLabel* Messages = ui->LabelxBeskeder;
    QLabel* Price = ui->LabelPris;
    int Height = Row.height();
    for (QLabel* L : {Chars, Messages, Price}) Height = std::max(Height, L->sizeHint().height());
    int Y = Row.top();
    const int CharsWidth = Chars->sizeHint().width();
    Chars->setGeometry(Row.left(), Y, CharsWidth, Height);
    const int After = Row.left() + CharsWidth + Gap;
    const int MessagesWidth = Messages->sizeHint().width();
    const int PriceWidth = Price->sizeHint().width();
    int Left = std::max(FFigureMiddleX, After);
    if (Left + MessagesWidth + Gap + PriceWidth > End) Left = std::max(After, End - PriceWidth - Gap - MessagesWidth);
    if (Left + MessagesWidth > End) {
        Y += Height + 2;
        Left = Row.left();
    }
    Messages->setGeometry(Left, Y, MessagesWidth, Height);
    if (End - PriceWidth < Left + MessagesWidth + Gap) Y += Height + 2;
    Price->setGeometry(End - PriceWidth, Y, PriceWidth, Height);
}

void TMainForm::ApplicationEventsActivate()
{
    if (FActivated) return;
    FActivated = true; // once per process, also when a step below fails
    Handle([this] {
        if (ReadSetting(*FSettings, SettingsKeys::SendTilTray)) showMinimized();
        ShowStatus("Indtast mobilnummer og adgangskode", 1, 0, false);
        QCoreApplication::processEvents();
        StartBalanceTimer();
        // The views read their files where they are shown; loading them is
        // looking at the files again and opening at the newest line.
        ui->MemoLog->ShowNewest();
        ui->MemoSendteBeskeder->ShowNewest();
        WriteLog("Program start");
        if (ReadSetting(*FSettings, SettingsKeys::CheckMobilOgKode)) {
            Logon();
        } else {
            FLogonState = lsLoggedOn;
            RequestBalance();
            FillSenderNumbers();
            RequestPricePlan();
        }
        if (ReadSetting(*FSettings, SettingsKeys::KlientVersion) != ClientVersion) {
            FPrompter.Information(QStringLiteral("Information"),
                QStringLiteral("Du har installeret en ny version af Pelko Vivozav\r\r")
                    + QString::fromUtf8("Du kan se ændringer i versions loggen ved at trykke på knappen på \"Om\" fanen."));
            // A quit while the notice was open closed it, not the user: the
            // notice is due again at the next start, and nothing more starts now.
            if (FQuitRequested) return;
            WriteSetting(*FSettings, SettingsKeys::KlientVersion, ClientVersion);
        }
        CreateUpdateChecker();
    });
}

void TMainForm::FormDestroy()
{
    WriteLog("Program stop");
    FreeUpdateChecker();
}

// ---- Status line and logs -------------------------------------------------

void TMainForm::ShowStatus(const AnsiString& Text, int Colour, int Seconds, bool Log)
{
    TimerVisStatus->SetEnabled(false);
    if (Seconds > 0) {
        TimerVisStatus->SetInterval(Seconds * 1000);
        TimerVisStatus->SetEnabled(true);
    }
    if (Log) WriteLog(Text);
    ui->LabelStatus->setText(Q(StatusLabelText(Text, FLogonState)));
    if (Colour == 1) SetPanelColour(ui->PanelStatus, Red);
    if (Colour == 2) SetPanelColour(ui->PanelStatus, Lime);
}

QString TMainForm::StatusText() const { return ui->LabelStatus->text(); }

void TMainForm::TimerVisStatusTimer()
{
    TimerVisStatus->SetEnabled(false);
    if (FLogonState == lsLoggedOn) ShowStatus("Klar", 2, 0, false);
}

void TMainForm::WriteLog(const AnsiString& Text)
{
    const AnsiString Line = LogStamp(FClock()) + Text;
    AppendToFile(FFiles.LogFileName, Line + "\r\n");
    ui->MemoLog->Refresh();
}

void TMainForm::LogSentMessage()
{
    const AnsiString Record = SentRecord(SentStamp(FClock()), QStringToAnsi(ui->ComboBoxFraNummer->currentText()),
                                         RecipientEntries(), MemoAnsiText(ui->MemoBeskedTekst));
    AppendToFile(FFiles.SentFileName, Record + "\r\n");
    ui->MemoSendteBeskeder->Refresh();
}

void TMainForm::ClearLog(TLogView* Memo, const QString& Question, const QString& FileName)
{
    if (!FPrompter.Question(QString::fromUtf8("Spørgsmål"), Question, true)) return;
    // Emptied first: when the file cannot be written, the view stays empty
    // and the file keeps what it held.
    Memo->Clear();
    WriteFileAtomic(FileName, QByteArray());
    Memo->Refresh();
}

void TMainForm::MemoLogDblClick()
{
    ClearLog(ui->MemoLog, QStringLiteral("Vil du slette hele loggen?"), FFiles.LogFileName);
}

void TMainForm::MemoSendteBeskederDblClick()
{
    ClearLog(ui->MemoSendteBeskeder, QStringLiteral("Vil du slette hele loggen med afsendte beskeder?"),
             FFiles.SentFileName);
}

// ---- Settings page ----------------------------------------------------------

void TMainForm::TabSheetSetupShow()
{
    const TSetupValues V = LoadSetupValues(*FSettings);
    ui->EditMobilnummer->setText(Q(V.Mobilnummer));
    ui->EditAdgangskode->setText(Q(V.Adgangskode));
    ui->CheckMobilOgKode->setChecked(V.CheckMobilOgKode);
    ui->CheckBekraeftAfsendelse->setChecked(V.BekraeftAfsendelse);
    ui->SpinBekraeftAfsendelse->setValue(V.BekraeftAfsendelseAntal);
    ui->SpinHentSaldo->setValue(V.HentSaldoMinutter);
    ui->CheckStartMedWindows->setChecked(V.StartMedWindows);
    ui->CheckSendTilTray->setChecked(V.SendTilTray);
    FMobilnummerEdited = false;
    FAdgangskodeEdited = false;
}

void TMainForm::BtnAnnullerSetupClick() { TabSheetSetupShow(); }

void TMainForm::BtnGemSetupClick()
{
    TSetupValues V;
    V.Mobilnummer = QStringToAnsi(ui->EditMobilnummer->text());
    V.Adgangskode = QStringToAnsi(ui->EditAdgangskode->text());
    V.CheckMobilOgKode = ui->CheckMobilOgKode->isChecked();
    V.BekraeftAfsendelse = ui->CheckBekraeftAfsendelse->isChecked();
    V.BekraeftAfsendelseAntal = ui->SpinBekraeftAfsendelse->CommittedValue();
    V.HentSaldoMinutter = ui->SpinHentSaldo->CommittedValue();
    V.StartMedWindows = ui->CheckStartMedWindows->isChecked();
    V.SendTilTray = ui->CheckSendTilTray->isChecked();
    SaveSetupValues(*FSettings, V, FAdgangskodeEdited);
    if (FMobilnummerEdited || FAdgangskodeEdited) {
        FLogonState = lsNone;
        ShowStatus("Indtast mobilnummer og adgangskode", 1, 0, false);
        Logon();
    }
    FMobilnummerEdited = false;
    FAdgangskodeEdited = false;
    StartBalanceTimer();
    ApplyAutostart();
    FPrompter.Information(QStringLiteral("Information"), QString::fromUtf8("Opsætning er gemt."));
}

// ---- Service requests --------------------------------------------------------

void TMainForm::StartRequest(const AnsiString& Request, const AnsiString& ResultTag, TRequestKind Kind)
{
    DebugLog(Request, true);
    auto* Worker = new TSOAPThread(FEndpoint, Request, ResultTag, Kind);
    connect(Worker, &QThread::finished, this, [this, Worker] {
        Handle([this, Worker] { RequestDone(Worker); });
        Worker->deleteLater();
    });
    Worker->start();
}

void TMainForm::DebugLog(const AnsiString& Text, bool Outgoing)
{
    FDebugLog->Add(DebugLogEntry(LogStamp(FClock()), Text, Outgoing));
    ui->MemoDebugLog->Refresh();
}

void TMainForm::FillCredentials()
{
    // Escaped, so that no stored value can add markup to the request or slip
    // past the masking of the debug log; a real number and a hex digest are
    // unchanged by it.
    const TCredentials C = ReadCredentials(*FSettings);
    SetElementText("<cellphone>", FRequest, XmlEscape(C.Mobile));
    SetElementText("<password>", FRequest, XmlEscape(C.Digest));
}

void TMainForm::Logon()
{
    if (!HasCredentials(*FSettings)) return;
    FRequest = LoginTemplate();
    FillCredentials();
    FLogonState = lsChecking;
    ShowStatus("Tester mobilnummer og adgangskode", 1, 0, true);
    StartRequest(FRequest, "<LoginResult>", rkLogin);
}

void TMainForm::RequestBalance()
{
    if (FLogonState != lsLoggedOn) return;
    FRequest = GetBalanceTemplate();
    FillCredentials();
    ShowStatus("Henter saldo", 2, 0, true);
    StartRequest(FRequest, "<GetBalanceResult>", rkBalance);
}

void TMainForm::RequestPricePlan()
{
    if (FLogonState != lsLoggedOn) return;
    FRequest = GetPricePlanTemplate();
    FillCredentials();
    ShowStatus("Henter SMS priser", 2, 0, true);
    StartRequest(FRequest, "<GetPricePlanResult>", rkPricePlan);
}

void TMainForm::RequestDone(TSOAPThread* Sender)
{
    RequestDone(Sender->FResult, Sender->FResponse, Sender->FKind);
}

void TMainForm::RequestDone(const AnsiString& R, const AnsiString& Response, quint8 Kind)
{
    DebugLog(Response, false);
    if (R == "ERR" || R == "ERR2") {
        ShowStatus("FEJL: " + R, 1, 0, true);
        if (Kind == rkRemoteContacts) ui->TreeViewPersoner->setEnabled(true);
        return;
    }
    switch (Kind) {
    case rkLogin:
        if (R.isEmpty()) {
            FLogonState = lsLoggedOn;
            ShowStatus("Mobilnummer og adgangskode er i orden", 2, 5, true);
            RequestBalance();
            FillSenderNumbers();
            RequestPricePlan();
        } else {
            FLogonState = lsNone;
            // The service's text decoded for reading, on the line and in the log.
            ShowStatus("FEJL ved check af mobilnummer og adgangskode: " + DecodeServiceText(R), 1, 0, true);
        }
        break;
    case rkBalance: {
        const AnsiString Display = BalanceDisplayForm(R);
        OnBalanceAnswer(*TimerCheckSaldo, Display, FBalance, NormalBalanceInterval());
        ShowBalance(Display);
        ShowStatus("Saldo modtaget", 2, 5, true);
        break;
    }
    case rkPricePlan: {
        ShowStatus("SMS priser modtaget", 2, 5, true);
        DomesticPrice = ParsePrice(GetElementText(R, "<DomesticPrice>"));
        ForeignPrice = ParsePrice(GetElementText(R, "<ForeignPrice>"));
        delete FPriceSection;
        FPriceSection = new QLabel(ui->StatusBar);
        FPriceSection->setTextFormat(Qt::PlainText);
        FPriceSection->setText(Q("SMS priser indland/udland " + FormatAmount(DomesticPrice) + " / " + FormatAmount(ForeignPrice)));
        ui->StatusBar->addWidget(FPriceSection, 1);
        break;
    }
    case rkRemoteContacts:
        HandleRemoteContacts(R);
        break;
    case rkSendMessage:
    case rkScheduleMessage:
        HandleSendOutcome(R);
        break;
    default:
        break;
    }
}

void TMainForm::ShowBalance(const AnsiString& Text)
{
    FBalance = Text;
    ui->PanelSaldo->setText(Q("kr. " + Text));
    FitCaption(ui->PanelSaldo, FPanelSaldoPointSize);
    CoolTrayIcon->setToolTip(Q("Pelko Vivozav - Saldo kr. " + Text));
}

int TMainForm::NormalBalanceInterval() const
{
    return NormalBalanceIntervalMs(ReadSetting(*FSettings, SettingsKeys::HentSaldoMinutter));
}

void TMainForm::StartBalanceTimer() { ::StartBalanceTimer(*TimerCheckSaldo, NormalBalanceInterval()); }

void TMainForm::ArmQuickPoll() { ::ArmQuickPoll(*TimerCheckSaldo); }

void TMainForm::TimerCheckSaldoTimer()
{
    RequestBalance();
    TimerCheckSaldo->SetEnabled(false);
}

void TMainForm::PanelSaldoClick() { RequestBalance(); }

void TMainForm::FillSenderNumbers()
{
    ui->ComboBoxFraNummer->clear();
    ui->ComboBoxFraNummer->addItem(Q(ReadSetting(*FSettings, SettingsKeys::Mobilnummer)));
    ui->ComboBoxFraNummer->setCurrentIndex(0);
}

// ---- Binding -------------------------------------------------------------------

void TMainForm::BuildMenus()
{
    PopupMenuPersoner = new QMenu(this);
    PopupMenuPersoner->setObjectName(QStringLiteral("PopupMenuPersoner"));
    struct TItem { const char* Name; const char* Caption; void (TMainForm::*Handler)(); };
    const TItem PersonItems[] = {
        {"Fjernallecheck1", "Fjern alle check", &TMainForm::Fjernallecheck1Click},
        {"N1", "-", nullptr},
        {"Redigervalgte1", "Rediger valgte person", &TMainForm::Redigervalgte1Click},
        {"Opretnyperson1", "Opret ny person", &TMainForm::Opretnyperson1Click},
        {"Sletvalgte1", "Slet valgte person", &TMainForm::Sletvalgte1Click},
        {"N2", "-", nullptr},
        {"Redigergruppenavn1", "Rediger gruppe navn", &TMainForm::Redigergruppenavn1Click},
        {"Sletgruppe1", "Slet gruppe", &TMainForm::Sletgruppe1Click},
        {"N4", "-", nullptr},
        {"ImportfraPelko1", "Import fra Pelko", &TMainForm::ImportfraPelko1Click},
        {"ImportfraCSVfil1", "Import fra CSV fil", &TMainForm::ImportfraCSVfil1Click},
        {"EksportfraPelko1", "Eksport til Pelko", &TMainForm::EksportfraPelko1Click},
    };
    auto Fill = [this](QMenu* Menu, const auto& Items) {
        for (const TItem& I : Items) {
            QAction* Action = I.Handler ? Menu->addAction(QString::fromUtf8(I.Caption)) : Menu->addSeparator();
            Action->setObjectName(QString::fromLatin1(I.Name));
            if (I.Handler) {
                auto Handler = I.Handler;
                connect(Action, &QAction::triggered, this, [this, Handler] { Handle([this, Handler] { (this->*Handler)(); }); });
            }
        }
    };
    Fill(PopupMenuPersoner, PersonItems);
}

void TMainForm::BindEvents()
{
    auto On = [this](auto Method) { return [this, Method] { Handle([this, Method] { (this->*Method)(); }); }; };

    connect(TimerCheckSaldo, &TSwitchTimer::Timeout, this, On(&TMainForm::TimerCheckSaldoTimer));
    connect(TimerVisStatus, &TSwitchTimer::Timeout, this, On(&TMainForm::TimerVisStatusTimer));
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState State) {
        if (State == Qt::ApplicationActive) ApplicationEventsActivate();
    });

    ui->PanelSaldo->installEventFilter(this);
    ui->MemoLog->viewport()->installEventFilter(this);
    ui->MemoSendteBeskeder->viewport()->installEventFilter(this);

    connect(ui->PageControl1, &QTabWidget::currentChanged, this, [this](int) {
        QWidget* Page = ui->PageControl1->currentWidget();
        if (Page == ui->TabSheetSetup) Handle([this] { TabSheetSetupShow(); });
        if (Page == ui->TabSheetOm) Handle([this] { TabSheetOmShow(); });
    });
    connect(ui->BtnGemSetup, &QPushButton::clicked, this, On(&TMainForm::BtnGemSetupClick));
    connect(ui->BtnAnnullerSetup, &QPushButton::clicked, this, On(&TMainForm::BtnAnnullerSetupClick));
    connect(ui->EditMobilnummer, &QLineEdit::textEdited, this, [this] { FMobilnummerEdited = true; });
    connect(ui->EditAdgangskode, &QLineEdit::textEdited, this, [this] { FAdgangskodeEdited = true; });

    // The view hands a click on a check box (and nothing else) to the model.
    connect(FTreeModel, &TPersonTreeModel::CheckClicked, this,
            [this](TTreeNode* Node) { Handle([this, Node] { TreeViewPersonerClick(Node); }); });
    ui->TreeViewPersoner->installEventFilter(this);
    ui->TreeViewPersoner->viewport()->installEventFilter(this);
    // Which groups the user collapsed, so that a change of the tree leaves them so.
    connect(ui->TreeViewPersoner, &QTreeView::collapsed, this, [this](const QModelIndex& I) {
        if (const TTreeNode* N = FTreeModel->Node(I); N && N->Level() == 0) FCollapsedGroups.insert(N->Serial());
    });
    connect(ui->TreeViewPersoner, &QTreeView::expanded, this, [this](const QModelIndex& I) {
        if (const TTreeNode* N = FTreeModel->Node(I)) FCollapsedGroups.remove(N->Serial());
    });
    ui->ListBoxTilNummer->viewport()->installEventFilter(this);
    ui->TreeViewPersoner->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->TreeViewPersoner, &QWidget::customContextMenuRequested, this, [this](const QPoint& Pos) {
        // A right click selects the node under the mouse before the menu opens.
        const QModelIndex Item = ui->TreeViewPersoner->indexAt(Pos);
        if (Item.isValid()) ui->TreeViewPersoner->setCurrentIndex(Item);
        Handle([this] { PopupMenuPersonerPopup(); });
        PopupMenuPersoner->popup(ui->TreeViewPersoner->viewport()->mapToGlobal(Pos));
    });
    connect(ui->EditEkstraNumre, &QLineEdit::textChanged, this, On(&TMainForm::EditEkstraNumreChange));
    connect(ui->CheckSendSenere, &QCheckBox::clicked, this, On(&TMainForm::CheckSendSenereClick));
    connect(ui->ComboBoxStandardBeskeder, &QComboBox::activated, this, On(&TMainForm::ComboBoxStandardBeskederClick));
    connect(ui->MemoBeskedTekst, &QPlainTextEdit::textChanged, this, On(&TMainForm::MemoBeskedTekstChange));
    connect(ui->BtnSendSMS, &QPushButton::clicked, this, On(&TMainForm::BtnSendSMSClick));
    connect(ui->ListBoxStdBeskrivelse, &QListWidget::itemSelectionChanged, this,
            On(&TMainForm::ListBoxStdBeskrivelseClick));
    connect(ui->BtnGemStdTekst, &QPushButton::clicked, this, On(&TMainForm::BtnGemStdTekstClick));
    connect(ui->BtnOpretNyStdTekst, &QPushButton::clicked, this, On(&TMainForm::BtnOpretNyStdTekstClick));
    connect(ui->BtnSletStdTekst, &QPushButton::clicked, this, On(&TMainForm::BtnSletStdTekstClick));
    connect(ui->BtnVisVersionsLog, &QPushButton::clicked, this, On(&TMainForm::BtnVisVersionsLogClick));
    ui->LabelHjemmeside->installEventFilter(this);
    ui->LabelEmail->installEventFilter(this);
}

bool TMainForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == ui->TreeViewPersoner && Event->type() == QEvent::KeyPress) {
        bool Taken = false;
        Handle([&] { Taken = TreeViewPersonerKeyDown(static_cast<QKeyEvent*>(Event)->key()); });
        if (Taken) return true;
    }
    if (Watched == ui->TreeViewPersoner->viewport() && Event->type() == QEvent::MouseButtonPress)
        Handle([&] { TreeViewPersonerMouseDown(static_cast<QMouseEvent*>(Event)->position().toPoint()); });
    if (Watched == ui->ListBoxTilNummer->viewport()) {
        const QEvent::Type T = Event->type();
        if (T == QEvent::DragEnter || T == QEvent::DragMove) {
            auto* Drag = static_cast<QDragMoveEvent*>(Event);
            if (ListBoxTilNummerDragOver(Drag->mimeData())) Drag->acceptProposedAction();
            else Drag->ignore();
            return true;
        }
        if (T == QEvent::Drop) {
            auto* Drop = static_cast<QDropEvent*>(Event);
            if (ListBoxTilNummerDragOver(Drop->mimeData())) {
                Drop->acceptProposedAction();
                Handle([this] { ListBoxTilNummerDragDrop(); });
            }
            return true;
        }
    }
    if (Event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
        if (Watched == ui->PanelSaldo) Handle([this] { PanelSaldoClick(); });
        else if (Watched == ui->LabelHjemmeside) Handle([this] { LabelHjemmesideClick(); });
        else if (Watched == ui->LabelEmail) Handle([this] { LabelEmailClick(); });
    } else if (Event->type() == QEvent::MouseButtonDblClick) {
        if (Watched == ui->MemoLog->viewport()) {
            Handle([this] { MemoLogDblClick(); });
            return true;
        }
        if (Watched == ui->MemoSendteBeskeder->viewport()) {
            Handle([this] { MemoSendteBeskederDblClick(); });
            return true;
        }
    }
    return QMainWindow::eventFilter(Watched, Event);
}
