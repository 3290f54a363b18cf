#include "settings/SetupPage.h"
#include "platform/AnsiValidator.h"
#include "platform/Failure.h"
#include "platform/PageHost.h"
#include "platform/Prompter.h"
#include "settings/WholeNumberSpin.h"
#include "settings/Settings.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>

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

TSetupPage::TSetupPage(QWidget* Area, TPageHost& Host, TIniFile& Settings, std::function<void(bool)> Saved,
                       QObject* Parent)
    : QObject(Parent)
    , FHost(Host)
    , FSettings(Settings)
    , FSaved(std::move(Saved))
    , EditMobilnummer(PageControl<QLineEdit>(Area, "EditMobilnummer"))
    , EditAdgangskode(PageControl<QLineEdit>(Area, "EditAdgangskode"))
    , CheckMobilOgKode(PageControl<QCheckBox>(Area, "CheckMobilOgKode"))
    , CheckBekraeftAfsendelse(PageControl<QCheckBox>(Area, "CheckBekraeftAfsendelse"))
    , SpinBekraeftAfsendelse(PageControl<TWholeNumberSpin>(Area, "SpinBekraeftAfsendelse"))
    , SpinHentSaldo(PageControl<TWholeNumberSpin>(Area, "SpinHentSaldo"))
    , SpinAdvarSaldo(PageControl<TWholeNumberSpin>(Area, "SpinAdvarSaldo"))
    , CheckStartMedWindows(PageControl<QCheckBox>(Area, "CheckStartMedWindows"))
    , CheckSendTilTray(PageControl<QCheckBox>(Area, "CheckSendTilTray"))
{
    auto* Ansi = new TAnsiValidator(this);
    EditMobilnummer->setValidator(Ansi);
    EditAdgangskode->setValidator(Ansi);
    auto* StarMask = new TStarMaskStyle;
    // Outlives the edit, which goes with the window's content.
    StarMask->setParent(Area->window());
    EditAdgangskode->setStyle(StarMask);

    auto On = [this](void (TSetupPage::*Method)()) {
        return [this, Method] { RunHandler(FHost.Prompter(), [this, Method] { (this->*Method)(); }); };
    };
    connect(PageControl<QPushButton>(Area, "BtnGemSetup"), &QPushButton::clicked, this, On(&TSetupPage::BtnGemSetupClick));
    connect(PageControl<QPushButton>(Area, "BtnAnnullerSetup"), &QPushButton::clicked, this,
            On(&TSetupPage::BtnAnnullerSetupClick));
    connect(EditMobilnummer, &QLineEdit::textEdited, this, [this] { FMobilnummerEdited = true; });
    connect(EditAdgangskode, &QLineEdit::textEdited, this, [this] { FAdgangskodeEdited = true; });
}

void TSetupPage::TabSheetSetupShow()
{
    const TSetupValues V = LoadSetupValues(FSettings);
    EditMobilnummer->setText(Q(V.Mobilnummer));
    EditAdgangskode->setText(Q(V.Adgangskode));
    CheckMobilOgKode->setChecked(V.CheckMobilOgKode);
    CheckBekraeftAfsendelse->setChecked(V.BekraeftAfsendelse);
    SpinBekraeftAfsendelse->setValue(V.BekraeftAfsendelseAntal);
    SpinHentSaldo->setValue(V.HentSaldoMinutter);
    SpinAdvarSaldo->setValue(V.AdvarSaldoUnder);
    CheckStartMedWindows->setChecked(V.StartMedWindows);
    CheckSendTilTray->setChecked(V.SendTilTray);
    FMobilnummerEdited = false;
    FAdgangskodeEdited = false;
}

void TSetupPage::BtnAnnullerSetupClick() { TabSheetSetupShow(); }

void TSetupPage::BtnGemSetupClick()
{
    TSetupValues V;
    V.Mobilnummer = QStringToAnsi(EditMobilnummer->text());
    V.Adgangskode = QStringToAnsi(EditAdgangskode->text());
    V.CheckMobilOgKode = CheckMobilOgKode->isChecked();
    V.BekraeftAfsendelse = CheckBekraeftAfsendelse->isChecked();
    V.BekraeftAfsendelseAntal = SpinBekraeftAfsendelse->CommittedValue();
    V.HentSaldoMinutter = SpinHentSaldo->CommittedValue();
    V.AdvarSaldoUnder = SpinAdvarSaldo->CommittedValue();
    V.StartMedWindows = CheckStartMedWindows->isChecked();
    V.SendTilTray = CheckSendTilTray->isChecked();
    SaveSetupValues(FSettings, V, FAdgangskodeEdited);
    // A logon that could not start is tried again at the next save.
    FSaved(FMobilnummerEdited || FAdgangskodeEdited);
    FMobilnummerEdited = false;
    FAdgangskodeEdited = false;
    FHost.Prompter().Information(QStringLiteral("Information"), QString::fromUtf8("Opsætning er gemt."));
}
