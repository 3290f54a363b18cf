#include "addressbook/RecipientListModel.h"
#include "addressbook/PersonTreeModel.h"
#include <QMimeData>

void TRecipientListModel::SetEntries(const QList<AnsiString>& Entries)
{
    beginResetModel();
    FEntries = Entries;
    endResetModel();
}

int TRecipientListModel::rowCount(const QModelIndex& Parent) const
{
    return Parent.isValid() ? 0 : int(FEntries.size());
}

QVariant TRecipientListModel::data(const QModelIndex& Index, int Role) const
{
    if (!Index.isValid() || Index.row() >= FEntries.size() || Role != Qt::DisplayRole) return {};
    return AnsiToQString(FEntries.at(Index.row()));
}

Qt::ItemFlags TRecipientListModel::flags(const QModelIndex& Index) const
{
    // A drop lands on the list as a whole, never on an entry: where it falls
    // makes no difference to what it does.
    if (!Index.isValid()) return Qt::ItemIsDropEnabled;
    return QAbstractListModel::flags(Index) & ~Qt::ItemIsDropEnabled;
}

QStringList TRecipientListModel::mimeTypes() const { return {QString::fromLatin1(PersonNodeMimeType)}; }

// The tree offers its nodes to be copied only: nothing ever leaves it.
Qt::DropActions TRecipientListModel::supportedDropActions() const { return Qt::CopyAction; }

bool TRecipientListModel::canDropMimeData(const QMimeData* Data, Qt::DropAction Action, int, int,
                                          const QModelIndex&) const
{
    return Data && (Action & supportedDropActions()) && Data->hasFormat(QString::fromLatin1(PersonNodeMimeType));
}

bool TRecipientListModel::dropMimeData(const QMimeData* Data, Qt::DropAction Action, int Row, int Column,
                                       const QModelIndex& Parent)
{
    if (!canDropMimeData(Data, Action, Row, Column, Parent)) return false;
    emit NodeDropped();
    return true;
}
