#include "platform/FocusRing.h"
#include <QApplication>
#include <QFocusFrame>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QStyleOptionFocusRect>

namespace {
// The style's own focus frame, drawn as a plain ring: some styles draw
// nothing for it, and the ring must show with every one.
class TRing : public QFocusFrame {
public:
    using QFocusFrame::QFocusFrame;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!widget()) return;
        QPainter P(this);
        P.fillRect(rect(), widget()->palette().brush(QPalette::WindowText));
    }
};

// The controls that want the ring, and the one ring of each window.
class TRingKeeper : public QObject {
public:
    explicit TRingKeeper(QWidget* Window)
        : QObject(Window)
    {
        setObjectName(QStringLiteral("FocusRingKeeper"));
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* Now) { Follow(Now); });
    }
    void Add(QWidget* Target)
    {
        FTargets.insert(Target);
        connect(Target, &QObject::destroyed, this, [this, Target] { FTargets.remove(Target); });
        if (Target->hasFocus()) Follow(Target);
    }

private:
    void Follow(QWidget* Now)
    {
        // A focus proxy's owner counts as focused too.
        QWidget* Target = nullptr;
        for (QWidget* W = Now; W && !Target; W = W->parentWidget())
            if (FTargets.contains(W)) Target = W;
            else if (W->isWindow()) break;
        if (Target) {
            if (!FRing) {
                FRing = new TRing(Target->parentWidget() ? Target->parentWidget() : Target);
                FRing->setObjectName(QStringLiteral("FocusRing"));
            }
            FRing->setWidget(Target);
        } else if (FRing) {
            FRing->setWidget(nullptr);
        }
    }
    QSet<QWidget*> FTargets;
    QPointer<TRing> FRing;
};
}

void ShowFocusRing(QWidget* Target)
{
    QWidget* Window = Target->window();
    auto* Keeper = Window->findChild<TRingKeeper*>(QStringLiteral("FocusRingKeeper"), Qt::FindDirectChildrenOnly);
    if (!Keeper) Keeper = new TRingKeeper(Window);
    Keeper->Add(Target);
}
