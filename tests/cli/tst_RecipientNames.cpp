/*
 * Checks how the numbers, person names and group names given to the command-line sender become one
 * list of recipients with domestic and foreign counts. LooksLikeNumber sorts numbers from names,
 * and ResolveRecipients looks the names up in an address book, drops duplicate numbers and reports
 * faults as texts. Most cases are table rows run against the book that Fill loads, so a change to
 * that book shifts many expected lists. One test builds the same list the way the window does and
 * compares the two.
 */
#include "addressbook/AddressBook.h"
#include "cli/RecipientNames.h"
#include <QtTest>

using TEntries = QList<QByteArray>;

namespace {

// In tree order: Arbejde (Poul in the 0045 form, Hans Hansen), Familie
// (Hans Petersen, Poul Andersen, Kort without a valid number, Anne with a
// last name only), Tomme (only Kort Nummer's twin), Venner (Hans Petersen in
// the +45 form, Lars abroad, Søren).
void Fill(TAddressBook& Book)
{
    // The text is in the single-byte ANSI form, where \xF8 is ø and \xC6 is Æ. Rows are
    // deliberately not in tree order, and 12345678 and 87654321 each occur in two spellings, which
    // the duplicate cases rely on. A QVERIFY that fails here leaves only this function: the
    // calling test runs on, already marked as failed.
    QVERIFY(Book.LoadFileText("Nummer;Fornavn;Efternavn;Gruppe\r\n"
                              "12345678;Hans;Petersen;Familie\r\n"
                              "87654321;Poul;Andersen;Familie\r\n"
                              "12 345;Kort;Nummer;Familie\r\n"
                              "+4612345678;;Andersen;Familie\r\n"
                              "123;Kort;Nummer;Tomme\r\n"
                              "+45 12 34 56 78;Hans;Petersen;Venner\r\n"
                              "+46 70 123 45 67;Lars;Berg;Venner\r\n"
                              "22334455;S\xF8ren;\xC6r\xF8;Venner\r\n"
                              "0045 8765 4321;Poul;Andersen;Arbejde\r\n"
                              "11223344;Hans;Hansen;Arbejde\r\n"));
}

} // namespace

class TRecipientNamesTest : public QObject {
    Q_OBJECT

private slots:
    // Digits mixed with blanks, plus, hyphens and brackets make a number as long as there is at
    // least one digit; a single letter makes it a name.
    void NumberOrName_data()
    {
        QTest::addColumn<QString>("Given");
        QTest::addColumn<bool>("Number");
        QTest::newRow("digits") << "12345678" << true;
        QTest::newRow("international with blanks") << "+45 12 34-56 78" << true;
        QTest::newRow("brackets") << "(0045) 12345678" << true;
        // Length is judged later, so that "123" is reported as a bad number and not looked up as a
        // person.
        QTest::newRow("too short is still a number") << "123" << true;
        QTest::newRow("name") << "Hans Petersen" << false;
        QTest::newRow("name with a digit") << "Hans 2" << false;
        QTest::newRow("Danish letter and digits") << QString::fromUtf8("ø12345678") << false;
        QTest::newRow("no digit") << "+--" << false;
    }
    void NumberOrName()
    {
        QFETCH(QString, Given);
        QFETCH(bool, Number);
        QCOMPARE(LooksLikeNumber(Given), Number);
    }

    // The entries and counters, as the window's list holds them for the same
    // numbers typed and persons ticked.
    void Resolved_data()
    {
        QTest::addColumn<QStringList>("Given");
        QTest::addColumn<QStringList>("Groups");
        QTest::addColumn<TEntries>("Entries");
        QTest::addColumn<int>("Domestic");
        QTest::addColumn<int>("Foreign");

        // Only the outer blanks go; those inside the number stay in the entry. The +46 number
        // counts as foreign, hence one of each.
        QTest::newRow("numbers as given, trimmed")
            << QStringList{" 12 34 56 79 ", "+4612345679"} << QStringList{}
            << TEntries{"12 34 56 79", "+4612345679"} << 1 << 1;
        // With or without the plus, 45 before eight digits is the domestic country code, so all
        // three are the same number. The spelling given first is kept.
        QTest::newRow("a number twice is one message")
            << QStringList{"22222222", "45 22 22 22 22", "+4522222222"} << QStringList{} << TEntries{"22222222"} << 1
            << 0;
        // The entry takes the book's spelling, not the one given. Hans Petersen is also in Venner
        // as +45 12 34 56 78, but Familie comes first in the tree, so its form of the number
        // stands.
        QTest::newRow("name, any letter case")
            << QStringList{"hans PETERSEN"} << QStringList{} << TEntries{"12345678 > Hans Petersen"} << 1 << 0;
        // Folding only A to Z would miss this one, since the book has a capital Æ.
        QTest::newRow("Danish letters in any case")
            << QStringList{QString::fromUtf8("søren ærø")} << QStringList{} << TEntries{"22334455 > S\xF8ren \xC6r\xF8"}
            << 1 << 0;
        // The two blanks after ">" are the separator and the one between an empty first name and
        // the last name. Poul Andersen is not matched, because the whole name must agree.
        QTest::newRow("last name only") << QStringList{"andersen"} << QStringList{}
                                        << TEntries{"+4612345678 >  Andersen"} << 0 << 1;
        // Arbejde comes before Familie in the tree, so the 0045 spelling is kept and 87654321 is
        // dropped as its duplicate.
        QTest::newRow("same person in two groups: one message")
            << QStringList{"Poul Andersen"} << QStringList{} << TEntries{"0045 8765 4321 > Poul Andersen"} << 1 << 0;
        QTest::newRow("typed number gives way to the person")
            << QStringList{"12345678", "Hans Petersen"} << QStringList{} << TEntries{"12345678 > Hans Petersen"} << 1
            << 0;
        // Typed numbers lead even when given after a name. Hans Hansen in Arbejde then precedes
        // Lars Berg in Venner, though Lars was given first. The counts are 99999999 and 11223344
        // domestic, Lars foreign.
        QTest::newRow("numbers first, persons in tree order")
            << QStringList{"Lars Berg", "99999999", "Hans Hansen"} << QStringList{}
            << TEntries{"99999999", "11223344 > Hans Hansen", "+46 70 123 45 67 > Lars Berg"} << 2 << 1;
        // Kort Nummer's 12 345 has five digits and is left out without an error, because the group
        // has others to send to. The person without a first name sorts ahead of the rest.
        QTest::newRow("group: persons with valid numbers")
            << QStringList{} << QStringList{"familie"}
            << TEntries{"+4612345678 >  Andersen", "12345678 > Hans Petersen", "87654321 > Poul Andersen"} << 2 << 1;
        QTest::newRow("group and a member named: once")
            << QStringList{"Hans Petersen"} << QStringList{"Familie"}
            << TEntries{"+4612345678 >  Andersen", "12345678 > Hans Petersen", "87654321 > Poul Andersen"} << 2 << 1;
        // Tree order rules here too: Familie's persons come first although Venner was given first.
        // Hans Petersen's +45 form in Venner is a duplicate, which leaves 12345678, 87654321 and
        // 22334455 as domestic and the two +46 numbers as foreign.
        QTest::newRow("two groups sharing numbers")
            << QStringList{} << QStringList{"Venner", "Familie"}
            << TEntries{"+4612345678 >  Andersen", "12345678 > Hans Petersen", "87654321 > Poul Andersen",
                        "+46 70 123 45 67 > Lars Berg", "22334455 > S\xF8ren \xC6r\xF8"}
            << 3 << 2;
        QTest::newRow("group twice") << QStringList{} << QStringList{"Arbejde", "ARBEJDE"}
                                     << TEntries{"11223344 > Hans Hansen", "0045 8765 4321 > Poul Andersen"} << 2 << 0;
    }
    void Resolved()
    {
        TAddressBook Book;
        Fill(Book);
        QFETCH(QStringList, Given);
        QFETCH(QStringList, Groups);
        QFETCH(TEntries, Entries);
        QFETCH(int, Domestic);
        QFETCH(int, Foreign);
        const TNamedRecipients R = ResolveRecipients(Given, Groups, Book);
        // The joined errors are the failure message, so a row that is wrongly refused shows why.
        QVERIFY2(R.Ok, qPrintable(R.Errors.join('\n')));
        QCOMPARE(R.Recipients.Entries, Entries);
        QCOMPARE(R.Recipients.Domestic, Domestic);
        QCOMPARE(R.Recipients.Foreign, Foreign);
    }

    // The same numbers typed and persons ticked in the window give the very
    // same list: one rule, not two copies of it.
    void SameAsTheWindow()
    {
        TAddressBook Book;
        Fill(Book);
        // 22334455 is Søren's number too, but nobody names or ticks him, so it must stay a bare
        // number on both sides. +4687654321 differs from Poul's 87654321 by its country code and
        // is not a duplicate of it.
        const TNamedRecipients R = ResolveRecipients({"22334455", "+4687654321", "Hans Hansen"}, {"Familie"}, Book);
        QVERIFY(R.Ok);
        TTreeNode* Familie = Book.FindGroup("Familie");
        // Group and persons are ticked one by one, so the comparison does not depend on a tick on
        // the group spreading to its children.
        Book.SetNodeCheck(Familie, StateTicked);
        for (int I = 0; I < Familie->ChildCount(); ++I)
            Book.SetNodeCheck(Familie->Child(I), StateTicked);
        TTreeNode* Arbejde = Book.FindGroup("Arbejde");
        // Poul Andersen, the other person in Arbejde, must stay unticked, as he is not among the
        // names given above.
        for (int I = 0; I < Arbejde->ChildCount(); ++I)
            if (Arbejde->Child(I)->Caption().startsWith("Hans Hansen"))
                Book.SetNodeCheck(Arbejde->Child(I), StateTicked);
        const TRecipients Window = BuildRecipients("22334455, +4687654321", Book);
        // Comes before the loop, which indexes both lists by the window's length; a mismatch ends
        // the test here.
        QCOMPARE(R.Recipients.Entries.size(), Window.Entries.size());
        for (int I = 0; I < Window.Entries.size(); ++I)
            QCOMPARE(R.Recipients.Entries[I], TrimAnsi(Window.Entries[I]));
        QCOMPARE(R.Recipients.Domestic, Window.Domestic);
        QCOMPARE(R.Recipients.Foreign, Window.Foreign);
    }

    // Every fault is told, each naming what is wrong and the candidates.
    void Refused_data()
    {
        QTest::addColumn<QStringList>("Given");
        QTest::addColumn<QStringList>("Groups");
        // Names holds pieces that the joined error text must contain, NotNamed pieces that it must
        // not.
        QTest::addColumn<QStringList>("Names");
        QTest::addColumn<QStringList>("NotNamed");

        // Five digits where six are the minimum. Kort Nummer has this very number in the book,
        // which does not make it acceptable.
        QTest::newRow("invalid number") << QStringList{"12 345"} << QStringList{}
                                        << QStringList{"\"12 345\"", "mindst 6 cifre"} << QStringList{};
        // Both persons called Hans are offered as name, number and group; Poul must not turn up
        // among them.
        QTest::newRow("unknown name, near ones offered")
            << QStringList{"Hans"} << QStringList{}
            << QStringList{"\"Hans\" findes ikke", "Hans Petersen - 12345678 (Familie)",
                           "Hans Hansen - 11223344 (Arbejde)"}
            << QStringList{"Poul"};
        // With no candidates the "Mente du" question must be left out altogether.
        QTest::newRow("unknown name, nothing near") << QStringList{"Ib Ibsen"} << QStringList{}
                                                    << QStringList{"\"Ib Ibsen\" findes ikke"}
                                                    << QStringList{"Mente du"};
        // There is only one Lars in the book, and still he is merely suggested and not picked.
        QTest::newRow("first name alone is no name") << QStringList{"Lars"} << QStringList{}
                                                     << QStringList{"\"Lars\" findes ikke", "Lars Berg"}
                                                     << QStringList{};
        // Both entries of this name, 12 345 and 123, are too short, so the fault is a missing
        // number and not a choice between two persons.
        QTest::newRow("person without a valid number") << QStringList{"Kort Nummer"} << QStringList{}
                                                       << QStringList{"Kort Nummer har intet nummer"}
                                                       << QStringList{};
        QTest::newRow("unknown group lists the groups")
            << QStringList{} << QStringList{"Fodbold"}
            << QStringList{"\"Fodbold\" findes ikke", "\"Arbejde\", \"Familie\", \"Tomme\", \"Venner\""}
            << QStringList{};
        // A group's invalid numbers are skipped in silence only while some valid one remains;
        // Tomme has just 123, so nothing would be left.
        QTest::newRow("group without valid numbers") << QStringList{} << QStringList{"Tomme"}
                                                     << QStringList{"\"Tomme\" har ingen"} << QStringList{};
        // A fault does not end the work: the bad number, the unknown name and the unknown group
        // are all reported in one go.
        QTest::newRow("every fault told") << QStringList{"123", "Ib"} << QStringList{"Fodbold"}
                                          << QStringList{"\"123\"", "\"Ib\"", "\"Fodbold\""} << QStringList{};
    }
    void Refused()
    {
        TAddressBook Book;
        Fill(Book);
        QFETCH(QStringList, Given);
        QFETCH(QStringList, Groups);
        QFETCH(QStringList, Names);
        QFETCH(QStringList, NotNamed);
        const TNamedRecipients R = ResolveRecipients(Given, Groups, Book);
        QVERIFY(!R.Ok);
        QVERIFY(R.Recipients.Entries.isEmpty()); // nothing to send on any fault
        const QString All = R.Errors.join('\n');
        for (const QString& N : Names)
            QVERIFY2(All.contains(N), qPrintable(All + "\n lacks " + N));
        for (const QString& N : NotNamed)
            QVERIFY2(!All.contains(N), qPrintable(All + "\n holds " + N));
    }

    // Two persons of one name with different numbers: neither is guessed.
    void Ambiguous()
    {
        // Rows one and three are the same number in two spellings, so they alone would make one
        // message, as with Poul Andersen above. It is 87654321, under the same name in lower case,
        // that makes the name ambiguous.
        TAddressBook Book;
        QVERIFY(Book.LoadFileText("Nummer;Fornavn;Efternavn;Gruppe\r\n"
                                  "12345678;Hans;Petersen;Familie\r\n"
                                  "87654321;hans;petersen;Arbejde\r\n"
                                  "+45 12 34 56 78;Hans;Petersen;Venner\r\n"));
        const TNamedRecipients R = ResolveRecipients({"Hans Petersen"}, {}, Book);
        QVERIFY(!R.Ok);
        // One name gives one error, and that single text lists all three candidates, the repeated
        // number included.
        QCOMPARE(R.Errors.size(), 1);
        QVERIFY2(R.Errors[0].contains("flere personer"), qPrintable(R.Errors[0]));
        for (const char* Candidate : {"Hans Petersen - 12345678 (Familie)", "hans petersen - 87654321 (Arbejde)",
                                      "Hans Petersen - +45 12 34 56 78 (Venner)"})
            QVERIFY2(R.Errors[0].contains(QLatin1String(Candidate)), Candidate);
    }

    void NoBookNeededForNumbers()
    {
        TAddressBook Empty;
        const TNamedRecipients R = ResolveRecipients({"12345678", "+4612345678"}, {}, Empty);
        QVERIFY(R.Ok);
        // The extra parentheses keep the comma inside the braces from being read as a separator
        // between macro arguments.
        QCOMPARE(R.Recipients.Entries, (TEntries{"12345678", "+4612345678"}));
        // A group does need the book. With none loaded the error says that there are no groups, as
        // there are no names to list.
        const TNamedRecipients G = ResolveRecipients({}, {"Familie"}, Empty);
        QVERIFY(!G.Ok);
        QVERIFY2(G.Errors.join("").contains("ingen grupper"), qPrintable(G.Errors.join("")));
    }
};

QTEST_GUILESS_MAIN(TRecipientNamesTest)
#include "tst_RecipientNames.moc"
