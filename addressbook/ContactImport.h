#pragma once
#include "addressbook/AddressBook.h"
#include "platform/AnsiText.h"
#include <QList>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

class QIODevice;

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

// How much of a CSV file an import takes on, and in what steps it reads it.
// A file beyond the caps is refused whole, with the line that broke them.
struct TCsvLimits {
    qsizetype MaxColumns = 1000; // names in the first line
    qsizetype MaxLineBytes = qsizetype(1) << 20; // one line, or one record whose quotes span lines
    qsizetype ChunkBytes = qsizetype(1) << 20; // read at a time; progress and cancelling between reads
};

// A CSV file's bytes as program text, line by line: text behind a
// byte-order mark (UTF-8, UTF-16 little or big endian; the mark dropped) is
// decoded and converted to code page 1252 ('?' for what it cannot hold);
// without a mark each line that is valid UTF-8 holding non-ASCII characters
// is decoded so, and every other line is taken as code page 1252 already.
// Line ends stay as they are; the text ends at its first NUL, where every
// reading of a file stops.
AnsiString CsvFileText(const QByteArray& Bytes);

// Lines of a text: a line ends at CR, LF or CR LF; reading stops at a NUL.
QList<AnsiString> TextLines(const AnsiString& Text);

// The persons of a CSV file (already program text) by the semicolon rules
// alone. Line 1, lower-cased, names the columns ("fornavn", "efternavn",
// "nummer", trimmed); every further line is split the same way and taken
// only when it has as many values as the header has names. HasLines is
// false for a file with no line at all. The menu command reads more names
// than these and takes only persons with a number (ReadCsvImport).
QList<TImportedPerson> ParseCsvImport(const AnsiString& Text, bool& HasLines);

// What a column of a CSV file holds, by its name in the first line
// (lower-cased and trimmed): the program's own names, those of Danish
// spreadsheets ("Mobil", "Tlf.", "Navn" for a whole name) and those of
// address book exports. A mobile number is taken before any other phone.
enum class TCsvColumn { Other, FirstName, LastName, WholeName, Mobile, Phone };
TCsvColumn CsvColumnKind(const AnsiString& Name);

// Why a line of a CSV file, or a contact of the operator's list, gave no
// person.
enum class TSkipReason {
    FieldCount, // not as many values as the first line has names
    NoNameNoNumber, // neither a name nor a number where the columns say
    NoNumber, // a name without a number
    InvalidNumber, // a number too short to be one (five digits or fewer)
    NoNumberColumn, // a file whose first line names no column of a number
    UnclosedQuote, // a quote that never ends: the rest of the file is this value
};

struct TSkippedLine {
    // CSV: the line of the file where it begins (the first line is 1);
    // operator: the contact's place in the list (the first is 1).
    qsizetype Line = 0;
    TSkipReason Reason = TSkipReason::FieldCount;
    qsizetype Fields = 0; // FieldCount: how many values the line has
    AnsiString Name; // NoNumber, InvalidNumber: the name it gives, as one line of text
    AnsiString Number; // InvalidNumber: the value that is no number, as one line of text
    bool operator==(const TSkippedLine&) const = default;
};

// Why a CSV file was not imported at all.
enum class TCsvError {
    None,
    LineTooLong, // ErrorLine is longer than TCsvLimits::MaxLineBytes
    TooManyColumns, // the first line names more than TCsvLimits::MaxColumns
    RecordTooLong, // a quoted value from ErrorLine on runs past MaxLineBytes
    ReadFailed, // the file could not be read (ReadError says why)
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
    // Lines holding characters beyond ASCII, read as UTF-8 and as code page
    // 1252 (a file without a byte-order mark), and the first of the latter.
    qsizetype Utf8Lines = 0;
    qsizetype AnsiLines = 0;
    qsizetype FirstAnsiLine = 0;
    // Persons left out because the group held their number already, or an
    // earlier line of the same import gave it (DropKnownNumbers).
    qsizetype Duplicates = 0;
    bool Cancelled = false;
    TCsvError Error = TCsvError::None;
    qsizetype ErrorLine = 0;
    QString ReadError;
};

// A CSV file (already program text) as the menu command imports it. A file
// whose first line names "fornavn", "efternavn" or "nummer" as
// ParseCsvImport reads them is cut by exactly its semicolon rules; any
// other file is read as an export of a spreadsheet or an address book:
// values separated by ";" when the first line holds one outside quotes,
// else by a tab, else by ","; quoted values with doubled quotes and line
// breaks in them; empty values kept. Either way the columns are found by
// CsvColumnKind; a line's number is its first valid mobile number (of
// several columns of a kind, the semicolon rules take the last, an export
// the first), else its first valid other phone number; a line without a
// valid number is left out and told why. A whole name ("Navn") is used
// where first and last name are blank, its last word as the last name.
// Lines of nothing but blanks and separators count neither as persons nor
// as skipped.
TContactImport ReadCsvImport(const AnsiString& Text, const TCsvLimits& Limits = {});
// The same of a file's bytes, each line decoded as CsvFileText says.
TContactImport ReadCsvImportBytes(const QByteArray& Bytes, const TCsvLimits& Limits = {});
// The same of an open file, read a chunk at a time, never whole: Progress
// gets the bytes read so far after every chunk, and Cancel is looked at
// before every read (a cancelled import has Cancelled set and no more).
TContactImport ReadCsvImportFile(QIODevice& File, const TCsvLimits& Limits, const std::atomic<bool>* Cancel = nullptr,
    const std::function<void(qint64 Done)>& Progress = {});

// The operator's contact list as the menu command imports it: the persons
// of ParseRemoteContacts that the address book takes, and each contact left
// out, by its place in the list. Progress gets how far into Result the walk
// has come; Cancel is looked at between contacts.
TContactImport ReadRemoteContacts(const AnsiString& Result, const std::atomic<bool>* Cancel = nullptr,
    const std::function<void(qint64 Done, qint64 Total)>& Progress = {});

// The contacts of a GetRemoteContacts result text, in order: names from
// UTF-8 to code page 1252 and then unescaped, the number as it stands;
// contacts without a number are left out. The walk ends at the first empty
// Contact element or when no further one follows.
QList<TImportedPerson> ParseRemoteContacts(const AnsiString& Result);

// The form in which an import tells whether two numbers are one: cleaned
// (CleanNumber), a Danish number's "+45", "0045" or "45" before its eight
// digits dropped, so "+45 12 34 56 78", "004512345678" and "12345678" are
// the same number. A number with nothing to clean is compared as written.
AnsiString ImportNumberKey(const AnsiString& Number);

// Leaves out of Import.Persons each person whose number (ImportNumberKey)
// one of GroupNumbers has, or an earlier person of the import: the first
// keeps its place. Import.Duplicates counts those left out.
void DropKnownNumbers(TContactImport& Import, const QList<AnsiString>& GroupNumbers);

// One import's work away from the window's thread: reading the file (or
// walking the operator's list), leaving out the numbers the group holds,
// and making the persons ready to join the group (TPersonBatch), so that
// the window's thread is left with one merge. It owns copies of its inputs
// and touches nothing shared; its results are read on the window's thread
// once it has finished.
class TContactImportThread : public QThread {
    Q_OBJECT
public:
    // A CSV file, open for reading; the thread takes it over.
    TContactImportThread(
        std::unique_ptr<QIODevice> File, const TCsvLimits& Limits, TGroupSnapshot Group, QObject* Parent = nullptr);
    // The text of the operator's GetRemoteContacts result.
    TContactImportThread(const AnsiString& Result, TGroupSnapshot Group, QObject* Parent = nullptr);
    ~TContactImportThread() override;

    bool Remote() const { return FRemote; }
    // From any thread: the work stops at its next look (between chunks of
    // the file, or contacts of the list, and between its steps).
    void Cancel() { FCancel = true; }
    TContactImport& Import() { return FImport; }
    TPersonBatch& Batch() { return FBatch; }

signals:
    // From the worker, after every chunk: Done of Total bytes (Total -1
    // when the file's size is not known, a pipe).
    void Progress(qint64 Done, qint64 Total);

protected:
    void run() override;

private:
    void Work();
    const bool FRemote;
    std::unique_ptr<QIODevice> FFile;
    TCsvLimits FLimits;
    qint64 FTotal = -1;
    AnsiString FResult;
    TGroupSnapshot FGroup;
    std::atomic<bool> FCancel { false };
    TContactImport FImport;
    TPersonBatch FBatch;
};
