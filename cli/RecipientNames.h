#pragma once
#include "addressbook/Recipients.h"
#include <QString>
#include <QStringList>

class TAddressBook;

// The recipients a command line names, as the window's recipient list would
// hold them had the same numbers been typed and the same persons ticked.
struct TNamedRecipients {
    bool Ok = false;
    TRecipients Recipients;
    QStringList Errors; // Danish, one a fault; nothing is sent when there is any
};

// Whether a recipient as given is meant as a number: it holds a digit and
// no letter ("+45 12 34-56 78", "(0045) 12345678"); anything else is a name.
bool LooksLikeNumber(const QString& Given);

// Each of Given is a number (kept as given, trimmed, when the number rules
// count it as a recipient; an error naming it when they do not) or the name
// of a person as the tree shows it, "Fornavn Efternavn", matched without
// regard to letter case (the upper-casing that tells groups apart); first
// names alone are not looked up, so that adding a second "Hans" to the book
// never turns a working command into another recipient. A name held by
// persons of different numbers is ambiguous; one held by the same number in
// several groups is one recipient. Each of Groups adds every person of the
// group whose number counts. An unknown name or group, an ambiguous name, a
// person without a valid number and a group without one is an error naming
// it, listing the candidates where there are any. Each number gets one
// message, by the window's rules.
TNamedRecipients ResolveRecipients(const QStringList& Given, const QStringList& Groups, const TAddressBook& Book);
