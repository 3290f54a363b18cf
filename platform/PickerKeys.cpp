#include "platform/PickerKeys.h"
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QKeyEvent>

namespace {
class TTabLeaves : public QObject {
public:
    explicit TTabLeaves(QDateTimeEdit* Picker)
        : QObject(Picker)
        , FPicker(Picker)
    {
        Picker->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Watched != FPicker || Event->type() != QEvent::KeyPress) return false;
        auto* Key = static_cast<QKeyEvent*>(Event);
        if (Key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
        if (Key->key() != Qt::Key_Tab && Key->key() != Qt::Key_Backtab) return false;
        // The picker's parent moves the focus along the window's chain, as
        // it does for any control that lets Tab go.
        QWidget* Parent = FPicker->parentWidget();
        if (!Parent) return false;
        QKeyEvent Forward(QEvent::KeyPress, Key->key(), Key->modifiers(), Key->text());
        QCoreApplication::sendEvent(Parent, &Forward);
        return true;
    }

private:
    QDateTimeEdit* FPicker;
};
}

void TabLeavesPicker(QDateTimeEdit* Picker) { new TTabLeaves(Picker); }
