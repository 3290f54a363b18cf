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

// Why a line of a CSV file, or a contact of the operator's list, gave no
// person.
enum class TSkipReason {
    FieldCount, // not as many values as the first line has names
    NoNameNoNumber, // neither a name nor a number where the columns say
    NoNumber, // a name without a number (exports and the operator's list)
    NoNumberColumn, // an export whose first line names no column of a number
    UnclosedQuote, // a quote that never ends: the rest of the file is this value
};

struct TSkippedLine {
    // CSV: the line of the file where it begins (the first line is 1);
    // operator: the contact's place in the list (the first is 1).
    qsizetype Line = 0;
    TSkipReason Reason = TSkipReason::FieldCount;
    qsizetype Fields = 0; // FieldCount: how many values the line has
    AnsiString Name; // NoNumber: the name it gives, as one line of text
    bool operator==(const TSkippedLine&) const = default;
};

// What an import found: the persons to add (each with a name or a number,
// so the address book takes every one of them) and what it left out, why.
struct TContactImport {
    QList<TImportedPerson> Persons;
    QList<TSkippedLine> Skipped;
    bool HasLines = false; // false: the file has no line at all
    bool NumberColumn = false; // the first line names a column of numbers
    bool Export = false; // read as an export (quoted values), not by the semicolon rules
    char Separator = ';';
    qsizetype Columns = 0; // how many names the first line has
};

// A CSV file (already program text) as the menu command imports it. A file
// whose first line names "fornavn", "efternavn" or "nummer" as
// ParseCsvImport reads them is read by exactly those rules: the same
// persons in the same order, only those all of whose three values are blank
// left out (the address book would not take them). Any other file is read
// as an export of a spreadsheet or an address book: values separated by
// ";" when the first line holds one outside quotes, else by a tab, else by
// ","; quoted values with doubled quotes and line breaks in them; empty
// values kept; the columns found by the names such exports give them (and
// the three above), and only lines with a number taken. Lines of nothing
// but blanks and separators count neither as persons nor as skipped.
TContactImport ReadCsvImport(const AnsiString& Text);

// The operator's contact list as the menu command imports it: the persons
// of ParseRemoteContacts that the address book takes, and each contact left
// out, by its place in the list.
TContactImport ReadRemoteContacts(const AnsiString& Result);

// The contacts of a GetRemoteContacts result text, in order: names from
// UTF-8 to code page 1252 and then unescaped, the number as it stands;
// contacts without a number are left out. The walk ends at the first empty
// Contact element or when no further one follows.
QList<TImportedPerson> ParseRemoteContacts(const AnsiString& Result);
