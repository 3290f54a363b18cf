#pragma once
// The standard-messages page ("Standard beskeder"): the list of named texts
// in "StdTekster.ini", and a name and text to save, create or delete one.
#include "platform/AnsiText.h"
#include <QObject>
#include <QStringList>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QWidget;
class TIniFile;
class TPageHost;

class TStdMessagesPage : public QObject {
    Q_OBJECT
public:
    TStdMessagesPage(QWidget* Area, TPageHost& Host, TIniFile& StdTexts, QObject* Parent);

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
    TPageHost& FHost;
    TIniFile& FStdTexts;
    QListWidget* ListBoxStdBeskrivelse;
    QLineEdit* EditStdBeskrivelse;
    QPlainTextEdit* MemoStdBeskrivelse;
};
