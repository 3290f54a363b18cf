#include "app/StatusLine.h"
#include "platform/ActionLabel.h"
#include "platform/PageHost.h"
#include "platform/SwitchTimer.h"
#include "service/AccountRules.h"
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QStatusBar>

namespace {
const QColor Red(255, 0, 0);
const QColor Lime(0, 255, 0);

// A large balance would be cut off in the narrow panel: shrink its font
// until the caption fits.
void FitCaption(QLabel* Label, int MaxPointSize)
{
    QFont F = Label->font();
    F.setPointSize(MaxPointSize);
    const int Room = Label->contentsRect().width() - 2 * Label->margin() - 4;
    while (F.pointSize() > 6 && QFontMetrics(F).horizontalAdvance(Label->text()) > Room)
        F.setPointSize(F.pointSize() - 1);
    Label->setFont(F);
}

void SetPanelColour(QWidget* Panel, const QColor& Colour)
{
    QPalette P = Panel->palette();
    P.setColor(QPalette::Window, Colour);
    Panel->setPalette(P);
    Panel->setAutoFillBackground(true);
}
}

TStatusLine::TStatusLine(QWidget* Window)
    : QObject(Window)
    , PanelStatus(PageControl<QFrame>(Window, "PanelStatus"))
    , LabelStatus(PageControl<QLabel>(Window, "LabelStatus"))
    , PanelSaldo(PageControl<QLabel>(Window, "PanelSaldo"))
    , StatusBar(PageControl<QStatusBar>(Window, "StatusBar"))
    , TimerVisStatus(new TSwitchTimer(1000, this))
    , FPanelSaldoPointSize(PanelSaldo->font().pointSize())
{
    TimerVisStatus->setObjectName(QStringLiteral("TimerVisStatus"));
    PanelSaldo->installEventFilter(this);
    // Without a mouse: Tab reaches the balance, Space or Enter asks for it,
    // and a screen reader reads it as the button "Saldo kr. 100.00".
    new TActionLabel(PanelSaldo, QAccessible::Button, QStringLiteral("Saldo"), [this] { emit BalanceClicked(); });
}

bool TStatusLine::eventFilter(QObject* Watched, QEvent* Event)
{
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
    PanelSaldo->setText(AnsiToQString("kr. " + Balance));
    FitCaption(PanelSaldo, FPanelSaldoPointSize);
}

void TStatusLine::ShowPrices(qint64 Domestic, qint64 Foreign)
{
    delete FPriceSection;
    FPriceSection = new QLabel(StatusBar);
    FPriceSection->setTextFormat(Qt::PlainText);
    FPriceSection->setText(
        AnsiToQString("SMS priser indland/udland " + FormatAmount(Domestic) + " / " + FormatAmount(Foreign)));
    StatusBar->addWidget(FPriceSection, 1);
}
