#pragma once
#include "platform/Prompter.h"
#include <QString>
#include <exception>

// The application title: task bar text and caption of every error box.
inline constexpr const char* ApplicationTitle = "Pelko Vivozav";

// The error box text: a full stop is appended when the last character sorts
// after the full stop.
QString ErrorBoxText(const QString& Message);
// Shows an error that escaped a handler.
void ShowException(TPrompter& Prompter, const std::exception& E);

// Runs one handler: an error escaping it is shown in the error box and the
// rest of the handler is skipped. Returns false when an error was shown.
template <class F>
bool RunHandler(TPrompter& Prompter, F&& Handler)
{
    try {
        Handler();
        return true;
    } catch (const std::exception& E) {
        ShowException(Prompter, E);
    } catch (...) {
        ShowException(Prompter, std::runtime_error("Unknown error"));
    }
    return false;
}
