// The window's handlers of the desktop integration: tray, autostart, the
// about page and the update offer. Each hands its work to desktop/.
#include "app/MainUnit.h"
#include "desktop/Autostart.h"
#include "desktop/DataFolder.h"
#include "desktop/DesktopIntegration.h"
#include "desktop/QvUpdateCheck.h"
#include "desktop/Shell.h"
#include "platform/Failure.h"
#include "settings/Settings.h"
#include "ui_MainForm.h"
#include <QCoreApplication>

namespace {
// The desktop's "open"; where it cannot, the user is told, with the address
// or path to copy.
void OpenOrTell(TShell& Shell, TPrompter& Prompter, const QUrl& Target)
{
    if (!Shell.Open(Target)) Prompter.Information(QStringLiteral("Information"), CannotOpenText(Target));
}
}

void TMainForm::CoolTrayIconClick() { FDesktop->Restore(); }

void TMainForm::Afslut1Click()
{
    // Closing a window that is hidden in the tray is no "last window closed"
    // to the toolkit, so the end of the program is asked for as well.
    if (close()) QCoreApplication::quit();
}

void TMainForm::ApplyAutostart()
{
    ::ApplyAutostart(FDesktop->AutostartFolder, FDesktop->SystemAutostartFolder, windowTitle(), FDesktop->ExecutablePath,
                     ReadSetting(*FSettings, SettingsKeys::StartMedWindows));
}

void TMainForm::TabSheetOmShow()
{
    ui->LabelVersion->setText(QStringLiteral("Pelko Vivozav version 0.30 beta - 13. december 2011"));
}

void TMainForm::LabelHjemmesideClick()
{
    OpenOrTell(*FDesktop->Shell, FPrompter, QUrl(QStringLiteral("http://") + ui->LabelHjemmeside->text()));
}

void TMainForm::LabelEmailClick()
{
    OpenOrTell(*FDesktop->Shell, FPrompter, QUrl(QStringLiteral("mailto:") + ui->LabelEmail->text()));
}

void TMainForm::BtnVisVersionsLogClick()
{
    OpenOrTell(*FDesktop->Shell, FPrompter, QUrl::fromLocalFile(VersionLogFile(FFiles)));
}

void TMainForm::CreateUpdateChecker()
{
    auto Offer = [this](const AnsiString& NewVersion) { RunHandler(FPrompter, [&] { OfferUpdate(NewVersion); }); };
    UpdateChecker = new TQvUpdateCheck(UpdateCheckUrl(FDesktop->MakerHost, ClientVersion), ClientVersion, Offer, this);
    UpdateChecker->SetActive(true);
}

void TMainForm::OfferUpdate(const AnsiString&)
{
    if (!FPrompter.Question(QString::fromUtf8("Spørgsmål"),
                            QStringLiteral("Der findes en nyere version af Pelko Vivozav, vil du hente den nu?"), false))
        return;
    OpenOrTell(*FDesktop->Shell, FPrompter, QUrl(QString::fromLatin1(UpdateDownloadUrl(FDesktop->MakerHost))));
    FPrompter.Information(QStringLiteral("Information"),
                          QString::fromUtf8("Du skal selv installerer opdateringen når den er hentet.\r"
                                            "Din opsætning og adressebog vil der ikke blive ændret på.\r\r"
                                            "HUSK at lukke Pelko Vivozav programmet inden du starter installationen."));
}

void TMainForm::FreeUpdateChecker()
{
    delete UpdateChecker;
    UpdateChecker = nullptr;
}
