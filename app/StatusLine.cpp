/*
 * Shows the status text, the balance and the prices, and reports clicks on the balance panel.
 * Panel colours pass through SetPanelColour, which picks black or white text by contrast ratio, so
 * the text stays readable when a panel changes colour. The click meaning and the low-balance
 * threshold are kept as fields, and the balance tooltip is rebuilt from both whenever either is
 * set.
 */
#include "app/StatusLine.h"
#include "platform/ActionLabel.h"
#include "platform/ElidedLabel.h"
#include "platform/SwitchTimer.h"
#include "service/AccountRules.h"
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QStatusBar>
#include <QtMath>

namespace {
const QColor Red(255, 0, 0);
const QColor Lime(0, 255, 0);

void SetTextColour(QWidget* Widget, const QColor& Colour)
{
    QPalette P = Widget->palette();
    for (const QPalette::ColorGroup Group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        P.setColor(Group, QPalette::WindowText, Colour);
    Widget->setPalette(P);
}

// The panel's colour, and its text (the panel's own and its labels') in
// the colour that reads best on it.
void SetPanelColour(QWidget* Panel, const QColor& Colour)
{
    QPalette P = Panel->palette();
    for (const QPalette::ColorGroup Group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        P.setColor(Group, QPalette::Window, Colour);
    Panel->setPalette(P);
    // Without this a plain child widget leaves its background to its parent, and the palette's
    // Window colour would not show.
    Panel->setAutoFillBackground(true);
    const QColor Text = TextColourOn(Colour);
    SetTextColour(Panel, Text);
    for (QLabel* Label : Panel->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) SetTextColour(Label, Text);
}

double Luminance(const QColor& C)
{
    // Undoes the sRGB gamma of one channel, since the weights below hold for linear light: 0.5
    // becomes about 0.214.
    const auto Channel = [](double V) { return V <= 0.04045 ? V / 12.92 : qPow((V + 0.055) / 1.055, 2.4); };
    const QColor Rgb = C.toRgb();
    return 0.2126 * Channel(Rgb.redF()) + 0.7152 * Channel(Rgb.greenF()) + 0.0722 * Channel(Rgb.blueF());
}
}

double ContrastRatio(const QColor& A, const QColor& B)
{
    const double La = Luminance(A), Lb = Luminance(B);
    // The lighter colour goes on top, so the order of the arguments does not matter, and the 0.05
    // keeps a black colour from dividing by zero.
    return (qMax(La, Lb) + 0.05) / (qMin(La, Lb) + 0.05);
}

QColor TextColourOn(const QColor& Background)
{
    const QColor Black(0, 0, 0), White(255, 255, 255);
    // Red has luminance 0.2126: black gives 0.2626 / 0.05 = 5.25 and white 1.05 / 0.2626 = 4.0, so
    // its text is black. A tie also goes to black.
    return ContrastRatio(Black, Background) >= ContrastRatio(White, Background) ? Black : White;
}

AnsiString LowBalanceStatus(int ThresholdKroner) { return "Saldoen er under kr. " + AnsiString::number(ThresholdKroner); }

TStatusLine::TStatusLine(QFrame* PanelStatus, TElidedLabel* LabelStatus, QLabel* PanelSaldo, QStatusBar* StatusBar,
                         QObject* Parent)
    : QObject(Parent)
    , PanelStatus(PanelStatus)
    , LabelStatus(LabelStatus)
    , PanelSaldo(PanelSaldo)
    , StatusBar(StatusBar)
    , TimerVisStatus(new TSwitchTimer(1000, this))
{
    TimerVisStatus->setObjectName(QStringLiteral("TimerVisStatus"));
    // Each panel is given the colour it already has, to turn on its fill and choose its text
    // colour from the start.
    SetPanelColour(PanelStatus, PanelStatus->palette().color(QPalette::Window));
    SetPanelColour(PanelSaldo, PanelSaldo->palette().color(QPalette::Window));
    PanelSaldo->installEventFilter(this);
    // Without a mouse: Tab reaches the balance, Space or Enter asks for it,
    // and a screen reader reads it as the button "Saldo kr. 100.00".
    new TActionLabel(PanelSaldo, QAccessible::Button, QStringLiteral("Saldo"), [this] { emit BalanceClicked(); });
}

bool TStatusLine::eventFilter(QObject* Watched, QEvent* Event)
{
    // The type is tested before the cast, which holds only for mouse events. The event is then
    // passed on, so the label still gets it.
    if (Watched == PanelSaldo && Event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton)
        emit BalanceClicked();
    return QObject::eventFilter(Watched, Event);
}

void TStatusLine::RestartTimer(int Seconds)
{
    TimerVisStatus->SetEnabled(false);
    if (Seconds > 0) {
        TimerVisStatus->SetInterval(Seconds * 1000);
        TimerVisStatus->SetEnabled(true);
    }
}

void TStatusLine::Show(const AnsiString& Label, int Colour)
{
    LabelStatus->setText(AnsiToQString(Label));
    if (Colour == 1) SetPanelColour(PanelStatus, Red);
    if (Colour == 2) SetPanelColour(PanelStatus, Lime);
}

QString TStatusLine::Text() const { return LabelStatus->text(); }

void TStatusLine::ShowBalance(const AnsiString& Balance)
{
    // The panel grows with a large balance; the status text gives it the room.
    PanelSaldo->setText(AnsiToQString("kr. " + Balance));
}

void TStatusLine::ShowPrices(qint64 Domestic, qint64 Foreign)
{
    // A later call replaces the section: deleting the old label also takes it off the status bar,
    // and deleting the initial null does nothing.
    delete FPriceSection;
    FPriceSection = new QLabel(StatusBar);
    FPriceSection->setTextFormat(Qt::PlainText);
    FPriceSection->setText(
        AnsiToQString("SMS priser indland/udland " + FormatAmount(Domestic) + " / " + FormatAmount(Foreign)));
    StatusBar->addWidget(FPriceSection, 1);
}

void TStatusLine::SetBalanceClick(TBalanceClick What)
{
    FBalanceClick = What;
    UpdateBalanceHint();
}

void TStatusLine::SetBalanceLow(int ThresholdKroner)
{
    FLowBalanceThreshold = ThresholdKroner;
    SetPanelColour(PanelSaldo, ThresholdKroner > 0 ? LowBalanceColour : Lime);
    UpdateBalanceHint();
}

void TStatusLine::UpdateBalanceHint()
{
    // With threshold 50 and Refresh the tooltip has two lines; with 0 and Nothing it is empty, and
    // Qt shows none.
    QStringList Lines;
    if (FLowBalanceThreshold > 0)
        Lines << QString::fromUtf8("Saldoen er under kr. %1 - du har bedt om en advarsel ved det beløb.")
                     .arg(FLowBalanceThreshold);
    if (FBalanceClick == TBalanceClick::Refresh) Lines << QStringLiteral("Tryk for at hente saldoen nu.");
    if (FBalanceClick == TBalanceClick::TryLogon)
        Lines << QString::fromUtf8("Tryk for at prøve at logge på igen nu.");
    // Our own texts, no markup: shown as they read.
    PanelSaldo->setToolTip(Lines.join('\n'));
    PanelSaldo->setAccessibleDescription(Lines.join(' '));
}
