#pragma once
// The line above the pages: the status text on its coloured panel, which
// returns to "Klar" a few seconds after some texts, and the balance panel;
// and the prices section of the status bar below them.
#include "platform/AnsiText.h"
#include <QColor>
#include <QObject>

class QFrame;
class QLabel;
class QStatusBar;
class TElidedLabel;
class TSwitchTimer;

// The contrast between two colours, measured on their relative luminance
// (the light the eye takes in from each): from 1 (alike) to 21 (black on
// white). Text reads well from 4.5 on.
double ContrastRatio(const QColor& A, const QColor& B);
// Black or white, whichever reads better on Background: the panels' own
// colours hold whatever the desktop's palette is, so their text must not
// take the palette's.
QColor TextColourOn(const QColor& Background);

// The balance panel's colour while the balance lies below the amount the
// user wants to be warned at.
inline const QColor LowBalanceColour(255, 191, 0);
// What the status line says then; the balance itself is on its panel.
AnsiString LowBalanceStatus(int ThresholdKroner);

class TStatusLine : public QObject {
    Q_OBJECT
public:
    // The window's controls: the status panel and its text, the balance
    // panel and the status bar.
    TStatusLine(QFrame* PanelStatus, TElidedLabel* LabelStatus, QLabel* PanelSaldo, QStatusBar* StatusBar,
                QObject* Parent);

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

    // What a press on the balance panel does now, told by its tooltip and
    // to a screen reader as its description.
    enum class TBalanceClick { Nothing, Refresh, TryLogon };
    void SetBalanceClick(TBalanceClick What);
    // The balance lies below ThresholdKroner, the amount the user wants to
    // be warned at: the panel shows it in the warning colour and names the
    // amount in its tooltip. 0: not below.
    void SetBalanceLow(int ThresholdKroner);

signals:
    // A click on the balance panel.
    void BalanceClicked();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void UpdateBalanceHint();
    QFrame* PanelStatus;
    TElidedLabel* LabelStatus;
    QLabel* PanelSaldo;
    QStatusBar* StatusBar;
    TSwitchTimer* TimerVisStatus;
    QLabel* FPriceSection = nullptr;
    TBalanceClick FBalanceClick = TBalanceClick::Nothing;
    int FLowBalanceThreshold = 0;
};
