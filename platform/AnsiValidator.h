#pragma once
#include <QValidator>

// Replaces, as they are typed or pasted, the characters that code page 1252
// cannot hold by '?', so that what the user sees is what is stored and sent.
class TAnsiValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& Input, int& Pos) const override;
};
