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

AnsiString TStdMessages::MessageText(const AnsiString& Name) const { return Lines(Name).join("\r\n"); }

void TStdMessages::Save(const AnsiString& Replaced, const AnsiString& Name, const QList<AnsiString>& Lines)
{
    const AnsiString Text = DelimitedText(Lines, StdTextDelimiter, StdTextQuote);
    // The reader gives back at most MaxValueLength characters and a value
    // ends at a line break or NUL: a text that would come back cut is not
    // stored, and the user is told, so that he can shorten it.
    if (Text.size() > TIniFile::MaxValueLength)
        throw EStdTextNotStorable(
            QString::fromUtf8("Teksten er for lang til at blive gemt som standard besked. Gør den mindst %1 tegn kortere.")
                .arg(Text.size() - TIniFile::MaxValueLength));
    if (Text.contains('\r') || Text.contains('\n') || Text.contains('\0'))
        throw EStdTextNotStorable(
            QString::fromUtf8("Teksten indeholder et tegn, som ikke kan gemmes i en standard besked."));
    const AnsiString Value = AsStoredValue(Text);
    if (Replaced.isEmpty())
        FIni.WriteString(Name, TextKey, Value);
    else
        FIni.ReplaceSection(Replaced, Name, TextKey, Value);
}

void TStdMessages::Erase(const AnsiString& Name) { FIni.EraseSection(Name); }
