/*
 * Checks the phone number rules against tables of examples: cleaning a typed number, sorting it
 * into none, domestic or foreign, reducing it to the form duplicates are compared by, and cutting
 * a text into items. A slot whose name ends in _data fills the rows, and Qt Test then runs the
 * slot of the same name once a row, where QFETCH reads the columns by name. No state is shared
 * between slots, so one can be run alone.
 */
#include "addressbook/NumberRules.h"
#include <QtTest>

using TItems = QList<QByteArray>;

class TNumberRulesTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs the two by name. Rename one without the other and the test gets no rows for
    // its QFETCH.
    void Kind_data();
    void Kind();
    void CountRecipientCountsOnlyValidNumbers();
    void Identity_data();
    void Identity();
    void Split_data();
    void Split();
    void CsvSeparatorOnly();
    void EntryNumber_data();
    void EntryNumber();
};

// The kind follows from the cleaned length: five digits give none, six, seven or nine foreign,
// eight domestic, and ten domestic only with a leading 45.
void TNumberRulesTest::Kind_data()
{
    QTest::addColumn<QByteArray>("Typed");
    QTest::addColumn<QByteArray>("Cleaned");
    QTest::addColumn<int>("Kind");
    // Cleaning does not reject a short number: the digits stay, and only the kind says it cannot
    // be used.
    QTest::newRow("five digits") << QByteArray("12345") << QByteArray("12345") << int(nkNone);
    QTest::newRow("eight with blanks") << QByteArray("12 34 56 78") << QByteArray("12345678") << int(nkDomestic);
    QTest::newRow("ten from 45") << QByteArray("4512345678") << QByteArray("4512345678") << int(nkDomestic);
    QTest::newRow("ten from 46") << QByteArray("4612345678") << QByteArray("4612345678") << int(nkForeign);
    // A Danish number with its country code is charged as domestic, in
    // every form it is written; the cleaned form (what is sent) keeps it.
    QTest::newRow("plus 45 and eight") << QByteArray("+4512345678") << QByteArray("+4512345678") << int(nkDomestic);
    QTest::newRow("0045 and eight") << QByteArray("004512345678") << QByteArray("004512345678") << int(nkDomestic);
    QTest::newRow("00 45 written apart") << QByteArray("00 45 12 34 56 78") << QByteArray("004512345678")
                                         << int(nkDomestic);
    QTest::newRow("plus 46 and eight") << QByteArray("+4612345678") << QByteArray("+4612345678") << int(nkForeign);
    QTest::newRow("0046 and eight") << QByteArray("004612345678") << QByteArray("004612345678") << int(nkForeign);
    // Exactly eight digits must follow the country code. Nine here, or seven below, make the
    // number foreign, not invalid.
    QTest::newRow("plus 45 and nine") << QByteArray("+45123456789") << QByteArray("+45123456789") << int(nkForeign);
    QTest::newRow("0045 and nine") << QByteArray("0045123456789") << QByteArray("0045123456789") << int(nkForeign);
    QTest::newRow("plus 45 and seven") << QByteArray("+451234567") << QByteArray("+451234567") << int(nkForeign);
    // Eight characters follow the +45, but one of them is a plus, so a check of the length alone
    // would take this for domestic.
    QTest::newRow("second plus after 45") << QByteArray("+45+1234567") << QByteArray("+45+1234567") << int(nkForeign);
    QTest::newRow("plus after 0045") << QByteArray("0045+2345678") << QByteArray("0045+2345678") << int(nkForeign);
    QTest::newRow("six digits") << QByteArray("123456") << QByteArray("123456") << int(nkForeign);
    QTest::newRow("seven") << QByteArray("1234567") << QByteArray("1234567") << int(nkForeign);
    QTest::newRow("nine") << QByteArray("123456789") << QByteArray("123456789") << int(nkForeign);
    // The "45" is looked for in the cleaned number, not in the typed one.
    QTest::newRow("45 after cleaning") << QByteArray("(4-5) 12 34 56 78") << QByteArray("4512345678")
                                       << int(nkDomestic);
    QTest::newRow("plus before 45") << QByteArray("+45123456") << QByteArray("+45123456") << int(nkForeign);
    QTest::newRow("plus kept inside") << QByteArray("+45 12 34-56 78") << QByteArray("+4512345678") << int(nkDomestic);
    // A plus is kept wherever it stands and counts towards the length, so eight of them meet the
    // rule for eight characters.
    QTest::newRow("plus signs only") << QByteArray("++++++++") << QByteArray("++++++++") << int(nkDomestic);
    // The literal is broken after \xA0 because a hex escape takes in all hex digits that follow;
    // joined, it would swallow 5678.
    QTest::newRow("letters and high bytes dropped") << QByteArray("tlf. \xB2\xB3\xB9 1234\xA0"
                                                                  "5678")
                                                    << QByteArray("12345678") << int(nkDomestic);
    QTest::newRow("empty") << QByteArray("") << QByteArray("") << int(nkNone);
    QTest::newRow("blank") << QByteArray(" ") << QByteArray("") << int(nkNone);
}

void TNumberRulesTest::Kind()
{
    QFETCH(QByteArray, Typed);
    QFETCH(QByteArray, Cleaned);
    QFETCH(int, Kind);
    QCOMPARE(CleanNumber(Typed), Cleaned);
    // NormalizeNumber changes its argument and returns the new length, so it gets a copy. Typed
    // must stay as typed for NumberKind, which has to find the kind without being handed a cleaned
    // number.
    AnsiString InPlace = Typed;
    QCOMPARE(NormalizeNumber(InPlace), int(Cleaned.size()));
    QCOMPARE(InPlace, Cleaned);
    QCOMPARE(int(NumberKind(Typed)), Kind);
}

// CountRecipient adds to the caller's totals and returns false, leaving both alone, for a number
// of no kind.
void TNumberRulesTest::CountRecipientCountsOnlyValidNumbers()
{
    int Domestic = 0;
    int Foreign = 0;
    QVERIFY(!CountRecipient("12345", Domestic, Foreign));
    QVERIFY(CountRecipient("12345678", Domestic, Foreign));
    QVERIFY(CountRecipient("12345678", Domestic, Foreign));
    QVERIFY(CountRecipient("+4512345678", Domestic, Foreign));
    QVERIFY(CountRecipient("+4612345678", Domestic, Foreign));
    QVERIFY(!CountRecipient("", Domestic, Foreign));
    // 12345678 counts twice and +4512345678 once: CountRecipient does not look for duplicates.
    QCOMPARE(Domestic, 3);
    QCOMPARE(Foreign, 1);
}

void TNumberRulesTest::Identity_data()
{
    // What a number is compared by when a recipient is listed once.
    QTest::addColumn<QByteArray>("Typed");
    QTest::addColumn<QByteArray>("Identity");
    QTest::newRow("eight") << QByteArray("12345678") << QByteArray("12345678");
    QTest::newRow("eight with blanks") << QByteArray("12 34-56 78") << QByteArray("12345678");
    // All ways of writing a Danish number meet in its bare eight digits, so 4512345678 loses its
    // first two.
    QTest::newRow("45 and eight") << QByteArray("45 12 34 56 78") << QByteArray("12345678");
    QTest::newRow("plus 45 and eight") << QByteArray("+45 12 34 56 78") << QByteArray("12345678");
    QTest::newRow("0045 and eight") << QByteArray("0045 1234 5678") << QByteArray("12345678");
    // Only a Danish number loses its country code: the rest compare cleaned.
    QTest::newRow("46 and eight") << QByteArray("4612345678") << QByteArray("4612345678");
    QTest::newRow("plus 46") << QByteArray("+46 70 123 45 67") << QByteArray("+46701234567");
    QTest::newRow("0046 stays apart from plus 46") << QByteArray("0046701234567") << QByteArray("0046701234567");
    // Nine digits after the 45 make this foreign, so nothing is cut off.
    QTest::newRow("plus 45 and nine") << QByteArray("+45123456789") << QByteArray("+45123456789");
    QTest::newRow("second plus after 45") << QByteArray("+45+1234567") << QByteArray("+45+1234567");
    QTest::newRow("six") << QByteArray("123456") << QByteArray("123456");
}

void TNumberRulesTest::Identity()
{
    QFETCH(QByteArray, Typed);
    QFETCH(QByteArray, Identity);
    QCOMPARE(NumberIdentity(Typed), Identity);
}

void TNumberRulesTest::Split_data()
{
    QTest::addColumn<QByteArray>("Text");
    QTest::addColumn<TItems>("Items");
    QTest::newRow("comma") << QByteArray("12345678,87654321") << TItems { "12345678", "87654321" };
    QTest::newRow("blank after comma kept") << QByteArray("12345678, 87654321") << TItems { "12345678", " 87654321" };
    QTest::newRow("trailing blank kept") << QByteArray("1 ;2") << TItems { "1 ", "2" };
    // The doubled semicolon and the comma at the end both enclose nothing, and neither yields an
    // item.
    QTest::newRow("empty items dropped") << QByteArray("12345678;;87654321,") << TItems { "12345678", "87654321" };
    QTest::newRow("separator first") << QByteArray(",1") << TItems { "1" };
    QTest::newRow("quoted separators") << QByteArray("\"1234,5678\"") << TItems { "\"1234,5678\"" };
    // A quote may open in the middle of an item: the semicolon between c and d is protected, the
    // one after e is not.
    QTest::newRow("quote inside an item") << QByteArray("ab\"c;d\"e;f") << TItems { "ab\"c;d\"e", "f" };
    QTest::newRow("apostrophe quotes") << QByteArray("'1;2',3") << TItems { "'1;2'", "3" };
    // Only the character that opened a quotation closes it. The double quote within apostrophes is
    // plain text.
    QTest::newRow("other quote inside") << QByteArray("'a\"b;c'") << TItems { "'a\"b;c'" };
    QTest::newRow("unclosed quote to the end") << QByteArray("1,\"2,3\r\n4") << TItems { "1", "\"2,3\r\n4" };
    QTest::newRow("line breaks end items") << QByteArray("1\r\n2\n3\r4") << TItems { "1", "2", "3", "4" };
    QTest::newRow("line break before separator") << QByteArray("1\r\n,2") << TItems { "1", "2" };
    QTest::newRow("blank after line break kept") << QByteArray("1\n 2") << TItems { "1", " 2" };
    // A blank is content, so two items remain; only the empty rest after the semicolon is dropped.
    QTest::newRow("blank comma blank semicolon") << QByteArray(" , ;") << TItems { " ", " " };
    QTest::newRow("only separators") << QByteArray(",;\r\n;") << TItems {};
    QTest::newRow("empty") << QByteArray() << TItems {};
    // The length of 5 is given because QByteArray would otherwise stop at the NUL. The octal
    // escape ends after three digits, so the 2 is a character of its own.
    QTest::newRow("NUL is an ordinary character")
        << QByteArray("1\0002,3", 5) << TItems { QByteArray("1\0002", 3), "3" };
}

void TNumberRulesTest::Split()
{
    QFETCH(QByteArray, Text);
    QFETCH(TItems, Items);
    // Line breaks end items although they are not among the separators passed in.
    QCOMPARE(SplitItems(Text, ",;"), Items);
}

void TNumberRulesTest::CsvSeparatorOnly()
{
    // The import splits at ';' alone: commas stay inside values.
    QCOMPARE(SplitItems("Vejen 2, st.;7400 Herning;", ";"), (TItems { "Vejen 2, st.", "7400 Herning" }));
    // The empty field in the middle vanishes, so 12345678 is item 1, not 2: an item's index does
    // not tell its column.
    QCOMPARE(SplitItems("Hans;;12345678", ";"), (TItems { "Hans", "12345678" }));
}

void TNumberRulesTest::EntryNumber_data()
{
    QTest::addColumn<QByteArray>("Entry");
    QTest::addColumn<QByteArray>("Number");
    QTest::newRow("person") << QByteArray("12345678 > Hans Petersen") << QByteArray("12345678");
    QTest::newRow("typed with blanks") << QByteArray(" 12 34 56 78") << QByteArray("12345678");
    QTest::newRow("quoted") << QByteArray("\"1234,5678\"") << QByteArray("12345678");
    // The cut must come before the cleaning, or the 99 would join the number as +451234567899.
    QTest::newRow("first arrow counts") << QByteArray("+45 1234 5678 > A > 99") << QByteArray("+4512345678");
    // With the name's digits the number would become 12345678007, eleven digits long.
    QTest::newRow("digits in the name ignored") << QByteArray("12345678 > Agent 007") << QByteArray("12345678");
}

void TNumberRulesTest::EntryNumber()
{
    QFETCH(QByteArray, Entry);
    QFETCH(QByteArray, Number);
    // The slot of the same name hides the free function inside the class, hence the leading
    // colons.
    QCOMPARE(::EntryNumber(Entry), Number);
}

QTEST_GUILESS_MAIN(TNumberRulesTest)
#include "tst_NumberRules.moc"
