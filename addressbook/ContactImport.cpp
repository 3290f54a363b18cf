#include "addressbook/ContactImport.h"
#include "platform/Utf8.h"
#include "addressbook/NumberRules.h"
#include "service/XmlText.h"
#include <QIODevice>
#include <QSet>
#include <QVarLengthArray>
#include <algorithm>
#include <limits>

namespace {

bool HasHighBytes(QByteArrayView Bytes)
{
    for (const char C : Bytes)
        if (static_cast<unsigned char>(C) >= 0x80)
            return true;
    return false;
}


bool IsBlank(QByteArrayView Value)
{
    for (const char C : Value)
        if (static_cast<unsigned char>(C) > 32)
            return false;
    return true;
}

QByteArrayView TrimmedView(QByteArrayView Value)
{
    qsizetype Start = 0;
    qsizetype End = Value.size();
    while (Start < End && static_cast<unsigned char>(Value[Start]) <= 32)
        ++Start;
    while (End > Start && static_cast<unsigned char>(Value[End - 1]) <= 32)
        --End;
    return Value.sliced(Start, End - Start);
}

// The text up to its first NUL, where every reading of a file stops.
QByteArrayView UpToNul(QByteArrayView Text)
{
    const qsizetype Nul = Text.indexOf('\0');
    return Nul >= 0 ? Text.first(Nul) : Text;
}

enum TOldColumn { cOther, cFirstName, cLastName, cNumber };

// The first line's columns by the semicolon rules alone: the line
// lower-cased, cut like the extra numbers with ';' alone, each name trimmed.
QList<TOldColumn> SemicolonColumns(QByteArrayView Header)
{
    QList<TOldColumn> Columns;
    ForEachItem(AnsiLowerCase(Header.toByteArray()), ";", [&Columns](QByteArrayView Name) {
        const AnsiString Trimmed = TrimAnsi(Name.toByteArray());
        Columns.append(Trimmed == "fornavn" ? cFirstName
                : Trimmed == "efternavn"    ? cLastName
                : Trimmed == "nummer"       ? cNumber
                                            : cOther);
    });
    return Columns;
}

TSkippedLine Skip(qsizetype Line, TSkipReason Reason, qsizetype Fields = 0, AnsiString Name = AnsiString(),
    AnsiString Number = AnsiString())
{
    TSkippedLine S;
    S.Line = Line;
    S.Reason = Reason;
    S.Fields = Fields;
    S.Name = std::move(Name);
    S.Number = std::move(Number);
    return S;
}

// A value as one line of text, for telling the user which person it was;
// a value too long to read in a list is cut.
AnsiString OneLine(QByteArrayView Value)
{
    constexpr qsizetype Longest = 60;
    const QByteArrayView Trimmed = TrimmedView(Value);
    AnsiString Line = Trimmed.first(qMin(Trimmed.size(), Longest)).toByteArray();
    for (char& C : Line)
        if (static_cast<unsigned char>(C) < 32)
            C = ' ';
    if (Trimmed.size() > Longest)
        Line += "...";
    return Line;
}

AnsiString OneLineName(QByteArrayView First, QByteArrayView Last)
{
    return OneLine(TrimAnsi(TrimmedView(First).toByteArray() + ' ' + TrimmedView(Last).toByteArray()));
}

// ---- Columns ---------------------------------------------------------------

bool IsOneOf(const AnsiString& Name, std::initializer_list<const char*> Names)
{
    for (const char* N : Names)
        if (Name == N)
            return true;
    return false;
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
// for the one marked as the contact's main number): a mobile, some other
// phone, or one that takes no message (a fax, a pager).
enum TPairKind { pkMobile, pkPhone, pkNone };

TPairKind PairKind(QByteArrayView Kind)
{
    AnsiString K = TrimAnsi(AnsiLowerCase(Kind.toByteArray()));
    if (K.startsWith('*'))
        K = TrimAnsi(K.mid(1));
    if (K == "mobile" || K == "mobil" || K == "cell")
        return pkMobile;
    if (K.contains("fax") || K.contains("pager") || K.contains("persons\xF8ger"))
        return pkNone;
    return pkPhone;
}

// The columns of a file and how a line's values become a person.
struct TColumns {
    QList<TCsvColumn> Kinds;
    struct TPhonePair {
        AnsiString Pair;
        qsizetype Kind = -1;
        qsizetype Value = -1;
    };
    QList<TPhonePair> Pairs;
    // Of several columns of one kind the semicolon rules take the last, as
    // they always did; an export takes the first.
    bool LastWins = false;

    void Add(const AnsiString& LowerName)
    {
        const AnsiString Name = TrimAnsi(LowerName);
        const qsizetype C = Kinds.size();
        TCsvColumn Kind = CsvColumnKind(Name);
        AnsiString Pair;
        bool IsValue = false;
        if (Kind == TCsvColumn::Other && IsPhonePairColumn(Name, Pair, IsValue)) {
            auto It = std::find_if(Pairs.begin(), Pairs.end(), [&Pair](const TPhonePair& P) { return P.Pair == Pair; });
            if (It == Pairs.end())
                It = Pairs.insert(Pairs.end(), TPhonePair { Pair });
            (IsValue ? It->Value : It->Kind) = C;
        }
        Kinds.append(Kind);
    }

    void Done()
    {
        Pairs.removeIf([](const TPhonePair& P) { return P.Kind < 0 || P.Value < 0; });
    }

    bool HasNumber() const
    {
        return !Pairs.isEmpty() || Kinds.contains(TCsvColumn::Mobile) || Kinds.contains(TCsvColumn::Phone);
    }

    // The line's values (as many as there are columns) as a person, or the
    // reason there is none.
    void Take(const QByteArrayView* Values, qsizetype Line, TContactImport& Import) const
    {
        const qsizetype N = Kinds.size();
        QByteArrayView First, Last, Whole;
        bool HasFirst = false, HasLast = false, HasWhole = false;
        const auto Name = [this](QByteArrayView& Into, bool& Has, QByteArrayView Value) {
            if (LastWins || !Has)
                Into = Value;
            Has = true;
        };
        for (qsizetype C = 0; C < N; ++C) {
            switch (Kinds[C]) {
            case TCsvColumn::FirstName:
                Name(First, HasFirst, Values[C]);
                break;
            case TCsvColumn::LastName:
                Name(Last, HasLast, Values[C]);
                break;
            case TCsvColumn::WholeName:
                Name(Whole, HasWhole, Values[C]);
                break;
            default:
                break;
            }
        }
        // The number: the first valid one, mobiles before other phones, the
        // columns in the order their kind is taken in. Of several numbers
        // Google puts in one value of a pair (" ::: " between them), each
        // in turn.
        QByteArrayView Number;
        QByteArrayView Given; // the first value that is there, valid or not
        const auto Try = [&Number, &Given](QByteArrayView Value, bool Several) {
            while (Number.isNull()) {
                const qsizetype More = Several ? Value.indexOf(" ::: ") : -1;
                const QByteArrayView Head = More >= 0 ? Value.first(More) : Value;
                if (!IsBlank(Head)) {
                    if (Given.isNull())
                        Given = Head;
                    if (NumberKind(Head.toByteArray()) != nkNone)
                        Number = Head;
                }
                if (More < 0)
                    break;
                Value = Value.sliced(More + 5);
            }
        };
        for (const TCsvColumn Kind : { TCsvColumn::Mobile, TCsvColumn::Phone }) {
            for (qsizetype I = 0; I < N && Number.isNull(); ++I) {
                const qsizetype C = LastWins ? N - 1 - I : I;
                if (Kinds[C] == Kind)
                    Try(Values[C], false);
            }
            for (const TPhonePair& P : Pairs)
                if (Number.isNull() && PairKind(Values[P.Kind]) == (Kind == TCsvColumn::Mobile ? pkMobile : pkPhone))
                    Try(Values[P.Value], true);
        }

        // A whole name where first and last name are blank: its last word
        // is the last name, as the user would have typed it.
        AnsiString Split[2];
        if (IsBlank(First) && IsBlank(Last) && !IsBlank(Whole)) {
            const QByteArrayView W = TrimmedView(Whole);
            qsizetype Space = W.size() - 1;
            while (Space >= 0 && static_cast<unsigned char>(W[Space]) > 32)
                --Space;
            Split[0] = Space < 0 ? W.toByteArray() : TrimmedView(W.first(Space)).toByteArray();
            Split[1] = Space < 0 ? AnsiString() : W.sliced(Space + 1).toByteArray();
            First = Split[0];
            Last = Split[1];
        }

        if (!Number.isNull()) {
            Import.Persons.append({ First.toByteArray(), Last.toByteArray(), Number.toByteArray() });
        } else if (!HasNumber()) {
            Import.Skipped.append(Skip(Line, TSkipReason::NoNumberColumn));
        } else if (!Given.isNull()) {
            Import.Skipped.append(Skip(Line, TSkipReason::InvalidNumber, 0, OneLineName(First, Last), OneLine(Given)));
        } else if (IsBlank(First) && IsBlank(Last)) {
            Import.Skipped.append(Skip(Line, TSkipReason::NoNameNoNumber));
        } else {
            Import.Skipped.append(Skip(Line, TSkipReason::NoNumber, 0, OneLineName(First, Last)));
        }
    }
};

// ---- Reading a CSV file ------------------------------------------------------

// Reads a CSV file a piece at a time, as it arrives: its character set is
// told by its first bytes, its lines are found and decoded one by one, and
// each line (each record, in an export) is taken as it ends. Nothing holds
// more of the file than one line, or one record whose quotes span lines.
class TCsvReader {
public:
    // Decode: the bytes are a file's (character set per line); otherwise
    // program text already.
    TCsvReader(const TCsvLimits& Limits, bool Decode, TContactImport& Import, QByteArray* Text = nullptr)
        : FLimits(Limits)
        , FImport(Import)
        , FText(Text)
        , FEncoding(Decode ? eUnknown : eAnsi)
    {
    }

    void Feed(QByteArrayView Bytes)
    {
        if (FStopped || Bytes.isEmpty())
            return;
        if (FEncoding == eUnknown) {
            // The mark is told by the first three bytes.
            FCarry.append(Bytes);
            if (FCarry.size() < 3)
                return;
            Detect();
            Bytes = QByteArrayView(FCarry);
            if (FEncoding == eUtf8)
                Bytes = Bytes.sliced(3);
            else if (FEncoding == eUtf16LE || FEncoding == eUtf16BE)
                Bytes = Bytes.sliced(2);
            const QByteArray Start = Bytes.toByteArray();
            FCarry.clear();
            Decoded(Start);
            return;
        }
        Decoded(Bytes);
    }

    void Finish()
    {
        if (FEncoding == eUnknown) {
            Detect();
            const QByteArray Start = FCarry;
            FCarry.clear();
            const qsizetype Mark = FEncoding == eUtf8 ? 3 : FEncoding == ePlain ? 0 : 2;
            Decoded(QByteArrayView(Start).sliced(Mark));
        }
        if (FEncoding == eUtf16LE || FEncoding == eUtf16BE)
            Utf16(QByteArrayView(), true);
        if (FFailed)
            return;
        if (!FStopped) {
            if (FPendingCR)
                Physical(FLine, "\r");
            else if (!FLine.isEmpty())
                Physical(FLine, QByteArrayView());
            FPendingCR = false;
            FLine.clear();
        }
        if (FFailed || FText)
            return;
        if (FMode == mExport && !FSeparatorKnown)
            DecideSeparator(FSeparatorTab ? '\t' : ',');
        if (FMode == mExport && FInRecord)
            EndRecord(true);
        FImport.HasLines = FLineNo > 0;
    }

    bool Stopped() const { return FStopped; }

private:
    enum TEncoding { eUnknown, ePlain, eUtf8, eUtf16LE, eUtf16BE, eAnsi };
    enum TMode { mHeader, mSemicolon, mExport };

    void Detect()
    {
        const QByteArrayView Start(FCarry);
        if (Start.startsWith("\xEF\xBB\xBF"))
            FEncoding = eUtf8;
        else if (Start.startsWith("\xFF\xFE"))
            FEncoding = eUtf16LE;
        else if (Start.startsWith("\xFE\xFF"))
            FEncoding = eUtf16BE;
        else
            FEncoding = ePlain;
    }

    void Decoded(QByteArrayView Bytes)
    {
        if (FEncoding == eUtf16LE || FEncoding == eUtf16BE)
            Utf16(Bytes, false);
        else
            Split(Bytes);
    }

    // UTF-16, two bytes a unit, into code page 1252: whatever is no
    // character of the code page (one outside it, a surrogate pair, a lone
    // surrogate, a last odd byte) becomes one '?'. A unit or a pair cut by
    // the end of a chunk waits for the next.
    void Utf16(QByteArrayView Bytes, bool AtEnd)
    {
        FCarry.append(Bytes);
        const auto* D = reinterpret_cast<const unsigned char*>(FCarry.constData());
        const qsizetype N = FCarry.size();
        const bool Little = FEncoding == eUtf16LE;
        const auto Unit
            = [&](qsizetype I) { return Little ? char16_t(D[I + 1] << 8 | D[I]) : char16_t(D[I] << 8 | D[I + 1]); };
        QString Units;
        Units.reserve(N / 2);
        qsizetype I = 0;
        while (I + 1 < N) {
            const char16_t U = Unit(I);
            if (QChar::isHighSurrogate(U) && I + 3 >= N && !AtEnd)
                break; // its partner may come with the next chunk
            I += 2;
            if (QChar::isHighSurrogate(U) && I + 1 < N && QChar::isLowSurrogate(Unit(I))) {
                I += 2;
                Units.append(QLatin1Char('?'));
            } else {
                Units.append(QChar::isSurrogate(U) ? QChar(QLatin1Char('?')) : QChar(U));
            }
        }
        if (AtEnd && I < N) {
            Units.append(QLatin1Char('?'));
            I = N;
        }
        FCarry.remove(0, I);
        Split(QStringToAnsi(Units));
    }

    // Cuts the bytes into lines: a line ends at CR, LF or CR LF; at a NUL
    // the file ends. A line cut by the end of a chunk is kept until it ends.
    void Split(QByteArrayView Bytes)
    {
        const char* P = Bytes.data();
        const qsizetype N = Bytes.size();
        qsizetype I = 0;
        if (FPendingCR && N > 0) {
            FPendingCR = false;
            const bool Pair = P[0] == '\n';
            Physical(FLine, Pair ? "\r\n" : "\r");
            FLine.resize(0);
            I = Pair ? 1 : 0;
        }
        while (I < N && !FStopped) {
            qsizetype J = I;
            while (J < N && P[J] != '\r' && P[J] != '\n' && P[J] != '\0')
                ++J;
            if (FLine.size() + (J - I) > FLimits.MaxLineBytes) {
                Fail(TCsvError::LineTooLong, FLineNo + 1);
                return;
            }
            if (J == N) {
                FLine.append(P + I, J - I);
                return;
            }
            QByteArrayView Line(P + I, J - I);
            if (!FLine.isEmpty()) {
                FLine.append(Line);
                Line = FLine;
            }
            if (P[J] == '\0') {
                // Only what comes before the NUL is read; an empty line
                // there is no line.
                if (!Line.isEmpty())
                    Physical(Line, QByteArrayView());
                FLine.resize(0);
                FStopped = true;
                return;
            }
            if (P[J] == '\r' && J + 1 == N) {
                // Whether an LF follows is told by the next chunk.
                if (FLine.isEmpty())
                    FLine.append(Line);
                FPendingCR = true;
                return;
            }
            const bool Pair = P[J] == '\r' && P[J + 1] == '\n';
            Physical(Line, P[J] == '\n' ? "\n" : Pair ? "\r\n" : "\r");
            FLine.resize(0);
            I = J + (Pair ? 2 : 1);
        }
    }

    // One line of the file as it stands, with its line end.
    void Physical(QByteArrayView Raw, QByteArrayView End)
    {
        if (FFailed)
            return;
        if (FEncoding == ePlain && HasHighBytes(Raw)) {
            // A file of one character set throughout is read in it; a file
            // pieced together from two (lines added in another program)
            // has each line read in its own.
            if (IsUtf8(Raw)) {
                ++FImport.Utf8Lines;
                Line(Utf8ToAnsi(Raw.toByteArray()), End);
                return;
            }
            if (++FImport.AnsiLines == 1)
                FImport.FirstAnsiLine = FLineNo + 1;
        } else if (FEncoding == eUtf8 && HasHighBytes(Raw)) {
            Line(Utf8ToAnsi(Raw.toByteArray()), End);
            return;
        }
        Line(Raw, End);
    }

    void Line(QByteArrayView Text, QByteArrayView End)
    {
        ++FLineNo;
        if (FText) {
            FText->append(Text).append(End);
            return;
        }
        switch (FMode) {
        case mHeader:
            Header(Text, End);
            break;
        case mSemicolon:
            SemicolonLine(Text);
            break;
        case mExport:
            ExportLine(Text, End);
            break;
        }
    }

    void Fail(TCsvError Error, qsizetype Line)
    {
        FImport.Error = Error;
        FImport.ErrorLine = Line;
        FImport.Persons.clear();
        FImport.Skipped.clear();
        FFailed = true;
        FStopped = true;
    }

    void Header(QByteArrayView Text, QByteArrayView End)
    {
        const QList<TOldColumn> Old = SemicolonColumns(Text);
        // A first line without any of the three names gives no person by the
        // semicolon rules (every line's three values are empty); only such a
        // file is read as an export, so every file those rules import from
        // is cut as it always was.
        if (std::all_of(Old.begin(), Old.end(), [](TOldColumn C) { return C == cOther; })) {
            FMode = mExport;
            FImport.Export = true;
            ExportLine(Text, End);
            return;
        }
        if (Old.size() > FLimits.MaxColumns) {
            Fail(TCsvError::TooManyColumns, 1);
            return;
        }
        FMode = mSemicolon;
        FColumns.LastWins = true;
        ForEachItem(
            AnsiLowerCase(Text.toByteArray()), ";", [this](QByteArrayView Name) { FColumns.Add(Name.toByteArray()); });
        FColumns.Done();
        FImport.Columns = FColumns.Kinds.size();
        FImport.NumberColumn = FColumns.HasNumber();
    }

    void SemicolonLine(QByteArrayView Text)
    {
        // Counted first; the values are then taken only from a line that
        // has as many as there are columns.
        qsizetype Count = 0;
        bool AnyValue = false;
        ForEachItem(Text, ";", [&](QByteArrayView Value) {
            ++Count;
            AnyValue = AnyValue || !IsBlank(Value);
        });
        if (!AnyValue)
            return;
        if (Count != FImport.Columns) {
            FImport.Skipped.append(Skip(FLineNo, TSkipReason::FieldCount, Count));
            return;
        }
        QVarLengthArray<QByteArrayView, 32> Values;
        ForEachItem(Text, ";", [&Values](QByteArrayView Value) { Values.append(Value); });
        FColumns.Take(Values.data(), FLineNo, FImport);
    }

    // ---- Exports ----

    // The separator of an export, by its first line outside quotes: ';'
    // where there is one (a spreadsheet in a Danish locale), else a tab (a
    // spreadsheet's "Unicode text"), else ',' (address book exports). The
    // lines it takes to tell wait, so that the header is cut by it.
    void ExportLine(QByteArrayView Text, QByteArrayView End)
    {
        if (FSeparatorKnown) {
            Record(Text, End);
            return;
        }
        FHeaderBytes += Text.size() + End.size();
        if (FHeaderBytes > FLimits.MaxLineBytes) {
            Fail(TCsvError::RecordTooLong, 1);
            return;
        }
        FHeaderLines.append({ Text.toByteArray(), End.toByteArray() });
        for (const char C : Text) {
            if (C == '"') {
                FSeparatorQuoted = !FSeparatorQuoted;
            } else if (!FSeparatorQuoted && C == ';') {
                DecideSeparator(';');
                return;
            } else if (!FSeparatorQuoted && C == '\t') {
                FSeparatorTab = true;
            }
        }
        if (!FSeparatorQuoted || End.isEmpty())
            DecideSeparator(FSeparatorTab ? '\t' : ',');
    }

    void DecideSeparator(char Separator)
    {
        FSeparatorKnown = true;
        FImport.Separator = Separator;
        const QList<std::pair<QByteArray, QByteArray>> Lines = std::move(FHeaderLines);
        FHeaderLines.clear();
        const qsizetype Last = FLineNo;
        FLineNo = Last - Lines.size();
        for (const auto& [Text, End] : Lines) {
            ++FLineNo;
            Record(Text, End);
            if (FFailed)
                return;
        }
        FLineNo = Last;
    }

    // One line of an export, as part of a record: a value that begins with
    // '"' (blanks before it dropped) runs to the next single '"', a doubled
    // one standing for one, over line ends too; what follows up to the
    // separator is kept as it stands. A record ends at a line end outside
    // quotes.
    void Record(QByteArrayView Text, QByteArrayView End)
    {
        if (!FInRecord) {
            FInRecord = true;
            FRecordLine = FLineNo;
            FRecordBytes = 0;
            FFields.clear();
            FFieldCount = 0;
            FAnyValue = false;
            FAtValueStart = true;
        }
        FRecordBytes += Text.size() + End.size();
        if (FRecordBytes > FLimits.MaxLineBytes) {
            Fail(TCsvError::RecordTooLong, FRecordLine);
            return;
        }
        const char* P = Text.data();
        const qsizetype N = Text.size();
        const char Separator = FImport.Separator;
        qsizetype I = 0;
        for (;;) {
            if (FInQuote) {
                qsizetype Q = I;
                while (Q < N && P[Q] != '"')
                    ++Q;
                Append(QByteArrayView(P + I, Q - I));
                if (Q == N) {
                    // The line ends inside the quotes: so does the value.
                    Append(End);
                    if (End.isEmpty())
                        EndRecord(true);
                    return;
                }
                if (Q + 1 < N && P[Q + 1] == '"') {
                    Append("\"");
                    I = Q + 2;
                    continue;
                }
                FInQuote = false;
                I = Q + 1;
            } else if (FAtValueStart) {
                FAtValueStart = false;
                qsizetype J = I;
                while (J < N && P[J] == ' ')
                    ++J;
                if (J < N && P[J] == '"') {
                    FInQuote = true;
                    I = J + 1;
                    continue;
                }
            }
            qsizetype K = I;
            while (K < N && P[K] != Separator)
                ++K;
            Append(QByteArrayView(P + I, K - I));
            PushField();
            if (FFailed)
                return;
            if (K == N) {
                EndRecord(false);
                return;
            }
            I = K + 1;
            FAtValueStart = true;
        }
    }

    // How many values of a record are kept: those of the columns, and one
    // more to tell a record that has too many. The first line keeps them
    // all, up to the cap.
    qsizetype KeptFields() const { return FHeaderDone ? FImport.Columns + 1 : FLimits.MaxColumns + 1; }

    void Append(QByteArrayView Piece)
    {
        if (!FAnyValue && !IsBlank(Piece))
            FAnyValue = true;
        if (FFields.size() < KeptFields())
            FField.append(Piece);
    }

    void PushField()
    {
        ++FFieldCount;
        if (FFields.size() < KeptFields())
            FFields.append(std::move(FField));
        FField = QByteArray();
        if (!FHeaderDone && FFieldCount > FLimits.MaxColumns)
            Fail(TCsvError::TooManyColumns, 1);
    }

    void EndRecord(bool Unclosed)
    {
        if (Unclosed)
            PushField();
        FInRecord = false;
        FInQuote = false;
        if (FFailed)
            return;
        if (!FHeaderDone) {
            FHeaderDone = true;
            for (const QByteArray& Name : FFields)
                FColumns.Add(AnsiLowerCase(Name));
            FColumns.Done();
            FImport.Columns = FFieldCount;
            FImport.NumberColumn = FColumns.HasNumber();
            return;
        }
        if (!FAnyValue)
            return;
        if (Unclosed) {
            FImport.Skipped.append(Skip(FRecordLine, TSkipReason::UnclosedQuote));
        } else if (FFieldCount != FImport.Columns) {
            FImport.Skipped.append(Skip(FRecordLine, TSkipReason::FieldCount, FFieldCount));
        } else if (!FImport.NumberColumn) {
            FImport.Skipped.append(Skip(FRecordLine, TSkipReason::NoNumberColumn));
        } else {
            QVarLengthArray<QByteArrayView, 32> Values;
            for (const QByteArray& F : std::as_const(FFields))
                Values.append(F);
            FColumns.Take(Values.data(), FRecordLine, FImport);
        }
    }

    const TCsvLimits FLimits;
    TContactImport& FImport;
    QByteArray* FText; // CsvFileText: the decoded text, nothing parsed
    TEncoding FEncoding;
    QByteArray FCarry; // the first bytes until the mark is told; a cut UTF-16 unit
    QByteArray FLine; // a line cut by the end of a chunk
    bool FPendingCR = false;
    bool FStopped = false;
    bool FFailed = false;
    qsizetype FLineNo = 0;
    TMode FMode = mHeader;
    TColumns FColumns;
    // An export's first line, until its separator is told.
    bool FSeparatorKnown = false;
    bool FSeparatorQuoted = false;
    bool FSeparatorTab = false;
    QList<std::pair<QByteArray, QByteArray>> FHeaderLines;
    qsizetype FHeaderBytes = 0;
    // The record being read.
    bool FHeaderDone = false;
    bool FInRecord = false;
    bool FInQuote = false;
    bool FAtValueStart = true;
    bool FAnyValue = false;
    qsizetype FRecordLine = 0;
    qsizetype FRecordBytes = 0;
    QList<QByteArray> FFields;
    QByteArray FField;
    qsizetype FFieldCount = 0;
};

// Each Contact element of a result text, in order, handed to
// Visit(const AnsiString& Contact, qsizetype End) with its content and the
// offset where it ends; false from Visit stops the walk.
template <class F> void ForEachRemoteContact(const AnsiString& Result, F&& Visit)
{
    static const QByteArray Open = "<Contact>";
    static const QByteArray Close = ClosingTag(Open);
    // The Contacts element as GetElementText finds it, without a copy of it.
    static const QByteArray List = "<Contacts>";
    const qsizetype ListAt = Result.indexOf(List);
    if (ListAt < 0)
        return;
    const qsizetype ListStart = ListAt + List.size();
    const qsizetype ListEnd = Result.indexOf(ClosingTag(List), ListStart);
    if (ListEnd < 0)
        return;
    const QByteArrayView Contacts = QByteArrayView(Result).sliced(ListStart, ListEnd - ListStart);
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
        if (!Visit(Contacts.sliced(Inner, End - Inner).toByteArray(), ListStart + From))
            break;
    }
}

AnsiString RemoteName(const AnsiString& Contact, const char* Tag)
{
    return XmlUnescape(Utf8ToAnsi(GetElementText(Contact, Tag)));
}

} // namespace

// ---- Columns -------------------------------------------------------------------

TCsvColumn CsvColumnKind(const AnsiString& Name)
{
    // Danish sheets made by hand, Outlook (English and Danish), Thunderbird,
    // Google Contacts and sheets with English names. "Nummer", the
    // program's own column, has always meant a mobile number.
    if (IsOneOf(Name, { "fornavn", "first name", "given name" }))
        return TCsvColumn::FirstName;
    if (IsOneOf(Name, { "efternavn", "last name", "family name" }))
        return TCsvColumn::LastName;
    if (IsOneOf(Name, { "navn", "fulde navn", "name", "full name" }))
        return TCsvColumn::WholeName;
    if (IsOneOf(Name,
            { "nummer", "mobil", "mobilnummer", "mobiltelefon", "mobiltlf", "mobiltlf.", "mobil nr.", "mobilnr.",
                "mobile", "mobile phone", "mobile number", "cell phone" }))
        return TCsvColumn::Mobile;
    if (IsOneOf(Name,
            { "telefon", "telefonnummer", "tlf", "tlf.", "tlf.nr.", "tlf. nr.", "arbejdstelefon", "privattelefon",
                "hjemmetelefon", "firmatelefon", "telefon (arbejde)", "telefon 2 (arbejde)", "telefon (privat)",
                "telefon 2 (privat)", "andet telefonnummer", "prim\xE6rt telefonnummer", "firmaets hovedtelefon",
                "biltelefon", "phone", "telephone", "phone number", "work phone", "business phone", "business phone 2",
                "home phone", "home phone 2", "other phone", "primary phone", "company main phone", "car phone" }))
        return TCsvColumn::Phone;
    return TCsvColumn::Other;
}

// ---- Whole texts -------------------------------------------------------------

AnsiString CsvFileText(const QByteArray& Bytes)
{
    TContactImport Unused;
    AnsiString Text;
    TCsvLimits Unlimited;
    Unlimited.MaxLineBytes = std::numeric_limits<qsizetype>::max();
    TCsvReader Reader(Unlimited, true, Unused, &Text);
    Reader.Feed(Bytes);
    Reader.Finish();
    return Text;
}

QList<AnsiString> TextLines(const AnsiString& Text)
{
    QList<AnsiString> Lines;
    ForEachAnsiLine(Text, [&Lines](QByteArrayView Line) { Lines.append(Line.toByteArray()); });
    return Lines;
}

QList<TImportedPerson> ParseCsvImport(const AnsiString& Text, bool& HasLines)
{
    const QByteArrayView Whole = UpToNul(Text);
    HasLines = !Whole.isEmpty();
    QList<TImportedPerson> Persons;
    if (!HasLines)
        return Persons;
    qsizetype End = 0;
    while (End < Whole.size() && Whole[End] != '\r' && Whole[End] != '\n')
        ++End;
    const QList<TOldColumn> Columns = SemicolonColumns(Whole.first(End));
    qsizetype LineNo = 0;
    ForEachAnsiLine(Whole, [&](QByteArrayView Line) {
        if (++LineNo == 1)
            return;
        qsizetype Count = 0;
        ForEachItem(Line, ";", [&Count](QByteArrayView) { ++Count; });
        if (Count != Columns.size())
            return;
        TImportedPerson P;
        qsizetype Column = 0;
        // When a name heads several columns, the last of them wins.
        ForEachItem(Line, ";", [&](QByteArrayView Value) {
            switch (Columns[Column++]) {
            case cFirstName:
                P.FirstName = Value.toByteArray();
                break;
            case cLastName:
                P.LastName = Value.toByteArray();
                break;
            case cNumber:
                P.Number = Value.toByteArray();
                break;
            case cOther:
                break;
            }
        });
        Persons.append(std::move(P));
    });
    return Persons;
}

TContactImport ReadCsvImport(const AnsiString& Text, const TCsvLimits& Limits)
{
    TContactImport Import;
    TCsvReader Reader(Limits, false, Import);
    Reader.Feed(Text);
    Reader.Finish();
    return Import;
}

TContactImport ReadCsvImportBytes(const QByteArray& Bytes, const TCsvLimits& Limits)
{
    TContactImport Import;
    TCsvReader Reader(Limits, true, Import);
    for (qsizetype At = 0; At < Bytes.size() && !Reader.Stopped(); At += Limits.ChunkBytes)
        Reader.Feed(QByteArrayView(Bytes).sliced(At, qMin(Limits.ChunkBytes, Bytes.size() - At)));
    Reader.Finish();
    return Import;
}

TContactImport ReadCsvImportFile(QIODevice& File, const TCsvLimits& Limits, const std::atomic<bool>* Cancel,
    const std::function<void(qint64 Done)>& Progress)
{
    TContactImport Import;
    TCsvReader Reader(Limits, true, Import);
    // One buffer for every read: the file is never held whole.
    QByteArray Chunk(qMax<qsizetype>(Limits.ChunkBytes, 1), Qt::Uninitialized);
    qint64 Done = 0;
    while (!Reader.Stopped()) {
        if (Cancel && Cancel->load()) {
            Import = TContactImport();
            Import.Cancelled = true;
            return Import;
        }
        const qint64 Got = File.read(Chunk.data(), Chunk.size());
        if (Got < 0) {
            Import = TContactImport();
            Import.Error = TCsvError::ReadFailed;
            Import.ReadError = File.errorString();
            return Import;
        }
        if (Got == 0)
            break;
        Reader.Feed(QByteArrayView(Chunk.constData(), Got));
        Done += Got;
        if (Progress)
            Progress(Done);
    }
    Reader.Finish();
    return Import;
}

// ---- The operator's list -------------------------------------------------------

QList<TImportedPerson> ParseRemoteContacts(const AnsiString& Result)
{
    QList<TImportedPerson> Persons;
    ForEachRemoteContact(Result, [&Persons](const AnsiString& Contact, qsizetype) {
        AnsiString Number = GetElementText(Contact, "<Number>");
        if (!Number.isEmpty())
            Persons.append(
                { RemoteName(Contact, "<FirstName>"), RemoteName(Contact, "<LastName>"), std::move(Number) });
        return true;
    });
    return Persons;
}

TContactImport ReadRemoteContacts(const AnsiString& Result, const std::atomic<bool>* Cancel,
    const std::function<void(qint64 Done, qint64 Total)>& Progress)
{
    TContactImport Import;
    Import.HasLines = true;
    Import.NumberColumn = true;
    qsizetype Place = 0;
    ForEachRemoteContact(Result, [&](const AnsiString& Contact, qsizetype End) {
        // Looked at every few thousand contacts: a list of a million takes
        // a while, and each look is cheap beside a contact.
        if (++Place % 4096 == 0) {
            if (Cancel && Cancel->load())
                return false;
            if (Progress)
                Progress(End, Result.size());
        }
        TImportedPerson P { RemoteName(Contact, "<FirstName>"), RemoteName(Contact, "<LastName>"),
            GetElementText(Contact, "<Number>") };
        if (P.Number.isEmpty() && !(IsBlank(P.FirstName) && IsBlank(P.LastName)))
            Import.Skipped.append(Skip(Place, TSkipReason::NoNumber, 0, OneLineName(P.FirstName, P.LastName)));
        else if (IsBlank(P.FirstName) && IsBlank(P.LastName) && IsBlank(P.Number))
            Import.Skipped.append(Skip(Place, TSkipReason::NoNameNoNumber));
        else
            Import.Persons.append(std::move(P));
        return true;
    });
    if (Cancel && Cancel->load()) {
        Import = TContactImport();
        Import.Cancelled = true;
        return Import;
    }
    if (Progress)
        Progress(Result.size(), Result.size());
    return Import;
}

// ---- Numbers already there -----------------------------------------------------

AnsiString ImportNumberKey(const AnsiString& Number)
{
    const AnsiString Clean = CleanNumber(Number);
    if (Clean.isEmpty())
        return TrimAnsi(Number);
    // A Danish number in international form is the number without its
    // country code; every other number is compared as it is cleaned.
    const auto Digits = [](QByteArrayView Tail) {
        return Tail.size() == 8 && std::all_of(Tail.begin(), Tail.end(), [](char C) { return C >= '0' && C <= '9'; });
    };
    for (const char* Prefix : { "+45", "0045", "45" }) {
        const QByteArrayView P(Prefix);
        if (Clean.startsWith(P) && Digits(QByteArrayView(Clean).sliced(P.size())))
            return Clean.mid(P.size());
    }
    return Clean;
}

void DropKnownNumbers(TContactImport& Import, const QList<AnsiString>& GroupNumbers)
{
    // Keys of up to fifteen characters ('+' and digits) packed in 64 bits,
    // a nibble a character and the length on top, sorted: a group of a
    // million numbers costs a few megabytes, not a hash set of strings.
    const auto Pack = [](const AnsiString& Key, quint64& Packed) {
        if (Key.isEmpty() || Key.size() > 15)
            return false;
        Packed = quint64(Key.size()) << 60;
        for (qsizetype I = 0; I < Key.size(); ++I) {
            const char C = Key[I];
            if (C != '+' && (C < '0' || C > '9'))
                return false;
            Packed |= quint64(C == '+' ? 10 : C - '0') << (4 * I);
        }
        return true;
    };
    std::vector<quint64> Known;
    Known.reserve(size_t(GroupNumbers.size()));
    QSet<AnsiString> KnownOther;
    for (const AnsiString& N : GroupNumbers) {
        const AnsiString Key = ImportNumberKey(N);
        quint64 Packed;
        if (Pack(Key, Packed))
            Known.push_back(Packed);
        else
            KnownOther.insert(Key);
    }
    std::sort(Known.begin(), Known.end());
    // The import's own keys, sorted with their places, so that of several
    // persons with one number the first is found.
    std::vector<std::pair<quint64, qsizetype>> Own;
    Own.reserve(size_t(Import.Persons.size()));
    std::vector<bool> Drop(size_t(Import.Persons.size()), false);
    for (qsizetype I = 0; I < Import.Persons.size(); ++I) {
        const AnsiString Key = ImportNumberKey(Import.Persons[I].Number);
        quint64 Packed;
        if (Pack(Key, Packed)) {
            Own.emplace_back(Packed, I);
        } else if (KnownOther.contains(Key)) {
            Drop[size_t(I)] = true;
        } else {
            KnownOther.insert(Key);
        }
    }
    std::sort(Own.begin(), Own.end());
    for (size_t I = 0; I < Own.size(); ++I) {
        const bool Later = I > 0 && Own[I - 1].first == Own[I].first;
        if (Later || std::binary_search(Known.begin(), Known.end(), Own[I].first))
            Drop[size_t(Own[I].second)] = true;
    }
    QList<TImportedPerson> Kept;
    Kept.reserve(Import.Persons.size());
    for (qsizetype I = 0; I < Import.Persons.size(); ++I) {
        if (Drop[size_t(I)])
            ++Import.Duplicates;
        else
            Kept.append(std::move(Import.Persons[I]));
    }
    Import.Persons = std::move(Kept);
}

// ---- The worker ----------------------------------------------------------------

TContactImportThread::TContactImportThread(
    std::unique_ptr<QIODevice> File, const TCsvLimits& Limits, TGroupSnapshot Group, QObject* Parent)
    : QThread(Parent)
    , FRemote(false)
    , FFile(std::move(File))
    , FLimits(Limits)
    , FGroup(std::move(Group))
{
    FTotal = FFile && !FFile->isSequential() ? FFile->size() : -1;
    // Read, and closed, by the worker alone.
    if (FFile)
        FFile->moveToThread(this);
}

TContactImportThread::TContactImportThread(const AnsiString& Result, TGroupSnapshot Group, QObject* Parent)
    : QThread(Parent)
    , FRemote(true)
    , FTotal(Result.size())
    , FResult(Result)
    , FGroup(std::move(Group))
{
}

TContactImportThread::~TContactImportThread() = default;

void TContactImportThread::run()
{
    // Nothing escapes a worker: what fails becomes a result the window's
    // thread reports.
    try {
        Work();
    } catch (const std::exception& E) {
        FImport = TContactImport();
        FImport.Error = TCsvError::ReadFailed;
        FImport.ReadError = QString::fromLocal8Bit(E.what());
    }
    FFile.reset();
    FResult = AnsiString();
    FGroup = TGroupSnapshot();
}

void TContactImportThread::Work()
{
    if (FRemote) {
        FImport
            = ReadRemoteContacts(FResult, &FCancel, [this](qint64 Done, qint64 Total) { emit Progress(Done, Total); });
        FResult = AnsiString();
    } else {
        FImport = ReadCsvImportFile(*FFile, FLimits, &FCancel, [this](qint64 Done) { emit Progress(Done, FTotal); });
        FFile.reset();
    }
    if (FImport.Cancelled || FImport.Error != TCsvError::None)
        return;
    DropKnownNumbers(FImport, FGroup.Numbers);
    for (const TImportedPerson& P : std::as_const(FImport.Persons))
        FBatch.Add(P.FirstName, P.LastName, P.Number);
    // The batch holds what the persons held.
    FImport.Persons = QList<TImportedPerson>();
    if (FCancel) {
        FImport.Cancelled = true;
        return;
    }
    FBatch.Prepare(FGroup);
    if (FCancel)
        FImport.Cancelled = true;
}
