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
    // The file name the user typed or chose.
    QString FileName() const;
    // The system's open-file dialog; empty when the user cancels. Tests
    // answer it instead.
    void SetOpenDialog(std::function<QString(QWidget*)> Dialog) { OpenDialog = std::move(Dialog); }

protected:
    // Enter on a focused button presses that button; elsewhere it goes to
    // the default button, if the dialog has one.
    void keyPressEvent(QKeyEvent* Event) override;

private:
    QPlainTextEdit* Memo1;
    QLabel* Label1;
    QLineEdit* EditFilnavn;
    QToolButton* SpeedButton1;
    QPushButton* BtnStart;
    QPushButton* BtnAnnuller;
    std::function<QString(QWidget*)> OpenDialog;
};
