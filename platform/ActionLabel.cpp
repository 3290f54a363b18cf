/*
 * Makes a clickable label usable by keyboard and assistive technology. The helper is a child of
 * its label under a fixed object name, by which Of finds it again. A key press caught by the event
 * filter and a press action from the accessible interface both end in Activate, which runs the
 * owner's callback.
 */
#include "platform/ActionLabel.h"
#include "platform/FocusRing.h"
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace {
const char* const HelperName = "ActionLabel";

// What assistive technology sees of such a label.
class TActionLabelAccessible : public QAccessibleWidget {
public:
    // Reads the role through Of without a null check, so the helper must already be attached and
    // named.
    explicit TActionLabelAccessible(QLabel* Label)
        : QAccessibleWidget(Label, TActionLabel::Of(Label)->Role())
    {
    }
    QString text(QAccessible::Text T) const override
    {
        const auto* Label = static_cast<const QLabel*>(object());
        // An accessible name set on the label itself wins; otherwise the name is put together at
        // each query and so follows the label's current text.
        if (T == QAccessible::Name && Label->accessibleName().isEmpty()) {
            const TActionLabel* Helper = TActionLabel::Of(Label);
            const QString Caption = Helper ? Helper->Caption() : QString();
            return Caption.isEmpty() ? Label->text() : Caption + QLatin1Char(' ') + Label->text();
        }
        return QAccessibleWidget::text(T);
    }
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString& Name) override
    {
        if (Name != pressAction()) return QAccessibleWidget::doAction(Name);
        // Acts after the request from assistive technology has been answered.
        QPointer<QObject> Label = object();
        // The label as context drops the call if it is destroyed first, and Of is asked again
        // because the helper may be gone by then.
        QTimer::singleShot(0, Label, [Label] {
            if (const TActionLabel* Helper = TActionLabel::Of(Label)) Helper->Activate();
        });
    }
};
}

TActionLabel::TActionLabel(QLabel* Label, QAccessible::Role Role, const QString& Caption,
                           std::function<void()> Activate)
    : QObject(Label)
    , FLabel(Label)
    , FRole(Role)
    , FCaption(Caption)
    , FActivate(std::move(Activate))
{
    // Must come before the accessible interface is created below, whose constructor finds this
    // helper by that name.
    setObjectName(QLatin1String(HelperName));
    // A policy that already includes Tab is kept; ClickFocus alone lacks that bit and becomes
    // StrongFocus.
    if (!(Label->focusPolicy() & Qt::TabFocus)) Label->setFocusPolicy(Qt::StrongFocus);
    Label->installEventFilter(this);
    ShowFocusRing(Label);
    // Qt's own view of a label (plain text) would win over any factory of
    // ours: it is put aside, and this one stands in its place from now on.
    if (QAccessibleInterface* Old = QAccessible::queryAccessibleInterface(Label))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(Old));
    QAccessible::registerAccessibleInterface(new TActionLabelAccessible(Label));
}

TActionLabel* TActionLabel::Of(const QObject* Label)
{
    return Label ? Label->findChild<TActionLabel*>(QLatin1String(HelperName), Qt::FindDirectChildrenOnly) : nullptr;
}

void TActionLabel::Activate() const
{
    // Checked here because an accessible press can arrive while the label is disabled.
    if (FActivate && FLabel->isEnabled()) FActivate();
}

bool TActionLabel::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == FLabel && Event->type() == QEvent::KeyPress) {
        const auto* Key = static_cast<QKeyEvent*>(Event);
        // Enter on the numeric keypad carries KeypadModifier and still counts as plain; Ctrl+Enter
        // does not and passes on.
        const bool Plain = (Key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (Plain && (Key->key() == Qt::Key_Space || Key->key() == Qt::Key_Return || Key->key() == Qt::Key_Enter)) {
            Activate();
            // Consumes the key, so neither the label nor its parents handle it too.
            return true;
        }
    }
    return QObject::eventFilter(Watched, Event);
}
