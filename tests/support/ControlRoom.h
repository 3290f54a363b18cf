#pragma once
// The room a control needs to be used, for the tests that check that the
// window's layouts cut nothing off.
#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <algorithm>

// Qt's minimum size hint; but a list or text field given a minimum of its
// own (smaller than Qt's general hint for any scrolled view, so that the
// window fits a laptop screen at 150 %) needs that, and still three lines
// of its text.
inline QSize ControlRoom(const QWidget* W)
{
    if (auto* Area = qobject_cast<const QAbstractScrollArea*>(W); Area && !Area->minimumSize().isNull()) {
        const int Lines = 3 * QFontMetrics(Area->font()).lineSpacing() + 2 * Area->frameWidth();
        return QSize(Area->minimumWidth(), std::max(Area->minimumHeight(), Lines));
    }
    return W->minimumSizeHint().expandedTo(W->minimumSize());
}
