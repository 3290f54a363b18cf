#pragma once
// The setup page ("Opsætning"): the number and password, the confirmation
// and balance settings (the low-balance notice among them), start with the
// desktop and start in the tray. It shows what is stored each time it is
// opened and stores it on "Gem".
#include <QWidget>
#include <memory>

namespace Ui {
class TSetupPage;
}
class TIniFile;
class TPageHost;

class TSetupPage : public QWidget {
    Q_OBJECT
public:
    TSetupPage(TPageHost& Host, TIniFile& Settings, QWidget* Parent = nullptr);
    ~TSetupPage() override;
    Ui::TSetupPage& Controls() const { return *ui; }

    void TabSheetSetupShow();
    void BtnGemSetupClick();
    void BtnAnnullerSetupClick();

signals:
    // The values are stored and the user is not yet told: with whether the
    // number or password was typed in. Whoever logs on and applies the
    // settings listens.
    void Saved(bool CredentialsEdited);

private:
    const std::unique_ptr<Ui::TSetupPage> ui;
    TPageHost& FHost;
    TIniFile& FSettings;
    bool FMobilnummerEdited = false;
    bool FAdgangskodeEdited = false;
};
