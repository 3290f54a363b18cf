#include "platform/AnsiText.h"
#include <QChar>
#include <array>
#include <cstring>

namespace {

// Code page 1252 at 0x80..0x9F. The five bytes the code page leaves
// unassigned map to the C1 control of the same value, as Windows maps them.
constexpr char16_t HighControlRange[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98..9F
};

char16_t ByteToUnicode(unsigned char B)
{
    if (B >= 0x80 && B <= 0x9F)
        return HighControlRange[B - 0x80];
    return B;
}

// The byte for one UTF-16 code unit, or -1 when the code page has none.
int UnicodeToByte(char16_t C)
{
    if (C < 0x80 || (C >= 0xA0 && C <= 0xFF))
        return C;
    for (int I = 0; I < 32; ++I)
        if (HighControlRange[I] == C)
            return 0x80 + I;
    return -1;
}

// Upper case of every byte, computed once. A character whose upper form is
// not one character of the code page stays as it is, so the length of a text
// never changes ("ß" stays "ß", "µ" stays "µ").
const std::array<unsigned char, 256>& UpperTable()
{
    static const std::array<unsigned char, 256> Table = [] {
        std::array<unsigned char, 256> T {};
        for (int B = 0; B < 256; ++B) {
            T[B] = static_cast<unsigned char>(B);
            const QString Upper = QString(QChar(ByteToUnicode(static_cast<unsigned char>(B)))).toUpper();
            if (Upper.size() != 1)
                continue;
            const int U = UnicodeToByte(Upper.at(0).unicode());
            if (U >= 0)
                T[B] = static_cast<unsigned char>(U);
        }
        return T;
    }();
    return Table;
}

} // namespace

QString AnsiToQString(const AnsiString& Text)
{
    QString Result(Text.size(), Qt::Uninitialized);
    QChar* Out = Result.data();
    for (qsizetype I = 0; I < Text.size(); ++I)
        Out[I] = QChar(ByteToUnicode(static_cast<unsigned char>(Text[I])));
    return Result;
}

AnsiString QStringToAnsi(const QString& Text)
{
    AnsiString Result;
    Result.reserve(Text.size());
    for (qsizetype I = 0; I < Text.size(); ++I) {
        const char16_t C = Text.at(I).unicode();
        if (QChar::isHighSurrogate(C) && I + 1 < Text.size() && QChar::isLowSurrogate(Text.at(I + 1).unicode())) {
            // One character outside the basic plane: one '?'.
            Result.append('?');
            ++I;
            continue;
        }
        const int B = UnicodeToByte(C);
        Result.append(B >= 0 ? static_cast<char>(B) : '?');
    }
    return Result;
}

AnsiString AnsiToUtf8(const AnsiString& Text) { return AnsiToQString(Text).toUtf8(); }

AnsiString Utf8ToAnsi(const QByteArray& Utf8) { return QStringToAnsi(QString::fromUtf8(Utf8)); }

AnsiString TrimAnsi(const AnsiString& Text)
{
    qsizetype Start = 0;
    qsizetype End = Text.size();
    while (Start < End && static_cast<unsigned char>(Text[Start]) <= 32)
        ++Start;
    while (End > Start && static_cast<unsigned char>(Text[End - 1]) <= 32)
        --End;
    return Text.mid(Start, End - Start);
}

AnsiString AnsiUpperCase(const AnsiString& Text)
{
    const auto& Table = UpperTable();
    AnsiString Result(Text.size(), Qt::Uninitialized);
    for (qsizetype I = 0; I < Text.size(); ++I)
        Result[I] = static_cast<char>(Table[static_cast<unsigned char>(Text[I])]);
    return Result;
}

int AnsiCompareStr(const AnsiString& A, const AnsiString& B)
{
    const int Collated = QString::localeAwareCompare(AnsiToQString(A), AnsiToQString(B));
    if (Collated != 0)
        return Collated < 0 ? -1 : 1;
    // Texts the collation calls equal still get a fixed order, so that sorting
    // does not depend on the order the texts came in.
    const qsizetype Common = qMin(A.size(), B.size());
    const int Bytes = Common > 0 ? std::memcmp(A.constData(), B.constData(), static_cast<size_t>(Common)) : 0;
    if (Bytes != 0)
        return Bytes < 0 ? -1 : 1;
    if (A.size() != B.size())
        return A.size() < B.size() ? -1 : 1;
    return 0;
}
