#pragma once
#include "platform/AnsiText.h"
#include <QList>
#include <QString>
#include <utility>

// An INI file with the behaviour of the classic profile functions: the object
// only names its file, every read goes to the file at that moment and every
// write reaches it at once (replaced atomically, so a failed write leaves the
// old file whole; in a folder the user may not write, a file he may write is
// written in place). A new file is created owner-only, an existing one keeps
// its mode (see WriteFileAtomic). Section and key names match without regard to letter case.
// Files are code page 1252; CR LF, LF and CR all end a line when reading, and
// every line is written back with CR LF. Writes raise EIniFileError
// "Unable to write to <path>".
class TIniFile {
public:
    // The longest value ReadString gives back whole.
    static constexpr qsizetype MaxValueLength = 2047; // a 2048-byte buffer with its terminator

    explicit TIniFile(const QString& FileName);
    const QString& FileName() const { return FFileName; }

    // At most the first 2047 characters; a value enclosed in matching ' or "
    // is returned without them.
    AnsiString ReadString(const AnsiString& Section, const AnsiString& Key, const AnsiString& Default) const;
    // Decimal with sign, or "0x"/"0X" hexadecimal; anything else gives Default.
    int ReadInteger(const AnsiString& Section, const AnsiString& Key, int Default) const;
    // Any whole number other than 0 is true, 0 is false, anything else Default.
    bool ReadBool(const AnsiString& Section, const AnsiString& Key, bool Default) const;

    void WriteString(const AnsiString& Section, const AnsiString& Key, const AnsiString& Value);
    void WriteInteger(const AnsiString& Section, const AnsiString& Key, int Value);
    void WriteBool(const AnsiString& Section, const AnsiString& Key, bool Value);
    // Several keys of one section, in this order, in one replacement of the
    // file: either every value is written or none is.
    void WriteStrings(const AnsiString& Section, const QList<std::pair<AnsiString, AnsiString>>& Values);

    // Section names in file order, as far as they fit a 16384-byte buffer
    // (each name with one terminating byte).
    QList<AnsiString> ReadSections() const;
    void EraseSection(const AnsiString& Section);
    // EraseSection(Erased) then WriteString(Section, Key, Value) as one
    // atomic replacement of the file: either both take effect or neither.
    // Section is looked up after the erase, so when it names the erased
    // section (in any letter case) it goes to the end of the file.
    void ReplaceSection(const AnsiString& Erased, const AnsiString& Section, const AnsiString& Key,
        const AnsiString& Value);

private:
    // The current bytes of the file; false when it exists but cannot be read.
    bool ReadExisting(QByteArray& Data) const;
    // Replaces the file atomically; raises EIniFileError on failure.
    void Save(const QByteArray& Bytes) const;
    [[noreturn]] void RaiseWriteError() const;
    // WriteString, after erasing the section Erased when it is given.
    void Write(const AnsiString* Erased, const AnsiString& Section, const AnsiString& Key, const AnsiString& Value);

    QString FFileName;
};
