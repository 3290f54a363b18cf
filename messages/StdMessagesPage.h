#pragma once
// The standard-messages page ("Standard beskeder"): the list of named texts
// in "StdTekster.ini", and a name and text to save, create or delete one.
#include "platform/AnsiText.h"
#include <QStringList>
#include <QWidget>
#include <memory>

namespace Ui {
class TStdMessagesPage;
}
class TIniFile;
class TPageHost;

class TStdMessagesPage : public QWidget {
    Q_OBJECT
public:
    TStdMessagesPage(TPageHost& Host, TIniFile& StdTexts, QWidget* Parent = nullptr);
    ~TStdMessagesPage() override;
    Ui::TStdMessagesPage& Controls() const { return *ui; }

    // Reads the names again; what the fields show stays.
    void LoadStandardMessageNames();
    void ListBoxStdBeskrivelseClick();
    void BtnGemStdTekstClick();
    void BtnOpretNyStdTekstClick();
    void BtnSletStdTekstClick();

signals:
    // The names were read again (the composer's picker shows them too).
    void NamesChanged(const QStringList& Names);

private:
    AnsiString SelectedStdMessage(bool& Selected) const;
    const std::unique_ptr<Ui::TStdMessagesPage> ui;
    TPageHost& FHost;
    TIniFile& FStdTexts;
};
