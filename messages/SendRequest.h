#pragma once
#include "platform/AnsiText.h"
#include <QDate>
#include <QList>
#include <QTime>

// The wire form of a scheduled send time: "yyyy-mm-ddThh:nn:ss" from the
// date of one picker and the time of day (whole seconds) of the other.
AnsiString SendDateText(const QDate& Date, const QTime& Time);

// One "<string>" element per recipient entry, in list order, nothing
// between them; each holds EntryNumber of the entry.
AnsiString SmsToElements(const QList<AnsiString>& Entries);

// The recipient list as the activity log shows it: entries joined by "-",
// an entry holding a character of code 1 to 32, '"' or '-' enclosed in '"'
// with inner '"' doubled.
AnsiString RecipientLogText(const QList<AnsiString>& Entries);

// What one send puts into its request besides the credentials.
struct TSendInput {
    bool Scheduled = false;
    QDate Date;               // SenereDate's date
    QTime Time;               // SenereTime's time of day
    AnsiString FromNumber;    // the chosen sender number
    AnsiString Text;          // the message, code page 1252, CR LF line breaks
    QList<AnsiString> Entries; // the recipient list
};

// The SendMessage or ScheduleMessage body with cellphone and password still
// empty (the window fills them): sendDate, fromNumber (escaped), the text as
// UTF-8 through XmlEscape, and smsTo.
AnsiString BuildSendBody(const TSendInput& Input);
// "<SendMessageResult>" or "<ScheduleMessageResult>".
AnsiString SendResultTag(bool Scheduled);

// The service's verdict on a send: the integer of ResultCode and ErrorString
// exactly as the answer holds it. ResultCode counts only when its whole text
// is an integer of the 32-bit range: an optional sign and decimal digits,
// with nothing around them but the blanks, tabs and line breaks an XML
// reader ignores there. Anything else, or no element, is 0.
struct TSendOutcome {
    int Code = 0;
    AnsiString Error;
    bool Accepted() const { return Code == 0; }
};
TSendOutcome ParseSendOutcome(const AnsiString& Result);
// What the box of a refused send says: "SMS´en blev ikke sendt. Fejl: "
// and the error string decoded for reading (DecodeServiceText).
AnsiString SendRefusalText(const TSendOutcome& Outcome);

// How a send or schedule failed. Refused and NeverLeft were not sent: the
// service said no, or the request never reached it (no connection). After
// NoAnswer ("ERR" once the request had gone) and BadAnswer ("ERR2") nobody
// can tell: the service may have sent the message.
enum class TSendFailure { Refused, NeverLeft, NoAnswer, BadAnswer };
// The failure behind a sentinel, and whether the request had left.
TSendFailure TransportFailure(const AnsiString& Sentinel, bool RequestLeft);
bool MayHaveBeenSent(TSendFailure Failure);

// The line "SendteSMS.txt" gets below a send's record when the send was not
// sent or may not have been: "IKKE SENDT" or "MÅSKE IKKE SENDT", the send it
// concerns (SendStamp, its record's time stamp) and why (Error: the
// service's text, decoded, of a refusal). One line whatever the service
// wrote: its line breaks and other control characters become blanks.
AnsiString SentOutcomeLine(TSendFailure Failure, const AnsiString& SendStamp, const AnsiString& Error = {});

// The status line after a send or schedule failed: Cause (what the line
// said of the failure), whether the message was not sent or may have gone
// all the same, and where the text is now: put back into "Besked tekst",
// or, where the user had typed anew, only in "Afsendte beskeder", where
// every send is recorded.
AnsiString SendFailureNote(const AnsiString& Cause, TSendFailure Failure, bool PutBack);

// The boxes of a send pressed while the account is not logged on, for each
// reason but the one of no number and password stored.
// A logon is under way.
AnsiString LogonUnderWayText();
// The last logon got no answer ("ERR") or a wrong one ("ERR2"); the next
// try comes in RemainingMs (-1: unknown). Asks whether to try now.
AnsiString NoConnectionText(const AnsiString& Sentinel, int RemainingMs);
// The service refused Mobile's password, saying Refusal (decoded).
AnsiString LogonRefusedText(const AnsiString& Mobile, const AnsiString& Refusal);
