#pragma once
#include "platform/AnsiText.h"
#include <QList>
#include <limits>

// Value in TNarrow's range: the nearest end of it when it lies beyond, so
// that a count or amount too large to show never wraps into a small one.
template <typename TNarrow, typename TWide>
TNarrow Saturated(TWide Value)
{
    constexpr TNarrow Max = std::numeric_limits<TNarrow>::max();
    constexpr TNarrow Min = std::numeric_limits<TNarrow>::min();
    if (Value > TWide(Max)) return Max;
    if (Value < TWide(Min)) return Min;
    return TNarrow(Value);
}

// The figures under the message text, worked out from the character count,
// the recipient counters and the prices (1/10000 krone).
struct TMessageFigures {
    int Parts = 1;            // (CharCount - 1) div 160 + 1, truncating
    int MessageCount = 0;     // Parts x (Domestic + Foreign), saturating at the int range
    qint64 Cost = 0;          // exact, in 1/10000 krone (saturates, never wraps)
    AnsiString CharsText;     // "N tegn"
    AnsiString MessagesText;  // "N besked" / "N beskeder"
    AnsiString PriceText;     // "kr " + "0.00"
    bool SendEnabled = false; // text and at least one recipient
};

TMessageFigures MessageFigures(int CharCount, int Domestic, int Foreign, qint64 DomesticPrice, qint64 ForeignPrice);

// The pieces of those figures, for figures worked out per recipient.
// The parts of a text of CharCount characters: (CharCount - 1) div 160 + 1.
qint64 MessageParts(qint64 CharCount);
// "N tegn"
AnsiString CharsText(int CharCount);
// "N besked" / "N beskeder"
AnsiString MessageCountText(int MessageCount);
// "kr " + "0.00"
AnsiString PriceText(qint64 Cost);

// A memo's text as the program keeps it (code page 1252, every line break
// CR LF) as lines: each typed line is one line; an empty last line after a
// final line break is not counted. No text gives no lines.
QList<AnsiString> MemoLines(const AnsiString& MemoText);
// Lines as a memo holds them once set: every line followed by CR LF.
AnsiString LinesToMemoText(const QList<AnsiString>& Lines);

// Whether a send's estimated cost (1/10000 krone) is more than the balance
// last shown (its display form, "12.50"). False while no balance is known
// or the balance is no number: then there is nothing to compare with.
bool CostExceedsBalance(qint64 Cost, const AnsiString& Balance);
// The question before such a send, with both amounts.
AnsiString CostQuestionText(qint64 Cost, const AnsiString& Balance);
