#include "messages/SendRequest.h"
#include "addressbook/NumberRules.h"
#include "platform/DelimitedText.h"
#include "service/Templates.h"
#include "service/XmlText.h"
#include <cstdio>

AnsiString SendDateText(const QDate& Date, const QTime& Time)
{
    // Written digit by digit rather than through a date format, so that no
    // locale can change the digits or the separators the service expects.
    char Buffer[64];
    const int N = std::snprintf(Buffer, sizeof Buffer, "%04d-%02d-%02dT%02d:%02d:%02d", Date.year(), Date.month(),
        Date.day(), Time.hour(), Time.minute(), Time.second());
    return AnsiString(Buffer, N);
}

namespace {

constexpr char OpenString[] = "<string>";
constexpr char CloseString[] = "</string>";

// A number element is the two tags and, nearly always, no more than 14
// characters of number: enough room so the buffer grows once at most.
qsizetype SmsToSizeHint(const QList<AnsiString>& Entries)
{
    return Entries.size() * qsizetype(sizeof OpenString + sizeof CloseString + 14);
}

void AppendSmsToElements(AnsiString& Out, const QList<AnsiString>& Entries)
{
    for (const AnsiString& Entry : Entries) {
        Out += OpenString;
        Out += EntryNumber(Entry);
        Out += CloseString;
    }
}

} // namespace

AnsiString SmsToElements(const QList<AnsiString>& Entries)
{
    AnsiString Elements;
    Elements.reserve(SmsToSizeHint(Entries));
    AppendSmsToElements(Elements, Entries);
    return Elements;
}

AnsiString RecipientLogText(const QList<AnsiString>& Entries) { return DelimitedText(Entries, '-', '"'); }

AnsiString BuildSendBody(const TSendInput& Input)
{
    AnsiString Body = Input.Scheduled ? ScheduleMessageTemplate() : SendMessageTemplate();
    if (Input.Scheduled)
        SetElementText("<sendDate>", Body, SendDateText(Input.Date, Input.Time));
    // The sender number is escaped like the text: a stored number holding
    // markup must not change the request's elements. Digits are unchanged.
    SetElementText("<fromNumber>", Body, XmlEscape(Input.FromNumber));
    SetElementText("<smscontents>", Body, XmlEscape(AnsiToUtf8(Input.Text)));

    // smsTo, the one part that grows with the recipients, is written straight
    // into the finished body: one buffer, filled once, for any list length.
    // The template holds the element empty; the escaped values above cannot
    // hold its tags.
    static constexpr char OpenTo[] = "<smsTo>";
    const qsizetype Open = Body.indexOf(OpenTo);
    const qsizetype Close = Body.indexOf(ClosingTag(OpenTo));
    if (Open < 0 || Close < Open)
        return Body;
    const qsizetype Start = Open + qsizetype(sizeof OpenTo - 1);
    AnsiString Request;
    Request.reserve(Body.size() + SmsToSizeHint(Input.Entries));
    Request.append(Body.constData(), Start);
    AppendSmsToElements(Request, Input.Entries);
    Request.append(Body.constData() + Close, Body.size() - Close);
    return Request;
}

AnsiString SendResultTag(bool Scheduled) { return Scheduled ? "<ScheduleMessageResult>" : "<SendMessageResult>"; }

TSendOutcome ParseSendOutcome(const AnsiString& Result)
{
    TSendOutcome Outcome;
    // The same reading as the answer frame: a decimal integer, blanks around
    // it allowed; anything else, or no element, counts as 0.
    bool Ok = false;
    const int Code = GetElementText(Result, "<ResultCode>").toInt(&Ok);
    Outcome.Code = Ok ? Code : 0;
    Outcome.Error = GetElementText(Result, "<ErrorString>");
    return Outcome;
}
