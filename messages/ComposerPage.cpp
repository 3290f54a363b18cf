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
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBlock>
#include <QToolButton>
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
    , FSendMany(new TSendMany(*FSender, this))
{
    ui->setupUi(this);
    FTextAreaMinimum = ui->MemoBeskedTekst->minimumHeight();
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
    FitTextAreas();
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
    connect(ui->BtnAnnuller, &QPushButton::clicked, this, On(&TComposerPage::BtnAnnullerClick));
    // The fields by name, each with a key of its own, so that the menu is
    // read and used from the keyboard as well as the mouse.
    auto* Fields = new QMenu(ui->BtnIndsaetFelt);
    Fields->setAccessibleName(QString::fromUtf8("Indsæt felt"));
    const std::pair<TField, const char*> Items[] = {{TField::FirstName, "&Fornavn"},
                                                    {TField::LastName, "&Efternavn"},
                                                    {TField::Name, "&Navn (fornavn og efternavn)"},
                                                    {TField::Number, "N&ummer"}};
    for (const auto& [Field, Caption] : Items) {
        QAction* Action = Fields->addAction(QString::fromUtf8(Caption) + QStringLiteral("\t{") + QLatin1String(FieldName(Field)) + u'}');
        const TField F = Field;
        connect(Action, &QAction::triggered, this, [this, F] { RunHandler(FHost.Prompter(), [this, F] { InsertField(F); }); });
    }
    ui->BtnIndsaetFelt->setMenu(Fields);
    connect(ui->ListBoxTilNummer->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { RunHandler(FHost.Prompter(), [this] { UpdatePreview(); }); });
    connect(FSendMany, &TSendMany::Progress, this, &TComposerPage::SendManyProgress);
    connect(FSendMany, &TSendMany::Finished, this, [this](const TSendManySummary& Summary) {
        RunHandler(FHost.Prompter(), [&] { SendManyFinished(Summary); });
    });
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

void TComposerPage::SetRecipients(const TRecipients& Recipients)
{
    FRecipientEntries = Recipients.Entries;
    FFields = RecipientFields(Recipients);
    // Rebuilt on every keystroke: the list redraws once.
    ui->ListBoxTilNummer->setUpdatesEnabled(false);
    FRecipientModel->SetEntries(Recipients.Entries);
    ui->ListBoxTilNummer->setUpdatesEnabled(true);
    ui->ListBoxTilNummer->setAccessibleName(RecipientListName(Recipients.Entries.size()));
    FDomesticCount = Recipients.Domestic;
    FForeignCount = Recipients.Foreign;
    UpdateMessageInfo();
    UpdatePreview();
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

void TComposerPage::MemoBeskedTekstChange()
{
    const AnsiString Text = MemoAnsiText(ui->MemoBeskedTekst);
    FText = TPersonalText(Text);
    SetCharCount(int(Text.size()));
    ShowFields();
}

void TComposerPage::UpdateMessageInfo()
{
    // With fields, each recipient's own text is counted and priced as he
    // gets it.
    const TPersonalFigures F = FText.HasFields() && !FFields.isEmpty()
        ? PersonalFigures(FText, FFields, FAccount.DomesticPrice(), FAccount.ForeignPrice())
        : PlainFigures(FCharCount, FDomesticCount, FForeignCount, FAccount.DomesticPrice(), FAccount.ForeignPrice());
    FMessageCount = F.MessageCount;
    FCost = F.Cost;
    ui->LabelxTegn->setText(Q(F.CharsText));
    ui->LabelxBeskeder->setText(Q(F.MessagesText));
    // Before the prices have come, any amount would be a guess, and 0.00
    // reads as free: the price shows unknown, as the balance panel does.
    ui->LabelPris->setText(FAccount.PricesKnown() ? Q(F.PriceText) : QStringLiteral("kr -,--"));
    ArrangeFigures();
    // The list's text is not sent again while the list goes.
    ui->BtnSendSMS->setEnabled(F.SendEnabled && !FSendingMany);
}

void TComposerPage::InsertField(TField Field)
{
    if (ui->MemoBeskedTekst->isReadOnly()) return;
    ui->MemoBeskedTekst->insertPlainText(QStringLiteral("{") + QLatin1String(FieldName(Field)) + u'}');
    ui->MemoBeskedTekst->setFocus(Qt::OtherFocusReason);
}

void TComposerPage::ShowFields()
{
    // Each unknown field underlined where it stands. The places are bytes
    // of the text as sent, whose line breaks are CR LF; the memo counts a
    // line break as one.
    QList<QTextEdit::ExtraSelection> Marks;
    const QList<TUnknownField>& Unknown = FText.UnknownFields();
    if (!Unknown.isEmpty()) {
        const AnsiString& Text = FText.Text();
        QTextCharFormat Mark;
        Mark.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        Mark.setUnderlineColor(Qt::red);
        qsizetype Scanned = 0, Breaks = 0;
        for (const TUnknownField& U : Unknown) {
            for (; Scanned < U.Position; ++Scanned)
                if (Text[Scanned] == '\r' && Scanned + 1 < Text.size() && Text[Scanned + 1] == '\n') ++Breaks;
            QTextEdit::ExtraSelection Selection;
            Selection.cursor = QTextCursor(ui->MemoBeskedTekst->document());
            Selection.cursor.setPosition(int(U.Position - Breaks));
            Selection.cursor.setPosition(int(U.Position - Breaks + U.Length), QTextCursor::KeepAnchor);
            Selection.format = Mark;
            Marks.append(Selection);
        }
    }
    ui->MemoBeskedTekst->setExtraSelections(Marks);
    const AnsiString Line = UnknownFieldsText(FText);
    ui->LabelUkendtFelt->setText(Q(Line));
    // Cut where many are named on a narrow page: a reader hears them all,
    // and a refused send names every one.
    ui->LabelUkendtFelt->setToolTip(Q(Line));
    ui->LabelUkendtFelt->setAccessibleName(Q(Line));
    ui->LabelUkendtFelt->setVisible(!Line.isEmpty());
    // A mark alone is not heard: the line is said when it changes.
    if (Line != FUnknownShown && !Line.isEmpty()) FHost.Announce(Line);
    FUnknownShown = Line;
    UpdatePreview();
}

void TComposerPage::UpdatePreview()
{
    const bool Show = FText.HasFields();
    ui->LabelForhaandsvisning->setVisible(Show);
    ui->MemoForhaandsvisning->setVisible(Show && !FFields.isEmpty());
    if (!Show) return;
    if (FFields.isEmpty()) {
        ui->LabelForhaandsvisning->setText(QString::fromUtf8("Forhåndsvisning: ingen modtagere endnu"));
        return;
    }
    // The recipient chosen in the list, else the first.
    const int Current = ui->ListBoxTilNummer->currentIndex().row();
    const TRecipientFields& R = FFields[Current >= 0 && Current < FFields.size() ? Current : 0];
    const QString Caption = QString::fromUtf8("Forhåndsvisning til ") + Q(R.Entry);
    ui->LabelForhaandsvisning->setText(Caption);
    ui->MemoForhaandsvisning->setAccessibleName(Caption);
    SetMemoAnsiText(ui->MemoForhaandsvisning, FText.Render(R));
}

void TComposerPage::FitTextAreas()
{
    // Each box of text keeps room for three lines of its font, whatever
    // the font is: a larger font is no reason to show less of the text.
    for (QAbstractScrollArea* Area : std::initializer_list<QAbstractScrollArea*>{
             ui->ListBoxTilNummer, ui->MemoBeskedTekst, ui->MemoForhaandsvisning}) {
        const int Lines = 3 * Area->fontMetrics().lineSpacing() + 2 * Area->frameWidth();
        Area->setMinimumHeight(std::max(Lines, Area == ui->MemoForhaandsvisning ? 0 : FTextAreaMinimum));
    }
}

void TComposerPage::changeEvent(QEvent* Event)
{
    QWidget::changeEvent(Event);
    if (Event->type() == QEvent::FontChange || Event->type() == QEvent::StyleChange) FitTextAreas();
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
    if (FSendingMany) return;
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
    if (FSendingMany) return;
    if (FAccount.LogonState() != lsLoggedOn) {
        ExplainNotLoggedOn();
        return;
    }
    // The text as read at its last change, whose figures are shown; a copy,
    // since the questions below run the event loop.
    const TPersonalText Text = FText;
    const AnsiString Typed = Text.Text();
    if (!Text.UnknownFields().isEmpty()) {
        FHost.Prompter().Error(QStringLiteral("Fejl"),
                               Q(UnknownFieldsText(Text) + ".\r\rRet eller fjern det. De kendte felter er {fornavn}, "
                                                           "{efternavn}, {navn} og {nummer}."));
        return;
    }
    if (Text.HasFields()) {
        const QList<TMissingField> Missing = MissingFields(Text, FFields);
        if (!Missing.isEmpty()
            && !FHost.Prompter().Question(QStringLiteral("Manglende felter"), Q(MissingFieldsQuestion(Missing)), true))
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
    In.Text = Typed;
    In.Entries = FRecipientEntries;
    if (Text.HasFields()) {
        const QList<TSendInput> Sends = PersonalSends(In, Text, FFields);
        // Every recipient gets the same text: one request, as ever.
        if (Sends.size() > 1) {
            StartMany(Sends);
            return;
        }
        if (!Sends.isEmpty()) In = Sends.first();
    }
    const TSender::TStarted Started = FSender->Send(In);
    // No answer can come before this handler ends: it is handled on this
    // thread. A failed send puts back the text as typed, fields and all.
    FPending.insert(Started.Id, {Typed, ExtraNumbers()});
    // A failure to record leaves the text in the memo, so that there is
    // nothing to put back.
    if (!Started.RecordError.isEmpty()) throw std::runtime_error(Started.RecordError.toStdString());
    ui->MemoBeskedTekst->clear();
    MemoBeskedTekstChange();
}

void TComposerPage::BtnAnnullerClick()
{
    if (!FSendMany->Running()) return;
    // All said and shown before Cancel: with nothing on its way the list
    // ends within it, and its summary (and maybe a send again) comes first.
    if (ui->BtnAnnuller->hasFocus()) ui->MemoBeskedTekst->setFocus(Qt::OtherFocusReason);
    ui->BtnAnnuller->setEnabled(false);
    ui->LabelSendProgress->setText(QString::fromUtf8("Annullerer \u2026"));
    const int OnItsWay = FSendMany->InFlight();
    FHost.Announce(OnItsWay > 0 ? "Annulleret: ingen flere sendes; de " + DanishCount(OnItsWay) + " p\xE5 vej afsluttes"
                                : AnsiString("Annulleret"));
    FSendMany->Cancel();
}

namespace {
// Gives the progress label a size of its own, wide enough for every count of
// a list to Total recipients and for "Annullerer ...". Its text changes with
// every answer; a label whose size may change asks the window for a new
// layout each time, and the page's tabs then paint the whole page again:
// for a list of a thousand, most of what the window's thread did.
void FixProgressLabelSize(QLabel* Label, int Total)
{
    Label->ensurePolished();
    const QFontMetrics Metrics = Label->fontMetrics();
    QChar Widest = u'0';
    for (char16_t Digit = u'1'; Digit <= u'9'; ++Digit)
        if (Metrics.horizontalAdvance(QChar(Digit)) > Metrics.horizontalAdvance(Widest)) Widest = QChar(Digit);
    QString Longest = Q(SendManyProgressText(Total, Total));
    for (QChar& C : Longest)
        if (C.isDigit()) C = Widest;
    Label->setText(Longest);
    const QSize Size = Label->sizeHint();
    Label->setText(QString::fromUtf8("Annullerer \u2026"));
    Label->setFixedSize(Size.expandedTo(Label->sizeHint()));
}
}

void TComposerPage::StartMany(const QList<TSendInput>& Sends)
{
    FSendingMany = true;
    // The text is the list's now: it stays, unchanged, until the summary
    // is closed; the rest of the window is the user's meanwhile.
    ui->MemoBeskedTekst->setReadOnly(true);
    ui->BtnIndsaetFelt->setEnabled(false);
    // Nor does a standard message picked meanwhile take the text's place.
    ui->ComboBoxStandardBeskeder->setEnabled(false);
    ui->BtnSendSMS->setEnabled(false);
    ui->BtnAnnuller->setEnabled(true);
    int Total = 0;
    for (const TSendInput& In : Sends) Total += int(In.Entries.size());
    FixProgressLabelSize(ui->LabelSendProgress, Total);
    ShowSendProgress(true);
    try {
        FSendMany->Start(Sends);
    } catch (...) {
        // Nothing went: the text is the user's again, as it was.
        EndSendingMany();
        throw;
    }
    if (FSendMany->Running()) {
        // Said once for the list; its requests leave the status line alone.
        FHost.ShowStatus("Sender SMS", 2, 0, false);
        ui->BtnAnnuller->setFocus(Qt::OtherFocusReason);
        FHost.Announce(SendManyProgressText(0, ui->ProgressSend->maximum()));
    }
}

void TComposerPage::SendManyProgress(int Done, int Total)
{
    ui->ProgressSend->setRange(0, std::max(Total, 1));
    ui->ProgressSend->setValue(Done);
    if (ui->BtnAnnuller->isEnabled()) ui->LabelSendProgress->setText(Q(SendManyProgressText(Done, Total)));
    ui->ProgressSend->setAccessibleDescription(Q(SendManyProgressText(Done, Total)));
}

void TComposerPage::SendManyFinished(const TSendManySummary& Summary)
{
    // The focus leaves the row that goes away for the text, where the user
    // goes on once the summary is closed.
    if (ui->BtnAnnuller->hasFocus()) ui->MemoBeskedTekst->setFocus(Qt::OtherFocusReason);
    ShowSendProgress(false);
    const QString Caption = Summary.Scheduled ? QString::fromUtf8("Planlægning afsluttet")
                                              : QStringLiteral("Afsendelse afsluttet");
    const QString Text = Q(SendManySummaryText(Summary));
    const bool All = Summary.Sent == Summary.Recipients;
    FHost.ShowStatus(DanishCount(Summary.Sent) + " af " + DanishCount(Summary.Recipients)
                         + (Summary.Scheduled ? " planlagt" : " sendt"),
                     All ? 2 : 1, All ? 5 : 0, false);
    const TSendManyOffer Offer = SendManyOffer(Summary);
    QList<int> Picked;
    bool Again = false;
    if (Offer.Any())
        Again = FHost.Prompter().Offer(Caption, Text, Offer.Button, Offer.ItemsLabel, Offer.Pickable, Picked);
    else
        FHost.Prompter().Information(Caption, Text);
    if (Again) {
        // Only those who did not get it, each with his own text; never
        // again to anyone the service took it for.
        const QList<TSendInput> Sends = ResendInputs(Summary, Offer, Picked);
        if (!Sends.isEmpty()) {
            StartMany(Sends);
            return;
        }
    }
    EndSendingMany();
    ui->MemoBeskedTekst->clear();
    MemoBeskedTekstChange();
}

void TComposerPage::ShowSendProgress(bool Show)
{
    // The list's count, bar and Annuller stand where the field menu and the
    // send button do, which have nothing to do while it goes: the page
    // needs no more room than before.
    for (QWidget* W : std::initializer_list<QWidget*>{ui->LabelSendProgress, ui->ProgressSend, ui->BtnAnnuller})
        W->setVisible(Show);
    for (QWidget* W : std::initializer_list<QWidget*>{ui->BtnIndsaetFelt, ui->BtnSendSMS}) W->setVisible(!Show);
}

void TComposerPage::EndSendingMany()
{
    FSendingMany = false;
    ShowSendProgress(false);
    ui->MemoBeskedTekst->setReadOnly(false);
    ui->BtnIndsaetFelt->setEnabled(true);
    ui->ComboBoxStandardBeskeder->setEnabled(true);
    UpdateMessageInfo();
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
