#pragma once
#include "platform/AnsiText.h"
#include <QList>

// One person an import hands to AddPerson (values untrimmed; AddPerson trims).
struct TImportedPerson {
    AnsiString FirstName;
    AnsiString LastName;
    AnsiString Number;
    bool operator==(const TImportedPerson&) const = default;
};

// The group names the imports put their persons into.
inline constexpr const char* CsvImportGroup = "CSV Import";
inline constexpr const char* RemoteImportGroup = "Pelko import";

// A CSV file's bytes as program text: text behind a byte-order mark
// (UTF-8, UTF-16 little or big endian; the mark dropped), or valid UTF-8
// holding non-ASCII characters, is decoded and converted to code page 1252
// ('?' for what it cannot hold); anything else is taken as code page 1252
// already.
AnsiString CsvFileText(const QByteArray& Bytes);

// Lines of a text: a line ends at CR, LF or CR LF; reading stops at a NUL.
QList<AnsiString> TextLines(const AnsiString& Text);

// The persons of a CSV file (already program text). Line 1, lower-cased,
// names the columns ("fornavn", "efternavn", "nummer", trimmed); every
// further line is split the same way and taken only when it has as many
// values as the header has names. HasLines is false for a file with no line
// at all (nothing is then added and nothing written).
QList<TImportedPerson> ParseCsvImport(const AnsiString& Text, bool& HasLines);

// The contacts of a GetRemoteContacts result text, in order: names from
// UTF-8 to code page 1252 and then unescaped, the number as it stands;
// contacts without a number are left out. The walk ends at the first empty
// Contact element or when no further one follows.
QList<TImportedPerson> ParseRemoteContacts(const AnsiString& Result);
