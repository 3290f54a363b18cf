// What the two imports tell the user: the persons they take and every line
// (or contact) they leave out, with the reason; and the reading of exports
// from address books and spreadsheets, which the semicolon rules import
// nothing from.
#include "addressbook/ContactImport.h"
#include "support/TestDir.h"
#include <QFile>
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

// Skipped lines as "line reason", with the value count or the name where
// the reason has one.
TLines Skipped(const QList<TSkippedLine>& List)
{
    TLines Lines;
    for (const TSkippedLine& S : List) {
        QByteArray L = QByteArray::number(S.Line) + " ";
        switch (S.Reason) {
        case TSkipReason::FieldCount:
            L += "fields " + QByteArray::number(S.Fields);
            break;
        case TSkipReason::NoNameNoNumber:
            L += "empty";
            break;
        case TSkipReason::NoNumber:
            L += "no number: " + S.Name;
            break;
        case TSkipReason::NoNumberColumn:
            L += "no number column";
            break;
        case TSkipReason::UnclosedQuote:
            L += "unclosed quote";
            break;
        }
        Lines.append(L);
    }
    return Lines;
}

QByteArray Fixture(const QString& Name)
{
    QFile File(SourceDir() + "/tests/addressbook/exports/" + Name);
    if (!File.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(File.fileName()));
    return File.readAll();
}

// A text as a spreadsheet saves "Unicode text": UTF-16 behind its mark.
QByteArray Utf16(const QByteArray& Utf8, bool BigEndian)
{
    QByteArray Bytes(BigEndian ? "\xFE\xFF" : "\xFF\xFE");
    for (const QChar C : QString::fromUtf8(Utf8)) {
        const char High = char(C.unicode() >> 8);
        const char Low = char(C.unicode() & 0xFF);
        Bytes.append(BigEndian ? High : Low).append(BigEndian ? Low : High);
    }
    return Bytes;
}

} // namespace

class TContactImportSummaryTest : public QObject {
    Q_OBJECT

private slots:
    void SemicolonFile_data();
    void SemicolonFile();
    void SemicolonFileImportsAsBefore_data();
    void SemicolonFileImportsAsBefore();
    void EmptyFile();
    void Exports_data();
    void Exports();
    void Delimited_data();
    void Delimited();
    void Remote_data();
    void Remote();
};

void TContactImportSummaryTest::SemicolonFile_data()
{
    QTest::addColumn<QByteArray>("Text");
    QTest::addColumn<TLines>("Expected");
    QTest::addColumn<TLines>("Skips");
    QTest::addColumn<bool>("NumberColumn");
    // Six contacts of which five lack a last name: each such line has one
    // value too few and is left out, and now the user hears which.
    QTest::newRow("empty fields") << QByteArray("Fornavn;Efternavn;Nummer\r\n"
                                                "Hans;;12345678\r\n"
                                                "Poul;Andersen;87654321\r\n"
                                                "Ole;;11223344\r\n"
                                                "Eva;;22334455\r\n"
                                                "Bo;;33445566\r\n"
                                                "Anne;;44556677\r\n")
                                  << TLines { "Poul|Andersen|87654321" }
                                  << TLines { "2 fields 2", "4 fields 2", "5 fields 2", "6 fields 2", "7 fields 2" }
                                  << true;
    QTest::newRow("too many values") << QByteArray("Fornavn;Nummer\r\nHans;1;2\r\nPoul;3") << TLines { "Poul||3" }
                                     << TLines { "2 fields 3" } << true;
    // Lines that hold nobody: empty, blanks, separators only.
    QTest::newRow("blank lines are no lines") << QByteArray("Fornavn;Nummer\r\n\r\n  \r\n;;\r\n ; \r\nHans;1\r\n\r\n")
                                              << TLines { "Hans||1" } << TLines {} << true;
    // The address book takes no person whose three values are all blank.
    QTest::newRow("no name and no number")
        << QByteArray("Fornavn;Efternavn;By;Nummer\r\n ; ;Karup; \r\nHans;Petersen;Herning;1\r\n")
        << TLines { "Hans|Petersen|1" } << TLines { "2 empty" } << true;
    QTest::newRow("no number column") << QByteArray("Fornavn;Efternavn\r\nHans;Petersen\r\n")
                                      << TLines { "Hans|Petersen|" } << TLines {} << false;
    QTest::newRow("line numbers by every kind of line end")
        << QByteArray("Fornavn;Nummer\rHans\nPoul;1\r\nOle;2;3\n\rBo;4") << TLines { "Poul||1", "Bo||4" }
        << TLines { "2 fields 1", "4 fields 3" } << true;
    QTest::newRow("a quote swallows separators") << QByteArray("Efternavn;Nummer\r\nO'Brien;1\r\nHansen;2")
                                                 << TLines { "|Hansen|2" } << TLines { "2 fields 1" } << true;
}

void TContactImportSummaryTest::SemicolonFile()
{
    QFETCH(QByteArray, Text);
    QFETCH(TLines, Expected);
    QFETCH(TLines, Skips);
    QFETCH(bool, NumberColumn);
    const TContactImport Import = ReadCsvImport(Text);
    QVERIFY(Import.HasLines);
    QVERIFY(!Import.Export);
    QCOMPARE(Persons(Import.Persons), Expected);
    QCOMPARE(Skipped(Import.Skipped), Skips);
    QCOMPARE(Import.NumberColumn, NumberColumn);
}

void TContactImportSummaryTest::SemicolonFileImportsAsBefore_data()
{
    QTest::addColumn<QByteArray>("Text");
    const QByteArray Long(1 << 16, 'x');
    QTest::newRow("instruction example") << QByteArray("Fornavn;Efternavn;Adresse;By;Nummer\r\n"
                                                       "Hans;Petersen;Vejen 22;7400 Herning;12345678\r\n"
                                                       "Poul;Andersen;Gaden 45;7470 Karup;87654321\r\n");
    QTest::newRow("trailing separators") << QByteArray("Fornavn;Efternavn;Nummer;\r\nHans;Petersen;12345678;\r\n");
    QTest::newRow("header case and blanks") << QByteArray(" FORNAVN ;EfterNavn;\tnummer \nHans;Petersen;1");
    QTest::newRow("values untrimmed") << QByteArray("Fornavn;Nummer\r\n Hans ; 1 \r\n \t; \r\n");
    QTest::newRow("last column of a name wins") << QByteArray("Nummer;Fornavn;NUMMER\r\n1;Hans;2\r\n3;;4");
    QTest::newRow("quoted whole value") << QByteArray("Fornavn;Nummer\r\n\"Hans; Ole\";1");
    QTest::newRow("one known name among commas") << QByteArray("Fornavn,Efternavn;Nummer\r\nHans,Petersen;1\r\n");
    // A tab after the only name is trimmed away: the semicolon rules read it.
    QTest::newRow("name and a tab") << QByteArray("Nummer\t\r\n12345678\t\r\nHans\t1\r\n");
    QTest::newRow("quoted header with one plain name")
        << QByteArray("\"Fornavn\";Nummer\r\n\"Hans\";1\r\n\"Poul\";\r\n");
    QTest::newRow("stops at NUL") << QByteArray("Fornavn;Nummer\r\nHans;1\r\nPo\0ul;2", 31);
    QTest::newRow("long value") << "Fornavn;Nummer\r\n" + Long + ";1\r\nPoul;2";
    QTest::newRow("Danish Outlook names in a sheet") << QByteArray("Fornavn;Efternavn;Mobiltelefon\r\n"
                                                                   "Hans;Petersen;12345678\r\n");
}

// A file the semicolon rules import from gives the very persons they give,
// in their order (those with three blank values aside, which the address
// book never took).
void TContactImportSummaryTest::SemicolonFileImportsAsBefore()
{
    QFETCH(QByteArray, Text);
    bool HasLines = false;
    QList<TImportedPerson> Before = ParseCsvImport(Text, HasLines);
    Before.removeIf([](const TImportedPerson& P) {
        return TrimAnsi(P.FirstName).isEmpty() && TrimAnsi(P.LastName).isEmpty() && TrimAnsi(P.Number).isEmpty();
    });
    QVERIFY(!Before.isEmpty());
    const TContactImport Import = ReadCsvImport(Text);
    QVERIFY(!Import.Export);
    QCOMPARE(Persons(Import.Persons), Persons(Before));
}

void TContactImportSummaryTest::EmptyFile()
{
    QVERIFY(!ReadCsvImport("").HasLines);
    QVERIFY(!ReadCsvImport(QByteArray("\0Fornavn\r\nHans", 14)).HasLines);
    const TContactImport HeaderOnly = ReadCsvImport("Fornavn;Efternavn;Nummer\r\n");
    QVERIFY(HeaderOnly.HasLines);
    QVERIFY(HeaderOnly.Persons.isEmpty() && HeaderOnly.Skipped.isEmpty());
}

void TContactImportSummaryTest::Exports_data()
{
    QTest::addColumn<QByteArray>("Bytes");
    QTest::addColumn<char>("Separator");
    QTest::addColumn<TLines>("Expected");
    QTest::addColumn<TLines>("Skips");
    // Code page 1252, every value quoted, notes over two lines, a company
    // with a comma, a company without a person, a person without a mobile.
    QTest::newRow("Outlook") << Fixture("outlook.csv") << ','
                             << TLines { "Hans|Petersen|+45 12 34 56 78", "Poul|Andersen|87654321",
                                    "S\xF8ren|\xC6r\xF8|20304050" }
                             << TLines { "6 empty", "7 no number: Karen Blixen" };
    const TLines Danish { "Hans|Petersen|12345678", "\xC5se|\xD8rsted|+45 87 65 43 21" };
    QTest::newRow("Outlook in Danish") << Fixture("outlook-da.csv") << ',' << Danish
                                       << TLines { "4 no number: Bo Berg" };
    // Where the list separator is ';', every name still quoted.
    QTest::newRow("Outlook in Danish with semicolons")
        << Fixture("outlook-da.csv").replace("\",\"", "\";\"") << ';' << Danish << TLines { "4 no number: Bo Berg" };
    // UTF-8 with LF, numbers in pairs of columns by their kind, an address
    // over three lines, several numbers of one kind in one value.
    const TLines Google { "Hans|Petersen|+45 12 34 56 78", "Poul|Andersen|87654321", "S\xF8ren|\xC6r\xF8|20304050" };
    const TLines GoogleSkips { "8 no number: Anne Hansen", "9 no number: Lars Lund" };
    QTest::newRow("Google Contacts") << Fixture("google.csv") << ',' << Google << GoogleSkips;
    const TLines Legacy { "Hans|Petersen|+45 12 34 56 78", "\xC5se|\xD8rsted|87654321" };
    QTest::newRow("Google Contacts, older layout")
        << Fixture("google-legacy.csv") << ',' << Legacy << TLines { "4 no number: Lars Lund" };
    QTest::newRow("Google Contacts, older layout, UTF-16")
        << Utf16(Fixture("google-legacy.csv"), false) << ',' << Legacy << TLines { "4 no number: Lars Lund" };
    QTest::newRow("Google Contacts with a UTF-8 mark")
        << "\xEF\xBB\xBF" + Fixture("google.csv") << ',' << Google << GoogleSkips;
    // A sheet saved as "Unicode text": tabs, UTF-16 little or big endian.
    const QByteArray Sheet = "Fornavn\tEfternavn\tMobil\r\nSøren\tÆrø\t12345678\r\nŁukasz\tNowak\t87654321\r\n";
    const TLines SheetPersons { "S\xF8ren|\xC6r\xF8|12345678", "?ukasz|Nowak|87654321" };
    QTest::newRow("Unicode text, little endian") << Utf16(Sheet, false) << '\t' << SheetPersons << TLines {};
    QTest::newRow("Unicode text, big endian") << Utf16(Sheet, true) << '\t' << SheetPersons << TLines {};
    QTest::newRow("Thunderbird") << QByteArray(
        "First Name,Last Name,Display Name,Nickname,Primary Email,Secondary Email,Screen Name,"
        "Work Phone,Home Phone,Fax Number,Pager Number,Mobile Number\r\n"
        "Hans,Petersen,Hans Petersen,,hans@example.dk,,,97123456,,,,12345678\r\n")
                                 << ',' << TLines { "Hans|Petersen|12345678" } << TLines {};
    // The program's own names in a comma file, as a spreadsheet saves it.
    QTest::newRow("own names with commas") << QByteArray("Fornavn,Efternavn,Adresse,By,Nummer\r\n"
                                                         "Hans,Petersen,\"Vejen 22, 1. th\",7400 Herning,12345678\r\n"
                                                         "Poul,,,,87654321\r\n")
                                           << ',' << TLines { "Hans|Petersen|12345678", "Poul||87654321" } << TLines {};
    QTest::newRow("no number column") << QByteArray("First Name,Last Name,Home Phone\r\nHans,Petersen,97123456\r\n"
                                                    "\r\nPoul,Andersen,\r\n")
                                      << ',' << TLines {} << TLines { "2 no number column", "4 no number column" };
    QTest::newRow("no known column at all")
        << QByteArray("Navn;Telefon\r\nHans;1\r\n") << ';' << TLines {} << TLines { "2 no number column" };
}

void TContactImportSummaryTest::Exports()
{
    QFETCH(QByteArray, Bytes);
    QFETCH(char, Separator);
    QFETCH(TLines, Expected);
    QFETCH(TLines, Skips);
    const TContactImport Import = ReadCsvImport(CsvFileText(Bytes));
    QVERIFY(Import.HasLines);
    QVERIFY(Import.Export);
    QCOMPARE(Import.Separator, Separator);
    QCOMPARE(Persons(Import.Persons), Expected);
    QCOMPARE(Skipped(Import.Skipped), Skips);
    QCOMPARE(Import.NumberColumn, !Expected.isEmpty());
}

void TContactImportSummaryTest::Delimited_data()
{
    QTest::addColumn<QByteArray>("Text");
    QTest::addColumn<TLines>("Expected");
    QTest::addColumn<TLines>("Skips");
    const QByteArray Header = "First Name,Last Name,Notes,Mobile Phone\r\n";
    QTest::newRow("separator in quotes") << Header + "\"Hans, Ole\",Petersen,,1\r\n"
                                         << TLines { "Hans, Ole|Petersen|1" } << TLines {};
    QTest::newRow("doubled quotes") << Header + "\"Ole \"\"Bror\"\"\",\"\"\"\",,\"1\"\r\n"
                                    << TLines { "Ole \"Bror\"|\"|1" } << TLines {};
    // Lines are counted inside quotes too, so later lines keep their numbers.
    QTest::newRow("line breaks in quotes") << Header + "Hans,Petersen,\"a\r\nb\nc\rd\",1\r\nPoul,,\r\nOle,,,2\r\n"
                                           << TLines { "Hans|Petersen|1", "Ole||2" } << TLines { "6 fields 3" };
    QTest::newRow("line break in a name") << Header + "\"Hans\r\nOle\",,,1\r\n"
                                          << TLines { "Hans\r\nOle||1" } << TLines {};
    QTest::newRow("empty values kept") << Header + ",,,1\r\nHans,,,\r\n,Petersen,x,\r\n,,x,\r\n"
                                       << TLines { "||1" }
                                       << TLines { "3 no number: Hans", "4 no number: Petersen", "5 empty" };
    QTest::newRow("empty records are no lines")
        << Header + ",,,\r\n\r\n \r\nHans,,,1" << TLines { "Hans||1" } << TLines {};
    QTest::newRow("blanks before a quote") << Header + "Hans, \"Petersen, jr.\",,1\r\n"
                                           << TLines { "Hans|Petersen, jr.|1" } << TLines {};
    QTest::newRow("a quote inside a plain value") << Header + "O\"Brien,5\"x,,1\r\n"
                                                  << TLines { "O\"Brien|5\"x|1" } << TLines {};
    QTest::newRow("text after the closing quote") << Header + "\"Hans\" Ole,,,1\r\n"
                                                  << TLines { "Hans Ole||1" } << TLines {};
    QTest::newRow("apostrophes are letters") << Header + "Ole,O'Brien,,1\r\nBo,D'Arcy,,2\r\n"
                                             << TLines { "Ole|O'Brien|1", "Bo|D'Arcy|2" } << TLines {};
    QTest::newRow("quote never closed") << Header + "Hans,,,1\r\nPoul,\"Andersen,,2\r\nOle,,,3\r\n"
                                        << TLines { "Hans||1" } << TLines { "3 unclosed quote" };
    QTest::newRow("quoted header names") << QByteArray("\"First Name\",\"Mobile Phone\"\nHans,1\nPoul,2")
                                         << TLines { "Hans||1", "Poul||2" } << TLines {};
    QTest::newRow("several number columns: the first with a value")
        << QByteArray("Mobil,Nummer,Fornavn\r\n,2,Hans\r\n1,2,Poul\r\n") << TLines { "Hans||2", "Poul||1" }
        << TLines {};
    QTest::newRow("mobile of a pair, by its kind")
        << QByteArray("Given Name,Phone 1 - Type,Phone 1 - Value,Phone 2 - Label,Phone 2 - Value\r\n"
                      "Hans,Work,1,* Mobile,2 ::: 3\r\n"
                      "Poul, mobil ,4,,\r\n"
                      "Ole,Cell,,Mobile,5\r\n"
                      "Bo,Home,6,Work,7\r\n")
        << TLines { "Hans||2", "Poul||4", "Ole||5" } << TLines { "5 no number: Bo" };
    QTest::newRow("a pair without its value column is none")
        << QByteArray("Given Name,Phone 1 - Type,Phone 2 - Value\r\nHans,Mobile,1\r\n") << TLines {}
        << TLines { "2 no number column" };
    QTest::newRow("semicolon in quotes is no separator")
        << QByteArray("\"First Name\",\"Notes; more\",\"Mobile Phone\"\r\nHans,\"a;b\",1\r\n") << TLines { "Hans||1" }
        << TLines {};
    QTest::newRow("tab before comma") << QByteArray("First Name\tNotes, more\tMobile Phone\r\nHans\ta,b\t1\r\n")
                                      << TLines { "Hans||1" } << TLines {};
    QTest::newRow("stops at NUL") << Header + QByteArray("Hans,,,1\r\nPoul\0,,,2\r\n", 22) << TLines { "Hans||1" }
                                  << TLines { "3 fields 1" };
}

void TContactImportSummaryTest::Delimited()
{
    QFETCH(QByteArray, Text);
    QFETCH(TLines, Expected);
    QFETCH(TLines, Skips);
    const TContactImport Import = ReadCsvImport(Text);
    QVERIFY(Import.Export);
    QCOMPARE(Persons(Import.Persons), Expected);
    QCOMPARE(Skipped(Import.Skipped), Skips);
}

void TContactImportSummaryTest::Remote_data()
{
    QTest::addColumn<QByteArray>("Result");
    QTest::addColumn<TLines>("Expected");
    QTest::addColumn<TLines>("Skips");
    const auto Contact = [](const QByteArray& First, const QByteArray& Last, const QByteArray& Number) {
        return "<Contact><FirstName>" + First + "</FirstName><LastName>" + Last + "</LastName><Number>" + Number
            + "</Number></Contact>";
    };
    QTest::newRow("every kind") << "<Contacts>" + Contact("Hans", "Petersen", "12345678")
            + Contact("Uden", "Nummer", "") + "<Contact><FirstName>Ole</FirstName></Contact>" + Contact("", " ", "")
            + Contact(" ", "", " ") + Contact("", "", "1") + Contact("S\xC3\xB8ren", "", "") + "</Contacts>"
                                << TLines { "Hans|Petersen|12345678", "||1" }
                                << TLines { "2 no number: Uden Nummer", "3 no number: Ole", "4 empty", "5 empty",
                                       "7 no number: S\xF8ren" };
    QTest::newRow("none") << QByteArray("<Contacts></Contacts>") << TLines {} << TLines {};
    QTest::newRow("an empty contact ends the list")
        << "<Contacts>" + Contact("A", "", "") + "<Contact></Contact>" + Contact("B", "", "") + "</Contacts>"
        << TLines {} << TLines { "1 no number: A" };
}

void TContactImportSummaryTest::Remote()
{
    QFETCH(QByteArray, Result);
    QFETCH(TLines, Expected);
    QFETCH(TLines, Skips);
    const TContactImport Import = ReadRemoteContacts(Result);
    QCOMPARE(Persons(Import.Persons), Expected);
    QCOMPARE(Skipped(Import.Skipped), Skips);
    // The same persons the operator import has always added.
    QList<TImportedPerson> Before = ParseRemoteContacts(Result);
    Before.removeIf([](const TImportedPerson& P) {
        return TrimAnsi(P.FirstName).isEmpty() && TrimAnsi(P.LastName).isEmpty() && TrimAnsi(P.Number).isEmpty();
    });
    QCOMPARE(Persons(Import.Persons), Persons(Before));
}

QTEST_GUILESS_MAIN(TContactImportSummaryTest)
#include "tst_ContactImportSummary.moc"
