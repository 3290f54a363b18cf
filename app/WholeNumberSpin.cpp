/*
 * A spin box that lets an unfinished or out-of-range number stand while it is typed and settles it
 * to a whole number in range when the field loses focus or CommittedValue is called.
 */
#include "app/WholeNumberSpin.h"
#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <algorithm>

QValidator::State TWholeNumberSpin::validate(QString& Text, int& /*Pos*/) const
{
    const QChar Separator(QLatin1Char('.'));
    for (const QChar C : Text) {
        if (!C.isDigit() && C != QLatin1Char('+') && C != QLatin1Char('-') && C != Separator) {
            QApplication::beep();
            return QValidator::Invalid;
        }
    }
    bool Ok = false;
    const int V = Text.toInt(&Ok);
    return Ok && V >= minimum() && V <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}

void TWholeNumberSpin::fixup(QString& Text) const { Text = QString::number(valueFromText(Text)); }

int TWholeNumberSpin::valueFromText(const QString& Text) const
{
    bool Ok = false;
    // Read as 64 bits so that a number too large for int is still clamped: with a maximum of 60,
    // 3000000000 gives 60. Empty text or 1.5 fails to parse and gives the minimum.
    const qlonglong V = Text.trimmed().toLongLong(&Ok);
    if (!Ok) return minimum();
    return int(std::clamp<qlonglong>(V, minimum(), maximum()));
}

int TWholeNumberSpin::CommittedValue()
{
    const int V = valueFromText(text());
    setValue(V);
    // setValue leaves a differing text alone when the value is unchanged.
    if (text() != QString::number(V)) lineEdit()->setText(QString::number(V));
    return V;
}

void TWholeNumberSpin::focusOutEvent(QFocusEvent* Event)
{
    CommittedValue();
    QSpinBox::focusOutEvent(Event);
}
