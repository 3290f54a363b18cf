#include "addressbook/NumberRules.h"

namespace {

bool IsNumberChar(char C) { return C == '+' || (C >= '0' && C <= '9'); }

} // namespace

AnsiString CleanNumber(const AnsiString& Number)
{
    AnsiString Result;
    Result.reserve(Number.size());
    for (const char C : Number)
        if (IsNumberChar(C))
            Result.append(C);
    return Result;
}

int NormalizeNumber(AnsiString& Number)
{
    Number = CleanNumber(Number);
    return int(Number.size());
}

TNumberKind NumberKind(const AnsiString& Number)
{
    // Counted in place: this runs for every ticked person on every keystroke
    // in the extra numbers, so the cleaned copy is never built.
    qsizetype Length = 0;
    char First = 0;
    char Second = 0;
    for (const char C : Number) {
        if (!IsNumberChar(C))
            continue;
        if (Length == 0)
            First = C;
        else if (Length == 1)
            Second = C;
        ++Length;
    }
    if (Length <= 5)
        return nkNone;
    if (Length == 8)
        return nkDomestic;
    if (Length == 10 && First == '4' && Second == '5')
        return nkDomestic;
    return nkForeign;
}

bool CountRecipient(const AnsiString& Number, int& Domestic, int& Foreign)
{
    switch (NumberKind(Number)) {
    case nkDomestic:
        ++Domestic;
        return true;
    case nkForeign:
        ++Foreign;
        return true;
    case nkNone:
        break;
    }
    return false;
}

QList<AnsiString> SplitItems(const AnsiString& Text, const char* Separators)
{
    QList<AnsiString> Items;
    ForEachItem(Text, Separators, [&Items](QByteArrayView Item) { Items.append(Item.toByteArray()); });
    return Items;
}

AnsiString EntryNumber(const AnsiString& Entry)
{
    const qsizetype Arrow = Entry.indexOf('>');
    return TrimAnsi(CleanNumber(Arrow >= 0 ? Entry.left(Arrow) : Entry));
}
