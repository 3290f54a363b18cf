#pragma once
// The line above the pages: the status text on its coloured panel, which
// returns to "Klar" a few seconds after some texts, and the balance panel;
// and the prices section of the status bar below them.
#include "platform/AnsiText.h"
#include <QObject>

class QFrame;
class QLabel;
class QStatusBar;
class QWidget;
class TSwitchTimer;

class TStatusLine : public QObject {
    Q_OBJECT
public:
    // Window holds the controls: PanelStatus, LabelStatus, PanelSaldo, StatusBar.
    explicit TStatusLine(QWidget* Window);

    // A new text is coming: with Seconds above 0 the timer runs out after
    // that long, else it stops.
    void RestartTimer(int Seconds);
    // Shows Label on the panel, red (Colour 1) or green (2) or as it was (0).
    void Show(const AnsiString& Label, int Colour);
    QString Text() const;
    // The timer that brings back "Klar"; the window handles it.
    TSwitchTimer& Timer() const { return *TimerVisStatus; }
    void ShowBalance(const AnsiString& Balance);
    void ShowPrices(qint64 Domestic, qint64 Foreign);

signals:
    // A click on the balance panel.
    void BalanceClicked();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QFrame* PanelStatus;
    QLabel* LabelStatus;
    QLabel* PanelSaldo;
    QStatusBar* StatusBar;
    TSwitchTimer* TimerVisStatus;
    QLabel* FPriceSection = nullptr;
    int FPanelSaldoPointSize;
};
