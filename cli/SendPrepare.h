#pragma once
#include "cli/SendOptions.h"
#include "cli/SendReport.h"
#include "messages/PersonalText.h"
#include <functional>

struct TDataFiles;

// Everything a send needs that takes no network: the text (argument,
// standard input or standard message), the recipients resolved against the
// address book, the sender number; or why it cannot be sent, with nothing
// tried.
struct TPreparedSend {
    bool Ok = false;
    TRunOutcome Failure = TRunOutcome::BadInput; // BadInput or FileError, when not Ok
    QStringList Errors;                          // Danish, every fault found
    AnsiString Text;                             // code page 1252, CR LF
    TRecipients Recipients;
    // What each recipient gives the fields, copied while the address book
    // is at hand (Recipients.Persons points into it, and it is gone after).
    QList<TRecipientFields> Fields;
    AnsiString From;                             // --fra, trimmed; empty when not given
};

// ReadInput gives standard input's bytes, called only for the text "-".
// The address book is read only when a name or a group is given: a command
// with numbers alone does not depend on the file. The standard messages are
// read only for --standard. A text holding an unknown field ("{fornavnn}")
// is bad input, named, whatever the recipients.
TPreparedSend PrepareSend(const TSendOptions& Options, const TDataFiles& Files,
                          const std::function<QByteArray()>& ReadInput);
