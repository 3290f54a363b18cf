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
            if (Done) continue;
        }
        R += C;
        ++I;
    }
    return R;
}

AnsiString DecodeServiceText(const QByteArray& Raw) { return XmlUnescape(Utf8ToAnsi(Raw)); }
