#pragma once
#include "platform/AnsiText.h"
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

// Check state of a node, kept as its state image index.
inline constexpr int StateUnticked = 1;
inline constexpr int StateTicked = 2;

// The header line of "Personer.txt".
inline constexpr const char* PersonFileHeader = "Nummer;Fornavn;Efternavn;Gruppe";

class TAddressBook;

// A node of the two-level address book: a group (level 0) or a person
// (level 1, always a TPersonTreeNode). Code tells them apart by Level().
class TTreeNode {
public:
    virtual ~TTreeNode() = default;
    int Level() const { return FParent ? 1 : 0; }
    TTreeNode* Parent() const { return FParent; }
    const AnsiString& Caption() const { return FCaption; }
    // Position among its siblings, kept current by every change of order.
    int Index() const { return FIndex; }
    int ChildCount() const { return int(FChildren.size()); }
    TTreeNode* Child(int I) const { return FChildren[size_t(I)].get(); }
    // Unique within a book for as long as it lives, never reused: what tells
    // a node apart from a later one made at the same address.
    quint64 Serial() const { return FSerial; }

    // StateUnticked or StateTicked; the book's check operations change it.
    int StateIndex() const { return FStateIndex; }

protected:
    friend class TAddressBook;
    friend class TPersonBatch;
    int FStateIndex = StateUnticked;
    TTreeNode* FParent = nullptr;
    AnsiString FCaption;
    // AnsiSortKey of the caption: sorting by it is sorting by AnsiCompareStr
    // at the cost of a memcmp. Made when a sort first needs it (the default
    // locale of that moment), then kept until the caption changes.
    AnsiString FSortKey;
    int FIndex = 0;
    bool FChildrenUnsorted = false;
    std::vector<std::unique_ptr<TTreeNode>> FChildren;
    bool FSortKeyValid = false;
    // Creation order: among equal captions (and, for persons, equal fields)
    // the newer node comes first, as if it had been inserted first and the
    // siblings sorted, so the order of a tree depends only on its nodes,
    // never on the way the sorts went.
    quint64 FSerial = 0;
    TAddressBook* FBook = nullptr; // the book holding the node, if any
};

// A person. Its fields never change after creation (an edit replaces the
// node), so what recipients need of it is worked out once.
class TPersonTreeNode : public TTreeNode {
public:
    const AnsiString& Number() const { return FNumber; }       // trimmed, not cleaned
    const AnsiString& FirstName() const { return FFirstName; } // trimmed
    const AnsiString& LastName() const { return FLastName; }   // trimmed

    // FNumber + " > " + FFirstName + " " + FLastName
    const AnsiString& RecipientEntry() const { return FEntry; }
    // 0 not a recipient, 1 domestic, 2 foreign (the number rules)
    int NumberKind() const { return FKind; }

private:
    friend class TAddressBook;
    friend class TPersonBatch;
    friend void UpdatePersonCaption(TPersonTreeNode& Node);
    friend void UpdatePersonCaption(TPersonTreeNode& Node, const AnsiString& FirstName, const AnsiString& LastName,
                                    const AnsiString& Number);
    AnsiString FNumber;
    AnsiString FFirstName;
    AnsiString FLastName;
    AnsiString FEntry;
    int FKind = 0;
};

// Sets the node's caption from its three fields:
// Trim(FFirstName + " " + FLastName) + " - " + FNumber, and with it the
// recipient entry and the number kind. Re-sorts the node's siblings when the
// node is in a tree (and the tree is not in an update).
void UpdatePersonCaption(TPersonTreeNode& Node);
// Gives the node new fields (as they are, untrimmed) and then does the above.
void UpdatePersonCaption(TPersonTreeNode& Node, const AnsiString& FirstName, const AnsiString& LastName,
                         const AnsiString& Number);

// What an import needs to know of the group it adds to, taken on the
// window's thread when it starts: the group's persons in their order, to
// leave out the numbers the group holds and to make the sort keys that
// joining the group needs.
struct TGroupSnapshot {
    quint64 GroupSerial = 0; // 0: the book has no such group
    QList<AnsiString> Captions;
    QList<AnsiString> Numbers;
};

// Persons made ready away from the window's thread to join one group at
// once: cleaned as AddPerson cleans them, their captions and sort keys made
// and put in the order the group will hold them, so that TAddressBook::
// AddBatch costs the window's thread one merge, however many they are.
class TPersonBatch {
public:
    TPersonBatch();
    ~TPersonBatch();
    TPersonBatch(TPersonBatch&&) noexcept;
    TPersonBatch& operator=(TPersonBatch&&) noexcept;

    // As AddPerson: false, and nothing kept, when all three are blank.
    bool Add(const AnsiString& FirstName, const AnsiString& LastName, const AnsiString& Number);
    qsizetype Size() const { return qsizetype(FNodes.size()); }
    // The sort keys of the persons and of the group's persons as Group
    // shows them, and the persons in their order (newer before older among
    // equals, as if added one by one in the order of Add).
    void Prepare(const TGroupSnapshot& Group);

private:
    friend class TAddressBook;
    std::vector<std::unique_ptr<TTreeNode>> FNodes; // TPersonTreeNode, serials 1, 2 ... in the order of Add
    bool FPrepared = false;
    quint64 FGroupSerial = 0;
    QList<AnsiString> FGroupCaptions; // to tell that the group is still as it was
    QList<AnsiString> FGroupKeys;
};

// The address book tree: groups at the top level, persons below, kept in
// caption order by the locale-aware, case-sensitive comparison
// (AnsiCompareStr). Group identity is equality after AnsiUpperCase.
//
// Order rules: a caption change re-sorts the node's siblings; SortAll sorts
// the top level and every group; a group created by AddPerson is appended
// at the end of the top level until the next SortAll. Between BeginUpdate
// and EndUpdate the re-sorts of a group's persons are deferred and done once
// by EndUpdate, which gives the same order as re-sorting after every single
// change (bulk loads and imports stay O(n log n)); until then the persons of
// a changed group are in no particular order. The top level (a few groups,
// and FindGroup depends on its order) is always re-sorted at once.
class TAddressBook {
public:
    TAddressBook();
    ~TAddressBook();
    TAddressBook(const TAddressBook&) = delete;
    TAddressBook& operator=(const TAddressBook&) = delete;

    int GroupCount() const { return int(FGroups.size()); }
    TTreeNode* Group(int I) const { return FGroups[size_t(I)].get(); }
    int PersonCount() const { return FPersonCount; }
    bool IsEmpty() const { return FGroups.empty(); }

    // The first top-level node, in tree order, that is the same group as Name.
    TTreeNode* FindGroup(const AnsiString& Name) const;

    // Trims the four values (after replacing ';' by ',' and every character
    // below 32 by a blank, so that what is stored reads back as stored);
    // when first name, last name and number are all empty adds nothing and
    // returns null. Otherwise adds an unticked person to the group (created
    // at the end of the top level, unticked, when missing) and returns it.
    TPersonTreeNode* AddPerson(const AnsiString& Group, const AnsiString& FirstName, const AnsiString& LastName,
                               const AnsiString& Number);

    // The group AddPerson would add Group's persons to, as an import sees it
    // before it starts.
    TGroupSnapshot SnapshotGroup(const AnsiString& Group) const;
    // Adds the batch's persons to the group AddPerson would add them to
    // (creating it as AddPerson does) and returns how many; the batch is
    // empty afterwards. The tree is as if each had been added by AddPerson
    // in the batch's order. When the group is still as the batch was
    // prepared for, this is one merge.
    int AddBatch(const AnsiString& Group, TPersonBatch& Batch);

    // A group's new caption (';' and characters below 32 replaced and the
    // result trimmed, as AddPerson does, so that the file reads back the same
    // group); the top level is re-sorted.
    void SetGroupCaption(TTreeNode* Group, const AnsiString& Caption);
    // Removes a person, or a group with all its persons.
    void DeleteNode(TTreeNode* Node);
    void Clear();

    void BeginUpdate();
    void EndUpdate();

    // Sorts the top level, then the persons of every group.
    void SortAll();

    // Each group name in double quotes (inner quotes doubled), joined by ",".
    AnsiString GetGroupNames() const;

    // The whole "Personer.txt": header and one line per person in tree order,
    // every line ended by CR LF.
    QByteArray FileText() const;
    // Reads a file's bytes into the (empty) tree: line 1 skipped, lines end at
    // CR, LF or CR LF, reading stops at a NUL, lines of fewer than four
    // ";"-fields skipped, extra fields ignored; then SortAll. Text behind a
    // byte-order mark (an editor's UTF-8 or UTF-16) is decoded first.
    // Returns false when the file did not load whole, so that saving the
    // tree over it would lose something it holds: a NUL before its end,
    // bytes not valid in their encoding or characters code page 1252 cannot
    // hold, a line 1 that is not the header, a line that is not blank but
    // has fewer than four fields, or one with more.
    bool LoadFileText(const QByteArray& Bytes);

    // Starts reading FileName and making its tree on a thread of its own,
    // so that the window goes on being built meanwhile. The book stays as
    // it is until TakeLoad.
    void StartLoad(const QString& FileName);
    // Waits for the load that StartLoad began. When the file is still the
    // very file that was read (neither written nor replaced since), its tree
    // takes the place of this book's, Bytes gets the file's bytes and Whole
    // what LoadFileText returned for them, and the result is true. False,
    // and the book as it was, when no load was started, the file could not
    // be read, or it changed: the caller then reads the file itself.
    bool TakeLoad(QByteArray& Bytes, bool& Whole);

    // Check states. A group's persons follow the group; a person never
    // changes its group.
    void ToggleNodeCheck(TTreeNode* Node);
    void SetNodeCheck(TTreeNode* Node, int State);
    void UncheckAll();
    int CountTickedNodes() const;

    // Visits nodes in tree order (depth-first).
    template <class F> void ForEachNode(F&& Visit) const
    {
        for (const auto& G : FGroups) {
            Visit(G.get());
            for (const auto& P : G->FChildren) Visit(P.get());
        }
    }

private:
    friend void UpdatePersonCaption(TPersonTreeNode& Node);
    friend class TPersonBatch;
    using TNodes = std::vector<std::unique_ptr<TTreeNode>>;
    static void SortChildren(std::vector<std::unique_ptr<TTreeNode>>& Nodes);
    // The order SortChildren gives two nodes whose sort keys are made.
    static bool KeyedBefore(const TTreeNode* A, const TTreeNode* B);
    void Reposition(TNodes& Nodes, int Index);
    void SiblingsChanged(TTreeNode* Node);
    void InvalidateGroupIndex();
    TTreeNode* FindOrAddGroup(const AnsiString& Name);
    TPersonTreeNode* AddToGroup(TTreeNode* Group, AnsiString FirstName, AnsiString LastName, AnsiString Number);
    static void SetPersonText(TPersonTreeNode& Node);
    // Puts From's tree in place of this one's; From is left empty.
    void TakeOver(TAddressBook& From);

    std::vector<std::unique_ptr<TTreeNode>> FGroups;
    bool FTopUnsorted = false; // groups appended since the top level was last sorted
    int FUpdating = 0;
    int FPersonCount = 0;
    quint64 FNextSerial = 0;
    // Upper-cased name -> first group of that name in tree order; rebuilt
    // lazily after the top level changes order.
    mutable QHash<AnsiString, TTreeNode*> FGroupIndex;
    mutable bool FGroupIndexValid = false;
    struct TLoad;
    std::unique_ptr<TLoad> FLoad; // the load StartLoad began, until TakeLoad
};

// "Personer.txt" on disk. A file that does not load whole (LoadFileText)
// still fills the tree with what could be read; the file as it was found is
// then kept beside itself before the first save replaces it, so that what
// the tree could not hold is never lost.
class TPersonFile {
public:
    explicit TPersonFile(QString FileName);
    const QString& FileName() const { return FFileName; }

    // Reads the file into Book; false, and Book left as it is, when there is
    // no such file. Raises EInOutError naming the file when it is there but
    // cannot be read.
    bool Load(TAddressBook& Book);
    // Before the first save after a load that was not whole: writes the file
    // as it was found to "<file>.bak", or to the first of "<file>.bak2",
    // ".bak3" ... that is free or already holds those very bytes (no copy of
    // other content is ever replaced), and gives the copy's name; after
    // that, and for a file that loaded whole, gives an empty name.
    QString KeepUnreadCopy();
    // Replaces the file whole with Book's text.
    void Save(const TAddressBook& Book) const;

private:
    QString FFileName;
    QByteArray FUnread; // the file as found, while it did not load whole and is not kept yet
    bool FNotWhole = false;
};
