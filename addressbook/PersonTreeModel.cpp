#include "addressbook/PersonTreeModel.h"
#include "addressbook/AddressBook.h"
#include <QFont>
#include <QMimeData>

TPersonTreeModel::TPersonTreeModel(TAddressBook& Book, QObject* Parent)
    : QAbstractItemModel(Parent)
    , FBook(Book)
{
}

TTreeNode* TPersonTreeModel::Node(const QModelIndex& Index) const
{
    return Index.isValid() ? static_cast<TTreeNode*>(Index.internalPointer()) : nullptr;
}

QModelIndex TPersonTreeModel::IndexOf(const TTreeNode* Node) const
{
    if (!Node) return {};
    return createIndex(Node->Index(), 0, const_cast<TTreeNode*>(Node));
}

void TPersonTreeModel::Reset()
{
    beginResetModel();
    endResetModel();
}

void TPersonTreeModel::StatesChanged(const TTreeNode* Node)
{
    if (!Node) return;
    const QList<int> Roles{Qt::CheckStateRole, Qt::AccessibleTextRole};
    const QModelIndex I = IndexOf(Node);
    emit dataChanged(I, I, Roles);
    if (Node->ChildCount() > 0)
        emit dataChanged(IndexOf(Node->Child(0)), IndexOf(Node->Child(Node->ChildCount() - 1)), Roles);
}

void TPersonTreeModel::AllStatesChanged()
{
    const QList<int> Roles{Qt::CheckStateRole, Qt::AccessibleTextRole};
    if (FBook.GroupCount() == 0) return;
    emit dataChanged(IndexOf(FBook.Group(0)), IndexOf(FBook.Group(FBook.GroupCount() - 1)), Roles);
    for (int G = 0; G < FBook.GroupCount(); ++G) {
        const TTreeNode* Group = FBook.Group(G);
        if (Group->ChildCount() > 0)
            emit dataChanged(IndexOf(Group->Child(0)), IndexOf(Group->Child(Group->ChildCount() - 1)), Roles);
    }
}

AnsiString TPersonTreeModel::SpokenText(const TTreeNode* Node)
{
    if (!Node) return {};
    return Node->Caption() + (Node->StateIndex() == StateTicked ? ", tilvalgt" : ", fravalgt");
}

QModelIndex TPersonTreeModel::index(int Row, int Column, const QModelIndex& Parent) const
{
    if (Column != 0 || Row < 0) return {};
    if (!Parent.isValid())
        return Row < FBook.GroupCount() ? createIndex(Row, 0, FBook.Group(Row)) : QModelIndex();
    const TTreeNode* Group = Node(Parent);
    if (Group->Level() != 0 || Row >= Group->ChildCount()) return {};
    return createIndex(Row, 0, Group->Child(Row));
}

QModelIndex TPersonTreeModel::parent(const QModelIndex& Child) const
{
    const TTreeNode* N = Node(Child);
    return N ? IndexOf(N->Parent()) : QModelIndex();
}

int TPersonTreeModel::rowCount(const QModelIndex& Parent) const
{
    if (!Parent.isValid()) return FBook.GroupCount();
    if (Parent.column() != 0) return 0;
    return Node(Parent)->ChildCount();
}

int TPersonTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant TPersonTreeModel::data(const QModelIndex& Index, int Role) const
{
    const TTreeNode* N = Node(Index);
    if (!N) return {};
    switch (Role) {
    case Qt::DisplayRole:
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
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled;
}

QStringList TPersonTreeModel::mimeTypes() const { return {QString::fromLatin1(PersonNodeMimeType)}; }

QMimeData* TPersonTreeModel::mimeData(const QModelIndexList&) const
{
    auto* Data = new QMimeData;
    Data->setData(QString::fromLatin1(PersonNodeMimeType), QByteArray());
    return Data;
}

Qt::DropActions TPersonTreeModel::supportedDragActions() const { return Qt::CopyAction; }
