#include "addressbook/AddressBook.h"
#include "addressbook/Recipients.h"
#include <QtTest>

using TEntries = QList<QByteArray>;

namespace {

// Familie: Hans (domestic), Anne (no first name, foreign), Kort (too short).
// Venner: Poul (domestic).
void Fill(TAddressBook& Book)
{
    Book.LoadFileText("Nummer;Fornavn;Efternavn;Gruppe\r\n"
                      "12345678;Hans;Petersen;Familie\r\n"
                      "+4512345678;;Andersen;Familie\r\n"
                      "12 345;Kort;Nummer;Familie\r\n"
                      "87654321;Poul;;Venner\r\n");
}

} // namespace

class TRecipientsTest : public QObject {
    Q_OBJECT

private slots:
    void ExtraNumbers_data();
    void ExtraNumbers();
    void TickedPersonsInTreeOrder();
    void ExtraFirstThenPersonsAndDuplicatesTwice();
};

void TRecipientsTest::ExtraNumbers_data()
{
    QTest::addColumn<QByteArray>("Text");
    QTest::addColumn<TEntries>("Entries");
    QTest::addColumn<int>("Domestic");
    QTest::addColumn<int>("Foreign");
    QTest::newRow("empty") << QByteArray() << TEntries {} << 0 << 0;
    QTest::newRow("blank comma blank semicolon") << QByteArray(" , ;") << TEntries {} << 0 << 0;
    QTest::newRow("listed as typed") << QByteArray("12 34 56 78") << TEntries { "12 34 56 78" } << 1 << 0;
    QTest::newRow("plus is foreign") << QByteArray("+4512345678") << TEntries { "+4512345678" } << 0 << 1;
    QTest::newRow("outer blanks trimmed, inner kept")
        << QByteArray("  12345678, 4612345678 \r\n") << TEntries { "12345678", " 4612345678" } << 1 << 1;
    QTest::newRow("short ones left out") << QByteArray("12345;123456;1") << TEntries { "123456" } << 0 << 1;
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
    Book.ToggleNodeCheck(Familie);
    TRecipients R = BuildRecipients("", Book);
    QCOMPARE(R.Entries, (TEntries { "+4512345678 >  Andersen", "12345678 > Hans Petersen", "87654321 > Poul " }));
    QCOMPARE(R.Domestic, 2);
    QCOMPARE(R.Foreign, 1);

    // Unticking a person leaves its group ticked and the others listed.
    Book.ToggleNodeCheck(Familie->Child(1));
    R = BuildRecipients("", Book);
    QCOMPARE(R.Entries, (TEntries { "+4512345678 >  Andersen", "87654321 > Poul " }));

    // A ticked group without ticked persons lists nothing.
    Book.SetNodeCheck(Venner, StateUnticked);
    Book.SetNodeCheck(Venner, StateTicked);
    for (int I = 0; I < Venner->ChildCount(); ++I) Book.ToggleNodeCheck(Venner->Child(I));
    R = BuildRecipients("", Book);
    QCOMPARE(R.Entries, TEntries { "+4512345678 >  Andersen" });

    Book.UncheckAll();
    R = BuildRecipients("12345678", Book);
    QCOMPARE(R.Entries, TEntries { "12345678" });
    QCOMPARE(R.Domestic, 1);
}

void TRecipientsTest::ExtraFirstThenPersonsAndDuplicatesTwice()
{
    TAddressBook Book;
    Fill(Book);
    Book.ToggleNodeCheck(Book.FindGroup("Familie")->Child(1)); // Hans
    const TRecipients R = BuildRecipients("87654321;12345678", Book);
    QCOMPARE(R.Entries, (TEntries { "87654321", "12345678", "12345678 > Hans Petersen" }));
    QCOMPARE(R.Domestic, 3);
    QCOMPARE(R.Foreign, 0);
}

QTEST_GUILESS_MAIN(TRecipientsTest)
#include "tst_Recipients.moc"
