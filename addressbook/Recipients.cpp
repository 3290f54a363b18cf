#include "addressbook/Recipients.h"
#include "addressbook/AddressBook.h"
#include "addressbook/NumberRules.h"

namespace {

// Persons null: the ticked ones.
TRecipients Build(const QList<AnsiString>& Items, const TAddressBook& Book, const QSet<const TTreeNode*>* Persons)
{
    TRecipients R;

    // Each number gets one message however often it is reached: typed twice,
    // typed and ticked, or held by persons in two ticked groups. The persons
    // are gathered first, because a ticked person's entry wins over the same
    // number typed (it carries his name); otherwise the first stays.
    TReachedNumbers Reached;
    Reached.Reserve(Items.size() + Book.PersonCount());
    QList<AnsiString> PersonEntries;
    PersonEntries.reserve(Book.PersonCount());
    QList<const TPersonTreeNode*> PersonNodes;
    PersonNodes.reserve(Book.PersonCount());
    // This runs on every keystroke in the extra numbers: each person's entry
    // and the kind of its number were worked out when the person was made,
    // and each node is visited once.
    for (int G = 0; G < Book.GroupCount(); ++G) {
        const TTreeNode* Group = Book.Group(G);
        for (int I = 0; I < Group->ChildCount(); ++I) {
            const auto* P = static_cast<const TPersonTreeNode*>(Group->Child(I));
            if (Persons ? !Persons->contains(P) : P->StateIndex() != StateTicked)
                continue;
            const int Kind = P->NumberKind();
            if (Kind == nkNone || !Reached.Add(P->Number()))
                continue;
            ++(Kind == nkDomestic ? R.Domestic : R.Foreign);
            PersonEntries.append(P->RecipientEntry());
            PersonNodes.append(P);
        }
    }

    R.Entries.reserve(Items.size() + PersonEntries.size());
    R.Persons.reserve(Items.size() + PersonNodes.size());
    for (const AnsiString& Item : Items) {
        const TNumberKind Kind = NumberKind(Item);
        if (Kind == nkNone || !Reached.Add(Item))
            continue;
        ++(Kind == nkDomestic ? R.Domestic : R.Foreign);
        R.Entries.append(Item);
        R.Persons.append(nullptr);
    }
    R.Entries.append(std::move(PersonEntries));
    R.Persons.append(std::move(PersonNodes));
    return R;
}

} // namespace

TRecipients BuildRecipients(const AnsiString& ExtraNumbers, const TAddressBook& Book)
{
    const AnsiString Extra = TrimAnsi(ExtraNumbers);
    QList<AnsiString> Items;
    if (!Extra.isEmpty())
        Items = SplitItems(Extra, ",;");
    return Build(Items, Book, nullptr);
}

TRecipients BuildRecipients(const QList<AnsiString>& Numbers, const TAddressBook& Book,
                            const QSet<const TTreeNode*>& Persons)
{
    return Build(Numbers, Book, &Persons);
}
