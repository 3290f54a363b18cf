/*
 * Fills a list with the names of the stored standard messages and lets the user show, save, create
 * or delete one through a name field and a memo. Handlers connected to the controls run inside
 * RunHandler with the host's prompter. The list selection is the shared state: it decides which
 * text is shown, which one a save replaces and which one is erased. After a save or an erase the
 * names are read from the store again, and NamesChanged passes them on.
 */
#include "messages/StdMessagesPage.h"
#include "messages/Composer.h"
#include "messages/StdMessages.h"
#include "platform/AnsiValidator.h"
#include "platform/Failure.h"
#include "platform/FocusRing.h"
#include "platform/MemoText.h"
#include "platform/PageHost.h"
#include "ui_StdMessagesPage.h"
#include <QSignalBlocker>

namespace {
QString Q(const AnsiString& Ansi) { return AnsiToQString(Ansi); }
}

TStdMessagesPage::TStdMessagesPage(TPageHost& Host, TIniFile& StdTexts, QWidget* Parent)
    : QWidget(Parent)
    , ui(std::make_unique<Ui::TStdMessagesPage>())
    , FHost(Host)
    , FStdTexts(StdTexts)
{
    ui->setupUi(this);
    ui->EditStdBeskrivelse->setValidator(new TAnsiValidator(this));
    ShowFocusRing(ui->ListBoxStdBeskrivelse); // an empty list would show no focus at all
    KeepMemoInCodePage(ui->MemoStdBeskrivelse);
    // Wraps a member function into a slot that runs it through RunHandler, so an error such as
    // EStdTextNotStorable from a save is raised inside that call and not straight into Qt's signal
    // code.
    auto On = [this](void (TStdMessagesPage::*Method)()) {
        return [this, Method] { RunHandler(FHost.Prompter(), [this, Method] { (this->*Method)(); }); };
    };
    connect(ui->ListBoxStdBeskrivelse, &QListWidget::itemSelectionChanged, this,
            On(&TStdMessagesPage::ListBoxStdBeskrivelseClick));
    connect(ui->BtnGemStdTekst, &QPushButton::clicked, this, On(&TStdMessagesPage::BtnGemStdTekstClick));
    connect(ui->BtnOpretNyStdTekst, &QPushButton::clicked, this, On(&TStdMessagesPage::BtnOpretNyStdTekstClick));
    connect(ui->BtnSletStdTekst, &QPushButton::clicked, this, On(&TStdMessagesPage::BtnSletStdTekstClick));
}

// Defined here because unique_ptr needs the complete Ui type to delete it, and the header only
// declares that type.
TStdMessagesPage::~TStdMessagesPage() = default;

void TStdMessagesPage::LoadStandardMessageNames()
{
    const QList<AnsiString> Names = TStdMessages(FStdTexts).Names();
    QStringList Shown;
    Shown.reserve(Names.size());
    for (const AnsiString& N : Names) Shown << Q(N);
    {
        // Reloading is no change of the user's selection: the fields keep
        // what they show.
        const QSignalBlocker Block(ui->ListBoxStdBeskrivelse);
        ui->ListBoxStdBeskrivelse->clear();
        ui->ListBoxStdBeskrivelse->addItems(Shown);
        ui->ListBoxStdBeskrivelse->setCurrentRow(-1);
    }
    emit NamesChanged(Shown);
}

AnsiString TStdMessagesPage::SelectedStdMessage(bool& Selected) const
{
    const QList<QListWidgetItem*> Items = ui->ListBoxStdBeskrivelse->selectedItems();
    Selected = !Items.isEmpty();
    return Selected ? QStringToAnsi(Items.first()->text()) : AnsiString();
}

void TStdMessagesPage::ListBoxStdBeskrivelseClick()
{
    // Emptied before the selection is looked at, so that no selection leaves both fields blank.
    ui->EditStdBeskrivelse->clear();
    ui->MemoStdBeskrivelse->clear();
    bool Selected = false;
    const AnsiString Name = SelectedStdMessage(Selected);
    if (!Selected) return;
    ui->EditStdBeskrivelse->setText(Q(Name));
    SetMemoAnsiText(ui->MemoStdBeskrivelse, LinesToMemoText(TStdMessages(FStdTexts).Lines(Name)));
}

void TStdMessagesPage::BtnGemStdTekstClick()
{
    const AnsiString Name = QStringToAnsi(ui->EditStdBeskrivelse->text());
    // Trimming serves this test alone: a name of blanks does nothing, while " Hej " is stored with
    // its blanks.
    if (TrimAnsi(Name).isEmpty()) return;
    bool Selected = false;
    // With nothing selected this is empty, and Save then writes without erasing another section.
    // If Save throws, the reload and the clearing below are skipped and the typed text stays.
    const AnsiString Replaced = SelectedStdMessage(Selected);
    // The lines the user typed, not the lines the memo happens to wrap into.
    TStdMessages(FStdTexts).Save(Replaced, Name, MemoLines(MemoAnsiText(ui->MemoStdBeskrivelse)));
    LoadStandardMessageNames();
    BtnOpretNyStdTekstClick();
}

void TStdMessagesPage::BtnOpretNyStdTekstClick()
{
    {
        const QSignalBlocker Block(ui->ListBoxStdBeskrivelse);
        ui->ListBoxStdBeskrivelse->clearSelection();
        ui->ListBoxStdBeskrivelse->setCurrentRow(-1);
    }
    ui->EditStdBeskrivelse->setFocus();
    // Called directly because the blocked list sends no signal; finding no selection, it empties
    // the fields.
    ListBoxStdBeskrivelseClick();
}

void TStdMessagesPage::BtnSletStdTekstClick()
{
    bool Selected = false;
    const AnsiString Name = SelectedStdMessage(Selected);
    if (!Selected) return;
    TStdMessages(FStdTexts).Erase(Name);
    // The fields still show the erased text, and as nothing is selected now, saving stores it as a
    // new entry.
    LoadStandardMessageNames();
}
