// "Personer.txt" of any bytes: the tree it loads holds exactly the persons a
// plain reading of the file gives, in caption order, with every stored value
// in the form that reads back as stored; the load says whether it took the
// file whole exactly when a plain reading loses nothing; and the file saved
// from it loads whole again, to the same tree, and saves to the same bytes.
#include "fuzz/AddressBookShape.h"
#include "FuzzSupport.h"
#include "addressbook/AddressBook.h"
#include <QLocale>
#include <QMap>
#include <algorithm>
#include <string>

namespace {

std::string Lit(const QByteArray& B) { return CLiteral(B); }

QByteArray Stored(const QByteArray& Value) { return StoredValue(Value); }

bool IsStored(const QByteArray& Value) { return Stored(Value) == Value; }

bool IsBlank(const QByteArray& Line)
{
    for (const char C : Line)
        if (static_cast<unsigned char>(C) > 32)
            return false;
    return true;
}

// Persons as "number;first;last", per group under its upper-cased name.
using TGroups = QMap<QByteArray, QList<QByteArray>>;

// The file as its rules read it: text behind a byte-order mark decoded
// first, lines end at CR, LF or CR LF, the text ends at a NUL, line 1 is the
// header; a line needs four ';'-fields (more are ignored), and a line whose
// three person fields are all blank is none. Whole: nothing of the file is
// lost, so no NUL, nothing undecodable, line 1 the header (or blank), and
// every other line blank or of exactly four fields.
TGroups ReferenceRead(const QByteArray& File, QMap<QByteArray, QByteArray>& Spelling, bool& Whole)
{
    Whole = true;
    QByteArray Decoded = File;
    AnsiString Marked;
    if (DecodeMarkedText(File, Marked, Whole))
        Decoded = Marked;
    if (Decoded.contains('\0'))
        Whole = false;
    QByteArray Text = Decoded.left(Decoded.indexOf('\0') >= 0 ? Decoded.indexOf('\0') : Decoded.size());
    Text.replace("\r\n", "\n");
    Text.replace('\r', '\n');
    QList<QByteArray> Lines = Text.split('\n');
    if (!IsBlank(Lines[0]) && TrimAnsi(Lines[0]) != PersonFileHeader)
        Whole = false;
    TGroups Groups;
    for (qsizetype L = 1; L < Lines.size(); ++L) {
        const QList<QByteArray> Fields = Lines[L].split(';');
        if (Fields.size() != 4 && !IsBlank(Lines[L]))
            Whole = false;
        if (Fields.size() < 4)
            continue;
        const QByteArray Number = Stored(Fields[0]), First = Stored(Fields[1]), Last = Stored(Fields[2]);
        if (Number.isEmpty() && First.isEmpty() && Last.isEmpty())
            continue;
        const QByteArray Group = Stored(Fields[3]);
        const QByteArray Key = AnsiUpperCase(Group);
        // The first spelling of a group's name is the one it keeps.
        if (!Spelling.contains(Key))
            Spelling.insert(Key, Group);
        Groups[Key].append(Number + ";" + First + ";" + Last);
    }
    for (QList<QByteArray>& Persons : Groups)
        std::sort(Persons.begin(), Persons.end());
    return Groups;
}

TGroups TreeGroups(const TAddressBook& Book)
{
    TGroups Groups;
    for (int G = 0; G < Book.GroupCount(); ++G) {
        const TTreeNode* Group = Book.Group(G);
        QList<QByteArray>& Persons = Groups[AnsiUpperCase(Group->Caption())];
        for (int P = 0; P < Group->ChildCount(); ++P) {
            const auto* Person = static_cast<const TPersonTreeNode*>(Group->Child(P));
            Persons.append(Person->Number() + ";" + Person->FirstName() + ";" + Person->LastName());
        }
    }
    for (QList<QByteArray>& Persons : Groups)
        std::sort(Persons.begin(), Persons.end());
    return Groups;
}


void CheckTree(const TAddressBook& Book, const QByteArray& File)
{
    int Persons = 0;
    QList<QByteArray> Seen;
    for (int G = 0; G < Book.GroupCount(); ++G) {
        const TTreeNode* Group = Book.Group(G);
        PV_EXPECT(Group->Level() == 0 && Group->Index() == G && IsStored(Group->Caption()),
            "a group is at its place, its caption stored as read back", { "File", Lit(File) },
            { "Group", Lit(Group->Caption()) });
        const QByteArray Upper = AnsiUpperCase(Group->Caption());
        PV_EXPECT(!Seen.contains(Upper), "one group per name", { "File", Lit(File) },
            { "Group", Lit(Group->Caption()) });
        Seen.append(Upper);
        if (G > 0)
            PV_EXPECT(AnsiCompareStr(Book.Group(G - 1)->Caption(), Group->Caption()) < 0, "groups in caption order",
                { "File", Lit(File) }, { "Before", Lit(Book.Group(G - 1)->Caption()) },
                { "After", Lit(Group->Caption()) });
        for (int P = 0; P < Group->ChildCount(); ++P) {
            const auto* Person = static_cast<const TPersonTreeNode*>(Group->Child(P));
            ++Persons;
            PV_EXPECT(Person->Level() == 1 && Person->Parent() == Group && Person->Index() == P,
                "a person is at its place", { "File", Lit(File) }, { "Caption", Lit(Person->Caption()) });
            PV_EXPECT(IsStored(Person->Number()) && IsStored(Person->FirstName()) && IsStored(Person->LastName())
                    && !(Person->Number() + Person->FirstName() + Person->LastName()).isEmpty(),
                "a person's values are stored as read back, not all empty", { "File", Lit(File) },
                { "Number", Lit(Person->Number()) }, { "First", Lit(Person->FirstName()) },
                { "Last", Lit(Person->LastName()) });
            const QByteArray Caption
                = TrimAnsi(Person->FirstName() + " " + Person->LastName()) + " - " + Person->Number();
            PV_EXPECT(Person->Caption() == Caption, "a person's caption is made of its values", { "File", Lit(File) },
                { "Caption", Lit(Person->Caption()) }, { "Expected", Lit(Caption) });
            if (P > 0)
                PV_EXPECT(AnsiCompareStr(Group->Child(P - 1)->Caption(), Person->Caption()) <= 0,
                    "persons in caption order", { "File", Lit(File) },
                    { "Before", Lit(Group->Child(P - 1)->Caption()) }, { "After", Lit(Person->Caption()) });
        }
    }
    PV_EXPECT(Persons == Book.PersonCount(), "the person count is the persons in the tree", { "File", Lit(File) },
        { "Counted", NumberText(Persons) }, { "PersonCount", NumberText(Book.PersonCount()) });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    // Sorting follows the locale; the Danish one is the program's own.
    static const bool Danish = [] {
        QLocale::setDefault(QLocale(QStringLiteral("da_DK")));
        return true;
    }();
    (void)Danish;

    const QByteArray File(reinterpret_cast<const char*>(Data), qsizetype(Size));
    TAddressBook Book;
    const bool Whole = Book.LoadFileText(File);
    CheckTree(Book, File);

    QMap<QByteArray, QByteArray> Spelling;
    bool ExpectedWhole = true;
    const TGroups Expected = ReferenceRead(File, Spelling, ExpectedWhole);
    PV_EXPECT(Whole == ExpectedWhole, "the load tells whether it took the file whole", { "File", Lit(File) },
        { "Whole", NumberText(Whole) }, { "Expected", NumberText(ExpectedWhole) });
    const TGroups Loaded = TreeGroups(Book);
    PV_EXPECT(Loaded == Expected, "the tree holds the persons of the file", { "File", Lit(File) },
        { "Tree", ListLiteral(Shape(Book)) });
    for (int G = 0; G < Book.GroupCount(); ++G)
        PV_EXPECT(Book.Group(G)->Caption() == Spelling.value(AnsiUpperCase(Book.Group(G)->Caption())),
            "a group keeps the first spelling of its name", { "File", Lit(File) },
            { "Group", Lit(Book.Group(G)->Caption()) });

    const QByteArray Saved = Book.FileText();
    PV_EXPECT(Saved.startsWith(QByteArray(PersonFileHeader) + "\r\n") && Saved.endsWith("\r\n")
            && Saved.count("\r\n") == Book.PersonCount() + 1 && Saved.count('\n') == Book.PersonCount() + 1
            && !Saved.contains('\0'),
        "the saved file is the header and one CR LF line per person", { "File", Lit(File) }, { "Saved", Lit(Saved) });

    TAddressBook Reloaded;
    PV_EXPECT(Reloaded.LoadFileText(Saved), "the saved file loads whole", { "File", Lit(File) },
        { "Saved", Lit(Saved) });
    PV_EXPECT(Shape(Reloaded) == Shape(Book), "the saved file loads to the same tree", { "File", Lit(File) },
        { "Saved", Lit(Saved) }, { "Tree", ListLiteral(Shape(Book)) }, { "Reloaded", ListLiteral(Shape(Reloaded)) });
    PV_EXPECT(Reloaded.FileText() == Saved, "the reloaded tree saves to the same bytes", { "Saved", Lit(Saved) },
        { "Saved again", Lit(Reloaded.FileText()) });
    return 0;
}
