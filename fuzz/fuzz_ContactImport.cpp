// The two imports: a CSV file's bytes and a GetRemoteContacts result. Any
// input reads without a crash in one pass; each line's character set is
// chosen as its rule says; what the imports hand on has the shape the
// address book relies on (a remote contact always has a number, a CSV value
// is never empty and never spans lines, the menu command's persons all have
// a valid number); the menu command's reading takes the semicolon rules'
// persons with a valid number wherever those rules find a column and no
// other name is known, and accounts for what it leaves out line by line; a
// file read a few bytes at a time reads as it does whole; a re-import leaves
// out every number the group has; and persons written out in either
// format, or as an address book's export, come back as they were.
#include "FuzzSupport.h"
#include "addressbook/ContactImport.h"
#include "addressbook/NumberRules.h"
#include "service/XmlText.h"
#include <algorithm>
#include <string>

namespace {

std::string Lit(const QByteArray& B) { return CLiteral(B); }

std::string Persons(const QList<TImportedPerson>& List)
{
    QList<QByteArray> Lines;
    for (const TImportedPerson& P : List)
        Lines.append(P.FirstName + "|" + P.LastName + "|" + P.Number);
    return ListLiteral(Lines);
}

// Well-formed UTF-8: no stray continuation byte, no cut-off sequence, no
// overlong form, no surrogate, nothing above U+10FFFF.
bool IsUtf8(const QByteArray& Bytes)
{
    qsizetype I = 0;
    const qsizetype N = Bytes.size();
    while (I < N) {
        const auto B = static_cast<unsigned char>(Bytes[I]);
        int More;
        char32_t C;
        if (B < 0x80) {
            ++I;
            continue;
        } else if (B >= 0xC2 && B <= 0xDF) {
            More = 1;
            C = B & 0x1F;
        } else if (B >= 0xE0 && B <= 0xEF) {
            More = 2;
            C = B & 0x0F;
        } else if (B >= 0xF0 && B <= 0xF4) {
            More = 3;
            C = B & 0x07;
        } else {
            return false;
        }
        if (I + More >= N)
            return false;
        for (int K = 1; K <= More; ++K) {
            const auto Next = static_cast<unsigned char>(Bytes[I + K]);
            if ((Next & 0xC0) != 0x80)
                return false;
            C = C << 6 | (Next & 0x3F);
        }
        if ((More == 2 && C < 0x800) || (More == 3 && C < 0x10000) || C > 0x10FFFF || (C >= 0xD800 && C <= 0xDFFF))
            return false;
        I += 1 + More;
    }
    return true;
}

bool HasHighBytes(const QByteArray& Bytes)
{
    for (const char C : Bytes)
        if (static_cast<unsigned char>(C) >= 0x80)
            return true;
    return false;
}

// UTF-16 read plainly, two bytes a unit: a pair of surrogates is one
// character (never one code page 1252 holds), anything else not a character
// (a lone surrogate, a last odd byte) is one '?' as well.
QByteArray Utf16ToAnsiPlainly(const QByteArray& Bytes, bool BigEndian)
{
    QByteArray Out;
    const auto Unit = [&](qsizetype I) -> char16_t {
        const auto A = static_cast<unsigned char>(Bytes[I]), B = static_cast<unsigned char>(Bytes[I + 1]);
        return BigEndian ? char16_t(A << 8 | B) : char16_t(B << 8 | A);
    };
    qsizetype I = 0;
    while (I + 1 < Bytes.size()) {
        const char16_t U = Unit(I);
        I += 2;
        if (QChar::isHighSurrogate(U) && I + 1 < Bytes.size() && QChar::isLowSurrogate(Unit(I))) {
            I += 2;
            Out.append('?');
        } else if (QChar::isSurrogate(U)) {
            Out.append('?');
        } else {
            Out.append(QStringToAnsi(QString(QChar(U))));
        }
    }
    if (I < Bytes.size())
        Out.append('?');
    return Out;
}

// Bytes up to their first NUL, cut into lines that keep their ends.
QList<QByteArray> LinesWithEnds(QByteArray Bytes)
{
    const qsizetype Nul = Bytes.indexOf('\0');
    if (Nul >= 0)
        Bytes.truncate(Nul);
    QList<QByteArray> Lines;
    qsizetype From = 0;
    for (qsizetype I = 0; I < Bytes.size(); ++I) {
        if (Bytes[I] != '\r' && Bytes[I] != '\n')
            continue;
        if (Bytes[I] == '\r' && I + 1 < Bytes.size() && Bytes[I + 1] == '\n')
            ++I;
        Lines.append(Bytes.mid(From, I + 1 - From));
        From = I + 1;
    }
    if (From < Bytes.size())
        Lines.append(Bytes.mid(From));
    return Lines;
}

void CheckFileText(const QByteArray& Bytes)
{
    QByteArray Expected;
    if (Bytes.startsWith("\xFF\xFE") || Bytes.startsWith("\xFE\xFF")) {
        Expected = Utf16ToAnsiPlainly(Bytes.mid(2), Bytes.startsWith("\xFE\xFF"));
        Expected.truncate(Expected.contains('\0') ? Expected.indexOf('\0') : Expected.size());
    } else {
        const bool Marked = Bytes.startsWith("\xEF\xBB\xBF");
        for (const QByteArray& Line : LinesWithEnds(Marked ? Bytes.mid(3) : Bytes))
            Expected += Marked || (HasHighBytes(Line) && IsUtf8(Line)) ? Utf8ToAnsi(Line) : Line;
    }
    const QByteArray Text = CsvFileText(Bytes);
    PV_EXPECT(Text == Expected, "each line's character set is chosen by its rule", { "Bytes", Lit(Bytes) },
        { "Text", Lit(Text) }, { "Expected", Lit(Expected) });
}

void CheckCsv(const QByteArray& Text)
{
    bool HasLines = false;
    const QList<TImportedPerson> Imported = ParseCsvImport(Text, HasLines);
    const QList<QByteArray> Lines = TextLines(Text);
    PV_EXPECT(HasLines == !Lines.isEmpty(), "a file has lines when its text has", { "Text", Lit(Text) });
    PV_EXPECT(Imported.size() <= qMax<qsizetype>(0, Lines.size() - 1), "at most one person per line after the first",
        { "Text", Lit(Text) }, { "Persons", Persons(Imported) });
    // Which columns the header names, read plainly where it holds no quote
    // (a quote would open a stretch in which ';' separates nothing).
    const QByteArray Header = Lines.isEmpty() ? QByteArray() : AnsiLowerCase(Lines.first());
    const bool Plain = !Header.contains('"') && !Header.contains('\'');
    bool HasFirst = false, HasLast = false, HasNumber = false;
    for (const QByteArray& Name : Header.split(';')) {
        const QByteArray N = TrimAnsi(Name);
        HasFirst = HasFirst || N == "fornavn";
        HasLast = HasLast || N == "efternavn";
        HasNumber = HasNumber || N == "nummer";
    }
    for (const TImportedPerson& P : Imported) {
        for (const QByteArray* Value : { &P.FirstName, &P.LastName, &P.Number })
            PV_EXPECT(!Value->contains('\r') && !Value->contains('\n') && !Value->contains('\0'),
                "an imported value stays on its line", { "Text", Lit(Text) }, { "Value", Lit(*Value) });
        // A named column always gives a value (an empty one is no value, and
        // a line one value short is not taken); an absent one gives none.
        if (Plain)
            PV_EXPECT(P.FirstName.isEmpty() != HasFirst && P.LastName.isEmpty() != HasLast
                    && P.Number.isEmpty() != HasNumber,
                "a column named in the header gives a value, and only then", { "Text", Lit(Text) },
                { "Persons", Persons(Imported) });
    }
}

bool Blank(const QByteArray& Value) { return TrimAnsi(Value).isEmpty(); }

bool Nobody(const TImportedPerson& P) { return Blank(P.FirstName) && Blank(P.LastName) && Blank(P.Number); }

bool NoNumber(const TImportedPerson& P) { return NumberKind(P.Number) == nkNone; }

// The first line names only columns the semicolon rules know, or columns
// nobody knows, and one number at most: the menu command then reads what
// they read. (Of several number columns they take the last, the menu
// command the last valid one.)
bool OnlyTheirNames(const QByteArray& Text)
{
    const QList<QByteArray> Lines = TextLines(Text);
    bool Only = true;
    int Numbers = 0;
    ForEachItem(AnsiLowerCase(Lines.value(0)), ";", [&](QByteArrayView Name) {
        const QByteArray N = TrimAnsi(Name.toByteArray());
        Numbers += N == "nummer";
        if (N != "fornavn" && N != "efternavn" && N != "nummer"
            && (CsvColumnKind(N) != TCsvColumn::Other || N.startsWith("phone ")))
            Only = false;
    });
    return Only && Numbers <= 1;
}

std::string Shown(const TContactImport& I)
{
    QList<QByteArray> Lines;
    Lines.append(QByteArray::number(I.HasLines) + " " + QByteArray::number(int(I.Error)) + " "
        + QByteArray::number(I.ErrorLine) + " " + QByteArray::number(I.Columns) + " " + I.Separator);
    for (const TImportedPerson& P : I.Persons)
        Lines.append(P.FirstName + "|" + P.LastName + "|" + P.Number);
    for (const TSkippedLine& S : I.Skipped)
        Lines.append(QByteArray::number(S.Line) + " " + QByteArray::number(int(S.Reason)) + " "
            + QByteArray::number(S.Fields) + " " + S.Name + "|" + S.Number);
    return ListLiteral(Lines);
}

void CheckCsvImport(const QByteArray& Text)
{
    const TContactImport Import = ReadCsvImport(Text);
    bool HasLines = false;
    QList<TImportedPerson> Before = ParseCsvImport(Text, HasLines);
    if (Import.Error != TCsvError::None) {
        PV_EXPECT(Import.Persons.isEmpty() && Import.Skipped.isEmpty(), "a file refused whole gives nothing",
            { "Text", Lit(Text) });
        return;
    }
    PV_EXPECT(Import.HasLines == HasLines, "both readings agree whether the file has lines", { "Text", Lit(Text) });
    const qsizetype Lines = TextLines(Text).size();
    PV_EXPECT(Import.Persons.size() + Import.Skipped.size() <= qMax<qsizetype>(0, Lines - 1),
        "at most one person or one left-out line per line after the first", { "Text", Lit(Text) },
        { "Persons", Persons(Import.Persons) });
    for (const TImportedPerson& P : Import.Persons)
        PV_EXPECT(!NoNumber(P), "every person has a number a message can go to", { "Text", Lit(Text) },
            { "Persons", Persons(Import.Persons) });
    qsizetype Previous = 1;
    for (const TSkippedLine& S : Import.Skipped) {
        PV_EXPECT(S.Line > Previous && S.Line <= Lines, "left-out lines are named in file order, after the first",
            { "Text", Lit(Text) }, { "Line", std::to_string(S.Line) });
        Previous = S.Line;
    }
    if (Import.Export) {
        // Read as an export only where the semicolon rules give nobody.
        PV_EXPECT(std::all_of(Before.begin(), Before.end(), Nobody),
            "a file the semicolon rules import from is never read as an export", { "Text", Lit(Text) },
            { "Persons", Persons(Before) });
        return;
    }
    if (!OnlyTheirNames(Text))
        return;
    Before.removeIf(NoNumber);
    PV_EXPECT(Import.Persons == Before, "the semicolon rules' persons with a number, in their order",
        { "Text", Lit(Text) }, { "Persons", Persons(Import.Persons) }, { "Before", Persons(Before) });
}

// A file's bytes read as they come, a few at a time, read as the decoded
// text does whole.
void CheckCsvImportBytes(const QByteArray& Bytes, uint8_t Chunk)
{
    const std::string Whole = Shown(ReadCsvImport(CsvFileText(Bytes)));
    const std::string Read = Shown(ReadCsvImportBytes(Bytes));
    PV_EXPECT(Read == Whole, "a file's bytes read as its decoded text", { "Bytes", Lit(Bytes) }, { "Read", Read },
        { "Whole", Whole });
    TCsvLimits Limits;
    Limits.ChunkBytes = 1 + Chunk % 7;
    const std::string Chunked = Shown(ReadCsvImportBytes(Bytes, Limits));
    PV_EXPECT(Chunked == Whole, "a file read a few bytes at a time reads as it does whole", { "Bytes", Lit(Bytes) },
        { "Chunk", std::to_string(Limits.ChunkBytes) }, { "Chunked", Chunked }, { "Whole", Whole });
}

// After leaving out what the group holds, no number is there twice.
void CheckKnownNumbers(const QList<TImportedPerson>& List)
{
    QList<QByteArray> Group;
    TContactImport Import;
    for (qsizetype I = 0; I < List.size(); ++I) {
        if (I % 3 == 0)
            Group.append(List[I].Number);
        else
            Import.Persons.append(List[I]);
    }
    const qsizetype Before = Import.Persons.size();
    DropKnownNumbers(Import, Group);
    QList<QByteArray> Keys;
    for (const QByteArray& N : Group)
        Keys.append(ImportNumberKey(N));
    for (const TImportedPerson& P : Import.Persons) {
        const QByteArray Key = ImportNumberKey(P.Number);
        PV_EXPECT(!Keys.contains(Key), "no number is imported twice", { "Number", Lit(P.Number) });
        Keys.append(Key);
    }
    PV_EXPECT(Import.Persons.size() + Import.Duplicates == Before, "every person left out is counted",
        { "Persons", Persons(Import.Persons) });
}

void CheckRemote(const QByteArray& Result)
{
    const QList<TImportedPerson> Imported = ParseRemoteContacts(Result);
    PV_EXPECT(Imported.size() <= Result.count("<Contact>"), "at most one person per contact element",
        { "Result", Lit(Result) }, { "Persons", Persons(Imported) });
    for (const TImportedPerson& P : Imported)
        PV_EXPECT(!P.Number.isEmpty() && Result.contains("<Number>" + P.Number + "</Number>"),
            "every imported number is there as it stands, and not empty", { "Result", Lit(Result) },
            { "Number", Lit(P.Number) });
}

// Persons from the input's fields, three at a time.
QList<TImportedPerson> PersonsFrom(TFuzzInput& In)
{
    QList<TImportedPerson> List;
    while (!In.AtEnd() && List.size() < 32) {
        TImportedPerson P;
        P.FirstName = In.Field(64);
        P.LastName = In.Field(64);
        P.Number = In.Field(32);
        List.append(P);
    }
    return List;
}

// A value a CSV line can carry whole: no separator, line end, NUL or quote,
// and not empty.
QByteArray CsvValue(const QByteArray& Value, char Fill)
{
    QByteArray V;
    for (const char C : Value)
        if (C != ';' && C != '\r' && C != '\n' && C != '\0' && C != '"' && C != '\'')
            V += C;
    return V.isEmpty() ? QByteArray(1, Fill) : V;
}

void CheckCsvRoundTrip(QList<TImportedPerson> List, uint8_t Layout)
{
    // Columns in one of a few orders, with a column the import ignores.
    static const char* const Headers[] = { "Fornavn;Efternavn;Nummer", "Nummer;By;EFTERNAVN; fornavn",
        "Efternavn;Nummer;Fornavn", " Fornavn ;Efternavn;Adresse;Nummer;" };
    const int H = Layout % 4;
    QByteArray File = Headers[H];
    for (TImportedPerson& P : List) {
        P.FirstName = CsvValue(P.FirstName, 'F');
        P.LastName = CsvValue(P.LastName, 'L');
        P.Number = CsvValue(P.Number, '1');
        const QByteArray Line = H == 0 ? P.FirstName + ";" + P.LastName + ";" + P.Number
            : H == 1                   ? P.Number + ";Karup;" + P.LastName + ";" + P.FirstName
            : H == 2                   ? P.LastName + ";" + P.Number + ";" + P.FirstName
                                       : P.FirstName + ";" + P.LastName + ";Vejen 1;" + P.Number + ";";
        File += (Layout & 4 ? "\n" : "\r\n") + Line;
    }
    if (Layout & 8)
        File += "\r\n";
    bool HasLines = false;
    const QList<TImportedPerson> Back = ParseCsvImport(File, HasLines);
    PV_EXPECT(HasLines && Back == List, "persons written as CSV import as they were", { "File", Lit(File) },
        { "Persons", Persons(List) }, { "Imported", Persons(Back) });
}

QByteArray Quoted(const QByteArray& Value)
{
    QByteArray Q = Value;
    return '"' + Q.replace('"', "\"\"") + '"';
}

// Persons as an address book exports them: every value quoted, quotes
// doubled, line breaks and separators inside values, a column the import
// ignores; with commas, semicolons or tabs between the values.
void CheckExportRoundTrip(QList<TImportedPerson> List, uint8_t Layout)
{
    static const char Separators[] = { ',', ';', '\t' };
    const char Separator = Separators[(Layout >> 5) % 3];
    const auto Record = [Separator](const QList<QByteArray>& Values) {
        QByteArray Line;
        for (const QByteArray& V : Values)
            Line += (Line.isEmpty() ? "" : QByteArray(1, Separator)) + Quoted(V);
        return Line;
    };
    QByteArray File = Record({ "First Name", "Notes", "Last Name", "Mobile Phone" });
    for (TImportedPerson& P : List) {
        for (QByteArray* Value : { &P.FirstName, &P.LastName, &P.Number })
            Value->replace('\0', "");
        if (NoNumber(P))
            P.Number += " 12345678";
        File += "\r\n" + Record({ P.FirstName, "a,\"b\";\tc\r\nd", P.LastName, P.Number });
    }
    const TContactImport Back = ReadCsvImport(File);
    PV_EXPECT(Back.Export && Back.Separator == Separator && Back.Persons == List && Back.Skipped.isEmpty(),
        "persons written as an export import as they were", { "File", Lit(File) }, { "Persons", Persons(List) },
        { "Imported", Persons(Back.Persons) });
}

void CheckRemoteRoundTrip(const QList<TImportedPerson>& List, uint8_t Layout)
{
    // Names as the service sends them: UTF-8, escaped; numbers as they
    // stand (without '<', which would end the element).
    QByteArray Contacts;
    QList<TImportedPerson> Expected;
    const QByteArray Between = Layout & 16 ? "\r\n  " : "";
    for (const TImportedPerson& P : List) {
        QByteArray Number = P.Number;
        Number.replace('<', "");
        Contacts += Between + "<Contact><FirstName>" + XmlEscape(AnsiToUtf8(P.FirstName)) + "</FirstName>" + Between
            + "<LastName>" + XmlEscape(AnsiToUtf8(P.LastName)) + "</LastName><Number>" + Number
            + "</Number></Contact>";
        if (!Number.isEmpty())
            Expected.append({ P.FirstName, P.LastName, Number });
    }
    const QByteArray Result = "<GetRemoteContactsResult><Contacts>" + Contacts + Between
        + "</Contacts></GetRemoteContactsResult>";
    const QList<TImportedPerson> Back = ParseRemoteContacts(Result);
    PV_EXPECT(Back == Expected, "contacts sent by the service import as they were", { "Result", Lit(Result) },
        { "Persons", Persons(Expected) }, { "Imported", Persons(Back) });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QByteArray Whole(reinterpret_cast<const char*>(Data), qsizetype(Size));
    CheckFileText(Whole);
    const QByteArray Text = CsvFileText(Whole);
    CheckCsv(Text);
    CheckCsv(Whole);
    CheckCsvImport(Text);
    CheckCsvImport(Whole);
    CheckCsvImportBytes(Whole, Size > 0 ? Data[0] : 0);
    CheckRemote(Whole);

    TFuzzInput In(Data, Size);
    const uint8_t Layout = In.Byte();
    const QList<TImportedPerson> List = PersonsFrom(In);
    CheckCsvRoundTrip(List, Layout);
    CheckExportRoundTrip(List, Layout);
    CheckRemoteRoundTrip(List, Layout);
    CheckKnownNumbers(List);
    return 0;
}
