#pragma once
#include "platform/AnsiText.h"
#include <QAbstractItemModel>

class TAddressBook;
class TTreeNode;

// Shows the address book in the tree view: one column, the caption, bold
// groups, and the check state of every node. The address book stays the one
// copy of the data; this model reads it and tells the view what changed.
// A click on a node's check box does not change the node here: it is handed
// on as CheckClicked, so that the address book page decides.
class TPersonTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TPersonTreeModel(TAddressBook& Book, QObject* Parent = nullptr);

    TTreeNode* Node(const QModelIndex& Index) const;
    QModelIndex IndexOf(const TTreeNode* Node) const;

    // The tree's structure or order changed: the view reads it anew.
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
    QVariant data(const QModelIndex& Index, int Role) const override;
    bool setData(const QModelIndex& Index, const QVariant& Value, int Role) override;
    Qt::ItemFlags flags(const QModelIndex& Index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& Indexes) const override;
    Qt::DropActions supportedDragActions() const override;

signals:
    void CheckClicked(TTreeNode* Node);

private:
    TAddressBook& FBook;
};

// The drag format of a node dragged out of the tree. It carries nothing: the
// drop acts on the tree's selected node, which the press that began the
// drag selected.
inline constexpr const char* PersonNodeMimeType = "application/x-pelkovivozav-node";
