/*
 * Turns a text with fields in braces into the text each recipient gets, and works out the figures
 * and the sends from that. TPersonalText reads the text once into pieces, and Render and
 * RenderedLength walk those pieces with the values RecipientFields has copied from the address
 * book. The figures, the report of missing values and PersonalSends all use that one reading, so
 * they agree on what a field is. A text without fields has its own path in rendering, figures and
 * sending. One with unknown fields can be shown and measured, but PersonalSends throws on it.
 */
#include "messages/PersonalText.h"
#include "addressbook/AddressBook.h"
#include "addressbook/NumberRules.h"
#include "messages/Composer.h"
#include "platform/Errors.h"
#include <QHash>
#include <QString>
#include <array>
#include <limits>

namespace {

// Indexed by TField's value, so the order must follow the enum. The names must be in lower case,
// because KnownField lowers only the typed side.
constexpr const char* FieldNames[FieldCount] = { "fornavn", "efternavn", "navn", "nummer" };

// The letters of code page 1252, as the user reads them: a mistyped field
// with an "æ" in it is still a field, and is reported rather than sent.
const std::array<bool, 256>& LetterTable()
{
    // Built on the first call and kept, so the conversion through QString is not repeated for each
    // character read.
    static const std::array<bool, 256> Table = [] {
        std::array<bool, 256> T {};
        for (int B = 0; B < 256; ++B) {
            const char C = char(B);
            const QString Wide = AnsiToQString(AnsiString(&C, 1));
            // Digits, blanks and braces are no letters, and so end a field's name in FieldEnd.
            T[size_t(B)] = Wide.size() == 1 && Wide.at(0).isLetter();
        }
        return T;
    }();
    return Table;
}

// Where char is signed, the byte 0xE6 would index as -26 without the cast.
bool IsLetter(char C) { return LetterTable()[static_cast<unsigned char>(C)]; }

// Lowers A to Z alone, whatever the locale, which is enough as the known names have no other
// letters.
char AsciiLower(char C) { return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C; }

// The known field spelled by Name in any letter case, or -1.
int KnownField(QByteArrayView Name)
{
    for (int F = 0; F < FieldCount; ++F) {
        const QByteArrayView Known(FieldNames[F]);
        // Comparing sizes first keeps "{navne}" from passing as "navn" and keeps Known[I] within
        // the name.
        if (Known.size() != Name.size())
            continue;
        qsizetype I = 0;
        while (I < Name.size() && AsciiLower(Name[I]) == Known[I])
            ++I;
        if (I == Name.size())
            return F;
    }
    return -1;
}

// The end (one past the closing brace) of a field starting at the brace at
// Open, or -1 when no field starts there.
qsizetype FieldEnd(const AnsiString& Text, qsizetype Open)
{
    qsizetype I = Open + 1;
    while (I < Text.size() && IsLetter(Text[I]))
        ++I;
    if (I == Open + 1 || I >= Text.size() || Text[I] != '}')
        return -1;
    return I + 1;
}

} // namespace

const char* FieldName(TField Field) { return FieldNames[int(Field)]; }

const AnsiString& FieldValue(const TRecipientFields& Recipient, TField Field)
{
    switch (Field) {
    case TField::FirstName: return Recipient.FirstName;
    case TField::LastName: return Recipient.LastName;
    case TField::Name: return Recipient.Name;
    case TField::Number: break;
    }
    return Recipient.Number;
}

namespace {

// An empty text passes, which is why SentNumber tests for that itself.
bool AllNumberChars(const AnsiString& Text)
{
    for (const char C : Text)
        if (C != '+' && (C < '0' || C > '9'))
            return false;
    return true;
}

// EntryNumber of the entry of a number typed as Typed or stored as a
// person's: a number with nothing to clean (nearly every one) is shared, not
// made anew, since this runs for every recipient whenever the list changes.
AnsiString SentNumber(const AnsiString& Number, const AnsiString& Entry)
{
    return !Number.isEmpty() && AllNumberChars(Number) ? Number : EntryNumber(Entry);
}

} // namespace

// The result keeps the order of Entries, one for one, so an index into it is also an index into
// the recipient list.
QList<TRecipientFields> RecipientFields(const TRecipients& Recipients)
{
    QList<TRecipientFields> Fields;
    Fields.reserve(Recipients.Entries.size());
    for (qsizetype I = 0; I < Recipients.Entries.size(); ++I) {
        TRecipientFields R;
        R.Entry = Recipients.Entries[I];
        // Null when there is no person behind the entry, as for a number typed by hand.
        const TPersonTreeNode* P = Recipients.Persons.value(I, nullptr);
        if (P) {
            R.Person = true;
            R.FirstName = P->FirstName();
            R.LastName = P->LastName();
            // Both are trimmed: the tree's Trim(First + " " + Last) is one
            // of them alone when the other is empty.
            R.Name = R.FirstName.isEmpty() ? R.LastName
                : R.LastName.isEmpty()     ? R.FirstName
                                           : R.FirstName + ' ' + R.LastName;
            R.Number = SentNumber(P->Number(), R.Entry);
            R.Foreign = P->NumberKind() == nkForeign;
        } else {
            // The name fields stay empty here, so MissingFields reports such a recipient when the
            // text uses a name.
            R.Number = SentNumber(R.Entry, R.Entry);
            R.Foreign = NumberKind(R.Entry) == nkForeign;
        }
        Fields.append(std::move(R));
    }
    return Fields;
}

TPersonalText::TPersonalText(const AnsiString& Text)
    : FText(Text)
{
    // One pass from the left: a "{{" or "}}" pair is one brace of text and
    // is never the start or end of a field.
    FLiteral.reserve(Text.size());
    // A position in FLiteral, not in Text; the two drift apart at each doubled brace and each
    // known field. "Hej {navn}!" gives the literal "Hej !" and three pieces: 4 characters from 0,
    // field 2, and 1 character from 4.
    qsizetype StretchStart = 0;
    const auto EndStretch = [this, &StretchStart] {
        // An empty stretch makes no piece, so two fields side by side give two pieces and nothing
        // between them.
        if (FLiteral.size() > StretchStart)
            FPieces.append({ StretchStart, FLiteral.size() - StretchStart, -1 });
        StretchStart = FLiteral.size();
    };
    qsizetype I = 0;
    while (I < Text.size()) {
        const char C = Text[I];
        // Pairs are tested before fields, so "{{navn}}" is the text "{navn}", while "{{{navn}}}"
        // is the recipient's name within braces.
        if ((C == '{' || C == '}') && I + 1 < Text.size() && Text[I + 1] == C) {
            FLiteral += C;
            I += 2;
            continue;
        }
        const qsizetype End = C == '{' ? FieldEnd(Text, I) : -1;
        if (End < 0) {
            FLiteral += C;
            ++I;
            continue;
        }
        // Set for an unknown field too, so such a text is also rendered from its pieces.
        FHasFields = true;
        // The name without its braces: for "{navn}" the length is 6 - 2 = 4.
        const int Field = KnownField(QByteArrayView(Text.constData() + I + 1, End - I - 2));
        if (Field < 0) {
            // Kept as typed in what is shown; PersonalSends refuses it.
            FUnknown.append({ I, End - I, Text.mid(I, End - I) });
            // An unknown field becomes part of the stretch around it and gets no piece. Its place
            // in FUnknown is counted in the text as typed, not in FLiteral.
            FLiteral.append(Text.constData() + I, End - I);
        } else {
            // The text before the field is closed off first, which keeps the pieces in reading
            // order.
            EndStretch();
            FPieces.append({ 0, 0, Field });
            FUsed |= 1u << unsigned(Field);
            StretchStart = FLiteral.size();
        }
        I = End;
    }
    EndStretch();
    // Without fields the text goes exactly as typed, so "{{" stays two braces: Render returns
    // FText, and the literal copy is not needed.
    if (!FHasFields) {
        FLiteral.clear();
        FPieces.clear();
    }
}

// In the order of the enum, not of the text, and each field once however often it is typed.
QList<TField> TPersonalText::UsedFields() const
{
    QList<TField> Used;
    for (int F = 0; F < FieldCount; ++F)
        if (Uses(TField(F)))
            Used.append(TField(F));
    return Used;
}

AnsiString TPersonalText::Render(const TRecipientFields& Recipient) const
{
    if (!FHasFields)
        return FText;
    AnsiString Out;
    // The exact length is known beforehand, so the appends below need no further allocation.
    Out.reserve(RenderedLength(Recipient));
    for (const TPiece& P : FPieces) {
        if (P.Field < 0)
            Out.append(FLiteral.constData() + P.Start, P.Length);
        else
            Out += FieldValue(Recipient, TField(P.Field));
    }
    return Out;
}

// Must be kept in step with Render: the figures rest on this length without any text being built.
qsizetype TPersonalText::RenderedLength(const TRecipientFields& Recipient) const
{
    if (!FHasFields)
        return FText.size();
    qsizetype Length = 0;
    for (const TPiece& P : FPieces)
        Length += P.Field < 0 ? P.Length : FieldValue(Recipient, TField(P.Field)).size();
    return Length;
}

AnsiString UnknownFieldsText(const TPersonalText& Text)
{
    const QList<TUnknownField>& Unknown = Text.UnknownFields();
    if (Unknown.isEmpty())
        return {};
    // Each field named once, in the order first typed.
    QList<AnsiString> Names;
    // Compared as typed, so the same unknown name in two letter cases is listed twice.
    for (const TUnknownField& U : Unknown)
        if (!Names.contains(U.Text))
            Names.append(U.Text);
    AnsiString Line = Names.size() == 1 ? "Ukendt felt: " : "Ukendte felter: ";
    for (qsizetype I = 0; I < Names.size(); ++I) {
        if (I > 0)
            Line += ", ";
        Line += Names[I];
    }
    return Line;
}

QList<TMissingField> MissingFields(const TPersonalText& Text, const QList<TRecipientFields>& Recipients)
{
    QList<TMissingField> Missing;
    // Only fields the text uses count: a recipient without a last name is not missing anything in
    // "Hej {fornavn}".
    for (const TField Field : Text.UsedFields()) {
        TMissingField M;
        M.Field = Field;
        for (qsizetype I = 0; I < Recipients.size(); ++I) {
            if (!FieldValue(Recipients[I], Field).isEmpty())
                continue;
            M.Recipients.append(int(I));
            M.Entries.append(Recipients[I].Entry);
        }
        if (M.Recipients.isEmpty())
            continue;
        const qsizetype N = M.Recipients.size();
        M.Sentence = AnsiString::number(N) + (N == 1 ? " modtager har intet " : " modtagere har intet ")
            + FieldName(Field);
        Missing.append(std::move(M));
    }
    return Missing;
}

AnsiString MissingFieldsQuestion(const QList<TMissingField>& Missing)
{
    // Ten entries name the recipients well enough to find them; a list of
    // hundreds would push the question off the screen.
    constexpr qsizetype Shown = 10;
    AnsiString Text;
    for (const TMissingField& M : Missing) {
        Text += M.Sentence + ": ";
        for (qsizetype I = 0; I < M.Entries.size() && I < Shown; ++I) {
            if (I > 0)
                Text += ", ";
            Text += M.Entries[I];
        }
        // With 12 entries, ten are named and the line ends in "og 2 flere".
        if (M.Entries.size() > Shown)
            Text += " og " + AnsiString::number(M.Entries.size() - Shown) + " flere";
        Text += ".\r";
    }
    return Text + "\rVil du sende alligevel, med felterne tomme hos dem?";
}

TPersonalFigures PlainFigures(int CharCount, int Domestic, int Foreign, qint64 DomesticPrice, qint64 ForeignPrice)
{
    const TMessageFigures M = MessageFigures(CharCount, Domestic, Foreign, DomesticPrice, ForeignPrice);
    TPersonalFigures F;
    F.MinChars = F.MaxChars = CharCount;
    F.MessageCount = M.MessageCount;
    F.Cost = M.Cost;
    F.CharsText = M.CharsText;
    F.MessagesText = M.MessagesText;
    F.PriceText = M.PriceText;
    F.SendEnabled = M.SendEnabled;
    return F;
}

TPersonalFigures PersonalFigures(const TPersonalText& Text, const QList<TRecipientFields>& Recipients,
                                 qint64 DomesticPrice, qint64 ForeignPrice)
{
    // With fields but no recipients there is nothing to render, and Min below would keep its huge
    // starting value. The text is then counted as typed, field names and braces included.
    if (!Text.HasFields() || Recipients.isEmpty()) {
        int Domestic = 0, Foreign = 0;
        for (const TRecipientFields& R : Recipients)
            ++(R.Foreign ? Foreign : Domestic);
        return PlainFigures(Saturated<int>(Text.Text().size()), Domestic, Foreign, DomesticPrice, ForeignPrice);
    }

    qsizetype Min = std::numeric_limits<qsizetype>::max(), Max = 0;
    qint64 Messages = 0;
    // Wider than the prices, so that neither a product nor the sum overflows before Saturated
    // brings the total into range.
    __int128 Cost = 0;
    for (const TRecipientFields& R : Recipients) {
        const qsizetype Length = Text.RenderedLength(R);
        Min = std::min(Min, Length);
        Max = std::max(Max, Length);
        // Each recipient pays for the parts of his own text. At prices of 10 and 30, a domestic
        // text of two parts and a foreign one of one part make 3 messages and a cost of 2 * 10 +
        // 30 = 50.
        const qint64 Parts = MessageParts(Length);
        Messages += Parts;
        Cost += __int128(Parts) * (R.Foreign ? ForeignPrice : DomesticPrice);
    }
    TPersonalFigures F;
    F.MinChars = Saturated<int>(Min);
    F.MaxChars = Saturated<int>(Max);
    F.MessageCount = Saturated<int>(Messages);
    F.Cost = Saturated<qint64>(Cost);
    // One number when the shortest and longest text are equally long, else both ends of the range.
    F.CharsText = F.MinChars == F.MaxChars
        ? CharsText(F.MinChars)
        : AnsiString::number(F.MinChars) + '\x96' + AnsiString::number(F.MaxChars) + " tegn";
    F.MessagesText = MessageCountText(F.MessageCount);
    F.PriceText = PriceText(F.Cost);
    // Goes by the text as typed, not by what it renders to; unknown fields do not matter here, as
    // PersonalSends refuses them.
    F.SendEnabled = !Text.Text().isEmpty();
    return F;
}

QList<TSendInput> PersonalSends(const TSendInput& Send, const TPersonalText& Text,
                                const QList<TRecipientFields>& Recipients)
{
    // Refused before any send is made, so no part of the list can go out. The message's literal is
    // split after \xB4 because a hex escape takes every hex digit that follows, and the "e" would
    // become part of it.
    if (!Text.UnknownFields().isEmpty())
        throw EPvError(AnsiToQString("SMS\xB4" "en er ikke sendt. " + UnknownFieldsText(Text)));

    QList<TSendInput> Sends;
    if (!Text.HasFields()) {
        // One send for everybody, with the text and entries given here in place of those in Send.
        // It is made even when Recipients is empty, whereas a text with fields then gives no
        // sends.
        Sends.append(Send);
        Sends.first().Text = Text.Text();
        QList<AnsiString>& Entries = Sends.first().Entries;
        Entries.clear();
        Entries.reserve(Recipients.size());
        for (const TRecipientFields& R : Recipients)
            Entries.append(R.Entry);
        return Sends;
    }

    // Maps each distinct text to its index in Sends, which stays valid as the list grows. "Hej
    // {fornavn}" to Anna, Bo and another Anna gives two sends, the first with two entries, in the
    // order the texts first came up.
    QHash<AnsiString, qsizetype> GroupOf;
    for (const TRecipientFields& R : Recipients) {
        AnsiString Rendered = Text.Render(R);
        auto It = GroupOf.constFind(Rendered);
        if (It == GroupOf.cend()) {
            // The size is the index the new group is about to get, and the key is copied here
            // before Rendered is moved from below.
            It = GroupOf.insert(Rendered, Sends.size());
            TSendInput Group = Send;
            Group.Text = std::move(Rendered);
            // Assigned, not cleared: clearing the shared copy of the whole
            // list would give each group an empty block as large as it.
            Group.Entries = {};
            Sends.append(std::move(Group));
        }
        Sends[*It].Entries.append(R.Entry);
    }
    return Sends;
}
