// Delimited text, for both pairs the program uses (',' with the currency
// sign for stored messages, '-' with '"' for recipient lists): what is
// written reads back as the same list, the writer agrees with a plain
// reading of its rule, and whatever a text reads as is written in a form
// that is read and written again unchanged.
#include "FuzzSupport.h"
#include "platform/DelimitedText.h"
#include <string>

namespace {

std::string Lit(const QByteArray& B) { return CLiteral(B); }

// An entry stands bare unless it holds a character of code 1 to 32, the
// quote or the delimiter; then it is quoted with inner quotes doubled. A
// list of one empty entry is two quotes, so that it differs from no list.
QByteArray ReferenceWrite(const QList<QByteArray>& Lines, char Delimiter, char Quote)
{
    if (Lines.size() == 1 && Lines[0].isEmpty())
        return QByteArray(2, Quote);
    QByteArray Out;
    for (qsizetype I = 0; I < Lines.size(); ++I) {
        if (I > 0)
            Out += Delimiter;
        bool Quoted = false;
        for (const char C : Lines[I]) {
            const auto U = static_cast<unsigned char>(C);
            if ((U >= 1 && U <= 32) || C == Quote || C == Delimiter)
                Quoted = true;
        }
        if (!Quoted) {
            Out += Lines[I];
            continue;
        }
        QByteArray Inner = Lines[I];
        Inner.replace(QByteArray(1, Quote), QByteArray(2, Quote));
        Out += Quote + Inner + Quote;
    }
    return Out;
}

void CheckPair(const QList<QByteArray>& Lines, const QByteArray& Text, char Delimiter, char Quote)
{
    const std::string Pair = std::string(1, Delimiter) + " " + CLiteral(QByteArray(1, Quote));

    const QByteArray Written = DelimitedText(Lines, Delimiter, Quote);
    const QByteArray Expected = ReferenceWrite(Lines, Delimiter, Quote);
    PV_EXPECT(Written == Expected, "the writer agrees with the reference", { "Pair", Pair },
        { "Lines", ListLiteral(Lines) }, { "Written", Lit(Written) }, { "Expected", Lit(Expected) });
    const QList<QByteArray> Back = ParseDelimitedText(Written, Delimiter, Quote);
    PV_EXPECT(Back == Lines, "read(write(list)) == list", { "Pair", Pair }, { "Lines", ListLiteral(Lines) },
        { "Written", Lit(Written) }, { "Read", ListLiteral(Back) });

    // Any text, hand-edited or cut off, reads as some list; from then on it
    // is stable.
    const QList<QByteArray> Read = ParseDelimitedText(Text, Delimiter, Quote);
    const QByteArray Normal = DelimitedText(Read, Delimiter, Quote);
    const QList<QByteArray> Again = ParseDelimitedText(Normal, Delimiter, Quote);
    PV_EXPECT(Again == Read, "read(write(read(text))) == read(text)", { "Pair", Pair }, { "Text", Lit(Text) },
        { "Read", ListLiteral(Read) }, { "Written", Lit(Normal) }, { "Read again", ListLiteral(Again) });
    PV_EXPECT(DelimitedText(Again, Delimiter, Quote) == Normal, "write(read(text)) is stable", { "Pair", Pair },
        { "Text", Lit(Text) }, { "Written", Lit(Normal) });
    // Every item is made of the text's own bytes: at most as many items as
    // the text has bytes, plus one for a trailing delimiter.
    PV_EXPECT(Read.size() <= Text.size() + 1, "no more items than bytes", { "Pair", Pair }, { "Text", Lit(Text) },
        { "Read", ListLiteral(Read) });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TFuzzInput In(Data, Size);
    const QByteArray Whole(reinterpret_cast<const char*>(Data), qsizetype(Size));
    // The fields are the list; the whole input is also taken as a text.
    QList<QByteArray> Lines;
    while (!In.AtEnd() && Lines.size() < 64)
        Lines.append(In.Field(256));
    // An input that ends in a field separator has one more, empty, entry:
    // how lists with an empty last entry get made.
    if (Size >= 2 && Data[Size - 2] == '\\' && Data[Size - 1] != '\\')
        Lines.append(QByteArray());
    CheckPair(Lines, Whole, ',', '\xA4');
    CheckPair(Lines, Whole, '-', '"');
    return 0;
}
