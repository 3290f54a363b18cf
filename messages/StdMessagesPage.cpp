#include "messages/StdMessagesPage.h"
#include "messages/Composer.h"
#include "messages/StdMessages.h"
#include "platform/AnsiValidator.h"
#include "platform/Failure.h"
#include "platform/FocusRing.h"
#include "platform/MemoText.h"
#include "platform/PageHost.h"
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace {
QString Q(const AnsiString& Ansi) { return AnsiToQString(Ansi); }
}

TStdMessagesPage::TStdMessagesPage(QWidget* Area, TPageHost& Host, TIniFile& StdTexts, QObject* Parent)
    : QObject(Parent)
    , FHost(Host)
    , FStdTexts(StdTexts)
    , ListBoxStdBeskrivelse(PageControl<QListWidget>(Area, "ListBoxStdBeskrivelse"))
    , EditStdBeskrivelse(PageControl<QLineEdit>(Area, "EditStdBeskrivelse"))
    , MemoStdBeskrivelse(PageControl<QPlainTextEdit>(Area, "MemoStdBeskrivelse"))
{
    EditStdBeskrivelse->setValidator(new TAnsiValidator(this));
    ShowFocusRing(ListBoxStdBeskrivelse); // an empty list would show no focus at all
    KeepMemoInCodePage(MemoStdBeskrivelse);
    auto On = [this](void (TStdMessagesPage::*Method)()) {
        return [this, Method] { RunHandler(FHost.Prompter(), [this, Method] { (this->*Method)(); }); };
    };
    connect(ListBoxStdBeskrivelse, &QListWidget::itemSelectionChanged, this,
            On(&TStdMessagesPage::ListBoxStdBeskrivelseClick));
    connect(PageControl<QPushButton>(Area, "BtnGemStdTekst"), &QPushButton::clicked, this,
            On(&TStdMessagesPage::BtnGemStdTekstClick));
    connect(PageControl<QPushButton>(Area, "BtnOpretNyStdTekst"), &QPushButton::clicked, this,
            On(&TStdMessagesPage::BtnOpretNyStdTekstClick));
    connect(PageControl<QPushButton>(Area, "BtnSletStdTekst"), &QPushButton::clicked, this,
            On(&TStdMessagesPage::BtnSletStdTekstClick));
}

void TStdMessagesPage::LoadStandardMessageNames()
{
    const QList<AnsiString> Names = TStdMessages(FStdTexts).Names();
    QStringList Shown;
    Shown.reserve(Names.size());
    for (const AnsiString& N : Names) Shown << Q(N);
    {
        // Reloading is no change of the user's selection: the fields keep
        // what they show.
        const QSignalBlocker Block(ListBoxStdBeskrivelse);
        ListBoxStdBeskrivelse->clear();
        ListBoxStdBeskrivelse->addItems(Shown);
        ListBoxStdBeskrivelse->setCurrentRow(-1);
    }
    emit NamesChanged(Shown);
}

AnsiString TStdMessagesPage::SelectedStdMessage(bool& Selected) const
{
    const QList<QListWidgetItem*> Items = ListBoxStdBeskrivelse->selectedItems();
    Selected = !Items.isEmpty();
    return Selected ? QStringToAnsi(Items.first()->text()) : AnsiString();
}

void TStdMessagesPage::ListBoxStdBeskrivelseClick()
{
    EditStdBeskrivelse->clear();
    MemoStdBeskrivelse->clear();
    bool Selected = false;
    const AnsiString Name = SelectedStdMessage(Selected);
    if (!Selected) return;
    EditStdBeskrivelse->setText(Q(Name));
    SetMemoAnsiText(MemoStdBeskrivelse, LinesToMemoText(TStdMessages(FStdTexts).Lines(Name)));
}

void TStdMessagesPage::BtnGemStdTekstClick()
{
    const AnsiString Name = QStringToAnsi(EditStdBeskrivelse->text());
    if (TrimAnsi(Name).isEmpty()) return;
    bool Selected = false;
    const AnsiString Replaced = SelectedStdMessage(Selected);
    // The lines the user typed, not the lines the memo happens to wrap into.
    TStdMessages(FStdTexts).Save(Replaced, Name, MemoLines(MemoAnsiText(MemoStdBeskrivelse)));
    LoadStandardMessageNames();
    BtnOpretNyStdTekstClick();
}

void TStdMessagesPage::BtnOpretNyStdTekstClick()
{
    {
        const QSignalBlocker Block(ListBoxStdBeskrivelse);
        ListBoxStdBeskrivelse->clearSelection();
        ListBoxStdBeskrivelse->setCurrentRow(-1);
    }
    EditStdBeskrivelse->setFocus();
    ListBoxStdBeskrivelseClick();
}

void TStdMessagesPage::BtnSletStdTekstClick()
{
    bool Selected = false;
    const AnsiString Name = SelectedStdMessage(Selected);
    if (!Selected) return;
    TStdMessages(FStdTexts).Erase(Name);
    LoadStandardMessageNames();
}
