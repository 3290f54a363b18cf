#pragma once
// What every fuzz target shares: cutting an input into fields, and stopping
// with a readable account when a property does not hold. A target aborts on
// a broken property, so libFuzzer keeps the input as a crash and the replay
// of the saved corpus fails the test run.
#include "platform/AnsiText.h"
#include <QByteArray>
#include <QFile>
#include <optional>
#include <QList>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

// An input read as small numbers and text fields. A field ends at a
// backslash followed by any byte but a second backslash ("\\\\" stands for
// one backslash in the field), so one inserted or removed byte moves one
// field boundary at most, and a saved input can be read in an editor.
class TFuzzInput {
public:
    TFuzzInput(const uint8_t* Data, size_t Size)
        : FData(reinterpret_cast<const char*>(Data))
        , FSize(Size)
    {
    }

    bool AtEnd() const { return FPos >= FSize; }

    // The next byte; 0 once the input is used up.
    uint8_t Byte() { return AtEnd() ? 0 : static_cast<uint8_t>(FData[FPos++]); }

    // The next field, at most MaxLength bytes (the rest of a longer field is
    // left for the next read).
    QByteArray Field(qsizetype MaxLength = 1 << 16)
    {
        QByteArray Result;
        while (!AtEnd() && Result.size() < MaxLength) {
            char C = FData[FPos++];
            if (C == '\\' && !AtEnd()) {
                C = FData[FPos++];
                if (C != '\\')
                    break;
            }
            Result.append(C);
        }
        return Result;
    }

    // Everything not read yet, as it stands.
    QByteArray Rest()
    {
        const size_t From = FPos;
        FPos = FSize;
        return QByteArray(FData + From, qsizetype(FSize - From));
    }

private:
    const char* FData;
    size_t FSize;
    size_t FPos = 0;
};

// Bytes as a C string literal, so a failing input can be pasted into a test.
// A value as the address book stores it: blanks (code 32 or less) trimmed,
// then ';' and the other control characters inside it made ',' and ' '.
inline QByteArray StoredValue(const QByteArray& Value)
{
    qsizetype Start = 0, End = Value.size();
    while (Start < End && static_cast<unsigned char>(Value[Start]) <= 32)
        ++Start;
    while (End > Start && static_cast<unsigned char>(Value[End - 1]) <= 32)
        --End;
    QByteArray V = Value.mid(Start, End - Start);
    for (char& C : V)
        C = C == ';' ? ',' : (static_cast<unsigned char>(C) < 32 ? ' ' : C);
    return V;
}

inline std::string CLiteral(const QByteArray& Bytes)
{
    static const char Hex[] = "0123456789ABCDEF";
    std::string Out = "\"";
    bool AfterHexEscape = false;
    for (const char C : Bytes) {
        const auto U = static_cast<unsigned char>(C);
        const bool IsHexDigit = (U >= '0' && U <= '9') || (U >= 'a' && U <= 'f') || (U >= 'A' && U <= 'F');
        if (AfterHexEscape && IsHexDigit)
            Out += "\" \""; // "\x41" "B": a hex escape would swallow the digit
        AfterHexEscape = false;
        if (C == '"' || C == '\\') {
            Out += '\\';
            Out += C;
        } else if (C == '\r') {
            Out += "\\r";
        } else if (C == '\n') {
            Out += "\\n";
        } else if (C == '\t') {
            Out += "\\t";
        } else if (U >= 32 && U < 127) {
            Out += C;
        } else {
            Out += "\\x";
            Out += Hex[U >> 4];
            Out += Hex[U & 15];
            AfterHexEscape = true;
        }
    }
    Out += '"';
    return Out;
}

// A list of texts as one shown value: the items as literals.
inline std::string ListLiteral(const QList<QByteArray>& Items)
{
    std::string Out = "{";
    for (qsizetype I = 0; I < Items.size(); ++I) {
        if (I > 0)
            Out += ", ";
        Out += CLiteral(Items[I]);
    }
    return Out + "}";
}

inline std::string NumberText(long long Value) { return std::to_string(Value); }

using TShown = std::initializer_list<std::pair<const char*, std::string>>;

// Reports a broken property with the values that show it, then aborts.
[[noreturn]] inline void FuzzFail(const char* Property, TShown Values)
{
    std::fprintf(stderr, "\n*** property broken: %s\n", Property);
    for (const auto& [Name, Value] : Values)
        std::fprintf(stderr, "    %s = %s\n", Name, Value.c_str());
    std::fflush(stderr);
    std::abort();
}

// Checks a property; the values are rendered only when it fails, so that a
// check costs no more than its condition on the fuzzer's hot path.
#define PV_EXPECT(Holds, Property, ...)                                                                                \
    do {                                                                                                               \
        if (!(Holds))                                                                                                  \
            FuzzFail(Property, { __VA_ARGS__ });                                                                       \
    } while (false)

// ---- Files and INI text, for the targets over files -------------------------

// The file's bytes, or none when there is no file.
inline std::optional<QByteArray> FileBytes(const QString& Path)
{
    QFile File(Path);
    if (!File.exists())
        return std::nullopt;
    if (!File.open(QIODevice::ReadOnly))
        FuzzFail("the file can be read back", {});
    return File.readAll();
}

// Lays the file out as Bytes, or removes it for none.
inline void PutFile(const QString& Path, const std::optional<QByteArray>& Bytes)
{
    QFile::remove(Path);
    if (!Bytes)
        return;
    QFile File(Path);
    if (!File.open(QIODevice::WriteOnly) || File.write(*Bytes) != Bytes->size())
        FuzzFail("the file can be laid out", {});
}

// The blanks trimmed around names and values in an INI file.
inline bool IsIniBlank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '\v' || C == '\f'; }

inline QByteArray IniTrim(const QByteArray& Text)
{
    qsizetype Start = 0, End = Text.size();
    while (Start < End && IsIniBlank(Text[Start]))
        ++Start;
    while (End > Start && IsIniBlank(Text[End - 1]))
        --End;
    return Text.mid(Start, End - Start);
}

// Names match without regard to letter case or blanks around them.
inline QByteArray Fold(const QByteArray& Name) { return AnsiUpperCase(IniTrim(Name)); }
