#pragma once
// The about page ("Om"): the version, the maker's web site and mail
// address, the version log; and the offer of a newer version, which the
// daily update check makes from the first activation until shutdown.
#include "platform/AnsiText.h"
#include <QWidget>
#include <memory>

namespace Ui {
class TAboutPage;
}
struct TDataFiles;
class TDesktopIntegration;
class TPageHost;
class TQvUpdateCheck;

class TAboutPage : public QWidget {
    Q_OBJECT
public:
    TAboutPage(TPageHost& Host, TDesktopIntegration& Desktop, const TDataFiles& Files, QWidget* Parent = nullptr);
    ~TAboutPage() override;
    Ui::TAboutPage& Controls() const { return *ui; }

    void TabSheetOmShow();
    void LabelHjemmesideClick();
    void LabelEmailClick();
    void BtnVisVersionsLogClick();

    void CreateUpdateChecker();
    void FreeUpdateChecker();
    void OfferUpdate(const AnsiString& NewVersion);
    // The running update check, or none.
    TQvUpdateCheck* UpdateChecker() const { return FUpdateChecker; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    const std::unique_ptr<Ui::TAboutPage> ui;
    TPageHost& FHost;
    TDesktopIntegration& FDesktop;
    const TDataFiles& FFiles;
    TQvUpdateCheck* FUpdateChecker = nullptr;
};
