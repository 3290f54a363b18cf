// The window's handlers of the desktop integration: tray, autostart, the
// about page and the update offer. Each hands its work to desktop/.
#include "app/MainUnit.h"
#include "desktop/Autostart.h"
#include "desktop/DataFolder.h"
#include "desktop/DesktopIntegration.h"
#include "desktop/QvUpdateCheck.h"
#include "platform/Failure.h"
#include "settings/Settings.h"
#include "ui_MainForm.h"
#include <QCoreApplication>

void TMainForm::CoolTrayIconClick() { FDesktop->Restore(); }

void TMainForm::Afslut1Click()
{
    // Closing a window that is hidden in the tray is no "last window closed"
    // to the toolkit, so the end of the program is asked for as well.
    if (close()) QCoreApplication::quit();
}

void TMainForm::ApplyAutostart()
{
    ApplyAutostartEntry(FDesktop->AutostartFolder, windowTitle(), FDesktop->ExecutablePath,
                        ReadSetting(*FSettings, SettingsKeys::StartMedWindows));
}

void TMainForm::TabSheetOmShow()
{
    ui->LabelVersion->setText(QStringLiteral("Pelko Vivozav version 0.30 beta - 13. december 2011"));
}

void TMainForm::LabelHjemmesideClick() { FDesktop->Shell->Open(QUrl(QStringLiteral("http://") + ui->LabelHjemmeside->text())); }

void TMainForm::LabelEmailClick() { FDesktop->Shell->Open(QUrl(QStringLiteral("mailto:") + ui->LabelEmail->text())); }

void TMainForm::BtnVisVersionsLogClick() { FDesktop->Shell->Open(QUrl::fromLocalFile(VersionLogFile(FFiles))); }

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
    FDesktop->Shell->Open(QUrl(QString::fromLatin1(UpdateDownloadUrl(FDesktop->MakerHost))));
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
