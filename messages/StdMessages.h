#pragma once
#include "platform/AnsiText.h"
#include "platform/Errors.h"
#include <QList>

class TIniFile;

// The standard messages in "StdTekster.ini": one section per message, named
// by its description as typed; key "Tekst" holds its lines as delimited text
// with delimiter ',' and quote character byte 164.
inline constexpr char StdTextDelimiter = ',';
inline constexpr char StdTextQuote = char(0xA4);

// A standard message that the file could not give back whole; the message
// tells the user why, and nothing has been written.
class EStdTextNotStorable : public EPvError {
public:
    using EPvError::EPvError;
};

class TStdMessages {
public:
    explicit TStdMessages(TIniFile& Ini) : FIni(Ini) {}

    // Section names in file order (within the INI reader's name buffer).
    QList<AnsiString> Names() const;
    // The stored lines of a message; none when the section or key is missing.
    // A quoted item without its closing quote character (hand-edited, or cut
    // at the INI reader's 2047 characters) runs to the end of the text.
    QList<AnsiString> Lines(const AnsiString& Name) const;
    // The message as it goes into the message text: its lines joined by
    // CR LF, with no line break after the last one. A break there would be
    // counted, charged and sent although the user cannot see it.
    AnsiString MessageText(const AnsiString& Name) const;
    // Stores Lines under Name (untrimmed; an existing section of that name in
    // any letter case is written into). When Replaced is not empty, that
    // section is erased in the same change of the file: either the old entry
    // stays or the new one is stored. A section that does not exist after
    // the erase is added at the end of the file. Lines that would not read
    // back whole (longer than the INI reader gives back, or holding a line
    // break or NUL) are refused with EStdTextNotStorable before anything is
    // written.
    void Save(const AnsiString& Replaced, const AnsiString& Name, const QList<AnsiString>& Lines);
    void Erase(const AnsiString& Name);

private:
    TIniFile& FIni;
};
