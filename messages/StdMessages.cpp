#include "messages/StdMessages.h"
#include "platform/DelimitedText.h"
#include "platform/IniFile.h"

namespace {

const AnsiString TextKey = "Tekst";

// The INI reader drops one pair of matching ' or " around a value. A stored
// text that happens to begin and end with the same mark (a quoted word as
// its only line, or lines such as 'a and b') gets one more pair, which that
// reading takes off again, so the lines come back as they were written.
AnsiString AsStoredValue(const AnsiString& Value)
{
    if (Value.size() >= 2 && (Value.front() == '\'' || Value.front() == '"') && Value.back() == Value.front())
        return Value.front() + Value + Value.back();
    return Value;
}

} // namespace

QList<AnsiString> TStdMessages::Names() const { return FIni.ReadSections(); }

QList<AnsiString> TStdMessages::Lines(const AnsiString& Name) const
{
    return ParseDelimitedText(FIni.ReadString(Name, TextKey, AnsiString()), StdTextDelimiter, StdTextQuote);
}

void TStdMessages::Save(const AnsiString& Replaced, const AnsiString& Name, const QList<AnsiString>& Lines)
{
    const AnsiString Value = AsStoredValue(DelimitedText(Lines, StdTextDelimiter, StdTextQuote));
    if (Replaced.isEmpty())
        FIni.WriteString(Name, TextKey, Value);
    else
        FIni.ReplaceSection(Replaced, Name, TextKey, Value);
}

void TStdMessages::Erase(const AnsiString& Name) { FIni.EraseSection(Name); }
