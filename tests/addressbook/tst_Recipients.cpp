/*
 * Checks how BuildRecipients joins a typed text and the ticked persons of an address book into one
 * list, with totals of domestic and foreign numbers. Typed entries come first, then persons in
 * tree order, and a number is listed and counted once however it is written. A test loads a small
 * book, sets the ticks, builds the list and compares entries and totals; the ticks must be set
 * before the call, which reads the book as it stands.
 */
#include "addressbook/AddressBook.h"
#include "addressbook/Recipients.h"
#include <QtTest>

using TEntries = QList<QByteArray>;

namespace {

// Familie: Hans (domestic), Anne (no first name, foreign), Kort (too short).
// Venner: Poul (domestic).
void Fill(TAddressBook& Book)
{
    // The rows are not in tree order: within Familie, Andersen sorts before Hans, so Hans is child
    // 1 although his row comes first.
    Book.LoadFileText("Nummer;Fornavn;Efternavn;Gruppe\r\n"
                      "12345678;Hans;Petersen;Familie\r\n"
                      "+4612345678;;Andersen;Familie\r\n"
                      "12 345;Kort;Nummer;Familie\r\n"
                      "87654321;Poul;;Venner\r\n");
}

// The same persons reached more than once. In tree order: Arbejde (Poul in
// the 0045 form), Familie (Hans, Poul), Venner (Hans in the +45 form, Lars
// abroad, Mette).
void FillWithTwins(TAddressBook& Book)
{
    // The Arbejde row stands last in the text but first in the tree, so a test can tell tree order
    // from file order.
    Book.LoadFileText("Nummer;Fornavn;Efternavn;Gruppe\r\n"
                      "12345678;Hans;Petersen;Familie\r\n"
                      "87654321;Poul;Andersen;Familie\r\n"
                      "+45 12 34 56 78;Hans;Petersen;Venner\r\n"
                      "+46 70 123 45 67;Lars;Berg;Venner\r\n"
                      "22334455;Mette;Jensen;Venner\r\n"
                      "0045 8765 4321;Poul;Andersen;Arbejde\r\n");
}

// Ticks what Paths name: a group by its caption, a person as
// "group/caption".
void Tick(TAddressBook& Book, const QStringList& Paths)
{
    for (const QString& Path : Paths) {
        // Only the first two parts are used, so a caption holding a slash cannot be named here.
        const QStringList Parts = Path.split('/');
        TTreeNode* Node = Book.FindGroup(Parts[0].toLatin1());
        // A failed check leaves only this helper: the test is marked as failed, but its caller
        // runs on.
        QVERIFY2(Node, qPrintable(Path));
        if (Parts.size() > 1) {
            TTreeNode* Group = Node;
            // Cleared so that a caption not found fails the check below instead of ticking the
            // whole group.
            Node = nullptr;
            for (int I = 0; I < Group->ChildCount(); ++I)
                if (Group->Child(I)->Caption() == Parts[1].toLatin1())
                    Node = Group->Child(I);
            QVERIFY2(Node, qPrintable(Path));
        }
        // Sets the state rather than flipping it, so a path given twice stays ticked. Ticking a
        // group ticks its persons too.
        Book.SetNodeCheck(Node, StateTicked);
    }
}

} // namespace

// The slots go from typed text alone, through ticked persons, to the two meeting on one number.
class TRecipientsTest : public QObject {
    Q_OBJECT

private slots:
    void ExtraNumbers_data();
    void ExtraNumbers();
    void TickedPersonsInTreeOrder();
    void EachNumberOnce_data();
    void EachNumberOnce();
};

void TRecipientsTest::ExtraNumbers_data()
{
    QTest::addColumn<QByteArray>("Text");
    QTest::addColumn<TEntries>("Entries");
    QTest::addColumn<int>("Domestic");
    QTest::addColumn<int>("Foreign");
    QTest::newRow("empty") << QByteArray() << TEntries {} << 0 << 0;
    // The text splits into blank items, which hold no digits and so are neither listed nor
    // counted.
    QTest::newRow("blank comma blank semicolon") << QByteArray(" , ;") << TEntries {} << 0 << 0;
    QTest::newRow("listed as typed") << QByteArray("12 34 56 78") << TEntries { "12 34 56 78" } << 1 << 0;
    QTest::newRow("plus 45 is domestic") << QByteArray("+4512345678") << TEntries { "+4512345678" } << 1 << 0;
    QTest::newRow("plus 46 is foreign") << QByteArray("+4612345678") << TEntries { "+4612345678" } << 0 << 1;
    // One number typed more than once is listed once, in its first form.
    QTest::newRow("one number in four forms")
        << QByteArray("12 34 56 78, 4512345678;+45 12345678\r\n0045 1234 5678") << TEntries { "12 34 56 78" } << 1
        << 0;
    QTest::newRow("foreign number typed twice")
        << QByteArray("+46 70 123 45 67,+46701234567") << TEntries { "+46 70 123 45 67" } << 0 << 1;
    // The third item repeats the first and the fifth the second. What is left keeps the order of
    // first appearance, and the total is 3, not 5.
    QTest::newRow("twins among others keep the order")
        << QByteArray("87654321,12345678,+4587654321,22334455,12345678")
        << TEntries { "87654321", "12345678", "22334455" } << 3 << 0;
    // Numbers too long to be packed are compared as text.
    QTest::newRow("long numbers")
        << QByteArray("+1234567890123456789,+1 234 567 890 123 456 789;+1234567890123456788,12345678901234567")
        << TEntries { "+1234567890123456789", "+1234567890123456788", "12345678901234567" } << 0 << 3;
    // Other countries' forms are not taken for each other.
    QTest::newRow("plus 46 and 0046 are two")
        << QByteArray("+46701234567,0046701234567") << TEntries { "+46701234567", "0046701234567" } << 0 << 2;
    // The text is trimmed as a whole, not item by item, so the blank after the comma stays in the
    // second entry.
    QTest::newRow("outer blanks trimmed, inner kept")
        << QByteArray("  12345678, 4612345678 \r\n") << TEntries { "12345678", " 4612345678" } << 1 << 1;
    QTest::newRow("short ones left out") << QByteArray("12345;123456;1") << TEntries { "123456" } << 0 << 1;
    // The quoted comma does not split, and the entry keeps its quotes; the number is cleaned only
    // for counting and comparing.
    QTest::newRow("quoted") << QByteArray("\"1234,5678\"") << TEntries { "\"1234,5678\"" } << 1 << 0;
    QTest::newRow("one per line") << QByteArray("12345678\r\n87654321\r\n") << TEntries { "12345678", "87654321" } << 2
                                  << 0;
}

void TRecipientsTest::ExtraNumbers()
{
    QFETCH(QByteArray, Text);
    QFETCH(TEntries, Entries);
    QFETCH(int, Domestic);
    QFETCH(int, Foreign);
    TAddressBook Book;
    Fill(Book); // nothing ticked
    // Persons who are not ticked have no effect: a typed 12345678 stays bare although the book has
    // a person with that number.
    const TRecipients R = BuildRecipients(Text, Book);
    QCOMPARE(R.Entries, Entries);
    QCOMPARE(R.Domestic, Domestic);
    QCOMPARE(R.Foreign, Foreign);
}

void TRecipientsTest::TickedPersonsInTreeOrder()
{
    TAddressBook Book;
    Fill(Book);
    TTreeNode* Familie = Book.FindGroup("Familie");
    TTreeNode* Venner = Book.FindGroup("Venner");

    // A ticked person with too short a number is neither listed nor counted.
    Book.ToggleNodeCheck(Venner);
    // Ticked after Venner, yet Familie is listed first: the order comes from the tree, not from
    // the ticking.
    Book.ToggleNodeCheck(Familie);
    TRecipients R = BuildRecipients("", Book);
    // The blank between first and last name is written even when one is missing, hence the two
    // blanks before Andersen and the one after Poul.
    QCOMPARE(R.Entries, (TEntries { "+4612345678 >  Andersen", "12345678 > Hans Petersen", "87654321 > Poul " }));
    QCOMPARE(R.Domestic, 2);
    QCOMPARE(R.Foreign, 1);

    // Unticking a person leaves its group ticked and the others listed.
    Book.ToggleNodeCheck(Familie->Child(1));
    R = BuildRecipients("", Book);
    QCOMPARE(R.Entries, (TEntries { "+4612345678 >  Andersen", "87654321 > Poul " }));

    // A ticked group without ticked persons lists nothing.
    Book.SetNodeCheck(Venner, StateUnticked);
    // Unticking and ticking again gives a known start with all persons ticked, so that the toggles
    // below untick each of them and leave the group ticked.
    Book.SetNodeCheck(Venner, StateTicked);
    for (int I = 0; I < Venner->ChildCount(); ++I) Book.ToggleNodeCheck(Venner->Child(I));
    R = BuildRecipients("", Book);
    QCOMPARE(R.Entries, TEntries { "+4612345678 >  Andersen" });

    Book.UncheckAll();
    R = BuildRecipients("12345678", Book);
    QCOMPARE(R.Entries, TEntries { "12345678" });
    QCOMPARE(R.Domestic, 1);
}

void TRecipientsTest::EachNumberOnce_data()
{
    QTest::addColumn<QStringList>("Ticked");
    QTest::addColumn<QByteArray>("Extra");
    QTest::addColumn<TEntries>("Entries");
    QTest::addColumn<int>("Domestic");
    QTest::addColumn<int>("Foreign");
    // A person's caption ends in the number as the book writes it, so the path must use that form.
    const QString Hans = "Familie/Hans Petersen - 12345678";
    // The typed 12345678 gives way to the person, who is listed after the typed numbers. 87654321
    // stays bare because its person is not ticked.
    QTest::newRow("typed and ticked: the person's entry wins")
        << QStringList { Hans } << QByteArray("87654321;12345678")
        << TEntries { "87654321", "12345678 > Hans Petersen" } << 2 << 0;
    QTest::newRow("typed in another form and ticked")
        << QStringList { Hans } << QByteArray("+45 12 34 56 78, 0045 1234 5678")
        << TEntries { "12345678 > Hans Petersen" } << 1 << 0;
    // Five persons are ticked, but Hans is in both groups: his +45 form in Venner is left out,
    // which leaves four entries.
    QTest::newRow("one person in two ticked groups")
        << QStringList { "Familie", "Venner" } << QByteArray()
        << TEntries { "12345678 > Hans Petersen", "87654321 > Poul Andersen", "+46 70 123 45 67 > Lars Berg",
                      "22334455 > Mette Jensen" }
        << 3 << 1;
    // The order of the paths does not matter: Arbejde comes first in the tree, so Poul's 0045 form
    // is the one kept.
    QTest::newRow("the first in tree order stays")
        << QStringList { "Familie", "Arbejde" } << QByteArray()
        << TEntries { "0045 8765 4321 > Poul Andersen", "12345678 > Hans Petersen" } << 2 << 0;
    // Six ticked persons and three typed numbers come down to five. Two typed ones give way to
    // Mette and Lars; 99887766 belongs to nobody and keeps the blank typed before it.
    QTest::newRow("typed and in every group")
        << QStringList { "Arbejde", "Familie", "Venner" } << QByteArray("22 33 44 55, +46701234567, 99887766")
        << TEntries { " 99887766", "0045 8765 4321 > Poul Andersen", "12345678 > Hans Petersen",
                      "+46 70 123 45 67 > Lars Berg", "22334455 > Mette Jensen" }
        << 4 << 1;
}

void TRecipientsTest::EachNumberOnce()
{
    QFETCH(QStringList, Ticked);
    QFETCH(QByteArray, Extra);
    TAddressBook Book;
    FillWithTwins(Book);
    Tick(Book, Ticked);
    const TRecipients R = BuildRecipients(Extra, Book);
    // QTEST compares with the current row's column of that name, so the expected values need no
    // QFETCH.
    QTEST(R.Entries, "Entries");
    QTEST(R.Domestic, "Domestic");
    QTEST(R.Foreign, "Foreign");
}

QTEST_GUILESS_MAIN(TRecipientsTest)
#include "tst_Recipients.moc"
