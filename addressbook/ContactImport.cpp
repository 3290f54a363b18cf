#include "addressbook/ContactImport.h"
#include "addressbook/NumberRules.h"
#include "service/XmlText.h"
#include <QStringDecoder>
#include <algorithm>
#include <optional>

namespace {

bool IsValidUtf8(const QByteArray& Bytes)
{
    QStringDecoder Decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString Ignored = Decoder.decode(Bytes);
    return !Decoder.hasError();
}

bool HasNonAscii(const QByteArray& Bytes)
{
    for (const char C : Bytes)
        if (static_cast<unsigned char>(C) >= 0x80)
            return true;
    return false;
}

} // namespace

AnsiString CsvFileText(const QByteArray& Bytes)
{
    // Spreadsheets and address books of today export UTF-8; files from the
    // program's first platform are code page 1252, and one of those holding
    // Danish letters is practically never valid UTF-8. Some editors and
    // spreadsheets save "Unicode text": UTF-16 behind its byte-order mark.
    AnsiString Marked;
    bool Whole = true;
    if (DecodeMarkedText(Bytes, Marked, Whole))
        return Marked;
    if (HasNonAscii(Bytes) && IsValidUtf8(Bytes))
        return Utf8ToAnsi(Bytes);
    return Bytes;
}

QList<AnsiString> TextLines(const AnsiString& Text)
{
    QList<AnsiString> Lines;
    ForEachAnsiLine(Text, [&Lines](QByteArrayView Line) { Lines.append(Line.toByteArray()); });
    return Lines;
}

namespace {

enum TColumn { cOther, cFirstName, cLastName, cNumber };

bool IsBlank(QByteArrayView Value)
{
    for (const char C : Value)
        if (static_cast<unsigned char>(C) > 32)
            return false;
    return true;
}

// The text up to its first NUL, where every reading of a file stops.
QByteArrayView UpToNul(QByteArrayView Text)
{
    const qsizetype Nul = Text.indexOf('\0');
    return Nul >= 0 ? Text.first(Nul) : Text;
}

// The first line of a text (up to CR or LF).
QByteArrayView FirstLine(QByteArrayView Text)
{
    qsizetype End = 0;
    while (End < Text.size() && Text[End] != '\r' && Text[End] != '\n')
        ++End;
    return Text.first(End);
}

// The first line's columns by the semicolon rules: the line lower-cased,
// cut like the extra numbers with ';' alone, each name trimmed.
QList<TColumn> SemicolonColumns(QByteArrayView Header)
{
    QList<TColumn> Columns;
    ForEachItem(AnsiLowerCase(Header.toByteArray()), ";", [&Columns](QByteArrayView Name) {
        const AnsiString Trimmed = TrimAnsi(Name.toByteArray());
        Columns.append(Trimmed == "fornavn" ? cFirstName
                : Trimmed == "efternavn"    ? cLastName
                : Trimmed == "nummer"       ? cNumber
                                            : cOther);
    });
    return Columns;
}

// Every line after the first by the semicolon rules, handed to
// Visit(Line, Count, AnyValue, First, Last, Number): Count values, AnyValue
// when one of them is not blank; the three views are filled only for a line
// with as many values as there are columns.
template <class F> void ForEachSemicolonLine(QByteArrayView Text, const QList<TColumn>& Columns, F&& Visit)
{
    qsizetype LineNo = 0;
    ForEachAnsiLine(Text, [&](QByteArrayView Line) {
        if (++LineNo == 1)
            return;
        // Counted first; only the three values that matter are then kept.
        qsizetype Count = 0;
        bool AnyValue = false;
        ForEachItem(Line, ";", [&](QByteArrayView Value) {
            ++Count;
            AnyValue = AnyValue || !IsBlank(Value);
        });
        QByteArrayView First;
        QByteArrayView Last;
        QByteArrayView Number;
        if (Count == Columns.size()) {
            qsizetype Column = 0;
            // When a name heads several columns, the last of them wins.
            ForEachItem(Line, ";", [&](QByteArrayView Value) {
                switch (Columns[Column++]) {
                case cFirstName:
                    First = Value;
                    break;
                case cLastName:
                    Last = Value;
                    break;
                case cNumber:
                    Number = Value;
                    break;
                case cOther:
                    break;
                }
            });
        }
        Visit(LineNo, Count, AnyValue, First, Last, Number);
    });
}

TSkippedLine Skip(qsizetype Line, TSkipReason Reason, qsizetype Fields = 0, AnsiString Name = AnsiString())
{
    TSkippedLine S;
    S.Line = Line;
    S.Reason = Reason;
    S.Fields = Fields;
    S.Name = std::move(Name);
    return S;
}

// A name as one line of text, for telling the user which person it was.
AnsiString OneLineName(const AnsiString& First, const AnsiString& Last)
{
    AnsiString Name = TrimAnsi(TrimAnsi(First) + ' ' + TrimAnsi(Last));
    for (char& C : Name)
        if (static_cast<unsigned char>(C) < 32)
            C = ' ';
    return Name;
}

// ---- Exports ---------------------------------------------------------------

// The separator of an export, by its first line outside quotes: ';' where
// there is one (a spreadsheet in a Danish locale), else a tab (a
// spreadsheet's "Unicode text"), else ',' (address book exports).
char ExportSeparator(QByteArrayView Text)
{
    bool Quoted = false;
    bool Tab = false;
    for (const char C : Text) {
        if (C == '"')
            Quoted = !Quoted;
        else if (!Quoted && (C == '\r' || C == '\n'))
            break;
        else if (!Quoted && C == ';')
            return ';';
        else if (!Quoted && C == '\t')
            Tab = true;
    }
    return Tab ? '\t' : ',';
}

// The records of an export, handed to Visit(Line, Fields, Unclosed): Line
// is where the record begins (a line ends at CR, LF or CR LF, inside quotes
// too), Unclosed is true when a quote opened and never closed, so that the
// record's last value runs to the end of the text. A value that begins with
// '"' (blanks before it dropped) runs to the next single '"', a doubled one
// standing for one; what follows up to the separator is kept as it stands.
// A record ends at a line break outside quotes; a final one adds no empty
// record.
template <class F> void ForEachRecord(QByteArrayView Text, char Separator, F&& Visit)
{
    const char* D = Text.data();
    const qsizetype End = Text.size();
    qsizetype I = 0;
    qsizetype LineNo = 1;
    QList<QByteArray> Fields;
    while (I < End) {
        const qsizetype RecordLine = LineNo;
        bool Unclosed = false;
        Fields.clear();
        for (;;) {
            QByteArray Field;
            qsizetype J = I;
            while (J < End && D[J] == ' ')
                ++J;
            if (J < End && D[J] == '"') {
                I = J + 1;
                for (;;) {
                    qsizetype Q = I;
                    while (Q < End && D[Q] != '"') {
                        if (D[Q] == '\r' || (D[Q] == '\n' && D[Q - 1] != '\r'))
                            ++LineNo;
                        ++Q;
                    }
                    Field.append(D + I, Q - I);
                    if (Q >= End) {
                        I = End;
                        Unclosed = true;
                        break;
                    }
                    if (Q + 1 < End && D[Q + 1] == '"') {
                        Field.append('"');
                        I = Q + 2;
                        continue;
                    }
                    I = Q + 1;
                    break;
                }
            }
            const qsizetype Rest = I;
            while (I < End && D[I] != Separator && D[I] != '\r' && D[I] != '\n')
                ++I;
            Field.append(D + Rest, I - Rest);
            Fields.append(std::move(Field));
            if (I < End && D[I] == Separator) {
                ++I;
                continue;
            }
            break;
        }
        if (I < End) {
            if (D[I] == '\r' && I + 1 < End && D[I + 1] == '\n')
                ++I;
            ++I;
            ++LineNo;
        }
        Visit(RecordLine, std::as_const(Fields), Unclosed);
    }
}

// The names exports give the three values, lower-case. Outlook (English and
// Danish), Thunderbird, Google Contacts (both of its layouts) and sheets
// made by hand; a number column holds mobile numbers only, since a
// landline cannot take an SMS.
bool IsOneOf(const AnsiString& Name, std::initializer_list<const char*> Names)
{
    for (const char* N : Names)
        if (Name == N)
            return true;
    return false;
}

bool IsFirstNameColumn(const AnsiString& Name) { return IsOneOf(Name, { "fornavn", "first name", "given name" }); }

bool IsLastNameColumn(const AnsiString& Name) { return IsOneOf(Name, { "efternavn", "last name", "family name" }); }

bool IsNumberColumn(const AnsiString& Name)
{
    return IsOneOf(
        Name, { "nummer", "mobil", "mobilnummer", "mobiltelefon", "mobile", "mobile phone", "mobile number" });
}

// Google Contacts puts each number in a pair of columns, "Phone 1 - Type"
// (or "- Label") and "Phone 1 - Value", the kind of number in the first.
bool IsPhonePairColumn(const AnsiString& Name, AnsiString& Pair, bool& IsValue)
{
    static const QByteArray Phone = "phone ";
    if (!Name.startsWith(Phone))
        return false;
    const qsizetype Dash = Name.indexOf(" - ", Phone.size());
    if (Dash <= Phone.size())
        return false;
    const QByteArray N = Name.mid(Phone.size(), Dash - Phone.size());
    for (const char C : N)
        if (C < '0' || C > '9')
            return false;
    const QByteArray Part = Name.mid(Dash + 3);
    if (Part != "type" && Part != "label" && Part != "value")
        return false;
    Pair = N;
    IsValue = Part == "value";
    return true;
}

// A number's kind as Google Contacts writes it ("Mobile", and "* Mobile"
// for the one marked as the contact's main number).
bool IsMobileKind(QByteArrayView Kind)
{
    AnsiString K = TrimAnsi(AnsiLowerCase(Kind.toByteArray()));
    if (K.startsWith('*'))
        K = TrimAnsi(K.mid(1));
    return K == "mobile" || K == "mobil" || K == "cell";
}

struct TExportColumns {
    qsizetype First = -1;
    qsizetype Last = -1;
    QList<qsizetype> Numbers;
    struct TPhonePair {
        AnsiString Pair;
        qsizetype Kind = -1;
        qsizetype Value = -1;
    };
    QList<TPhonePair> Phones;

    explicit TExportColumns(const QList<QByteArray>& Header)
    {
        for (qsizetype C = 0; C < Header.size(); ++C) {
            const AnsiString Name = TrimAnsi(AnsiLowerCase(Header[C]));
            AnsiString Pair;
            bool IsValue = false;
            if (IsFirstNameColumn(Name)) {
                if (First < 0)
                    First = C;
            } else if (IsLastNameColumn(Name)) {
                if (Last < 0)
                    Last = C;
            } else if (IsNumberColumn(Name)) {
                Numbers.append(C);
            } else if (IsPhonePairColumn(Name, Pair, IsValue)) {
                auto It = std::find_if(
                    Phones.begin(), Phones.end(), [&Pair](const TPhonePair& P) { return P.Pair == Pair; });
                if (It == Phones.end())
                    It = Phones.insert(Phones.end(), TPhonePair { Pair });
                (IsValue ? It->Value : It->Kind) = C;
            }
        }
        Phones.removeIf([](const TPhonePair& P) { return P.Kind < 0 || P.Value < 0; });
    }

    bool HasNumber() const { return !Numbers.isEmpty() || !Phones.isEmpty(); }

    // The first mobile number the record gives: a number column's, else
    // the first pair whose kind is mobile (of several numbers Google puts
    // in one value, " ::: " between them, the first).
    QByteArray Number(const QList<QByteArray>& Fields) const
    {
        for (const qsizetype C : Numbers)
            if (!IsBlank(Fields[C]))
                return Fields[C];
        for (const TPhonePair& P : Phones) {
            if (!IsMobileKind(Fields[P.Kind]))
                continue;
            const QByteArray& Value = Fields[P.Value];
            const qsizetype More = Value.indexOf(" ::: ");
            const QByteArray Head = More >= 0 ? Value.first(More) : Value;
            if (!IsBlank(Head))
                return Head;
        }
        return QByteArray();
    }
};

void ReadExport(QByteArrayView Text, TContactImport& Import)
{
    Import.Export = true;
    Import.Separator = ExportSeparator(Text);
    std::optional<TExportColumns> Columns;
    ForEachRecord(Text, Import.Separator, [&](qsizetype Line, const QList<QByteArray>& Fields, bool Unclosed) {
        if (!Columns) {
            Columns.emplace(Fields);
            Import.Columns = Fields.size();
            Import.NumberColumn = Columns->HasNumber();
            return;
        }
        if (std::all_of(Fields.begin(), Fields.end(), [](const QByteArray& F) { return IsBlank(F); }))
            return;
        if (Unclosed) {
            Import.Skipped.append(Skip(Line, TSkipReason::UnclosedQuote));
        } else if (Fields.size() != Import.Columns) {
            Import.Skipped.append(Skip(Line, TSkipReason::FieldCount, Fields.size()));
        } else if (!Import.NumberColumn) {
            Import.Skipped.append(Skip(Line, TSkipReason::NoNumberColumn));
        } else {
            TImportedPerson P;
            P.FirstName = Columns->First >= 0 ? Fields[Columns->First] : QByteArray();
            P.LastName = Columns->Last >= 0 ? Fields[Columns->Last] : QByteArray();
            P.Number = Columns->Number(Fields);
            if (!IsBlank(P.Number))
                Import.Persons.append(std::move(P));
            else if (IsBlank(P.FirstName) && IsBlank(P.LastName))
                Import.Skipped.append(Skip(Line, TSkipReason::NoNameNoNumber));
            else
                Import.Skipped.append(Skip(Line, TSkipReason::NoNumber, 0, OneLineName(P.FirstName, P.LastName)));
        }
    });
}

// Each Contact element of a result text, in order, handed to
// Visit(const AnsiString& Contact) with its content.
template <class F> void ForEachRemoteContact(const AnsiString& Result, F&& Visit)
{
    static const QByteArray Open = "<Contact>";
    static const QByteArray Close = ClosingTag(Open);
    const AnsiString Contacts = GetElementText(Result, "<Contacts>");
    // Each contact is taken through the end of its own closing tag, whatever
    // lies between two of them (an answer laid out with line breaks and
    // indentation included), and the walk moves an offset instead of cutting
    // the text, so a long list costs one pass.
    qsizetype From = 0;
    for (;;) {
        const qsizetype Start = Contacts.indexOf(Open, From);
        if (Start < 0)
            break;
        const qsizetype Inner = Start + Open.size();
        const qsizetype End = Contacts.indexOf(Close, Inner);
        if (End < 0 || End == Inner)
            break; // no complete contact left, or an empty one: the list ends
        From = End + Close.size();
        Visit(Contacts.mid(Inner, End - Inner));
    }
}

AnsiString RemoteName(const AnsiString& Contact, const char* Tag)
{
    return XmlUnescape(Utf8ToAnsi(GetElementText(Contact, Tag)));
}

} // namespace

QList<TImportedPerson> ParseCsvImport(const AnsiString& Text, bool& HasLines)
{
    const QByteArrayView Whole = UpToNul(Text);
    HasLines = !Whole.isEmpty();
    QList<TImportedPerson> Persons;
    if (!HasLines)
        return Persons;
    const QList<TColumn> Columns = SemicolonColumns(FirstLine(Whole));
    ForEachSemicolonLine(Whole, Columns,
        [&](qsizetype, qsizetype Count, bool, QByteArrayView First, QByteArrayView Last, QByteArrayView Number) {
            if (Count == Columns.size())
                Persons.append({ First.toByteArray(), Last.toByteArray(), Number.toByteArray() });
        });
    return Persons;
}

TContactImport ReadCsvImport(const AnsiString& Text)
{
    TContactImport Import;
    const QByteArrayView Whole = UpToNul(Text);
    Import.HasLines = !Whole.isEmpty();
    if (!Import.HasLines)
        return Import;
    const QList<TColumn> Columns = SemicolonColumns(FirstLine(Whole));
    // A first line without any of the three names gives no person by the
    // semicolon rules (every line's three values are empty); only such a
    // file is read as an export, so every file those rules import from
    // imports as it always did.
    if (std::all_of(Columns.begin(), Columns.end(), [](TColumn C) { return C == cOther; })) {
        ReadExport(Whole, Import);
        return Import;
    }
    Import.Columns = Columns.size();
    Import.NumberColumn = Columns.contains(cNumber);
    ForEachSemicolonLine(Whole, Columns,
        [&](qsizetype Line, qsizetype Count, bool AnyValue, QByteArrayView First, QByteArrayView Last,
            QByteArrayView Number) {
            if (!AnyValue)
                return;
            if (Count != Columns.size())
                Import.Skipped.append(Skip(Line, TSkipReason::FieldCount, Count));
            else if (IsBlank(First) && IsBlank(Last) && IsBlank(Number))
                Import.Skipped.append(Skip(Line, TSkipReason::NoNameNoNumber));
            else
                Import.Persons.append({ First.toByteArray(), Last.toByteArray(), Number.toByteArray() });
        });
    return Import;
}

QList<TImportedPerson> ParseRemoteContacts(const AnsiString& Result)
{
    QList<TImportedPerson> Persons;
    ForEachRemoteContact(Result, [&Persons](const AnsiString& Contact) {
        AnsiString Number = GetElementText(Contact, "<Number>");
        if (Number.isEmpty())
            return;
        Persons.append({ RemoteName(Contact, "<FirstName>"), RemoteName(Contact, "<LastName>"), std::move(Number) });
    });
    return Persons;
}

TContactImport ReadRemoteContacts(const AnsiString& Result)
{
    TContactImport Import;
    Import.HasLines = true;
    Import.NumberColumn = true;
    qsizetype Place = 0;
    ForEachRemoteContact(Result, [&](const AnsiString& Contact) {
        ++Place;
        TImportedPerson P { RemoteName(Contact, "<FirstName>"), RemoteName(Contact, "<LastName>"),
            GetElementText(Contact, "<Number>") };
        if (P.Number.isEmpty() && !(IsBlank(P.FirstName) && IsBlank(P.LastName)))
            Import.Skipped.append(Skip(Place, TSkipReason::NoNumber, 0, OneLineName(P.FirstName, P.LastName)));
        else if (IsBlank(P.FirstName) && IsBlank(P.LastName) && IsBlank(P.Number))
            Import.Skipped.append(Skip(Place, TSkipReason::NoNameNoNumber));
        else
            Import.Persons.append(std::move(P));
    });
    return Import;
}
