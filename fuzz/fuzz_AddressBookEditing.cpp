// Editing the address book as the window does: persons added one at a time
// and in bulk (the imports), groups renamed, persons and groups deleted, the
// tree sorted after each save. After every step the tree holds exactly the
// persons a plain record of the steps gives, each in the group a plain
// reading of the rules picks, in caption order; and whenever it is saved,
// the file loads whole, keeps every person, and saves to the same bytes
// again.
//
// Input: one byte for the locale, then steps of one byte each, followed by
// the text fields the step needs.
#include "fuzz/AddressBookShape.h"
#include "FuzzSupport.h"
#include "addressbook/AddressBook.h"
#include <QHash>
#include <QLocale>
#include <QMap>
#include <algorithm>
#include <string>

namespace {

std::string Lit(const QByteArray& B) { return CLiteral(B); }

QByteArray Stored(const QByteArray& Value) { return StoredValue(Value); }

// The plain record of the steps: every group the tree should hold, in the
// order the rules give, with its persons ("number;first;last", sorted).
struct TModelGroup {
    const TTreeNode* Node;
    QByteArray Caption;
    QList<QByteArray> Persons;
};

struct TModel {
    QList<TModelGroup> Groups;
    // Groups made since the top level was last sorted, in the order they
    // were made: they wait at the end of the top level.
    QList<const TTreeNode*> Appended;

    qsizetype Find(const TTreeNode* Node) const
    {
        for (qsizetype I = 0; I < Groups.size(); ++I)
            if (Groups[I].Node == Node)
                return I;
        return -1;
    }
};


QList<QByteArray> PersonsOf(const TTreeNode* Group)
{
    QList<QByteArray> Persons;
    for (int P = 0; P < Group->ChildCount(); ++P) {
        const auto* Person = static_cast<const TPersonTreeNode*>(Group->Child(P));
        Persons.append(Person->Number() + ";" + Person->FirstName() + ";" + Person->LastName());
    }
    std::sort(Persons.begin(), Persons.end());
    return Persons;
}

// Every person of the book under its group's upper-cased name, the way a
// load of the saved file sees them: groups of one name are one group, and a
// group without persons is not written.
QMap<QByteArray, QList<QByteArray>> ByName(const TAddressBook& Book)
{
    QMap<QByteArray, QList<QByteArray>> Result;
    for (int G = 0; G < Book.GroupCount(); ++G)
        if (Book.Group(G)->ChildCount() > 0)
            Result[AnsiUpperCase(Book.Group(G)->Caption())] += PersonsOf(Book.Group(G));
    for (QList<QByteArray>& Persons : Result)
        std::sort(Persons.begin(), Persons.end());
    return Result;
}

// The tree against the record: the same groups with the same persons, every
// node at its place, the persons of each group in caption order, the groups
// in caption order but for those made since the last sort, which follow in
// the order they were made.
void Check(const TAddressBook& Book, const TModel& Model, const char* Step)
{
    PV_EXPECT(Book.GroupCount() == Model.Groups.size(), "the tree holds the groups of the record", { "Step", Step },
        { "Tree", ListLiteral(Shape(Book)) }, { "Groups", NumberText(Model.Groups.size()) });
    int Persons = 0;
    const qsizetype Sorted = Book.GroupCount() - Model.Appended.size();
    for (int G = 0; G < Book.GroupCount(); ++G) {
        const TTreeNode* Group = Book.Group(G);
        const qsizetype M = Model.Find(Group);
        PV_EXPECT(M >= 0 && Group->Level() == 0 && Group->Index() == G, "a group of the record, at its place",
            { "Step", Step }, { "Tree", ListLiteral(Shape(Book)) }, { "Group", Lit(Group->Caption()) });
        PV_EXPECT(Group->Caption() == Model.Groups[M].Caption, "a group keeps the caption it was given",
            { "Step", Step }, { "Caption", Lit(Group->Caption()) }, { "Expected", Lit(Model.Groups[M].Caption) });
        PV_EXPECT(PersonsOf(Group) == Model.Groups[M].Persons, "a group holds the persons of the record",
            { "Step", Step }, { "Group", Lit(Group->Caption()) }, { "Tree", ListLiteral(PersonsOf(Group)) },
            { "Expected", ListLiteral(Model.Groups[M].Persons) });
        if (G >= Sorted)
            PV_EXPECT(Model.Appended[G - Sorted] == Group, "a new group waits at the end until the next sort",
                { "Step", Step }, { "Tree", ListLiteral(Shape(Book)) }, { "Group", Lit(Group->Caption()) });
        else if (G > 0)
            PV_EXPECT(AnsiCompareStr(Book.Group(G - 1)->Caption(), Group->Caption()) <= 0, "groups in caption order",
                { "Step", Step }, { "Before", Lit(Book.Group(G - 1)->Caption()) }, { "After", Lit(Group->Caption()) });
        for (int P = 0; P < Group->ChildCount(); ++P) {
            const TTreeNode* Person = Group->Child(P);
            ++Persons;
            PV_EXPECT(Person->Level() == 1 && Person->Parent() == Group && Person->Index() == P,
                "a person is at its place", { "Step", Step }, { "Caption", Lit(Person->Caption()) });
            if (P > 0)
                PV_EXPECT(AnsiCompareStr(Group->Child(P - 1)->Caption(), Person->Caption()) <= 0,
                    "persons in caption order", { "Step", Step }, { "Before", Lit(Group->Child(P - 1)->Caption()) },
                    { "After", Lit(Person->Caption()) });
        }
    }
    PV_EXPECT(Persons == Book.PersonCount(), "the person count is the persons in the tree", { "Step", Step },
        { "Counted", NumberText(Persons) }, { "PersonCount", NumberText(Book.PersonCount()) });
}

// Adds through the book and the record alike. The group is the first of
// its name in tree order, or a new one at the end of the top level.
void Add(TAddressBook& Book, TModel& Model, const QByteArray& Group, const QByteArray& First, const QByteArray& Last,
    const QByteArray& Number)
{
    const QByteArray Key = AnsiUpperCase(Stored(Group));
    const TTreeNode* Expected = nullptr;
    for (int G = 0; G < Book.GroupCount() && !Expected; ++G)
        if (AnsiUpperCase(Book.Group(G)->Caption()) == Key)
            Expected = Book.Group(G);
    const TPersonTreeNode* Added = Book.AddPerson(Group, First, Last, Number);
    const QByteArray Person = Stored(Number) + ";" + Stored(First) + ";" + Stored(Last);
    if (Person == ";;") {
        PV_EXPECT(!Added, "a person without name and number is not added", { "Group", Lit(Group) },
            { "First", Lit(First) }, { "Last", Lit(Last) }, { "Number", Lit(Number) });
        return;
    }
    PV_EXPECT(Added && (!Expected || Added->Parent() == Expected), "a person joins the first group of its name",
        { "Group", Lit(Group) }, { "Tree", ListLiteral(Shape(Book)) });
    if (!Expected) {
        Model.Groups.append({ Added->Parent(), Stored(Group), {} });
        Model.Appended.append(Added->Parent());
    }
    QList<QByteArray>& Persons = Model.Groups[Model.Find(Added->Parent())].Persons;
    Persons.append(Person);
    std::sort(Persons.begin(), Persons.end());
}

// What "Personer.txt" is written as, and what it gives back.
void SaveAndLoad(TAddressBook& Book, TModel& Model)
{
    const QByteArray Saved = Book.FileText();
    // The window sorts after each save.
    Book.SortAll();
    Model.Appended.clear();
    Check(Book, Model, "sort after save");

    TAddressBook Loaded;
    PV_EXPECT(Loaded.LoadFileText(Saved), "the saved file loads whole", { "Saved", Lit(Saved) });
    PV_EXPECT(ByName(Loaded) == ByName(Book), "the saved file keeps every person", { "Saved", Lit(Saved) },
        { "Tree", ListLiteral(Shape(Book)) }, { "Loaded", ListLiteral(Shape(Loaded)) });
    // Two groups of one name (a rename makes them) load as one; otherwise
    // the loaded tree is the sorted tree, node for node.
    bool OneGroupPerName = true;
    for (int G = 1; G < Book.GroupCount(); ++G)
        for (int H = 0; H < G; ++H)
            if (AnsiUpperCase(Book.Group(G)->Caption()) == AnsiUpperCase(Book.Group(H)->Caption()))
                OneGroupPerName = false;
    const QByteArray Again = Loaded.FileText();
    if (OneGroupPerName) {
        // Groups left without persons are not written and so do not load.
        QList<QByteArray> Written;
        for (int G = 0; G < Book.GroupCount(); ++G) {
            const TTreeNode* Group = Book.Group(G);
            if (Group->ChildCount() == 0)
                continue;
            Written.append(Group->Caption());
            for (int P = 0; P < Group->ChildCount(); ++P) {
                const auto* Person = static_cast<const TPersonTreeNode*>(Group->Child(P));
                Written.append("  " + Person->Number() + ";" + Person->FirstName() + ";" + Person->LastName());
            }
        }
        PV_EXPECT(Shape(Loaded) == Written, "the saved file loads to the tree as sorted", { "Saved", Lit(Saved) },
            { "Tree", ListLiteral(Shape(Book)) }, { "Loaded", ListLiteral(Shape(Loaded)) });
        PV_EXPECT(Again == Book.FileText(), "the loaded tree saves to the bytes of the sorted tree",
            { "Saved", Lit(Saved) }, { "Again", Lit(Again) }, { "Sorted", Lit(Book.FileText()) });
    }
    TAddressBook Reloaded;
    Reloaded.LoadFileText(Again);
    PV_EXPECT(Reloaded.FileText() == Again, "a loaded file saves to the same bytes again", { "Again", Lit(Again) },
        { "Once more", Lit(Reloaded.FileText()) });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TFuzzInput In(Data, Size);
    // The program's own Danish rules, or the root collation a locale without
    // rules of its own gets. Keys made in one locale are never compared with
    // keys of another: each input has a book of its own.
    QLocale::setDefault(In.Byte() % 2 ? QLocale::c() : QLocale(QStringLiteral("da_DK")));

    TAddressBook Book;
    TModel Model;
    int Steps = 0;
    while (!In.AtEnd() && ++Steps <= 200) {
        const uint8_t What = In.Byte() % 7;
        if (What == 0) {
            const QByteArray Group = In.Field(64), First = In.Field(64), Last = In.Field(64), Number = In.Field(32);
            Add(Book, Model, Group, First, Last, Number);
            Check(Book, Model, "add");
        } else if (What == 1) {
            // An import: many persons into one group, sorted once at the end.
            const QByteArray Group = In.Field(64);
            const int Count = In.Byte() % 16;
            Book.BeginUpdate();
            for (int I = 0; I < Count && !In.AtEnd(); ++I) {
                const QByteArray First = In.Field(32), Last = In.Field(32), Number = In.Field(16);
                Add(Book, Model, Group, First, Last, Number);
            }
            Book.EndUpdate();
            Check(Book, Model, "import");
        } else if (What == 2 && Book.GroupCount() > 0) {
            TTreeNode* Group = Book.Group(In.Byte() % Book.GroupCount());
            const QByteArray Caption = In.Field(64);
            Book.SetGroupCaption(Group, Caption);
            Model.Groups[Model.Find(Group)].Caption = Stored(Caption);
            // The top level is sorted again at once, new groups included.
            Model.Appended.clear();
            Check(Book, Model, "rename");
        } else if (What == 3 && Book.GroupCount() > 0) {
            TTreeNode* Group = Book.Group(In.Byte() % Book.GroupCount());
            const uint8_t Pick = In.Byte();
            if (Group->ChildCount() == 0)
                continue;
            TTreeNode* Person = Group->Child(Pick % Group->ChildCount());
            const auto* P = static_cast<const TPersonTreeNode*>(Person);
            QList<QByteArray>& Persons = Model.Groups[Model.Find(Group)].Persons;
            Persons.removeOne(P->Number() + ";" + P->FirstName() + ";" + P->LastName());
            Book.DeleteNode(Person);
            Check(Book, Model, "delete person");
        } else if (What == 4 && Book.GroupCount() > 0) {
            TTreeNode* Group = Book.Group(In.Byte() % Book.GroupCount());
            Model.Groups.removeAt(Model.Find(Group));
            Model.Appended.removeOne(Group);
            Book.DeleteNode(Group);
            Check(Book, Model, "delete group");
        } else if (What == 5 && Book.GroupCount() > 0) {
            // An edit: the person goes, and comes back as a new node with
            // the dialog's values, perhaps in another group.
            TTreeNode* Group = Book.Group(In.Byte() % Book.GroupCount());
            const uint8_t Pick = In.Byte();
            const QByteArray To = In.Field(64), First = In.Field(64), Last = In.Field(64), Number = In.Field(32);
            if (Group->ChildCount() == 0)
                continue;
            TTreeNode* Person = Group->Child(Pick % Group->ChildCount());
            const auto* P = static_cast<const TPersonTreeNode*>(Person);
            Model.Groups[Model.Find(Group)].Persons.removeOne(P->Number() + ";" + P->FirstName() + ";" + P->LastName());
            Book.DeleteNode(Person);
            Add(Book, Model, To, First, Last, Number);
            Check(Book, Model, "edit");
        } else if (What == 6) {
            SaveAndLoad(Book, Model);
        }
    }
    SaveAndLoad(Book, Model);
    return 0;
}
