#pragma once
class QWidget;

// Draws a ring around Target while it has the keyboard focus, for controls
// whose style shows no focus of its own: a list or tree without items, a
// label that acts as a button or link, a log view. The ring lies just
// outside the control, in the palette's text colour (dark on a light
// palette, light on a dark one), two pixels wide at any scale. One ring
// serves the whole window and follows the focus.
void ShowFocusRing(QWidget* Target);
