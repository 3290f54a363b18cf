#include "platform/DelimitedText.h"

namespace {

// Blanks of the delimited format: every character of code 1 to 32. Code 0 is
// not a blank: the reader takes it as an ordinary character, so an entry
// holding it stands bare and still reads back unchanged.
bool IsBlank(char C)
{
    const auto U = static_cast<unsigned char>(C);
    return U >= 1 && U <= 32;
}

bool NeedsQuotes(const AnsiString& Entry, char Delimiter, char Quote)
{
    for (const char C : Entry)
        if (IsBlank(C) || C == Quote || C == Delimiter)
            return true;
    return false;
}

} // namespace

AnsiString DelimitedText(const QList<AnsiString>& Lines, char Delimiter, char Quote)
{
    if (Lines.size() == 1 && Lines.first().isEmpty())
        return AnsiString(2, Quote);
    AnsiString Result;
    for (qsizetype I = 0; I < Lines.size(); ++I) {
        if (I > 0)
            Result.append(Delimiter);
        const AnsiString& Entry = Lines[I];
        if (!NeedsQuotes(Entry, Delimiter, Quote)) {
            Result.append(Entry);
            continue;
        }
        Result.append(Quote);
        for (const char C : Entry) {
            if (C == Quote)
                Result.append(Quote);
            Result.append(C);
        }
        Result.append(Quote);
    }
    return Result;
}

QList<AnsiString> ParseDelimitedText(const AnsiString& Text, char Delimiter, char Quote)
{
    QList<AnsiString> Lines;
    const qsizetype Size = Text.size();
    qsizetype P = 0;
    auto SkipBlanks = [&] {
        while (P < Size && IsBlank(Text[P]))
            ++P;
    };

    SkipBlanks();
    while (P < Size) {
        AnsiString Item;
        if (Text[P] == Quote) {
            // Quoted: up to the next quote character not followed by a second
            // one. Without a closing quote character (a hand-edited value, or
            // one cut at the read limit) the rest of the text is the item.
            ++P;
            while (P < Size) {
                if (Text[P] == Quote) {
                    if (P + 1 < Size && Text[P + 1] == Quote) {
                        Item.append(Quote);
                        P += 2;
                        continue;
                    }
                    ++P;
                    break;
                }
                Item.append(Text[P]);
                ++P;
            }
        } else {
            const qsizetype Start = P;
            while (P < Size && !IsBlank(Text[P]) && Text[P] != Delimiter)
                ++P;
            Item = Text.mid(Start, P - Start);
        }
        Lines.append(Item);
        SkipBlanks();
        if (P < Size && Text[P] == Delimiter) {
            if (P + 1 == Size)
                Lines.append(AnsiString());
            ++P;
            SkipBlanks();
        }
    }
    return Lines;
}
