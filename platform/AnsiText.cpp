#include "platform/AnsiText.h"
#include <QChar>
#include <QLocale>
#include <QStringDecoder>
#include <array>
#include <cstring>
#include <unicode/ucol.h>
#include <vector>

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

using TCaseTable = std::array<unsigned char, 256>;

// The case form of every byte. A character whose other form is not one
// character of the code page stays as it is, so the length of a text never
// changes ("ß" stays "ß", "µ" stays "µ").
TCaseTable MakeCaseTable(bool Upper)
{
    TCaseTable T {};
    for (int B = 0; B < 256; ++B) {
        T[B] = static_cast<unsigned char>(B);
        const QString One(QChar(ByteToUnicode(static_cast<unsigned char>(B))));
        const QString Other = Upper ? One.toUpper() : One.toLower();
        if (Other.size() != 1)
            continue;
        const int U = UnicodeToByte(Other.at(0).unicode());
        if (U >= 0)
            T[B] = static_cast<unsigned char>(U);
    }
    return T;
}

const TCaseTable& UpperTable()
{
    static const TCaseTable Table = MakeCaseTable(true);
    return Table;
}

const TCaseTable& LowerTable()
{
    static const TCaseTable Table = MakeCaseTable(false);
    return Table;
}

AnsiString MapBytes(const AnsiString& Text, const TCaseTable& Table)
{
    AnsiString Result(Text.size(), Qt::Uninitialized);
    for (qsizetype I = 0; I < Text.size(); ++I)
        Result[I] = static_cast<char>(Table[static_cast<unsigned char>(Text[I])]);
    return Result;
}

// The collator of the default locale (case-sensitive, canonical equivalents
// equal, punctuation significant), kept per thread until the default locale
// changes. A locale without collation rules of its own (the C/POSIX locale of
// many machines and containers, or one the rules are missing for) gets the
// root collation, so captions sort alphabetically everywhere, never by
// character code; only when no rules can be loaded at all is the comparison
// the plain order of the characters.
class TCollatorCache {
public:
    TCollatorCache() = default;
    TCollatorCache(const TCollatorCache&) = delete;
    TCollatorCache& operator=(const TCollatorCache&) = delete;
    ~TCollatorCache()
    {
        if (FCollator)
            ucol_close(FCollator);
    }

    // The collator for the current default locale; null for plain order.
    UCollator* Current()
    {
        const QLocale Locale;
        if (FReady && Locale == FLocale)
            return FCollator;
        if (FCollator)
            ucol_close(FCollator);
        FCollator = nullptr;
        FLocale = Locale;
        FReady = true;
        // "" is the root collation; a name ICU has no rules for falls back
        // to it as well.
        const QByteArray Name
            = Locale.language() == QLocale::C ? QByteArray() : Locale.bcp47Name().toLatin1().replace('-', '_');
        FCollator = Open(Name);
        if (!FCollator && !Name.isEmpty())
            FCollator = Open(QByteArray());
        return FCollator;
    }

    // Scratch space for the UTF-16 form of two texts and for a key, reused
    // between calls.
    std::vector<UChar> FBufferA;
    std::vector<UChar> FBufferB;
    std::vector<uint8_t> FKeyBuffer;

    // A huge text passes now and then; its scratch space is not kept.
    void ReleaseLargeBuffers()
    {
        constexpr size_t Large = 1 << 16;
        if (FBufferA.capacity() > Large)
            std::vector<UChar>().swap(FBufferA);
        if (FBufferB.capacity() > Large)
            std::vector<UChar>().swap(FBufferB);
        if (FKeyBuffer.capacity() > 4 * Large)
            std::vector<uint8_t>().swap(FKeyBuffer);
    }

private:
    static UCollator* Open(const QByteArray& Name)
    {
        UErrorCode Status = U_ZERO_ERROR;
        UCollator* C = ucol_open(Name.constData(), &Status);
        if (C && U_SUCCESS(Status)) {
            ucol_setAttribute(C, UCOL_NORMALIZATION_MODE, UCOL_ON, &Status);
            ucol_setStrength(C, UCOL_TERTIARY);
            ucol_setAttribute(C, UCOL_NUMERIC_COLLATION, UCOL_OFF, &Status);
            ucol_setAttribute(C, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &Status);
        }
        if (C && U_FAILURE(Status)) {
            ucol_close(C);
            C = nullptr;
        }
        return C;
    }

    QLocale FLocale = QLocale::c();
    bool FReady = false;
    UCollator* FCollator = nullptr;
};

TCollatorCache& Collators()
{
    thread_local TCollatorCache Cache;
    return Cache;
}

const UChar* ToUtf16(QByteArrayView Text, std::vector<UChar>& Buffer)
{
    Buffer.resize(size_t(Text.size()) + 1);
    for (qsizetype I = 0; I < Text.size(); ++I)
        Buffer[size_t(I)] = ByteToUnicode(static_cast<unsigned char>(Text[I]));
    return Buffer.data();
}

// memcmp, then the shorter first: the tie-break of AnsiCompareStr.
int CompareBytes(QByteArrayView A, QByteArrayView B)
{
    const qsizetype Common = qMin(A.size(), B.size());
    const int Bytes = Common > 0 ? std::memcmp(A.data(), B.data(), size_t(Common)) : 0;
    if (Bytes != 0)
        return Bytes < 0 ? -1 : 1;
    if (A.size() != B.size())
        return A.size() < B.size() ? -1 : 1;
    return 0;
}

// Plain order of the characters the bytes stand for.
int CompareCharacters(QByteArrayView A, QByteArrayView B)
{
    const qsizetype Common = qMin(A.size(), B.size());
    for (qsizetype I = 0; I < Common; ++I) {
        const char16_t X = ByteToUnicode(static_cast<unsigned char>(A[I]));
        const char16_t Y = ByteToUnicode(static_cast<unsigned char>(B[I]));
        if (X != Y)
            return X < Y ? -1 : 1;
    }
    if (A.size() != B.size())
        return A.size() < B.size() ? -1 : 1;
    return 0;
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
    bool Replaced = false;
    return QStringToAnsi(Text, Replaced);
}

AnsiString QStringToAnsi(const QString& Text, bool& Replaced)
{
    AnsiString Result;
    Result.reserve(Text.size());
    for (qsizetype I = 0; I < Text.size(); ++I) {
        const char16_t C = Text.at(I).unicode();
        if (QChar::isHighSurrogate(C) && I + 1 < Text.size() && QChar::isLowSurrogate(Text.at(I + 1).unicode())) {
            // One character outside the basic plane: one '?'.
            Result.append('?');
            Replaced = true;
            ++I;
            continue;
        }
        const int B = UnicodeToByte(C);
        Result.append(B >= 0 ? static_cast<char>(B) : '?');
        if (B < 0)
            Replaced = true;
    }
    return Result;
}

AnsiString AnsiToUtf8(const AnsiString& Text) { return AnsiToQString(Text).toUtf8(); }

AnsiString Utf8ToAnsi(const QByteArray& Utf8) { return QStringToAnsi(QString::fromUtf8(Utf8)); }

bool DecodeMarkedText(const QByteArray& Bytes, AnsiString& Text, bool& Whole)
{
    if (Bytes.startsWith("\xEF\xBB\xBF")) {
        // Stateless: a sequence cut off at the end counts as an error. A
        // second mark (an editor's doing) goes the way of the first.
        QStringDecoder Decoder(QStringConverter::Utf8, QStringDecoder::Flag::Stateless);
        const QString Decoded = Decoder.decode(QByteArrayView(Bytes).sliced(3));
        bool Replaced = false;
        Text = QStringToAnsi(Decoded, Replaced);
        if (Decoder.hasError() || Replaced)
            Whole = false;
        return true;
    }
    const bool Little = Bytes.startsWith("\xFF\xFE");
    if (!Little && !Bytes.startsWith("\xFE\xFF"))
        return false;
    // UTF-16, two bytes a unit. Whatever is no character of the code page
    // (one outside it, a surrogate pair, a lone surrogate, a last odd byte)
    // becomes one '?', so nothing disappears without a trace.
    const auto* D = reinterpret_cast<const unsigned char*>(Bytes.constData());
    const qsizetype N = Bytes.size();
    const auto Unit
        = [&](qsizetype I) { return Little ? char16_t(D[I + 1] << 8 | D[I]) : char16_t(D[I] << 8 | D[I + 1]); };
    AnsiString Result;
    Result.reserve((N - 2) / 2 + 1);
    qsizetype I = 2;
    while (I + 1 < N) {
        const char16_t U = Unit(I);
        I += 2;
        int B = -1;
        if (QChar::isHighSurrogate(U) && I + 1 < N && QChar::isLowSurrogate(Unit(I)))
            I += 2;
        else if (!QChar::isSurrogate(U))
            B = UnicodeToByte(U);
        Result.append(B >= 0 ? static_cast<char>(B) : '?');
        if (B < 0)
            Whole = false;
    }
    if (I < N) {
        Result.append('?');
        Whole = false;
    }
    Text = std::move(Result);
    return true;
}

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

AnsiString AnsiUpperCase(const AnsiString& Text) { return MapBytes(Text, UpperTable()); }

int AnsiCompareStr(const AnsiString& A, const AnsiString& B) { return AnsiCollate(A, B); }

AnsiString AnsiLowerCase(const AnsiString& Text) { return MapBytes(Text, LowerTable()); }

AnsiString AnsiSortKey(const AnsiString& Text)
{
    TCollatorCache& Cache = Collators();
    UCollator* Collator = Cache.Current();
    const qsizetype N = Text.size();
    if (!Collator) {
        // Each character as two bytes, high byte first: memcmp then follows
        // the characters' order, and no two texts share a key.
        AnsiString Key(2 * N, Qt::Uninitialized);
        for (qsizetype I = 0; I < N; ++I) {
            const char16_t C = ByteToUnicode(static_cast<unsigned char>(Text[I]));
            Key[2 * I] = static_cast<char>(C >> 8);
            Key[2 * I + 1] = static_cast<char>(C & 0xFF);
        }
        return Key;
    }
    // The collator's key (it holds no zero byte but its final one, which
    // therefore ends the comparison of two different keys as strcmp would),
    // then the text itself for texts the collation calls equal. Made in
    // scratch space first, so that the key kept takes no more than it needs.
    const UChar* Source = ToUtf16(Text, Cache.FBufferA);
    std::vector<uint8_t>& Scratch = Cache.FKeyBuffer;
    if (Scratch.size() < size_t(4 * N + 64))
        Scratch.resize(size_t(4 * N + 64));
    int32_t Length = ucol_getSortKey(Collator, Source, int32_t(N), Scratch.data(), int32_t(Scratch.size()));
    if (Length > int32_t(Scratch.size())) {
        Scratch.resize(size_t(Length));
        Length = ucol_getSortKey(Collator, Source, int32_t(N), Scratch.data(), int32_t(Scratch.size()));
    }
    AnsiString Key(Length + N, Qt::Uninitialized);
    std::memcpy(Key.data(), Scratch.data(), size_t(Length));
    if (N > 0)
        std::memcpy(Key.data() + Length, Text.constData(), size_t(N));
    Cache.ReleaseLargeBuffers();
    return Key;
}

int AnsiCollate(QByteArrayView A, QByteArrayView B)
{
    TCollatorCache& Cache = Collators();
    UCollator* Collator = Cache.Current();
    // An empty text comes first without asking the collator, as in Qt.
    if (!Collator || A.isEmpty() || B.isEmpty())
        return CompareCharacters(A, B);
    const UChar* X = ToUtf16(A, Cache.FBufferA);
    const UChar* Y = ToUtf16(B, Cache.FBufferB);
    const UCollationResult R = ucol_strcoll(Collator, X, int32_t(A.size()), Y, int32_t(B.size()));
    Cache.ReleaseLargeBuffers();
    if (R != UCOL_EQUAL)
        return R == UCOL_LESS ? -1 : 1;
    return CompareBytes(A, B);
}
