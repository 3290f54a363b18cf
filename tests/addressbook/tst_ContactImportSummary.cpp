// What the two imports tell the user: the persons they take and every line
// (or contact) they leave out, with the reason; and the reading of exports
// from address books and spreadsheets, which the semicolon rules import
// nothing from.
#include "addressbook/ContactImport.h"
#include "addressbook/ImportSummary.h"
#include "addressbook/NumberRules.h"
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
        case TSkipReason::InvalidNumber:
            L += "invalid number: " + S.Name + "|" + S.Number;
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
    void DanishColumns_data();
    void DanishColumns();
    void EmptyFile();
    void Exports_data();
    void Exports();
    void Delimited_data();
    void Delimited();
    void Remote_data();
    void Remote();
    void SummaryText_data();
    void SummaryText();
    void SkippedList_data();
    void SkippedList();
    void Refusals_data();
    void Refusals();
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
    QTest::newRow("too many values") << QByteArray("Fornavn;Nummer\r\nHans;11111111;2\r\nPoul;33333333")
                                     << TLines { "Poul||33333333" } << TLines { "2 fields 3" } << true;
    // Lines that hold nobody: empty, blanks, separators only.
    QTest::newRow("blank lines are no lines")
        << QByteArray("Fornavn;Nummer\r\n\r\n  \r\n;;\r\n ; \r\nHans;12345678\r\n\r\n") << TLines { "Hans||12345678" }
        << TLines {} << true;
    // The address book takes no person whose three values are all blank.
    QTest::newRow("no name and no number")
        << QByteArray("Fornavn;Efternavn;By;Nummer\r\n ; ;Karup; \r\nHans;Petersen;Herning;12345678\r\n")
        << TLines { "Hans|Petersen|12345678" } << TLines { "2 empty" } << true;
    // A person nobody can send to is no person to import: the user hears
    // why each line was left out.
    QTest::newRow("no number column") << QByteArray("Fornavn;Efternavn\r\nHans;Petersen\r\n") << TLines {}
                                      << TLines { "2 no number column" } << false;
    QTest::newRow("a number too short to be one") << QByteArray(
        "Fornavn;Efternavn;Nummer\r\nHans;Petersen;12345\r\nPoul;Andersen;123456\r\n"
        "Ole;Olsen;n/a\r\n ;\t; 12 \r\n") << TLines { "Poul|Andersen|123456" }
                                                  << TLines { "2 invalid number: Hans Petersen|12345",
                                                         "4 invalid number: Ole Olsen|n/a", "5 invalid number: |12" }
                                                  << true;
    QTest::newRow("line numbers by every kind of line end")
        << QByteArray("Fornavn;Nummer\rHans\nPoul;11111111\r\nOle;2;3\n\rBo;44444444")
        << TLines { "Poul||11111111", "Bo||44444444" } << TLines { "2 fields 1", "4 fields 3" } << true;
    QTest::newRow("a quote swallows separators")
        << QByteArray("Efternavn;Nummer\r\nO'Brien;11111111\r\nHansen;22222222") << TLines { "|Hansen|22222222" }
        << TLines { "2 fields 1" } << true;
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
    QTest::newRow("header case and blanks") << QByteArray(" FORNAVN ;EfterNavn;\tnummer \nHans;Petersen;12345678");
    QTest::newRow("values untrimmed") << QByteArray("Fornavn;Nummer\r\n Hans ; 12345678 \r\n \t; \r\n");
    QTest::newRow("last column of a name wins")
        << QByteArray("Nummer;Fornavn;NUMMER\r\n11111111;Hans;22222222\r\n33333333;;44444444");
    QTest::newRow("quoted whole value") << QByteArray("Fornavn;Nummer\r\n\"Hans; Ole\";12345678");
    QTest::newRow("one known name among commas")
        << QByteArray("Fornavn,Efternavn;Nummer\r\nHans,Petersen;12345678\r\n");
    // A tab after the only name is trimmed away: the semicolon rules read it.
    QTest::newRow("name and a tab") << QByteArray("Nummer\t\r\n12345678\t\r\nHans\t1\r\n");
    QTest::newRow("quoted header with one plain name")
        << QByteArray("\"Fornavn\";Nummer\r\n\"Hans\";12345678\r\n\"Poul\";\r\n");
    QTest::newRow("stops at NUL") << QByteArray("Fornavn;Nummer\r\nHans;12345678\r\nPo\0ul;87654321", 43);
    QTest::newRow("long value") << "Fornavn;Nummer\r\n" + Long + ";12345678\r\nPoul;87654321";
    QTest::newRow("numbers that are none") << QByteArray("Fornavn;Nummer\r\nHans;1\r\nPoul;87654321\r\nOle;x");
}

// A file the semicolon rules import from, with no column they do not know,
// gives the persons they give with a valid number, in their order.
void TContactImportSummaryTest::SemicolonFileImportsAsBefore()
{
    QFETCH(QByteArray, Text);
    bool HasLines = false;
    QList<TImportedPerson> Before = ParseCsvImport(Text, HasLines);
    Before.removeIf([](const TImportedPerson& P) { return NumberKind(P.Number) == nkNone; });
    QVERIFY(!Before.isEmpty());
    const TContactImport Import = ReadCsvImport(Text);
    QVERIFY(!Import.Export);
    QCOMPARE(Persons(Import.Persons), Persons(Before));
}

void TContactImportSummaryTest::DanishColumns_data()
{
    QTest::addColumn<QByteArray>("Text");
    QTest::addColumn<TLines>("Expected");
    QTest::addColumn<TLines>("Skips");
    // A Danish spreadsheet saved as CSV.
    QTest::newRow("Fornavn;Efternavn;Mobil")
        << QByteArray("Fornavn;Efternavn;Mobil\r\nHans;Petersen;12345678\r\nPoul;Andersen;87654321\r\n"
                      "Ole;Olsen;+45 11 22 33 44\r\n")
        << TLines { "Hans|Petersen|12345678", "Poul|Andersen|87654321", "Ole|Olsen|+45 11 22 33 44" } << TLines {};
    for (const char* Name : { "Mobilnummer", "MOBILTELEFON", "Telefon", "Tlf", "tlf.", " Tlf. " })
        QTest::newRow(Name) << "Fornavn;Efternavn;" + QByteArray(Name) + "\r\nHans;Petersen;12345678\r\n"
                            << TLines { "Hans|Petersen|12345678" } << TLines {};
    QTest::newRow("a whole name") << QByteArray("Navn;Mobil\r\nHans Christian Andersen;12345678\r\nCher;87654321\r\n"
                                                "  Poul   Andersen ;11223344\r\n")
                                  << TLines { "Hans Christian|Andersen|12345678", "Cher||87654321",
                                         "Poul|Andersen|11223344" }
                                  << TLines {};
    QTest::newRow("first and last name before the whole name")
        << QByteArray(
               "Fornavn;Efternavn;Navn;Mobil\r\nHans;Petersen;Hans P.;12345678\r\n ; ;Poul Andersen;87654321\r\n")
        << TLines { "Hans|Petersen|12345678", "Poul|Andersen|87654321" } << TLines {};
    // A mobile number first; another phone when the mobile is not there.
    QTest::newRow("mobile before telephone")
        << QByteArray("Fornavn;Telefon;Mobil\r\nHans;97123456;12345678\r\nPoul;97000000; \r\nOle;86000000;-\r\n")
        << TLines { "Hans||12345678", "Poul||97000000", "Ole||86000000" } << TLines {};
    QTest::newRow("no valid number, no number, no name")
        << QByteArray("Fornavn;Efternavn;Tlf.\r\nHans;Petersen;123\r\nPoul;Andersen; \r\n") << TLines {}
        << TLines { "2 invalid number: Hans Petersen|123", "3 no number: Poul Andersen" };
    // Exports: the phones of work, home and the rest, a mobile first.
    QTest::newRow("Outlook: a business phone only") << QByteArray(
        "First Name,Last Name,Business Phone,Home Phone,Mobile Phone\r\n"
        "Hans,Petersen,97123456,,\r\nPoul,Andersen,,86123456,\r\nOle,Olsen,97000000,86000000,12345678\r\n"
        "Bo,Berg,1,2,3\r\n") << TLines { "Hans|Petersen|97123456", "Poul|Andersen|86123456", "Ole|Olsen|12345678" }
                                                    << TLines { "5 invalid number: Bo Berg|3" };
    QTest::newRow("Danish names with semicolons, no first name column")
        << QByteArray("Navn;Tlf.;E-mail\r\nHans Petersen;12 34 56 78;hans@example.dk\r\n;;\r\nPoul;;\r\n")
        << TLines { "Hans|Petersen|12 34 56 78" } << TLines { "4 no number: Poul" };
    QTest::newRow("Google: a work number when there is no mobile")
        << QByteArray("Given Name,Phone 1 - Type,Phone 1 - Value,Phone 2 - Type,Phone 2 - Value\r\n"
                      "Hans,Work,97123456,Mobile,12345678\r\nPoul,Home,86123456,Fax,99999999\r\nOle,Fax,99999999,,\r\n")
        << TLines { "Hans||12345678", "Poul||86123456" } << TLines { "4 no number: Ole" };
}

// The column names Danish files carry, beside the English ones; a line is
// taken only with a number a message can go to.
void TContactImportSummaryTest::DanishColumns()
{
    QFETCH(QByteArray, Text);
    QFETCH(TLines, Expected);
    QFETCH(TLines, Skips);
    const TContactImport Import = ReadCsvImport(Text);
    QCOMPARE(Persons(Import.Persons), Expected);
    QCOMPARE(Skipped(Import.Skipped), Skips);
    QVERIFY(Import.NumberColumn);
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
    // A company with only its business phone, a person with only a home
    // phone: numbers too.
    QTest::newRow("Outlook") << Fixture("outlook.csv") << ','
                             << TLines { "Hans|Petersen|+45 12 34 56 78", "Poul|Andersen|87654321",
                                    "S\xF8ren|\xC6r\xF8|20304050", "||97 00 00 00", "Karen|Blixen|45 56 57 58" }
                             << TLines {};
    const TLines Danish { "Hans|Petersen|12345678", "\xC5se|\xD8rsted|+45 87 65 43 21", "Bo|Berg|86 12 34 56" };
    QTest::newRow("Outlook in Danish") << Fixture("outlook-da.csv") << ',' << Danish << TLines {};
    // Where the list separator is ';', every name still quoted.
    QTest::newRow("Outlook in Danish with semicolons")
        << Fixture("outlook-da.csv").replace("\",\"", "\";\"") << ';' << Danish << TLines {};
    // UTF-8 with LF, numbers in pairs of columns by their kind, an address
    // over three lines, several numbers of one kind in one value.
    const TLines Google { "Hans|Petersen|+45 12 34 56 78", "Poul|Andersen|87654321", "S\xF8ren|\xC6r\xF8|20304050",
        "Lars|Lund|86 12 34 56" };
    const TLines GoogleSkips { "8 no number: Anne Hansen" };
    QTest::newRow("Google Contacts") << Fixture("google.csv") << ',' << Google << GoogleSkips;
    const TLines Legacy { "Hans|Petersen|+45 12 34 56 78", "\xC5se|\xD8rsted|87654321", "Lars|Lund|86 12 34 56" };
    QTest::newRow("Google Contacts, older layout") << Fixture("google-legacy.csv") << ',' << Legacy << TLines {};
    QTest::newRow("Google Contacts, older layout, UTF-16")
        << Utf16(Fixture("google-legacy.csv"), false) << ',' << Legacy << TLines {};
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
    QTest::newRow("a home phone") << QByteArray("First Name,Last Name,Home Phone\r\nHans,Petersen,97123456\r\n"
                                                "\r\nPoul,Andersen,\r\n")
                                  << ',' << TLines { "Hans|Petersen|97123456" }
                                  << TLines { "4 no number: Poul Andersen" };
    QTest::newRow("no number column") << QByteArray("First Name,Last Name,E-mail Address\r\nHans,Petersen,h@x.dk\r\n"
                                                    "\r\nPoul,Andersen,\r\n")
                                      << ',' << TLines {} << TLines { "2 no number column", "4 no number column" };
    QTest::newRow("no known column at all")
        << QByteArray("Adresse;By\r\nVejen 1;Karup\r\n") << ';' << TLines {} << TLines { "2 no number column" };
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
    QTest::newRow("separator in quotes") << Header + "\"Hans, Ole\",Petersen,,11111111\r\n"
                                         << TLines { "Hans, Ole|Petersen|11111111" } << TLines {};
    QTest::newRow("doubled quotes") << Header + "\"Ole \"\"Bror\"\"\",\"\"\"\",,\"11111111\"\r\n"
                                    << TLines { "Ole \"Bror\"|\"|11111111" } << TLines {};
    // Lines are counted inside quotes too, so later lines keep their numbers.
    QTest::newRow("line breaks in quotes")
        << Header + "Hans,Petersen,\"a\r\nb\nc\rd\",11111111\r\nPoul,,\r\nOle,,,22222222\r\n"
        << TLines { "Hans|Petersen|11111111", "Ole||22222222" } << TLines { "6 fields 3" };
    QTest::newRow("line break in a name") << Header + "\"Hans\r\nOle\",,,11111111\r\n"
                                          << TLines { "Hans\r\nOle||11111111" } << TLines {};
    QTest::newRow("empty values kept") << Header + ",,,11111111\r\nHans,,,\r\n,Petersen,x,\r\n,,x,\r\n"
                                       << TLines { "||11111111" }
                                       << TLines { "3 no number: Hans", "4 no number: Petersen", "5 empty" };
    QTest::newRow("empty records are no lines")
        << Header + ",,,\r\n\r\n \r\nHans,,,11111111" << TLines { "Hans||11111111" } << TLines {};
    QTest::newRow("blanks before a quote") << Header + "Hans, \"Petersen, jr.\",,11111111\r\n"
                                           << TLines { "Hans|Petersen, jr.|11111111" } << TLines {};
    QTest::newRow("a quote inside a plain value") << Header + "O\"Brien,5\"x,,11111111\r\n"
                                                  << TLines { "O\"Brien|5\"x|11111111" } << TLines {};
    QTest::newRow("text after the closing quote") << Header + "\"Hans\" Ole,,,11111111\r\n"
                                                  << TLines { "Hans Ole||11111111" } << TLines {};
    QTest::newRow("apostrophes are letters") << Header + "Ole,O'Brien,,11111111\r\nBo,D'Arcy,,22222222\r\n"
                                             << TLines { "Ole|O'Brien|11111111", "Bo|D'Arcy|22222222" } << TLines {};
    QTest::newRow("quote never closed") << Header + "Hans,,,11111111\r\nPoul,\"Andersen,,22222222\r\nOle,,,33333333\r\n"
                                        << TLines { "Hans||11111111" } << TLines { "3 unclosed quote" };
    QTest::newRow("quoted header names") << QByteArray("\"First Name\",\"Mobile Phone\"\nHans,11111111\nPoul,22222222")
                                         << TLines { "Hans||11111111", "Poul||22222222" } << TLines {};
    QTest::newRow("several number columns: the first valid one")
        << QByteArray("Mobil,Nummer,Fornavn\r\n,22222222,Hans\r\n11111111,22222222,Poul\r\n123,22222222,Ole\r\n")
        << TLines { "Hans||22222222", "Poul||11111111", "Ole||22222222" } << TLines {};
    QTest::newRow("mobile of a pair, by its kind")
        << QByteArray("Given Name,Phone 1 - Type,Phone 1 - Value,Phone 2 - Label,Phone 2 - Value\r\n"
                      "Hans,Work,11111111,* Mobile,22222222 ::: 33333333\r\n"
                      "Poul, mobil ,44444444,,\r\n"
                      "Ole,Cell,,Mobile,55555555\r\n"
                      "Bo,Fax,66666666,Pager,77777777\r\n"
                      "Eva,Mobile,1 ::: 88888888,,\r\n")
        << TLines { "Hans||22222222", "Poul||44444444", "Ole||55555555", "Eva||88888888" }
        << TLines { "5 no number: Bo" };
    QTest::newRow("a pair without its value column is none")
        << QByteArray("Given Name,Phone 1 - Type,Phone 2 - Value\r\nHans,Mobile,11111111\r\n") << TLines {}
        << TLines { "2 no number column" };
    QTest::newRow("semicolon in quotes is no separator")
        << QByteArray("\"First Name\",\"Notes; more\",\"Mobile Phone\"\r\nHans,\"a;b\",11111111\r\n")
        << TLines { "Hans||11111111" } << TLines {};
    QTest::newRow("tab before comma") << QByteArray("First Name\tNotes, more\tMobile Phone\r\nHans\ta,b\t11111111\r\n")
                                      << TLines { "Hans||11111111" } << TLines {};
    QTest::newRow("stops at NUL") << Header + QByteArray("Hans,,,11111111\r\nPoul\0,,,22222222\r\n", 35)
                                  << TLines { "Hans||11111111" } << TLines { "3 fields 1" };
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

// The summary box after an import, by what the import found.
void TContactImportSummaryTest::SummaryText_data()
{
    QTest::addColumn<bool>("Remote");
    QTest::addColumn<int>("Added");
    QTest::addColumn<QByteArray>("File"); // CSV read as the menu command reads it; empty for the operator's list
    QTest::addColumn<int>("Duplicates");
    QTest::addColumn<QString>("Text");
    QTest::newRow("nothing") << false << 0 << QByteArray("Fornavn;Nummer\r\n") << 0
                             << QString::fromUtf8("Ingen personer er importeret.\nIngen linjer er sprunget over.");
    QTest::newRow("one") << false << 1 << QByteArray("Fornavn;Nummer\r\nHans;12345678\r\n") << 0
                         << QString::fromUtf8("1 person er lagt i gruppen \"Gruppen\".\nIngen linjer er sprunget over.");
    QTest::newRow("two, one there already")
        << false << 2 << QByteArray("Fornavn;Nummer\r\nHans;12345678\r\n") << 1
        << QString::fromUtf8("2 personer er lagt i gruppen \"Gruppen\".\n1 person var der i forvejen med samme "
                             "nummer og er ikke lagt ind igen.\nIngen linjer er sprunget over.");
    QTest::newRow("lines left out ask to see them")
        << false << 1 << QByteArray("Fornavn;Nummer\r\nHans;12345678\r\nPoul\r\nOle;1\r\n") << 3
        << QString::fromUtf8("1 person er lagt i gruppen \"Gruppen\".\n3 personer var der i forvejen med samme "
                             "nummer og er ikke lagt ind igen.\n2 linjer er sprunget over.\n\nVil du se hvilke linjer?");
    QTest::newRow("no number column")
        << false << 0 << QByteArray("Fornavn;Efternavn\r\nHans;Petersen\r\n") << 0
        << QString::fromUtf8("Ingen personer er importeret.\n1 linje er sprunget over.\nFilens første linje har ingen "
                             "kolonne med et telefonnummer (som \"Nummer\", \"Mobil\" eller \"Telefon\").\n\nVil du "
                             "se hvilke linjer?");
    QTest::newRow("mixed character sets")
        << false << 2 << QByteArray("Fornavn;Nummer\r\nS\xC3\xB8ren;12345678\r\nS\xF8ren;87654321\r\n") << 0
        << QString::fromUtf8("2 personer er lagt i gruppen \"Gruppen\".\nIngen linjer er sprunget over.\nFilen har "
                             "både linjer i UTF-8 og linjer i Windows-1252 (1 linje, den første er linje 3); hver "
                             "linje er læst i sit eget tegnsæt.");
    QTest::newRow("operator, nothing left out")
        << true << 2 << QByteArray() << 0
        << QString::fromUtf8("2 personer er lagt i gruppen \"Gruppen\".\nIngen kontakter er sprunget over.");
}

void TContactImportSummaryTest::SummaryText()
{
    QFETCH(bool, Remote);
    QFETCH(int, Added);
    QFETCH(QByteArray, File);
    QFETCH(int, Duplicates);
    TContactImport Import = Remote ? TContactImport{} : ReadCsvImportBytes(File);
    if (Remote) Import.NumberColumn = true;
    Import.Duplicates = Duplicates;
    QTEST(ImportSummaryText(Remote, Added, "Gruppen", Import), "Text");
}

// Which lines were left out and why, at most as many as the box shows.
void TContactImportSummaryTest::SkippedList_data()
{
    QTest::addColumn<bool>("Remote");
    QTest::addColumn<int>("Count");
    QTest::addColumn<int>("Shown");
    QTest::addColumn<QString>("Text");
    QTest::newRow("one line") << false << 1 << 20 << QString::fromUtf8("Linje 2: intet nummer (Navn 1)");
    QTest::newRow("all shown") << false << 3 << 3
                               << QString::fromUtf8("Linje 2: intet nummer (Navn 1)\nLinje 3: intet nummer (Navn 2)\n"
                                                    "Linje 4: intet nummer (Navn 3)");
    QTest::newRow("one more") << false << 3 << 2
                              << QString::fromUtf8("Linje 2: intet nummer (Navn 1)\nLinje 3: intet nummer (Navn 2)\n"
                                                   "... og 1 linje mere.");
    QTest::newRow("contacts") << true << 4 << 1
                              << QString::fromUtf8("Kontakt 2: intet nummer (Navn 1)\n... og 3 kontakter mere.");
}

void TContactImportSummaryTest::SkippedList()
{
    QFETCH(bool, Remote);
    QFETCH(int, Count);
    QFETCH(int, Shown);
    TContactImport Import;
    for (int I = 1; I <= Count; ++I)
        Import.Skipped << TSkippedLine{I + 1, TSkipReason::NoNumber, 0, "Navn " + QByteArray::number(I), {}};
    QTEST(SkippedLinesText(Remote, Import, Shown), "Text");
}

void TContactImportSummaryTest::Refusals_data()
{
    QTest::addColumn<int>("Error");
    QTest::addColumn<bool>("HasLines");
    QTest::addColumn<bool>("Remote");
    QTest::addColumn<QString>("Text");
    QTest::newRow("persons to add") << int(TCsvError::None) << true << false << QString();
    QTest::newRow("empty file") << int(TCsvError::None) << false << false
                                << QString::fromUtf8("Filen er tom, så der er ikke importeret nogen personer.");
    QTest::newRow("empty list from the operator") << int(TCsvError::None) << false << true << QString();
    QTest::newRow("line too long") << int(TCsvError::LineTooLong) << true << false
                                   << QString::fromUtf8("Filen kan ikke importeres: linje 7 er længere end 1.048.576 tegn.");
    QTest::newRow("too many columns")
        << int(TCsvError::TooManyColumns) << true << false
        << QString::fromUtf8("Filen kan ikke importeres: dens første linje har mere end 1.000 kolonner.");
    QTest::newRow("quoted value too long")
        << int(TCsvError::RecordTooLong) << true << false
        << QString::fromUtf8("Filen kan ikke importeres: et felt i anførselstegn, der begynder i linje 7, er længere "
                             "end 1.048.576 tegn.");
    // The caller names the file in the system's own words.
    QTest::newRow("read failed") << int(TCsvError::ReadFailed) << true << false << QString();
}

void TContactImportSummaryTest::Refusals()
{
    QFETCH(int, Error);
    QFETCH(bool, HasLines);
    QFETCH(bool, Remote);
    TContactImport Import;
    Import.Error = TCsvError(Error);
    Import.ErrorLine = 7;
    Import.HasLines = HasLines;
    QTEST(ImportRefusalText(Import, TCsvLimits{}, Remote), "Text");
}

QTEST_GUILESS_MAIN(TContactImportSummaryTest)
#include "tst_ContactImportSummary.moc"
