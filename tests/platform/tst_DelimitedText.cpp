/*
 * Checks that a list of byte strings survives being written as one delimited text and read back,
 * for two pairs of delimiter and quote character. Fixed rows pin the exact text the writer gives
 * and how the reader takes texts the writer would not produce. Random lists and then an exhaustive
 * set of short ones go through both functions, with the original list as the expected result. The
 * random and exhaustive slots share one data table, so a pair added there is tested by both.
 */
#include "platform/DelimitedText.h"
#include <QRandomGenerator>
#include <QtTest>

using TLines = QList<AnsiString>;

namespace {

constexpr char Cur = '\xA4'; // the currency sign that quotes the stored messages

// Prints each line as hex, so that NUL, blanks and high bytes can be told apart in a failure
// message.
QString Show(const TLines& Lines)
{
    QStringList Parts;
    for (const AnsiString& L : Lines)
        Parts << QString::fromLatin1(L.toHex());
    return "[" + Parts.join(',') + "]";
}

} // namespace

class TDelimitedTextTest : public QObject {
    Q_OBJECT

private slots:
    void Write_data();
    void Write();
    void Read_data();
    void Read();
    void RandomRoundTrip_data();
    void RandomRoundTrip();
    // Qt Test looks for a data function by the slot's own name, so this one forwards to the shared
    // table.
    void ExhaustiveShortLists_data() { RandomRoundTrip_data(); }
    void ExhaustiveShortLists();
};

void TDelimitedTextTest::Write_data()
{
    QTest::addColumn<TLines>("Lines");
    QTest::addColumn<char>("Delimiter");
    QTest::addColumn<char>("Quote");
    QTest::addColumn<QByteArray>("Text");

    QTest::newRow("no lines") << TLines {} << ',' << Cur << QByteArray();
    // A single empty line needs the quote pair, because an empty text already means no lines at
    // all.
    QTest::newRow("one empty line") << TLines { "" } << ',' << Cur << QByteArray("\xA4\xA4");
    QTest::newRow("one word bare") << TLines { "Hej" } << ',' << Cur << QByteArray("Hej");
    QTest::newRow("comma and blank, blank")
        << TLines { "Hej, du", "ses snart" } << ',' << Cur << QByteArray("\xA4Hej, du\xA4,\xA4ses snart\xA4");
    // Read from the left: opening quote, 5, the quote character doubled, closing quote.
    QTest::newRow("quote char doubled") << TLines { "5\xA4" } << ',' << Cur
                                        << QByteArray("\xA4"
                                                      "5\xA4\xA4\xA4");
    // Between other items an empty line needs no quotes, as the delimiters alone show where it
    // stands. Two empty lines are thus a single comma.
    QTest::newRow("empty among others") << TLines { "a", "", "b" } << ',' << Cur << QByteArray("a,,b");
    QTest::newRow("two empty lines") << TLines { "", "" } << ',' << Cur << QByteArray(",");
    QTest::newRow("empty first") << TLines { "", "a" } << ',' << Cur << QByteArray(",a");
    QTest::newRow("empty last") << TLines { "a", "" } << ',' << Cur << QByteArray("a,");
    QTest::newRow("control char quoted") << TLines { "a\tb", "\x01" } << ',' << Cur
                                         << QByteArray("\xA4"
                                                       "a\tb\xA4,\xA4\x01\xA4");
    // Unlike the control characters in the row above, NUL does not cause quoting. The length 3 is
    // given because a NUL would otherwise end the text.
    QTest::newRow("NUL stands bare") << TLines { QByteArray("a\0b", 3) } << ',' << Cur << QByteArray("a\0b", 3);
    QTest::newRow("high bytes bare") << TLines { "\xE6\xF8\xE5\x80" } << ',' << Cur << QByteArray("\xE6\xF8\xE5\x80");
    QTest::newRow("double quote is ordinary with currency quote")
        << TLines { "\"x\"" } << ',' << Cur << QByteArray("\"x\"");
    // The first item is quoted for its blanks, while the digits stand bare.
    QTest::newRow("recipients") << TLines { "87654321 > Poul Andersen", "12345678" } << '-' << '"'
                                << QByteArray("\"87654321 > Poul Andersen\"-12345678");
    QTest::newRow("dash quoted with dash delimiter")
        << TLines { "a-b", "c\"d" } << '-' << '"' << QByteArray("\"a-b\"-\"c\"\"d\"");
    // What needs quoting depends on the delimiter in use: the comma is an ordinary character here,
    // as the dash is with a comma delimiter.
    QTest::newRow("comma bare with dash delimiter") << TLines { "a,b" } << '-' << '"' << QByteArray("a,b");
}

void TDelimitedTextTest::Write()
{
    QFETCH(TLines, Lines);
    QFETCH(char, Delimiter);
    QFETCH(char, Quote);
    QFETCH(QByteArray, Text);
    QCOMPARE(DelimitedText(Lines, Delimiter, Quote), Text);
    // Each row is also read back, so a row must hold a text that the reader turns into the very
    // same lines.
    QCOMPARE(ParseDelimitedText(Text, Delimiter, Quote), Lines);
}

void TDelimitedTextTest::Read_data()
{
    // Texts the writer does not produce: hand-edited or cut values.
    QTest::addColumn<QByteArray>("Text");
    QTest::addColumn<TLines>("Lines");
    QTest::newRow("empty") << QByteArray() << TLines {};
    QTest::newRow("blanks only") << QByteArray(" \t\r\n") << TLines {};
    // A blank outside quotes ends an item just as a delimiter does, which is why the writer has to
    // quote lines with blanks.
    QTest::newRow("two words read as two lines") << QByteArray("Hej du") << TLines { "Hej", "du" };
    QTest::newRow("trailing delimiter") << QByteArray("a,b,") << TLines { "a", "b", "" };
    QTest::newRow("lone delimiter") << QByteArray(",") << TLines { "", "" };
    QTest::newRow("blanks around items") << QByteArray("  a ,  b  ") << TLines { "a", "b" };
    // A delimiter at the very end adds an empty line, as two rows up, but a blank after it takes
    // that line away again.
    QTest::newRow("blank after trailing delimiter") << QByteArray("a, ") << TLines { "a" };
    // A quote character opens a quoted item only at the item's start. Further in, it is plain
    // text.
    QTest::newRow("quote inside unquoted item") << QByteArray("a\xA4"
                                                              "b")
                                                << TLines { "a\xA4"
                                                            "b" };
    QTest::newRow("two quote chars") << QByteArray("\xA4\xA4") << TLines { "" };
    // After the opening quote the doubled pair still gives one quote character, and the rest up to
    // the end belongs to the item, blanks included.
    QTest::newRow("unterminated quoted item takes the rest") << QByteArray("a,\xA4"
                                                                           "b c\xA4\xA4 d")
                                                             << TLines { "a", "b c\xA4 d" };
    QTest::newRow("lone opening quote") << QByteArray("\xA4") << TLines { "" };
    // The closing quote ends the item by itself, so b begins a new one without a delimiter between
    // them.
    QTest::newRow("text after closing quote starts an item") << QByteArray("\xA4"
                                                                           "a\xA4"
                                                                           "b")
                                                             << TLines { "a", "b" };
    QTest::newRow("CR LF between items") << QByteArray("a\r\nb") << TLines { "a", "b" };
}

void TDelimitedTextTest::Read()
{
    QFETCH(QByteArray, Text);
    QFETCH(TLines, Lines);
    QCOMPARE(ParseDelimitedText(Text, ',', Cur), Lines);
}

void TDelimitedTextTest::RandomRoundTrip_data()
{
    QTest::addColumn<char>("Delimiter");
    QTest::addColumn<char>("Quote");
    QTest::newRow("comma, currency sign") << ',' << Cur;
    QTest::newRow("dash, double quote") << '-' << '"';
}

void TDelimitedTextTest::RandomRoundTrip()
{
    QFETCH(char, Delimiter);
    QFETCH(char, Quote);
    // Rich in what the format treats specially: blanks, both delimiters, both
    // quote characters, NUL, and bytes above 127.
    const QByteArray Alphabet("\0\x01\t\n\r \x1F\x20,-\"\xA4\xA4\xA4\"\"ab\x7F\x80\x81\xE6\xFF", 24);
    // The fixed seed gives the same lists on each run, so a failure can be repeated.
    QRandomGenerator Random(20111214);
    for (int Round = 0; Round < 5000; ++Round) {
        TLines Lines;
        // The bound itself is left out: 0 to 5 lines, with the empty list among them.
        const int Count = Random.bounded(6);
        for (int L = 0; L < Count; ++L) {
            AnsiString Line;
            // Many empty and one-character lines: that is where the edge cases are.
            const int Length = Random.bounded(3) == 0 ? 0 : Random.bounded(1, 8);
            // Length is 0 in about a third of the cases and otherwise 1 to 7. Characters that
            // stand more than once in the alphabet are drawn more often.
            for (int C = 0; C < Length; ++C)
                Line.append(Alphabet[Random.bounded(int(Alphabet.size()))]);
            Lines.append(Line);
        }
        const AnsiString Text = DelimitedText(Lines, Delimiter, Quote);
        const TLines Back = ParseDelimitedText(Text, Delimiter, Quote);
        // Compared by hand so that the message can show the list, its text and what came back, all
        // in hex.
        if (Back != Lines)
            QFAIL(qPrintable(
                QStringLiteral("%1 -> %2 -> %3").arg(Show(Lines), QString::fromLatin1(Text.toHex()), Show(Back))));
    }
}

void TDelimitedTextTest::ExhaustiveShortLists()
{
    QFETCH(char, Delimiter);
    QFETCH(char, Quote);
    // Every list of up to three entries, each entry up to two characters.
    QByteArray Alphabet("a \0", 3);
    Alphabet += Delimiter;
    Alphabet += Quote;
    // The entries number 31: the empty one, 5 of one character and 25 of two.
    TLines Entries { AnsiString() };
    for (const char C : Alphabet)
        Entries << AnsiString(1, C);
    for (const char C : Alphabet)
        for (const char D : Alphabet)
            Entries << (AnsiString(1, C) + D);
    // The empty list is the seed from which the first round builds the lists of one entry.
    QList<TLines> Lists { TLines {} };
    for (int Length = 1; Length <= 3; ++Length) {
        // New lists are gathered apart, since Lists must not grow while it is being walked. The
        // size test picks those of the previous round, and the total is 1 + 31 + 961 + 29791 =
        // 30784 lists.
        QList<TLines> Longer;
        for (const TLines& L : Lists)
            if (L.size() == Length - 1)
                for (const AnsiString& E : Entries)
                    Longer << (L + TLines { E });
        Lists += Longer;
    }
    for (const TLines& Lines : Lists) {
        const AnsiString Text = DelimitedText(Lines, Delimiter, Quote);
        if (ParseDelimitedText(Text, Delimiter, Quote) != Lines)
            QFAIL(qPrintable(Show(Lines)));
    }
}

QTEST_GUILESS_MAIN(TDelimitedTextTest)
#include "tst_DelimitedText.moc"
