#pragma once
#include "platform/AnsiText.h"
#include <QList>
#include <QSet>

class TAddressBook;
class TPersonTreeNode;
class TTreeNode;

// The recipient list and its counters, rebuilt from scratch on every change.
struct TRecipients {
    QList<AnsiString> Entries;
    int Domestic = 0;
    int Foreign = 0;
    // The person behind each entry, in the entries' order; null for a typed
    // number. Good until the book changes, when the list is rebuilt anyway.
    // A list made by hand may leave it short: the missing ones are typed.
    QList<const TPersonTreeNode*> Persons {};
};

// Valid extra numbers first (as cut from the trimmed text, in typed order),
// then every ticked person with a valid number in tree order as
// FNumber + " > " + FFirstName + " " + FLastName; each number once
// (NumberIdentity): the first occurrence stays, except that a ticked
// person's entry replaces the same number typed. The counters count the
// entries listed.
TRecipients BuildRecipients(const AnsiString& ExtraNumbers, const TAddressBook& Book);

// The same list for numbers already cut into items (each taken as it is)
// and the persons in Persons in place of the ticked ones, for a sender that
// names its recipients instead of ticking them. The rules are those above.
TRecipients BuildRecipients(const QList<AnsiString>& Numbers, const TAddressBook& Book,
                            const QSet<const TTreeNode*>& Persons);
