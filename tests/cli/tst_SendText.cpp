/*
 * Checks how text for a message is taken from raw UTF-8 bytes (MessageTextFromBytes) or from a
 * named entry in an ini file (StandardMessageText). Both give a TSendText: Ok tells whether Text,
 * in code page 1252, can be used or Error holds the reason. Qt Test runs Kept and Refused once for
 * each row of the _data slot of the same name, so a new case is normally just a new row. Kept
 * takes the replace flag from its row, while Refused always passes false.
 */
#include "cli/SendText.h"
#include "messages/StdMessages.h"
#include "platform/IniFile.h"
#include "support/TestDir.h"
#include <QtTest>

class TSendTextTest : public QObject {
    Q_OBJECT

private slots:
    // What a shell hands over becomes the text the window would hold.
    void Kept_data()
    {
        QTest::addColumn<QByteArray>("Given");
        QTest::addColumn<bool>("Replace");
        QTest::addColumn<QByteArray>("Text"); // code page 1252

        QTest::newRow("plain") << QByteArray("Hej") << false << QByteArray("Hej");
        // The literal is split before "b" because a hex escape takes in every hex digit that
        // follows; unsplit, \xA5b would be one escape.
        QTest::newRow("Danish letters") << QByteArray("bl\xC3\xA5" "b\xC3\xA6r \xC3\x98") << false
                                        << QByteArray("bl\xE5" "b\xE6r \xD8");
        // Each of these takes three bytes in UTF-8 and one in the code page: the euro sign E2 82
        // AC becomes 80.
        QTest::newRow("euro and quotes are in the code page")
            << QByteArray("\xE2\x82\xAC 5 \xE2\x80\x9Cja\xE2\x80\x9D") << false << QByteArray("\x80 5 \x93ja\x94");
        QTest::newRow("LF becomes CR LF") << QByteArray("a\nb") << false << QByteArray("a\r\nb");
        QTest::newRow("CR LF stays") << QByteArray("a\r\nb") << false << QByteArray("a\r\nb");
        QTest::newRow("lone CR becomes CR LF") << QByteArray("a\rb") << false << QByteArray("a\r\nb");
        // Only CR directly followed by LF is one break. Here LF ends the first line and the CR,
        // with "b" after it, ends a second.
        QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << false << QByteArray("a\r\n\r\nb");
        QTest::newRow("blank line kept") << QByteArray("a\n\nb") << false << QByteArray("a\r\n\r\nb");
        QTest::newRow("echo's break dropped") << QByteArray("Hej\n") << false << QByteArray("Hej");
        // Three breaks in a row, each written differently: CR LF, LF and a lone CR.
        QTest::newRow("every break at the end dropped") << QByteArray("Hej\r\n\n\r") << false << QByteArray("Hej");
        QTest::newRow("breaks in front kept") << QByteArray("\nHej") << false << QByteArray("\r\nHej");
        QTest::newRow("blanks kept") << QByteArray("  Hej  ") << false << QByteArray("  Hej  ");
        QTest::newRow("tab kept") << QByteArray("a\tb") << false << QByteArray("a\tb");
        QTest::newRow("byte-order mark dropped") << QByteArray("\xEF\xBB\xBFHej") << false << QByteArray("Hej");
        QTest::newRow("replace: check mark") << QByteArray("ok \xE2\x9C\x93") << true << QByteArray("ok ?");
        // Four bytes in UTF-8 and two QChars in a QString, yet one character to the reader, so one
        // question mark.
        QTest::newRow("replace: emoji is one ?") << QByteArray("a\xF0\x9F\x98\x80" "b") << true << QByteArray("a?b");
        // Only the escape character is replaced; "[0m" is ordinary text and stays.
        QTest::newRow("replace: control") << QByteArray("a\x1B[0mb") << true << QByteArray("a?[0mb");
        QTest::newRow("replace keeps what fits") << QByteArray("\xC3\xA6\xE2\x82\xAC") << true
                                                 << QByteArray("\xE6\x80");
    }
    void Kept()
    {
        QFETCH(QByteArray, Given);
        QFETCH(bool, Replace);
        QFETCH(QByteArray, Text);
        const TSendText R = MessageTextFromBytes(Given, Replace);
        QVERIFY2(R.Ok, qPrintable(R.Error));
        QCOMPARE(R.Text, Text);
    }

    // Each fault names what is wrong: the character and its place among
    // the characters given (a line break counted as given).
    void Refused_data()
    {
        QTest::addColumn<QByteArray>("Given");
        QTest::addColumn<QStringList>("Names");

        QTest::newRow("empty") << QByteArray() << QStringList{"tom"};
        QTest::newRow("only echo's break") << QByteArray("\n") << QStringList{"tom"};
        QTest::newRow("only a mark") << QByteArray("\xEF\xBB\xBF") << QStringList{"tom"};
        // Bytes are counted from 1: "b", "l", then E5, which opens a sequence that is never
        // completed.
        QTest::newRow("not UTF-8") << QByteArray("bl\xE5") << QStringList{"UTF-8", "byte 3"};
        QTest::newRow("check mark") << QByteArray("Hej \xE2\x9C\x93") << QStringList{"\"✓\"", "U+2713", "plads 5", "--erstat"};
        // The three letters fill six bytes, so a count by bytes would say 7 instead of 4.
        QTest::newRow("after Danish letters, by character")
            << QByteArray("\xC3\xA6\xC3\xB8\xC3\xA5\xE2\x9C\x93") << QStringList{"plads 4"};
        QTest::newRow("emoji counts one") << QByteArray("\xF0\x9F\x98\x80\xF0\x9F\x98\x80") << QStringList{"plads 1", "U+1F600"};
        // CR and LF take a place each: "a" is 1, CR 2, LF 3 and the check mark 4.
        QTest::newRow("after CR LF") << QByteArray("a\r\n\xE2\x9C\x93") << QStringList{"plads 4"};
        QTest::newRow("first of two") << QByteArray("\xE2\x80\x8B x \xE2\x9C\x93") << QStringList{"U+200B", "plads 1"};
        QTest::newRow("escape character") << QByteArray("a\x1B") << QStringList{"Kontroltegnet U+001B", "plads 2"};
        // The length is needed: without it QByteArray stops at the NUL and holds just "a", which
        // is valid text.
        QTest::newRow("NUL") << QByteArray("a\0b", 3) << QStringList{"U+0000"};
        QTest::newRow("C1 control") << QByteArray("\xC2\x81") << QStringList{"U+0081"};
    }
    void Refused()
    {
        QFETCH(QByteArray, Given);
        QFETCH(QStringList, Names);
        const TSendText R = MessageTextFromBytes(Given, false);
        QVERIFY(!R.Ok);
        for (const QString& N : Names)
            QVERIFY2(R.Error.contains(N), qPrintable(R.Error + " lacks " + N));
    }

    // Bad UTF-8 and an empty text stay faults with --erstat.
    void ReplaceDoesNotCoverEverything()
    {
        QVERIFY(!MessageTextFromBytes("bl\xE5", true).Ok);
        // The break at the end is dropped first, which leaves nothing to send and nothing to
        // replace.
        QVERIFY(!MessageTextFromBytes("\r\n", true).Ok);
    }

    // Each section is a message. Its Tekst holds the lines, each between \xA4 signs with commas in
    // between, and they come out joined by CR LF.
    void StandardMessages()
    {
        TTestDir Dir;
        Dir.Write("StdTekster.ini", "[M\xF8" "de]\r\nTekst=\xA4Husk m\xF8" "det\xA4,\xA4kl. 9\xA4\r\n"
                                    "[Tom]\r\nTekst=\r\n"
                                    "[Tak]\r\nTekst=Tak\r\n");
        TIniFile Ini(Dir.File("StdTekster.ini"));
        const TStdMessages Messages(Ini);

        // The file says "Møde": the name is found whatever its case, also when it has a Danish
        // letter.
        TSendText R = StandardMessageText(Messages, QString::fromUtf8("møde"));
        QVERIFY2(R.Ok, qPrintable(R.Error));
        QCOMPARE(R.Text, QByteArray("Husk m\xF8" "det\r\nkl. 9")); // no break after the last line

        R = StandardMessageText(Messages, QStringLiteral("Tom"));
        QVERIFY(!R.Ok);
        QVERIFY2(R.Error.contains("\"Tom\" er tom"), qPrintable(R.Error));

        R = StandardMessageText(Messages, QStringLiteral("Ferie"));
        QVERIFY(!R.Ok);
        QVERIFY2(R.Error.contains("\"Ferie\" findes ikke"), qPrintable(R.Error));
        // An unknown name is answered with the names that do exist, in the order of the file.
        QVERIFY2(R.Error.contains(QString::fromUtf8("\"Møde\", \"Tom\", \"Tak\"")), qPrintable(R.Error));

        // A name the code page cannot hold is no name in the file.
        QVERIFY(!StandardMessageText(Messages, QString::fromUtf8("Møde✓")).Ok);

        // This file was never written, so there are no names to list and the error says so
        // instead.
        TIniFile None(Dir.File("Ingen.ini"));
        R = StandardMessageText(TStdMessages(None), QStringLiteral("Tak"));
        QVERIFY(!R.Ok);
        QVERIFY2(R.Error.contains("ingen standard beskeder"), qPrintable(R.Error));
    }
};

QTEST_GUILESS_MAIN(TSendTextTest)
#include "tst_SendText.moc"
