#pragma once
// The about page ("Om"): the version, the maker's web site and mail
// address, the version log; and the offer of a newer version, which the
// daily update check makes from the first activation until shutdown.
#include "platform/AnsiText.h"
#include <QObject>

class QLabel;
class QWidget;
struct TDataFiles;
class TDesktopIntegration;
class TPageHost;
class TQvUpdateCheck;

class TAboutPage : public QObject {
    Q_OBJECT
public:
    TAboutPage(QWidget* Area, TPageHost& Host, TDesktopIntegration& Desktop, const TDataFiles& Files,
               QObject* Parent);
    ~TAboutPage() override;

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
    TPageHost& FHost;
    TDesktopIntegration& FDesktop;
    const TDataFiles& FFiles;
    QLabel* LabelVersion;
    QLabel* LabelHjemmeside;
    QLabel* LabelEmail;
    TQvUpdateCheck* FUpdateChecker = nullptr;
};
