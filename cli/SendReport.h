#pragma once
#include "addressbook/Recipients.h"
#include "messages/Composer.h"
#include "messages/PersonalText.h"
#include "messages/SendMany.h"
#include "messages/SendRequest.h"
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// Exit statuses, the values of sysexits.h where one fits, so that a script
// or cron tells "try again later" from "fix the command" from "do not send
// again, it may have gone".
enum TExitStatus : int {
    ExitSent = 0,         // sent, accepted for later, or only shown (--proev)
    ExitNotSent = 1,      // the service refused it, the user answered no, or a send of several texts did not all go
    ExitUsage = 64,       // EX_USAGE: the command line is wrong, or a question has no terminal to be answered on
    ExitDataError = 65,   // EX_DATAERR: a number, name, group, character, empty text, moment gone
    ExitUnavailable = 69, // EX_UNAVAILABLE: the service cannot be reached; not sent
    ExitIoError = 74,     // EX_IOERR: a data file could not be read
    ExitTempFail = 75,    // EX_TEMPFAIL: not sent, and worth trying again (the program is busy)
    ExitUnknown = 76,     // EX_PROTOCOL: nobody can tell whether it went: never worth a blind retry
    ExitNoPerm = 77,      // EX_NOPERM: the service refused the logon
    ExitConfig = 78,      // EX_CONFIG: no mobile number and password set up
};

// How a run ended.
enum class TRunOutcome {
    DryRun,       // --proev: shown, nothing sent
    Sent,         // the service accepted it
    Scheduled,    // the service accepted it for the moment asked
    Refused,      // the service said no (its code and text)
    Declined,     // the user answered no to a question
    NoTerminal,   // a question had no terminal to be asked on, and no --ja
    NoConnection, // the request never reached the service: not sent
    Busy,         // the program cannot take a send now: not sent
    Unknown,      // no answer, or a wrong one, after the request left
    Partial,      // a send of several texts whose requests did not all end alike: see TRunResult::Requests
    LogonRefused, // the service refused the stored number and password
    NotSetUp,     // no number and password stored
    BadInput,     // numbers, names, text or moment not right: nothing tried
    FileError,    // a data file could not be read
};

int ExitStatusFor(TRunOutcome Outcome);
// The outcome's name in the JSON: "sent", "scheduled", "refused" ...
QString OutcomeName(TRunOutcome Outcome);

// One request of a send: a text and the recipients who get it.
struct TPreviewText {
    AnsiString Text; // code page 1252, CR LF, as it goes
    QList<AnsiString> Entries;
};

// What the window would show before the send.
struct TSendPreview {
    AnsiString From;        // the sender number, empty when none
    TRecipients Recipients;
    int CharCount = 0;       // the longest text's (every recipient's, for a text without fields)
    int MinCharCount = 0;    // the shortest text's
    TMessageFigures Figures; // from the counters and the prices (0 while unknown); exact per recipient for fields
    // The text holds fields: each recipient gets his own.
    bool Personal = false;
    // The requests the send makes, in the order they go; one for a text
    // without fields. Empty when there is no text to show.
    QList<TPreviewText> Texts;
    // What each recipient gets, in the recipients' order (Personal only).
    QList<AnsiString> RecipientTexts;
    // Used fields some recipients lack (Personal only).
    QList<TMissingField> Missing;
    bool PricesKnown = false;
    AnsiString Balance;      // display form ("100.00"), when known
    bool BalanceKnown = false;
    bool Later = false;
    QDateTime Moment;        // local time, when Later
};

// The figures the window shows for this text, these recipients and prices.
TSendPreview MakePreview(const AnsiString& Text, const TRecipients& Recipients, const AnsiString& From,
                         qint64 DomesticPrice, qint64 ForeignPrice, bool PricesKnown);
// The same for a text that may hold fields, with what each recipient gives
// them (RecipientFields, in Recipients' order): the exact figures, the
// requests and what each recipient gets. Requests is PersonalSends' list
// for the send (its text and entries are read). A text without fields is
// MakePreview's, with its one request.
TSendPreview MakePreview(const TPersonalText& Text, const TRecipients& Recipients,
                         const QList<TRecipientFields>& Fields, const QList<TSendInput>& Requests,
                         const AnsiString& From, qint64 DomesticPrice, qint64 ForeignPrice, bool PricesKnown);

// How one request of a send of several ended.
enum class TRequestEnd {
    Accepted,   // sent, or taken for later
    Refused,    // the service said no
    NotSent,    // it never reached the service, the program was busy, or it was never started
    Unknown,    // it left, and no answer (or none to read) came: it may have gone
};

struct TRequestResult {
    TPreviewText Request;
    TRequestEnd End = TRequestEnd::Accepted;
    TRunOutcome Outcome = TRunOutcome::Sent; // as the same request alone would have ended
    AnsiString Reason;  // Danish, decoded: the service's text, or why not
};

// The reason a refused request is listed with: the service's text, decoded,
// or its code when it gave none (as the window's summary names it).
AnsiString RefusalReason(const TSendOutcome& Service);
// How each request of a send of many ended, in the order they went.
QList<TRequestResult> RequestResults(const TSendManySummary& Summary);

// The run's outcome from its requests' own: the one they share when they
// all ended alike (so that a send of several texts that all went unknown
// is Unknown, 76, as a single send's), Partial otherwise.
TRunOutcome CombinedOutcome(const QList<TRequestResult>& Requests);

// What came of it.
struct TRunResult {
    TRunOutcome Outcome = TRunOutcome::DryRun;
    TSendOutcome Service;      // Refused: the code and the error text as the answer holds it
    AnsiString Mobile;         // LogonRefused: the stored mobile number
    AnsiString LogonRefusal;   // LogonRefused: the service's text
    QStringList Errors;        // BadInput, FileError, NoTerminal: what is wrong (Danish)
    AnsiString BalanceAfter;   // display form, when known
    bool BalanceAfterKnown = false;
    // A send of several requests (a text with fields that comes out
    // different): how each ended, in the order they went. Empty for a send
    // of one request, whose outcome is the run's.
    QList<TRequestResult> Requests;
};

// The lines before the send: sender, recipients, figures, balance, moment.
QString PreviewText(const TSendPreview& Preview);
// What came of it, in one or a few lines, Danish; the balance after it when known.
QString ResultText(const TRunResult& Result, const TSendPreview& Preview);
// Everything above as one JSON object (field names in the manual page).
// Preview null: the run ended before there was anything to show.
QJsonObject ReportJson(const TSendPreview* Preview, const TRunResult& Result);
