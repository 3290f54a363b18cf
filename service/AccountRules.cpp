#include "service/AccountRules.h"
#include <algorithm>
#include <limits>

namespace {

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

} // namespace

bool ParseDecimalRounded(const AnsiString& Text, int Decimals, qint64& Units)
{
    // One exact reader for every number the service sends: an optional sign,
    // digits, and "." followed by digits, nothing else. No thousands
    // separators, no exponent, no locale and no floating point, so that a
    // tie such as 0.125 rounds as written and "0,290" is no number rather
    // than a price a thousand times too high.
    if (Decimals < 0 || Decimals > 18)
        return false;
    const AnsiString T = TrimAnsi(Text);
    const qsizetype Size = T.size();
    qsizetype I = 0;
    bool Negative = false;
    if (I < Size && (T[I] == '+' || T[I] == '-'))
        Negative = T[I++] == '-';
    const qsizetype IntStart = I;
    while (I < Size && IsDigit(T[I]))
        ++I;
    const qsizetype IntEnd = I;
    qsizetype FracStart = I, FracEnd = I;
    if (I < Size && T[I] == '.') {
        FracStart = ++I;
        while (I < Size && IsDigit(T[I]))
            ++I;
        FracEnd = I;
    }
    if (I != Size || (IntEnd == IntStart && FracEnd == FracStart))
        return false;

    // The magnitude in units of 10^-Decimals, checked against the 64-bit
    // range at every step: a text too large to hold is no number, and
    // whatever is read can be shown and read back alike.
    constexpr quint64 Limit = quint64(std::numeric_limits<qint64>::max()) + 1; // |INT64_MIN|
    const quint64 MaxMagnitude = Negative ? Limit : Limit - 1;
    quint64 Value = 0;
    auto Push = [&](int Digit) {
        if (Value > (MaxMagnitude - Digit) / 10)
            return false;
        Value = Value * 10 + Digit;
        return true;
    };
    for (qsizetype D = IntStart; D < IntEnd; ++D)
        if (!Push(T[D] - '0'))
            return false;
    for (int D = 0; D < Decimals; ++D)
        if (!Push(FracStart + D < FracEnd ? T[FracStart + D] - '0' : 0))
            return false;
    // Digits beyond the kept ones round half to even.
    if (FracEnd - FracStart > Decimals) {
        const qsizetype Next = FracStart + Decimals;
        const int First = T[Next] - '0';
        bool RestNonZero = false;
        for (qsizetype D = Next + 1; D < FracEnd && !RestNonZero; ++D)
            RestNonZero = T[D] != '0';
        if (First > 5 || (First == 5 && (RestNonZero || (Value % 2) != 0))) {
            if (Value == MaxMagnitude)
                return false;
            ++Value;
        }
    }
    Units = Negative ? qint64(quint64(0) - Value) : qint64(Value);
    return true;
}

namespace {
AnsiString FormatUnits(qint64 Units, int Decimals)
{
    const bool Negative = Units < 0;
    const quint64 Abs = Negative ? quint64(0) - quint64(Units) : quint64(Units);
    quint64 Div = 1;
    for (int D = 0; D < Decimals; ++D) Div *= 10;
    AnsiString Frac = AnsiString::number(Abs % Div).rightJustified(Decimals, '0');
    AnsiString R = AnsiString::number(Abs / Div) + '.' + Frac;
    return Negative ? "-" + R : R;
}
}

AnsiString BalanceDisplayForm(const AnsiString& Answer)
{
    qint64 Cents = 0;
    if (!ParseDecimalRounded(Answer, 2, Cents)) return UnknownBalanceText;
    return FormatUnits(Cents, 2);
}

qint64 ParsePrice(const AnsiString& Text)
{
    qint64 Units = 0;
    return ParseDecimalRounded(Text, 4, Units) ? Units : 0;
}

AnsiString FormatAmount(qint64 TenThousandths)
{
    // On the magnitude as an unsigned number, so that every 64-bit amount,
    // INT64_MIN included, rounds (half away from zero) without overflow.
    const bool Negative = TenThousandths < 0;
    const quint64 Abs = Negative ? quint64(0) - quint64(TenThousandths) : quint64(TenThousandths);
    const quint64 Cents = Abs / 100 + (Abs % 100 >= 50 ? 1 : 0);
    AnsiString R = AnsiString::number(Cents / 100) + '.' + AnsiString::number(Cents % 100).rightJustified(2, '0');
    return Negative && Cents != 0 ? "-" + R : R;
}

int NormalBalanceIntervalMs(int Minutes)
{
    const qint64 Ms = qint64(Minutes) * 60000;
    if (Ms <= 0 || Ms > std::numeric_limits<int>::max()) return 0;
    return int(Ms);
}

void StartBalanceTimer(TSwitchTimer& Timer, int NormalIntervalMs)
{
    Timer.SetEnabled(false);
    Timer.SetInterval(NormalIntervalMs);
    Timer.SetEnabled(true);
}

void ArmQuickPoll(TSwitchTimer& Timer, int& QuickPollsLeft)
{
    Timer.SetEnabled(false);
    Timer.SetInterval(QuickPollIntervalMs);
    QuickPollsLeft = QuickPollCount;
    Timer.SetEnabled(true);
}

void OnBalanceAnswer(TSwitchTimer& Timer, int& QuickPollsLeft, const AnsiString& DisplayForm,
                     const AnsiString& ShownBalance, int NormalIntervalMs)
{
    if (QuickPollsLeft > 1 && DisplayForm == ShownBalance) {
        --QuickPollsLeft;
        Timer.SetEnabled(true); // a running timer keeps its count
        return;
    }
    QuickPollsLeft = 0;
    StartBalanceTimer(Timer, NormalIntervalMs);
}

int NextLogonRetryMs(int PreviousMs, int CapMs)
{
    const int Cap = std::max(CapMs, FirstLogonRetryMs);
    if (PreviousMs <= 0) return FirstLogonRetryMs;
    return int(std::min<qint64>(qint64(PreviousMs) * 2, Cap));
}

AnsiString WaitText(int Ms)
{
    const int Seconds = (std::max(Ms, 0) + 999) / 1000;
    if (Seconds >= 60 && Seconds % 60 == 0) {
        const int Minutes = Seconds / 60;
        return AnsiString::number(Minutes) + (Minutes == 1 ? " minut" : " minutter");
    }
    return AnsiString::number(Seconds) + (Seconds == 1 ? " sekund" : " sekunder");
}

AnsiString LogonRetryStatus(const AnsiString& Sentinel, int WaitMs)
{
    // "ERR": no answer at all; "ERR2": an answer that was not the service's.
    const AnsiString What = Sentinel == "ERR2" ? "Uventet svar fra Pelko" : "Ingen forbindelse til Pelko";
    return What + QStringToAnsi(QString::fromUtf8(" - prøver igen om ")) + WaitText(WaitMs);
}

bool LowBalanceNoticeDue(const AnsiString& Answer, int ThresholdKroner, bool& Warned)
{
    if (ThresholdKroner <= 0) {
        Warned = false;
        return false;
    }
    // Compared as the balance is shown: rounded to whole øre.
    qint64 Ore = 0;
    if (!ParseDecimalRounded(Answer, 2, Ore)) return false;
    if (Ore >= qint64(ThresholdKroner) * 100) {
        Warned = false;
        return false;
    }
    if (Warned) return false;
    Warned = true;
    return true;
}
