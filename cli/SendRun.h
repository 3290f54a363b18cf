#pragma once
#include "cli/SendOptions.h"
#include "cli/SendReport.h"
#include "logs/Logs.h"
#include "service/SoapTransport.h"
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
    // Where the service is: the build's own, or a test's stand-in.
    TEndpoint Endpoint = ServiceEndpoint();
    TClock Clock = SystemClock();
    // How long the command waits while another command holds the folder
    // before it gives up (exit 75).
    int FolderWaitMs = 60000;
    // The program's own run: it chooses how many connections its HTTP
    // client keeps to the host (SetHostConnections) once it knows the send.
    bool ChoosesConnections = false;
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
                const TRunResult& Result);
