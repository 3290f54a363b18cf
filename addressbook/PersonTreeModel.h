#pragma once
#include "platform/AnsiText.h"
#include <QAbstractItemModel>
#include <memory>
#include <vector>

class TAddressBook;
class TTreeNode;

// Shows the address book in the tree view: one column, the caption, bold
// groups, and the check state of every node. The address book stays the one
// copy of the data; this model reads it and tells the view what changed.
// A click on a node's check box does not change the node here: it is handed
// on as CheckClicked, so that the address book page decides.
//
// The model keeps the shape of the tree as it last told the views (which
// node is on which row), so that after a change of the book it can tell
// them exactly which rows went, moved, came or changed their caption: a
// view then keeps what the user expanded, selected and scrolled to. The
// book's nodes themselves are read only for rows that are still there.
class TPersonTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TPersonTreeModel(TAddressBook& Book, QObject* Parent = nullptr);
    ~TPersonTreeModel() override;

    TTreeNode* Node(const QModelIndex& Index) const;
    QModelIndex IndexOf(const TTreeNode* Node) const;

    // The book's groups or persons were added, removed, re-ordered or
    // renamed: the views are told row by row what changed since the last
    // look (rowsRemoved, rowsMoved or layoutChanged, rowsInserted,
    // dataChanged). To be called right after the book changed, before
    // anything asks the model for a node that the change removed.
    void Sync();
    // The views read everything anew and forget what was expanded and
    // selected: for when the book was replaced whole.
    void Reset();
    // Check states of a node and, for a group, its persons changed.
    void StatesChanged(const TTreeNode* Node);
    // Check states anywhere changed.
    void AllStatesChanged();
    // What a screen reader reads of a node: its caption and whether it is
    // ticked, in the words a reader uses for a check box ("Familie,
    // tilvalgt"). Readers on this desktop read no check state of a tree's
    // node by themselves, so the node's name for them carries it.
    static AnsiString SpokenText(const TTreeNode* Node);

    QModelIndex index(int Row, int Column, const QModelIndex& Parent = {}) const override;
    QModelIndex parent(const QModelIndex& Child) const override;
    int rowCount(const QModelIndex& Parent = {}) const override;
    int columnCount(const QModelIndex& Parent = {}) const override;
    bool hasChildren(const QModelIndex& Parent = {}) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;
    bool setData(const QModelIndex& Index, const QVariant& Value, int Role) override;
    Qt::ItemFlags flags(const QModelIndex& Index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& Indexes) const override;
    Qt::DropActions supportedDragActions() const override;

signals:
    void CheckClicked(TTreeNode* Node);

private:
    // A row as the views know it. The serial, not the address, tells
    // whether the book still holds the node: a node made after another was
    // freed may get its address.
    struct TRow {
        TTreeNode* Node = nullptr;
        quint64 Serial = 0;
        AnsiString Caption; // as last shown
    };
    // A group's row. Its persons' indexes point at it, so it stays where it
    // is in memory for as long as the row exists, whatever row it moves to.
    struct TGroupRow : TRow {
        int Row = 0;
        std::vector<TRow> Persons;
    };
    using TGroups = std::vector<std::unique_ptr<TGroupRow>>;

    const TRow* RowAt(const QModelIndex& Index) const;
    void ForgetGoneNodes();
    static std::unique_ptr<TGroupRow> MakeGroupRow(TTreeNode* Group);
    void Rebuild();
    void NumberGroups();
    QModelIndex GroupIndex(const TGroupRow* Group) const;
    template <class TList> void SyncList(const QModelIndex& Parent, TList& Rows, const std::vector<TTreeNode*>& Now);

    TAddressBook& FBook;
    TGroups FGroups;
};

// The drag format of a node dragged out of the tree. It carries nothing: the
// drop acts on the tree's selected node, which the press that began the
// drag selected.
inline constexpr const char* PersonNodeMimeType = "application/x-pelkovivozav-node";
