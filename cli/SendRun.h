#pragma once
#include "cli/SendOptions.h"
#include "cli/SendReport.h"
#include <QString>

class QIODevice;
class TQuestions;

// What the command has to work with besides its options.
struct TSendConsole {
    QString DataFolder;  // where PelkoVivozav.ini, Personer.txt and StdTekster.ini are
    QIODevice& In;       // standard input (the text "-")
    QIODevice& Out;      // standard output: what would be and was sent, or the JSON
    QIODevice& Err;      // standard error: why nothing was sent
    TQuestions& Questions;
};

// One send from the command line: prepares it (PrepareSend), shows it,
// asks the window's questions, sends it (through a running window, or on
// its own) and reports what came of it. Returns the exit status.
int RunSend(const TSendOptions& Options, TSendConsole& Console);

// Writes the preview (text mode, before the send) to Out.
void WritePreview(TSendConsole& Console, const TSendOptions& Options, const TSendPreview& Preview);
// Writes the result: in text mode to Out when it went (or --proev), to Err
// otherwise; with --json the one JSON object on Out. Returns the exit status.
int WriteResult(TSendConsole& Console, const TSendOptions& Options, const TSendPreview* Preview,
                const TSendResult& Result);
