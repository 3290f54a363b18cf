/*
 * Checks that the ways of ordering ANSI texts agree with each other and that lower-casing works
 * byte by byte. AnsiCompareStr is the yardstick: sort keys and AnsiCollate must give the same sign
 * as it does for every pair of sample texts, in several locales. A second group of tests sorts a
 * fixed list of names, once directly and once through a loaded TAddressBook, so that the tree is
 * held to the same order. Tests that depend on the locale set it through a TLocaleScope before
 * they make any key or comparison.
 */
#include "support/LocaleScope.h"
#include "addressbook/AddressBook.h"
#include "platform/AnsiText.h"
#include <QLocale>
#include <QRandomGenerator>
#include <QtTest>
#include <algorithm>

namespace {

int Sign(int X) { return X < 0 ? -1 : (X > 0 ? 1 : 0); }

// Captions as the address book meets them, and the texts collations treat
// specially: Danish letters and "aa", case pairs, accents, blanks, digits,
// punctuation (significant, not ignored), control characters and the
// ignorable soft hyphen, the high range of the code page, the empty text.
QList<AnsiString> Texts()
{
    // A hex escape takes in every hex digit that follows it, so "\xC6" must end its literal before
    // "ble", or the b would become part of the number.
    QList<AnsiString> T = { "\xC6"
                            "ble",
        "\xE6"
        "ble",
        "aa", "Aa", "AA", "\xE5",
        "\xC5"
        "se",
        "\xE5"
        "se",
        "Aase", "zebra", "Zebra", "ZEBRA", "", " ", "  ", "\t", "a b", "ab", "a-b",
        "a\xAD"
        "b",
        "\x01", "a\x01",
        "\xD8"
        "ster",
        "Oster",
        "\xF6"
        "ster",
        "stra\xDF"
        "e",
        "strasse",
        "\xC9"
        "mile",
        "Emile", "10", "9", "010", "\x80", "\x8A", "\x9A", "\x9F", "\xFF", "Hans Petersen - 12345678",
        "Hans  Petersen - 12345678", " - 12345678", "Petersen - 12345678", "Hans Petersen - ", "Ole \"Bror\"", "'s",
        "?" };
    // The fixed seed gives the same 300 texts on every run, so a failing pair can be met again.
    QRandomGenerator Random(1252);
    const QByteArray Alphabet = "aAbBzZ \xE6\xC6\xF8\xD8\xE5\xC5\xE4\xF6\xFC\xDF\xE9-'.,0129\x80\x8A\x9A\x01\t\xA0\xAD";
    for (int I = 0; I < 300; ++I) {
        AnsiString S;
        // The length is 0 to 6, so empty and repeated texts can turn up; equal texts must then get
        // equal keys.
        const int Length = int(Random.bounded(7));
        for (int J = 0; J < Length; ++J)
            S.append(Alphabet[Random.bounded(int(Alphabet.size()))]);
        T.append(S);
    }
    return T;
}


} // namespace

class TAnsiCollationTest : public QObject {
    Q_OBJECT

private slots:
    void KeysAndCollateFollowCompare_data();
    void KeysAndCollateFollowCompare();
    void KeysFollowTheDefaultLocale();
    void AlphabeticalInEveryLocale_data();
    void AlphabeticalInEveryLocale();
    void LowerCase_data();
    void LowerCase();
    void LowerCaseKeepsLengthOfEveryByte();
};

void TAnsiCollationTest::KeysAndCollateFollowCompare_data()
{
    QTest::addColumn<QString>("Locale");
    for (const char* L : { "C", "da_DK", "en_US", "de_DE", "sv_SE", "nb_NO", "pl_PL" })
        QTest::newRow(L) << QString::fromLatin1(L);
}

void TAnsiCollationTest::KeysAndCollateFollowCompare()
{
    QFETCH(QString, Locale);
    TLocaleScope Scope(Locale);
    const QList<AnsiString> T = Texts();
    QList<AnsiString> Keys;
    for (const AnsiString& S : T)
        Keys.append(AnsiSortKey(S));
    // Both orders of each pair are tried, and each text against itself, so a comparison that is
    // not symmetrical shows up too.
    for (qsizetype I = 0; I < T.size(); ++I) {
        for (qsizetype J = 0; J < T.size(); ++J) {
            // Only the sign of AnsiCompareStr counts here, while AnsiCollate is held to exactly
            // -1, 0 or 1.
            const int Expected = Sign(AnsiCompareStr(T[I], T[J]));
            // Keys are compared with < alone; two keys count as equal when neither is less than
            // the other.
            const int ByKey = Keys[I] < Keys[J] ? -1 : (Keys[J] < Keys[I] ? 1 : 0);
            if (ByKey != Expected || AnsiCollate(T[I], T[J]) != Expected)
                QFAIL(qPrintable(QStringLiteral("%1 / %2: compare %3, keys %4, collate %5")
                                     .arg(QString::fromLatin1(T[I].toHex()), QString::fromLatin1(T[J].toHex()))
                                     .arg(Expected)
                                     .arg(ByKey)
                                     .arg(AnsiCollate(T[I], T[J]))));
        }
    }
}

void TAnsiCollationTest::KeysFollowTheDefaultLocale()
{
    // In Danish "aa" is the letter after "z"; elsewhere it is two a's.
    {
        TLocaleScope Scope("da_DK");
        QVERIFY(AnsiSortKey("zebra") < AnsiSortKey("aa"));
        QCOMPARE(AnsiCollate("zebra", "aa"), -1);
    }
    {
        TLocaleScope Scope("en_US");
        QVERIFY(AnsiSortKey("aa") < AnsiSortKey("zebra"));
        QCOMPARE(AnsiCollate("zebra", "aa"), 1);
    }
}

void TAnsiCollationTest::AlphabeticalInEveryLocale_data()
{
    QTest::addColumn<QString>("Locale");
    // The C/POSIX locale of many machines and containers has no collation
    // rules of its own: code point order would put every capital first.
    for (const char* L : { "C", "POSIX", "C.UTF-8", "en_US", "da_DK", "de_DE" })
        QTest::newRow(L) << QString::fromLatin1(L);
}

void TAnsiCollationTest::AlphabeticalInEveryLocale()
{
    QFETCH(QString, Locale);
    TLocaleScope Scope(Locale);
    // Case decides only between captions that are otherwise equal, so
    // "abe" and "Abe" (in whichever order the locale puts the cases) both
    // come before "Abel".
    const QList<AnsiString> Alphabetical = { "abe", "Abel", "arbejde", "Bo", "familie", "Venner", "zebra" };
    QList<AnsiString> ByCompare = Alphabetical;
    // The list starts out backwards, so the sort has to move the names to pass.
    std::reverse(ByCompare.begin(), ByCompare.end());
    ByCompare.insert(1, "Abe");
    std::sort(ByCompare.begin(), ByCompare.end(),
        [](const AnsiString& A, const AnsiString& B) { return AnsiCompareStr(A, B) < 0; });
    // Locales differ on whether "abe" or "Abe" comes first, so "Abe" is taken out before the fixed
    // order is compared.
    ByCompare.removeOne("Abe");
    QCOMPARE(ByCompare, Alphabetical);

    // The tree sorts by the same rule, through its keys.
    QByteArray File = "Nummer;Fornavn;Efternavn;Gruppe\r\n";
    for (qsizetype I = Alphabetical.size(); I-- > 0;)
        File += "1;" + Alphabetical[I] + ";;G\r\n";
    File += "1;Abe;;G\r\n";
    TAddressBook Book;
    Book.LoadFileText(File);
    const TTreeNode* Group = Book.Group(0);
    QList<AnsiString> Persons;
    // Every person has number 1, so the caption ends in " - 1"; chopping those 4 characters turns
    // "Abel - 1" into "Abel".
    for (int P = 0; P < Group->ChildCount(); ++P)
        if (Group->Child(P)->Caption() != "Abe - 1")
            Persons.append(Group->Child(P)->Caption().chopped(4));
    QCOMPARE(Persons, Alphabetical);
    // Whichever case comes first, children 0 and 1 are the two spellings of "abe"; had "Abel" come
    // between them, this would read "abel - 1".
    QCOMPARE(Group->Child(1)->Caption().toLower(), QByteArray("abe - 1"));
}

void TAnsiCollationTest::LowerCase_data()
{
    QTest::addColumn<QByteArray>("Text");
    QTest::addColumn<QByteArray>("Expected");
    QTest::newRow("column names") << QByteArray("Fornavn;EfterNavn; NUMMER ")
                                  << QByteArray("fornavn;efternavn; nummer ");
    QTest::newRow("Danish") << QByteArray("\xC6\xD8\xC5") << QByteArray("\xE6\xF8\xE5");
    // The distance between the cases varies in this range: 8A to 9A is 10 hex, 9F to FF is 60 hex,
    // whereas the Danish letters differ by 20 hex.
    QTest::newRow("S caron, OE, Z caron, Y diaeresis")
        << QByteArray("\x8A\x8C\x8E\x9F") << QByteArray("\x9A\x9C\x9E\xFF");
    // DF has no one-byte partner; adding 20 hex to it as for its neighbours would wrongly give FF.
    QTest::newRow("lower and signs unchanged") << QByteArray("\xDF\xE6"
                                                             "1;\x80")
                                               << QByteArray("\xDF\xE6"
                                                             "1;\x80");
}

void TAnsiCollationTest::LowerCase()
{
    QFETCH(QByteArray, Text);
    QFETCH(QByteArray, Expected);
    QCOMPARE(AnsiLowerCase(Text), Expected);
}

void TAnsiCollationTest::LowerCaseKeepsLengthOfEveryByte()
{
    for (int I = 0; I < 256; ++I) {
        const AnsiString B(1, static_cast<char>(I));
        const AnsiString L = AnsiLowerCase(B);
        QCOMPARE(L.size(), 1);
        // Only bytes that were changed are compared with Qt's lower case; for the rest, the length
        // is what is checked.
        if (L != B)
            QCOMPARE(AnsiToQString(L), AnsiToQString(B).toLower());
    }
}

QTEST_GUILESS_MAIN(TAnsiCollationTest)
#include "tst_AnsiCollation.moc"
