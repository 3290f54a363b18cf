#include "platform/IniFile.h"
#include "platform/Errors.h"
#include "platform/TextFile.h"
#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <cstring>
#include <limits>

// Every call reads or rewrites the whole file: nothing is cached, so the
// parser is one linear pass over the bytes without building more than the
// line table that a write needs.

namespace {

constexpr qsizetype MaxValueLength = TIniFile::MaxValueLength;
constexpr qsizetype SectionListBuffer = 16384;

bool IsIniSpace(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '\v' || C == '\f'; }

QByteArrayView Trimmed(QByteArrayView Text)
{
    qsizetype Start = 0;
    qsizetype End = Text.size();
    while (Start < End && IsIniSpace(Text[Start]))
        ++Start;
    while (End > Start && IsIniSpace(Text[End - 1]))
        --End;
    return Text.sliced(Start, End - Start);
}

const std::array<unsigned char, 256>& FoldTable()
{
    static const std::array<unsigned char, 256> Table = [] {
        AnsiString All(256, Qt::Uninitialized);
        for (int I = 0; I < 256; ++I)
            All[I] = static_cast<char>(I);
        const AnsiString Upper = AnsiUpperCase(All);
        std::array<unsigned char, 256> T {};
        for (int I = 0; I < 256; ++I)
            T[I] = static_cast<unsigned char>(Upper[I]);
        return T;
    }();
    return Table;
}

bool SameName(QByteArrayView A, QByteArrayView B)
{
    if (A.size() != B.size())
        return false;
    const auto& Fold = FoldTable();
    for (qsizetype I = 0; I < A.size(); ++I)
        if (Fold[static_cast<unsigned char>(A[I])] != Fold[static_cast<unsigned char>(B[I])])
            return false;
    return true;
}

enum class TLineKind { Header, Key, Other };

struct TLine {
    qsizetype Start = 0; // raw line, without its line end
    qsizetype End = 0;
    TLineKind Kind = TLineKind::Other;
    QByteArrayView Name; // section name or key name, trimmed
    QByteArrayView Value; // key value, trimmed
};

// Walks the lines of a file's bytes one at a time. CR LF, LF alone and CR
// alone each end a line, so files saved by any editor read alike (a CR-only
// file would otherwise be one long line holding no section at all).
class TLineScanner {
public:
    explicit TLineScanner(const QByteArray& Data)
        : FData(Data)
    {
    }

    bool Next(TLine& Line)
    {
        if (FPos >= FData.size())
            return false;
        const char* Begin = FData.constData();
        const qsizetype Size = FData.size();
        const qsizetype Start = FPos;
        qsizetype End = Start;
        while (End < Size && Begin[End] != '\n' && Begin[End] != '\r')
            ++End;
        FPos = End;
        if (FPos < Size && Begin[FPos] == '\r')
            ++FPos;
        if (FPos < Size && Begin[FPos] == '\n')
            ++FPos;
        Line = TLine {};
        Line.Start = Start;
        Line.End = End;
        Classify(QByteArrayView(Begin + Start, End - Start), Line);
        return true;
    }

private:
    static void Classify(QByteArrayView Raw, TLine& Line)
    {
        const QByteArrayView Text = Trimmed(Raw);
        if (Text.isEmpty())
            return;
        if (Text.front() == '[') {
            // The name runs to the last ']' of the line, so a name holding
            // ']' itself reads back whole.
            const qsizetype Close = Text.lastIndexOf(']');
            if (Close > 0) {
                Line.Kind = TLineKind::Header;
                Line.Name = Trimmed(Text.sliced(1, Close - 1));
            }
            return; // "[Name" without a closing bracket is neither header nor key
        }
        if (Text.front() == ';')
            return; // comment
        const qsizetype Equals = Text.indexOf('=');
        if (Equals < 0)
            return; // a line without '=' holds no key
        Line.Kind = TLineKind::Key;
        Line.Name = Trimmed(Text.first(Equals));
        Line.Value = Trimmed(Text.sliced(Equals + 1));
    }

    const QByteArray& FData;
    qsizetype FPos = 0;
};

// A missing or unreadable file reads as empty.
QByteArray ReadIni(const QString& FileName)
{
    QByteArray Data;
    ReadWholeFile(FileName, Data);
    return Data;
}

// The value of a key as the profile functions give it: up to a NUL, without
// one pair of enclosing quotation marks, at most MaxValueLength characters.
AnsiString ValueAsRead(QByteArrayView Value)
{
    const qsizetype Nul = Value.indexOf('\0');
    if (Nul >= 0)
        Value = Value.first(Nul);
    if (Value.size() >= 2 && (Value.front() == '\'' || Value.front() == '"') && Value.back() == Value.front())
        Value = Value.sliced(1, Value.size() - 2);
    return Value.first(qMin(Value.size(), MaxValueLength)).toByteArray();
}

// A line break or NUL in a written value would end the line early and turn
// the rest into a line of its own; the value is cut there instead.
AnsiString ValueAsWritten(const AnsiString& Value)
{
    qsizetype Cut = Value.size();
    for (qsizetype I = 0; I < Value.size(); ++I) {
        const char C = Value[I];
        if (C == '\r' || C == '\n' || C == '\0') {
            Cut = I;
            break;
        }
    }
    return Value.first(Cut);
}

bool HasLineBreakOrNul(QByteArrayView Name)
{
    return Name.contains('\r') || Name.contains('\n') || Name.contains('\0');
}

// The first line of the section and the line after its last line (the next
// header or the end); Header is -1 when the file has no such section.
struct TSectionSpan {
    qsizetype Header = -1;
    qsizetype End = 0;
};

TSectionSpan FindSection(const QList<TLine>& Lines, QByteArrayView Section)
{
    TSectionSpan Span;
    for (qsizetype I = 0; I < Lines.size(); ++I) {
        if (Lines[I].Kind != TLineKind::Header)
            continue;
        if (Span.Header >= 0) {
            Span.End = I;
            return Span;
        }
        if (SameName(Lines[I].Name, Section))
            Span.Header = I;
    }
    Span.End = Lines.size();
    return Span;
}

QList<TLine> AllLines(const QByteArray& Data)
{
    QList<TLine> Lines;
    TLineScanner Scanner(Data);
    TLine Line;
    while (Scanner.Next(Line))
        Lines.append(Line);
    return Lines;
}

void AppendLine(QByteArray& Out, QByteArrayView Line)
{
    Out.append(Line);
    Out.append("\r\n", 2);
}

void AppendRawLines(QByteArray& Out, const QByteArray& Data, const QList<TLine>& Lines, qsizetype From, qsizetype To)
{
    for (qsizetype I = From; I < To; ++I)
        AppendLine(Out, QByteArrayView(Data.constData() + Lines[I].Start, Lines[I].End - Lines[I].Start));
}

} // namespace

TIniFile::TIniFile(const QString& FileName)
    : FFileName(FileName)
{
}

AnsiString TIniFile::ReadString(const AnsiString& Section, const AnsiString& Key, const AnsiString& Default) const
{
    const QByteArray Data = ReadIni(FFileName);
    const QByteArrayView WantedSection = Trimmed(Section);
    const QByteArrayView WantedKey = Trimmed(Key);
    TLineScanner Scanner(Data);
    TLine Line;
    bool InSection = false;
    while (Scanner.Next(Line)) {
        if (Line.Kind == TLineKind::Header) {
            // Only the first section of a name counts, as with the profile functions.
            if (InSection)
                break;
            InSection = SameName(Line.Name, WantedSection);
        } else if (InSection && Line.Kind == TLineKind::Key && SameName(Line.Name, WantedKey)) {
            return ValueAsRead(Line.Value);
        }
    }
    return Default;
}

namespace {

bool ParseInteger(const AnsiString& Text, int& Value)
{
    if (Text.size() > 2 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X')) {
        qint64 Result = 0;
        for (qsizetype I = 2; I < Text.size(); ++I) {
            const char C = Text[I];
            int Digit;
            if (C >= '0' && C <= '9')
                Digit = C - '0';
            else if (C >= 'a' && C <= 'f')
                Digit = C - 'a' + 10;
            else if (C >= 'A' && C <= 'F')
                Digit = C - 'A' + 10;
            else
                return false;
            Result = Result * 16 + Digit;
            if (Result > std::numeric_limits<int>::max())
                return false;
        }
        Value = static_cast<int>(Result);
        return true;
    }
    qsizetype I = 0;
    bool Negative = false;
    if (I < Text.size() && (Text[I] == '+' || Text[I] == '-')) {
        Negative = Text[I] == '-';
        ++I;
    }
    if (I >= Text.size())
        return false;
    qint64 Result = 0;
    for (; I < Text.size(); ++I) {
        const char C = Text[I];
        if (C < '0' || C > '9')
            return false;
        Result = Result * 10 + (C - '0');
        if (Result > qint64(std::numeric_limits<int>::max()) + 1)
            return false;
    }
    if (Negative)
        Result = -Result;
    if (Result > std::numeric_limits<int>::max() || Result < std::numeric_limits<int>::min())
        return false;
    Value = static_cast<int>(Result);
    return true;
}

} // namespace

int TIniFile::ReadInteger(const AnsiString& Section, const AnsiString& Key, int Default) const
{
    int Value = Default;
    return ParseInteger(ReadString(Section, Key, AnsiString()), Value) ? Value : Default;
}

bool TIniFile::ReadBool(const AnsiString& Section, const AnsiString& Key, bool Default) const
{
    int Value = 0;
    return ParseInteger(ReadString(Section, Key, AnsiString()), Value) ? Value != 0 : Default;
}

namespace {

// Names that the file cannot hold on one line, or that would read back as a
// header, a comment or another key.
bool StorableNames(QByteArrayView SectionName, QByteArrayView KeyName)
{
    return !(HasLineBreakOrNul(SectionName) || HasLineBreakOrNul(KeyName) || KeyName.contains('=')
        || KeyName.startsWith('[') || KeyName.startsWith(';'));
}

// The bytes of the file once Key=Value is written into Section (trimmed names).
QByteArray WithValue(const QByteArray& Data, QByteArrayView SectionName, QByteArrayView KeyName, const AnsiString& Value)
{
    const QList<TLine> Lines = AllLines(Data);
    const TSectionSpan Span = FindSection(Lines, SectionName);

    QByteArray KeyLine = KeyName.toByteArray();
    KeyLine.append('=');
    KeyLine.append(ValueAsWritten(Value));

    QByteArray Out;
    Out.reserve(Data.size() + KeyLine.size() + SectionName.size() + 8);
    if (Span.Header < 0) {
        AppendRawLines(Out, Data, Lines, 0, Lines.size());
        QByteArray Header = "[";
        Header.append(SectionName);
        Header.append(']');
        AppendLine(Out, Header);
        AppendLine(Out, KeyLine);
    } else {
        qsizetype Existing = -1;
        qsizetype LastFilled = Span.Header; // new keys go after the section's last non-blank line
        for (qsizetype I = Span.Header + 1; I < Span.End; ++I) {
            if (Lines[I].Kind == TLineKind::Key && SameName(Lines[I].Name, KeyName)) {
                Existing = I;
                break;
            }
            if (!Trimmed(QByteArrayView(Data.constData() + Lines[I].Start, Lines[I].End - Lines[I].Start)).isEmpty())
                LastFilled = I;
        }
        if (Existing >= 0) {
            // The key keeps the spelling it has in the file.
            QByteArray Replaced = Lines[Existing].Name.toByteArray();
            Replaced.append('=');
            Replaced.append(ValueAsWritten(Value));
            AppendRawLines(Out, Data, Lines, 0, Existing);
            AppendLine(Out, Replaced);
            AppendRawLines(Out, Data, Lines, Existing + 1, Lines.size());
        } else {
            AppendRawLines(Out, Data, Lines, 0, LastFilled + 1);
            AppendLine(Out, KeyLine);
            AppendRawLines(Out, Data, Lines, LastFilled + 1, Lines.size());
        }
    }
    return Out;
}

// The bytes of the file without Section (a trimmed name); false, and Data
// untouched, when the file has no such section.
bool WithoutSection(QByteArray& Data, QByteArrayView SectionName)
{
    const QList<TLine> Lines = AllLines(Data);
    const TSectionSpan Span = FindSection(Lines, SectionName);
    if (Span.Header < 0)
        return false;
    QByteArray Out;
    Out.reserve(Data.size());
    AppendRawLines(Out, Data, Lines, 0, Span.Header);
    AppendRawLines(Out, Data, Lines, Span.End, Lines.size());
    Data = Out;
    return true;
}

} // namespace

void TIniFile::WriteString(const AnsiString& Section, const AnsiString& Key, const AnsiString& Value)
{
    Write(nullptr, Section, Key, Value);
}

void TIniFile::WriteInteger(const AnsiString& Section, const AnsiString& Key, int Value)
{
    WriteString(Section, Key, AnsiString::number(Value));
}

void TIniFile::WriteBool(const AnsiString& Section, const AnsiString& Key, bool Value)
{
    WriteString(Section, Key, Value ? "1" : "0");
}

void TIniFile::WriteStrings(const AnsiString& Section, const QList<std::pair<AnsiString, AnsiString>>& Values)
{
    if (Values.isEmpty())
        return;
    const QByteArrayView SectionName = Trimmed(Section);
    for (const auto& [Key, Value] : Values)
        if (!StorableNames(SectionName, Trimmed(Key)))
            RaiseWriteError();
    QByteArray Data;
    if (!ReadExisting(Data))
        RaiseWriteError();
    for (const auto& [Key, Value] : Values)
        Data = WithValue(Data, SectionName, Trimmed(Key), Value);
    Save(Data);
}

QList<AnsiString> TIniFile::ReadSections() const
{
    const QByteArray Data = ReadIni(FFileName);
    QList<AnsiString> Names;
    qsizetype Used = 0;
    TLineScanner Scanner(Data);
    TLine Line;
    while (Scanner.Next(Line)) {
        if (Line.Kind != TLineKind::Header)
            continue;
        Used += Line.Name.size() + 1;
        if (Used > SectionListBuffer)
            break;
        Names.append(Line.Name.toByteArray());
    }
    return Names;
}

void TIniFile::EraseSection(const AnsiString& Section)
{
    QByteArray Data;
    if (!ReadExisting(Data))
        RaiseWriteError();
    if (!WithoutSection(Data, Trimmed(Section)))
        return; // nothing to erase, the file stays as it is
    Save(Data);
}

void TIniFile::ReplaceSection(const AnsiString& Erased, const AnsiString& Section, const AnsiString& Key,
    const AnsiString& Value)
{
    Write(&Erased, Section, Key, Value);
}

void TIniFile::Write(const AnsiString* Erased, const AnsiString& Section, const AnsiString& Key,
    const AnsiString& Value)
{
    const QByteArrayView SectionName = Trimmed(Section);
    const QByteArrayView KeyName = Trimmed(Key);
    // Names that cannot be stored are refused: nothing is written.
    if (!StorableNames(SectionName, KeyName))
        RaiseWriteError();

    // An erase and the write are worked out on the bytes and reach the file
    // in one replacement: a failed write leaves the erased section in place.
    QByteArray Data;
    if (!ReadExisting(Data))
        RaiseWriteError();
    if (Erased)
        WithoutSection(Data, Trimmed(*Erased));
    Save(WithValue(Data, SectionName, KeyName, Value));
}

bool TIniFile::ReadExisting(QByteArray& Data) const
{
    // A file that exists but cannot be read must not be replaced by one that
    // holds only the new value.
    return !QFile::exists(FFileName) || ReadWholeFile(FFileName, Data);
}

void TIniFile::Save(const QByteArray& Bytes) const
{
    try {
        WriteFileAtomic(FFileName, Bytes);
    } catch (const EInOutError&) {
        RaiseWriteError();
    }
}

void TIniFile::RaiseWriteError() const
{
    throw EIniFileError(QStringLiteral("Unable to write to ") + QFileInfo(FFileName).absoluteFilePath());
}
