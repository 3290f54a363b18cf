#include "messages/Composer.h"
#include "service/AccountRules.h"
#include <limits>

namespace {

constexpr int PartLength = 160; // every part holds 160 characters, whatever they are

} // namespace

qint64 MessageParts(qint64 CharCount)
{
    // C++ division truncates toward zero, so an empty text is one part.
    return (CharCount - 1) / PartLength + 1;
}

AnsiString CharsText(int CharCount) { return AnsiString::number(CharCount) + " tegn"; }

AnsiString MessageCountText(int MessageCount)
{
    AnsiString Text = AnsiString::number(MessageCount) + " besked";
    if (MessageCount != 1)
        Text += "er";
    return Text;
}

AnsiString PriceText(qint64 Cost) { return "kr " + FormatAmount(Cost); }

TMessageFigures MessageFigures(int CharCount, int Domestic, int Foreign, qint64 DomesticPrice, qint64 ForeignPrice)
{
    TMessageFigures F;
    // Worked in wider integers so that no counter, however large, wraps.
    const qint64 Parts = MessageParts(CharCount);
    const qint64 Recipients = qint64(Domestic) + qint64(Foreign);
    F.Parts = Saturated<int>(Parts);
    F.MessageCount = Saturated<int>(Parts * Recipients);

    // The exact product of counts, prices and parts can pass 64 bits only
    // with absurd prices; it then shows the largest amount, never a wrapped one.
    const __int128 Cost = (__int128(Domestic) * DomesticPrice + __int128(Foreign) * ForeignPrice) * Parts;
    F.Cost = Saturated<qint64>(Cost);

    F.CharsText = CharsText(CharCount);
    F.MessagesText = MessageCountText(F.MessageCount);
    F.PriceText = PriceText(F.Cost);
    F.SendEnabled = CharCount > 0 && Recipients > 0;
    return F;
}

QList<AnsiString> MemoLines(const AnsiString& MemoText)
{
    QList<AnsiString> Lines;
    if (MemoText.isEmpty())
        return Lines;
    qsizetype Start = 0;
    for (;;) {
        const qsizetype Break = MemoText.indexOf("\r\n", Start);
        if (Break < 0) {
            // The text after the last line break; nothing when it ended in one.
            if (Start < MemoText.size())
                Lines.append(MemoText.mid(Start));
            return Lines;
        }
        Lines.append(MemoText.mid(Start, Break - Start));
        Start = Break + 2;
    }
}

AnsiString LinesToMemoText(const QList<AnsiString>& Lines)
{
    qsizetype Size = 0;
    for (const AnsiString& Line : Lines)
        Size += Line.size() + 2;
    AnsiString Text;
    Text.reserve(Size);
    for (const AnsiString& Line : Lines) {
        Text += Line;
        Text += "\r\n";
    }
    return Text;
}

bool CostExceedsBalance(qint64 Cost, const AnsiString& Balance)
{
    qint64 Available = 0;
    if (Balance.isEmpty() || !ParseDecimalRounded(Balance, 4, Available)) return false;
    return Cost > Available;
}

AnsiString CostQuestionText(qint64 Cost, const AnsiString& Balance)
{
    return "SMS\xB4" "en koster ansl\xE5" "et kr. " + FormatAmount(Cost) + ", men saldoen er kun kr. " + Balance
        + ".\r\rVil du sende den alligevel?";
}
