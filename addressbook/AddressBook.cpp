#include "addressbook/AddressBook.h"
#include "addressbook/NumberRules.h"
#include <algorithm>
#include <cstring>

namespace {

// The stored form of a value: ';' would split it when the file is read back
// and a line break would end its line, so both become harmless before the
// value is trimmed. What is stored is then exactly what the file gives back.
AnsiString Sanitize(QByteArrayView Value)
{
    qsizetype Start = 0;
    qsizetype End = Value.size();
    while (Start < End && static_cast<unsigned char>(Value[Start]) <= 32)
        ++Start;
    while (End > Start && static_cast<unsigned char>(Value[End - 1]) <= 32)
        --End;
    AnsiString Result(Value.data() + Start, End - Start);
    for (char& C : Result) {
        if (C == ';')
            C = ',';
        else if (static_cast<unsigned char>(C) < 32)
            C = ' ';
    }
    return Result;
}

// A value that is stored as it stands is shared, not copied.
AnsiString Sanitize(const AnsiString& Value)
{
    if (Value.isEmpty())
        return AnsiString();
    if (static_cast<unsigned char>(Value.front()) <= 32 || static_cast<unsigned char>(Value.back()) <= 32)
        return Sanitize(QByteArrayView(Value));
    for (const char C : Value)
        if (C == ';' || static_cast<unsigned char>(C) < 32)
            return Sanitize(QByteArrayView(Value));
    return Value;
}

int CompareKeys(const AnsiString& A, const AnsiString& B)
{
    const qsizetype Common = qMin(A.size(), B.size());
    const int Bytes = Common > 0 ? std::memcmp(A.constData(), B.constData(), size_t(Common)) : 0;
    if (Bytes != 0)
        return Bytes;
    return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

} // namespace

// ---- Nodes ---------------------------------------------------------------------

void TAddressBook::SetPersonText(TPersonTreeNode& Node)
{
    // Trim(FFirstName + " " + FLastName) + " - " + FNumber, built in place.
    AnsiString Caption;
    Caption.reserve(Node.FFirstName.size() + Node.FLastName.size() + Node.FNumber.size() + 4);
    Caption.append(Node.FFirstName).append(' ').append(Node.FLastName);
    qsizetype End = Caption.size();
    while (End > 0 && static_cast<unsigned char>(Caption[End - 1]) <= 32)
        --End;
    Caption.truncate(End);
    qsizetype Start = 0;
    while (Start < End && static_cast<unsigned char>(Caption[Start]) <= 32)
        ++Start;
    Caption.remove(0, Start);
    Caption.append(" - ").append(Node.FNumber);
    Node.FCaption = std::move(Caption);
    Node.FSortKey.clear();
    Node.FSortKeyValid = false;

    AnsiString Entry;
    Entry.reserve(Node.FNumber.size() + Node.FFirstName.size() + Node.FLastName.size() + 4);
    Entry.append(Node.FNumber).append(" > ").append(Node.FFirstName).append(' ').append(Node.FLastName);
    Node.FEntry = std::move(Entry);
    Node.FKind = NumberKind(Node.FNumber);
}

void UpdatePersonCaption(TPersonTreeNode& Node, const AnsiString& FirstName, const AnsiString& LastName,
                         const AnsiString& Number)
{
    Node.FFirstName = FirstName;
    Node.FLastName = LastName;
    Node.FNumber = Number;
    UpdatePersonCaption(Node);
}

void UpdatePersonCaption(TPersonTreeNode& Node)
{
    TAddressBook::SetPersonText(Node);
    if (Node.FBook && Node.FParent)
        Node.FBook->SiblingsChanged(&Node);
}

// ---- Order ---------------------------------------------------------------------

namespace {
// Persons whose captions are alike ("a b" with no last name, "a" with last
// name "b") still get an order of their own, so that saving and loading the
// file never swaps them; only truly identical persons fall back to age.
int TieBreak(const TTreeNode* A, const TTreeNode* B)
{
    if (A->Level() != 1 || B->Level() != 1)
        return 0;
    const auto* PA = static_cast<const TPersonTreeNode*>(A);
    const auto* PB = static_cast<const TPersonTreeNode*>(B);
    if (const int C = PA->FirstName().compare(PB->FirstName()))
        return C;
    return PA->LastName().compare(PB->LastName());
}
} // namespace

void TAddressBook::SortChildren(std::vector<std::unique_ptr<TTreeNode>>& Nodes)
{
    // A file written by this program is sorted already but for the groups
    // made since the last sort: checking costs one direct comparison per
    // node, where making keys for a sort costs several times that.
    bool Sorted = true;
    for (size_t I = 1; I < Nodes.size() && Sorted; ++I) {
        const TTreeNode* A = Nodes[I - 1].get();
        const TTreeNode* B = Nodes[I].get();
        const int C = (A->FSortKeyValid && B->FSortKeyValid) ? CompareKeys(A->FSortKey, B->FSortKey)
                                                             : AnsiCollate(A->FCaption, B->FCaption);
        const int T = C == 0 ? TieBreak(A, B) : 0;
        Sorted = C < 0 || (C == 0 && (T < 0 || (T == 0 && A->FSerial > B->FSerial)));
    }
    if (Sorted)
        return;

    // Sorted by key, then by the persons' own fields, then the newer node
    // first. The sort runs over a compact
    // array holding each key's first bytes, so that most comparisons touch
    // no node at all; a long group then sorts in close to linear time.
    struct TItem {
        quint64 Prefix;
        const char* Key;
        qsizetype Length;
        quint64 Serial;
        TTreeNode* Node;
    };
    std::vector<TItem> Items;
    Items.reserve(Nodes.size());
    for (const auto& N : Nodes) {
        if (!N->FSortKeyValid) {
            N->FSortKey = AnsiSortKey(N->FCaption);
            N->FSortKeyValid = true;
        }
        const AnsiString& K = N->FSortKey;
        quint64 Prefix = 0;
        for (qsizetype B = 0; B < 8; ++B)
            Prefix = (Prefix << 8) | (B < K.size() ? static_cast<unsigned char>(K[B]) : 0u);
        Items.push_back({ Prefix, K.constData(), K.size(), N->FSerial, N.get() });
    }
    std::sort(Items.begin(), Items.end(), [](const TItem& A, const TItem& B) {
        if (A.Prefix != B.Prefix)
            return A.Prefix < B.Prefix; // the first eight bytes, shorter keys padded with zeros
        const int C = std::memcmp(A.Key, B.Key, size_t(qMin(A.Length, B.Length)));
        if (C != 0)
            return C < 0;
        if (A.Length != B.Length)
            return A.Length < B.Length;
        if (const int T = TieBreak(A.Node, B.Node))
            return T < 0;
        return A.Serial > B.Serial;
    });
    for (auto& N : Nodes)
        (void)N.release();
    for (size_t I = 0; I < Nodes.size(); ++I) {
        Nodes[I].reset(Items[I].Node);
        Nodes[I]->FIndex = int(I);
    }
}

bool TAddressBook::KeyedBefore(const TTreeNode* A, const TTreeNode* B)
{
    if (const int C = CompareKeys(A->FSortKey, B->FSortKey))
        return C < 0;
    if (const int T = TieBreak(A, B))
        return T < 0;
    return A->FSerial > B->FSerial;
}

// Moves the node at Index to its place among otherwise sorted siblings.
void TAddressBook::Reposition(TNodes& Nodes, int Index)
{
    std::unique_ptr<TTreeNode> Moving = std::move(Nodes[size_t(Index)]);
    Nodes.erase(Nodes.begin() + Index);
    const auto Before = [](const std::unique_ptr<TTreeNode>& Existing, const TTreeNode* New) {
        const int C = AnsiCollate(Existing->FCaption, New->FCaption);
        if (C != 0)
            return C < 0;
        if (const int T = TieBreak(Existing.get(), New))
            return T < 0;
        return Existing->FSerial > New->FSerial;
    };
    const auto At = std::lower_bound(Nodes.begin(), Nodes.end(), Moving.get(), Before);
    const int To = int(At - Nodes.begin());
    Nodes.insert(At, std::move(Moving));
    for (int I = std::min(Index, To); I <= std::max(Index, To) && I < int(Nodes.size()); ++I)
        Nodes[size_t(I)]->FIndex = I;
}

void TAddressBook::SiblingsChanged(TTreeNode* Node)
{
    if (Node->Level() == 0) {
        SortChildren(FGroups);
        FTopUnsorted = false;
        InvalidateGroupIndex();
        return;
    }
    TTreeNode* Group = Node->FParent;
    if (FUpdating > 0) {
        Group->FChildrenUnsorted = true;
    } else if (Group->FChildrenUnsorted) {
        SortChildren(Group->FChildren);
        Group->FChildrenUnsorted = false;
    } else {
        Reposition(Group->FChildren, Node->FIndex);
    }
}

void TAddressBook::InvalidateGroupIndex()
{
    FGroupIndexValid = false;
    FGroupIndex.clear();
}

void TAddressBook::BeginUpdate() { ++FUpdating; }

void TAddressBook::EndUpdate()
{
    if (FUpdating == 0 || --FUpdating > 0)
        return;
    for (const auto& G : FGroups) {
        if (G->FChildrenUnsorted) {
            SortChildren(G->FChildren);
            G->FChildrenUnsorted = false;
        }
    }
}

void TAddressBook::SortAll()
{
    if (FTopUnsorted) {
        SortChildren(FGroups);
        FTopUnsorted = false;
        InvalidateGroupIndex();
    }
    // Outside an update a group's persons are kept in order as they change;
    // only those of groups changed during an update wait for a sort.
    for (const auto& G : FGroups) {
        if (G->FChildrenUnsorted) {
            SortChildren(G->FChildren);
            G->FChildrenUnsorted = false;
        }
    }
}

// ---- Groups and persons --------------------------------------------------------

TTreeNode* TAddressBook::FindGroup(const AnsiString& Name) const
{
    if (FGroups.empty())
        return nullptr;
    if (!FGroupIndexValid) {
        FGroupIndex.clear();
        FGroupIndex.reserve(qsizetype(FGroups.size()));
        // The first group of a name in tree order is the one found.
        for (const auto& G : FGroups) {
            const AnsiString Upper = AnsiUpperCase(G->FCaption);
            if (!FGroupIndex.contains(Upper))
                FGroupIndex.insert(Upper, G.get());
        }
        FGroupIndexValid = true;
    }
    return FGroupIndex.value(AnsiUpperCase(Name), nullptr);
}

TTreeNode* TAddressBook::FindOrAddGroup(const AnsiString& Name)
{
    if (TTreeNode* Found = FindGroup(Name))
        return Found;
    auto Group = std::make_unique<TTreeNode>();
    Group->FCaption = Name;
    Group->FBook = this;
    Group->FSerial = ++FNextSerial;
    Group->FIndex = int(FGroups.size());
    TTreeNode* G = Group.get();
    // Appended at the end: the group had its caption before it joined the
    // tree, so no sort moves it until the next whole-tree sort.
    FGroups.push_back(std::move(Group));
    FTopUnsorted = FGroups.size() > 1;
    // FindGroup found no group of this name, so the new one is the first.
    if (FGroupIndexValid)
        FGroupIndex.insert(AnsiUpperCase(Name), G);
    return G;
}

TPersonTreeNode* TAddressBook::AddToGroup(
    TTreeNode* Group, AnsiString FirstName, AnsiString LastName, AnsiString Number)
{
    auto Person = std::make_unique<TPersonTreeNode>();
    Person->FFirstName = std::move(FirstName);
    Person->FLastName = std::move(LastName);
    Person->FNumber = std::move(Number);
    Person->FParent = Group;
    Person->FBook = this;
    Person->FSerial = ++FNextSerial;
    SetPersonText(*Person);
    TPersonTreeNode* P = Person.get();
    TNodes& Siblings = Group->FChildren;
    Siblings.push_back(std::move(Person));
    P->FIndex = int(Siblings.size()) - 1;
    ++FPersonCount;
    // Inserted first and its siblings sorted again: the same place as moving
    // it in from the end.
    SiblingsChanged(P);
    return P;
}

TPersonTreeNode* TAddressBook::AddPerson(
    const AnsiString& Group, const AnsiString& FirstName, const AnsiString& LastName, const AnsiString& Number)
{
    AnsiString First = Sanitize(FirstName);
    AnsiString Last = Sanitize(LastName);
    AnsiString Num = Sanitize(Number);
    if (First.isEmpty() && Last.isEmpty() && Num.isEmpty())
        return nullptr;
    TTreeNode* G = FindOrAddGroup(Sanitize(Group));
    return AddToGroup(G, std::move(First), std::move(Last), std::move(Num));
}

// ---- Batches -------------------------------------------------------------------

TPersonBatch::TPersonBatch() = default;
TPersonBatch::~TPersonBatch() = default;
TPersonBatch::TPersonBatch(TPersonBatch&&) noexcept = default;
TPersonBatch& TPersonBatch::operator=(TPersonBatch&&) noexcept = default;

bool TPersonBatch::Add(const AnsiString& FirstName, const AnsiString& LastName, const AnsiString& Number)
{
    auto Person = std::make_unique<TPersonTreeNode>();
    Person->FFirstName = Sanitize(FirstName);
    Person->FLastName = Sanitize(LastName);
    Person->FNumber = Sanitize(Number);
    if (Person->FFirstName.isEmpty() && Person->FLastName.isEmpty() && Person->FNumber.isEmpty())
        return false;
    // A serial of its own in the order of Add: AddBatch moves them all past
    // the book's, so that the later of two equal persons counts as newer.
    Person->FSerial = quint64(FNodes.size()) + 1;
    TAddressBook::SetPersonText(*Person);
    FNodes.push_back(std::move(Person));
    FPrepared = false;
    return true;
}

void TPersonBatch::Prepare(const TGroupSnapshot& Group)
{
    FGroupSerial = Group.GroupSerial;
    FGroupCaptions = Group.Captions;
    FGroupKeys.clear();
    FGroupKeys.reserve(Group.Captions.size());
    if (!FNodes.empty())
        for (const AnsiString& Caption : Group.Captions)
            FGroupKeys.append(AnsiSortKey(Caption));
    for (const auto& N : FNodes) {
        N->FSortKey = AnsiSortKey(N->FCaption);
        N->FSortKeyValid = true;
    }
    TAddressBook::SortChildren(FNodes);
    FPrepared = true;
}

TGroupSnapshot TAddressBook::SnapshotGroup(const AnsiString& Group) const
{
    TGroupSnapshot Snapshot;
    const TTreeNode* G = FindGroup(Sanitize(Group));
    if (!G)
        return Snapshot;
    Snapshot.GroupSerial = G->FSerial;
    Snapshot.Captions.reserve(G->ChildCount());
    Snapshot.Numbers.reserve(G->ChildCount());
    for (const auto& N : G->FChildren) {
        Snapshot.Captions.append(N->FCaption);
        Snapshot.Numbers.append(static_cast<const TPersonTreeNode*>(N.get())->FNumber);
    }
    return Snapshot;
}

int TAddressBook::AddBatch(const AnsiString& Group, TPersonBatch& Batch)
{
    TNodes New = std::move(Batch.FNodes);
    Batch.FNodes.clear();
    if (New.empty())
        return 0;
    if (!Batch.FPrepared) {
        for (const auto& N : New) {
            N->FSortKey = AnsiSortKey(N->FCaption);
            N->FSortKeyValid = true;
        }
        SortChildren(New);
    }
    Batch.FPrepared = false;
    TTreeNode* G = FindOrAddGroup(Sanitize(Group));
    TNodes& Old = G->FChildren;
    if (G->FChildrenUnsorted) {
        SortChildren(Old);
        G->FChildrenUnsorted = false;
    }
    // The keys made with the batch belong to the group's persons while the
    // group holds the very captions, in the order, that it held then (the
    // batch holds them, so no new caption can share an old one's bytes).
    bool Same = G->FSerial == Batch.FGroupSerial && qsizetype(Old.size()) == Batch.FGroupCaptions.size()
        && Batch.FGroupKeys.size() == Batch.FGroupCaptions.size();
    for (size_t I = 0; Same && I < Old.size(); ++I)
        Same = Old[I]->FCaption.constData() == Batch.FGroupCaptions[qsizetype(I)].constData();
    for (size_t I = 0; I < Old.size(); ++I) {
        if (Old[I]->FSortKeyValid)
            continue;
        Old[I]->FSortKey = Same ? Batch.FGroupKeys[qsizetype(I)] : AnsiSortKey(Old[I]->FCaption);
        Old[I]->FSortKeyValid = true;
    }
    Batch.FGroupCaptions.clear();
    Batch.FGroupKeys.clear();
    // Newer than every node of the book, in the batch's own order.
    for (const auto& N : New) {
        N->FSerial += FNextSerial;
        N->FParent = G;
        N->FBook = this;
    }
    FNextSerial += quint64(New.size());
    const int Added = int(New.size());
    TNodes Merged;
    Merged.reserve(Old.size() + New.size());
    auto A = Old.begin();
    auto B = New.begin();
    while (A != Old.end() || B != New.end()) {
        const bool TakeNew = A == Old.end() || (B != New.end() && KeyedBefore(B->get(), A->get()));
        Merged.push_back(std::move(TakeNew ? *B++ : *A++));
        Merged.back()->FIndex = int(Merged.size()) - 1;
    }
    Old = std::move(Merged);
    FPersonCount += Added;
    return Added;
}

void TAddressBook::SetGroupCaption(TTreeNode* Group, const AnsiString& Caption)
{
    if (!Group || Group->Level() != 0)
        return;
    Group->FCaption = Sanitize(Caption);
    Group->FSortKey.clear();
    Group->FSortKeyValid = false;
    SiblingsChanged(Group);
}

void TAddressBook::DeleteNode(TTreeNode* Node)
{
    if (!Node)
        return;
    TNodes& Siblings = Node->FParent ? Node->FParent->FChildren : FGroups;
    size_t At = size_t(Node->FIndex);
    if (At >= Siblings.size() || Siblings[At].get() != Node) {
        const auto It = std::find_if(
            Siblings.begin(), Siblings.end(), [Node](const std::unique_ptr<TTreeNode>& N) { return N.get() == Node; });
        if (It == Siblings.end())
            return;
        At = size_t(It - Siblings.begin());
    }
    if (Node->Level() == 0) {
        FPersonCount -= Node->ChildCount();
        InvalidateGroupIndex();
    } else {
        --FPersonCount;
    }
    Siblings.erase(Siblings.begin() + std::ptrdiff_t(At));
    for (size_t I = At; I < Siblings.size(); ++I)
        Siblings[I]->FIndex = int(I);
}

void TAddressBook::Clear()
{
    FGroups.clear();
    FPersonCount = 0;
    FTopUnsorted = false;
    InvalidateGroupIndex();
}

AnsiString TAddressBook::GetGroupNames() const
{
    AnsiString Result;
    for (const auto& G : FGroups) {
        if (!Result.isEmpty())
            Result.append(',');
        AnsiString Name = G->FCaption;
        Result.append('"').append(Name.replace("\"", "\"\"")).append('"');
    }
    return Result;
}

// ---- The file ------------------------------------------------------------------

QByteArray TAddressBook::FileText() const
{
    const QByteArrayView Header(PersonFileHeader);
    qsizetype Size = Header.size() + 2;
    for (const auto& G : FGroups)
        for (const auto& N : G->FChildren) {
            const auto* P = static_cast<const TPersonTreeNode*>(N.get());
            Size += P->FNumber.size() + P->FFirstName.size() + P->FLastName.size() + G->FCaption.size() + 5;
        }
    // Written straight into a buffer of the final size: a save writes every
    // person, and appending piece by piece took most of its time.
    QByteArray Text(Size, Qt::Uninitialized);
    char* Out = Text.data();
    const auto Put = [&Out](QByteArrayView Piece) {
        if (!Piece.isEmpty())
            std::memcpy(Out, Piece.data(), size_t(Piece.size()));
        Out += Piece.size();
    };
    Put(Header);
    Put("\r\n");
    for (const auto& G : FGroups)
        for (const auto& N : G->FChildren) {
            const auto* P = static_cast<const TPersonTreeNode*>(N.get());
            Put(P->FNumber);
            *Out++ = ';';
            Put(P->FFirstName);
            *Out++ = ';';
            Put(P->FLastName);
            *Out++ = ';';
            Put(G->FCaption);
            *Out++ = '\r';
            *Out++ = '\n';
        }
    return Text;
}

bool TAddressBook::LoadFileText(const QByteArray& Bytes)
{
    bool Whole = true;
    AnsiString Decoded;
    const bool Marked = DecodeMarkedText(Bytes, Decoded, Whole);
    const QByteArrayView Text = Marked ? QByteArrayView(Decoded) : QByteArrayView(Bytes);
    if (Text.contains('\0'))
        Whole = false;
    const auto Blank = [](QByteArrayView Line) {
        for (const char C : Line)
            if (static_cast<unsigned char>(C) > 32)
                return false;
        return true;
    };
    BeginUpdate();
    bool Header = true;
    // Lines of one group follow each other in a file this program wrote, so
    // the last line's group is tried before the group lookup; a file from
    // elsewhere may switch groups at every line, and then each group field
    // as it stands is looked up before it is cleaned and upper-cased.
    QByteArrayView LastGroupField;
    TTreeNode* LastGroup = nullptr;
    QHash<QByteArray, TTreeNode*> GroupOfField;
    ForEachAnsiLine(Text, [&](QByteArrayView Line) {
        if (Header) {
            Header = false;
            if (!Blank(Line) && TrimAnsi(Line.toByteArray()) != PersonFileHeader)
                Whole = false;
            return;
        }
        qsizetype Cut[4];
        qsizetype From = 0;
        for (int F = 0; F < 3; ++F) {
            Cut[F] = Line.indexOf(';', From);
            if (Cut[F] < 0) {
                if (!Blank(Line))
                    Whole = false;
                return; // fewer than four fields
            }
            From = Cut[F] + 1;
        }
        Cut[3] = Line.indexOf(';', From);
        if (Cut[3] < 0)
            Cut[3] = Line.size();
        else
            Whole = false; // the fields after the fourth are not kept
        const QByteArrayView Number = Line.sliced(0, Cut[0]);
        const QByteArrayView First = Line.sliced(Cut[0] + 1, Cut[1] - Cut[0] - 1);
        const QByteArrayView Last = Line.sliced(Cut[1] + 1, Cut[2] - Cut[1] - 1);
        const QByteArrayView Group = Line.sliced(Cut[2] + 1, Cut[3] - Cut[2] - 1);
        AnsiString F = Sanitize(First);
        AnsiString L = Sanitize(Last);
        AnsiString N = Sanitize(Number);
        if (F.isEmpty() && L.isEmpty() && N.isEmpty())
            return;
        if (!LastGroup || Group != LastGroupField) {
            // Nothing renames or removes a group during the load, so a field
            // names the same group from its first line to the last.
            const QByteArray Field = QByteArray::fromRawData(Group.data(), Group.size());
            LastGroup = GroupOfField.value(Field, nullptr);
            if (!LastGroup) {
                LastGroup = FindOrAddGroup(Sanitize(Group));
                GroupOfField.insert(Group.toByteArray(), LastGroup);
            }
            LastGroupField = Group;
        }
        AddToGroup(LastGroup, std::move(F), std::move(L), std::move(N));
    });
    SortAll();
    EndUpdate();
    return Whole;
}

// ---- Check states --------------------------------------------------------------

void TAddressBook::ToggleNodeCheck(TTreeNode* Node)
{
    if (!Node)
        return;
    if (Node->FStateIndex == StateUnticked)
        Node->FStateIndex = StateTicked;
    else if (Node->FStateIndex == StateTicked)
        Node->FStateIndex = StateUnticked;
    if (Node->Level() == 0)
        for (const auto& P : Node->FChildren)
            P->FStateIndex = Node->FStateIndex;
}

void TAddressBook::SetNodeCheck(TTreeNode* Node, int State)
{
    if (!Node)
        return;
    Node->FStateIndex = State;
    if (Node->Level() == 0)
        for (const auto& P : Node->FChildren)
            P->FStateIndex = State;
}

void TAddressBook::UncheckAll()
{
    for (const auto& G : FGroups) {
        G->FStateIndex = StateUnticked;
        for (const auto& P : G->FChildren)
            P->FStateIndex = StateUnticked;
    }
}

int TAddressBook::CountTickedNodes() const
{
    int Count = 0;
    ForEachNode([&Count](const TTreeNode* N) {
        if (N->FStateIndex == StateTicked)
            ++Count;
    });
    return Count;
}
