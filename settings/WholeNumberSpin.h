#pragma once
#include <QSpinBox>

// A whole-number field that lets the user type any whole number and brings
// it into range when he leaves the field (below the minimum gives the
// minimum, above the maximum the maximum), where a plain spin box would
// refuse the keystroke or fall back to the previous value. Text that is no
// whole number reports the minimum (WholeNumberFieldValue holds the rule).
// The field shows and reads ASCII digits whatever the locale, as the
// settings file holds them. Characters that belong to no number, Enter
// included, are refused with a beep.
class TWholeNumberSpin : public QSpinBox {
    Q_OBJECT
public:
    using QSpinBox::QSpinBox;
    // Brings the typed text into range and returns the field's value. The
    // save calls it, since a keyboard shortcut saves without leaving the field.
    int CommittedValue();

signals:
    // A keystroke was refused; the beep has sounded.
    void KeyRefused();

protected:
    QValidator::State validate(QString& Text, int& Pos) const override;
    void fixup(QString& Text) const override;
    int valueFromText(const QString& Text) const override;
    QString textFromValue(int Value) const override;
    void keyPressEvent(QKeyEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;
};
