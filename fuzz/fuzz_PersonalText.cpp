// Personal texts: any text read for its fields and rendered for a few
// recipients of any names. A text without a field renders to itself; a text
// with fields renders as a plain reading of the rules does; the reported
// unknown fields stand where they say; the figures agree with the texts;
// the requests hold every recipient once, and a text without fields makes
// the one request it always made.
#include "FuzzSupport.h"
#include "messages/Composer.h"
#include "messages/PersonalText.h"
#include <QString>
#include <string>

namespace {

std::string Lit(const QByteArray& B) { return CLiteral(B); }

// One byte counts as a letter when it widens to exactly one QChar that Qt classes as a letter, so
// letters outside ASCII can stand in a field name while digits, blanks and braces end it.
bool ReferenceLetter(char C)
{
    const QString Wide = AnsiToQString(QByteArray(1, C));
    return Wide.size() == 1 && Wide.at(0).isLetter();
}

// The rules read straight: pairs first from the left, then a brace, letters
// and a brace is a field; a known one gives its value, an unknown one stays.
QByteArray Reference(const QByteArray& Text, const TRecipientFields& R, bool& Any)
{
    QByteArray Out;
    // Any is the caller's variable, so it is cleared here; a value left from an earlier call would
    // make a text without fields come back with its pairs reduced.
    Any = false;
    qsizetype I = 0;
    while (I < Text.size()) {
        const char C = Text[I];
        // Pairs are taken before fields. In "{{{navn}" the first two braces give one "{", and the
        // third then opens the field.
        if ((C == '{' || C == '}') && I + 1 < Text.size() && Text[I + 1] == C) {
            Out += C;
            I += 2;
            continue;
        }
        if (C == '{') {
            qsizetype J = I + 1;
            while (J < Text.size() && ReferenceLetter(Text[J]))
                ++J;
            // At least one letter is needed, so "{}" is plain text, and the bound on J covers a
            // name that runs to the end of the text.
            if (J > I + 1 && J < Text.size() && Text[J] == '}') {
                // Set before the name is looked up, so an unknown field counts as a field too.
                Any = true;
                const QByteArray Name = Text.mid(I + 1, J - I - 1).toLower();
                if (Name == "fornavn") Out += R.FirstName;
                else if (Name == "efternavn") Out += R.LastName;
                else if (Name == "navn") Out += R.Name;
                else if (Name == "nummer") Out += R.Number;
                else Out += Text.mid(I, J + 1 - I);
                I = J + 1;
                continue;
            }
        }
        // A brace that opens no field moves the scan on by one byte, not past the letters tried.
        // In "{a{navn}" the second brace is therefore still met as the start of a field.
        Out += C;
        ++I;
    }
    // Pairs are reduced just in a text that has a field: "{{a}}" comes back as typed, while "{{a}}
    // {navn}" gives "{a} " and the name.
    return Any ? Out : Text;
}

TRecipientFields Recipient(TFuzzInput& In, int Index)
{
    TRecipientFields R;
    R.Person = In.Byte() % 2;
    R.Foreign = In.Byte() % 2;
    // The index keeps the numbers apart, 20000000, 20000001 and so on, which lets an entry be
    // traced back to one recipient below.
    R.Number = "2000000" + QByteArray::number(Index);
    R.Entry = R.Number;
    // Without a person the name fields stay empty, and the entry is the bare number.
    if (R.Person) {
        R.FirstName = StoredValue(In.Field(40));
        R.LastName = StoredValue(In.Field(40));
        // Either name may be empty, so the joined name is trimmed; the entry below keeps the
        // joining space.
        R.Name = TrimAnsi(R.FirstName + ' ' + R.LastName);
        R.Entry += " > " + R.FirstName + ' ' + R.LastName;
    }
    return R;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TFuzzInput In(Data, Size);
    const QByteArray Source = In.Field(2000);
    QList<TRecipientFields> Recipients;
    // Zero to three recipients; with none, the rendering checks are skipped but the sends are
    // still built.
    const int Count = In.Byte() % 4;
    for (int I = 0; I < Count; ++I)
        Recipients.append(Recipient(In, I));

    const TPersonalText Text(Source);
    PV_EXPECT(Text.Text() == Source, "the text is kept as typed", { "Text", Lit(Source) });
    if (!Source.contains('{'))
        PV_EXPECT(!Text.HasFields(), "no brace, no field", { "Text", Lit(Source) });
    PV_EXPECT(Text.HasFields() == (!Text.UsedFields().isEmpty() || !Text.UnknownFields().isEmpty()),
        "a text has fields when it uses one, known or not", { "Text", Lit(Source) });

    for (const TUnknownField& U : Text.UnknownFields()) {
        const QByteArray At = Source.mid(U.Position, U.Length);
        // Three bytes is the shortest field, a brace, one letter and a brace. The loop leaves out
        // both ends: in "{ab}" it tests bytes 1 and 2.
        bool Letters = U.Length >= 3 && At.startsWith('{') && At.endsWith('}');
        for (qsizetype I = 1; Letters && I + 1 < At.size(); ++I)
            Letters = ReferenceLetter(At[I]);
        PV_EXPECT(At == U.Text && Letters, "an unknown field is a brace, letters and a brace where it says",
            { "Text", Lit(Source) }, { "Field", Lit(U.Text) }, { "Position", NumberText(U.Position) });
    }

    for (const TRecipientFields& R : Recipients) {
        const AnsiString Rendered = Text.Render(R);
        bool Any = false;
        const QByteArray Expected = Reference(Source, R, Any);
        PV_EXPECT(Any == Text.HasFields(), "fields found as the rules read", { "Text", Lit(Source) });
        PV_EXPECT(Rendered == Expected, "rendered as the rules read", { "Text", Lit(Source) },
            { "First", Lit(R.FirstName) }, { "Last", Lit(R.LastName) }, { "Got", Lit(Rendered) },
            { "Expected", Lit(Expected) });
        // This holds without leaning on Reference: "{{" with no field beside it must stay two
        // braces.
        if (!Text.HasFields())
            PV_EXPECT(Rendered == Source, "a text without a field renders to itself", { "Text", Lit(Source) });
        PV_EXPECT(Text.RenderedLength(R) == Rendered.size(), "the length is the rendered text's",
            { "Text", Lit(Source) }, { "Rendered", Lit(Rendered) });
    }

    const TPersonalFigures F = PersonalFigures(Text, Recipients, 2900, 15000);
    // The figures are compared just when there is a recipient, since the smallest and largest
    // lengths start from the first one's text.
    if (!Recipients.isEmpty()) {
        qint64 Messages = 0;
        qsizetype Min = Text.Render(Recipients[0]).size(), Max = Min;
        for (const TRecipientFields& R : Recipients) {
            const qsizetype Length = Text.Render(R).size();
            Min = std::min(Min, Length);
            Max = std::max(Max, Length);
            // Parts are counted for each recipient's own rendered length and then summed, as
            // lengths differ with the names.
            Messages += MessageParts(Length);
        }
        PV_EXPECT(F.MinChars == Min && F.MaxChars == Max && F.MessageCount == Messages,
            "the figures are the rendered texts'", { "Text", Lit(Source) },
            { "Min", NumberText(F.MinChars) }, { "Max", NumberText(F.MaxChars) },
            { "Messages", NumberText(F.MessageCount) });
    }

    if (!Text.UnknownFields().isEmpty())
        return 0;
    TSendInput Send;
    Send.FromNumber = "20202020";
    const QList<TSendInput> Sends = PersonalSends(Send, Text, Recipients);
    qsizetype Entries = 0;
    for (const TSendInput& S : Sends) {
        for (const AnsiString& Entry : S.Entries) {
            bool Found = false;
            // Entry and text must match on the same recipient, so a text sent under another's
            // entry fails unless both texts are equal. A request may hold several entries that
            // share its text.
            for (const TRecipientFields& R : Recipients)
                Found = Found || (R.Entry == Entry && Text.Render(R) == S.Text);
            PV_EXPECT(Found, "each recipient gets his own text", { "Text", Lit(Source) }, { "Entry", Lit(Entry) });
        }
        Entries += S.Entries.size();
    }
    PV_EXPECT(Entries == Recipients.size(), "every recipient once", { "Text", Lit(Source) });
    // This holds for an empty recipient list too: one request still comes back. The size is tested
    // first, so Sends[0] is not read from an empty list.
    if (!Text.HasFields())
        PV_EXPECT(Sends.size() == 1 && Sends[0].Text == Source, "no field: one request, the text as typed",
            { "Text", Lit(Source) });
    return 0;
}
