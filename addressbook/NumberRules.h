#pragma once
#include "platform/AnsiText.h"
#include <QList>
#include <QSet>

// The number with every character removed that is neither '+' nor a digit.
AnsiString CleanNumber(const AnsiString& Number);
// Cleans Number in place and returns its new length.
int NormalizeNumber(AnsiString& Number);

// What a number counts as, by its cleaned form: 5 characters or less is no
// recipient; 8 is domestic; a Danish number with its country code in front
// ("45", "+45" or "0045" and then the eight) is domestic; every other
// number is foreign. The '+' counts toward the length, so "+45" followed by
// nine digits is foreign. The operator charges the domestic price for the
// international forms of a Danish number, and so does the estimate; the
// number itself goes out as typed.
enum TNumberKind : int { nkNone = 0, nkDomestic = 1, nkForeign = 2 };
TNumberKind NumberKind(const AnsiString& Number);

// What tells two recipients apart: the cleaned number, with the country
// code taken off a Danish number in any of its forms, so "12345678",
// "45 12 34 56 78", "+4512345678" and "0045 1234 5678" are one number and
// get one message. Other numbers are compared as cleaned.
AnsiString NumberIdentity(const AnsiString& Number);

// The numbers reached so far, told apart by NumberIdentity. Filled for every
// ticked person on every keystroke in the extra numbers, so a number of up
// to 17 characters (nearly all) is kept packed in an integer, with no text
// made for it.
class TReachedNumbers {
public:
    // Room for Count numbers before the set grows.
    void Reserve(qsizetype Count) { FPacked.reserve(Count); }
    // True the first time a number is added, false when it was reached before.
    bool Add(const AnsiString& Number);

private:
    QSet<quint64> FPacked;
    QSet<AnsiString> FLong;
};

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
