/*
 * Checks the settings functions without a window: the password hash, reading the credentials,
 * loading and saving the setup values, and the two helpers for whole number fields. The tests that
 * need a settings file put raw bytes, or nothing at all, into a folder of their own, open a
 * TIniFile on it and compare what the functions return or leave on disk. The table tests take
 * their rows from the slot of the same name ending in _data, which Qt Test runs first. Tests share
 * no state, so they can run singly or in another order.
 */
#include "platform/Errors.h"
#include "settings/Settings.h"
#include "support/FileSizeLimit.h"
#include "support/TestDir.h"
#include <QtTest>

// Several slots bear the name of the free function they test. Inside the class that name finds the
// slot, so the function is called with a leading "::".
class TstSettings : public QObject {
    Q_OBJECT
private slots:
    void Md5Hex_data()
    {
        QTest::addColumn<QByteArray>("Text");
        // QFETCH looks a column up by this name and type, so both must agree with the test slot; a
        // mismatch shows only at run time.
        QTest::addColumn<QByteArray>("Digest");
        // The test suite of RFC 1321.
        QTest::newRow("empty") << QByteArray("") << QByteArray("d41d8cd98f00b204e9800998ecf8427e");
        QTest::newRow("a") << QByteArray("a") << QByteArray("0cc175b9c0f1b6a831c399e269772661");
        QTest::newRow("abc") << QByteArray("abc") << QByteArray("900150983cd24fb0d6963f7d28e17f72");
        QTest::newRow("message digest") << QByteArray("message digest") << QByteArray("f96b697d7cb7938d525a2f31aaf161d0");
        QTest::newRow("alphabet") << QByteArray("abcdefghijklmnopqrstuvwxyz") << QByteArray("c3fcd3d76192e4007dfb496cca67e13b");
        // 62 bytes: with the padding byte and the 8 length bytes that makes 71, so the padding
        // runs over into a second 64-byte block.
        QTest::newRow("alnum") << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")
                               << QByteArray("d174ab98d277d9f5a5611c2c9f419d9f");
        QTest::newRow("digits") << QByteArray("12345678901234567890123456789012345678901234567890123456789012345678901234567890")
                                << QByteArray("57edf4a22be3c955ac49da2e2107b67a");
        // The password is hashed as code page 1252 bytes: "æ" is the one byte 0xE6.
        QTest::newRow("cp1252 byte") << QByteArray("\xE6") << QByteArray("31551a3ae59f0596d967b3f757662894");
        // The setup page test expects this same digest after typing the password as Unicode text.
        QTest::newRow("password with cp1252 letter") << QByteArray("kode\xE5") << QByteArray("e49c5a9e10816fa243cf7c87e2c24906");
        QTest::newRow("password") << QByteArray("hemmelig") << QByteArray("fbd04cf8234eb66b263908ace3f5aac0");
    }
    void Md5Hex()
    {
        QFETCH(QByteArray, Text);
        QFETCH(QByteArray, Digest);
        QCOMPARE(::Md5Hex(Text), Digest);
    }

    void HasCredentials_data()
    {
        QTest::addColumn<QByteArray>("Ini");
        QTest::addColumn<bool>("Expected");
        // Not hexadecimal on purpose: a stored digest is judged by its length of 32, not by its
        // characters.
        const QByteArray D32(32, 'x');
        // A null array, which the test slot tells apart from an empty one: no file is written at
        // all.
        QTest::newRow("no file") << QByteArray() << false;
        QTest::newRow("both present") << "[System]\r\nMobilnummer=12345678\r\nAdgangskode=" + D32 + "\r\n" << true;
        QTest::newRow("any 32 chars") << "[System]\r\nMobilnummer=1\r\nAdgangskode=" + QByteArray(32, '#') + "\r\n" << true;
        QTest::newRow("31 chars") << "[System]\r\nMobilnummer=1\r\nAdgangskode=" + QByteArray(31, 'a') + "\r\n" << false;
        QTest::newRow("33 chars") << "[System]\r\nMobilnummer=1\r\nAdgangskode=" + QByteArray(33, 'a') + "\r\n" << false;
        // The quotes keep the three blanks from being trimmed on reading, so this row shows that a
        // number of blanks alone counts as missing.
        QTest::newRow("blank mobile") << "[System]\r\nMobilnummer=\"   \"\r\nAdgangskode=" + D32 + "\r\n" << false;
        // The explicit QByteArray is needed: Qt Test stores a bare literal as a QString, which
        // does not fit the column.
        QTest::newRow("no digest") << QByteArray("[System]\r\nMobilnummer=12345678\r\n") << false;
        QTest::newRow("other section") << "[Andet]\r\nMobilnummer=1\r\nAdgangskode=" + D32 + "\r\n" << false;
    }
    void HasCredentials()
    {
        QFETCH(QByteArray, Ini);
        QFETCH(bool, Expected);
        TTestDir Dir;
        if (!Ini.isNull()) Dir.Write("PelkoVivozav.ini", Ini);
        TIniFile File(Dir.File("PelkoVivozav.ini"));
        QCOMPARE(::HasCredentials(File), Expected);
    }

    void CredentialsAreReadUntrimmed()
    {
        TTestDir Dir;
        Dir.Write("PelkoVivozav.ini", "[System]\r\nMobilnummer=\" 1234 \"\r\n");
        TIniFile File(Dir.File("PelkoVivozav.ini"));
        // The quotes are gone but the blanks stay, since the number is handed on just as it was
        // read.
        QCOMPARE(ReadCredentials(File).Mobile, QByteArray(" 1234 "));
    }

    void DefaultsWithoutFile()
    {
        TTestDir Dir;
        TIniFile File(Dir.File("PelkoVivozav.ini"));
        const TSetupValues V = LoadSetupValues(File);
        QCOMPARE(V.Mobilnummer, QByteArray());
        QCOMPARE(V.Adgangskode, QByteArray());
        QVERIFY(V.CheckMobilOgKode);
        QVERIFY(!V.BekraeftAfsendelse);
        QCOMPARE(V.BekraeftAfsendelseAntal, 0);
        QCOMPARE(V.HentSaldoMinutter, 10);
        QVERIFY(!V.StartMedWindows);
        QVERIFY(!V.SendTilTray);
        // Loading must not create the file as a side effect.
        QVERIFY(!Dir.Exists("PelkoVivozav.ini"));
    }

    void GarbageValuesReadAsDefaultsOrClamped()
    {
        TTestDir Dir;
        // The literal is split after \xE6 because a hexadecimal escape takes in every hex digit
        // that follows, and the "f" of "ft" is one.
        Dir.Write("PelkoVivozav.ini",
                  "[System]\r\nCheck mobil og kode ved program start=maybe\r\nBekr\xE6" "ft afsendelse=yes\r\n"
                  "Bekr\xE6" "ft afsendelse ved antal=1500\r\nHent saldo antal minutter=5\r\n"
                  "Start sammen med Windows=0x1\r\nSend til tray=\r\n\x01\x02garbage\xFF\r\n");
        TIniFile File(Dir.File("PelkoVivozav.ini"));
        const TSetupValues V = LoadSetupValues(File);
        QVERIFY(V.CheckMobilOgKode);          // a word gives the default
        QVERIFY(!V.BekraeftAfsendelse);       // "yes" is no whole number
        QCOMPARE(V.BekraeftAfsendelseAntal, 999);
        QCOMPARE(V.HentSaldoMinutter, 10);    // the page shows 10 ...
        QCOMPARE(ReadSetting(File, SettingsKeys::HentSaldoMinutter), 5); // ... the timer still sees 5
        QVERIFY(V.StartMedWindows);           // hexadecimal 1
        // A key with nothing after the equals sign reads as off.
        QVERIFY(!V.SendTilTray);
    }

    void SaveRoundTripsEveryKey()
    {
        TTestDir Dir;
        TIniFile File(Dir.File("PelkoVivozav.ini"));
        TSetupValues V;
        V.Mobilnummer = " 12 34 ";
        V.Adgangskode = "hemmelig";
        V.CheckMobilOgKode = false;
        V.BekraeftAfsendelse = true;
        V.BekraeftAfsendelseAntal = 7;
        V.HentSaldoMinutter = 60;
        V.StartMedWindows = true;
        V.SendTilTray = true;
        // True says that the password is newly typed plain text and has to be hashed. A loaded
        // page already holds the digest, so it is saved with false; true would hash the digest
        // again.
        SaveSetupValues(File, V, true);

        const TSetupValues R = LoadSetupValues(File);
        QCOMPARE(R.Mobilnummer, QByteArray("12 34")); // the profile functions trim values on reading
        QCOMPARE(R.Adgangskode, QByteArray("fbd04cf8234eb66b263908ace3f5aac0"));
        QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(QString::fromLatin1(R.Adgangskode)).hasMatch());
        QCOMPARE(R.CheckMobilOgKode, false);
        QCOMPARE(R.BekraeftAfsendelse, true);
        QCOMPARE(R.BekraeftAfsendelseAntal, 7);
        QCOMPARE(R.HentSaldoMinutter, 60);
        QCOMPARE(R.StartMedWindows, true);
        QCOMPARE(R.SendTilTray, true);
        // The file holds code page 1252 keys and CR LF line ends.
        const QByteArray Bytes = Dir.Read("PelkoVivozav.ini");
        QVERIFY(Bytes.contains("Bekr\xE6" "ft afsendelse=1\r\n"));
        // The plain password must not reach the file in any place.
        QVERIFY(!Bytes.contains("hemmelig"));

        // Saving the loaded page again without editing the password keeps the digest.
        SaveSetupValues(File, R, false);
        QCOMPARE(LoadSetupValues(File).Adgangskode, ::Md5Hex("hemmelig"));
    }

    void FailedSaveLeavesEveryOldValue()
    {
        // The page's values go to the file in one replacement: a save that
        // fails (or is killed) half-way never leaves a new mobile number
        // beside the old password digest.
        TTestDir Dir;
        const QByteArray Old = "[System]\r\nMobilnummer=11111111\r\nAdgangskode=" + ::Md5Hex("gammel") + "\r\n";
        Dir.Write("PelkoVivozav.ini", Old);
        TIniFile File(Dir.File("PelkoVivozav.ini"));
        TSetupValues V;
        V.Mobilnummer = "22222222";
        V.Adgangskode = "ny";
        // Stays empty if the save does not throw, so the comparison after the block fails in that
        // case too.
        QString Error;
        {
            // Room for the new mobile number alone, not for the other keys.
            TFileSizeLimit Limit(rlim_t(Old.size() + 8));
            // Without a limit in force the save would succeed and the test would prove nothing.
            // The inner block ends the limit before the file is read back and saved again.
            QVERIFY(Limit.Active());
            try {
                SaveSetupValues(File, V, true);
            } catch (const EIniFileError& E) {
                Error = E.Message();
            }
        }
        QCOMPARE(Error, "Unable to write to " + Dir.File("PelkoVivozav.ini"));
        QCOMPARE(Dir.Read("PelkoVivozav.ini"), Old);
        // The same TIniFile object must still be usable after a failed write.
        SaveSetupValues(File, V, true);
        QCOMPARE(ReadCredentials(File).Mobile, QByteArray("22222222"));
        QCOMPARE(ReadCredentials(File).Digest, ::Md5Hex("ny"));
    }

    void WholeNumberFieldValue_data()
    {
        QTest::addColumn<QString>("Text");
        QTest::addColumn<int>("Minimum");
        QTest::addColumn<int>("Maximum");
        QTest::addColumn<int>("Expected");
        // The bounds 10 to 60 and 0 to 999 are those of the page's two number fields, for the
        // balance minutes and the confirmation count.
        QTest::newRow("inside") << "30" << 10 << 60 << 30;
        QTest::newRow("at the minimum") << "10" << 10 << 60 << 10;
        QTest::newRow("at the maximum") << "60" << 10 << 60 << 60;
        QTest::newRow("below") << "5" << 10 << 60 << 10;
        QTest::newRow("above") << "1500" << 0 << 999 << 999;
        QTest::newRow("plus sign") << "+42" << 10 << 60 << 42;
        QTest::newRow("negative") << "-5" << 0 << 999 << 0;
        QTest::newRow("leading zeros") << "0050" << 0 << 999 << 50;
        QTest::newRow("blanks around") << " 42 " << 10 << 60 << 42;
        // Too long for an int, yet not treated as unreadable: the sign decides which bound is
        // taken, here 999 and in the next row 10.
        QTest::newRow("beyond int, above") << "99999999999999999999999" << 0 << 999 << 999;
        QTest::newRow("beyond int, below") << "-99999999999999999999999" << 10 << 60 << 10;
        // Text that is no whole number gives the minimum, here 10.
        QTest::newRow("empty") << "" << 10 << 60 << 10;
        QTest::newRow("sign alone") << "-" << 0 << 999 << 0;
        QTest::newRow("decimal point") << "1.5" << 10 << 60 << 10;
        // Blanks are dropped at the ends only; joining the digits would give 42, which is in range
        // and would show.
        QTest::newRow("inner blank") << "4 2" << 10 << 60 << 10;
        QTest::newRow("two signs") << "+-3" << 0 << 999 << 0;
        // 0x1F would be 31 and in range, so the 10 shows that hexadecimal is refused here,
        // although the file reader takes 0x1 as 1.
        QTest::newRow("hexadecimal") << "0x1F" << 10 << 60 << 10;
        // The file holds ASCII digits; the field shows and reads those alone.
        QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("٣٠") << 10 << 60 << 10;
        QTest::newRow("full-width digits") << QString::fromUtf8("３０") << 10 << 60 << 10;
    }
    void WholeNumberFieldValue()
    {
        QFETCH(QString, Text);
        QFETCH(int, Minimum);
        QFETCH(int, Maximum);
        QFETCH(int, Expected);
        QCOMPARE(::WholeNumberFieldValue(Text, Minimum, Maximum), Expected);
    }

    void WholeNumberFieldAccepts_data()
    {
        QTest::addColumn<QString>("Characters");
        QTest::addColumn<bool>("Accepted");
        // The filter sees one character at a time and knows nothing of its place, so "+-3" and
        // "1.5" can be typed; WholeNumberFieldValue settles them afterwards.
        QTest::newRow("digits, signs, decimal separator") << "0123456789+-." << true;
        QTest::newRow("letters, blank, comma, line ends") << "aZ ,\r\n\t" << false;
        QTest::newRow("other digits") << QString::fromUtf8("٣۳३３") << false;
    }
    void WholeNumberFieldAccepts()
    {
        QFETCH(QString, Characters);
        QFETCH(bool, Accepted);
        // Tested singly, so that one wrong character fails the row and is named in the message.
        for (const QChar C : Characters)
            QVERIFY2(::WholeNumberFieldAccepts(C) == Accepted, qPrintable(QString(C)));
    }
};

// Runs on a QCoreApplication, so no display is needed; widgets cannot be created in these tests.
QTEST_GUILESS_MAIN(TstSettings)
#include "tst_settings.moc"
