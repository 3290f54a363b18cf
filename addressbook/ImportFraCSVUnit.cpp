/*
 * Builds a fixed-size dialog that shows what a CSV file must hold and takes the name of one, typed
 * or picked through the browse button. The constructor makes and wires the widgets, and the line
 * edit is the only place the name is kept: browsing writes to it and FileName reads it. The file
 * is neither opened nor checked here; both push buttons just end the dialog, as accepted or
 * rejected.
 */
#include "addressbook/ImportFraCSVUnit.h"
#include "platform/DialogKeys.h"
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

TImportFraCSVForm::TImportFraCSVForm(QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("ImportFraCSVForm"));
    setWindowTitle(QStringLiteral("Import fra CSV fil"));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setFocusPolicy(Qt::NoFocus);
    Memo1->setAccessibleName(QStringLiteral("Vejledning"));
    // The viewport takes the window's colour role, so the read-only text looks like part of the
    // dialog and not like a field to type in.
    Memo1->viewport()->setBackgroundRole(QPalette::Window);
    Memo1->setAutoFillBackground(false);
    Memo1->setPlainText(QString::fromUtf8("Filen kan indeholde mange felter men kun Fornavn, Efternavn og \n"
                                          "Nummer vil blive importeret. Rækkefølgen af felterne er ligegyldigt.\n"
                                          "Første linje i filen skal indeholde feltnavnene.\n"
                                          "\n"
                                          "F.eks:\n"
                                          "Fornavn;Efternavn;Adresse;By;Nummer\n"
                                          "Hans;Petersen;Vejen 22;7400 Herning;12345678\n"
                                          "Poul;Andersen;Gaden 45;7470 Karup;87654321"));
    Memo1->setFixedHeight(150);
    Label1 = new QLabel(QStringLiteral("&Filnavn"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    EditFilnavn = new QLineEdit(this);
    EditFilnavn->setObjectName(QStringLiteral("EditFilnavn"));
    Label1->setBuddy(EditFilnavn);
    // What the file must hold, read out where the user types its name.
    EditFilnavn->setAccessibleDescription(Memo1->toPlainText().simplified());
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("..."));
    // Reached by Tab like every button; its caption says nothing when read out.
    SpeedButton1->setFocusPolicy(Qt::TabFocus);
    SpeedButton1->setAccessibleName(QString::fromUtf8("Vælg fil"));
    BtnStart = new QPushButton(QStringLiteral("&Start import"), this);
    BtnStart->setObjectName(QStringLiteral("BtnStart"));
    // Push buttons in a dialog are auto-default unless told otherwise. With that off for both of
    // them the dialog has no default button, so Enter in the file name field does not start the
    // import.
    BtnStart->setAutoDefault(false);
    BtnAnnuller = new QPushButton(QStringLiteral("&Annuller"), this);
    BtnAnnuller->setObjectName(QStringLiteral("BtnAnnuller"));
    BtnAnnuller->setAutoDefault(false);
    connect(BtnStart, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnAnnuller, &QPushButton::clicked, this, &QDialog::reject);
    connect(SpeedButton1, &QToolButton::clicked, this, &TImportFraCSVForm::SpeedButton1Click);
    // Given only an owner, the dialog opens with no title, start folder or filter of its own, so a
    // file of any type can be picked.
    OpenDialog = [](QWidget* Owner) { return QFileDialog::getOpenFileName(Owner); };

    auto* Grid = new QGridLayout(this);
    Grid->addWidget(Memo1, 0, 0, 1, 3);
    Grid->addWidget(Label1, 1, 0);
    Grid->addWidget(EditFilnavn, 1, 1);
    Grid->addWidget(SpeedButton1, 1, 2);
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch();
    Buttons->addWidget(BtnStart);
    Buttons->addWidget(BtnAnnuller);
    Grid->addLayout(Buttons, 2, 0, 1, 3);
    setTabOrder(EditFilnavn, SpeedButton1);
    setTabOrder(SpeedButton1, BtnStart);
    setTabOrder(BtnStart, BtnAnnuller);
    // The height comes from the layout's hint, so this must follow the last widget added to the
    // grid; the next line then locks the size.
    resize(420, sizeHint().height());
    setFixedSize(size());
    EditFilnavn->setFocus();
}

void TImportFraCSVForm::SpeedButton1Click()
{
    const QString Chosen = OpenDialog(this);
    // Cancelling gives an empty string, and a name typed earlier then stays in the field.
    if (!Chosen.isEmpty()) EditFilnavn->setText(Chosen);
}

void TImportFraCSVForm::keyPressEvent(QKeyEvent* Event)
{
    if (!PressFocusedButtonOnEnter(this, Event)) QDialog::keyPressEvent(Event);
}

// The text is returned untrimmed and can be empty, since BtnStart accepts the dialog without
// looking at it.
QString TImportFraCSVForm::FileName() const { return EditFilnavn->text(); }
