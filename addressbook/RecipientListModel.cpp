#include "addressbook/RecipientListModel.h"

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
