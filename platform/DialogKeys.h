#pragma once
class QKeyEvent;
class QWidget;

// Enter on a focused push button (or a small tool button such as "...")
// presses that button, as users of the desktop expect, rather than the
// dialog's default button. True when the key was taken; otherwise the
// dialog handles it as usual.
bool PressFocusedButtonOnEnter(QWidget* Dialog, QKeyEvent* Event);
