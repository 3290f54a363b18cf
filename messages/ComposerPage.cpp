#include "messages/ComposerPage.h"
#include "addressbook/RecipientListModel.h"
#include "logs/Logs.h"
#include "messages/Composer.h"
#include "messages/SendRequest.h"
#include "messages/StdMessages.h"
#include "platform/Failure.h"
#include "platform/MemoText.h"
#include "platform/AnsiValidator.h"
#include "platform/FocusRing.h"
#include "platform/PageHost.h"
#include "platform/PickerKeys.h"
#include "platform/Prompter.h"
#include "platform/SwitchTimer.h"
#include "platform/TextFile.h"
#include "service/Account.h"
#include "service/XmlText.h"
#include "settings/Settings.h"
#include "ui_ComposerPage.h"
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimeEdit>
#include <algorithm>
#include <functional>
#include <limits>
#include <stdexcept>

namespace {
QString Q(const AnsiString& Ansi) { return AnsiToQString(Ansi); }

// The recipient list as a reader names it: with how many it holds, which a
// reader does not tell of an empty list ("Til nummer, ingen modtagere").
QString RecipientListName(qsizetype Count)
{
    if (Count == 0) return QStringLiteral("Til nummer, ingen modtagere");
    return QStringLiteral("Til nummer, %1 %2").arg(Count).arg(Count == 1 ? QStringLiteral("modtager") : QStringLiteral("modtagere"));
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

// Building a calendar costs more than the rest of the page together, and
// most starts never open it: the picker's calendar is made and set up only
// when the user first reaches for it. Whatever opens it, a press on its
// arrow or a key, is a mouse or key press on the picker, seen here before
// the picker acts on it.
class TCalendarOnFirstUse : public QObject {
public:
    TCalendarOnFirstUse(QDateEdit* Picker, std::function<void(QCalendarWidget*)> SetUp)
        : QObject(Picker)
        , FPicker(Picker)
        , FSetUp(std::move(SetUp))
    {
        Picker->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Watched != FPicker) return false;
        const QEvent::Type Type = Event->type();
        if (Type != QEvent::KeyPress && Type != QEvent::MouseButtonPress && Type != QEvent::MouseButtonDblClick)
            return false;
        FPicker->removeEventFilter(this);
        if (QCalendarWidget* Calendar = FPicker->calendarWidget()) FSetUp(Calendar);
        return false;
    }

private:
    QDateEdit* FPicker;
    std::function<void(QCalendarWidget*)> FSetUp;
};
}

TComposerPage::TComposerPage(TPageHost& Host, TAccount& Account, const TIniFile& Settings, TIniFile& StdTexts,
                             const QString& SentFileName, QWidget* Parent)
    : QWidget(Parent)
    , ui(new Ui::TComposerPage)
    , FHost(Host)
    , FAccount(Account)
    , FSettings(Settings)
    , FStdTexts(StdTexts)
    , FSentFileName(SentFileName)
    , FRecipientModel(new TRecipientListModel(this))
    , FSender(new TSender(
          Account, [&Host](const AnsiString& Text) { Host.WriteLog(Text); },
          [&Host](const AnsiString& Text, int Colour, int Seconds, bool Log) { Host.ShowStatus(Text, Colour, Seconds, Log); },
          SentFileName, [&Host] { return Host.Now(); }, this))
{
    ui->setupUi(this);
    KeepMemoInCodePage(ui->MemoBeskedTekst);
    // The pickers speak Danish like the rest of the window, whatever the
    // language of the system, and their calendar shows whole day names.
    const QLocale Danish(QLocale::Danish, QLocale::Denmark);
    ui->SenereDate->setLocale(Danish);
    ui->SenereTime->setLocale(Danish);
    new TCalendarOnFirstUse(ui->SenereDate, [Danish](QCalendarWidget* Calendar) {
        Calendar->setFirstDayOfWeek(Danish.firstDayOfWeek());
        WidenForDayNames(Calendar);
    });
    TabLeavesPicker(ui->SenereDate);
    TabLeavesPicker(ui->SenereTime);
    // The two lists are read with their chosen entry, and opened from the
    // keyboard they start where the user expects.
    for (QComboBox* Picker : {ui->ComboBoxFraNummer, ui->ComboBoxStandardBeskeder}) {
        DownReachesFirstEntry(Picker);
        LabelReadsChosenEntry(Picker);
    }
    ui->ListBoxTilNummer->setModel(FRecipientModel);
    // A drop counts on the whole list, never between two of its entries.
    ui->ListBoxTilNummer->setDropIndicatorShown(false);
    ui->ListBoxTilNummer->setAccessibleName(RecipientListName(0));
    // An empty list would show no focus at all.
    ShowFocusRing(ui->ListBoxTilNummer);
    ui->EditEkstraNumre->setValidator(new TAnsiValidator(this));
    // A pasted list of numbers is taken whole (the default limit of 32767
    // characters would cut it, and the last number with it).
    ui->EditEkstraNumre->setMaxLength(std::numeric_limits<int>::max());

    auto On = [this](void (TComposerPage::*Method)()) {
        return [this, Method] { RunHandler(FHost.Prompter(), [this, Method] { (this->*Method)(); }); };
    };
    connect(ui->EditEkstraNumre, &QLineEdit::textChanged, this,
            [this](const QString& Text) { emit ExtraNumbersChanged(QStringToAnsi(Text)); });
    connect(FRecipientModel, &TRecipientListModel::NodeDropped, this, &TComposerPage::NodeDropped);
    connect(ui->CheckSendSenere, &QCheckBox::clicked, this, On(&TComposerPage::CheckSendSenereClick));
    connect(ui->ComboBoxStandardBeskeder, &QComboBox::activated, this, On(&TComposerPage::ComboBoxStandardBeskederClick));
    connect(ui->MemoBeskedTekst, &QPlainTextEdit::textChanged, this, On(&TComposerPage::MemoBeskedTekstChange));
    connect(ui->BtnSendSMS, &QPushButton::clicked, this, On(&TComposerPage::BtnSendSMSClick));
    connect(&FAccount, &TAccount::SenderNumbersChanged, this, &TComposerPage::FillSenderNumbers);
    // The price reads "kr -,--" until the prices come; then it shows at once.
    connect(&FAccount, &TAccount::PricesChanged, this, On(&TComposerPage::UpdateMessageInfo));
    connect(FSender, &TSender::Recorded, this, &TComposerPage::MessageRecorded);
    connect(FSender, &TSender::Finished, this, [this](TRequestId Id, const TSendResult& Result) {
        // Only the composer's own sends: one handed over from outside is
        // told where it came from.
        if (FPending.contains(Id)) RunHandler(FHost.Prompter(), [&] { SendFinished(Id, Result); });
    });
}

void TComposerPage::FormCreate()
{
    const QDateTime Now = FHost.Now();
    ui->SenereDate->setDate(Now.date());
    ui->SenereTime->setTime(Now.time());
    FCharCount = 0;
    FDomesticCount = 0;
    FForeignCount = 0;
    FMessageCount = 0;
    UpdateMessageInfo();
}

TComposerPage::~TComposerPage() { delete ui; }

void TComposerPage::SetRecipients(const QList<AnsiString>& Entries, int Domestic, int Foreign)
{
    FRecipientEntries = Entries;
    // Rebuilt on every keystroke: the list redraws once.
    ui->ListBoxTilNummer->setUpdatesEnabled(false);
    FRecipientModel->SetEntries(Entries);
    ui->ListBoxTilNummer->setUpdatesEnabled(true);
    ui->ListBoxTilNummer->setAccessibleName(RecipientListName(Entries.size()));
    FDomesticCount = Domestic;
    FForeignCount = Foreign;
    UpdateMessageInfo();
}

void TComposerPage::SetStandardMessageNames(const QStringList& Names)
{
    // Reloading is no pick of a message: the text stays as it is.
    const QSignalBlocker Block(ui->ComboBoxStandardBeskeder);
    ui->ComboBoxStandardBeskeder->clear();
    ui->ComboBoxStandardBeskeder->addItems(Names);
    ui->ComboBoxStandardBeskeder->setCurrentIndex(-1);
    ReadChosenEntryAgain(ui->ComboBoxStandardBeskeder);
}

AnsiString TComposerPage::ExtraNumbers() const { return QStringToAnsi(ui->EditEkstraNumre->text()); }

bool TComposerPage::PutBackExtraNumbers(const AnsiString& Numbers)
{
    if (Numbers.isEmpty() || !ui->EditEkstraNumre->text().isEmpty()) return false;
    ui->EditEkstraNumre->setText(AnsiToQString(Numbers)); // the recipients follow through its change event
    return true;
}

void TComposerPage::FillSenderNumbers()
{
    ui->ComboBoxFraNummer->clear();
    for (const AnsiString& Number : FAccount.SenderNumbers()) ui->ComboBoxFraNummer->addItem(Q(Number));
    ui->ComboBoxFraNummer->setCurrentIndex(0);
}

void TComposerPage::SetCharCount(int Count)
{
    FCharCount = Count;
    UpdateMessageInfo();
}

void TComposerPage::MemoBeskedTekstChange() { SetCharCount(int(MemoAnsiText(ui->MemoBeskedTekst).size())); }

void TComposerPage::UpdateMessageInfo()
{
    const TMessageFigures F = MessageFigures(FCharCount, FDomesticCount, FForeignCount, FAccount.DomesticPrice(),
                                             FAccount.ForeignPrice());
    ui->LabelxTegn->setText(Q(F.CharsText));
    FMessageCount = F.MessageCount;
    FCost = F.Cost;
    ui->LabelxBeskeder->setText(Q(F.MessagesText));
    // Before the prices have come, any amount would be a guess, and 0.00
    // reads as free: the price shows unknown, as the balance panel does.
    ui->LabelPris->setText(FAccount.PricesKnown() ? Q(F.PriceText) : QStringLiteral("kr -,--"));
    ArrangeFigures();
    ui->BtnSendSMS->setEnabled(F.SendEnabled);
}

void TComposerPage::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    ArrangeFigures();
}

void TComposerPage::ArrangeFigures()
{
    QLabel* Chars = ui->LabelxTegn;
    QLabel* Messages = ui->LabelxBeskeder;
    QLabel* Price = ui->LabelPris;
    QGridLayout* Grid = ui->LayoutFigures;
    const int Gap = Grid->horizontalSpacing();
    const int Room = contentsRect().width();
    const int CharsWidth = Chars->sizeHint().width();
    const int MessagesWidth = Messages->sizeHint().width();
    const int PriceWidth = Price->sizeHint().width();
    const int Lines = CharsWidth + Gap + MessagesWidth + Gap + PriceWidth <= Room ? 1
                      : CharsWidth + Gap + MessagesWidth <= Room               ? 2
                                                                               : 3;
    if (Lines == FFigureLines) return;
    FFigureLines = Lines;
    for (QLabel* L : {Chars, Messages, Price}) Grid->removeWidget(L);
    const Qt::Alignment Left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment Right = Qt::AlignRight | Qt::AlignVCenter;
    Grid->addWidget(Chars, 0, 0, 1, 1, Left);
    if (Lines == 3) Grid->addWidget(Messages, 1, 0, 1, 3, Left);
    else Grid->addWidget(Messages, 0, 1, 1, Lines == 1 ? 1 : 2, Left);
    Grid->addWidget(Price, Lines - 1, Lines == 1 ? 2 : 0, 1, Lines == 1 ? 1 : 3, Right);
}

void TComposerPage::CheckSendSenereClick()
{
    const bool Later = ui->CheckSendSenere->isChecked();
    ui->SenereDate->setEnabled(Later);
    ui->SenereTime->setEnabled(Later);
    const QDateTime Now = FHost.Now();
    ui->SenereDate->setDate(Now.date());
    ui->SenereTime->setTime(Now.time());
}

void TComposerPage::ComboBoxStandardBeskederClick()
{
    const AnsiString Name = QStringToAnsi(ui->ComboBoxStandardBeskeder->currentText());
    SetMemoAnsiText(ui->MemoBeskedTekst, TStdMessages(FStdTexts).MessageText(Name));
    MemoBeskedTekstChange();
}

void TComposerPage::ExplainNotLoggedOn()
{
    TPrompter& P = FHost.Prompter();
    if (!HasCredentials(FSettings)) {
        P.Error(QStringLiteral("Fejl"), QString::fromUtf8("Mobilnummer og adgangskode skal indtastes under opsætnings fanen."));
        return;
    }
    if (FAccount.LogonState() == lsChecking && FAccount.LogonRetryTimer().Enabled()) {
        // A harmless question: trying again sends nothing but the logon.
        const TSwitchTimer& Retry = FAccount.LogonRetryTimer();
        if (P.Question(QStringLiteral("Ingen forbindelse"),
                       Q(NoConnectionText(FAccount.LogonFailure(), Retry.Pending() ? Retry.RemainingMs() : -1)), false)
            && FAccount.LogonState() == lsChecking && Retry.Enabled())
            FAccount.TimerLogonRetryTimer(); // the wait ends now
        return;
    }
    if (FAccount.LogonState() == lsNone && !FAccount.LogonRefusal().isEmpty()) {
        P.Error(QStringLiteral("Fejl"),
                Q(LogonRefusedText(ReadCredentials(FSettings).Mobile, FAccount.LogonRefusal())));
        return;
    }
    // Not tried yet (or its answer is still to come): it is under way now.
    if (FAccount.LogonState() == lsNone) FAccount.Logon();
    P.Information(QStringLiteral("Information"), Q(LogonUnderWayText()));
}

void TComposerPage::BtnSendSMSClick()
{
    if (FAccount.LogonState() != lsLoggedOn) {
        ExplainNotLoggedOn();
        return;
    }
    if (ReadSetting(FSettings, SettingsKeys::BekraeftAfsendelse)
        && ReadSetting(FSettings, SettingsKeys::BekraeftAfsendelseAntal) < FMessageCount
        && !FHost.Prompter().Question(QString::fromUtf8("Bekræft SMS afsendelse"), QStringLiteral("Vil du sende SMS"),
                                      true))
        return;
    if (!CostConfirmed()) return;
    TSendInput In;
    In.Scheduled = ui->CheckSendSenere->isChecked();
    In.Date = ui->SenereDate->date();
    In.Time = ui->SenereTime->time();
    In.FromNumber = QStringToAnsi(ui->ComboBoxFraNummer->currentText());
    In.Text = MemoAnsiText(ui->MemoBeskedTekst);
    In.Entries = FRecipientEntries;
    const TSender::TStarted Started = FSender->Send(In);
    // No answer can come before this handler ends: it is handled on this thread.
    FPending.insert(Started.Id, {In.Text, ExtraNumbers()});
    // A failure to record leaves the text in the memo, so that there is
    // nothing to put back.
    if (!Started.RecordError.isEmpty()) throw std::runtime_error(Started.RecordError.toStdString());
    ui->MemoBeskedTekst->clear();
    MemoBeskedTekstChange();
}

AnsiString TComposerPage::LogSentMessage()
{
    return FSender->RecordSent(QStringToAnsi(ui->ComboBoxFraNummer->currentText()), FRecipientEntries,
                               MemoAnsiText(ui->MemoBeskedTekst));
}

bool TComposerPage::CostConfirmed()
{
    // Only where both amounts are known (a balance the service gave as no
    // number is not 0.00), and never for a free send, whatever the balance;
    // asked after the confirmation of many messages, never instead of it.
    if (!FAccount.PricesKnown() || !FAccount.BalanceKnown() || FCost <= 0
        || !CostExceedsBalance(FCost, FAccount.Balance()))
        return true;
    return FHost.Prompter().Question(
        QString::fromUtf8("Saldoen rækker ikke"),
        Q(CostQuestionText(FCost, FAccount.Balance())), true, TPrompter::Warning);
}

void TComposerPage::HandleSendOutcome(const AnsiString& Result, quint64 Id)
{
    TSendResult R;
    R.Outcome = ParseSendOutcome(Result);
    if (!R.Outcome.Accepted()) {
        R.Kind = TSendResult::TKind::Refused;
        R.Failure = TSendFailure::Refused;
    }
    SendFinished(Id, R);
}

void TComposerPage::SendFinished(quint64 Id, const TSendResult& Result)
{
    // A record that could not be written is shown first, and the text
    // still goes back.
    if (!Result.RecordError.isEmpty()) FHost.Prompter().Error(QStringLiteral("Fejl"), ErrorBoxText(Result.RecordError));
    switch (Result.Kind) {
    case TSendResult::TKind::Accepted:
        FPending.remove(Id);
        FHost.Announce("SMS afsendt");
        return;
    case TSendResult::TKind::Refused:
        // The service's text decoded for reading, and never as markup.
        FHost.Prompter().Error(QStringLiteral("Fejl"), Q(SendRefusalText(Result.Outcome)));
        // Said here only where no note of a put-back text will say it.
        if (!FPending.contains(Id)) FHost.Announce("SMS afsendelse fejlede");
        PutBackFailedSend(Id, "SMS afsendelse fejlede", TSendFailure::Refused);
        return;
    case TSendResult::TKind::Failed:
        PutBackFailedSend(Id, "FEJL: " + Result.Sentinel, Result.Failure);
        return;
    }
}

void TComposerPage::PutBackFailedSend(quint64 Id, const AnsiString& Cause, TSendFailure Failure)
{
    const auto Found = FPending.constFind(Id);
    if (Found == FPending.constEnd()) return;
    const TPendingSend Send = *Found;
    FPending.erase(Found);
    // Checked now, not when the answer came: a box may have been open since.
    const bool PutBack = MemoAnsiText(ui->MemoBeskedTekst).isEmpty() && !Send.Text.isEmpty();
    if (PutBack) {
        PutBackExtraNumbers(Send.ExtraNumbers);
        SetMemoAnsiText(ui->MemoBeskedTekst, Send.Text);
        MemoBeskedTekstChange();
    }
    // The status line tells where the text is; the log keeps its own line
    // of the failure as before.
    const AnsiString Note = SendFailureNote(Cause, Failure, PutBack);
    FHost.ShowStatus(Note, 1, 0, false);
    // Said once, with where the text went: the failure and the text put back.
    FHost.Announce(Note);
}
