#include "service/XmlText.h"

// Plain search and replace on 8-bit text; the program has no XML parser.

QByteArray ClosingTag(const QByteArray& Tag)
{
    QByteArray C = Tag;
    C.insert(C.isEmpty() ? 0 : 1, '/');
    return C;
}

QByteArray SelfClosingTag(const QByteArray& Tag) { return Tag.chopped(Tag.isEmpty() ? 0 : 1) + " />"; }

QByteArray GetElementText(const QByteArray& Text, const QByteArray& Tag)
{
    const qsizetype P = Text.indexOf(Tag);
    if (P < 0) return QByteArray("");
    const qsizetype S = P + Tag.size();
    const qsizetype Q = Text.indexOf(ClosingTag(Tag), S);
    if (Q < 0) return QByteArray("");
    return Text.mid(S, Q - S);
}

void SetElementText(const QByteArray& Tag, QByteArray& Text, const QByteArray& Value)
{
    const qsizetype P = Text.indexOf(Tag);
    if (P < 0) return;
    const qsizetype Q = Text.indexOf(ClosingTag(Tag)); // from the start of Text
    if (Q < 0) return;
    const qsizetype S = P + Tag.size();
    if (Q > S) Text.remove(S, Q - S);
    Text.insert(S, Value);
}

QByteArray XmlEscape(const QByteArray& Text)
{
    QByteArray R = Text;
    R.replace("&", "&amp;");
    R.replace("<", "&lt;");
    R.replace(">", "&gt;");
    R.replace("'", "&apos;");
    R.replace("\"", "&quot;");
    return R;
}

namespace {
bool StartsWithNoCase(const char* P, qsizetype Left, const char* Lower, qsizetype N)
{
    if (Left < N) return false;
    for (qsizetype I = 0; I < N; ++I) {
        char C = P[I];
        if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
        if (C != Lower[I]) return false;
    }
    return true;
}

int DigitValue(char C, bool Hex)
{
    if (C >= '0' && C <= '9') return C - '0';
    if (!Hex) return -1;
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return -1;
}

// A code point as a character of the program's text: '?' for one that no
// document may hold (NUL, most control characters, a surrogate, beyond
// U+10FFFF) and for one that code page 1252 cannot hold, as a character from
// the service's UTF-8 becomes.
char CodePointToAnsi(char32_t Code)
{
    const bool Allowed = Code == 0x9 || Code == 0xA || Code == 0xD || (Code >= 0x20 && Code <= 0xD7FF)
        || (Code >= 0xE000 && Code <= 0xFFFD);
    if (!Allowed) return '?';
    if (Code < 0x80) return char(Code);
    const AnsiString Ansi = QStringToAnsi(QString(QChar(char16_t(Code))));
    return Ansi.size() == 1 ? Ansi[0] : '?';
}

// A numeric character reference ("#248;" or "#xF8;", read after its '&'):
// true with its character and its length (without the '&') when P begins
// with one, digits and ';' included. However many digits it has, a value
// beyond the last code point is no character.
bool NumericReference(const char* P, qsizetype Left, char& Char, qsizetype& Length)
{
    if (Left < 1 || P[0] != '#') return false;
    qsizetype I = 1;
    const bool Hex = I < Left && (P[I] == 'x' || P[I] == 'X');
    if (Hex) ++I;
    const qsizetype First = I;
    char32_t Code = 0;
    bool TooLarge = false;
    for (int D; I < Left && (D = DigitValue(P[I], Hex)) >= 0; ++I) {
        if (TooLarge) continue;
        Code = Code * (Hex ? 16 : 10) + char32_t(D);
        TooLarge = Code > 0x10FFFF;
    }
    if (I == First || I >= Left || P[I] != ';') return false;
    Char = TooLarge ? '?' : CodePointToAnsi(Code);
    Length = I + 1;
    return true;
}
} // namespace

QByteArray XmlUnescape(const QByteArray& Text)
{
    static const struct { const char* Name; qsizetype Len; char Ch; } Entities[] = {
        {"amp;", 4, '&'}, {"lt;", 3, '<'}, {"gt;", 3, '>'}, {"apos;", 5, '\''}, {"quot;", 5, '"'},
    };
    QByteArray R;
    R.reserve(Text.size());
    const char* D = Text.constData();
    const qsizetype N = Text.size();
    qsizetype I = 0;
    while (I < N) {
        const char C = D[I];
        if (C == '&') {
            bool Done = false;
            for (const auto& E : Entities) {
                if (StartsWithNoCase(D + I + 1, N - I - 1, E.Name, E.Len)) {
                    R += E.Ch;
                    I += 1 + E.Len;
                    Done = true;
                    break;
                }
            }
            // The service writes letters of other alphabets, and sometimes
            // ours, as numeric references.
            char Char = 0;
            qsizetype Length = 0;
            if (!Done && NumericReference(D + I + 1, N - I - 1, Char, Length)) {
                R += Char;
                I += 1 + Length;
                Done = true;
            }
            if (Done) continue;
        }
        R += C;
        ++I;
    }
    return R;
}

AnsiString DecodeServiceText(const QByteArray& Raw) { return XmlUnescape(Utf8ToAnsi(Raw)); }
