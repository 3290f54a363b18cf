#include "platform/Failure.h"
#include "platform/Errors.h"
#include "platform/QuitOnSignal.h"
#include <cstdio>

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
    // Ending on a signal, nobody is there to close a box, and it would keep
    // the process from ending: the error goes where the session keeps the
    // program's output.
    if (EndingOnSignal()) {
        std::fprintf(stderr, "%s: %s\n", ApplicationTitle, ErrorBoxText(Text).toLocal8Bit().constData());
        std::fflush(stderr);
        return;
    }
    Prompter.Error(ApplicationTitle, ErrorBoxText(Text));
}
