// Personal messages without a window: reading the fields of a text, the
// text each recipient gets, the fields each recipient gives, the report of
// missing ones, the exact figures and the requests a send makes.
#include "addressbook/AddressBook.h"
#include "addressbook/NumberRules.h"
#include "addressbook/Recipients.h"
#include "messages/Composer.h"
#include "messages/PersonalText.h"
#include "platform/Errors.h"
#include <QtTest>
#include <limits>

using TTexts = QList<AnsiString>;
// Sends address book text and typed numbers through BuildRecipients and RecipientFields, then
// checks what TPersonalText, MissingFields, PersonalFigures and PersonalSends make of the
// resulting records. Qt Test runs a slot ending in _data first and then the slot of the same name
// once per row, so inputs and expected values sit in the tables and the calls in the test bodies.
// Tests that need the standard recipients build their own TPeople, so no state passes from one row
// to the next. The figure tables use records made by hand instead, which lets them choose exact
// lengths. The metatype declaration lets those records travel in a data column.
Q_DECLARE_METATYPE(TRecipientFields)

namespace {

// One group, everything ticked: persons with both names, with a first name
// of two words, without a first name, with Danish letters, with no name at
// all; then two typed numbers, one of them abroad.
struct TPeople {
    // Book, then Recipients, then Fields: each is built from the one before. Changing a person
    // here shifts the expected lists and counts in the tests for missing fields and for grouped
    // sends.
    TAddressBook Book;
    TRecipients Recipients;
    QList<TRecipientFields> Fields;

    // Passing an empty string leaves only the five persons of the book; passing other numbers
    // replaces the two default ones.
    explicit TPeople(const AnsiString& Typed = "87654321,+46 70 123 45 67")
    {
        // The file order is deliberately not the list order: Hans Petersen is loaded first but
        // comes second to last among the recipients. Numbers are written both plain and with +45
        // and blanks, so the tests can tell an entry from the number that is sent.
        Book.LoadFileText("Nummer;Fornavn;Efternavn;Gruppe\r\n"
                          "22334455;Hans;Petersen;Alle\r\n"
                          "+45 6677 8899;Anne Marie;Hansen;Alle\r\n"
                          "44556677;;Andersen;Alle\r\n"
                          "33445566;S\xF8ren;\xC6r\xF8;Alle\r\n"
                          "55667788;;;Alle\r\n");
        // The group exists only once the text is loaded, so loading has to come before the lookup,
        // and the tick before BuildRecipients reads the book.
        Book.ToggleNodeCheck(Book.FindGroup("Alle"));
        Recipients = BuildRecipients(Typed, Book);
        Fields = RecipientFields(Recipients);
    }

    // The recipient whose number (as sent) is Number.
    const TRecipientFields& Who(const AnsiString& Number) const
    {
        // Searches by the cleaned number, so "+45 6677 8899" is found as "+4566778899". The
        // reference points into Fields and is valid only while this TPeople lives.
        for (const TRecipientFields& F : Fields)
            if (F.Number == Number)
                return F;
        // qFatal ends the program, which is why no return follows. A wrong number in a table
        // therefore stops the whole run instead of failing one row.
        qFatal("no recipient %s", Number.constData());
    }
};

// Keys for Who, in the form the number is sent: the names stand for numbers, not for the persons'
// names. Several tests declare locals of the same names, which hide these.
const char* const Hans = "22334455";
const char* const Anne = "+4566778899";
const char* const NoFirst = "44556677";
const char* const Soren = "33445566";
const char* const Nameless = "55667788";
const char* const Typed = "87654321";
const char* const Abroad = "+46701234567";

// Builds a person's record without an address book, so a test can pick names and numbers by
// length. Foreign is taken as given and not worked out from Number, so the caller must keep the
// two in step.
TRecipientFields Fields(const AnsiString& First, const AnsiString& Last, const AnsiString& Number, bool Foreign)
{
    TRecipientFields R;
    R.Entry = Number + " > " + First + " " + Last;
    R.FirstName = First;
    R.LastName = Last;
    // Trimming removes the joining blank when one of the names is empty: "" and "Andersen" give
    // "Andersen", not " Andersen".
    R.Name = TrimAnsi(First + " " + Last);
    R.Number = Number;
    R.Person = true;
    R.Foreign = Foreign;
    return R;
}

} // namespace

// Qt Test finds the tests through the private slots, so a new one needs only a declaration here
// and a body. A data slot must carry the exact name of its test plus _data, or its rows are not
// used.
class TPersonalTextTest : public QObject {
    Q_OBJECT
private slots:
    void FieldsOfEachRecipient();
    void FirstPersonOfANumberGivesTheFields();
    void Render_data();
    void Render();
    void UnknownFields_data();
    void UnknownFields();
    void SendsRefuseUnknownFields();
    void MissingFields_data();
    void MissingFields();
    void MissingFieldsQuestionNamesThem();
    void FiguresWithoutFieldsAreToday_data();
    void FiguresWithoutFieldsAreToday();
    void Figures_data();
    void Figures();
    void FiguresSaturate();
    void SendsWithoutFieldsAreOneRequest();
    void SendsGroupIdenticalTexts_data();
    void SendsGroupIdenticalTexts();
};

void TPersonalTextTest::FieldsOfEachRecipient()
{
    const TPeople P;
    // The sizes are compared first because the loop uses one index for both lists. Fields must
    // follow the entries position by position.
    QCOMPARE(P.Fields.size(), P.Recipients.Entries.size());
    for (qsizetype I = 0; I < P.Fields.size(); ++I) {
        QCOMPARE(P.Fields[I].Entry, P.Recipients.Entries[I]);
        QCOMPARE(P.Fields[I].Number, EntryNumber(P.Fields[I].Entry)); // the number as it is sent
    }

    // A first name of two words stays one first name; the entry alone
    // ("+45 6677 8899 > Anne Marie Hansen") could not tell.
    const TRecipientFields& A = P.Who(Anne);
    QCOMPARE(A.FirstName, AnsiString("Anne Marie"));
    QCOMPARE(A.LastName, AnsiString("Hansen"));
    QCOMPARE(A.Name, AnsiString("Anne Marie Hansen"));
    QVERIFY(A.Person);
    QVERIFY(!A.Foreign); // the +45 form of a Danish number

    // No first name: the name as the tree shows it, without a leading blank.
    QCOMPARE(P.Who(NoFirst).Name, AnsiString("Andersen"));
    // An empty Name does not mean a typed number: this person has no names at all and still counts
    // as a person. Only Person tells the two apart.
    QCOMPARE(P.Who(Nameless).Name, AnsiString());
    QVERIFY(P.Who(Nameless).Person);

    // A typed number gives only its number, cleaned as it is sent.
    const TRecipientFields& T = P.Who(Abroad);
    // Entry keeps the number as it was typed, blanks included, while Number holds the cleaned form
    // +46701234567.
    QCOMPARE(T.Entry, AnsiString("+46 70 123 45 67"));
    QVERIFY(!T.Person);
    QVERIFY(T.Foreign);
    QVERIFY(T.FirstName.isEmpty() && T.LastName.isEmpty() && T.Name.isEmpty());

    // A list made by hand without persons: every entry counts as typed.
    const QList<TRecipientFields> Hand = RecipientFields(TRecipients { { "12345678", "22334455 > Hans Petersen" }, 2, 0 });
    // The second entry does show a name, but names are not read back out of the entry text. Its
    // number is still cut out in front of the " > ".
    QCOMPARE(Hand.size(), 2);
    QVERIFY(!Hand[1].Person);
    QCOMPARE(Hand[1].Number, AnsiString("22334455"));
    QVERIFY(Hand[1].FirstName.isEmpty());
}

// One message per number: the person the recipient list keeps (the first
// in tree order, and a person over the same number typed) gives the fields.
void TPersonalTextTest::FirstPersonOfANumberGivesTheFields()
{
    // Three persons and one typed number come down to two recipients. "+45 1234 5678" and
    // "1234-5678" are the same number, and the typed 87654321 gives way to Poul Andersen.
    TAddressBook Book;
    Book.LoadFileText("Nummer;Fornavn;Efternavn;Gruppe\r\n"
                      "+45 1234 5678;Hans;Venneby;Venner\r\n"
                      "1234-5678;Hans;Familiesen;Familie\r\n"
                      "87654321;Poul;Andersen;Venner\r\n");
    // The file lists Venner first, yet Familiesen is expected to win, because Familie comes before
    // Venner in the tree. The order of the file does not decide who gives the fields.
    Book.ToggleNodeCheck(Book.FindGroup("Familie"));
    Book.ToggleNodeCheck(Book.FindGroup("Venner"));
    const QList<TRecipientFields> F = RecipientFields(BuildRecipients("87654321", Book));
    QCOMPARE(F.size(), 2);
    QCOMPARE(F[0].LastName, AnsiString("Familiesen"));
    QCOMPARE(F[0].Number, AnsiString("12345678"));
    QCOMPARE(F[1].Entry, AnsiString("87654321 > Poul Andersen"));
    QCOMPARE(F[1].LastName, AnsiString("Andersen"));
    QCOMPARE(TPersonalText("{efternavn}").Render(F[0]), AnsiString("Familiesen"));
}

void TPersonalTextTest::Render_data()
{
    QTest::addColumn<QByteArray>("Text");
    // Holds the number that Who searches for, not a name. Column types must match the types
    // fetched in the test, since Qt Test checks them when the row is read.
    QTest::addColumn<QByteArray>("Who");
    QTest::addColumn<QByteArray>("Expected");

    QTest::newRow("first name") << QByteArray("Hej {fornavn}, ses") << QByteArray(Hans) << QByteArray("Hej Hans, ses");
    QTest::newRow("every field, any case")
        << QByteArray("{FORNAVN}|{Efternavn}|{nAvN}|{Nummer}") << QByteArray(Anne)
        << QByteArray("Anne Marie|Hansen|Anne Marie Hansen|+4566778899");
    QTest::newRow("a field twice") << QByteArray("{fornavn}{fornavn}") << QByteArray(Hans) << QByteArray("HansHans");
    QTest::newRow("code page 1252 names") << QByteArray("K\xE6re {navn} \x96 \x80") << QByteArray(Soren)
                                          << QByteArray("K\xE6re S\xF8ren \xC6r\xF8 \x96 \x80");
    // Fields without a value vanish but the text around them stays: the blanks before, between and
    // after the two empty name fields leave three in a row, and the brackets close around nothing.
    QTest::newRow("typed number: only its number")
        << QByteArray("Hej {fornavn} {efternavn} ({navn}) p\xE5 {nummer}") << QByteArray(Abroad)
        << QByteArray("Hej   () p\xE5 +46701234567");
    QTest::newRow("no first name") << QByteArray("Hej {fornavn}! K\xE6re {navn}") << QByteArray(NoFirst)
                                   << QByteArray("Hej ! K\xE6re Andersen");
    QTest::newRow("no name at all") << QByteArray("[{navn}]") << QByteArray(Nameless) << QByteArray("[]");

    // Braces that are no field are text, in a text with fields too.
    QTest::newRow("other braces kept") << QByteArray("Kode {1234} til {fornavn}: { } {} {a1} {for navn} }{")
                                       << QByteArray(Hans)
                                       << QByteArray("Kode {1234} til Hans: { } {} {a1} {for navn} }{");
    // A brace that is never closed starts no field, so the tail stays as typed while the complete
    // field before it is still filled in.
    QTest::newRow("open field at the end") << QByteArray("{fornavn} {fornavn") << QByteArray(Hans)
                                           << QByteArray("Hans {fornavn");
    // In a text with fields the pairs write one brace, read from the left.
    QTest::newRow("pairs write braces") << QByteArray("{{fornavn}} er {fornavn}") << QByteArray(Hans)
                                        << QByteArray("{fornavn} er Hans");
    // Read from the left, "{{" gives "{", then {fornavn} gives Hans, then "}}" gives "}". Pairing
    // from the right or from the inside would split the braces differently.
    QTest::newRow("pair then field") << QByteArray("{{{fornavn}}}") << QByteArray(Hans) << QByteArray("{Hans}");
    QTest::newRow("lone pairs") << QByteArray("{{ }} {{{{ {nummer}") << QByteArray(Typed)
                                << QByteArray("{ } {{ 87654321");
    // Render passes an unknown field through without an error; it is PersonalSends that refuses
    // such a text.
    QTest::newRow("unknown field shown as typed") << QByteArray("{fornavn} {fornavnn}") << QByteArray(Hans)
                                                  << QByteArray("Hans {fornavnn}");

    // Without a field the text is what is sent, braces and pairs included.
    QTest::newRow("no field: pairs as typed") << QByteArray("{{fornavn}} og }} {{") << QByteArray(Hans)
                                              << QByteArray("{{fornavn}} og }} {{");
    QTest::newRow("no field: code") << QByteArray("Kode {1234}") << QByteArray(Hans) << QByteArray("Kode {1234}");
    QTest::newRow("empty") << QByteArray() << QByteArray(Hans) << QByteArray();
    QTest::newRow("line breaks") << QByteArray("Hej {fornavn}\r\n\r\nHilsen") << QByteArray(Hans)
                                 << QByteArray("Hej Hans\r\n\r\nHilsen");
}

void TPersonalTextTest::Render()
{
    QFETCH(QByteArray, Text);
    QFETCH(QByteArray, Who);
    QFETCH(QByteArray, Expected);
    const TPeople P;
    const TPersonalText T(Text);
    const TRecipientFields& R = P.Who(Who);
    // The length is worked out by a separate call and must agree with the text really rendered,
    // also where fields are empty or pairs shrink to one brace. Text must still give back the
    // template as typed after rendering.
    QCOMPARE(T.Render(R), Expected);
    QCOMPARE(T.RenderedLength(R), Expected.size());
    QCOMPARE(T.Text(), Text);
}

void TPersonalTextTest::UnknownFields_data()
{
    QTest::addColumn<QByteArray>("Text");
    QTest::addColumn<bool>("HasFields");
    // Positions are offsets from zero in the text as typed, with pairs counted as two characters.
    QTest::addColumn<QList<qsizetype>>("Positions");
    QTest::addColumn<TTexts>("Unknown");
    QTest::addColumn<QByteArray>("Line");

    QTest::newRow("none") << QByteArray("Kode {1234}, {a1}, { }") << false << QList<qsizetype>() << TTexts()
                          << QByteArray();
    QTest::newRow("known only") << QByteArray("Hej {Fornavn}") << true << QList<qsizetype>() << TTexts()
                                << QByteArray();
    // HasFields is true even when the only field is unknown. Such a text must not be treated as
    // one without fields, or it would go out with the misspelt field in it.
    QTest::newRow("misspelt") << QByteArray("Hej {fornavnn}") << true << QList<qsizetype> { 4 }
                              << TTexts { "{fornavnn}" } << QByteArray("Ukendt felt: {fornavnn}");
    // A field of Danish letters is a field too: reported, not sent as typed.
    QTest::newRow("letters of the code page")
        << QByteArray("{fornavn} {S\xF8ren} {x}{S\xF8ren}") << true << QList<qsizetype> { 10, 18, 21 }
        << TTexts { "{S\xF8ren}", "{x}", "{S\xF8ren}" } << QByteArray("Ukendte felter: {S\xF8ren}, {x}");
    QTest::newRow("inside pairs it is text") << QByteArray("{{fornavnn}}") << false << QList<qsizetype>() << TTexts()
                                             << QByteArray();
    // The first two braces make a pair, so the field starts at the third, position 2.
    QTest::newRow("after a pair") << QByteArray("{{{ABC}") << true << QList<qsizetype> { 2 } << TTexts { "{ABC}" }
                                  << QByteArray("Ukendt felt: {ABC}");
}

void TPersonalTextTest::UnknownFields()
{
    QFETCH(QByteArray, Text);
    QFETCH(bool, HasFields);
    QFETCH(QList<qsizetype>, Positions);
    QFETCH(TTexts, Unknown);
    QFETCH(QByteArray, Line);
    const TPersonalText T(Text);
    QCOMPARE(T.HasFields(), HasFields);
    QList<qsizetype> GotPositions;
    TTexts GotTexts;
    for (const TUnknownField& U : T.UnknownFields()) {
        GotPositions.append(U.Position);
        GotTexts.append(U.Text);
        // Position and Length must cut out exactly Text, both braces included, so that a caller
        // can mark the field in what was typed.
        QCOMPARE(Text.mid(U.Position, U.Length), U.Text);
    }
    QCOMPARE(GotPositions, Positions);
    QCOMPARE(GotTexts, Unknown);
    QCOMPARE(UnknownFieldsText(T), Line);
}

void TPersonalTextTest::SendsRefuseUnknownFields()
{
    const TPeople P;
    // Left at its defaults, since the refusal depends on the text alone.
    TSendInput Send;
    const TPersonalText T("Hej {fornavn} {fornavnn}");
    try {
        PersonalSends(Send, T, P.Fields);
        // Reached only if PersonalSends returns normally. The catch below also checks that the
        // message names the field in the same words as UnknownFieldsText.
        QFAIL("a text with an unknown field was sent");
    } catch (const EPvError& E) {
        QCOMPARE(E.Message(), QString::fromUtf8("SMS´en er ikke sendt. Ukendt felt: {fornavnn}"));
    }
}

void TPersonalTextTest::MissingFields_data()
{
    QTest::addColumn<QByteArray>("Text");
    QTest::addColumn<TTexts>("Sentences");
    QTest::addColumn<QList<TTexts>>("Entries");

    // In list order: the typed numbers, then the person without a name (his
    // caption " - 55667788" sorts first), Andersen, Anne Marie Hansen, Hans
    // Petersen, Søren Ærø.
    QTest::newRow("first name") << QByteArray("Hej {fornavn}") << TTexts { "4 modtagere har intet fornavn" }
                                << QList<TTexts> { { "87654321", "+46 70 123 45 67", "55667788 >  ",
                                       "44556677 >  Andersen" } };
    // The sentences come in the fixed order first name, last name, name, whatever the order in the
    // text, and {navn} used twice is reported once. Andersen lacks a first name but has a name, so
    // the counts are 4, 3 and 3.
    QTest::newRow("every field, each once")
        << QByteArray("{navn} {efternavn} {fornavn} {nummer} {navn}")
        << TTexts { "4 modtagere har intet fornavn", "3 modtagere har intet efternavn", "3 modtagere har intet navn" }
        << QList<TTexts> { { "87654321", "+46 70 123 45 67", "55667788 >  ", "44556677 >  Andersen" },
               { "87654321", "+46 70 123 45 67", "55667788 >  " },
               { "87654321", "+46 70 123 45 67", "55667788 >  " } };
    // Typed numbers and persons alike have a number, so this field gives no report even where all
    // the name fields are empty.
    QTest::newRow("number is never missing") << QByteArray("{nummer}") << TTexts() << QList<TTexts>();
    QTest::newRow("no fields") << QByteArray("Hej fornavn") << TTexts() << QList<TTexts>();
    QTest::newRow("pairs are no field") << QByteArray("{{fornavn}} {nummer}") << TTexts() << QList<TTexts>();
}

void TPersonalTextTest::MissingFields()
{
    QFETCH(QByteArray, Text);
    QFETCH(TTexts, Sentences);
    QFETCH(QList<TTexts>, Entries);
    const TPeople P;
    // The leading colons are needed: inside the class the plain name means the test slot and hides
    // the function being tested.
    const QList<TMissingField> M = ::MissingFields(TPersonalText(Text), P.Fields);
    TTexts GotSentences;
    QList<TTexts> GotEntries;
    for (const TMissingField& F : M) {
        GotSentences.append(F.Sentence);
        GotEntries.append(F.Entries);
        // Recipients holds indexes into the list passed in and Entries the matching captions. Both
        // must have the same length and order, because the loop below looks up one by the other.
        QCOMPARE(F.Recipients.size(), F.Entries.size());
        for (qsizetype I = 0; I < F.Entries.size(); ++I)
            QCOMPARE(P.Fields[F.Recipients[I]].Entry, F.Entries[I]);
    }
    QCOMPARE(GotSentences, Sentences);
    QCOMPARE(GotEntries, Entries);
}

void TPersonalTextTest::MissingFieldsQuestionNamesThem()
{
    // One recipient: the singular.
    const TPeople One("");
    const QList<TMissingField> Last = ::MissingFields(TPersonalText("{efternavn}"), One.Fields);
    QCOMPARE(Last.size(), 1);
    QCOMPARE(Last[0].Sentence, AnsiString("1 modtager har intet efternavn"));
    QCOMPARE(MissingFieldsQuestion(Last),
             AnsiString("1 modtager har intet efternavn: 55667788 >  .\r"
                        "\rVil du sende alligevel, med felterne tomme hos dem?"));

    // Many typed numbers: the first ten named, the rest counted.
    AnsiString Typed;
    // Gives 20000000 to 20000011, and the comma left at the end adds no recipient. With the two
    // persons lacking a first name that makes 14: ten are named, up to 20000009, and 20000010,
    // 20000011 and the two persons are the 4 counted.
    for (int I = 0; I < 12; ++I)
        Typed += AnsiString::number(20000000 + I) + ",";
    const TPeople Many(Typed);
    const AnsiString Q = MissingFieldsQuestion(::MissingFields(TPersonalText("{fornavn}"), Many.Fields));
    QVERIFY2(Q.startsWith("14 modtagere har intet fornavn: 20000000, 20000001, "), Q.constData());
    QVERIFY2(Q.contains(", 20000009 og 4 flere.\r"), Q.constData());
    QVERIFY(!Q.contains("20000010"));
}

void TPersonalTextTest::FiguresWithoutFieldsAreToday_data()
{
    // Without a field the personal figures must equal those of MessageFigures in every value
    // compared. The rows include 161 characters, just past one part of 160, and a pair of braces
    // that must count as typed.
    QTest::addColumn<QByteArray>("Text");
    QTest::addColumn<QByteArray>("Typed");
    QTest::newRow("plain") << QByteArray("Hej med dig") << QByteArray("87654321, +46 70 123 45 67");
    QTest::newRow("braces, no field") << QByteArray("Kode {1234} {{x}}") << QByteArray("87654321");
    QTest::newRow("161 characters") << QByteArray(161, 'x') << QByteArray("+46 70 123 45 67");
    QTest::newRow("empty") << QByteArray() << QByteArray("87654321");
    QTest::newRow("no recipients") << QByteArray("Hej") << QByteArray("");
}

void TPersonalTextTest::FiguresWithoutFieldsAreToday()
{
    QFETCH(QByteArray, Text);
    QFETCH(QByteArray, Typed);
    // The book stays empty, so the recipients are just the typed numbers.
    TAddressBook Book;
    const TRecipients R = BuildRecipients(Typed, Book);
    // Works from the counts of domestic and foreign recipients, while PersonalFigures goes by the
    // records. The same rates, 2900 and 15000, go to both so that the results can be compared.
    const TMessageFigures Today = MessageFigures(int(Text.size()), R.Domestic, R.Foreign, 2900, 15000);
    const TPersonalFigures F = PersonalFigures(TPersonalText(Text), RecipientFields(R), 2900, 15000);
    QCOMPARE(F.MinChars, int(Text.size()));
    QCOMPARE(F.MaxChars, int(Text.size()));
    QCOMPARE(F.MessageCount, Today.MessageCount);
    QCOMPARE(F.Cost, Today.Cost);
    QCOMPARE(F.CharsText, Today.CharsText);
    QCOMPARE(F.MessagesText, Today.MessagesText);
    QCOMPARE(F.PriceText, Today.PriceText);
    QCOMPARE(F.SendEnabled, Today.SendEnabled);
}

void TPersonalTextTest::Figures_data()
{
    QTest::addColumn<QByteArray>("Text");
    QTest::addColumn<QList<TRecipientFields>>("Recipients");
    QTest::addColumn<int>("Min");
    QTest::addColumn<int>("Max");
    QTest::addColumn<int>("Messages");
    QTest::addColumn<qint64>("Cost");
    QTest::addColumn<QByteArray>("CharsText");
    QTest::addColumn<QByteArray>("MessagesText");
    QTest::addColumn<QByteArray>("PriceText");

    // First names of 2, 10 and 16 characters, chosen to land on both sides of 160 when added to
    // 150. Costs are in ten-thousandths of a krone: 35800 shows as "kr 3.58".
    const TRecipientFields Bo = Fields("Bo", "Ek", "22334455", false);
    const TRecipientFields Anne = Fields("Anne Marie", "Hansen", "33445566", false);
    const TRecipientFields Abroad = Fields("Wolfgang Amadeus", "M\xFCller", "+4912345678", true);
    // Stands for a typed number: only Entry and Number are set, so each name field renders as
    // nothing.
    const TRecipientFields Typed = [] {
        TRecipientFields R;
        R.Entry = R.Number = "87654321";
        return R;
    }();

    // 150 characters and a first name: 152, 160 (one part still) and 166
    // (two parts).
    const QByteArray Near(150, 'x');
    QTest::newRow("parts cross 160")
        << Near + "{fornavn}" << QList<TRecipientFields> { Bo, Anne, Abroad } << 152 << 166 << 4
        << qint64(2900 + 2900 + 2 * 15000) << QByteArray("152\x96" "166 tegn") << QByteArray("4 beskeder")
        << QByteArray("kr 3.58");
    QTest::newRow("one length") << QByteArray("Hej {efternavn}") << QList<TRecipientFields> { Bo, Fields("Al", "Ib", "1", false) }
                                << 6 << 6 << 2 << qint64(5800) << QByteArray("6 tegn") << QByteArray("2 beskeder")
                                << QByteArray("kr 0.58");
    QTest::newRow("one recipient") << QByteArray("{navn}") << QList<TRecipientFields> { Abroad } << 23 << 23 << 1
                                   << qint64(15000) << QByteArray("23 tegn") << QByteArray("1 besked")
                                   << QByteArray("kr 1.50");
    // A field empty for everyone: the text may come out empty, one part.
    QTest::newRow("empty for some") << QByteArray("{fornavn}") << QList<TRecipientFields> { Typed, Bo } << 0 << 2
                                    << 2 << qint64(5800) << QByteArray("0\x96" "2 tegn") << QByteArray("2 beskeder")
                                    << QByteArray("kr 0.58");
    // A long number makes the longer text: the range is over rendered texts.
    QTest::newRow("number") << QByteArray(158, 'y') + "{nummer}" << QList<TRecipientFields> { Typed, Abroad }
                            << 166 << 169 << 4 << qint64(2 * 2900 + 2 * 15000) << QByteArray("166\x96" "169 tegn")
                            << QByteArray("4 beskeder") << QByteArray("kr 3.58");
    // With nobody to render for, the length is that of the template, 4 + 9 = 13, and nothing is
    // counted or charged.
    QTest::newRow("no recipients: the text as typed")
        << QByteArray("Hej {fornavn}") << QList<TRecipientFields>() << 13 << 13 << 0 << qint64(0)
        << QByteArray("13 tegn") << QByteArray("0 beskeder") << QByteArray("kr 0.00");
}

void TPersonalTextTest::Figures()
{
    QFETCH(QByteArray, Text);
    QFETCH(QList<TRecipientFields>, Recipients);
    QFETCH(int, Min);
    QFETCH(int, Max);
    QFETCH(int, Messages);
    QFETCH(qint64, Cost);
    QFETCH(QByteArray, CharsText);
    QFETCH(QByteArray, MessagesText);
    QFETCH(QByteArray, PriceText);
    const TPersonalFigures F = PersonalFigures(TPersonalText(Text), Recipients, 2900, 15000);
    QCOMPARE(F.MinChars, Min);
    QCOMPARE(F.MaxChars, Max);
    QCOMPARE(F.MessageCount, Messages);
    QCOMPARE(F.Cost, Cost);
    QCOMPARE(F.CharsText, CharsText);
    QCOMPARE(F.MessagesText, MessagesText);
    QCOMPARE(F.PriceText, PriceText);
    // Sending depends only on there being a recipient; a text that comes out empty for some does
    // not turn it off.
    QCOMPARE(F.SendEnabled, !Recipients.isEmpty());
}

void TPersonalTextTest::FiguresSaturate()
{
    constexpr qint64 Int64Max = std::numeric_limits<qint64>::max();
    const QList<TRecipientFields> Two { Fields("A", "B", "22334455", false), Fields("C", "D", "+4912345678", true) };
    // One domestic and one foreign message at the highest rate would add up to twice what 64 bits
    // hold. The cost must stop at the maximum rather than wrap, and the message count stays exact.
    const TPersonalFigures F = PersonalFigures(TPersonalText("{fornavn}"), Two, Int64Max, Int64Max);
    QCOMPARE(F.Cost, Int64Max);
    QCOMPARE(F.MessageCount, 2);
    // Just over half the maximum still fits, so here the sum has to be exact and not capped.
    const TPersonalFigures G = PersonalFigures(TPersonalText("{fornavn}"), Two, Int64Max / 2, 1);
    QCOMPARE(G.Cost, Int64Max / 2 + 1);
}

void TPersonalTextTest::SendsWithoutFieldsAreOneRequest()
{
    const TPeople P;
    TSendInput Send;
    Send.Scheduled = true;
    Send.Date = QDate(2026, 5, 1);
    Send.Time = QTime(8, 0, 30);
    Send.FromNumber = "20202020";
    Send.Entries = { "stale" }; // not read: the entries come with the recipients
    // An empty text and a text with pairs but no field take the same way: one request, the text
    // untouched and all entries in list order.
    for (const char* Text : { "Kode {1234}", "{{fornavn}}", "" }) {
        const QList<TSendInput> S = PersonalSends(Send, TPersonalText(Text), P.Fields);
        QCOMPARE(S.size(), 1);
        QCOMPARE(S[0].Text, AnsiString(Text));
        QCOMPARE(S[0].Entries, P.Recipients.Entries);
        QCOMPARE(S[0].Scheduled, true);
        QCOMPARE(S[0].Date, Send.Date);
        QCOMPARE(S[0].Time, Send.Time);
        QCOMPARE(S[0].FromNumber, Send.FromNumber);
    }
    // value(0) gives a default TSendInput when the list is empty, so the check holds whether no
    // request comes back or one without entries. It fails if the stale entry is carried along.
    QVERIFY(PersonalSends(Send, TPersonalText("Hej"), {}).value(0).Entries.isEmpty());
}

void TPersonalTextTest::SendsGroupIdenticalTexts_data()
{
    QTest::addColumn<QByteArray>("Text");
    QTest::addColumn<TTexts>("Texts");
    QTest::addColumn<QList<TTexts>>("Entries");

    // List order: the typed numbers, the nameless person, Andersen, Anne
    // Marie Hansen, Hans Petersen, Søren Ærø.
    QTest::newRow("same first names share")
        << QByteArray("Hej {fornavn}!") << TTexts { "Hej !", "Hej Anne Marie!", "Hej Hans!", "Hej S\xF8ren!" }
        << QList<TTexts> { { "87654321", "+46 70 123 45 67", "55667788 >  ", "44556677 >  Andersen" },
               { "+45 6677 8899 > Anne Marie Hansen" }, { "22334455 > Hans Petersen" }, { "33445566 > S\xF8ren \xC6r\xF8" } };
    QTest::newRow("pairs around a field") << QByteArray("{{{fornavn}}}x")
                                               << TTexts { "{}x", "{Anne Marie}x", "{Hans}x", "{S\xF8ren}x" }
                                               << QList<TTexts> { { "87654321", "+46 70 123 45 67", "55667788 >  ", "44556677 >  Andersen" },
                                                      { "+45 6677 8899 > Anne Marie Hansen" }, { "22334455 > Hans Petersen" },
                                                      { "33445566 > S\xF8ren \xC6r\xF8" } };
    // The text takes the cleaned number while the entry keeps the form from the list, as with
    // +46701234567 and "+46 70 123 45 67". No two numbers are alike, so nothing is shared.
    QTest::newRow("number: one each")
        << QByteArray("{nummer}")
        << TTexts { "87654321", "+46701234567", "55667788", "44556677", "+4566778899", "22334455", "33445566" }
        << QList<TTexts> { { "87654321" }, { "+46 70 123 45 67" }, { "55667788 >  " }, { "44556677 >  Andersen" },
               { "+45 6677 8899 > Anne Marie Hansen" }, { "22334455 > Hans Petersen" },
               { "33445566 > S\xF8ren \xC6r\xF8" } };
}

void TPersonalTextTest::SendsGroupIdenticalTexts()
{
    QFETCH(QByteArray, Text);
    QFETCH(TTexts, Texts);
    QFETCH(QList<TTexts>, Entries);
    const TPeople P;
    TSendInput Send;
    Send.FromNumber = "20202020";
    const QList<TSendInput> S = PersonalSends(Send, TPersonalText(Text), P.Fields);
    TTexts GotTexts;
    QList<TTexts> GotEntries;
    for (const TSendInput& In : S) {
        GotTexts.append(In.Text);
        GotEntries.append(In.Entries);
        // The sender has to be repeated in each request, since each one is sent on its own.
        QCOMPARE(In.FromNumber, Send.FromNumber);
    }
    QCOMPARE(GotTexts, Texts);
    QCOMPARE(GotEntries, Entries);
}

// Starts the tests with a QCoreApplication, so no display is needed. The moc include below must
// stay, because a class with Q_OBJECT is declared in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TPersonalTextTest)
#include "tst_PersonalText.moc"
