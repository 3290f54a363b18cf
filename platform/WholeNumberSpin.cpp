#include "platform/WholeNumberSpin.h"
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

// The field's rules are the settings' own (pvcore); declared here, since
// platform/ includes nothing of settings/.
int WholeNumberFieldValue(QStringView Text, int Minimum, int Maximum);
bool WholeNumberFieldAccepts(QChar C);

QValidator::State TWholeNumberSpin::validate(QString& Text, int& /*Pos*/) const
{
    // Reached by pasted text; typed characters are sorted out by keyPressEvent.
    for (const QChar C : Text) {
        if (!WholeNumberFieldAccepts(C)) {
            QApplication::beep();
            return QValidator::Invalid;
        }
    }
    bool Ok = false;
    const int V = Text.toInt(&Ok);
    return Ok && V >= minimum() && V <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}

void TWholeNumberSpin::fixup(QString& Text) const { Text = textFromValue(valueFromText(Text)); }

int TWholeNumberSpin::valueFromText(const QString& Text) const
{
    return WholeNumberFieldValue(Text, minimum(), maximum());
}

// The locale's own digits ("٣٠" under Arabic) could not be read back, and an
// untouched save would store the minimum.
QString TWholeNumberSpin::textFromValue(int Value) const { return QString::number(Value); }

void TWholeNumberSpin::keyPressEvent(QKeyEvent* Event)
{
    // Enter is refused like any other character that is no part of a number:
    // the value is brought into range when the field is left or saved, not
    // while the user is still typing.
    bool Refused = Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter;
    if (!(Event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        for (const QChar C : Event->text())
            if (C.isPrint() && !WholeNumberFieldAccepts(C)) Refused = true;
    }
    if (!Refused) {
        QSpinBox::keyPressEvent(Event);
        return;
    }
    Event->accept();
    QApplication::beep();
    emit KeyRefused();
}

int TWholeNumberSpin::CommittedValue()
{
    const int V = valueFromText(text());
    setValue(V);
    // setValue leaves a differing text alone when the value is unchanged.
    if (text() != textFromValue(V)) lineEdit()->setText(textFromValue(V));
    return V;
}

void TWholeNumberSpin::focusOutEvent(QFocusEvent* Event)
{
    CommittedValue();
    QSpinBox::focusOutEvent(Event);
}
