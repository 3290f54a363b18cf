// Number reading and amount display against a reference that works on the
// digits as text: the number is cut, rounded and range-checked the way one
// does it on paper, with no machine arithmetic until the result is known to
// fit. Any difference from the program's reader is a fault in one of them.
#include "FuzzSupport.h"
#include "service/AccountRules.h"
#include <cstring>
#include <limits>
#include <optional>
#include <string>

namespace {

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// Blanks around a number are the bytes of code 32 or less.
std::string Trimmed(const QByteArray& Text)
{
    qsizetype Start = 0, End = Text.size();
    while (Start < End && static_cast<unsigned char>(Text[Start]) <= 32)
        ++Start;
    while (End > Start && static_cast<unsigned char>(Text[End - 1]) <= 32)
        --End;
    return std::string(Text.constData() + Start, size_t(End - Start));
}

// Adds one to a string of decimal digits.
std::string Incremented(std::string Digits)
{
    for (size_t I = Digits.size(); I-- > 0;) {
        if (Digits[I] != '9') {
            ++Digits[I];
            return Digits;
        }
        Digits[I] = '0';
    }
    return "1" + Digits;
}

std::string WithoutLeadingZeros(const std::string& Digits)
{
    const size_t First = Digits.find_first_not_of('0');
    return First == std::string::npos ? std::string("0") : Digits.substr(First);
}

// Compares two digit strings without leading zeros as numbers.
int CompareMagnitudes(const std::string& A, const std::string& B)
{
    if (A.size() != B.size())
        return A.size() < B.size() ? -1 : 1;
    return A.compare(B) < 0 ? -1 : (A == B ? 0 : 1);
}

// The number a text stands for, in units of 10^-Decimals, rounded half to
// even; nothing when the text is no number of the form [+-]digits[.digits]
// (at least one digit) or the units lie outside the 64-bit range.
std::optional<qint64> ReferenceUnits(const QByteArray& Text, int Decimals)
{
    if (Decimals < 0 || Decimals > 18)
        return std::nullopt;
    const std::string T = Trimmed(Text);
    size_t I = 0;
    bool Negative = false;
    if (I < T.size() && (T[I] == '+' || T[I] == '-'))
        Negative = T[I++] == '-';
    std::string Whole, Fraction;
    while (I < T.size() && IsDigit(T[I]))
        Whole += T[I++];
    if (I < T.size() && T[I] == '.') {
        ++I;
        while (I < T.size() && IsDigit(T[I]))
            Fraction += T[I++];
    }
    if (I != T.size() || (Whole.empty() && Fraction.empty()))
        return std::nullopt;

    // Kept digits and the dropped tail.
    std::string Padded = Fraction;
    if (Padded.size() < size_t(Decimals))
        Padded.append(size_t(Decimals) - Padded.size(), '0');
    const std::string Kept = Whole + Padded.substr(0, size_t(Decimals));
    const std::string Dropped = Padded.substr(size_t(Decimals));
    std::string Magnitude = WithoutLeadingZeros(Kept);
    if (!Dropped.empty()) {
        // Against one half: "5" followed by zeros only is exactly a half.
        const std::string Tail = Dropped.substr(1);
        const bool TailZero = Tail.find_first_not_of('0') == std::string::npos;
        const bool Up = Dropped[0] > '5' || (Dropped[0] == '5' && (!TailZero || (Magnitude.back() - '0') % 2 == 1));
        if (Up)
            Magnitude = Incremented(Magnitude);
    }
    const std::string Limit = Negative ? "9223372036854775808" : "9223372036854775807";
    if (CompareMagnitudes(Magnitude, Limit) > 0)
        return std::nullopt;
    unsigned long long Value = 0;
    for (const char D : Magnitude)
        Value = Value * 10 + unsigned(D - '0');
    return Negative ? qint64(0ULL - Value) : qint64(Value);
}

// Units with Decimals places as "-123.45"; no sign on zero.
QByteArray ReferenceFormat(__int128 Units, int Decimals)
{
    const bool Negative = Units < 0;
    unsigned __int128 Magnitude = Negative ? (unsigned __int128)(-Units) : (unsigned __int128)Units;
    std::string Digits;
    do {
        Digits.insert(Digits.begin(), char('0' + int(Magnitude % 10)));
        Magnitude /= 10;
    } while (Magnitude != 0);
    if (Digits.size() <= size_t(Decimals))
        Digits.insert(0, size_t(Decimals) + 1 - Digits.size(), '0');
    std::string Out = Digits.substr(0, Digits.size() - size_t(Decimals)) + "." + Digits.substr(Digits.size() - size_t(Decimals));
    return QByteArray::fromStdString((Negative ? "-" : "") + Out);
}

// An amount in 1/10000 krone shown in whole øre, halves away from zero.
QByteArray ReferenceAmount(qint64 TenThousandths)
{
    const __int128 A = TenThousandths;
    const __int128 Magnitude = A < 0 ? -A : A;
    const __int128 Cents = (Magnitude + 50) / 100;
    return ReferenceFormat(A < 0 ? -Cents : Cents, 2);
}

qint64 AmountFrom(const QByteArray& Bytes)
{
    quint64 V = 0;
    std::memcpy(&V, Bytes.constData(), qMin<size_t>(sizeof V, size_t(Bytes.size())));
    return qint64(V);
}

std::string Lit(const QByteArray& B) { return CLiteral(B); }
std::string Units(const std::optional<qint64>& U) { return U ? NumberText(*U) : std::string("none"); }

void CheckReader(const QByteArray& Text, int Decimals)
{
    qint64 Read = 12345;
    const bool Ok = ParseDecimalRounded(Text, Decimals, Read);
    const std::optional<qint64> Expected = ReferenceUnits(Text, Decimals);
    PV_EXPECT(Ok == Expected.has_value() && (!Ok || Read == *Expected), "ParseDecimalRounded agrees with the reference",
        { "Text", Lit(Text) }, { "Decimals", NumberText(Decimals) }, { "Read", Ok ? NumberText(Read) : "false" },
        { "Expected", Units(Expected) });
    // What a correct reading gives, shown and read again, is the same number.
    if (Ok) {
        const QByteArray Shown = ReferenceFormat(Read, Decimals);
        qint64 Again = 0;
        PV_EXPECT(ParseDecimalRounded(Shown, Decimals, Again) && Again == Read, "a shown number reads back",
            { "Shown", Lit(Shown) }, { "Decimals", NumberText(Decimals) }, { "Units", NumberText(Read) });
    }
}

void CheckBalanceAndPrice(const QByteArray& Text)
{
    const std::optional<qint64> Cents = ReferenceUnits(Text, 2);
    const QByteArray Balance = BalanceDisplayForm(Text);
    // A balance that is no number shows as unknown, never as an amount.
    const QByteArray ExpectedBalance = Cents ? ReferenceFormat(*Cents, 2) : QByteArray(UnknownBalanceText);
    PV_EXPECT(Balance == ExpectedBalance, "BalanceDisplayForm agrees with the reference", { "Answer", Lit(Text) },
        { "Shown", Lit(Balance) }, { "Expected", Lit(ExpectedBalance) });
    // The balance is compared in its display form between polls: reading the
    // shown text again must give the same form.
    PV_EXPECT(BalanceDisplayForm(Balance) == Balance, "a shown balance shows the same again",
        { "Shown", Lit(Balance) });

    const qint64 Price = ParsePrice(Text);
    const qint64 ExpectedPrice = ReferenceUnits(Text, 4).value_or(0);
    PV_EXPECT(Price == ExpectedPrice, "ParsePrice agrees with the reference", { "Text", Lit(Text) },
        { "Price", NumberText(Price) }, { "Expected", NumberText(ExpectedPrice) });
}

void CheckAmount(qint64 Amount)
{
    const QByteArray Shown = FormatAmount(Amount);
    const QByteArray Expected = ReferenceAmount(Amount);
    PV_EXPECT(Shown == Expected, "FormatAmount agrees with the reference", { "Amount", NumberText(Amount) },
        { "Shown", Lit(Shown) }, { "Expected", Lit(Expected) });
    qint64 Cents = 0;
    PV_EXPECT(ParseDecimalRounded(Shown, 2, Cents), "a shown amount reads as a number", { "Shown", Lit(Shown) });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TFuzzInput In(Data, Size);
    // Decimals from -2 to 19: the two ends outside the range are refused.
    const int Decimals = int(In.Byte() % 22) - 2;
    const QByteArray Text = In.Rest();
    CheckReader(Text, Decimals);
    CheckBalanceAndPrice(Text);
    CheckAmount(ParsePrice(Text));
    CheckAmount(AmountFrom(Text));
    // The ends of the 64-bit range, where a careless rounding overflows.
    const qint64 Near = AmountFrom(Text) % 128;
    CheckAmount(std::numeric_limits<qint64>::min() + (Near < 0 ? -Near : Near));
    CheckAmount(std::numeric_limits<qint64>::max() - (Near < 0 ? -Near : Near));
    return 0;
}
