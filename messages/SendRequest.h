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

// The status line after a send or schedule failed: Cause (what the line
// said of the failure), whether no answer came at all (Transport: the
// message may have gone all the same), and where the text is now: put back
// into "Besked tekst", or, where the user had typed anew, only in
// "Afsendte beskeder", where every send is recorded.
AnsiString SendFailureNote(const AnsiString& Cause, bool Transport, bool PutBack);
