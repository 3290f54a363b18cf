#include "service/AccountRules.h"
#include <QLocale>
#include <cmath>
#include <limits>

bool ParseDecimalRounded(const AnsiString& Text, int Decimals, qint64& Units)
{
    // Exact decimal arithmetic for the plain forms the service sends, so that
    // a tie such as 0.125 rounds as written and not as its binary neighbour.
    const AnsiString T = TrimAnsi(Text);
    qsizetype I = 0;
    bool Negative = false;
    if (I < T.size() && (T[I] == '+' || T[I] == '-')) Negative = T[I++] == '-';
    QByteArray IntDigits, FracDigits;
    while (I < T.size() && T[I] >= '0' && T[I] <= '9') IntDigits += T[I++];
    if (I < T.size() && T[I] == '.') {
        ++I;
        while (I < T.size() && T[I] >= '0' && T[I] <= '9') FracDigits += T[I++];
    }
    if (I == T.size() && !(IntDigits.isEmpty() && FracDigits.isEmpty())) {
        while (IntDigits.size() > 1 && IntDigits.startsWith('0')) IntDigits.remove(0, 1);
        if (IntDigits.size() > 14) return false;
        qint64 Value = IntDigits.isEmpty() ? 0 : IntDigits.toLongLong();
        for (int D = 0; D < Decimals; ++D)
            Value = Value * 10 + (D < FracDigits.size() ? FracDigits[D] - '0' : 0);
        if (FracDigits.size() > Decimals) {
            const int Next = FracDigits[Decimals] - '0';
            bool RestNonZero = false;
            for (qsizetype D = Decimals + 1; D < FracDigits.size(); ++D) RestNonZero |= FracDigits[D] != '0';
            if (Next > 5 || (Next == 5 && (RestNonZero || (Value % 2) != 0))) ++Value;
        }
        Units = Negative ? -Value : Value;
        return true;
    }
    // Forms with an exponent go through floating point.
    bool Ok = false;
    const double D = QLocale::c().toDouble(QString::fromLatin1(T), &Ok);
    if (!Ok || !std::isfinite(D)) return false;
    const double Scaled = std::nearbyint(D * std::pow(10.0, Decimals)); // default rounding: ties to even
    if (std::fabs(Scaled) > 1e17) return false;
    Units = static_cast<qint64>(Scaled);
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
    if (!ParseDecimalRounded(Answer, 2, Cents)) Cents = 0;
    return FormatUnits(Cents, 2);
}

qint64 ParsePrice(const AnsiString& Text)
{
    qint64 Units = 0;
    return ParseDecimalRounded(Text, 4, Units) ? Units : 0;
}

AnsiString FormatAmount(qint64 TenThousandths)
{
    const qint64 Sign = TenThousandths < 0 ? -1 : 1;
    const qint64 Abs = TenThousandths * Sign;
    const qint64 Cents = (Abs + 50) / 100;
    return FormatUnits(Sign * Cents, 2);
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

void ArmQuickPoll(TSwitchTimer& Timer)
{
    Timer.SetEnabled(false);
    Timer.SetInterval(QuickPollIntervalMs);
    Timer.Tag = 1;
    Timer.SetEnabled(true);
}

void OnBalanceAnswer(TSwitchTimer& Timer, const AnsiString& DisplayForm, const AnsiString& ShownBalance,
                     int NormalIntervalMs)
{
    if ((Timer.Tag == 1 || Timer.Tag == 2) && DisplayForm == ShownBalance) {
        ++Timer.Tag;
        Timer.SetEnabled(true); // a running timer keeps its count
        return;
    }
    Timer.Tag = 0;
    StartBalanceTimer(Timer, NormalIntervalMs);
}
