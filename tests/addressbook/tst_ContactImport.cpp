#include "addressbook/ContactImport.h"
#include <QtTest>

using TLines = QList<QByteArray>;

namespace {

// Persons as "first|last|number", so a failure shows what came out.
TLines Persons(const QList<TImportedPerson>& List)
{
    TLines Lines;
    for (const TImportedPerson& P : List)
        Lines.append(P.FirstName + "|" + P.LastName + "|" + P.Number);
    return Lines;
}

QByteArray Contact(const QByteArray& First, const QByteArray& Last, const QByteArray& Number)
{
    return "<Contact><FirstName>" + First + "</FirstName><LastName>" + Last + "</LastName><Number>" + Number
        + "</Number></Contact>";
}

QByteArray Answer(const QByteArray& Contacts) { return "<Contacts>" + Contacts + "</Contacts>"; }

} // namespace

class TContactImportTest : public QObject {
    Q_OBJECT

private slots:
    void FileText_data();
    void FileText();
    void Lines_data();
    void Lines();
    void Csv_data();
    void Csv();
    void CsvEmptyFileHasNoLines();
    void Remote_data();
    void Remote();
    void RemoteLaidOutWithLineBreaks_data();
    void RemoteLaidOutWithLineBreaks();
};

void TContactImportTest::FileText_data()
{
    QTest::addColumn<QByteArray>("Bytes");
    QTest::addColumn<QByteArray>("Text");
    QTest::newRow("ASCII") << QByteArray("Fornavn;Nummer\r\nHans;1\r\n") << QByteArray("Fornavn;Nummer\r\nHans;1\r\n");
    QTest::newRow("UTF-8") << QByteArray("S\xC3\xB8ren;\xC3\x86"
                                         "bel\xC3\xB8")
                           << QByteArray("S\xF8ren;\xC6"
                                         "bel\xF8");
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBFS\xC3\xB8ren") << QByteArray("S\xF8ren");
    QTest::newRow("BOM on ASCII dropped") << QByteArray("\xEF\xBB\xBF"
                                                        "Fornavn")
                                          << QByteArray("Fornavn");
    QTest::newRow("code page 1252") << QByteArray("S\xF8ren;\xC6"
                                                  "ble")
                                    << QByteArray("S\xF8ren;\xC6"
                                                  "ble");
    QTest::newRow("euro in UTF-8") << QByteArray("\xE2\x82\xAC") << QByteArray("\x80");
    QTest::newRow("outside the code page") << QByteArray("\xC5\x81ukasz;\xF0\x9F\x98\x80") << QByteArray("?ukasz;?");
    QTest::newRow("cut-off UTF-8 is code page 1252") << QByteArray("Ren\xC3") << QByteArray("Ren\xC3");
    QTest::newRow("overlong form is code page 1252") << QByteArray("a\xC0\xAF") << QByteArray("a\xC0\xAF");
    QTest::newRow("BOM then broken UTF-8") << QByteArray("\xEF\xBB\xBF"
                                                         "a\xF8")
                                           << QByteArray("a?");
    // "Unicode text" from an editor or a spreadsheet: UTF-16 behind its mark.
    const QString Utf16Text = QString::fromUtf8("Fornavn;Nummer\r\nSøren Ærø;1\r\nŁukasz;2\r\n");
    const QByteArray Utf16Ansi = "Fornavn;Nummer\r\nS\xF8ren \xC6r\xF8;1\r\n?ukasz;2\r\n";
    QByteArray LittleEndian("\xFF\xFE");
    QByteArray BigEndian("\xFE\xFF");
    for (const QChar C : Utf16Text) {
        LittleEndian.append(char(C.unicode() & 0xFF)).append(char(C.unicode() >> 8));
        BigEndian.append(char(C.unicode() >> 8)).append(char(C.unicode() & 0xFF));
    }
    QTest::newRow("UTF-16 little endian with BOM") << LittleEndian << Utf16Ansi;
    QTest::newRow("UTF-16 big endian with BOM") << BigEndian << Utf16Ansi;
    QTest::newRow("NUL kept for the line reader") << QByteArray("a\0\xC3\xB8", 4) << QByteArray("a\0\xF8", 3);
}

void TContactImportTest::FileText()
{
    QFETCH(QByteArray, Bytes);
    QFETCH(QByteArray, Text);
    QCOMPARE(CsvFileText(Bytes), Text);
}

void TContactImportTest::Lines_data()
{
    QTest::addColumn<QByteArray>("Text");
    QTest::addColumn<TLines>("Lines");
    QTest::newRow("empty") << QByteArray() << TLines {};
    QTest::newRow("no line end") << QByteArray("a") << TLines { "a" };
    QTest::newRow("final line end adds no line") << QByteArray("a\r\n") << TLines { "a" };
    QTest::newRow("mixed ends") << QByteArray("a\rb\nc\r\nd") << TLines { "a", "b", "c", "d" };
    QTest::newRow("LF CR is two ends") << QByteArray("a\n\rb") << TLines { "a", "", "b" };
    QTest::newRow("empty lines") << QByteArray("\r\n\r\n") << TLines { "", "" };
    QTest::newRow("stops at NUL") << QByteArray("a\r\nb\0c\r\nd", 9) << TLines { "a", "b" };
    QTest::newRow("NUL first") << QByteArray("\0a", 2) << TLines {};
}

void TContactImportTest::Lines()
{
    QFETCH(QByteArray, Text);
    QFETCH(TLines, Lines);
    QCOMPARE(TextLines(Text), Lines);
}

void TContactImportTest::Csv_data()
{
    QTest::addColumn<QByteArray>("Text");
    QTest::addColumn<TLines>("Expected");
    const QByteArray Long(1 << 20, 'x');
    QTest::newRow("instruction example") << QByteArray("Fornavn;Efternavn;Adresse;By;Nummer\r\n"
                                                       "Hans;Petersen;Vejen 22;7400 Herning;12345678\r\n"
                                                       "Poul;Andersen;Gaden 45;7470 Karup;87654321\r\n")
                                         << TLines { "Hans|Petersen|12345678", "Poul|Andersen|87654321" };
    QTest::newRow("empty value: too few values")
        << QByteArray("Fornavn;Efternavn;Nummer\r\nHans;;12345678\r\nPoul;Andersen;87654321")
        << TLines { "Poul|Andersen|87654321" };
    QTest::newRow("too many values") << QByteArray("Fornavn;Nummer\r\nHans;1;2\r\nPoul;3") << TLines { "Poul||3" };
    QTest::newRow("trailing separators") << QByteArray("Fornavn;Efternavn;Nummer;\r\nHans;Petersen;12345678;\r\n")
                                         << TLines { "Hans|Petersen|12345678" };
    QTest::newRow("header case and blanks")
        << QByteArray(" FORNAVN ;EfterNavn;\tnummer \nHans;Petersen;1") << TLines { "Hans|Petersen|1" };
    QTest::newRow("values untrimmed") << QByteArray("Fornavn;Nummer\r\n Hans ; 1 ") << TLines { " Hans || 1 " };
    QTest::newRow("columns in any order")
        << QByteArray("Nummer;By;Efternavn;Fornavn\r\n1;Karup;Andersen;Poul") << TLines { "Poul|Andersen|1" };
    QTest::newRow("last column of a name wins")
        << QByteArray("Nummer;Fornavn;NUMMER\r\n1;Hans;2") << TLines { "Hans||2" };
    QTest::newRow("no known column") << QByteArray("Navn;Telefon\r\nHans;1\r\n") << TLines { "||" };
    QTest::newRow("header only") << QByteArray("Fornavn;Efternavn;Nummer\r\n") << TLines {};
    // No names, so an empty line has as many values as the header.
    QTest::newRow("empty header line") << QByteArray("\r\nHans\r\n\r\n") << TLines { "||" };
    QTest::newRow("quoted whole value kept with quotes")
        << QByteArray("Fornavn;Nummer\r\n\"Hans; Ole\";1") << TLines { "\"Hans; Ole\"||1" };
    QTest::newRow("apostrophe swallows the rest of its line")
        << QByteArray("Efternavn;Nummer\r\nO'Brien;1\r\nHansen;2") << TLines { "|Hansen|2" };
    QTest::newRow("only CR line ends") << QByteArray("Fornavn;Nummer\rHans;1\rPoul;2\r")
                                       << TLines { "Hans||1", "Poul||2" };
    QTest::newRow("stops at NUL") << QByteArray("Fornavn;Nummer\r\nHans;1\r\nPo\0ul;2", 31) << TLines { "Hans||1" };
    QTest::newRow("1 MB value") << "Fornavn;Nummer\r\n" + Long + ";1\r\nPoul;2" << TLines { Long + "||1", "Poul||2" };
    QTest::newRow("1 MB header") << "Fornavn;" + Long + "\r\nHans;1" << TLines { "Hans||" };
}

void TContactImportTest::Csv()
{
    QFETCH(QByteArray, Text);
    QFETCH(TLines, Expected);
    bool HasLines = false;
    QCOMPARE(Persons(ParseCsvImport(Text, HasLines)), Expected);
    QVERIFY(HasLines);
}

void TContactImportTest::CsvEmptyFileHasNoLines()
{
    bool HasLines = true;
    QVERIFY(ParseCsvImport("", HasLines).isEmpty());
    QVERIFY(!HasLines);
    HasLines = true;
    QVERIFY(ParseCsvImport(QByteArray("\0Fornavn\r\nHans", 14), HasLines).isEmpty());
    QVERIFY(!HasLines);
}

void TContactImportTest::Remote_data()
{
    QTest::addColumn<QByteArray>("Result");
    QTest::addColumn<TLines>("Expected");
    const QByteArray Hans = Contact("Hans", "Petersen", "12345678");
    const QByteArray Poul = Contact("Poul", "Andersen", "87654321");
    QTest::newRow("compact") << Answer(Hans + Poul) << TLines { "Hans|Petersen|12345678", "Poul|Andersen|87654321" };
    QTest::newRow("entities") << Answer(Contact("Hans &amp; Poul", "&lt;Bror&gt; &quot;x&quot; &apos;y&apos;", "1"))
                              << TLines { "Hans & Poul|<Bror> \"x\" 'y'|1" };
    QTest::newRow("UTF-8 names") << Answer(Contact("S\xC3\xB8ren", "\xC3\x86rlig \xE2\x82\xAC", "1"))
                                 << TLines { "S\xF8ren|\xC6rlig \x80|1" };
    QTest::newRow("outside the code page")
        << Answer(Contact("\xC5\x81ukasz", "\xF0\x9F\x98\x80!", "1")) << TLines { "?ukasz|?!|1" };
    QTest::newRow("number as it stands") << Answer(Contact("A", "B", " +45 12\xC3\xB8 "))
                                         << TLines { "A|B| +45 12\xC3\xB8 " };
    QTest::newRow("missing number skipped")
        << Answer("<Contact><FirstName>Ole</FirstName></Contact>" + Contact("Bo", "", "") + Hans)
        << TLines { "Hans|Petersen|12345678" };
    QTest::newRow("fields in any order") << Answer("<Contact><Number>1</Number><LastName>L</LastName>"
                                                   "<FirstName>F</FirstName></Contact>")
                                         << TLines { "F|L|1" };
    QTest::newRow("empty contact ends the list")
        << Answer(Hans + "<Contact></Contact>" + Poul) << TLines { "Hans|Petersen|12345678" };
    QTest::newRow("cut-off contact ends the list")
        << Answer(Hans + "<Contact><FirstName>Poul</FirstName><Number>1</Number>")
        << TLines { "Hans|Petersen|12345678" };
    QTest::newRow("no closing Contacts") << "<Contacts>" + Hans + Poul << TLines {};
    QTest::newRow("no Contacts") << Hans + Poul << TLines {};
    QTest::newRow("empty result") << QByteArray() << TLines {};
    QTest::newRow("empty Contacts") << Answer("") << TLines {};
    QTest::newRow("text around") << "<x>" + Answer(" \r\n" + Hans + "\r\n") + "</x>"
                                 << TLines { "Hans|Petersen|12345678" };
}

void TContactImportTest::Remote()
{
    QFETCH(QByteArray, Result);
    QFETCH(TLines, Expected);
    QCOMPARE(Persons(ParseRemoteContacts(Result)), Expected);
}

void TContactImportTest::RemoteLaidOutWithLineBreaks_data()
{
    QTest::addColumn<QByteArray>("Between");
    QTest::addColumn<int>("Count");
    QTest::newRow("compact") << QByteArray() << 200;
    QTest::newRow("line break") << QByteArray("\r\n") << 200;
    QTest::newRow("indented") << QByteArray("\r\n      ") << 200;
    QTest::newRow("many") << QByteArray("\n") << 10000;
}

// Every contact read exactly once, in order, whatever lies between them.
void TContactImportTest::RemoteLaidOutWithLineBreaks()
{
    QFETCH(QByteArray, Between);
    QFETCH(int, Count);
    QByteArray Contacts;
    TLines Expected;
    for (int I = 0; I < Count; ++I) {
        const QByteArray N = QByteArray::number(10000000 + I);
        Contacts += Between + "<Contact>" + Between + "  <FirstName>F" + N + "</FirstName>" + Between
            + "  <LastName>L</LastName>" + Between + "  <Number>" + N + "</Number>" + Between + "</Contact>";
        Expected.append("F" + N + "|L|" + N);
    }
    QCOMPARE(Persons(ParseRemoteContacts(Answer(Contacts + Between))), Expected);
}

QTEST_GUILESS_MAIN(TContactImportTest)
#include "tst_ContactImport.moc"
