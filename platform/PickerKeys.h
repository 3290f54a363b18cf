#pragma once
class QDateTimeEdit;

// A date or time picker takes one stop of the Tab key, as every other
// control does: Tab and Shift+Tab leave it at once instead of walking its
// day, month and year (or hour, minute and second) first. Inside it the
// arrow keys go: left and right to the next part, up and down to change it.
void TabLeavesPicker(QDateTimeEdit* Picker);

class QComboBox;

// A pick-only list opened by Alt+Down (or F4) shows the chosen entry
// highlighted, and with none chosen the first Down reaches the first entry
// (the list would otherwise make the first entry current unseen and move
// past it).
void DownReachesFirstEntry(QComboBox* Picker);

// A screen reader on this desktop reads a pick-only list by the label that
// names it and does not read the chosen entry: the label's name for
// assistive technology carries the entry too ("Fra nummer, 12345678"),
// and follows every change of it. The label on screen stays as it is.
void LabelReadsChosenEntry(QComboBox* Picker);

// The same, once more: a list filled or chosen from with the picker's
// signals blocked tells nothing of it, and is read again by this call.
void ReadChosenEntryAgain(QComboBox* Picker);
