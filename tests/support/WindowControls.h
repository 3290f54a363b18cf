#pragma once
// The main window's controls by their names, for the tests that drive the
// whole window. Each is looked up where it is used, in the window's layout.
#include "logs/LogView.h"
#include "platform/ElidedLabel.h"
#include "settings/WholeNumberSpin.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTreeView>
#include <QWidget>
#include <memory>

class TWindowControls {
public:
    explicit TWindowControls(const QWidget* Window) : FWindow(Window) {}

    QWidget* CentralWidget() const { return Find<QWidget>("CentralWidget"); }
    QFrame* PanelStatus() const { return Find<QFrame>("PanelStatus"); }
    QLabel* LabelStatusCaption() const { return Find<QLabel>("LabelStatusCaption"); }
    TElidedLabel* LabelStatus() const { return Find<TElidedLabel>("LabelStatus"); }
    QLabel* PanelSaldo() const { return Find<QLabel>("PanelSaldo"); }
    QTabWidget* PageControl1() const { return Find<QTabWidget>("PageControl1"); }
    QWidget* TabSheetSMS() const { return Find<QWidget>("TabSheetSMS"); }
    QLabel* LabelAdressebog() const { return Find<QLabel>("LabelAdressebog"); }
    QTreeView* TreeViewPersoner() const { return Find<QTreeView>("TreeViewPersoner"); }
    QLabel* LabelCheckPersoner() const { return Find<QLabel>("LabelCheckPersoner"); }
    QLabel* LabelHoejreKlik() const { return Find<QLabel>("LabelHoejreKlik"); }
    QFrame* BevelSMS() const { return Find<QFrame>("BevelSMS"); }
    QLabel* LabelFraNummer() const { return Find<QLabel>("LabelFraNummer"); }
    QComboBox* ComboBoxFraNummer() const { return Find<QComboBox>("ComboBoxFraNummer"); }
    QLabel* LabelTilNummer() const { return Find<QLabel>("LabelTilNummer"); }
    QListView* ListBoxTilNummer() const { return Find<QListView>("ListBoxTilNummer"); }
    QLabel* LabelEkstraNumre() const { return Find<QLabel>("LabelEkstraNumre"); }
    QLineEdit* EditEkstraNumre() const { return Find<QLineEdit>("EditEkstraNumre"); }
    QCheckBox* CheckSendSenere() const { return Find<QCheckBox>("CheckSendSenere"); }
    QDateEdit* SenereDate() const { return Find<QDateEdit>("SenereDate"); }
    QTimeEdit* SenereTime() const { return Find<QTimeEdit>("SenereTime"); }
    QLabel* LabelStdBeskeder() const { return Find<QLabel>("LabelStdBeskeder"); }
    QComboBox* ComboBoxStandardBeskeder() const { return Find<QComboBox>("ComboBoxStandardBeskeder"); }
    QLabel* LabelBeskedTekst() const { return Find<QLabel>("LabelBeskedTekst"); }
    QPlainTextEdit* MemoBeskedTekst() const { return Find<QPlainTextEdit>("MemoBeskedTekst"); }
    QLabel* LabelxTegn() const { return Find<QLabel>("LabelxTegn"); }
    QLabel* LabelxBeskeder() const { return Find<QLabel>("LabelxBeskeder"); }
    QLabel* LabelPris() const { return Find<QLabel>("LabelPris"); }
    QPushButton* BtnSendSMS() const { return Find<QPushButton>("BtnSendSMS"); }
    QWidget* TabSheetStdBeskeder() const { return Find<QWidget>("TabSheetStdBeskeder"); }
    QGroupBox* GroupBoxStdBeskeder() const { return Find<QGroupBox>("GroupBoxStdBeskeder"); }
    QListWidget* ListBoxStdBeskrivelse() const { return Find<QListWidget>("ListBoxStdBeskrivelse"); }
    QLabel* LabelStdBeskrivelse() const { return Find<QLabel>("LabelStdBeskrivelse"); }
    QLineEdit* EditStdBeskrivelse() const { return Find<QLineEdit>("EditStdBeskrivelse"); }
    QLabel* LabelStdTekst() const { return Find<QLabel>("LabelStdTekst"); }
    QPlainTextEdit* MemoStdBeskrivelse() const { return Find<QPlainTextEdit>("MemoStdBeskrivelse"); }
    QPushButton* BtnGemStdTekst() const { return Find<QPushButton>("BtnGemStdTekst"); }
    QPushButton* BtnOpretNyStdTekst() const { return Find<QPushButton>("BtnOpretNyStdTekst"); }
    QPushButton* BtnSletStdTekst() const { return Find<QPushButton>("BtnSletStdTekst"); }
    QWidget* TabSheetSendteBeskeder() const { return Find<QWidget>("TabSheetSendteBeskeder"); }
    QGroupBox* GroupBoxSendteBeskeder() const { return Find<QGroupBox>("GroupBoxSendteBeskeder"); }
    QLabel* LabelSendteSlet() const { return Find<QLabel>("LabelSendteSlet"); }
    TLogView* MemoSendteBeskeder() const { return Find<TLogView>("MemoSendteBeskeder"); }
    QWidget* TabSheetSetup() const { return Find<QWidget>("TabSheetSetup"); }
    QGroupBox* GroupBoxSetup() const { return Find<QGroupBox>("GroupBoxSetup"); }
    QLabel* LabelMobilnummer() const { return Find<QLabel>("LabelMobilnummer"); }
    QLineEdit* EditMobilnummer() const { return Find<QLineEdit>("EditMobilnummer"); }
    QLabel* LabelAdgangskode() const { return Find<QLabel>("LabelAdgangskode"); }
    QLineEdit* EditAdgangskode() const { return Find<QLineEdit>("EditAdgangskode"); }
    QCheckBox* CheckMobilOgKode() const { return Find<QCheckBox>("CheckMobilOgKode"); }
    QCheckBox* CheckBekraeftAfsendelse() const { return Find<QCheckBox>("CheckBekraeftAfsendelse"); }
    TWholeNumberSpin* SpinBekraeftAfsendelse() const { return Find<TWholeNumberSpin>("SpinBekraeftAfsendelse"); }
    QLabel* LabelBeskeder() const { return Find<QLabel>("LabelBeskeder"); }
    QLabel* LabelHentSaldo() const { return Find<QLabel>("LabelHentSaldo"); }
    TWholeNumberSpin* SpinHentSaldo() const { return Find<TWholeNumberSpin>("SpinHentSaldo"); }
    QCheckBox* CheckStartMedWindows() const { return Find<QCheckBox>("CheckStartMedWindows"); }
    QCheckBox* CheckSendTilTray() const { return Find<QCheckBox>("CheckSendTilTray"); }
    QPushButton* BtnGemSetup() const { return Find<QPushButton>("BtnGemSetup"); }
    QPushButton* BtnAnnullerSetup() const { return Find<QPushButton>("BtnAnnullerSetup"); }
    QWidget* TabSheetLog() const { return Find<QWidget>("TabSheetLog"); }
    QGroupBox* GroupBoxLog() const { return Find<QGroupBox>("GroupBoxLog"); }
    QLabel* LabelLogSlet() const { return Find<QLabel>("LabelLogSlet"); }
    TLogView* MemoLog() const { return Find<TLogView>("MemoLog"); }
    QWidget* TabSheetOm() const { return Find<QWidget>("TabSheetOm"); }
    QGroupBox* GroupBoxOm() const { return Find<QGroupBox>("GroupBoxOm"); }
    QLabel* LabelVersion() const { return Find<QLabel>("LabelVersion"); }
    QLabel* LabelHjemmesideCaption() const { return Find<QLabel>("LabelHjemmesideCaption"); }
    QLabel* LabelHjemmeside() const { return Find<QLabel>("LabelHjemmeside"); }
    QLabel* LabelEmailCaption() const { return Find<QLabel>("LabelEmailCaption"); }
    QLabel* LabelEmail() const { return Find<QLabel>("LabelEmail"); }
    QFrame* BevelOm1() const { return Find<QFrame>("BevelOm1"); }
    QLabel* LabelBemaerk() const { return Find<QLabel>("LabelBemaerk"); }
    QFrame* BevelOm2() const { return Find<QFrame>("BevelOm2"); }
    QPushButton* BtnVisVersionsLog() const { return Find<QPushButton>("BtnVisVersionsLog"); }
    QWidget* TabSheet1() const { return Find<QWidget>("TabSheet1"); }
    QGroupBox* GroupBoxDebugLog() const { return Find<QGroupBox>("GroupBoxDebugLog"); }
    QLabel* LabelDebugInfo() const { return Find<QLabel>("LabelDebugInfo"); }
    QLabel* LabelDebugBemaerk() const { return Find<QLabel>("LabelDebugBemaerk"); }
    TLogView* MemoDebugLog() const { return Find<TLogView>("MemoDebugLog"); }
    QStatusBar* StatusBar() const { return Find<QStatusBar>("StatusBar"); }

private:
    template <class T> T* Find(const char* Name) const
    {
        T* Control = FWindow->findChild<T*>(QLatin1String(Name));
        if (!Control) qFatal("The window has no control named %s", Name);
        return Control;
    }
    const QWidget* FWindow;
};

inline TWindowControls Controls(const QWidget& Window) { return TWindowControls(&Window); }
inline TWindowControls Controls(const QWidget* Window) { return TWindowControls(Window); }
template <class T> TWindowControls Controls(const std::unique_ptr<T>& Window) { return TWindowControls(Window.get()); }
