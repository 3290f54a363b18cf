/*
 * Turns the numbers, names and groups given on a command into one list of recipients, or into
 * Danish error texts. Numbers are collected as text, while names and groups are resolved to person
 * nodes of the address book; BuildRecipients then joins the two. A bad entry does not stop the
 * run, so the user sees the errors of all entries at once, but a single one means no recipients
 * are built.
 */
#include "cli/RecipientNames.h"
#include "addressbook/AddressBook.h"
#include "addressbook/NumberRules.h"
#include <QHash>

namespace {

// The name as the tree shows it before " - " and the number.
AnsiString ShownName(const TPersonTreeNode& P)
{
    // The trim removes the space left over when either name is empty: "" and "Olsen" give "Olsen".
    return TrimAnsi(P.FirstName() + " " + P.LastName());
}

QString Q(const AnsiString& Text) { return AnsiToQString(Text); }

// "Hans Petersen - 12345678 (Familie)", for the lists of candidates.
QString Candidate(const TPersonTreeNode& P)
{
    // Reads the parent's caption as the group, so the person must be placed under a group node.
    return QStringLiteral("  ") + Q(ShownName(P)) + QStringLiteral(" - ") + Q(P.Number()) + QStringLiteral(" (")
        + Q(P.Parent()->Caption()) + QStringLiteral(")");
}

constexpr int MaxCandidates = 10;

} // namespace

bool LooksLikeNumber(const QString& Given)
{
    // One letter makes it a name, and at least one digit 0-9 is needed for a number: "+46 70-12"
    // is a number, "Bo 2" and "--" are not.
    bool Digit = false;
    for (const QChar C : Given) {
        if (C.isLetter())
            return false;
        if (C >= QLatin1Char('0') && C <= QLatin1Char('9'))
            Digit = true;
    }
    return Digit;
}

TNamedRecipients ResolveRecipients(const QStringList& Given, const QStringList& Groups, const TAddressBook& Book)
{
    TNamedRecipients R;
    QList<AnsiString> Numbers;
    QSet<const TTreeNode*> Persons;

    // Every person by the upper-cased name the tree shows, in tree order.
    QHash<AnsiString, QList<const TPersonTreeNode*>> ByName;
    // Level 1 holds the persons, and the cast relies on that. A name maps to a list because the
    // same name can stand in several places in the tree.
    Book.ForEachNode([&](const TTreeNode* Node) {
        if (Node->Level() == 1) {
            const auto* P = static_cast<const TPersonTreeNode*>(Node);
            ByName[AnsiUpperCase(ShownName(*P))].append(P);
        }
    });

    for (const QString& One : Given) {
        const QString Trimmed = One.trimmed();
        if (LooksLikeNumber(Trimmed)) {
            const AnsiString Number = QStringToAnsi(Trimmed);
            if (NumberKind(Number) == nkNone)
                R.Errors.append(QString::fromUtf8("\"%1\" er ikke et nummer, der kan sendes til (mindst 6 cifre).")
                                    .arg(One));
            else
                Numbers.append(Number);
            continue;
        }
        // Replaced tells that the text has characters the ANSI conversion could not keep. The
        // changed name might match somebody else, so it is treated as not found.
        bool Replaced = false;
        const AnsiString Name = TrimAnsi(QStringToAnsi(Trimmed, Replaced));
        const QList<const TPersonTreeNode*> Found = Replaced || Name.isEmpty()
            ? QList<const TPersonTreeNode*>()
            : ByName.value(AnsiUpperCase(Name));
        if (Found.isEmpty()) {
            // The persons whose name holds what was given, to help spot a typo
            // or a name given by half.
            const QString Wanted = Trimmed.toCaseFolded();
            QStringList Near;
            int More = 0;
            Book.ForEachNode([&](const TTreeNode* Node) {
                // An empty text is contained in every name, so without this test a blank entry
                // would suggest the whole book.
                if (Node->Level() != 1 || Wanted.isEmpty())
                    return;
                const auto* P = static_cast<const TPersonTreeNode*>(Node);
                if (!Q(ShownName(*P)).toCaseFolded().contains(Wanted))
                    return;
                // With 13 matches, 10 are listed and the text ends with "… og 3 flere".
                if (Near.size() < MaxCandidates)
                    Near.append(Candidate(*P));
                else
                    ++More;
            });
            QString Text = QString::fromUtf8("Personen \"%1\" findes ikke i adressebogen.").arg(One);
            if (!Near.isEmpty())
                Text += QString::fromUtf8(" Mente du:\n") + Near.join(QLatin1Char('\n'));
            if (More > 0)
                Text += QString::fromUtf8("\n  … og %1 flere").arg(More);
            R.Errors.append(Text);
            continue;
        }
        // One person may stand in several groups with the same number: that
        // is still one recipient. Persons of the name with other numbers are not.
        QList<const TPersonTreeNode*> Valid;
        QSet<AnsiString> Identities;
        for (const TPersonTreeNode* P : Found) {
            if (P->NumberKind() == nkNone)
                continue;
            Valid.append(P);
            Identities.insert(NumberIdentity(P->Number()));
        }
        // Counts distinct numbers, not persons: two entries with one number pass, two with
        // different numbers are refused. Persons without a usable number do not make a name
        // ambiguous, but are still listed among the candidates.
        if (Identities.size() > 1) {
            QStringList Listed;
            for (const TPersonTreeNode* P : Found)
                Listed.append(Candidate(*P));
            R.Errors.append(QString::fromUtf8("Navnet \"%1\" passer på flere personer med hvert sit nummer; "
                                              "skriv nummeret i stedet:\n")
                                .arg(One)
                            + Listed.join(QLatin1Char('\n')));
            continue;
        }
        if (Valid.isEmpty()) {
            // Found is not empty here, so its first person can stand for the others in the text.
            R.Errors.append(QString::fromUtf8("%1 har intet nummer, der kan sendes til (\"%2\").")
                                .arg(Q(ShownName(*Found.first())), Q(Found.first()->Number())));
            continue;
        }
        // The set compares nodes, so a person both named here and reached through a group below is
        // held once.
        for (const TPersonTreeNode* P : Valid)
            Persons.insert(P);
    }

    for (const QString& Group : Groups) {
        bool Replaced = false;
        const AnsiString Name = TrimAnsi(QStringToAnsi(Group.trimmed(), Replaced));
        // A blank or altered name is not looked up, for the same reason as with persons; it gets
        // the error that lists the known groups.
        const TTreeNode* Node = Replaced || Name.isEmpty() ? nullptr : Book.FindGroup(Name);
        if (!Node) {
            QStringList Known;
            for (int G = 0; G < Book.GroupCount(); ++G)
                Known.append(QStringLiteral("\"") + Q(Book.Group(G)->Caption()) + QStringLiteral("\""));
            R.Errors.append(QString::fromUtf8("Gruppen \"%1\" findes ikke i adressebogen.").arg(Group)
                            + (Known.isEmpty() ? QString::fromUtf8(" Adressebogen har ingen grupper.")
                                               : QString::fromUtf8(" Grupper: %1.").arg(Known.join(QStringLiteral(", ")))));
            continue;
        }
        // Counts the persons with a usable number, not the new ones in the set, so a group whose
        // members were all named already is no error.
        int Added = 0;
        for (int I = 0; I < Node->ChildCount(); ++I) {
            const auto* P = static_cast<const TPersonTreeNode*>(Node->Child(I));
            if (P->NumberKind() == nkNone)
                continue;
            Persons.insert(P);
            ++Added;
        }
        if (Added == 0)
            R.Errors.append(QString::fromUtf8("Gruppen \"%1\" har ingen personer med et nummer, der kan sendes til.")
                                .arg(Q(Node->Caption())));
    }

    if (!R.Errors.isEmpty())
        return R;
    // Reached also when nothing at all was given: Ok is then true, and the list is built from
    // empty input.
    R.Recipients = BuildRecipients(Numbers, Book, Persons);
    R.Ok = true;
    return R;
}
