#include "platform/Failure.h"
#include "platform/Errors.h"

QString ErrorBoxText(const QString& Message)
{
    // A message that already ends in punctuation sorting at or before '.' is
    // left as it is; anything else gets its full stop.
    if (!Message.isEmpty() && Message.back() > QChar('.'))
        return Message + '.';
    return Message;
}

void ShowException(TPrompter& Prompter, const std::exception& E)
{
    QString Text;
    if (const auto* P = dynamic_cast<const EPvError*>(&E))
        Text = P->Message();
    else
        Text = QString::fromLocal8Bit(E.what());
    Prompter.Error(ApplicationTitle, ErrorBoxText(Text));
}
