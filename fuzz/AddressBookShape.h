#pragma once
#include "addressbook/AddressBook.h"
#include <QByteArray>
#include <QList>

// The tree as lines: each group's caption, then its persons' fields; what
// the address book fuzz targets compare before and after a step.
inline QList<QByteArray> Shape(const TAddressBook& Book)
{
    QList<QByteArray> Lines;
    for (int G = 0; G < Book.GroupCount(); ++G) {
        const TTreeNode* Group = Book.Group(G);
        Lines.append(Group->Caption());
        for (int P = 0; P < Group->ChildCount(); ++P) {
            const auto* Person = static_cast<const TPersonTreeNode*>(Group->Child(P));
            Lines.append("  " + Person->Number() + ";" + Person->FirstName() + ";" + Person->LastName());
        }
    }
    return Lines;
}
