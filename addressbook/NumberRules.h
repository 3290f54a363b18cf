#pragma once
#include "platform/AnsiText.h"
#include <QList>

// The number with every character removed that is neither '+' nor a digit.
AnsiString CleanNumber(const AnsiString& Number);
// Cleans Number in place and returns its new length.
int NormalizeNumber(AnsiString& Number);

// What a number counts as, by the length of its cleaned form: 5 or less is
// no recipient; 8 is domestic; 10 is domestic when it begins with "45",
// foreign otherwise; every other length is foreign. The '+' counts.
enum TNumberKind : int { nkNone = 0, nkDomestic = 1, nkForeign = 2 };
TNumberKind NumberKind(const AnsiString& Number);

// Adds one to Domestic or Foreign for a valid recipient; false (and no
// count) for a number that is none.
bool CountRecipient(const AnsiString& Number, int& Domestic, int& Foreign);

// Cuts a text into items: an item ends at one of Separators, at CR or LF, or
// at the end; CR and LF are skipped at the start of an item, blanks are
// kept; a '"' or '\'' opens a quoted stretch to the same character again (or
// the end) in which separators, CR and LF do not end the item, the quotes
// staying in it; empty items are dropped. The extra numbers use ",;", the
// CSV import ";".
QList<AnsiString> SplitItems(const AnsiString& Text, const char* Separators);

// The same cut, handing each item to Visit(QByteArrayView Item) as a view
// into Text, for callers that keep only some of the items.
template <class F> void ForEachItem(QByteArrayView Text, const char* Separators, F&& Visit)
{
    const auto IsSeparator = [Separators](char C) {
        for (const char* S = Separators; *S; ++S)
            if (*S == C)
                return true;
        return false;
    };
    const char* D = Text.data();
    const qsizetype N = Text.size();
    qsizetype I = 0;
    while (I < N) {
        while (I < N && (D[I] == '\r' || D[I] == '\n'))
            ++I;
        if (I >= N)
            break;
        const qsizetype Start = I;
        while (I < N) {
            const char C = D[I];
            if (C == '"' || C == '\'') {
                // A quoted stretch runs to the same quote again, or to the end.
                ++I;
                while (I < N && D[I] != C)
                    ++I;
                if (I < N)
                    ++I;
                continue;
            }
            if (C == '\r' || C == '\n' || IsSeparator(C))
                break;
            ++I;
        }
        if (I > Start)
            Visit(QByteArrayView(D + Start, I - Start));
        // A separator belongs to no item; a line break is skipped as the
        // next item starts.
        if (I < N && IsSeparator(D[I]))
            ++I;
    }
}

// The number a recipient entry stands for, as it is sent: the text before
// the first '>' (the whole entry without one), cleaned and trimmed.
AnsiString EntryNumber(const AnsiString& Entry);
