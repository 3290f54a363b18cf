/*
 * Fills the setup page from the settings file and stores it back. TabSheetSetupShow loads the
 * controls and clears the two edited flags; typing in the number or password field sets them
 * again. A save gathers the controls into a TSetupValues, writes it, emits Saved and then tells
 * the user. Cancelling is simply loading again, so unsaved changes are dropped.
 */
#include "settings/SetupPage.h"
#include "platform/AnsiValidator.h"
#include "platform/Failure.h"
#include "platform/PageHost.h"
#include "platform/Prompter.h"
#include "settings/WholeNumberSpin.h"
#include "settings/Settings.h"
#include "ui_SetupPage.h"
#include <QProxyStyle>

namespace {
QString Q(const AnsiString& Ansi) { return AnsiToQString(Ansi); }

// The password field shows every character as "*", whatever mask character
// the desktop style would use.
class TStarMaskStyle : public QProxyStyle {
public:
    int styleHint(StyleHint Hint, const QStyleOption* Option, const QWidget* Widget,
                  QStyleHintReturn* Return) const override
    {
        if (Hint == SH_LineEdit_PasswordCharacter) return '*';
        return QProxyStyle::styleHint(Hint, Option, Widget, Return);
    }
};
}

TSetupPage::TSetupPage(TPageHost& Host, TIniFile& Settings, QWidget* Parent)
    : QWidget(Parent)
    , ui(std::make_unique<Ui::TSetupPage>())
    , FHost(Host)
    , FSettings(Settings)
{
    ui->setupUi(this);
    auto* Ansi = new TAnsiValidator(this);
    ui->EditMobilnummer->setValidator(Ansi);
    ui->EditAdgangskode->setValidator(Ansi);
    // Made after the edit, the style goes after it with the page.
    auto* StarMask = new TStarMaskStyle;
    StarMask->setParent(this);
    ui->EditAdgangskode->setStyle(StarMask);

    // Wraps a method of the page as a slot that runs it through RunHandler with the host's
    // prompter; the checked argument of the click is dropped.
    auto On = [this](void (TSetupPage::*Method)()) {
        return [this, Method] { RunHandler(FHost.Prompter(), [this, Method] { (this->*Method)(); }); };
    };
    connect(ui->BtnGemSetup, &QPushButton::clicked, this, On(&TSetupPage::BtnGemSetupClick));
    connect(ui->BtnAnnullerSetup, &QPushButton::clicked, this, On(&TSetupPage::BtnAnnullerSetupClick));
    // textEdited comes from the user's typing and not from setText, so filling the fields in
    // TabSheetSetupShow does not mark them as edited.
    connect(ui->EditMobilnummer, &QLineEdit::textEdited, this, [this] { FMobilnummerEdited = true; });
    connect(ui->EditAdgangskode, &QLineEdit::textEdited, this, [this] { FAdgangskodeEdited = true; });
}

TSetupPage::~TSetupPage() = default;

void TSetupPage::TabSheetSetupShow()
{
    const TSetupValues V = LoadSetupValues(FSettings);
    ui->EditMobilnummer->setText(Q(V.Mobilnummer));
    ui->EditAdgangskode->setText(Q(V.Adgangskode));
    ui->CheckMobilOgKode->setChecked(V.CheckMobilOgKode);
    ui->CheckBekraeftAfsendelse->setChecked(V.BekraeftAfsendelse);
    ui->SpinBekraeftAfsendelse->setValue(V.BekraeftAfsendelseAntal);
    ui->SpinHentSaldo->setValue(V.HentSaldoMinutter);
    ui->SpinAdvarSaldo->setValue(V.AdvarSaldoUnder);
    ui->CheckStartMedWindows->setChecked(V.StartMedWindows);
    ui->CheckSendTilTray->setChecked(V.SendTilTray);
    FMobilnummerEdited = false;
    FAdgangskodeEdited = false;
}

void TSetupPage::BtnAnnullerSetupClick() { TabSheetSetupShow(); }

void TSetupPage::BtnGemSetupClick()
{
    TSetupValues V;
    V.Mobilnummer = QStringToAnsi(ui->EditMobilnummer->text());
    // Either the typed password or the digest shown since the load; FAdgangskodeEdited tells
    // SaveSetupValues which one it gets.
    V.Adgangskode = QStringToAnsi(ui->EditAdgangskode->text());
    V.CheckMobilOgKode = ui->CheckMobilOgKode->isChecked();
    V.BekraeftAfsendelse = ui->CheckBekraeftAfsendelse->isChecked();
    V.BekraeftAfsendelseAntal = ui->SpinBekraeftAfsendelse->CommittedValue();
    V.HentSaldoMinutter = ui->SpinHentSaldo->CommittedValue();
    V.AdvarSaldoUnder = ui->SpinAdvarSaldo->CommittedValue();
    V.StartMedWindows = ui->CheckStartMedWindows->isChecked();
    V.SendTilTray = ui->CheckSendTilTray->isChecked();
    SaveSetupValues(FSettings, V, FAdgangskodeEdited);
    // The flags are cleared after the save and the signal: if the save throws, they still stand
    // and the next attempt hashes the typed password. Once they are cleared, a second save without
    // typing leaves the stored digest alone.
    emit Saved(FMobilnummerEdited || FAdgangskodeEdited);
    FMobilnummerEdited = false;
    FAdgangskodeEdited = false;
    FHost.Prompter().Information(QStringLiteral("Information"), QString::fromUtf8("Opsætning er gemt."));
}
