#pragma once
#include <QDialog>
#include <functional>

class QLabel;
class QKeyEvent;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// The dialog of "Import fra CSV fil": instructions, the file name and a
// browse button.
class TImportFraCSVForm : public QDialog {
    Q_OBJECT
public:
    explicit TImportFraCSVForm(QWidget* Parent = nullptr);

    void SpeedButton1Click();

    QPlainTextEdit* Memo1;
    QLabel* Label1;
    QLineEdit* EditFilnavn;
    QToolButton* SpeedButton1;
    QPushButton* BtnStart;
    QPushButton* BtnAnnuller;

    // The system's open-file dialog; empty when the user cancels. Tests
    // answer it instead.
    std::function<QString(QWidget*)> OpenDialog;

protected:
    // Enter on a focused button presses that button; elsewhere it goes to
    // the default button, if the dialog has one.
    void keyPressEvent(QKeyEvent* Event) override;
};
