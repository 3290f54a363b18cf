// The XML text operations against plain readings of their rules, the
// escape/unescape round trip, and the masking of credentials in the debug
// log for every request the program builds.
#include "FuzzSupport.h"
#include "service/DebugLog.h"
#include "service/Templates.h"
#include "service/XmlText.h"
#include <string>

namespace {

std::string Lit(const QByteArray& B) { return CLiteral(B); }

// The closing form of an opening tag: "/" after its first character.
QByteArray Closing(const QByteArray& Tag) { return Tag.isEmpty() ? QByteArray("/") : Tag.left(1) + "/" + Tag.mid(1); }

// Text between the first opening tag and the first closing tag after it;
// empty when either is missing.
QByteArray ReferenceGet(const QByteArray& Text, const QByteArray& Tag)
{
    const std::string T = Text.toStdString();
    const size_t Open = T.find(Tag.toStdString());
    if (Open == std::string::npos)
        return "";
    const size_t Content = Open + size_t(Tag.size());
    const size_t Close = T.find(Closing(Tag).toStdString(), Content);
    if (Close == std::string::npos)
        return "";
    return QByteArray::fromStdString(T.substr(Content, Close - Content));
}

// The text between the first opening tag and the first closing tag of the
// whole text is replaced by Value; when that closing tag lies before the end
// of the opening one, nothing is removed and Value goes in after the opening
// tag. Without either tag the text stays as it is.
QByteArray ReferenceSet(const QByteArray& Text, const QByteArray& Tag, const QByteArray& Value)
{
    const std::string T = Text.toStdString();
    const size_t Open = T.find(Tag.toStdString());
    const size_t Close = T.find(Closing(Tag).toStdString());
    if (Open == std::string::npos || Close == std::string::npos)
        return Text;
    const size_t Content = Open + size_t(Tag.size());
    const size_t ResumeAt = Close > Content ? Close : Content;
    return QByteArray::fromStdString(T.substr(0, Content) + Value.toStdString() + T.substr(ResumeAt));
}

// A numeric reference's digits as a character of the program's text: the
// code point read from the digits with leading zeros dropped (more than
// seven significant digits are beyond U+10FFFF whatever they are), '?' for
// what a document may not hold and for what code page 1252 cannot hold.
char ReferenceCharacter(const QByteArray& Digits, bool Hex)
{
    QByteArray Significant = Digits;
    while (Significant.size() > 1 && Significant.startsWith('0'))
        Significant.remove(0, 1);
    if (Significant.size() > 7)
        return '?';
    bool Ok = false;
    const uint Code = Significant.toUInt(&Ok, Hex ? 16 : 10);
    if (!Ok || Code > 0xFFFD || (Code < 0x20 && Code != 9 && Code != 10 && Code != 13)
        || (Code >= 0xD800 && Code <= 0xDFFF))
        return '?';
    const QByteArray Ansi = QStringToAnsi(QString(QChar(char16_t(Code))));
    return Ansi.size() == 1 ? Ansi[0] : '?';
}

// The five entities, names in any letter case, and the numeric references
// ("&#" digits ";" or "&#x" hexadecimal digits ";"), each replaced in one
// pass from left to right; every other '&' stays.
QByteArray ReferenceUnescape(const QByteArray& Text)
{
    static const std::pair<const char*, char> Entities[] = {
        { "&amp;", '&' }, { "&lt;", '<' }, { "&gt;", '>' }, { "&apos;", '\'' }, { "&quot;", '"' }
    };
    const QByteArray Lower = Text.toLower(); // ASCII letters only
    const auto IsDigit = [](char C, bool Hex) {
        return (C >= '0' && C <= '9') || (Hex && ((C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F')));
    };
    QByteArray Out;
    qsizetype I = 0;
    while (I < Text.size()) {
        bool Replaced = false;
        if (Text[I] == '&') {
            for (const auto& [Name, Char] : Entities) {
                const qsizetype Length = qsizetype(std::char_traits<char>::length(Name));
                if (Lower.mid(I, Length) == Name) {
                    Out += Char;
                    I += Length;
                    Replaced = true;
                    break;
                }
            }
            if (!Replaced && Lower.mid(I, 2) == "&#") {
                const bool Hex = Lower.mid(I + 2, 1) == "x";
                const qsizetype From = I + (Hex ? 3 : 2);
                qsizetype End = From;
                while (End < Text.size() && IsDigit(Text[End], Hex))
                    ++End;
                if (End > From && End < Text.size() && Text[End] == ';') {
                    Out += ReferenceCharacter(Text.mid(From, End - From), Hex);
                    I = End + 1;
                    Replaced = true;
                }
            }
        }
        if (!Replaced)
            Out += Text[I++];
    }
    return Out;
}

void CheckElementText(const QByteArray& Text, const QByteArray& Tag, const QByteArray& Value)
{
    const QByteArray Got = GetElementText(Text, Tag);
    const QByteArray Expected = ReferenceGet(Text, Tag);
    PV_EXPECT(Got == Expected, "GetElementText agrees with the reference", { "Text", Lit(Text) }, { "Tag", Lit(Tag) },
        { "Got", Lit(Got) }, { "Expected", Lit(Expected) });

    QByteArray Set = Text;
    SetElementText(Tag, Set, Value);
    const QByteArray ExpectedSet = ReferenceSet(Text, Tag, Value);
    PV_EXPECT(Set == ExpectedSet, "SetElementText agrees with the reference", { "Text", Lit(Text) },
        { "Tag", Lit(Tag) }, { "Value", Lit(Value) }, { "Set", Lit(Set) }, { "Expected", Lit(ExpectedSet) });

    // In an element of the usual shape (the closing tag after the opening
    // one), what is set is what is read, as long as the value holds no
    // closing tag, not even one that its end would form with the closing tag.
    const qsizetype Open = Text.indexOf(Tag);
    const qsizetype Close = Text.indexOf(Closing(Tag));
    if (!Tag.isEmpty() && Open >= 0 && Close >= Open + Tag.size()
        && (Value + Closing(Tag)).indexOf(Closing(Tag)) == Value.size()) {
        PV_EXPECT(GetElementText(Set, Tag) == Value, "a set element text reads back", { "Text", Lit(Text) },
            { "Tag", Lit(Tag) }, { "Value", Lit(Value) }, { "Set", Lit(Set) });
    }
}

void CheckEscapes(const QByteArray& Text)
{
    const QByteArray Escaped = XmlEscape(Text);
    PV_EXPECT(XmlUnescape(Escaped) == Text, "unescape undoes escape", { "Text", Lit(Text) },
        { "Escaped", Lit(Escaped) });
    PV_EXPECT(!Escaped.contains('<') && !Escaped.contains('>') && !Escaped.contains('"') && !Escaped.contains('\''),
        "escaped text holds no markup characters", { "Text", Lit(Text) }, { "Escaped", Lit(Escaped) });
    const QByteArray Unescaped = XmlUnescape(Text);
    const QByteArray Expected = ReferenceUnescape(Text);
    PV_EXPECT(Unescaped == Expected, "XmlUnescape agrees with the reference", { "Text", Lit(Text) },
        { "Unescaped", Lit(Unescaped) }, { "Expected", Lit(Expected) });
}

// Credentials go into a request escaped; the debug log must then show the
// same entry whatever they were, with both replaced by "xxx", and leave the
// request itself alone.
void CheckMasking(const QByteArray& Mobile, const QByteArray& Digest, const QByteArray& Message)
{
    static const QList<QByteArray> Templates = { LoginTemplate(), GetBalanceTemplate(), GetPricePlanTemplate(),
        GetRemoteContactsTemplate(), SendMessageTemplate(), ScheduleMessageTemplate() };
    const QByteArray Stamp = "15-12-2026 10:11:12: ";
    for (const QByteArray& Template : Templates) {
        // The message goes in first, so credentials typed into it are
        // already in the request when the real credentials are set.
        QByteArray Base = Template;
        SetElementText("<smscontents>", Base, XmlEscape(Message));
        SetElementText("<smsTo>", Base, XmlEscape(Mobile));
        QByteArray Request = Base;
        SetElementText("<cellphone>", Request, XmlEscape(Mobile));
        SetElementText("<password>", Request, XmlEscape(Digest));
        QByteArray Masked = Base;
        SetElementText("<cellphone>", Masked, "xxx");
        SetElementText("<password>", Masked, "xxx");

        const QByteArray Sent = Request;
        const QByteArray Entry = DebugLogEntry(Stamp, Request, true);
        PV_EXPECT(Entry == Stamp + "Sender: " + Masked, "credentials are masked in the debug log",
            { "Mobile", Lit(Mobile) }, { "Digest", Lit(Digest) }, { "Message", Lit(Message) },
            { "Entry", Lit(Entry) });
        PV_EXPECT(Entry.contains("<cellphone>xxx</cellphone><password>xxx</password>"), "both credentials show xxx",
            { "Entry", Lit(Entry) });
        PV_EXPECT(Request == Sent, "masking leaves the request alone", { "Request", Lit(Request) });
        PV_EXPECT(DebugLogEntry(Stamp, Request, false) == Stamp + "Modtager: " + Request,
            "an incoming text is logged as it is", { "Text", Lit(Request) });
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TFuzzInput In(Data, Size);
    const QByteArray Text = In.Field();
    const QByteArray Tag = In.Field(64);
    const QByteArray Value = In.Field();
    CheckElementText(Text, Tag, Value);
    // An outgoing text of any shape is masked as the two operations say.
    const QByteArray Entry = DebugLogEntry("S ", Text, true);
    QByteArray Expected = ReferenceSet(Text, "<cellphone>", "xxx");
    Expected = ReferenceSet(Expected, "<password>", "xxx");
    PV_EXPECT(Entry == "S Sender: " + Expected, "DebugLogEntry agrees with the reference", { "Text", Lit(Text) },
        { "Entry", Lit(Entry) }, { "Expected", Lit("S Sender: " + Expected) });
    CheckEscapes(Text);
    CheckEscapes(Value);
    CheckMasking(Tag, Value, Text);
    return 0;
}
