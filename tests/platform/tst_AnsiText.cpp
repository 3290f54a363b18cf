/*
 * Checks the conversion between single-byte text and Unicode, and the trimming, upper-casing and
 * comparing of such text. The test slots share no state and can run in any order. Where a slot has
 * a partner ending in _data, Qt Test calls the partner first to fill a table, then runs the slot
 * once per row, and QFETCH reads the columns by name. Two slots walk through the 256 byte values
 * instead, so a wrong mapping shows up even where no row names it.
 */
#include "platform/AnsiText.h"
#include <QtTest>

class TAnsiTextTest : public QObject {
    Q_OBJECT

private slots:
    void EveryByteRoundTrips();
    void HighRange_data();
    void HighRange();
    void UnmappableBecomesQuestionMark_data();
    void UnmappableBecomesQuestionMark();
    void Utf8Boundary();
    void Trim_data();
    void Trim();
    void UpperCase_data();
    void UpperCase();
    void UpperCaseKeepsLengthOfEveryByte();
    void CompareIsATotalOrder();
    void CompareCollates();
};

void TAnsiTextTest::EveryByteRoundTrips()
{
    AnsiString All(256, Qt::Uninitialized);
    for (int I = 0; I < 256; ++I)
        All[I] = static_cast<char>(I);
    const QString Unicode = AnsiToQString(All);
    QCOMPARE(Unicode.size(), 256);
    QCOMPARE(QStringToAnsi(Unicode), All);
    QCOMPARE(Utf8ToAnsi(AnsiToUtf8(All)), All);
    // The Latin-1 part is the identity.
    for (int I = 0xA0; I < 256; ++I)
        QCOMPARE(Unicode.at(I).unicode(), char16_t(I));
}

void TAnsiTextTest::HighRange_data()
{
    QTest::addColumn<int>("Byte");
    QTest::addColumn<int>("Code");
    // Indexed by byte minus 0x80, so index 31 is byte 0x9F with U+0178. Five bytes map to the
    // control code of their own number: 0x81, 0x8D, 0x8F, 0x90 and 0x9D.
    const int Codes[32] = { 0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC,
        0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178 };
    for (int I = 0; I < 32; ++I)
        QTest::addRow("0x%02X", 0x80 + I) << 0x80 + I << Codes[I];
}

void TAnsiTextTest::HighRange()
{
    QFETCH(int, Byte);
    QFETCH(int, Code);
    const AnsiString B(1, static_cast<char>(Byte));
    QCOMPARE(AnsiToQString(B), QString(QChar(Code)));
    QCOMPARE(QStringToAnsi(QString(QChar(Code))), B);
}

void TAnsiTextTest::UnmappableBecomesQuestionMark_data()
{
    QTest::addColumn<QString>("Text");
    QTest::addColumn<QByteArray>("Expected");
    // Byte 0x80 already stands for U+20AC. If U+0080 passed through as that byte, it would read
    // back as the euro sign.
    QTest::newRow("C1 control with a printable byte") << QString(QChar(0x80)) << QByteArray("?");
    QTest::newRow("C1 control 0x9F") << QString(QChar(0x9F)) << QByteArray("?");
    QTest::newRow("Latin Extended") << QStringLiteral("a\u0100b") << QByteArray("a?b");
    QTest::newRow("Greek") << QStringLiteral("\u03A9") << QByteArray("?");
    QTest::newRow("outside the basic plane is one character")
        << QString::fromUtf8("x\xF0\x9F\x98\x80y") << QByteArray("x?y");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QByteArray("?");
}

void TAnsiTextTest::UnmappableBecomesQuestionMark()
{
    QFETCH(QString, Text);
    QFETCH(QByteArray, Expected);
    QCOMPARE(QStringToAnsi(Text), Expected);
}

void TAnsiTextTest::Utf8Boundary()
{
    // Three letters of two UTF-8 bytes each and a euro sign of three: 4 bytes in, 9 out.
    QCOMPARE(AnsiToUtf8("\xE6\xF8\xE5\x80"), QByteArray("\xC3\xA6\xC3\xB8\xC3\xA5\xE2\x82\xAC"));
    QCOMPARE(Utf8ToAnsi("\xC3\x86\xC3\x98\xC3\x85 \xE2\x80\x9Cx\xE2\x80\x9D"), AnsiString("\xC6\xD8\xC5 \x93x\x94"));
    // Broken UTF-8 cannot give a byte that was never sent.
    QCOMPARE(Utf8ToAnsi("a\xC3"), AnsiString("a?"));
}

void TAnsiTextTest::Trim_data()
{
    QTest::addColumn<QByteArray>("Text");
    QTest::addColumn<QByteArray>("Expected");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("blanks only") << QByteArray(" \t\r\n", 4) << QByteArray();
    // The explicit length keeps the bytes after the first NUL. Codes up to 32 go at both ends,
    // while the blank between a and b stays.
    QTest::newRow("code 0 and 32") << QByteArray("\0 a b \0\x1F", 8) << QByteArray("a b");
    QTest::newRow("no-break space stays") << QByteArray("\xA0x\xA0") << QByteArray("\xA0x\xA0");
    QTest::newRow("high bytes stay") << QByteArray(" \xE6\x80 ") << QByteArray("\xE6\x80");
}

void TAnsiTextTest::Trim()
{
    QFETCH(QByteArray, Text);
    QFETCH(QByteArray, Expected);
    QCOMPARE(TrimAnsi(Text), Expected);
}

void TAnsiTextTest::UpperCase_data()
{
    QTest::addColumn<QByteArray>("Text");
    QTest::addColumn<QByteArray>("Expected");
    QTest::newRow("Danish") << QByteArray("\xE6\xF8\xE5 abc") << QByteArray("\xC6\xD8\xC5 ABC");
    // The capital of U+00FF is U+0178, which lies at 0x9F and not 0x20 below, as for the letters
    // in the row above.
    QTest::newRow("y diaeresis to the 0x9F letter") << QByteArray("\xFF") << QByteArray("\x9F");
    QTest::newRow("s caron, oe, z caron") << QByteArray("\x9A\x9C\x9E") << QByteArray("\x8A\x8C\x8E");
    // Unicode's full upper case of sharp s is SS, which would lengthen the text. The literal is
    // split because the e would otherwise count as another hex digit of the escape.
    QTest::newRow("sharp s stays") << QByteArray("stra\xDF"
                                                 "e")
                                   << QByteArray("STRA\xDF"
                                                 "E");
    // The Unicode capital of the micro sign is the Greek mu, U+039C, which has no byte here.
    QTest::newRow("micro sign stays") << QByteArray("\xB5") << QByteArray("\xB5");
    QTest::newRow("upper and signs unchanged") << QByteArray("\xC6"
                                                             "1,\x80")
                                               << QByteArray("\xC6"
                                                             "1,\x80");
}

void TAnsiTextTest::UpperCase()
{
    QFETCH(QByteArray, Text);
    QFETCH(QByteArray, Expected);
    QCOMPARE(AnsiUpperCase(Text), Expected);
}

void TAnsiTextTest::UpperCaseKeepsLengthOfEveryByte()
{
    for (int I = 0; I < 256; ++I) {
        const AnsiString B(1, static_cast<char>(I));
        const AnsiString U = AnsiUpperCase(B);
        QCOMPARE(U.size(), 1);
        // Whatever the upper form, it must be a character of the code page
        // that the Unicode upper-casing agrees with, or the byte itself.
        if (U != B)
            QCOMPARE(AnsiToQString(U), AnsiToQString(B).toUpper());
    }
}

void TAnsiTextTest::CompareIsATotalOrder()
{
    // Picked to be hard for a collation: case pairs, 0xE6 beside ae, 0xE5 beside aa, and texts
    // that differ in a control character alone.
    const QList<AnsiString> Texts = { "", "a", "A", "b", "B", "\xE6", "\xC6", "ae", "AE", "a\x01", "a\x02", "\xE5",
        "aa", "\x80", "?", "\xA0", " ", "z" };
    for (const AnsiString& A : Texts) {
        QCOMPARE(AnsiCompareStr(A, A), 0);
        for (const AnsiString& B : Texts) {
            const int AB = AnsiCompareStr(A, B);
            const int BA = AnsiCompareStr(B, A);
            // Swapping the arguments must swap the sign. Only signs are compared, so the size of
            // the result is left free.
            QVERIFY2((AB < 0) == (BA > 0) && (AB == 0) == (BA == 0), qPrintable(A.toHex() + " " + B.toHex()));
            // Different texts never compare equal, whatever the collation ignores.
            if (A != B)
                QVERIFY2(AB != 0, qPrintable(A.toHex() + " " + B.toHex()));
            // Transitivity: A before B and B before C must put A before C. Sorting relies on this.
            for (const AnsiString& C : Texts)
                if (AB < 0 && AnsiCompareStr(B, C) < 0)
                    QVERIFY(AnsiCompareStr(A, C) < 0);
        }
    }
}

void TAnsiTextTest::CompareCollates()
{
    QVERIFY(AnsiCompareStr("abc", "abd") < 0);
    QVERIFY(AnsiCompareStr("b", "a") > 0);
    QVERIFY(AnsiCompareStr("", "a") < 0);
}

QTEST_GUILESS_MAIN(TAnsiTextTest)
#include "tst_AnsiText.moc"
