/*
 * Plays the window for a page: texts are kept in the order they come, a logged status in both
 * lists.
 */
#include "support/PageFixture.h"

TFakeHost::TFakeHost(TPrompter& Prompter, QWidget* Window, std::function<QDateTime()> Clock)
    : FPrompter(Prompter)
    , FWindow(Window)
    , FClock(std::move(Clock))
{
}

void TFakeHost::ShowStatus(const AnsiString& Text, int, int, bool Log)
{
    FStatuses << Text;
    if (Log) WriteLog(Text);
}

void TFakeHost::WriteLog(const AnsiString& Text) { FLogLines << Text; }
