// The main window's messages: the composer's figures, sending and
// scheduling, and the standard messages. Each handler hands the rules to
// pvcore.
#include "addressbook/RecipientListModel.h"
#include "app/MainUnit.h"
#include "app/MemoText.h"
#include "messages/Composer.h"
#include "messages/SendRequest.h"
#include "messages/StdMessages.h"
#include "settings/Settings.h"
#include "ui_MainForm.h"
#include <QSignalBlocker>

namespace {
QString Q(const AnsiString& Ansi) { return AnsiToQString(Ansi); }
}

// ---- Composer ------------------------------------------------------------------

void TMainForm::MemoBeskedTekstChange()
{
    // Counted on the ANSI text, the same form BtnSendSMSClick puts in the request, so the figures
    // are for what is sent.
    FCharCount = int(MemoAnsiText(ui->MemoBeskedTekst).size());
    UpdateMessageInfo();
}

// Works from the counts and prices the form holds, so it has to run again whenever one of them
// changes. It also sets FMessageCount, which BtnSendSMSClick compares with the limit for asking.
void TMainForm::UpdateMessageInfo()
{
    const TMessageFigures F = MessageFigures(FCharCount, FDomesticCount, FForeignCount, DomesticPrice, ForeignPrice);
    ui->LabelxTegn->setText(Q(F.CharsText));
    FMessageCount = F.MessageCount;
    ui->LabelxBeskeder->setText(Q(F.MessagesText));
    ui->LabelPris->setText(Q(F.PriceText));
    PlaceFigures();
    ui->BtnSendSMS->setEnabled(F.SendEnabled);
}

void TMainForm::CheckSendSenereClick()
{
    const bool Later = ui->CheckSendSenere->isChecked();
    ui->SenereDate->setEnabled(Later);
    ui->SenereTime->setEnabled(Later);
    // The clock is read once for both pickers: two readings around midnight could pair the old
    // date with 00:00. The pickers go back to now on unticking as well, so a time chosen earlier
    // is not kept.
    const QDateTime Now = FClock();
    ui->SenereDate->setDate(Now.date());
    ui->SenereTime->setTime(Now.time());
}

void TMainForm::ComboBoxStandardBeskederClick()
{
    const AnsiString Name = QStringToAnsi(ui->ComboBoxStandardBeskeder->currentText());
    SetMemoAnsiText(ui->MemoBeskedTekst, LinesToMemoText(TStdMessages(*FStdTexts).Lines(Name)));
    // Recounts for the text just put in, so that the figures and the send button follow it.
    MemoBeskedTekstChange();
}

// ---- Sending -------------------------------------------------------------------

void TMainForm::BtnSendSMSClick()
{
    if (FLogonState != lsLoggedOn) {
        FPrompter.Error(QStringLiteral("Fejl"),
                        QString::fromUtf8("Mobilnummer og adgangskode skal indtastes under opsætnings fanen."));
        return;
    }
    // Asks only when the setting is on and the count is above the limit: with a limit of 5, five
    // messages go without a question and six ask. A no leaves before anything is logged or sent.
    if (ReadSetting(*FSettings, SettingsKeys::BekraeftAfsendelse)
        && ReadSetting(*FSettings, SettingsKeys::BekraeftAfsendelseAntal) < FMessageCount
        && !FPrompter.Question(QString::fromUtf8("Bekræft SMS afsendelse"), QStringLiteral("Vil du sende SMS"), true))
        return;
    const QList<AnsiString>& Entries = RecipientEntries();
    WriteLog("Sender SMS til " + RecipientLogText(Entries));
    TSendInput In;
    In.Scheduled = ui->CheckSendSenere->isChecked();
    In.Date = ui->SenereDate->date();
    In.Time = ui->SenereTime->time();
    In.FromNumber = QStringToAnsi(ui->ComboBoxFraNummer->currentText());
    In.Text = MemoAnsiText(ui->MemoBeskedTekst);
    In.Entries = Entries;
    // The assignment replaces the whole of FRequest, so FillCredentials has to come after it and
    // before StartRequest.
    FRequest = BuildSendBody(In);
    FillCredentials();
    ShowStatus("Sender SMS", 2, 0, false);
    StartRequest(FRequest, SendResultTag(In.Scheduled), In.Scheduled ? rkScheduleMessage : rkSendMessage);
    // Recorded before any answer, whatever it will be; a failure to record
    // leaves the text in the memo.
    LogSentMessage();
    ui->MemoBeskedTekst->clear();
    // Brings the count and the figures down to those of the emptied memo.
    MemoBeskedTekstChange();
}

void TMainForm::HandleSendOutcome(const AnsiString& Result)
{
    const TSendOutcome Outcome = ParseSendOutcome(Result);
    if (!Outcome.Accepted()) {
        // The service's text decoded for reading, and never as markup.
        FPrompter.Error(QStringLiteral("Fejl"), Q(SendRefusalText(Outcome)));
        ShowStatus("SMS afsendelse fejlede", 1, 0, true);
        return;
    }
    ShowStatus("SMS afsendt", 2, 5, true);
    // Reached by accepted sends alone, since a refusal has returned above.
    ArmQuickPoll();
}

// ---- Standard messages ---------------------------------------------------------

void TMainForm::LoadStandardMessageNames()
{
    const QList<AnsiString> Names = TStdMessages(*FStdTexts).Names();
    QStringList Shown;
    Shown.reserve(Names.size());
    for (const AnsiString& N : Names) Shown << Q(N);
    // Reloading is no change of the user's selection: the fields keep what
    // they show.
    const QSignalBlocker BlockList(ui->ListBoxStdBeskrivelse);
    // Both blockers last to the end of the method and so cover the clearing, the filling and the
    // reset of the selection in both lists.
    const QSignalBlocker BlockCombo(ui->ComboBoxStandardBeskeder);
    ui->ComboBoxStandardBeskeder->clear();
    ui->ComboBoxStandardBeskeder->addItems(Shown);
    // Filling an empty combo box makes its first item current, so the choice is taken away again
    // here.
    ui->ComboBoxStandardBeskeder->setCurrentIndex(-1);
    ui->ListBoxStdBeskrivelse->clear();
    ui->ListBoxStdBeskrivelse->addItems(Shown);
    ui->ListBoxStdBeskrivelse->setCurrentRow(-1);
}

// Selected tells "nothing selected" from a selected item with an empty text, which the returned
// string alone cannot.
AnsiString TMainForm::SelectedStdMessage(bool& Selected) const
{
    const QList<QListWidgetItem*> Items = ui->ListBoxStdBeskrivelse->selectedItems();
    Selected = !Items.isEmpty();
    return Selected ? QStringToAnsi(Items.first()->text()) : AnsiString();
}

void TMainForm::ListBoxStdBeskrivelseClick()
{
    // The fields are emptied before the selection is looked at, so with nothing selected they stay
    // empty. BtnOpretNyStdTekstClick relies on this to start a new message.
    ui->EditStdBeskrivelse->clear();
    ui->MemoStdBeskrivelse->clear();
    bool Selected = false;
    const AnsiString Name = SelectedStdMessage(Selected);
    if (!Selected) return;
    ui->EditStdBeskrivelse->setText(Q(Name));
    SetMemoAnsiText(ui->MemoStdBeskrivelse, LinesToMemoText(TStdMessages(*FStdTexts).Lines(Name)));
}

void TMainForm::BtnGemStdTekstClick()
{
    const AnsiString Name = QStringToAnsi(ui->EditStdBeskrivelse->text());
    // A name of blanks alone is not saved, and the fields are left as they are.
    if (TrimAnsi(Name).isEmpty()) return;
    bool Selected = false;
    // Save gets both the name selected in the list and the name now typed, which differ when a
    // message is renamed. Replaced is empty when nothing is selected, as for a new message.
    const AnsiString Replaced = SelectedStdMessage(Selected);
    // The lines the user typed, not the lines the memo happens to wrap into.
    TStdMessages(*FStdTexts).Save(Replaced, Name, MemoLines(MemoAnsiText(ui->MemoStdBeskrivelse)));
    // The reload is silent and leaves the fields filled, so they are cleared by the call after it.
    LoadStandardMessageNames();
    BtnOpretNyStdTekstClick();
}

void TMainForm::BtnOpretNyStdTekstClick()
{
    {
        // The selection is removed silently, because ListBoxStdBeskrivelseClick is called directly
        // below and needs to run just once.
        const QSignalBlocker Block(ui->ListBoxStdBeskrivelse);
        ui->ListBoxStdBeskrivelse->clearSelection();
        ui->ListBoxStdBeskrivelse->setCurrentRow(-1);
    }
    ui->EditStdBeskrivelse->setFocus();
    ListBoxStdBeskrivelseClick();
}

void TMainForm::BtnSletStdTekstClick()
{
    bool Selected = false;
    const AnsiString Name = SelectedStdMessage(Selected);
    if (!Selected) return;
    TStdMessages(*FStdTexts).Erase(Name);
    // The fields still show the erased message afterwards, since the reload sends no signals.
    // Saving it then passes Save no name to replace.
    LoadStandardMessageNames();
}
