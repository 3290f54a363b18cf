#pragma once
// The setup page ("Opsætning"): the number and password, the confirmation
// and balance settings (the low-balance notice among them), start with the
// desktop and start in the tray. It
// shows what is stored each time it is opened and stores it on "Gem".
#include <QObject>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QWidget;
class TIniFile;
class TPageHost;
class TWholeNumberSpin;

class TSetupPage : public QObject {
    Q_OBJECT
public:
    // Saved runs after the values are stored and before the user is told,
    // with whether the number or password was typed in; the window logs on
    // again and applies what changed.
    TSetupPage(QWidget* Area, TPageHost& Host, TIniFile& Settings, std::function<void(bool CredentialsEdited)> Saved,
               QObject* Parent);

    void TabSheetSetupShow();
    void BtnGemSetupClick();
    void BtnAnnullerSetupClick();

private:
    TPageHost& FHost;
    TIniFile& FSettings;
    std::function<void(bool)> FSaved;
    QLineEdit* EditMobilnummer;
    QLineEdit* EditAdgangskode;
    QCheckBox* CheckMobilOgKode;
    QCheckBox* CheckBekraeftAfsendelse;
    TWholeNumberSpin* SpinBekraeftAfsendelse;
    TWholeNumberSpin* SpinHentSaldo;
    TWholeNumberSpin* SpinAdvarSaldo;
    QCheckBox* CheckStartMedWindows;
    QCheckBox* CheckSendTilTray;
    bool FMobilnummerEdited = false;
    bool FAdgangskodeEdited = false;
};
