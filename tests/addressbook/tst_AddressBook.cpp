/*
 * Checks the address book as a tree of groups and persons, and the semicolon-separated text it is
 * loaded from and saved to. Most tests fill a TAddressBook through AddPerson or LoadFileText,
 * change it, and compare Shape's text picture of the tree or the bytes of FileText with what is
 * expected. Many save, load the result into a second book and compare again, since a file must not
 * change by being read and written. Tests that depend on sorting set the locale first. The last
 * two work on real files through TPersonFile. Texts are code page 1252 bytes, so Danish letters
 * appear as hex escapes.
 */
#include "support/LocaleScope.h"
#include "addressbook/AddressBook.h"
#include "addressbook/NumberRules.h"
#include "platform/Errors.h"
#include "support/TestDir.h"
#include <QDir>
#include <QLocale>
#include <QRandomGenerator>
#include <QtTest>
#include <algorithm>

using TLines = QList<QByteArray>;

namespace {

const QByteArray Header = "Nummer;Fornavn;Efternavn;Gruppe\r\n";

// The tree as text, one line per node in tree order: groups as their
// caption, persons indented with their three fields. Checks on the way that
// every node knows its place and its parent, which the views rely on.
TLines Shape(const TAddressBook& Book)
{
    TLines Lines;
    int Persons = 0;
    for (int G = 0; G < Book.GroupCount(); ++G) {
        const TTreeNode* Group = Book.Group(G);
        // QVERIFY and QCOMPARE leave by a bare return, which a function with a result cannot use,
        // so a misplaced node ends the whole run through qFatal.
        if (Group->Index() != G || Group->Level() != 0 || Group->Parent())
            qFatal("group %d out of place", G);
        Lines.append(Group->Caption());
        for (int I = 0; I < Group->ChildCount(); ++I) {
            const auto* P = static_cast<const TPersonTreeNode*>(Group->Child(I));
            if (P->Index() != I || P->Level() != 1 || P->Parent() != Group)
                qFatal("person %d of group %d out of place", I, G);
            Lines.append("  " + P->Number() + "|" + P->FirstName() + "|" + P->LastName());
            ++Persons;
        }
    }
    // PersonCount is compared with the nodes really met, so a count that an addition or a deletion
    // failed to follow shows up in any test that calls Shape.
    if (Persons != Book.PersonCount())
        qFatal("person count %d, tree holds %d", Book.PersonCount(), Persons);
    return Lines;
}

TLines PersonCaptions(const TTreeNode* Group)
{
    TLines Lines;
    for (int I = 0; I < Group->ChildCount(); ++I)
        Lines.append(Group->Child(I)->Caption());
    return Lines;
}

TLines GroupCaptions(const TAddressBook& Book)
{
    TLines Lines;
    for (int G = 0; G < Book.GroupCount(); ++G)
        Lines.append(Book.Group(G)->Caption());
    return Lines;
}

// Equal neighbours pass, so this says nothing about the order among persons of one caption;
// EqualCaptionsOrderedByTheirFields covers that. Call it under the same locale the tree was sorted
// in.
bool InCompareOrder(const TLines& Texts)
{
    for (qsizetype I = 1; I < Texts.size(); ++I)
        if (AnsiCompareStr(Texts[I - 1], Texts[I]) > 0)
            return false;
    return true;
}

// Both positions must exist. They are places in the current tree order, so a test that changes a
// caption keeps the returned pointer instead of asking again.
TPersonTreeNode* Person(const TAddressBook& Book, int Group, int Index)
{
    return static_cast<TPersonTreeNode*>(Book.Group(Group)->Child(Index));
}


} // namespace

// Qt Test runs the private slots in the order declared here. A slot ending in _data is no test of
// its own: it fills the rows for the slot of the same name, which then runs once for each row.
class TAddressBookTest : public QObject {
    Q_OBJECT

private slots:
    void Captions_data();
    void Captions();
    void StoredValuesReadBackAsStored_data();
    void StoredValuesReadBackAsStored();
    void NothingToStoreAddsNothing();
    void GroupIdentity_data();
    void GroupIdentity();
    void FindGroupTakesTheFirstOfTwoInTreeOrder();
    void NewGroupStaysLastUntilSortAll();
    void PersonsKeepCaptionOrder_data();
    void PersonsKeepCaptionOrder();
    void EqualCaptionsOrderedByTheirFields();
    void RenamingAGroupSortsTheTopLevel();
    void UpdateDefersSortsToTheSameOrder();
    void CaptionChangeOfAPersonInTheTree();
    void Load_data();
    void Load();
    void TwoGroupsOfOneNameLoadAsOne();
    void EmptyGroupNameRoundTrip();
    void EmptyGroupWritesNothing();
    void DeleteNodes();
    void BadInputLoadsWhatIsValid_data();
    void BadInputLoadsWhatIsValid();
    void GroupNames_data();
    void GroupNames();
    void CheckStates();
    void UnreadFileIsKeptBesideItself_data();
    void UnreadFileIsKeptBesideItself();
    void PersonFileThatCannotBeRead();
};

void TAddressBookTest::Captions_data()
{
    QTest::addColumn<QByteArray>("First");
    QTest::addColumn<QByteArray>("Last");
    QTest::addColumn<QByteArray>("Number");
    QTest::addColumn<QByteArray>("Caption");
    // A caption leaves out the blank between the names when one is missing, but the recipient
    // entry keeps it. Without a first name the entry is "12345678 > " + "" + " " + "Petersen",
    // hence two blanks, and without a last name it ends in one.
    QTest::addColumn<QByteArray>("Entry");
    QTest::newRow("full") << QByteArray("Hans") << QByteArray("Petersen") << QByteArray("12345678")
                          << QByteArray("Hans Petersen - 12345678") << QByteArray("12345678 > Hans Petersen");
    QTest::newRow("no first name") << QByteArray("") << QByteArray("Petersen") << QByteArray("12345678")
                                   << QByteArray("Petersen - 12345678") << QByteArray("12345678 >  Petersen");
    QTest::newRow("no last name") << QByteArray("Hans") << QByteArray("") << QByteArray("12345678")
                                  << QByteArray("Hans - 12345678") << QByteArray("12345678 > Hans ");
    QTest::newRow("no names") << QByteArray("") << QByteArray("") << QByteArray("12345678") << QByteArray(" - 12345678")
                              << QByteArray("12345678 >  ");
    QTest::newRow("no number") << QByteArray("Hans") << QByteArray("Petersen") << QByteArray("")
                               << QByteArray("Hans Petersen - ") << QByteArray(" > Hans Petersen");
    // The number is shown exactly as typed: neither the prefix nor the blanks are taken out for
    // the caption or the entry.
    QTest::newRow("number as typed") << QByteArray("Ole") << QByteArray("Bo") << QByteArray("+45 12 34")
                                     << QByteArray("Ole Bo - +45 12 34") << QByteArray("+45 12 34 > Ole Bo");
}

void TAddressBookTest::Captions()
{
    QFETCH(QByteArray, First);
    QFETCH(QByteArray, Last);
    QFETCH(QByteArray, Number);
    QFETCH(QByteArray, Caption);
    QFETCH(QByteArray, Entry);
    TAddressBook Book;
    TPersonTreeNode* P = Book.AddPerson("Familie", First, Last, Number);
    // AddPerson gives null when there is nothing to store, so this must stand before P is used.
    QVERIFY(P);
    QCOMPARE(P->Caption(), Caption);
    QCOMPARE(P->RecipientEntry(), Entry);

    // A node built by hand gets the same from UpdatePersonCaption.
    TPersonTreeNode Loose;
    UpdatePersonCaption(Loose, First, Last, Number);
    QCOMPARE(Loose.Caption(), Caption);
    QCOMPARE(Loose.RecipientEntry(), Entry);
    QCOMPARE(Loose.NumberKind(), P->NumberKind());
}

void TAddressBookTest::StoredValuesReadBackAsStored_data()
{
    QTest::addColumn<QByteArray>("Value");
    QTest::addColumn<QByteArray>("Stored");
    QTest::newRow("semicolon") << QByteArray("Pe;ter") << QByteArray("Pe,ter");
    // CR and LF are replaced one by one, so a Windows line break leaves two blanks.
    QTest::newRow("line break inside") << QByteArray("Pe\r\nter") << QByteArray("Pe  ter");
    QTest::newRow("lone CR, LF, tab") << QByteArray("a\rb\nc\td") << QByteArray("a b c d");
    // The length is given because the NUL would otherwise end the text after "a".
    QTest::newRow("NUL inside") << QByteArray("a\0b", 3) << QByteArray("a b");
    // The semicolons become commas and the control characters at the ends are gone: ",x," is left.
    QTest::newRow("controls around") << QByteArray("\x01;x;\x1F") << QByteArray(",x,");
    QTest::newRow("blanks around") << QByteArray("  x y \t") << QByteArray("x y");
    // Bytes from 0x80 up are letters and signs of the code page, not controls. The no-break space
    // (A0) is not turned into a plain blank either.
    QTest::newRow("high bytes kept") << QByteArray("\xC6\xF8\xA0\x80") << QByteArray("\xC6\xF8\xA0\x80");
}

void TAddressBookTest::StoredValuesReadBackAsStored()
{
    QFETCH(QByteArray, Value);
    QFETCH(QByteArray, Stored);
    // The same value in each of the four places: a split value would shift
    // the fields after it.
    TAddressBook Book;
    Book.AddPerson(Value, Value, Value, Value);
    const TLines Expected = { Stored, "  " + Stored + "|" + Stored + "|" + Stored };
    QCOMPARE(Shape(Book), Expected);

    TAddressBook Loaded;
    Loaded.LoadFileText(Book.FileText());
    QCOMPARE(Shape(Loaded), Expected);
    // Comparing the bytes as well shows that cleaning happens once: text that is already clean
    // passes through unchanged.
    QCOMPARE(Loaded.FileText(), Book.FileText());
}

void TAddressBookTest::NothingToStoreAddsNothing()
{
    TAddressBook Book;
    // A group name alone makes no person. The second call shows that the fields are judged after
    // cleaning, so blanks, line ends and a NUL count as empty too.
    QVERIFY(!Book.AddPerson("Familie", "", "", ""));
    QVERIFY(!Book.AddPerson("Familie", " \t", "\r\n", QByteArray("\0", 1)));
    QVERIFY(Book.IsEmpty());
    // A load follows the same rule: both lines have their four fields, but nothing in the first
    // three.
    Book.LoadFileText(Header + ";;;Familie\r\n \t; ; ;Venner\r\n");
    QVERIFY(Book.IsEmpty());
    QCOMPARE(Book.FileText(), Header);
}

void TAddressBookTest::GroupIdentity_data()
{
    QTest::addColumn<QByteArray>("First");
    QTest::addColumn<QByteArray>("Second");
    QTest::addColumn<bool>("Same");
    // Two names mean the same group when they differ in letter case or in blanks around them, and
    // in nothing else. The rows marked false guard against a comparison that is more generous than
    // that.
    QTest::newRow("case") << QByteArray("Familie") << QByteArray("familie") << true;
    QTest::newRow("upper") << QByteArray("familie") << QByteArray("FAMILIE") << true;
    QTest::newRow("ae ligature") << QByteArray("\xE6") << QByteArray("\xC6") << true;
    // The literals are split because a hex escape takes in every hex digit that follows: written
    // in one piece, the "e" of "en" would become part of the escape.
    QTest::newRow("Danish letters") << QByteArray("Venner p\xE5 \xF8"
                                                  "en")
                                    << QByteArray("VENNER P\xC5 \xD8"
                                                  "EN")
                                    << true;
    QTest::newRow("blanks trimmed") << QByteArray("Familie") << QByteArray("  Familie\t") << true;
    // Danish sorting treats "aa" much like the letter \xE5, so a lookup built on the sort order
    // instead of on letter case would join these two.
    QTest::newRow("aa is not \xE5") << QByteArray("aa") << QByteArray("\xE5") << false;
    // Full Unicode upper-casing turns the sharp s into "SS", which would make these names equal.
    QTest::newRow("sharp s is not SS") << QByteArray("stra\xDF"
                                                     "e")
                                       << QByteArray("STRASSE") << false;
    QTest::newRow("accent matters") << QByteArray("e") << QByteArray("\xE9") << false;
    QTest::newRow("inner blank matters") << QByteArray("Fa milie") << QByteArray("Familie") << false;
}

void TAddressBookTest::GroupIdentity()
{
    QFETCH(QByteArray, First);
    QFETCH(QByteArray, Second);
    QFETCH(bool, Same);
    TAddressBook Book;
    TPersonTreeNode* A = Book.AddPerson(First, "Hans", "", "1");
    TPersonTreeNode* B = Book.AddPerson(Second, "Poul", "", "2");
    // The parents are compared as pointers: the second person must land in the very node the first
    // one made, not in a new one of the same name.
    QCOMPARE(A->Parent() == B->Parent(), Same);
    QCOMPARE(Book.GroupCount(), Same ? 1 : 2);
    // The group keeps the name it was first given.
    QCOMPARE(Book.Group(0)->Caption(), TrimAnsi(First));
    // FindGroup is given the trimmed name here, since the stored captions are trimmed as well.
    QCOMPARE(Book.FindGroup(TrimAnsi(Second)) == A->Parent(), Same);
}

void TAddressBookTest::FindGroupTakesTheFirstOfTwoInTreeOrder()
{
    TAddressBook Book;
    TTreeNode* Familie = Book.AddPerson("Familie", "Hans", "", "1")->Parent();
    TTreeNode* Arbejde = Book.AddPerson("Arbejde", "Poul", "", "2")->Parent();
    // New groups are appended in the order they come, so the sort is needed to bring Arbejde to
    // the front. The node pointers taken above stay valid through it.
    Book.SortAll();
    QCOMPARE(GroupCaptions(Book), (TLines { "Arbejde", "Familie" }));
    QCOMPARE(Book.FindGroup("FAMILIE"), Familie);

    // Renamed to the other's name, in another case: both stay, and the one
    // that comes first in the tree is the group of that name.
    Book.SetGroupCaption(Arbejde, "familie");
    QCOMPARE(Book.GroupCount(), 2);
    // Which of "Familie" and "familie" sorts first depends on the comparison rules, so the test
    // takes whatever stands at place 0 instead of naming one.
    TTreeNode* First = Book.Group(0);
    QCOMPARE(Book.FindGroup("Familie"), First);
    QCOMPARE(Book.FindGroup("familie"), First);
    // AddPerson must choose between two groups of one name exactly as FindGroup does, or a new
    // person would turn up in another group than the one a search shows.
    TPersonTreeNode* New = Book.AddPerson("FAMILIE", "Ole", "", "3");
    QCOMPARE(New->Parent(), First);

    // Deleting the first leaves the other to be found.
    Book.DeleteNode(First);
    QCOMPARE(Book.FindGroup("familie"), Book.Group(0));
    // The rename must also have taken the old name out of the lookup, otherwise a deleted or
    // renamed node could still be found under it.
    QCOMPARE(Book.FindGroup("Arbejde"), nullptr);
}

void TAddressBookTest::NewGroupStaysLastUntilSortAll()
{
    TAddressBook Book;
    Book.LoadFileText(Header + "1;A;;Zebra\r\n2;B;;Bil\r\n");
    // A load sorts the groups, unlike AddPerson below: the file had Zebra first.
    QCOMPARE(GroupCaptions(Book), (TLines { "Bil", "Zebra" }));
    Book.AddPerson("Abe", "C", "", "3");
    Book.AddPerson("Cirkus", "D", "", "4");
    QCOMPARE(GroupCaptions(Book), (TLines { "Bil", "Zebra", "Abe", "Cirkus" }));
    // A person for an existing group does not move the groups.
    Book.AddPerson("bil", "E", "", "5");
    QCOMPARE(GroupCaptions(Book), (TLines { "Bil", "Zebra", "Abe", "Cirkus" }));
    // Saved in tree order: the new groups last.
    QCOMPARE(Book.FileText(), Header + "2;B;;Bil\r\n5;E;;Bil\r\n1;A;;Zebra\r\n3;C;;Abe\r\n4;D;;Cirkus\r\n");
    // Groups move with their persons: Bil keeps B before E, and just the blocks change places in
    // the saved text.
    Book.SortAll();
    QCOMPARE(GroupCaptions(Book), (TLines { "Abe", "Bil", "Cirkus", "Zebra" }));
    QCOMPARE(Book.FileText(), Header + "3;C;;Abe\r\n2;B;;Bil\r\n5;E;;Bil\r\n4;D;;Cirkus\r\n1;A;;Zebra\r\n");
}

void TAddressBookTest::PersonsKeepCaptionOrder_data()
{
    QTest::addColumn<QString>("Locale");
    // Collation differs between these: Danish puts "Aase" and the \xC5 words after Z, English
    // among the A words. The expected order is therefore not written out but checked with
    // AnsiCompareStr under the same locale.
    QTest::newRow("C") << "C";
    QTest::newRow("Danish") << "da_DK";
    QTest::newRow("English") << "en_US";
}

void TAddressBookTest::PersonsKeepCaptionOrder()
{
    QFETCH(QString, Locale);
    TLocaleScope Scope(Locale);
    // Awkward names on purpose: upper and lower case of one word, accents, digits, punctuation, an
    // empty and a blank name that are equal after trimming, and "Ole" twice.
    const TLines Names = { "\xC6"
                           "ble",
        "aa",
        "\xC5"
        "se",
        "zebra", "Zebra", "", " ", "Ole", "ole",
        "\xD8"
        "ster",
        "Aase",
        "\xE6"
        "ble",
        "Abe", "abe", "10", "9", "-", "'s",
        "\xC9"
        "mile",
        "Emil", "Ole" };
    TAddressBook Book;
    // The fixed seed gives the same shuffle in each run, so a failure can be repeated.
    QRandomGenerator Random(7);
    TLines Shuffled = Names;
    std::shuffle(Shuffled.begin(), Shuffled.end(), Random);
    // One at a time, each placed at once; then a bulk load of the same.
    for (const QByteArray& Name : Shuffled)
        Book.AddPerson("G", Name, "X", "1");
    TLines Order = PersonCaptions(Book.Group(0));
    QVERIFY2(InCompareOrder(Order), qPrintable(Order.join('|')));
    // InCompareOrder would also accept a tree that had lost someone, so the number is checked
    // separately.
    QCOMPARE(Order.size(), Names.size());

    TAddressBook Loaded;
    QByteArray File = Header;
    for (const QByteArray& Name : Shuffled)
        File += "1;" + Name + ";X;G\r\n";
    Loaded.LoadFileText(File);
    QCOMPARE(PersonCaptions(Loaded.Group(0)), Order);
    // Captions alone cannot show whether two persons of one caption have changed places, so the
    // fields are compared too.
    QCOMPARE(Shape(Loaded), Shape(Book));
}

// A new person goes in first and its group is sorted: among persons of one
// caption the newest comes first, in a load as in single additions.
void TAddressBookTest::EqualCaptionsOrderedByTheirFields()
{
    // "Hans" + "" and "" + "Hans" share a caption; their fields decide, so a
    // save and a load never swap them and the file does not change by itself.
    const TLines Expected = { "G", "  1||Hans", "  1|Hans|", "  1|Hans|" };
    TAddressBook Book;
    Book.AddPerson("G", "Hans", "", "1");
    Book.AddPerson("G", "", "Hans", "1");
    Book.AddPerson("G", "Hans", "", "1");
    QCOMPARE(Shape(Book), Expected);
    TAddressBook Loaded;
    Loaded.LoadFileText(Header + "1;Hans;;G\r\n1;;Hans;G\r\n1;Hans;;G\r\n");
    QCOMPARE(Shape(Loaded), Expected);

    const QByteArray Saved = Loaded.FileText();
    TAddressBook Again;
    Again.LoadFileText(Saved);
    QCOMPARE(Again.FileText(), Saved);
    TAddressBook Fuzzed;
    // Both persons have the caption "a b - 1", once from "a b" + "" and once from "a" + "b". If
    // the order of loading decided between them, the saved file could swap the two lines each time
    // it was read.
    Fuzzed.LoadFileText("h\n1;a b;;G\n1;a;b;G\n");
    TAddressBook Reloaded;
    Reloaded.LoadFileText(Fuzzed.FileText());
    QCOMPARE(Reloaded.FileText(), Fuzzed.FileText());
}

void TAddressBookTest::RenamingAGroupSortsTheTopLevel()
{
    TAddressBook Book;
    Book.LoadFileText(Header + "1;A;;Abe\r\n2;B;;Zebra\r\n");
    Book.AddPerson("Bil", "C", "", "3"); // appended, unsorted
    TTreeNode* Zebra = Book.FindGroup("Zebra");
    // A new caption is cleaned like a field: the semicolon becomes a comma and the line end goes,
    // giving "Cirkus,Telt". The rename then sorts all groups, which also moves Bil from the end to
    // its place.
    Book.SetGroupCaption(Zebra, "Cirkus;Telt\r\n");
    QCOMPARE(GroupCaptions(Book), (TLines { "Abe", "Bil", "Cirkus,Telt" }));
    QCOMPARE(Book.FindGroup("CIRKUS,TELT"), Zebra);
    QCOMPARE(Book.FindGroup("Zebra"), nullptr);
    // Called for its checks of places and parents alone; the text it returns is not needed.
    Shape(Book);
    QCOMPARE(Book.FileText(), Header + "1;A;;Abe\r\n3;C;;Bil\r\n2;B;;Cirkus,Telt\r\n");
}

// Bulk changes between BeginUpdate and EndUpdate sort once at the end; the
// tree must come out exactly as if every change had sorted at once, node for
// node, equal captions included (persons whose names are split differently
// between first and last name share a caption).
void TAddressBookTest::UpdateDefersSortsToTheSameOrder()
{
    for (const bool Danish : { false, true }) {
        TLocaleScope Scope(Danish ? "da_DK" : "C");
        TAddressBook Now;
        TAddressBook Deferred;
        Deferred.BeginUpdate();
        Deferred.BeginUpdate(); // nested: only the outer end sorts
        // Maps nodes by address because the texts cannot tell equal captions apart. At the end it
        // shows that each node, and not just its text, stands in the same place in both trees.
        QHash<const TTreeNode*, const TTreeNode*> Twin; // node of Now -> node of Deferred
        QList<TTreeNode*> NowPersons;
        QList<TTreeNode*> NowGroups;
        QRandomGenerator Random(Danish ? 11 : 5);
        // With so few words and just three numbers, equal groups, equal captions and groups
        // renamed to a name already in use come up all the time, which is where a deferred sort
        // could go another way.
        const TLines Words = { "aa",
            "\xC5"
            "se",
            "Hans", "hans", "Ole",
            "\xC6"
            "ble",
            "b", "" };
        const auto Word = [&] { return Words[Random.bounded(int(Words.size()))]; };
        for (int Step = 0; Step < 600; ++Step) {
            // Of the 20 values, 0 to 13 add a person, 14 to 16 rename a group, 17 and 18 delete a
            // person and 19 deletes a group. With no group left the step adds instead, and with no
            // person left 17 and 18 delete a group.
            const int What = int(Random.bounded(20));
            if (What < 14 || NowGroups.isEmpty()) {
                const QByteArray Group = Word();
                QByteArray First = Word();
                QByteArray Last = Word();
                // One person in four gets a single name, and half of those have it as the last
                // name. "Hans" + "" and "" + "Hans" then share a caption, and their fields must
                // decide in both trees.
                if (Random.bounded(4) == 0) {
                    Last = QByteArray();
                    if (Random.bounded(2) == 0)
                        std::swap(First, Last);
                }
                const QByteArray Number = QByteArray::number(Random.bounded(3));
                TPersonTreeNode* A = Now.AddPerson(Group, First, Last, Number);
                TPersonTreeNode* B = Deferred.AddPerson(Group, First, Last, Number);
                QCOMPARE(bool(A), bool(B));
                if (!A)
                    continue;
                if (Twin.contains(A->Parent())) {
                    // After a rename two groups may carry one name. Deferred has to pick the one
                    // that comes first in the sorted order, although its own sort is still
                    // pending, or the persons would drift apart from here on.
                    QCOMPARE(Twin.value(A->Parent()), B->Parent()); // the same group found
                } else {
                    Twin.insert(A->Parent(), B->Parent());
                    NowGroups.append(A->Parent());
                }
                Twin.insert(A, B);
                NowPersons.append(A);
            } else if (What < 17) {
                TTreeNode* A = NowGroups[Random.bounded(int(NowGroups.size()))];
                const QByteArray Caption = Word();
                Now.SetGroupCaption(A, Caption);
                Deferred.SetGroupCaption(const_cast<TTreeNode*>(Twin.value(A)), Caption);
            } else if (What < 19 && !NowPersons.isEmpty()) {
                TTreeNode* A = NowPersons.takeAt(Random.bounded(int(NowPersons.size())));
                // The entry leaves Twin before Now frees A. A later node may get the same address,
                // and with the entry still there it would be taken for a known one with a dead
                // twin.
                Deferred.DeleteNode(const_cast<TTreeNode*>(Twin.take(A)));
                Now.DeleteNode(A);
            } else {
                TTreeNode* A = NowGroups.takeAt(Random.bounded(int(NowGroups.size())));
                // Deleting a group deletes its persons with it, so they must leave both lists
                // first, or a later step would pick a node that no longer exists.
                for (int I = 0; I < A->ChildCount(); ++I) {
                    NowPersons.removeOne(A->Child(I));
                    Twin.remove(A->Child(I));
                }
                Deferred.DeleteNode(const_cast<TTreeNode*>(Twin.take(A)));
                Now.DeleteNode(A);
            }
        }
        // The inner end has nothing to do; the sort happens at the second call.
        Deferred.EndUpdate();
        Deferred.EndUpdate();
        // Guards the test itself: if the deletions had nearly emptied the tree, the comparisons
        // below would prove little.
        QVERIFY(Now.PersonCount() > 100);
        QCOMPARE(Shape(Deferred), Shape(Now));
        for (int G = 0; G < Now.GroupCount(); ++G) {
            // Same node, same place: an equal text with two like persons exchanged would pass the
            // Shape comparison but not this one.
            QCOMPARE(Twin.value(Now.Group(G)), Deferred.Group(G));
            for (int I = 0; I < Now.Group(G)->ChildCount(); ++I)
                QCOMPARE(Twin.value(Now.Group(G)->Child(I)), Deferred.Group(G)->Child(I));
            QVERIFY(InCompareOrder(PersonCaptions(Now.Group(G))));
        }
    }
}

void TAddressBookTest::CaptionChangeOfAPersonInTheTree()
{
    TAddressBook Book;
    Book.LoadFileText(Header + "1;Anne;;G\r\n2;Bo;;G\r\n3;Carl;;G\r\n4;Dorte;;G\r\n");
    TPersonTreeNode* Anne = Person(Book, 0, 0);
    // For a person already in a tree, UpdatePersonCaption also puts it in its new place among its
    // siblings: "Erik" goes behind "Dorte", from place 0 to 3. The node itself stays, so the
    // pointer can be used afterwards.
    UpdatePersonCaption(*Anne, "Erik", Anne->LastName(), "12345678");
    QCOMPARE(PersonCaptions(Book.Group(0)), (TLines { "Bo - 2", "Carl - 3", "Dorte - 4", "Erik - 12345678" }));
    QCOMPARE(Anne->Index(), 3);
    QCOMPARE(Anne->RecipientEntry(), QByteArray("12345678 > Erik "));
    // The kind is worked out again from the new number; eight digits count as domestic.
    QCOMPARE(Anne->NumberKind(), int(nkDomestic));
    Shape(Book);
}

namespace {
// A text as UTF-16 behind its byte-order mark, as an editor saves
// "Unicode" text.
QByteArray Utf16(const QString& Text, bool BigEndian)
{
    QByteArray Bytes = BigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (const QChar C : Text) {
        // The letter U+00F8 becomes the bytes 00 F8 in big-endian order and F8 00 in little-endian
        // order.
        const char High = char(C.unicode() >> 8);
        const char Low = char(C.unicode() & 0xFF);
        Bytes.append(BigEndian ? High : Low).append(BigEndian ? Low : High);
    }
    return Bytes;
}
} // namespace

void TAddressBookTest::Load_data()
{
    QTest::addColumn<QByteArray>("File");
    QTest::addColumn<QByteArray>("Saved");
    // Whole: nothing the file holds is lost when the tree is saved over it.
    QTest::addColumn<bool>("Whole");
    const QByteArray Hans = "12345678;Hans;Petersen;Familie\r\n";
    const QByteArray Poul = "87654321;Poul;Andersen;Familie\r\n";
    QTest::newRow("example") << Header + Hans + Poul << Header + Hans + Poul << true;
    QTest::newRow("sorted on load") << Header + Poul + Hans << Header + Hans + Poul << true;
    // Hans's line came first, so its spelling "Familie" is kept for both. The lost lower-case
    // spelling does not count as lost content.
    QTest::newRow("group as first met") << Header + Hans + "87654321;Poul;Andersen;familie\r\n" << Header + Hans + Poul
                                        << true;
    // The first four fields are used and the X is dropped, which is why this load is not whole.
    QTest::newRow("five fields") << Header + "12345678;Hans;Petersen;Familie;X\r\n" << Header + Hans << false;
    // The line with three fields is left out entirely and makes the load incomplete; the empty
    // line after it holds nothing to lose.
    QTest::newRow("three fields and empty line skipped")
        << Header + "12345678;Hans;Petersen\r\n\r\n" + Poul << Header + Poul << false;
    QTest::newRow("blank lines skipped") << Header + "\r\n \t\r\n" + Poul << Header + Poul << true;
    QTest::newRow("blanks around fields") << Header + " 12345678 ;\tHans ;  Petersen; Familie \r\n" << Header + Hans
                                          << true;
    QTest::newRow("empty first name") << Header + "12345678;;Petersen;Familie\r\n"
                                      << Header + "12345678;;Petersen;Familie\r\n" << true;
    QTest::newRow("header only") << Header << Header << true;
    QTest::newRow("header without line end") << QByteArray("Nummer;Fornavn;Efternavn;Gruppe") << Header << true;
    QTest::newRow("empty file") << QByteArray() << Header << true;
    QTest::newRow("line 1 skipped whatever it holds") << Hans + Poul << Header + Poul << false;
    QTest::newRow("last line without line end") << Header + Hans + Poul.chopped(2) << Header + Hans + Poul << true;
    QTest::newRow("LF only") << QByteArray(Header + Hans + Poul).replace("\r\n", "\n") << Header + Hans + Poul << true;
    QTest::newRow("CR only") << QByteArray(Header + Hans + Poul).replace("\r\n", "\r") << Header + Hans + Poul << true;
    // The swapped pair puts an empty line after each line; as empty lines are skipped, the result
    // is the same.
    QTest::newRow("LF CR is two line ends")
        << QByteArray(Header + Hans + Poul).replace("\r\n", "\n\r") << Header + Hans + Poul << true;
    // The literal is split after the NUL because an octal escape would take in the digits that
    // follow. The "8765" before it is a line with a single field and is left out.
    QTest::newRow("reading stops at NUL") << Header + Hans
            + QByteArray("8765\0"
                         "4321;Poul;Andersen;Familie\r\n",
                34) << Header + Hans << false;
    QTest::newRow("NUL in line 1") << QByteArray("Nummer\0\r\n", 9) + Hans << Header << false;
    QTest::newRow("two groups") << Header + "1;B;;Zebra\r\n" + Hans << Header + Hans + "1;B;;Zebra\r\n" << true;
    // An editor's "Unicode" (UTF-16) or UTF-8 with a byte-order mark: read as
    // such, not as code page 1252 with a NUL after every letter.
    const QString Danish = QString::fromUtf8("Nummer;Fornavn;Efternavn;Gruppe\r\n12345678;Søren;Ærø;Familie\r\n");
    const QByteArray DanishSaved = Header + "12345678;S\xF8ren;\xC6r\xF8;Familie\r\n";
    QTest::newRow("UTF-16 little endian") << Utf16(Danish, false) << DanishSaved << true;
    QTest::newRow("UTF-16 big endian") << Utf16(Danish, true) << DanishSaved << true;
    QTest::newRow("UTF-8 with byte-order mark") << "\xEF\xBB\xBF" + Danish.toUtf8() << DanishSaved << true;
    // Code page 1252 has no such first letter, so it becomes "?". The person is loaded, but a save
    // would lose the letter, and the load says so.
    QTest::newRow("UTF-16 outside the code page")
        << Utf16(QString::fromUtf8("Nummer;Fornavn;Efternavn;Gruppe\r\n1;Łukasz;;G\r\n"), false)
        << Header + "1;?ukasz;;G\r\n" << false;
    // One byte too many is half a character. The persons before it are read in full, but the load
    // is no longer whole.
    QTest::newRow("UTF-16 cut off") << Utf16(Danish, false) + "\x41" << DanishSaved << false;
}

void TAddressBookTest::Load()
{
    QFETCH(QByteArray, File);
    QFETCH(QByteArray, Saved);
    QFETCH(bool, Whole);
    TAddressBook Book;
    // The result tells whether saving the tree over the file would lose anything. It is no sign of
    // failure: the valid lines are in the tree either way.
    QCOMPARE(Book.LoadFileText(File), Whole);
    QCOMPARE(Book.FileText(), Saved);
}

void TAddressBookTest::TwoGroupsOfOneNameLoadAsOne()
{
    // Danish rules put the capital first among otherwise equal captions.
    TLocaleScope Scope("da_DK");
    TAddressBook Book;
    Book.LoadFileText(Header + "1;Anne;;Familie\r\n2;Bo;;Venner\r\n3;Carl;;Venner\r\n");
    Book.SetGroupCaption(Book.FindGroup("Venner"), "familie");
    QCOMPARE(Book.GroupCount(), 2);
    const QByteArray Saved = Book.FileText();
    // The lines still carry both spellings, but to a load they are one name. All three persons
    // therefore end up under "Familie", the spelling met first.
    QCOMPARE(Saved, Header + "1;Anne;;Familie\r\n2;Bo;;familie\r\n3;Carl;;familie\r\n");

    TAddressBook Loaded;
    Loaded.LoadFileText(Saved);
    QCOMPARE(Shape(Loaded), (TLines { "Familie", "  1|Anne|", "  2|Bo|", "  3|Carl|" }));
}

void TAddressBookTest::EmptyGroupNameRoundTrip()
{
    TAddressBook Book;
    Book.AddPerson("  ", "Hans", "Petersen", "12345678");
    QCOMPARE(Book.GroupCount(), 1);
    QCOMPARE(Book.Group(0)->Caption(), QByteArray(""));
    // The line ends in a semicolon with nothing behind it. That still makes four fields, so the
    // load accepts the person and creates a group with an empty caption.
    QCOMPARE(Book.FileText(), Header + "12345678;Hans;Petersen;\r\n");
    TAddressBook Loaded;
    Loaded.LoadFileText(Book.FileText());
    QCOMPARE(Shape(Loaded), Shape(Book));
    QCOMPARE(Loaded.FindGroup(""), Loaded.Group(0));
}

void TAddressBookTest::EmptyGroupWritesNothing()
{
    TAddressBook Book;
    Book.LoadFileText(Header + "1;Anne;;Familie\r\n2;Bo;;Venner\r\n");
    // The tree keeps a group that has lost its last person. The file has one line per person and
    // none for groups, so the group is gone after the next load.
    Book.DeleteNode(Book.FindGroup("Familie")->Child(0));
    QCOMPARE(GroupCaptions(Book), (TLines { "Familie", "Venner" }));
    QCOMPARE(Book.FileText(), Header + "2;Bo;;Venner\r\n");
    TAddressBook Loaded;
    Loaded.LoadFileText(Book.FileText());
    QCOMPARE(GroupCaptions(Loaded), TLines { "Venner" });
}

void TAddressBookTest::DeleteNodes()
{
    TAddressBook Book;
    Book.LoadFileText(Header + "1;A;;G\r\n2;B;;G\r\n3;C;;G\r\n4;D;;H\r\n5;E;;I\r\n");
    // Taken from the middle, so that the person behind it has to move up; Shape stops the run if
    // its place is not updated.
    Book.DeleteNode(Person(Book, 0, 1));
    QCOMPARE(Shape(Book), (TLines { "G", "  1|A|", "  3|C|", "H", "  4|D|", "I", "  5|E|" }));
    Book.DeleteNode(Book.FindGroup("H"));
    QCOMPARE(Shape(Book), (TLines { "G", "  1|A|", "  3|C|", "I", "  5|E|" }));
    QCOMPARE(Book.FindGroup("H"), nullptr);
    QCOMPARE(Book.FindGroup("I"), Book.Group(1));
    // Deleting null does nothing, so a caller need not check whether a node is selected.
    Book.DeleteNode(nullptr);
    Book.Clear();
    QVERIFY(Book.IsEmpty());
    QCOMPARE(Book.PersonCount(), 0);
    QCOMPARE(Book.FindGroup("G"), nullptr);
    QCOMPARE(Book.FileText(), Header);
}

void TAddressBookTest::BadInputLoadsWhatIsValid_data()
{
    QTest::addColumn<QByteArray>("File");
    // The number of persons that must be loaded, or -1 where it is not known beforehand and just
    // the round trip is checked.
    QTest::addColumn<int>("Persons");
    QRandomGenerator Random(3);
    QByteArray Garbage(1 << 16, Qt::Uninitialized);
    for (char& C : Garbage)
        C = char(Random.bounded(256));
    QByteArray Dense = Garbage;
    Dense.replace('\0', ';'); // no NUL to stop at: every line is tried
    QTest::newRow("binary garbage") << Garbage << -1;
    QTest::newRow("garbage without NUL") << Dense << -1;
    const QByteArray Long(1 << 20, 'x');
    // Length alone is no reason to refuse a line: the name of a megabyte is taken in, and so is
    // the person after it.
    QTest::newRow("1 MB line") << Header + "1;" + Long + ";L;G\r\n2;Bo;;G\r\n" << 2;
    QTest::newRow("1 MB group name") << Header + "1;A;L;" + Long + "\r\n" << 1;
    // Without a separator the long line has a single field and is left out; Bo is the one who
    // remains.
    QTest::newRow("1 MB without separator") << Header + Long + "\r\n2;Bo;;G" << 1;
    // The line has more than enough fields, but they are empty, so there is nobody to add.
    QTest::newRow("only separators") << Header + QByteArray(5000, ';') << 0;
}

void TAddressBookTest::BadInputLoadsWhatIsValid()
{
    QFETCH(QByteArray, File);
    QFETCH(int, Persons);
    TAddressBook Book;
    Book.LoadFileText(File);
    if (Persons >= 0)
        QCOMPARE(Book.PersonCount(), Persons);
    const TLines Tree = Shape(Book);
    // What was taken in is written as a clean file that reads back the same.
    const QByteArray Saved = Book.FileText();
    QVERIFY(Saved.startsWith(Header));
    // A NUL in the saved text would make the next load stop there and lose the rest.
    QVERIFY(!Saved.contains('\0'));
    TAddressBook Loaded;
    Loaded.LoadFileText(Saved);
    QCOMPARE(Shape(Loaded), Tree);
    QCOMPARE(Loaded.FileText(), Saved);
}

void TAddressBookTest::GroupNames_data()
{
    QTest::addColumn<TLines>("Groups");
    QTest::addColumn<QByteArray>("Names");
    QTest::newRow("none") << TLines {} << QByteArray("");
    QTest::newRow("one") << TLines { "Familie" } << QByteArray("\"Familie\"");
    QTest::newRow("two in tree order") << TLines { "Venner", "Arbejde" } << QByteArray("\"Arbejde\",\"Venner\"");
    // Each name stands in double quotes, and a quote inside it is written twice, so Ole "Bror"
    // becomes "Ole ""Bror""". A comma inside a name is thereby told from one between names.
    QTest::newRow("quote doubled") << TLines { "Ole \"Bror\"" } << QByteArray("\"Ole \"\"Bror\"\"\"");
    QTest::newRow("comma and empty name") << TLines { "A,B", "" } << QByteArray("\"\",\"A,B\"");
}

void TAddressBookTest::GroupNames()
{
    QFETCH(TLines, Groups);
    QFETCH(QByteArray, Names);
    TAddressBook Book;
    for (const QByteArray& G : Groups)
        Book.AddPerson(G, "Hans", "", "1");
    // AddPerson leaves new groups in the order they came; without the sort "Venner" would stay
    // ahead of "Arbejde" and the empty name behind "A,B".
    Book.SortAll();
    QCOMPARE(Book.GetGroupNames(), Names);
}

void TAddressBookTest::CheckStates()
{
    TAddressBook Book;
    Book.LoadFileText(Header + "1;A;;G\r\n2;B;;G\r\n3;C;;H\r\n");
    TTreeNode* G = Book.Group(0);
    TTreeNode* H = Book.Group(1);
    QCOMPARE(Book.CountTickedNodes(), 0);

    Book.ToggleNodeCheck(G);
    QCOMPARE(G->StateIndex(), StateTicked);
    QCOMPARE(G->Child(0)->StateIndex(), StateTicked);
    QCOMPARE(G->Child(1)->StateIndex(), StateTicked);
    QCOMPARE(H->Child(0)->StateIndex(), StateUnticked);
    // Groups count as ticked nodes too: G and its two persons make 3.
    QCOMPARE(Book.CountTickedNodes(), 3);

    // A person never changes its group.
    Book.ToggleNodeCheck(G->Child(0));
    QCOMPARE(G->Child(0)->StateIndex(), StateUnticked);
    QCOMPARE(G->StateIndex(), StateTicked);
    QCOMPARE(Book.CountTickedNodes(), 2);

    // The group again: it and all its persons unticked.
    Book.ToggleNodeCheck(G);
    QCOMPARE(Book.CountTickedNodes(), 0);

    // A drop: set unticked, then toggled, ends ticked whatever it was.
    for (int Round = 0; Round < 2; ++Round) {
        Book.SetNodeCheck(H, StateUnticked);
        Book.ToggleNodeCheck(H);
        QCOMPARE(H->StateIndex(), StateTicked);
        QCOMPARE(H->Child(0)->StateIndex(), StateTicked);
    }
    Book.ToggleNodeCheck(G->Child(1));
    // H and its person are still ticked from the loop, and the one person of G makes the third.
    QCOMPARE(Book.CountTickedNodes(), 3);
    Book.ToggleNodeCheck(nullptr);
    QCOMPARE(Book.CountTickedNodes(), 3);

    // New persons come unticked, even into a ticked group.
    TPersonTreeNode* New = Book.AddPerson("H", "D", "", "4");
    QCOMPARE(New->StateIndex(), StateUnticked);
    QCOMPARE(Book.CountTickedNodes(), 3);

    Book.UncheckAll();
    QCOMPARE(Book.CountTickedNodes(), 0);
    // A failed QCOMPARE returns from the lambda and not from the test, so the walk goes on to the
    // next node, but the failure is still recorded.
    Book.ForEachNode([](const TTreeNode* N) { QCOMPARE(N->StateIndex(), StateUnticked); });
}

// The tests need no window, so they run without a display. The include below brings in the code
// moc generates for a Q_OBJECT class declared in a .cpp file.
QTEST_GUILESS_MAIN(TAddressBookTest)
#include "tst_AddressBook.moc"

namespace {
// Also what saving PartFile's tree must give, since the line for Poul does not get into the tree.
const QByteArray WholeFile = "Nummer;Fornavn;Efternavn;Gruppe\r\n12345678;Hans;Petersen;Familie\r\n";
// Its second person has too few fields: the tree cannot hold all of it.
const QByteArray PartFile = "Nummer;Fornavn;Efternavn;Gruppe\r\n12345678;Hans;Petersen;Familie\r\n87654321;Poul\r\n";
}

void TAddressBookTest::UnreadFileIsKeptBesideItself_data()
{
    QTest::addColumn<QByteArray>("File");
    // Copies lying there before, as "name=content" ("name" alone: a copy of
    // the very file being kept).
    QTest::addColumn<QStringList>("Earlier");
    QTest::addColumn<QString>("Copy"); // empty: none is kept
    QTest::newRow("loaded whole") << WholeFile << QStringList{} << QString();
    QTest::newRow("first copy") << PartFile << QStringList{} << "Personer.txt.bak";
    QTest::newRow("the same copy is there") << PartFile << QStringList{"Personer.txt.bak"} << "Personer.txt.bak";
    // The names tried are .bak, .bak2, .bak3 and so on. The first that is free, or already holds
    // the same bytes, is taken; a copy with other content is passed over.
    QTest::newRow("another copy is there") << PartFile << QStringList{"Personer.txt.bak=earlier"} << "Personer.txt.bak2";
    QTest::newRow("two others, then the same")
        << PartFile << QStringList{"Personer.txt.bak=a", "Personer.txt.bak2=b", "Personer.txt.bak3"}
        << "Personer.txt.bak3";
    // The search stops at the first free name, so .bak2 is used although .bak3 exists, and .bak3
    // is left alone.
    QTest::newRow("a gap is filled") << PartFile << QStringList{"Personer.txt.bak=a", "Personer.txt.bak3=c"}
                                     << "Personer.txt.bak2";
}

// A file the tree cannot hold whole is kept as it was found before the
// first save, under a name no other copy has; the next save keeps nothing.
void TAddressBookTest::UnreadFileIsKeptBesideItself()
{
    QFETCH(QByteArray, File);
    QFETCH(QStringList, Earlier);
    QFETCH(QString, Copy);
    TTestDir Dir;
    Dir.Write("Personer.txt", File);
    QHash<QString, QByteArray> Before;
    for (const QString& E : Earlier) {
        // "Personer.txt.bak2=b" gives that name with the content "b"; an entry without "=" gets
        // the bytes of the file under test.
        const QString Name = E.section('=', 0, 0);
        Before[Name] = E.contains('=') ? E.section('=', 1).toUtf8() : File;
        Dir.Write(Name, Before[Name]);
    }
    TPersonFile PersonFile(Dir.File("Personer.txt"));
    TAddressBook Book;
    // True means that a file was there and was read, even if not all of it could be used: PartFile
    // passes here as well.
    QVERIFY(PersonFile.Load(Book));
    QCOMPARE(Book.PersonCount(), 1);
    // Must come before Save, which overwrites the file and with it the lines the tree could not
    // hold.
    const QString Kept = PersonFile.KeepUnreadCopy();
    QCOMPARE(Kept, Copy.isEmpty() ? QString() : Dir.File(Copy));
    if (!Copy.isEmpty()) QCOMPARE(Dir.Read(Copy), File);
    // No earlier copy of other content is touched.
    for (auto It = Before.cbegin(); It != Before.cend(); ++It) QCOMPARE(Dir.Read(It.key()), It.value());
    PersonFile.Save(Book);
    QCOMPARE(Dir.Read("Personer.txt"), WholeFile);
    // After the save the file holds just what the tree has, so there is nothing more to keep.
    QCOMPARE(PersonFile.KeepUnreadCopy(), QString());
    if (Copy.isEmpty()) QVERIFY(!Dir.Exists("Personer.txt.bak"));
}

void TAddressBookTest::PersonFileThatCannotBeRead()
{
    TTestDir Dir;
    TAddressBook Book;
    // No file yet: nothing to read, nothing to keep.
    TPersonFile Missing(Dir.File("Personer.txt"));
    // A missing file is an ordinary start and gives false; one that is there but cannot be read
    // throws instead. A caller can thus tell a new address book from one it must not overwrite.
    QVERIFY(!Missing.Load(Book));
    QCOMPARE(Missing.KeepUnreadCopy(), QString());
    // A folder where the file should be: the error names it.
    QVERIFY(QDir(Dir.Path()).mkdir("Personer.txt"));
    TPersonFile Folder(Dir.File("Personer.txt"));
    try {
        Folder.Load(Book);
        // Reached when Load returns without throwing; QFAIL then ends the test, so the check
        // behind the block does not run.
        QFAIL("no error");
    } catch (const EInOutError& E) {
        QVERIFY2(E.Message().contains(Dir.File("Personer.txt")), qPrintable(E.Message()));
    }
    // Neither failed load may have put anything into the book.
    QVERIFY(Book.IsEmpty());
}
