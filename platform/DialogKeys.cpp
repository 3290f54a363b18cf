/*
 * Clicks the dialog's focused button when key, modifiers and button state all allow it.
 */
#include "platform/DialogKeys.h"
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

bool PressFocusedButtonOnEnter(QWidget* Dialog, QKeyEvent* Event)
{
    // Keypad Enter carries KeypadModifier, so that bit is masked out.
    const bool Enter = (Event->key() == Qt::Key_Return && Event->modifiers() == Qt::NoModifier)
        || (Event->key() == Qt::Key_Enter && (Event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier);
    QWidget* Focus = Dialog->focusWidget();
    // Check boxes fail both casts, as does a null focus.
    QAbstractButton* Focused = qobject_cast<QPushButton*>(Focus);
    if (!Focused) Focused = qobject_cast<QToolButton*>(Focus);
    if (!Enter || !Focused || !Focused->isVisible() || !Focused->isEnabled()) return false;
    Focused->click();
    return true;
}
