// The outcome of a send against a plain reading of its rules, written out
// here on bytes without the program's helpers: the result code is the text
// between the first <ResultCode> and the first </ResultCode> after it, and
// counts only when that whole text is an integer of the 32-bit range (an
// optional sign and digits, blanks, tabs and line breaks around them), else
// 0; the error string is taken the same way and kept as it came; the box of a
// refusal shows it with UTF-8 converted to code page 1252 (every byte that is
// not part of a well-formed sequence, and every character the code page
// lacks, one '?'; a byte order mark at the start is no character) and then
// the five entities unescaped in one pass.
#include "FuzzSupport.h"
#include "messages/SendRequest.h"
#include "service/XmlText.h"
#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>

namespace {

std::string Str(const QByteArray& B) { return std::string(B.constData(), size_t(B.size())); }
QByteArray Bytes(const std::string& S) { return QByteArray(S.data(), qsizetype(S.size())); }

std::string ElementText(const std::string& Text, const std::string& Name)
{
    const std::string Open = "<" + Name + ">", Close = "</" + Name + ">";
    const size_t P = Text.find(Open);
    if (P == std::string::npos)
        return {};
    const size_t S = P + Open.size();
    const size_t Q = Text.find(Close, S);
    return Q == std::string::npos ? std::string() : Text.substr(S, Q - S);
}

bool XmlBlank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

// The integer the whole text stands for, compared as digit strings so that
// no machine arithmetic can overflow; nothing when it is none or too large.
std::optional<int> WholeInteger(const std::string& Text)
{
    size_t B = 0, E = Text.size();
    while (B < E && XmlBlank(Text[B]))
        ++B;
    while (E > B && XmlBlank(Text[E - 1]))
        --E;
    std::string T = Text.substr(B, E - B);
    bool Negative = false;
    if (!T.empty() && (T[0] == '+' || T[0] == '-')) {
        Negative = T[0] == '-';
        T.erase(0, 1);
    }
    if (T.empty() || T.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const size_t First = T.find_first_not_of('0');
    T = First == std::string::npos ? "0" : T.substr(First);
    const std::string Limit = Negative ? "2147483648" : "2147483647";
    if (T.size() > Limit.size() || (T.size() == Limit.size() && T > Limit))
        return std::nullopt;
    long long V = 0;
    for (const char D : T)
        V = V * 10 + (D - '0');
    return int(Negative ? -V : V);
}

// Windows code page 1252 at 0x80..0x9F; the five unassigned bytes stand for
// the C1 controls of the same value.
const unsigned Upper1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D,
    0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D,
    0x017E, 0x0178,
};

char ToCodePage(unsigned Cp)
{
    if (Cp < 0x80 || (Cp >= 0xA0 && Cp <= 0xFF))
        return char(Cp);
    for (int I = 0; I < 32; ++I)
        if (Upper1252[I] == Cp)
            return char(0x80 + I);
    return '?';
}

bool Cont(const std::string& S, size_t I) { return I < S.size() && (static_cast<unsigned char>(S[I]) & 0xC0) == 0x80; }

// One well-formed sequence at I (its length and code point), or 0.
size_t WellFormed(const std::string& S, size_t I, unsigned& Cp)
{
    const unsigned B0 = static_cast<unsigned char>(S[I]);
    auto C = [&](size_t K) { return unsigned(static_cast<unsigned char>(S[I + K])) & 0x3F; };
    if (B0 < 0x80) {
        Cp = B0;
        return 1;
    }
    if (B0 >= 0xC2 && B0 <= 0xDF && Cont(S, I + 1)) {
        Cp = ((B0 & 0x1F) << 6) | C(1);
        return 2;
    }
    if (B0 >= 0xE0 && B0 <= 0xEF && Cont(S, I + 1) && Cont(S, I + 2)) {
        Cp = ((B0 & 0x0F) << 12) | (C(1) << 6) | C(2);
        if (Cp >= 0x800 && (Cp < 0xD800 || Cp > 0xDFFF))
            return 3;
    }
    if (B0 >= 0xF0 && B0 <= 0xF4 && Cont(S, I + 1) && Cont(S, I + 2) && Cont(S, I + 3)) {
        Cp = ((B0 & 0x07) << 18) | (C(1) << 12) | (C(2) << 6) | C(3);
        if (Cp >= 0x10000 && Cp <= 0x10FFFF)
            return 4;
    }
    return 0;
}

std::string Utf8ToCodePage(const std::string& S)
{
    std::string Out;
    size_t I = S.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (I < S.size()) {
        unsigned Cp = 0;
        const size_t N = WellFormed(S, I, Cp);
        Out += N ? ToCodePage(Cp) : '?';
        I += N ? N : 1;
    }
    return Out;
}

std::string Unescape(const std::string& S)
{
    static const struct {
        const char* Name;
        char Ch;
    } Entities[] = { { "amp;", '&' }, { "lt;", '<' }, { "gt;", '>' }, { "apos;", '\'' }, { "quot;", '"' } };
    std::string Out;
    for (size_t I = 0; I < S.size();) {
        bool Done = false;
        if (S[I] == '&') {
            for (const auto& E : Entities) {
                const size_t N = std::strlen(E.Name);
                bool Match = I + 1 + N <= S.size();
                for (size_t K = 0; Match && K < N; ++K) {
                    char C = S[I + 1 + K];
                    if (C >= 'A' && C <= 'Z')
                        C = char(C - 'A' + 'a');
                    Match = C == E.Name[K];
                }
                if (Match) {
                    Out += E.Ch;
                    I += 1 + N;
                    Done = true;
                    break;
                }
            }
            // "&#" decimal digits ";" or "&#x" hexadecimal digits ";": the
            // character, '?' for none a document may hold or the code page
            // cannot.
            if (!Done && I + 1 < S.size() && S[I + 1] == '#') {
                const bool Hex = I + 2 < S.size() && (S[I + 2] == 'x' || S[I + 2] == 'X');
                size_t K = I + (Hex ? 3 : 2);
                unsigned long long Cp = 0;
                const size_t From = K;
                for (; K < S.size() && (Hex ? std::isxdigit(static_cast<unsigned char>(S[K]))
                                            : std::isdigit(static_cast<unsigned char>(S[K])));
                     ++K) {
                    const char D = char(std::tolower(static_cast<unsigned char>(S[K])));
                    const unsigned Digit = D <= '9' ? unsigned(D - '0') : unsigned(D - 'a' + 10);
                    Cp = std::min<unsigned long long>(Cp * (Hex ? 16 : 10) + Digit, 0x110000);
                }
                if (K > From && K < S.size() && S[K] == ';') {
                    const bool Char = Cp == 9 || Cp == 10 || Cp == 13 || (Cp >= 0x20 && Cp <= 0xD7FF)
                        || (Cp >= 0xE000 && Cp <= 0xFFFD);
                    Out += Char ? ToCodePage(unsigned(Cp)) : '?';
                    I = K + 1;
                    Done = true;
                }
            }
        }
        if (!Done)
            Out += S[I++];
    }
    return Out;
}

void Check(const QByteArray& Result)
{
    const std::string R = Str(Result);
    const std::optional<int> Code = WholeInteger(ElementText(R, "ResultCode"));
    const std::string Error = ElementText(R, "ErrorString");
    const TSendOutcome Outcome = ParseSendOutcome(Result);
    PV_EXPECT(Outcome.Code == Code.value_or(0), "the result code is the whole element text as an integer, else 0",
        { "Result", CLiteral(Result) }, { "Code", NumberText(Outcome.Code) },
        { "Expected", NumberText(Code.value_or(0)) });
    PV_EXPECT(Outcome.Error == Bytes(Error), "the error string is kept as the answer holds it",
        { "Result", CLiteral(Result) }, { "Error", CLiteral(Outcome.Error) }, { "Expected", CLiteral(Bytes(Error)) });
    PV_EXPECT(Outcome.Accepted() == (Outcome.Code == 0), "a send is accepted exactly when the code is 0",
        { "Code", NumberText(Outcome.Code) });
    const QByteArray Shown = SendRefusalText(Outcome);
    const QByteArray Expected = "SMS\xB4" "en blev ikke sendt. Fejl: " + Bytes(Unescape(Utf8ToCodePage(Error)));
    PV_EXPECT(Shown == Expected, "the refusal shows the error string decoded", { "Error", CLiteral(Outcome.Error) },
        { "Shown", CLiteral(Shown) }, { "Expected", CLiteral(Expected) });
    // The refusal's line in the log of sent messages stays one line, whatever
    // the error string holds, so that no text from the service can end the
    // record or fake another.
    const QByteArray Line = SentOutcomeLine(TSendFailure::Refused, "15-12-2026 10:00:00 ", DecodeServiceText(Outcome.Error));
    bool OneLine = true;
    for (const char C : Line)
        OneLine = OneLine && static_cast<unsigned char>(C) >= 32;
    PV_EXPECT(OneLine, "a refusal's line in the sent log is one line", { "Error", CLiteral(Outcome.Error) },
        { "Line", CLiteral(Line) });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TFuzzInput In(Data, Size);
    const uint8_t Mode = In.Byte();
    if (Mode % 2 == 0) {
        // An answer as it stands.
        Check(In.Rest());
        return 0;
    }
    // An answer of the usual shape around fields of any content, and a
    // number written as the service may write it, which must read back.
    uint32_t Bits = 0;
    for (int I = 0; I < 4; ++I)
        Bits = (Bits << 8) | In.Byte();
    const int Number = int(Bits);
    const QByteArray Blanks[] = { "", " ", "\r\n\t", "\n  " };
    QByteArray Written = QByteArray::number(Number);
    if (Number >= 0 && (Mode & 2))
        Written.prepend('+');
    Written = Blanks[(Mode >> 2) & 3] + Written + Blanks[(Mode >> 4) & 3];
    const QByteArray Before = In.Field(), Error = In.Field(), After = In.Rest();
    const QByteArray Result = Before + "<ResultCode>" + Written + "</ResultCode><ErrorString>" + Error
        + "</ErrorString>" + After;
    Check(Result);
    if (!Before.contains("<ResultCode>")) {
        const int Read = ParseSendOutcome(Result).Code;
        PV_EXPECT(Read == Number, "a written result code reads back", { "Written", CLiteral(Written) },
            { "Read", NumberText(Read) });
    }
    return 0;
}
