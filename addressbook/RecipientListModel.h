#pragma once
#include "platform/AnsiText.h"
#include <QAbstractListModel>
#include <QList>

// The recipient list as the list view shows it. It is rebuilt on every
// keystroke in the extra numbers, so it keeps the program's text and turns
// only the rows on screen into display text.
class TRecipientListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void SetEntries(const QList<AnsiString>& Entries);
    const QList<AnsiString>& Entries() const { return FEntries; }

    int rowCount(const QModelIndex& Parent = {}) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;

private:
    QList<AnsiString> FEntries;
};
