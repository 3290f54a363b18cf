#include "messages/SendRequest.h"
#include "addressbook/NumberRules.h"
#include "platform/DelimitedText.h"
#include "service/AccountRules.h"
#include "service/Templates.h"
#include "service/XmlText.h"
#include <cstdio>
#include <limits>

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

namespace {

bool IsXmlBlank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

// The whole text an integer, or 0. A NUL, a second number, a decimal point or
// any other byte makes it no integer: a refusal must not be read from a text
// that only begins like one.
int ReadResultCode(const AnsiString& Text)
{
    qsizetype I = 0, End = Text.size();
    while (I < End && IsXmlBlank(Text[I]))
        ++I;
    while (End > I && IsXmlBlank(Text[End - 1]))
        --End;
    bool Negative = false;
    if (I < End && (Text[I] == '+' || Text[I] == '-'))
        Negative = Text[I++] == '-';
    if (I == End)
        return 0;
    qint64 Value = 0;
    for (; I < End; ++I) {
        if (Text[I] < '0' || Text[I] > '9')
            return 0;
        Value = Value * 10 + (Text[I] - '0');
        if (Value > qint64(std::numeric_limits<int>::max()) + 1)
            return 0;
    }
    if (Negative)
        Value = -Value;
    if (Value < std::numeric_limits<int>::min() || Value > std::numeric_limits<int>::max())
        return 0;
    return int(Value);
}

} // namespace

TSendOutcome ParseSendOutcome(const AnsiString& Result)
{
    TSendOutcome Outcome;
    Outcome.Code = ReadResultCode(GetElementText(Result, "<ResultCode>"));
    Outcome.Error = GetElementText(Result, "<ErrorString>");
    return Outcome;
}

AnsiString SendRefusalText(const TSendOutcome& Outcome)
{
    return "SMS\xB4" "en blev ikke sendt. Fejl: " + DecodeServiceText(Outcome.Error);
}

TSendFailure TransportFailure(const AnsiString& Sentinel, bool RequestLeft)
{
    if (Sentinel == "ERR2") return TSendFailure::BadAnswer;
    return RequestLeft ? TSendFailure::NoAnswer : TSendFailure::NeverLeft;
}

bool MayHaveBeenSent(TSendFailure Failure)
{
    return Failure == TSendFailure::NoAnswer || Failure == TSendFailure::BadAnswer;
}

namespace {
// Text from outside kept to one line of the log.
AnsiString OneLine(AnsiString Text)
{
    for (char& C : Text)
        if (static_cast<unsigned char>(C) < 32) C = ' ';
    return Text;
}
} // namespace

AnsiString SentOutcomeLine(TSendFailure Failure, const AnsiString& SendStamp, const AnsiString& Error)
{
    AnsiString Line = MayHaveBeenSent(Failure) ? "M\xC5SKE IKKE SENDT" : "IKKE SENDT";
    Line += " - SMS\xB4" "en af " + TrimAnsi(SendStamp) + ": ";
    switch (Failure) {
    case TSendFailure::Refused:
        Line += "Pelko afviste den. Fejl: " + OneLine(Error);
        break;
    case TSendFailure::NeverLeft:
        Line += "ingen forbindelse til Pelko, den n\xE5" "ede ikke frem (FEJL: ERR)";
        break;
    case TSendFailure::NoAnswer:
        Line += "den gik af sted, men Pelko svarede ikke (FEJL: ERR)";
        break;
    case TSendFailure::BadAnswer:
        Line += "den gik af sted, men Pelkos svar kunne ikke l\xE6ses (FEJL: ERR2)";
        break;
    }
    return Line;
}

AnsiString SendFailureNote(const AnsiString& Cause, TSendFailure Failure, bool PutBack)
{
    AnsiString Note = Cause + " - ";
    if (Failure == TSendFailure::NeverLeft) Note += "SMS\xB4" "en er ikke sendt; ";
    if (MayHaveBeenSent(Failure)) Note += "SMS\xB4" "en er m\xE5ske ikke sendt; ";
    Note += PutBack ? "teksten er lagt tilbage i \"Besked tekst\"" : "teksten ligger i \"Afsendte beskeder\"";
    return Note;
}

AnsiString LogonUnderWayText()
{
    return "Mobilnummer og adgangskode kontrolleres hos Pelko lige nu.\r\r"
           "Vent et \xF8jeblik, og tryk s\xE5 p\xE5 \"Send SMS\" igen.";
}

AnsiString NoConnectionText(const AnsiString& Sentinel, int RemainingMs)
{
    AnsiString Text = Sentinel == "ERR2" ? "Pelko svarer ikke som ventet" : "Der er ingen forbindelse til Pelko";
    Text += ", s\xE5 SMS\xB4" "en kan ikke sendes nu. ";
    if (RemainingMs < 0) {
        Text += "Programmet pr\xF8ver igen senere.";
    } else {
        // Past a minute and a half the wait is told in whole minutes,
        // rounded up: nobody needs "272 sekunder".
        const int Ms = RemainingMs > 90000 ? (RemainingMs + 59999) / 60000 * 60000 : RemainingMs;
        Text += "Programmet pr\xF8ver igen om " + WaitText(Ms) + ".";
    }
    return Text + "\r\rVil du pr\xF8ve nu?";
}

AnsiString LogonRefusedText(const AnsiString& Mobile, const AnsiString& Refusal)
{
    const AnsiString Why = TrimAnsi(OneLine(Refusal));
    return "Pelko har afvist adgangskoden til mobilnummer " + Mobile + (Why.isEmpty() ? "." : ": " + Why)
        + "\r\rRet mobilnummer eller adgangskode under ops\xE6tnings fanen.";
}
