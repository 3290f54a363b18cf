#pragma once
class QDateTimeEdit;

// A date or time picker takes one stop of the Tab key, as every other
// control does: Tab and Shift+Tab leave it at once instead of walking its
// day, month and year (or hour, minute and second) first. Inside it the
// arrow keys go: left and right to the next part, up and down to change it.
void TabLeavesPicker(QDateTimeEdit* Picker);
