/*
 * Lets the user enter or change a person's group, first name, last name and number. The widgets
 * themselves hold the values: texts are converted to QString on the way in and back to AnsiString
 * when read. FormCreate must run before SetValues or SetGroup, since it empties the group field
 * while filling its list. BtnGem accepts the dialog without checking that anything is filled in,
 * so the values read afterwards can be empty.
 */
#include "addressbook/OpretRetPersonUnit.h"
#include "platform/DialogKeys.h"
#include "platform/AnsiValidator.h"
#include "platform/DelimitedText.h"
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TOpretRetPersonForm::TOpretRetPersonForm(QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("OpretRetPersonForm"));
    setWindowTitle(QStringLiteral("Opret/Ret person"));
    // One validator serves all four fields. A line edit does not take ownership of its validator,
    // so the dialog is its parent and deletes it.
    auto* Ansi = new TAnsiValidator(this);
    EditGruppe = new QComboBox(this);
    EditGruppe->setObjectName(QStringLiteral("EditGruppe"));
    EditGruppe->setEditable(true);
    // Without this, Enter on a new group name would add it to the list. The typed text still
    // counts, because Group reads the edit text.
    EditGruppe->setInsertPolicy(QComboBox::NoInsert);
    EditGruppe->lineEdit()->setValidator(Ansi);
    // Where the group is typed, read out by the same name as the list.
    EditGruppe->lineEdit()->setAccessibleName(QStringLiteral("Gruppe"));
    auto MakeEdit = [&](const char* Name) {
        auto* E = new QLineEdit(this);
        E->setObjectName(QString::fromLatin1(Name));
        E->setValidator(Ansi);
        return E;
    };
    EditFornavn = MakeEdit("EditFornavn");
    EditEfternavn = MakeEdit("EditEfternavn");
    EditNummer = MakeEdit("EditNummer");
    BtnGem = new QPushButton(QStringLiteral("&Gem"), this);
    BtnGem->setObjectName(QStringLiteral("BtnGem"));
    BtnGem->setDefault(true);
    BtnAnnuller = new QPushButton(QStringLiteral("&Annuller"), this);
    BtnAnnuller->setObjectName(QStringLiteral("BtnAnnuller"));
    // An auto-default button becomes the default when it gets focus; with that off, tabbing here
    // leaves BtnGem as the default.
    BtnAnnuller->setAutoDefault(false);
    connect(BtnGem, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnAnnuller, &QPushButton::clicked, this, &QDialog::reject);

    auto* Grid = new QGridLayout(this);
    int Row = 0;
    // Every field has its access key, none the same as a button's.
    for (auto [Caption, Field] : {std::pair<const char*, QWidget*>{"G&ruppe", EditGruppe}, {"&Fornavn", EditFornavn},
                                  {"&Efternavn", EditEfternavn}, {"&Nummer", EditNummer}}) {
        auto* L = new QLabel(QString::fromLatin1(Caption), this);
        // The buddy is what makes the caption's access key move focus to the field. "G&ruppe" uses
        // R because G belongs to "&Gem".
        L->setBuddy(Field);
        Grid->addWidget(L, Row, 0);
        Grid->addWidget(Field, Row, 1);
        ++Row;
    }
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch();
    Buttons->addWidget(BtnGem);
    Buttons->addWidget(BtnAnnuller);
    Grid->addLayout(Buttons, Row, 0, 1, 2);
    Grid->setColumnMinimumWidth(1, 220);
    setTabOrder(EditGruppe, EditFornavn);
    setTabOrder(EditFornavn, EditEfternavn);
    setTabOrder(EditEfternavn, EditNummer);
    setTabOrder(EditNummer, BtnGem);
    setTabOrder(BtnGem, BtnAnnuller);
    // Taken last, so that the hint covers all rows and the minimum column width.
    setFixedSize(sizeHint());
    EditGruppe->setFocus();
}

void TOpretRetPersonForm::FormCreate(const AnsiString& GroupNames)
{
    // The names come quoted with inner quotes doubled, the comma text the
    // delimited-text reader undoes.
    EditGruppe->clear();
    for (const AnsiString& Name : ParseDelimitedText(GroupNames, ',', '"'))
        EditGruppe->addItem(AnsiToQString(Name));
    // Adding the first item to an empty combo box selects it, so without these two lines the
    // dialog would open with the first group already filled in.
    EditGruppe->setCurrentIndex(-1);
    EditGruppe->setEditText(QString());
}

void TOpretRetPersonForm::SetValues(const AnsiString& Group, const AnsiString& FirstName, const AnsiString& LastName,
                                    const AnsiString& Number)
{
    // Setting the edit text also works for a group that is not in the list. Texts set from code
    // are not held back by the validator, which only limits typing.
    EditGruppe->setEditText(AnsiToQString(Group));
    EditFornavn->setText(AnsiToQString(FirstName));
    EditEfternavn->setText(AnsiToQString(LastName));
    EditNummer->setText(AnsiToQString(Number));
}

// In an editable combo box currentText is what stands in the edit field, so a new group is
// returned just like a picked one.
AnsiString TOpretRetPersonForm::Group() const { return QStringToAnsi(EditGruppe->currentText()); }
AnsiString TOpretRetPersonForm::FirstName() const { return QStringToAnsi(EditFornavn->text()); }
AnsiString TOpretRetPersonForm::LastName() const { return QStringToAnsi(EditEfternavn->text()); }
AnsiString TOpretRetPersonForm::Number() const { return QStringToAnsi(EditNummer->text()); }

void TOpretRetPersonForm::keyPressEvent(QKeyEvent* Event)
{
    // An event the helper does not take goes on to QDialog, where Enter presses the default button
    // and Escape rejects.
    if (!PressFocusedButtonOnEnter(this, Event)) QDialog::keyPressEvent(Event);
}

void TOpretRetPersonForm::SetGroup(const AnsiString& Group) { EditGruppe->setEditText(AnsiToQString(Group)); }
