#include "desktop/AboutPage.h"
#include "desktop/DataFolder.h"
#include "desktop/DesktopIntegration.h"
#include "desktop/QvUpdateCheck.h"
#include "desktop/Shell.h"
#include "platform/ActionLabel.h"
#include "platform/Failure.h"
#include "platform/PageHost.h"
#include "platform/Prompter.h"
#include "settings/Settings.h"
#include "PvConfig.h"
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace {
// The desktop's "open"; where it cannot, the user is told, with the address
// or path to copy.
void OpenOrTell(TShell& Shell, TPrompter& Prompter, const QUrl& Target)
{
    if (!Shell.Open(Target)) Prompter.Information(QStringLiteral("Information"), CannotOpenText(Target));
}
}

TAboutPage::TAboutPage(QWidget* Area, TPageHost& Host, TDesktopIntegration& Desktop, const TDataFiles& Files,
                       QObject* Parent)
    : QObject(Parent)
    , FHost(Host)
    , FDesktop(Desktop)
    , FFiles(Files)
    , LabelVersion(PageControl<QLabel>(Area, "LabelVersion"))
    , LabelHjemmeside(PageControl<QLabel>(Area, "LabelHjemmeside"))
    , LabelEmail(PageControl<QLabel>(Area, "LabelEmail"))
{
    // The maker's addresses are part of the layout; the build configuration names them.
    LabelHjemmeside->setText(QStringLiteral(PV_MAKER_WEB_HOST));
    LabelHjemmeside->adjustSize();
    LabelEmail->setText(QStringLiteral(PV_MAKER_MAIL));
    LabelEmail->adjustSize();
    LabelHjemmeside->installEventFilter(this);
    LabelEmail->installEventFilter(this);
    // Links by keyboard too: reached by Tab, opened by Space or Enter.
    new TActionLabel(LabelHjemmeside, QAccessible::Link, QStringLiteral("Hjemmeside:"),
                     [this] { RunHandler(FHost.Prompter(), [this] { LabelHjemmesideClick(); }); });
    new TActionLabel(LabelEmail, QAccessible::Link, QStringLiteral("Mail:"),
                     [this] { RunHandler(FHost.Prompter(), [this] { LabelEmailClick(); }); });
    connect(PageControl<QPushButton>(Area, "BtnVisVersionsLog"), &QPushButton::clicked, this,
            [this] { RunHandler(FHost.Prompter(), [this] { BtnVisVersionsLogClick(); }); });
}

TAboutPage::~TAboutPage() { FreeUpdateChecker(); }

bool TAboutPage::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
        if (Watched == LabelHjemmeside) RunHandler(FHost.Prompter(), [this] { LabelHjemmesideClick(); });
        else if (Watched == LabelEmail) RunHandler(FHost.Prompter(), [this] { LabelEmailClick(); });
    }
    return QObject::eventFilter(Watched, Event);
}

void TAboutPage::TabSheetOmShow()
{
    LabelVersion->setText(QStringLiteral("Pelko Vivozav version " PV_RELEASE_TEXT));
}

void TAboutPage::LabelHjemmesideClick()
{
    OpenOrTell(FDesktop.Shell(), FHost.Prompter(), QUrl(QStringLiteral("http://") + LabelHjemmeside->text()));
}

void TAboutPage::LabelEmailClick()
{
    OpenOrTell(FDesktop.Shell(), FHost.Prompter(), QUrl(QStringLiteral("mailto:") + LabelEmail->text()));
}

void TAboutPage::BtnVisVersionsLogClick()
{
    OpenOrTell(FDesktop.Shell(), FHost.Prompter(), QUrl::fromLocalFile(VersionLogFile(FFiles)));
}

void TAboutPage::CreateUpdateChecker()
{
    auto Offer = [this](const AnsiString& NewVersion) {
        RunHandler(FHost.Prompter(), [&] { OfferUpdate(NewVersion); });
    };
    FUpdateChecker = new TQvUpdateCheck(UpdateCheckUrl(FDesktop.MakerHost(), ClientVersion), ClientVersion, Offer, this);
    FUpdateChecker->SetActive(true);
}

void TAboutPage::OfferUpdate(const AnsiString&)
{
    if (!FHost.Prompter().Question(QString::fromUtf8("Spørgsmål"),
                                   QStringLiteral("Der findes en nyere version af Pelko Vivozav, vil du hente den nu?"),
                                   false))
        return;
    OpenOrTell(FDesktop.Shell(), FHost.Prompter(), QUrl(QString::fromLatin1(UpdateDownloadUrl(FDesktop.MakerHost()))));
    FHost.Prompter().Information(
        QStringLiteral("Information"),
        QString::fromUtf8("Du skal selv installerer opdateringen når den er hentet.\r"
                          "Din opsætning og adressebog vil der ikke blive ændret på.\r\r"
                          "HUSK at lukke Pelko Vivozav programmet inden du starter installationen."));
}

void TAboutPage::FreeUpdateChecker()
{
    delete FUpdateChecker;
    FUpdateChecker = nullptr;
}
