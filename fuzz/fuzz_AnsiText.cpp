// Code page 1252 text: the conversions against the code page's own table and
// their round trips, upper- and lower-casing that never change a length,
// trimming, line splitting, and the locale-aware order in its three forms
// (comparison, collation, sort keys), which must agree with each other and
// be a total order, or the address book's sorting breaks.
#include "FuzzSupport.h"
#include "platform/AnsiText.h"
#include <QLocale>
#include <QString>
#include <cstring>
#include <string>

namespace {

std::string Lit(const QByteArray& B) { return CLiteral(B); }

// The code page's characters at 0x80..0x9F; the five bytes it leaves
// unassigned stand for the C1 control of the same value. Every other byte is
// the Unicode character of the same number.
constexpr char16_t High[32] = { 0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
    0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178 };

char16_t Decode(unsigned char B) { return B >= 0x80 && B <= 0x9F ? High[B - 0x80] : char16_t(B); }

int Encode(char16_t C)
{
    for (int B = 0; B < 256; ++B)
        if (Decode(static_cast<unsigned char>(B)) == C)
            return B;
    return -1;
}

// The case form of one byte: the character's other case when that is one
// character the code page holds, else the byte itself.
unsigned char ReferenceCase(unsigned char B, bool Upper)
{
    const QString One(QChar(Decode(B)));
    const QString Other = Upper ? One.toUpper() : One.toLower();
    if (Other.size() != 1)
        return B;
    const int E = Encode(Other.at(0).unicode());
    return E >= 0 ? static_cast<unsigned char>(E) : B;
}

struct TCaseTables {
    unsigned char Upper[256];
    unsigned char Lower[256];
    TCaseTables()
    {
        for (int B = 0; B < 256; ++B) {
            Upper[B] = ReferenceCase(static_cast<unsigned char>(B), true);
            Lower[B] = ReferenceCase(static_cast<unsigned char>(B), false);
        }
    }
};

int Sign(int X) { return X < 0 ? -1 : (X > 0 ? 1 : 0); }

int KeyOrder(const QByteArray& A, const QByteArray& B) { return A < B ? -1 : (B < A ? 1 : 0); }

void CheckConversions(const QByteArray& Text)
{
    const QString Wide = AnsiToQString(Text);
    bool Same = Wide.size() == Text.size();
    for (qsizetype I = 0; Same && I < Text.size(); ++I)
        Same = Wide.at(I).unicode() == Decode(static_cast<unsigned char>(Text[I]));
    PV_EXPECT(Same, "AnsiToQString follows the code page", { "Text", Lit(Text) });
    PV_EXPECT(QStringToAnsi(Wide) == Text, "Unicode and back gives the bytes", { "Text", Lit(Text) });
    const QByteArray Utf8 = AnsiToUtf8(Text);
    PV_EXPECT(QString::fromUtf8(Utf8) == Wide, "AnsiToUtf8 is the same text", { "Text", Lit(Text) },
        { "Utf8", Lit(Utf8) });
    PV_EXPECT(Utf8ToAnsi(Utf8) == Text, "UTF-8 and back gives the bytes", { "Text", Lit(Text) });
}

// Bytes taken as UTF-8 (of any validity) and as UTF-16 code units.
void CheckFromUnicode(const QByteArray& Bytes)
{
    const QString FromUtf8 = QString::fromUtf8(Bytes);
    const QByteArray Ansi = Utf8ToAnsi(Bytes);
    PV_EXPECT(Ansi.size() == FromUtf8.toUcs4().size(), "one byte for every character", { "Utf8", Lit(Bytes) },
        { "Ansi", Lit(Ansi) });
    PV_EXPECT(Utf8ToAnsi(AnsiToUtf8(Ansi)) == Ansi, "a converted text converts back to itself",
        { "Utf8", Lit(Bytes) }, { "Ansi", Lit(Ansi) });

    QString Units;
    for (qsizetype I = 0; I + 1 < Bytes.size(); I += 2)
        Units.append(QChar(char16_t(static_cast<unsigned char>(Bytes[I]) | static_cast<unsigned char>(Bytes[I + 1]) << 8)));
    QByteArray Expected;
    for (qsizetype I = 0; I < Units.size(); ++I) {
        const char16_t C = Units.at(I).unicode();
        if (QChar::isHighSurrogate(C) && I + 1 < Units.size() && QChar::isLowSurrogate(Units.at(I + 1).unicode())) {
            Expected += '?';
            ++I;
            continue;
        }
        const int B = Encode(C);
        Expected += B >= 0 ? char(B) : '?';
    }
    const QByteArray Got = QStringToAnsi(Units);
    PV_EXPECT(Got == Expected, "QStringToAnsi follows the code page, '?' for the rest",
        { "Utf16", Lit(Bytes) }, { "Got", Lit(Got) }, { "Expected", Lit(Expected) });
}

void CheckCase(const QByteArray& Text)
{
    static const TCaseTables Tables;
    const QByteArray Upper = AnsiUpperCase(Text);
    const QByteArray Lower = AnsiLowerCase(Text);
    PV_EXPECT(Upper.size() == Text.size() && Lower.size() == Text.size(), "casing keeps the length",
        { "Text", Lit(Text) }, { "Upper", Lit(Upper) }, { "Lower", Lit(Lower) });
    for (qsizetype I = 0; I < Text.size(); ++I) {
        const auto B = static_cast<unsigned char>(Text[I]);
        PV_EXPECT(static_cast<unsigned char>(Upper[I]) == Tables.Upper[B]
                && static_cast<unsigned char>(Lower[I]) == Tables.Lower[B],
            "each byte cased as its character", { "Text", Lit(Text) }, { "Upper", Lit(Upper) },
            { "Lower", Lit(Lower) }, { "Byte", NumberText(B) });
    }
    PV_EXPECT(AnsiUpperCase(Upper) == Upper && AnsiLowerCase(Lower) == Lower, "casing twice changes nothing",
        { "Text", Lit(Text) });
    PV_EXPECT(AnsiUpperCase(AnsiLowerCase(Upper)) == Upper, "upper, lower, upper is upper", { "Text", Lit(Text) });
}

void CheckTrimAndLines(const QByteArray& Text)
{
    qsizetype Start = 0, End = Text.size();
    while (Start < End && static_cast<unsigned char>(Text[Start]) <= 32)
        ++Start;
    while (End > Start && static_cast<unsigned char>(Text[End - 1]) <= 32)
        --End;
    PV_EXPECT(TrimAnsi(Text) == Text.mid(Start, End - Start), "TrimAnsi drops the bytes of code 32 or less around",
        { "Text", Lit(Text) }, { "Trimmed", Lit(TrimAnsi(Text)) });

    // Lines: up to the first NUL; CR LF, CR and LF each end a line; a line
    // break at the very end adds no empty line.
    QByteArray Body = Text.left(Text.indexOf('\0') >= 0 ? Text.indexOf('\0') : Text.size());
    QList<QByteArray> Expected;
    Body.replace("\r\n", "\n");
    Body.replace('\r', '\n');
    if (!Body.isEmpty()) {
        Expected = Body.split('\n');
        if (Body.endsWith('\n'))
            Expected.removeLast();
    }
    QList<QByteArray> Got;
    ForEachAnsiLine(Text, [&Got](QByteArrayView Line) { Got.append(Line.toByteArray()); });
    PV_EXPECT(Got == Expected, "ForEachAnsiLine splits as the reference", { "Text", Lit(Text) },
        { "Got", ListLiteral(Got) }, { "Expected", ListLiteral(Expected) });
}

void CheckOrder(const QByteArray& A, const QByteArray& B, const QByteArray& C)
{
    const int AB = AnsiCompareStr(A, B);
    PV_EXPECT(Sign(AB) == -Sign(AnsiCompareStr(B, A)), "the comparison is antisymmetric", { "A", Lit(A) },
        { "B", Lit(B) });
    PV_EXPECT((AB == 0) == (A == B), "only equal texts compare equal", { "A", Lit(A) }, { "B", Lit(B) });
    PV_EXPECT(AnsiCollate(A, B) == Sign(AB), "AnsiCollate agrees with AnsiCompareStr", { "A", Lit(A) },
        { "B", Lit(B) }, { "Compare", NumberText(AB) }, { "Collate", NumberText(AnsiCollate(A, B)) },
        { "Locale", QLocale().name().toStdString() });
    const QByteArray KeyA = AnsiSortKey(A), KeyB = AnsiSortKey(B);
    PV_EXPECT(KeyOrder(KeyA, KeyB) == Sign(AB), "the sort keys order as AnsiCompareStr", { "A", Lit(A) },
        { "B", Lit(B) }, { "Compare", NumberText(AB) }, { "KeyA", Lit(KeyA) }, { "KeyB", Lit(KeyB) },
        { "Locale", QLocale().name().toStdString() });
    const int BC = AnsiCompareStr(B, C);
    const int AC = AnsiCompareStr(A, C);
    if (Sign(AB) == Sign(BC) && AB != 0)
        PV_EXPECT(Sign(AC) == Sign(AB), "the order is transitive", { "A", Lit(A) }, { "B", Lit(B) }, { "C", Lit(C) },
            { "Locale", QLocale().name().toStdString() });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TFuzzInput In(Data, Size);
    // The order depends on the locale; the Danish one is the program's own.
    static const char* const Locales[] = { "da_DK", "C", "en_US", "de_DE", "sv_SE" };
    const char* Locale = Locales[In.Byte() % 5];
    if (QLocale().name() != QLatin1String(Locale))
        QLocale::setDefault(QLocale(QLatin1String(Locale)));
    const QByteArray A = In.Field(256);
    const QByteArray B = In.Field(256);
    const QByteArray C = In.Field(256);
    const QByteArray Whole(reinterpret_cast<const char*>(Data), qsizetype(Size));
    CheckConversions(Whole);
    CheckFromUnicode(Whole);
    CheckCase(Whole);
    CheckTrimAndLines(Whole);
    CheckOrder(A, B, C);
    return 0;
}
