#include "addressbook/Recipients.h"
#include "addressbook/AddressBook.h"
#include "addressbook/NumberRules.h"

TRecipients BuildRecipients(const AnsiString& ExtraNumbers, const TAddressBook& Book)
{
    TRecipients R;
    const AnsiString Extra = TrimAnsi(ExtraNumbers);
    QList<AnsiString> Items;
    if (!Extra.isEmpty())
        Items = SplitItems(Extra, ",;");
    R.Entries.reserve(Items.size() + Book.PersonCount());
    for (const AnsiString& Item : Items)
        if (CountRecipient(Item, R.Domestic, R.Foreign))
            R.Entries.append(Item);
    // This runs on every keystroke in the extra numbers: each person's entry
    // and the kind of its number were worked out when the person was made.
    for (int G = 0; G < Book.GroupCount(); ++G) {
        const TTreeNode* Group = Book.Group(G);
        for (int I = 0; I < Group->ChildCount(); ++I) {
            const auto* P = static_cast<const TPersonTreeNode*>(Group->Child(I));
            if (P->StateIndex() != StateTicked)
                continue;
            switch (P->NumberKind()) {
            case nkDomestic:
                ++R.Domestic;
                break;
            case nkForeign:
                ++R.Foreign;
                break;
            default:
                continue;
            }
            R.Entries.append(P->RecipientEntry());
        }
    }
    return R;
}
