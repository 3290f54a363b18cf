#pragma once
#include "platform/AnsiText.h"
#include <QDialog>

class QComboBox;
class QKeyEvent;
class QLineEdit;
class QPushButton;

// The person dialog of "Opret ny person" and "Rediger valgte person". It
// checks nothing: the address book trims the values and ignores a person
// without name and number.
class TOpretRetPersonForm : public QDialog {
    Q_OBJECT
public:
    explicit TOpretRetPersonForm(QWidget* Parent = nullptr);

    // Fills the group list from the address book's quoted, comma-separated
    // group names; the group text starts empty.
    void FormCreate(const AnsiString& GroupNames);

    void SetValues(const AnsiString& Group, const AnsiString& FirstName, const AnsiString& LastName,
                   const AnsiString& Number);
    AnsiString Group() const;
    AnsiString FirstName() const;
    AnsiString LastName() const;
    AnsiString Number() const;
    // The group the dialog starts with.
    void SetGroup(const AnsiString& Group);

protected:
    // Enter on a focused button presses that button; elsewhere it goes to
    // the default button, if the dialog has one.
    void keyPressEvent(QKeyEvent* Event) override;

private:
    QComboBox* EditGruppe;
    QLineEdit* EditFornavn;
    QLineEdit* EditEfternavn;
    QLineEdit* EditNummer;
    QPushButton* BtnGem;
    QPushButton* BtnAnnuller;
};
