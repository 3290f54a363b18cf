// The verdict on the update site's answer against a plain reading of its
// rules: the worker's text "Error" is a failed check; otherwise the text after
// the first "=" (the whole text without one) is the version on offer, and a
// check whose version text is "Error" counts as failed too. A version is read
// as a number: blanks (code 32), an optional sign, digits with an optional
// "." and more digits (one digit at least), an optional exponent (E or e, an
// optional sign, digits), blanks, and the end; anything else, or a number too
// large to hold, reads as 0. When the running version reads as a number other
// than 0, a larger number is offered; when it reads as 0, any text that
// differs from it, by as little as one byte, is offered.
#include "FuzzSupport.h"
#include "desktop/QvUpdateCheck.h"
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

double ReadNumber(const QByteArray& Text)
{
    const std::string T(Text.constData(), size_t(Text.size()));
    size_t I = 0;
    while (I < T.size() && T[I] == ' ')
        ++I;
    const size_t Start = I;
    if (I < T.size() && (T[I] == '+' || T[I] == '-'))
        ++I;
    size_t Digits = 0;
    while (I < T.size() && IsDigit(T[I]))
        ++I, ++Digits;
    if (I < T.size() && T[I] == '.') {
        ++I;
        while (I < T.size() && IsDigit(T[I]))
            ++I, ++Digits;
    }
    if (Digits == 0)
        return 0;
    if (I < T.size() && (T[I] == 'e' || T[I] == 'E')) {
        ++I;
        if (I < T.size() && (T[I] == '+' || T[I] == '-'))
            ++I;
        size_t ExpDigits = 0;
        while (I < T.size() && IsDigit(T[I]))
            ++I, ++ExpDigits;
        if (ExpDigits == 0)
            return 0;
    }
    const size_t End = I;
    while (I < T.size() && T[I] == ' ')
        ++I;
    if (I != T.size())
        return 0;
    // Only the checked characters reach the C library's reader, under the
    // "C" locale of a program that never changes it.
    const double Value = std::strtod(T.substr(Start, End - Start).c_str(), nullptr);
    return std::isfinite(Value) ? Value : 0;
}

std::string Shown(double D)
{
    char Buffer[64];
    std::snprintf(Buffer, sizeof Buffer, "%.17g", D);
    return Buffer;
}

void Check(const QByteArray& Result, const QByteArray& Current)
{
    bool Failed = Result == "Error", Offer = false;
    QByteArray Version = Result;
    if (!Failed) {
        const qsizetype Eq = Result.indexOf('=');
        if (Eq >= 0)
            Version = Result.mid(Eq + 1);
        const double Running = ReadNumber(Current);
        Offer = Running != 0 ? Running < ReadNumber(Version) : Version != Current;
        Failed = Version == "Error";
    }
    const TUpdateVerdict V = JudgeUpdateAnswer(Result, Current);
    PV_EXPECT(V.Failed == Failed && V.Offer == Offer && (!Offer || V.Version == Version),
        "the update verdict follows the rules", { "Result", CLiteral(Result) }, { "Current", CLiteral(Current) },
        { "Failed", NumberText(V.Failed) }, { "Offer", NumberText(V.Offer) }, { "Version", CLiteral(V.Version) },
        { "Expected failed", NumberText(Failed) }, { "Expected offer", NumberText(Offer) },
        { "Expected version", CLiteral(Version) });
    const double Read = ReadVersionNumber(Version), Expected = ReadNumber(Version);
    PV_EXPECT(Read == Expected || (std::isnan(Read) && std::isnan(Expected)), "a version reads as the rules read it",
        { "Text", CLiteral(Version) }, { "Read", Shown(Read) }, { "Expected", Shown(Expected) });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TFuzzInput In(Data, Size);
    const uint8_t Mode = In.Byte();
    // The window's own version, or one from the input.
    const QByteArray Current = Mode % 3 == 0 ? QByteArray("0.30") : In.Field(64);
    Check(Mode % 5 == 0 ? QByteArray("Error") : In.Rest(), Current);
    return 0;
}
