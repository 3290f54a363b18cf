/*
 * Runs the about page, whose links and log button open their targets through the desktop's shell,
 * and turns a found update into a download offer. Mouse clicks arrive through the event filter and
 * key presses through TActionLabel, and both end in the same click methods, run by RunHandler with
 * the host's prompter. The constructor does not start the update check; that waits for
 * CreateUpdateChecker, and the destructor ends it.
 */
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
#include "ui_AboutPage.h"
#include <QMouseEvent>

namespace {
// The desktop's "open"; where it cannot, the user is told, with the address
// or path to copy.
void OpenOrTell(TShell& Shell, TPrompter& Prompter, const QUrl& Target)
{
    if (!Shell.Open(Target)) Prompter.Information(QStringLiteral("Information"), CannotOpenText(Target));
}
}

TAboutPage::TAboutPage(TPageHost& Host, TDesktopIntegration& Desktop, const TDataFiles& Files, QWidget* Parent)
    : QWidget(Parent)
    , ui(std::make_unique<Ui::TAboutPage>())
    , FHost(Host)
    , FDesktop(Desktop)
    , FFiles(Files)
{
    ui->setupUi(this);
    // The maker's addresses are part of the layout; the build configuration names them.
    ui->LabelHjemmeside->setText(QStringLiteral(PV_MAKER_WEB_HOST));
    ui->LabelEmail->setText(QStringLiteral(PV_MAKER_MAIL));
    // A plain QLabel has no clicked signal, so the page watches the labels' events itself.
    ui->LabelHjemmeside->installEventFilter(this);
    ui->LabelEmail->installEventFilter(this);
    // Links by keyboard too: reached by Tab, opened by Space or Enter.
    new TActionLabel(ui->LabelHjemmeside, QAccessible::Link, QStringLiteral("Hjemmeside:"),
                     [this] { RunHandler(FHost.Prompter(), [this] { LabelHjemmesideClick(); }); });
    new TActionLabel(ui->LabelEmail, QAccessible::Link, QStringLiteral("Mail:"),
                     [this] { RunHandler(FHost.Prompter(), [this] { LabelEmailClick(); }); });
    connect(ui->BtnVisVersionsLog, &QPushButton::clicked, this,
            [this] { RunHandler(FHost.Prompter(), [this] { BtnVisVersionsLogClick(); }); });
}

// Frees the checker while the page's members still exist, because its callback captures this and
// reaches FHost and FDesktop.
TAboutPage::~TAboutPage() { FreeUpdateChecker(); }

bool TAboutPage::eventFilter(QObject* Watched, QEvent* Event)
{
    // The event type is tested first, which makes the cast to QMouseEvent valid. The event still
    // goes on to the base class afterwards, so the label receives it too.
    if (Event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
        if (Watched == ui->LabelHjemmeside) RunHandler(FHost.Prompter(), [this] { LabelHjemmesideClick(); });
        else if (Watched == ui->LabelEmail) RunHandler(FHost.Prompter(), [this] { LabelEmailClick(); });
    }
    return QWidget::eventFilter(Watched, Event);
}

void TAboutPage::TabSheetOmShow()
{
    ui->LabelVersion->setText(QStringLiteral("Pelko Vivozav version " PV_RELEASE_TEXT));
}

void TAboutPage::LabelHjemmesideClick()
{
    // The address is built from the label's text, so changing what the label shows also changes
    // what is opened.
    OpenOrTell(FDesktop.Shell(), FHost.Prompter(), QUrl(QStringLiteral("http://") + ui->LabelHjemmeside->text()));
}

void TAboutPage::LabelEmailClick()
{
    OpenOrTell(FDesktop.Shell(), FHost.Prompter(), QUrl(QStringLiteral("mailto:") + ui->LabelEmail->text()));
}

void TAboutPage::BtnVisVersionsLogClick()
{
    OpenOrTell(FDesktop.Shell(), FHost.Prompter(), QUrl::fromLocalFile(VersionLogFile(FFiles)));
}

void TAboutPage::CreateUpdateChecker()
{
    // The checker calls this later, outside the page's own click handlers, so it brings its own
    // RunHandler.
    auto Offer = [this](const AnsiString& NewVersion) {
        RunHandler(FHost.Prompter(), [&] { OfferUpdate(NewVersion); });
    };
    // Call this only while FUpdateChecker is null, since the pointer is overwritten without a
    // delete.
    FUpdateChecker = new TQvUpdateCheck(UpdateCheckUrl(FDesktop.MakerHost(), ClientVersion), ClientVersion, Offer, this);
    FUpdateChecker->SetActive(true);
}

// The version is left unnamed because the question does not mention it. A refusal ends here; after
// a yes the download is opened first, and the installation advice follows even when OpenOrTell had
// to report that opening failed.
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
    // Deleting null does nothing, so with the reset below a repeated call is harmless, as when the
    // destructor runs after an earlier call.
    delete FUpdateChecker;
    FUpdateChecker = nullptr;
}
