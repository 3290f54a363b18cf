/*
 * Presents the address book to Qt views as a two-level tree, and turns a change of the book into
 * row signals by comparing it with the rows last told to the views. A group's index carries a null
 * internal pointer and a person's index carries its group's row object, which is how the lookups
 * here tell the two levels apart. Sync first drops the pointers to freed nodes, then brings the
 * list of groups into step, then each group's persons. Painting reads the live nodes; the stored
 * captions serve the comparison and rows whose node is gone.
 */
#include "addressbook/PersonTreeModel.h"
#include "addressbook/AddressBook.h"
#include <QFont>
#include <QMimeData>
#include <algorithm>
#include <numeric>
#include <type_traits>

namespace {
// A list with changes scattered over more places than this is told as one
// replacement of the list: each separate insertion costs every view a pass
// over its rows.
constexpr int MostInsertRuns = 64;
}

TPersonTreeModel::TPersonTreeModel(TAddressBook& Book, QObject* Parent)
    : QAbstractItemModel(Parent)
    , FBook(Book)
{
    // No reset signals are needed here, since no view can be attached during construction. The
    // book is held by reference and must outlive each use of the model.
    Rebuild();
}

TPersonTreeModel::~TPersonTreeModel() = default;

// Copies the group's serial, caption and persons as they are now. Row stays 0 until NumberGroups
// runs, so a new group row needs that before GroupIndex is asked for it.
std::unique_ptr<TPersonTreeModel::TGroupRow> TPersonTreeModel::MakeGroupRow(TTreeNode* Group)
{
    auto Row = std::make_unique<TGroupRow>();
    Row->Node = Group;
    Row->Serial = Group->Serial();
    Row->Caption = Group->Caption();
    Row->Persons.reserve(size_t(Group->ChildCount()));
    for (int I = 0; I < Group->ChildCount(); ++I) {
        TTreeNode* Person = Group->Child(I);
        Row->Persons.push_back({Person, Person->Serial(), Person->Caption()});
    }
    return Row;
}

// Sends no signals itself. It frees the old group rows, which the indexes of persons point at, so
// with views attached it has to run inside a model reset.
void TPersonTreeModel::Rebuild()
{
    FGroups.clear();
    FGroups.reserve(size_t(FBook.GroupCount()));
    for (int G = 0; G < FBook.GroupCount(); ++G) FGroups.push_back(MakeGroupRow(FBook.Group(G)));
    NumberGroups();
}

// GroupIndex answers parent() from this stored number, so it has to be brought up to date after
// each change of FGroups and before the closing signal lets the views ask again.
void TPersonTreeModel::NumberGroups()
{
    for (size_t I = 0; I < FGroups.size(); ++I) FGroups[I]->Row = int(I);
}

const TPersonTreeModel::TRow* TPersonTreeModel::RowAt(const QModelIndex& Index) const
{
    // An index of another model is turned away before its internal pointer is cast. A row past the
    // end gives null rather than a read outside the list.
    if (!Index.isValid() || Index.model() != this) return nullptr;
    const auto Row = size_t(Index.row());
    if (const auto* Group = static_cast<const TGroupRow*>(Index.internalPointer()))
        return Row < Group->Persons.size() ? &Group->Persons[Row] : nullptr;
    return Row < FGroups.size() ? FGroups[Row].get() : nullptr;
}

TTreeNode* TPersonTreeModel::Node(const QModelIndex& Index) const
{
    const TRow* Row = RowAt(Index);
    return Row ? Row->Node : nullptr;
}

void TPersonTreeModel::ForgetGoneNodes()
{
    // The book has freed them already. Until their rows are removed, views
    // told of the change may still read those rows: they get what was
    // shown, and no node.
    QSet<quint64> Groups;
    for (int G = 0; G < FBook.GroupCount(); ++G) Groups.insert(FBook.Group(G)->Serial());
    for (const auto& Group : FGroups) {
        // The serial is looked up first because Node may point at freed memory; it is followed
        // further down only once the serial has been found in the book.
        if (!Groups.contains(Group->Serial)) {
            Group->Node = nullptr;
            for (TRow& P : Group->Persons) P.Node = nullptr;
            continue;
        }
        // A person never changes its group: one missing from its group's
        // persons is gone.
        const TTreeNode* G = FBook.Group(Group->Node->Index());
        // The count is compared first, which keeps the walk below within both lists. A group whose
        // persons are unchanged needs no set of serials.
        bool Same = G->ChildCount() == int(Group->Persons.size());
        for (int I = 0; Same && I < G->ChildCount(); ++I) Same = G->Child(I)->Serial() == Group->Persons[size_t(I)].Serial;
        if (Same) continue;
        QSet<quint64> Persons;
        Persons.reserve(G->ChildCount());
        for (int I = 0; I < G->ChildCount(); ++I) Persons.insert(G->Child(I)->Serial());
        for (TRow& P : Group->Persons)
            if (!Persons.contains(P.Serial)) P.Node = nullptr;
    }
}

// Null stands for the parent of a group, so parent() can pass on the internal pointer of either
// level: a group's gives the invalid index, a person's gives its group.
QModelIndex TPersonTreeModel::GroupIndex(const TGroupRow* Group) const
{
    return Group ? createIndex(Group->Row, 0, nullptr) : QModelIndex();
}

QModelIndex TPersonTreeModel::IndexOf(const TTreeNode* Node) const
{
    if (!Node) return {};
    // The node's own position is its row while the model is in step with
    // the book; the search is for a model asked in between.
    const auto Find = [Node](const auto& Rows, const auto& NodeOf) -> int {
        // A negative position would become a huge size_t and fail the bounds check, which leads to
        // the search. Rows whose node was cleared cannot match, as Node is not null here.
        const auto At = size_t(Node->Index());
        if (At < Rows.size() && NodeOf(Rows[At]) == Node) return int(At);
        const auto It = std::find_if(Rows.begin(), Rows.end(), [&](const auto& R) { return NodeOf(R) == Node; });
        return It == Rows.end() ? -1 : int(It - Rows.begin());
    };
    const auto GroupNode = [](const std::unique_ptr<TGroupRow>& R) { return R->Node; };
    if (Node->Level() == 0) {
        const int Row = Find(FGroups, GroupNode);
        return Row < 0 ? QModelIndex() : createIndex(Row, 0, nullptr);
    }
    const TTreeNode* Parent = Node->Parent();
    // The parent's row is found the same way, position first and search second, because a person's
    // index must carry the group's row object and not just a number.
    const auto ParentAt = [&]() -> int {
        const auto At = size_t(Parent->Index());
        if (At < FGroups.size() && FGroups[At]->Node == Parent) return int(At);
        const auto It = std::find_if(FGroups.begin(), FGroups.end(), [&](const auto& R) { return R->Node == Parent; });
        return It == FGroups.end() ? -1 : int(It - FGroups.begin());
    }();
    if (ParentAt < 0) return {};
    TGroupRow* Group = FGroups[size_t(ParentAt)].get();
    const int Row = Find(Group->Persons, [](const TRow& R) { return R.Node; });
    return Row < 0 ? QModelIndex() : createIndex(Row, 0, Group);
}

void TPersonTreeModel::Reset()
{
    // The rebuild stands between the two calls because it frees the row objects that existing
    // person indexes point at; the reset makes the views drop those indexes.
    beginResetModel();
    Rebuild();
    endResetModel();
}

namespace {
// Groups are held through unique_ptr and persons by value; these two overloads let SyncList treat
// both lists alike.
template <class T> auto& RowOf(std::unique_ptr<T>& R) { return *R; }
template <class T> auto& RowOf(T& R) { return R; }
}

// Brings one list into step with Now in the order remove, reorder, insert, recaption. For example,
// rows A B C D and Now D X A: rows 1 to 2 (B and C) are removed, A D is reordered to D A, and X is
// inserted at row 1. Serials must be unique within Now, and Parent must be the index of the group
// whose persons Rows holds, or invalid for the groups.
template <class TList>
void TPersonTreeModel::SyncList(const QModelIndex& Parent, TList& Rows, const std::vector<TTreeNode*>& Now)
{
    constexpr bool TopLevel = std::is_same_v<TList, TGroups>;
    // What the rows of this list carry as their internal pointer.
    void* const Key = TopLevel ? nullptr : FGroups[size_t(Parent.row())].get();
    // A new row takes the node's present caption, so the caption pass at the end finds nothing to
    // tell for it.
    const auto Make = [](TTreeNode* N) {
        if constexpr (TopLevel)
            return MakeGroupRow(N);
        else
            return TRow{N, N->Serial(), N->Caption()};
    };
    // Only group rows store their own row number, so for a list of persons this does nothing.
    const auto Renumber = [this] {
        if constexpr (TopLevel) NumberGroups();
    };

    bool Same = Rows.size() == Now.size();
    // With equal serials in equal order there is nothing to remove, move or insert, and only the
    // captions are compared.
    for (size_t I = 0; Same && I < Rows.size(); ++I) Same = RowOf(Rows[I]).Serial == Now[I]->Serial();
    if (!Same) {
        QHash<quint64, int> Target;
        Target.reserve(qsizetype(Now.size()));
        // Maps each serial to its row in the new order; a serial missing from the map marks a row
        // that is gone.
        for (size_t I = 0; I < Now.size(); ++I) Target.insert(Now[I]->Serial(), int(I));

        // Gone: in runs, from the end, so that the rows before keep their
        // numbers. A group's row outlives the signals, since the views ask
        // for the parents of its persons' indexes while they are told.
        for (int I = int(Rows.size()) - 1; I >= 0; --I) {
            if (Target.contains(RowOf(Rows[size_t(I)]).Serial)) continue;
            const int Last = I;
            while (I > 0 && !Target.contains(RowOf(Rows[size_t(I - 1)]).Serial)) --I;
            // Views may still ask for the old rows while this signal is out, so the rows are
            // erased only after it and before endRemoveRows.
            beginRemoveRows(Parent, I, Last);
            TList Gone(std::make_move_iterator(Rows.begin() + I), std::make_move_iterator(Rows.begin() + Last + 1));
            Rows.erase(Rows.begin() + I, Rows.begin() + Last + 1);
            Renumber();
            endRemoveRows();
        }

        // Moved: what stays takes its new order, every index of it going
        // along (expanded and selected rows among them).
        bool InOrder = true;
        // After the removals each remaining serial is in Target, so value() does not fall back to
        // its default of 0.
        for (size_t I = 1; InOrder && I < Rows.size(); ++I)
            InOrder = Target.value(RowOf(Rows[I - 1]).Serial) < Target.value(RowOf(Rows[I]).Serial);
        if (!InOrder) {
            const QList<QPersistentModelIndex> Parents
                = TopLevel ? QList<QPersistentModelIndex>() : QList<QPersistentModelIndex>{Parent};
            emit layoutAboutToBeChanged(Parents, QAbstractItemModel::VerticalSortHint);
            std::vector<int> Order(Rows.size());
            std::iota(Order.begin(), Order.end(), 0);
            std::sort(Order.begin(), Order.end(), [&](int A, int B) {
                return Target.value(RowOf(Rows[size_t(A)]).Serial) < Target.value(RowOf(Rows[size_t(B)]).Serial);
            });
            std::vector<int> NewRow(Rows.size());
            TList Sorted;
            Sorted.reserve(Rows.size());
            for (size_t I = 0; I < Order.size(); ++I) {
                // Order gives the old row for each new one, and NewRow is its inverse. Rows with
                // targets 5, 9, 2 give Order 2, 0, 1 and NewRow 1, 2, 0: the first row moves to
                // row 1.
                NewRow[size_t(Order[I])] = int(I);
                Sorted.push_back(std::move(Rows[size_t(Order[I])]));
            }
            Rows = std::move(Sorted);
            Renumber();
            QModelIndexList From, To;
            for (const QModelIndex& P : persistentIndexList()) {
                // The list holds the persistent indexes of the whole model, so those of other
                // lists are skipped by their internal pointer. When groups move, their persons'
                // indexes stay valid as they are, because the group row objects keep their
                // address.
                if (P.internalPointer() != Key || size_t(P.row()) >= NewRow.size()) continue;
                From << P;
                To << createIndex(NewRow[size_t(P.row())], 0, Key);
            }
            // Qt requires the persistent indexes to be updated before layoutChanged, as views look
            // up their expanded and selected rows through them.
            changePersistentIndexList(From, To);
            emit layoutChanged(Parents, QAbstractItemModel::VerticalSortHint);
        }

        // Come: what is left of Now are the new nodes, in runs between the
        // rows that stay (which are in Now's order by now).
        int Runs = 0;
        // Only counts, so that the way of telling is chosen before any insertion is signalled.
        // Rows A B and Now X A Y Z B give 2 runs: X, then Y Z.
        for (size_t J = 0, K = 0; J < Now.size();) {
            if (K < Rows.size() && RowOf(Rows[K]).Serial == Now[J]->Serial()) {
                ++J;
                ++K;
                continue;
            }
            ++Runs;
            while (J < Now.size() && !(K < Rows.size() && RowOf(Rows[K]).Serial == Now[J]->Serial())) ++J;
        }
        // Exactly 64 runs are still inserted one by one; 65 lead to the replacement, which costs
        // the views what they kept for the rows of this list.
        if (Runs > MostInsertRuns) {
            // Scattered all over (a large import merged into a group): the
            // list is told as replaced whole.
            if (!Rows.empty()) {
                beginRemoveRows(Parent, 0, int(Rows.size()) - 1);
                // Gone keeps the old rows alive until after endRemoveRows, as in the removal by
                // runs above.
                TList Gone = std::move(Rows);
                Rows.clear();
                Renumber();
                endRemoveRows();
            }
            beginInsertRows(Parent, 0, int(Now.size()) - 1);
            Rows.reserve(Now.size());
            for (TTreeNode* N : Now) Rows.push_back(Make(N));
            Renumber();
            endInsertRows();
        } else {
            // One position serves both lists: everything before J already agrees, so Rows[J] is
            // the next row that stays. Inserting a run moves that row to End, where the loop goes
            // on.
            for (size_t J = 0; J < Now.size();) {
                if (J < Rows.size() && RowOf(Rows[J]).Serial == Now[J]->Serial()) {
                    ++J;
                    continue;
                }
                size_t End = J;
                while (End < Now.size() && !(J < Rows.size() && RowOf(Rows[J]).Serial == Now[End]->Serial())) ++End;
                // The range is inclusive, hence End - 1. A run always has at least one node,
                // because Now[J] has just failed to match.
                beginInsertRows(Parent, int(J), int(End) - 1);
                TList Come;
                Come.reserve(End - J);
                for (size_t I = J; I < End; ++I) Come.push_back(Make(Now[I]));
                Rows.insert(Rows.begin() + qsizetype(J), std::make_move_iterator(Come.begin()),
                            std::make_move_iterator(Come.end()));
                Renumber();
                endInsertRows();
                J = End;
            }
        }
    }

    // Changed: a caption other than the one shown (a renamed group), told
    // in runs of neighbouring rows.
    const QList<int> Roles{Qt::DisplayRole, Qt::AccessibleTextRole};
    for (size_t I = 0; I < Rows.size(); ++I) {
        if (RowOf(Rows[I]).Caption == Now[I]->Caption()) continue;
        const size_t First = I;
        for (; I < Rows.size() && RowOf(Rows[I]).Caption != Now[I]->Caption(); ++I)
            RowOf(Rows[I]).Caption = Now[I]->Caption();
        emit dataChanged(createIndex(int(First), 0, Key), createIndex(int(I) - 1, 0, Key), Roles);
    }
}

void TPersonTreeModel::Sync()
{
    // Has to come before the first signal, since views may answer it by reading rows whose nodes
    // the book has freed.
    ForgetGoneNodes();
    std::vector<TTreeNode*> Now;
    Now.reserve(size_t(FBook.GroupCount()));
    for (int G = 0; G < FBook.GroupCount(); ++G) Now.push_back(FBook.Group(G));
    // Groups go first: the pass for persons finds its group through the parent's row, which is
    // right only when the groups are in step.
    SyncList(QModelIndex(), FGroups, Now);
    for (const auto& Group : FGroups) {
        // Not null here, since the pass above removed the rows of groups that are gone. A group
        // new in that pass already has its persons, so its own pass finds no difference.
        TTreeNode* G = Group->Node;
        Now.clear();
        Now.reserve(size_t(G->ChildCount()));
        for (int I = 0; I < G->ChildCount(); ++I) Now.push_back(G->Child(I));
        SyncList(GroupIndex(Group.get()), Group->Persons, Now);
    }
}

void TPersonTreeModel::StatesChanged(const TTreeNode* Node)
{
    if (!Node) return;
    const QList<int> Roles{Qt::CheckStateRole, Qt::AccessibleTextRole};
    const QModelIndex I = IndexOf(Node);
    if (!I.isValid()) return;
    emit dataChanged(I, I, Roles);
    // Zero for a person, so only its own row is told. A group's persons need a second signal
    // because one dataChanged range must lie under a single parent.
    const int Persons = rowCount(I);
    if (Persons > 0) emit dataChanged(index(0, 0, I), index(Persons - 1, 0, I), Roles);
}

void TPersonTreeModel::AllStatesChanged()
{
    const QList<int> Roles{Qt::CheckStateRole, Qt::AccessibleTextRole};
    if (FGroups.empty()) return;
    emit dataChanged(index(0, 0), index(int(FGroups.size()) - 1, 0), Roles);
    // One range for each group with persons, as a range cannot span several parents; an empty
    // group has no last row to name.
    for (const auto& Group : FGroups)
        if (!Group->Persons.empty())
            emit dataChanged(createIndex(0, 0, Group.get()), createIndex(int(Group->Persons.size()) - 1, 0, Group.get()),
                             Roles);
}

AnsiString TPersonTreeModel::SpokenText(const TTreeNode* Node)
{
    if (!Node) return {};
    // Any state other than StateTicked is spoken as not ticked, the same split that data() makes
    // for the check box.
    return Node->Caption() + (Node->StateIndex() == StateTicked ? ", tilvalgt" : ", fravalgt");
}

QModelIndex TPersonTreeModel::index(int Row, int Column, const QModelIndex& Parent) const
{
    if (Column != 0 || Row < 0) return {};
    if (!Parent.isValid()) return size_t(Row) < FGroups.size() ? createIndex(Row, 0, nullptr) : QModelIndex();
    if (Parent.internalPointer() || size_t(Parent.row()) >= FGroups.size()) return {}; // persons have no rows below
    TGroupRow* Group = FGroups[size_t(Parent.row())].get();
    return size_t(Row) < Group->Persons.size() ? createIndex(Row, 0, Group) : QModelIndex();
}

QModelIndex TPersonTreeModel::parent(const QModelIndex& Child) const
{
    if (!Child.isValid()) return {};
    // The group's row number is read at the time of the call, so a person's index still finds its
    // parent after the group has moved.
    return GroupIndex(static_cast<const TGroupRow*>(Child.internalPointer()));
}

int TPersonTreeModel::rowCount(const QModelIndex& Parent) const
{
    if (!Parent.isValid()) return int(FGroups.size());
    if (Parent.column() != 0 || Parent.internalPointer() || size_t(Parent.row()) >= FGroups.size()) return 0;
    return int(FGroups[size_t(Parent.row())]->Persons.size());
}

int TPersonTreeModel::columnCount(const QModelIndex&) const { return 1; }

bool TPersonTreeModel::hasChildren(const QModelIndex& Parent) const { return rowCount(Parent) > 0; }

QVariant TPersonTreeModel::data(const QModelIndex& Index, int Role) const
{
    const TRow* Row = RowAt(Index);
    if (!Row) return {};
    const TTreeNode* N = Row->Node;
    // Such a row exists only while Sync is removing it; the other roles would need the node, so
    // they give nothing.
    if (!N) return Role == Qt::DisplayRole ? QVariant(AnsiToQString(Row->Caption)) : QVariant();
    switch (Role) {
    case Qt::DisplayRole:
        // The caption comes from the node, but a view learns that it should repaint a renamed row
        // only through Sync, which compares against the stored copy.
        return AnsiToQString(N->Caption());
    case Qt::CheckStateRole:
        return N->StateIndex() == StateTicked ? Qt::Checked : Qt::Unchecked;
    case Qt::AccessibleTextRole:
        return AnsiToQString(SpokenText(N));
    case Qt::FontRole:
        if (N->Level() == 0) {
            QFont Bold;
            Bold.setBold(true);
            return Bold;
        }
        return {};
    default:
        return {};
    }
}

// The value passed in is ignored and no dataChanged is sent from here. Whoever handles
// CheckClicked decides the new state, and the views hear of it through StatesChanged or
// AllStatesChanged.
bool TPersonTreeModel::setData(const QModelIndex& Index, const QVariant&, int Role)
{
    TTreeNode* N = Node(Index);
    if (!N || Role != Qt::CheckStateRole) return false;
    emit CheckClicked(N);
    return true;
}

Qt::ItemFlags TPersonTreeModel::flags(const QModelIndex& Index) const
{
    if (!Index.isValid()) return Qt::NoItemFlags;
    const Qt::ItemFlags Flags
        = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled;
    // A person never has rows below it: the view then need not ask.
    return Index.internalPointer() ? Flags | Qt::ItemNeverHasChildren : Flags;
}

QStringList TPersonTreeModel::mimeTypes() const { return {QString::fromLatin1(PersonNodeMimeType)}; }

QMimeData* TPersonTreeModel::mimeData(const QModelIndexList&) const
{
    auto* Data = new QMimeData;
    // The empty entry still registers the format, and the recipient list accepts a drop by the
    // presence of that format alone.
    Data->setData(QString::fromLatin1(PersonNodeMimeType), QByteArray());
    return Data;
}

// Must share an action with the recipient list's supportedDropActions, which is also copy, or the
// drop would be refused there.
Qt::DropActions TPersonTreeModel::supportedDragActions() const { return Qt::CopyAction; }
