#pragma once
// Personal messages: the user writes "Hej {fornavn}, ..." once and each
// recipient gets his own text. No widget; the composer, the window's send
// and the command-line sender all work from what is here.
//
// The rules:
// - A field is a brace, one or more letters, a brace. Four are known, in any
//   letter case: {fornavn} and {efternavn} (the person's first and last
//   name as stored), {navn} (both, as the address book tree shows them) and
//   {nummer} (the number of the recipient entry, cleaned, as it is sent).
//   Anything else in braces ("Kode {1234}", "{ }", "{a1}") is text.
// - A text without a field is what is sent, byte for byte, braces included.
//   In a text with a field, "{{" writes "{" and "}}" writes "}"; the pairs
//   are read from the left, so "{{fornavn}}" is the text "{fornavn}" (and,
//   holding no field itself, is sent as typed when it stands alone).
// - A field of letters that is none of the four ("{fornavnn}") is unknown:
//   it is reported with its place so that the window can mark it and
//   refuse the send, naming it. It is never sent: the sends of a text
//   holding one are refused with an error.
// - A person gives all four fields; a typed number (no person) only
//   {nummer}. A used field whose value is empty is missing for that
//   recipient, and the user is told before the send how many recipients
//   and which lack it; he sends with it empty or goes back.
// - Where one number belongs to several persons, the recipient list keeps
//   the first in tree order (BuildRecipients), and so do the fields.
// - The figures of a text with fields are exact per recipient: characters
//   as the range over the recipients, messages as the sum of each
//   recipient's parts, price as the sum of each recipient's parts times his
//   price. A text without fields has today's figures.
// - Recipients whose texts come out identical share one request, in the
//   order of first appearance; a text without fields is one request to
//   every recipient in list order: exactly the request it always was.
#include "addressbook/Recipients.h"
#include "messages/SendRequest.h"
#include "platform/AnsiText.h"
#include <QList>

enum class TField : quint8 { FirstName, LastName, Name, Number };
inline constexpr int FieldCount = 4;

// The field's name as typed between the braces, lower case: "fornavn".
const char* FieldName(TField Field);

// What one recipient gives the fields.
struct TRecipientFields {
    AnsiString Entry;     // the recipient entry as listed ("12345678 > Hans Petersen", or a typed number)
    AnsiString FirstName; // the person's, trimmed; empty for a typed number
    AnsiString LastName;
    AnsiString Name;      // first and last name as the tree shows them: Trim(First + " " + Last)
    AnsiString Number;    // EntryNumber of the entry
    bool Person = false;
    bool Foreign = false; // charged the foreign price
};

// The value a field takes for one recipient.
const AnsiString& FieldValue(const TRecipientFields& Recipient, TField Field);

// The fields of each recipient, in the list's order: a person's from the
// person behind the entry, a typed number's from the number alone. The
// values are copied, so the result outlives changes to the book.
QList<TRecipientFields> RecipientFields(const TRecipients& Recipients);

// A field of letters that is none of the four, where it stands in the text.
struct TUnknownField {
    qsizetype Position = 0; // of its opening brace, in bytes of the text
    qsizetype Length = 0;   // braces included
    AnsiString Text;        // as typed, braces included: "{fornavnn}"
};

// A message text read for its fields; rendering it for each recipient.
class TPersonalText {
public:
    TPersonalText() = default;
    explicit TPersonalText(const AnsiString& Text);

    const AnsiString& Text() const { return FText; }
    // Whether the text holds a field, known or unknown: only then do the
    // fields and the "{{", "}}" pairs mean anything.
    bool HasFields() const { return FHasFields; }
    bool Uses(TField Field) const { return FUsed & (1u << unsigned(Field)); }
    // The known fields used, each once, in the order of TField.
    QList<TField> UsedFields() const;
    const QList<TUnknownField>& UnknownFields() const { return FUnknown; }

    // The text one recipient gets (code page 1252, as the values are). An
    // unknown field stands as typed, so that what is shown while one is
    // being typed does not jump; it is never sent (PersonalSends).
    AnsiString Render(const TRecipientFields& Recipient) const;
    // Render(Recipient).size(), without making the text.
    qsizetype RenderedLength(const TRecipientFields& Recipient) const;

private:
    // The text with fields as a sequence of pieces: stretches of FLiteral
    // (the text with its "{{" and "}}" pairs made single) and fields.
    struct TPiece {
        qsizetype Start = 0;  // in FLiteral, for a stretch
        qsizetype Length = 0; // of the stretch
        int Field = -1;       // a TField, or -1 for a stretch
    };
    AnsiString FText;
    AnsiString FLiteral;
    QList<TPiece> FPieces;
    QList<TUnknownField> FUnknown;
    unsigned FUsed = 0;
    bool FHasFields = false;
};

// "Ukendt felt: {fornavnn}" / "Ukendte felter: {a}, {b}"; empty when the
// text has none.
AnsiString UnknownFieldsText(const TPersonalText& Text);

// The recipients that lack a field the text uses.
struct TMissingField {
    TField Field = TField::FirstName;
    QList<int> Recipients;      // positions in the recipient list
    QList<AnsiString> Entries;  // their entries, as listed
    AnsiString Sentence;        // "3 modtagere har intet fornavn" / "1 modtager har intet efternavn"
};
// One for each used field that some recipient lacks, in the order of TField.
QList<TMissingField> MissingFields(const TPersonalText& Text, const QList<TRecipientFields>& Recipients);
// The question before such a send: each sentence with the entries it
// concerns (the first ten, and how many more), then whether to send with
// the fields empty.
AnsiString MissingFieldsQuestion(const QList<TMissingField>& Missing);

// The figures under the text, exact for every recipient. For a text
// without fields they are MessageFigures' for the text's length and the
// counters. Without recipients the characters are the text's as typed.
struct TPersonalFigures {
    int MinChars = 0;
    int MaxChars = 0;
    int MessageCount = 0;     // the sum of every recipient's parts, saturating at the int range
    qint64 Cost = 0;          // in 1/10000 krone, saturating, never wrapping
    AnsiString CharsText;     // "112\x96" "131 tegn" (en dash), or "N tegn" when they are one
    AnsiString MessagesText;  // "N besked" / "N beskeder"
    AnsiString PriceText;     // "kr " + "0.00"
    bool SendEnabled = false; // text and at least one recipient
};
TPersonalFigures PersonalFigures(const TPersonalText& Text, const QList<TRecipientFields>& Recipients,
                                 qint64 DomesticPrice, qint64 ForeignPrice);
// The figures of one text of CharCount characters to every recipient, in
// the same form: MessageFigures'.
TPersonalFigures PlainFigures(int CharCount, int Domestic, int Foreign, qint64 DomesticPrice, qint64 ForeignPrice);

// The requests of one send: Send as the user made it (its Text the typed
// text; its Entries are not read) for the recipients given. Each group is
// Send with the text its recipients get and their entries, in the order
// each text first appears. A text without fields gives Send itself, to
// every recipient in list order. Raises an error naming the unknown fields
// of a text that holds any.
QList<TSendInput> PersonalSends(const TSendInput& Send, const TPersonalText& Text,
                                const QList<TRecipientFields>& Recipients);
