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

namespace {

// The longest cleaned number that can still be domestic: "0045" and eight.
constexpr qsizetype LongestDanish = 12;

bool AllDigits(QByteArrayView Text)
{
    for (const char C : Text)
        if (C < '0' || C > '9')
            return false;
    return true;
}

// How many characters of country code stand before the eight of a Danish
// number in international form, for a cleaned number of Length characters
// whose first characters (up to LongestDanish) are Head; 0 when it is no
// such number. The plain "45" form takes any eight characters, as it always
// has; the "+45" and "0045" forms need eight digits after them.
qsizetype DanishPrefixLength(QByteArrayView Head, qsizetype Length)
{
    if (Length == 10 && Head.startsWith("45"))
        return 2;
    if (Length == 11 && Head.startsWith("+45") && AllDigits(Head.sliced(3)))
        return 3;
    if (Length == 12 && Head.startsWith("0045") && AllDigits(Head.sliced(4)))
        return 4;
    return 0;
}

} // namespace

TNumberKind NumberKind(const AnsiString& Number)
{
    // Counted in place: this runs for every ticked person on every keystroke
    // in the extra numbers, so the cleaned copy is never built. Only the
    // first characters are kept: a longer number cannot be domestic.
    qsizetype Length = 0;
    char Head[LongestDanish];
    for (const char C : Number) {
        if (!IsNumberChar(C))
            continue;
        if (Length < LongestDanish)
            Head[Length] = C;
        ++Length;
    }
    if (Length <= 5)
        return nkNone;
    if (Length == 8)
        return nkDomestic;
    if (Length <= LongestDanish && DanishPrefixLength(QByteArrayView(Head, Length), Length) > 0)
        return nkDomestic;
    return nkForeign;
}

AnsiString NumberIdentity(const AnsiString& Number)
{
    AnsiString Cleaned = CleanNumber(Number);
    if (const qsizetype Prefix = DanishPrefixLength(Cleaned, Cleaned.size()))
        Cleaned.remove(0, Prefix);
    return Cleaned;
}

bool TReachedNumbers::Add(const AnsiString& Number)
{
    // Each character of the identity is a digit of a base-12 numeral with
    // the digits 1 to 11 ('0'..'9' and '+'), no zero: every text of up to 17
    // characters gets a value of its own below 2^64.
    constexpr qsizetype MaxPacked = 17;
    char Cleaned[MaxPacked];
    qsizetype Length = 0;
    for (const char C : Number) {
        if (!IsNumberChar(C))
            continue;
        if (Length == MaxPacked) {
            const qsizetype Before = FLong.size();
            FLong.insert(NumberIdentity(Number));
            return FLong.size() != Before;
        }
        Cleaned[Length++] = C;
    }
    quint64 Packed = 0;
    for (qsizetype I = DanishPrefixLength(QByteArrayView(Cleaned, Length), Length); I < Length; ++I)
        Packed = Packed * 12 + (Cleaned[I] == '+' ? 11 : quint64(Cleaned[I] - '0') + 1);
    const qsizetype Before = FPacked.size();
    FPacked.insert(Packed);
    return FPacked.size() != Before;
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
