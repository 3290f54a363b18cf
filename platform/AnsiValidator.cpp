#include "platform/AnsiValidator.h"
#include "platform/AnsiText.h"

QValidator::State TAnsiValidator::validate(QString& Input, int& Pos) const
{
    const QString Mapped = AnsiToQString(QStringToAnsi(Input));
    if (Mapped != Input) {
        // A character outside the basic plane becomes one '?': keep the cursor in step.
        Pos = std::min<int>(Pos - int(Input.size() - Mapped.size()), int(Mapped.size()));
        Input = Mapped;
    }
    return Acceptable;
}
