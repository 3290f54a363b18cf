#pragma once
#include "platform/AnsiText.h"
#include <QAbstractListModel>
#include <QList>

// The recipient list as the list view shows it. It is rebuilt on every
// keystroke in the extra numbers, so it keeps the program's text and turns
// only the rows on screen into display text.
//
// The list is also where a node dragged out of the address book is
// dropped: it takes only that kind of drag, anywhere on the list, and hands
// the drop on as NodeDropped (the drag carries nothing: the tree's selected
// node is the one dropped).
class TRecipientListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void SetEntries(const QList<AnsiString>& Entries);
    const QList<AnsiString>& Entries() const { return FEntries; }

    int rowCount(const QModelIndex& Parent = {}) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;
    Qt::ItemFlags flags(const QModelIndex& Index) const override;
    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override;
    bool canDropMimeData(const QMimeData* Data, Qt::DropAction Action, int Row, int Column,
                         const QModelIndex& Parent) const override;
    bool dropMimeData(const QMimeData* Data, Qt::DropAction Action, int Row, int Column,
                      const QModelIndex& Parent) override;

signals:
    void NodeDropped();

private:
    QList<AnsiString> FEntries;
};
