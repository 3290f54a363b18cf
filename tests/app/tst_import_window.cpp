// The imports in the real window (offscreen): the box that tells what an
// import did, the list of left-out lines it offers, exports of address books
// and spreadsheets imported through the CSV dialog, files the program has
// always read imported and saved as before, the column names of Danish
// sheets, a second import that adds nobody twice, files of two character
// sets, and the reading away from the window's thread with its caps and
// its "Annuller".
#include "addressbook/AddressBook.h"
#include "addressbook/ContactImport.h"
#include "addressbook/ImportFraCSVUnit.h"
#include "addressbook/NumberRules.h"
#include "settings/Settings.h"
#include "support/DeadEndpoint.h"
#include "support/FakeOperator.h"
#include "support/MainWindow.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDir.h"
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QtTest>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
const QDateTime Now(QDate(2026, 12, 15), QTime(10, 0, 0));
const QByteArray Header = "Nummer;Fornavn;Efternavn;Gruppe\r\n";
const QString CsvCaption = QStringLiteral("Import fra CSV fil");

// The group and its persons, the persons in plain text order: the tree's
// own order follows the locale's collation, which is not what these tests
// are about.
QStringList Group(QTreeView* View)
{
    QStringList R = Tree(View);
    if (R.size() > 1) std::sort(R.begin() + 1, R.end());
    return R;
}

QByteArray Fixture(const QString& Name)
{
    QFile File(SourceDir() + "/tests/addressbook/exports/" + Name);
    if (!File.open(QIODevice::ReadOnly)) qFatal("missing fixture %s", qPrintable(File.fileName()));
    return File.readAll();
}

QByteArray Utf16LittleEndian(const QByteArray& Utf8)
{
    QByteArray Bytes("\xFF\xFE");
    for (const QChar C : QString::fromUtf8(Utf8)) Bytes.append(char(C.unicode() & 0xFF)).append(char(C.unicode() >> 8));
    return Bytes;
}

QString U(const char* Utf8) { return QString::fromUtf8(Utf8); }
}

class TstImportWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TMainForm> Make(const TTestDir& Dir, TScriptedPrompter& P, const TEndpoint& E = DeadEndpoint())
    {
        auto F = ShownWindow(Dir, P, E, Now);
        // The first activation, and its notice of a new version, before
        // the import: the wait for an import's end runs the event loop.
        F->ApplicationEventsActivate();
        P.Shown.clear();
        return F;
    }

    // "Import fra CSV fil" with the file typed into the dialog and "Start
    // import"; the import then runs beside the window until it ends.
    void StartThroughDialog(TMainForm& F, const QString& FileName)
    {
        F.SetDialogRunner([FileName](QDialog& D) {
            dynamic_cast<TImportFraCSVForm&>(D).findChild<QLineEdit*>("EditFilnavn")->setText(FileName);
            return int(QDialog::Accepted);
        });
        F.AddressBook().ImportfraCSVfil1Click();
    }

    // The same, waiting for the end.
    void ImportThroughDialog(TMainForm& F, const QString& FileName)
    {
        StartThroughDialog(F, FileName);
        QTRY_VERIFY_WITH_TIMEOUT(!F.AddressBook().ImportRunning(), 60000);
    }

private slots:
    // Six contacts, five of them without a last name: one comes in, and the
    // user is told of the five and, when he asks, which lines and why.
    void SummaryOfAFileWithEmptyFields()
    {
        TTestDir Dir;
        Dir.Write("kontakter.csv", "Fornavn;Efternavn;Nummer\r\n"
                                   "Hans;;12345678\r\n"
                                   "Poul;Andersen;87654321\r\n"
                                   "Ole;;11223344\r\n"
                                   "\r\n"
                                   "Eva;;22334455;\r\n"
                                   "Bo;;33445566\r\n"
                                   "Anne;Holm;44556677;x\r\n");
        TScriptedPrompter P;
        P.Answers = {true};
        auto F = Make(Dir, P);
        ImportThroughDialog(*F, Dir.File("kontakter.csv"));
        QCOMPARE(Tree(Controls(F).AddressBook.TreeViewPersoner), (QStringList{"CSV Import", "  Poul Andersen - 87654321"}));
        QCOMPARE(P.Shown.size(), 2);
        QCOMPARE(P.Shown[0].Kind, QString("Question"));
        QCOMPARE(P.Shown[0].Caption, CsvCaption);
        QCOMPARE(P.Shown[0].Text, U("1 person er lagt i gruppen \"CSV Import\".\n"
                                    "5 linjer er sprunget over.\n\n"
                                    "Vil du se hvilke linjer?"));
        QVERIFY(P.Shown[0].DefaultNo);
        QCOMPARE(P.Shown[1].Kind, QString("Information"));
        QCOMPARE(P.Shown[1].Caption, CsvCaption);
        QCOMPARE(P.Shown[1].Text, U("Linje 2: forkert antal felter (2 i stedet for 3)\n"
                                    "Linje 4: forkert antal felter (2 i stedet for 3)\n"
                                    "Linje 6: forkert antal felter (2 i stedet for 3)\n"
                                    "Linje 7: forkert antal felter (2 i stedet for 3)\n"
                                    "Linje 8: forkert antal felter (4 i stedet for 3)"));

        // Not asked for: no list. The same file again adds nobody twice.
        P.Shown.clear();
        P.Answers = {false};
        ImportThroughDialog(*F, Dir.File("kontakter.csv"));
        QCOMPARE(P.Shown.size(), 1);
        QCOMPARE(P.Shown[0].Text, U("Ingen personer er importeret.\n"
                                    "1 person var der i forvejen med samme nummer og er ikke lagt ind igen.\n"
                                    "5 linjer er sprunget over.\n\n"
                                    "Vil du se hvilke linjer?"));
        QCOMPARE(F->AddressBook().AddressBook().PersonCount(), 1);
    }

    // Nothing left out: a plain notice, naming the group the persons joined
    // under the caption it already had.
    void SummaryWithNothingLeftOut()
    {
        TTestDir Dir;
        Dir.Write("Personer.txt", Header + "11111111;Eva;Eg;csv import\r\n");
        Dir.Write("kontakter.csv", "Fornavn;Efternavn;Adresse;By;Nummer\r\n"
                                   "Hans;Petersen;Vejen 22;7400 Herning;12345678\r\n"
                                   "Poul;Andersen;Gaden 45;7470 Karup;87654321\r\n");
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        ImportThroughDialog(*F, Dir.File("kontakter.csv"));
        QCOMPARE(P.Shown.size(), 1);
        QCOMPARE(P.Shown[0].Kind, QString("Information"));
        QCOMPARE(P.Shown[0].Caption, CsvCaption);
        QCOMPARE(P.Shown[0].Text, U("2 personer er lagt i gruppen \"csv import\".\nIngen linjer er sprunget over."));
    }

    void SummaryOfFilesThatGiveNobody_data()
    {
        QTest::addColumn<QByteArray>("File");
        QTest::addColumn<QString>("Text");
        QTest::addColumn<QString>("List");
        QTest::newRow("empty file") << QByteArray()
                                    << U("Filen er tom, så der er ikke importeret nogen personer.") << QString();
        QTest::newRow("header only") << QByteArray("Fornavn;Efternavn;Nummer\r\n")
                                     << U("Ingen personer er importeret.\nIngen linjer er sprunget over.")
                                     << QString();
        // Names nobody can send to: each line is left out, and the user
        // hears why.
        QTest::newRow("names without numbers, the program's own rules")
            << QByteArray("Fornavn;Efternavn\r\nHans;Petersen\r\n")
            << U("Ingen personer er importeret.\n1 linje er sprunget over.\n"
                 "Filens første linje har ingen kolonne med et telefonnummer (som \"Nummer\", \"Mobil\" eller "
                 "\"Telefon\").\n\nVil du se hvilke linjer?")
            << U("Linje 2: ingen kolonne med nummer");
        QTest::newRow("no number column in an export")
            << QByteArray("First Name,Last Name,E-mail Address\r\nHans,Petersen,h@x.dk\r\nPoul,Andersen,\r\n")
            << U("Ingen personer er importeret.\n2 linjer er sprunget over.\n"
                 "Filens første linje har ingen kolonne med et telefonnummer (som \"Nummer\", \"Mobil\" eller "
                 "\"Telefon\").\n\nVil du se hvilke linjer?")
            << U("Linje 2: ingen kolonne med nummer\nLinje 3: ingen kolonne med nummer");
        QTest::newRow("numbers that are none")
            << QByteArray("Fornavn;Efternavn;Nummer\r\nHans;Petersen;1234\r\nPoul;Andersen;x\r\n")
            << U("Ingen personer er importeret.\n2 linjer er sprunget over.\n\nVil du se hvilke linjer?")
            << U("Linje 2: ugyldigt nummer (Hans Petersen: 1234)\nLinje 3: ugyldigt nummer (Poul Andersen: x)");
        QTest::newRow("a quote that never closes")
            << QByteArray("First Name,Mobile Phone\r\n\"Hans,1\r\nPoul,2\r\n")
            << U("Ingen personer er importeret.\n1 linje er sprunget over.\n\nVil du se hvilke linjer?")
            << U("Linje 2: et anførselstegn slutter aldrig, så resten af filen er ikke læst");
    }

    void SummaryOfFilesThatGiveNobody()
    {
        QFETCH(QByteArray, File);
        QFETCH(QString, Text);
        QFETCH(QString, List);
        TTestDir Dir;
        Dir.Write("kontakter.csv", File);
        TScriptedPrompter P;
        P.Answers = {true};
        auto F = Make(Dir, P);
        ImportThroughDialog(*F, Dir.File("kontakter.csv"));
        QCOMPARE(P.Shown.value(0).Text, Text);
        QCOMPARE(P.Shown.value(1).Text, List);
        QCOMPARE(P.Shown.size(), List.isEmpty() ? 1 : 2);
    }

    // A long list shows its first twenty lines and says how many more.
    void LongListIsCut()
    {
        TTestDir Dir;
        QByteArray File = "Fornavn;Efternavn;Nummer\r\n";
        for (int I = 0; I < 25; ++I) File += "Hans;;1234567" + QByteArray::number(I % 10) + "\r\n";
        File += ";;;\r\nHans;Petersen;12345678";
        Dir.Write("kontakter.csv", File);
        TScriptedPrompter P;
        P.Answers = {true};
        auto F = Make(Dir, P);
        ImportThroughDialog(*F, Dir.File("kontakter.csv"));
        QCOMPARE(P.Shown.size(), 2);
        QVERIFY2(P.Shown[0].Text.startsWith(U("1 person er lagt i gruppen \"CSV Import\".\n25 linjer er sprunget over.")),
                 qPrintable(P.Shown[0].Text));
        const QStringList List = P.Shown[1].Text.split('\n');
        QCOMPARE(List.size(), 21);
        QCOMPARE(List.first(), U("Linje 2: forkert antal felter (2 i stedet for 3)"));
        QCOMPARE(List[19], U("Linje 21: forkert antal felter (2 i stedet for 3)"));
        QCOMPARE(List.last(), U("... og 5 linjer mere."));
    }

    void ExportsImportTheirPeople_data()
    {
        QTest::addColumn<QByteArray>("File");
        QTest::addColumn<QStringList>("Expected");
        QTest::addColumn<QString>("Text");
        QTest::addColumn<QString>("List");
        // A company with only its business phone and a person with only a
        // home phone come in too: a work, business or home phone is a
        // number when there is no mobile.
        QTest::newRow("Outlook")
            << Fixture("outlook.csv")
            << QStringList{"CSV Import", "   - 97 00 00 00", "  Hans Petersen - +45 12 34 56 78",
                           "  Karen Blixen - 45 56 57 58", "  Poul Andersen - 87654321", U("  Søren Ærø - 20304050")}
            << U("5 personer er lagt i gruppen \"CSV Import\".\nIngen linjer er sprunget over.") << QString();
        QTest::newRow("Outlook in Danish")
            << Fixture("outlook-da.csv")
            << QStringList{"CSV Import", "  Bo Berg - 86 12 34 56", "  Hans Petersen - 12345678",
                           U("  Åse Ørsted - +45 87 65 43 21")}
            << U("3 personer er lagt i gruppen \"CSV Import\".\nIngen linjer er sprunget over.") << QString();
        const QStringList Google{"CSV Import", "  Hans Petersen - +45 12 34 56 78", "  Lars Lund - 86 12 34 56",
                                 "  Poul Andersen - 87654321", U("  Søren Ærø - 20304050")};
        const QString GoogleText = U("4 personer er lagt i gruppen \"CSV Import\".\n1 linje er sprunget over.\n\n"
                                     "Vil du se hvilke linjer?");
        const QString GoogleList = U("Linje 8: intet nummer (Anne Hansen)");
        QTest::newRow("Google Contacts") << Fixture("google.csv") << Google << GoogleText << GoogleList;
        QTest::newRow("Google Contacts, older layout, UTF-16")
            << Utf16LittleEndian(Fixture("google-legacy.csv"))
            << QStringList{"CSV Import", "  Hans Petersen - +45 12 34 56 78", "  Lars Lund - 86 12 34 56",
                           U("  Åse Ørsted - 87654321")}
            << U("3 personer er lagt i gruppen \"CSV Import\".\nIngen linjer er sprunget over.") << QString();
        QTest::newRow("a sheet saved as Unicode text")
            << Utf16LittleEndian("Fornavn\tEfternavn\tMobil\r\nSøren\tÆrø\t12345678\r\n")
            << QStringList{"CSV Import", U("  Søren Ærø - 12345678")}
            << U("1 person er lagt i gruppen \"CSV Import\".\nIngen linjer er sprunget over.") << QString();
    }

    void ExportsImportTheirPeople()
    {
        QFETCH(QByteArray, File);
        QFETCH(QStringList, Expected);
        QFETCH(QString, Text);
        QFETCH(QString, List);
        TTestDir Dir;
        Dir.Write("eksport.csv", File);
        TScriptedPrompter P;
        P.Answers = {true};
        auto F = Make(Dir, P);
        ImportThroughDialog(*F, Dir.File("eksport.csv"));
        QCOMPARE(Group(Controls(F).AddressBook.TreeViewPersoner), Expected);
        QCOMPARE(P.Shown.value(0).Text, Text);
        QCOMPARE(P.Shown.value(1).Text, List);
        // What was imported is in the file, and reads back the same.
        TAddressBook Back;
        QVERIFY(Back.LoadFileText(Dir.Read("Personer.txt")));
        QCOMPARE(Back.PersonCount(), Expected.size() - 1);
    }

    void FilesTheProgramReadsImportAsBefore_data()
    {
        QTest::addColumn<QByteArray>("Before");
        QTest::addColumn<QByteArray>("File");
        const QByteArray Example = "Fornavn;Efternavn;Adresse;By;Nummer\r\n"
                                   "Hans;Petersen;Vejen 22;7400 Herning;12345678\r\n"
                                   "Poul;Andersen;Gaden 45;7470 Karup;87654321\r\n";
        QTest::newRow("instruction example") << QByteArray() << Example;
        QTest::newRow("into an existing group, twice")
            << Header + "11111111;Eva;Eg;CSV IMPORT\r\n22222222;Bo;Berg;Familie\r\n" << Example + Example.mid(37);
        QTest::newRow("a number the group has") << Header + "+45 87 65 43 21;Poul;A.;CSV Import\r\n" << Example;
        QTest::newRow("empty fields and blank lines")
            << QByteArray() << QByteArray("Fornavn;Efternavn;Nummer\r\nHans;;11111111\r\n\r\n ; ; \r\n"
                                          "Poul;Andersen;22222222\r\n;;;\r\nOle;Olsen;33333333;\r\n");
        QTest::newRow("values with blanks, quotes and control characters")
            << QByteArray() << QByteArray(" FORNAVN ;Nummer\n Hans ; 11111111 \n\"Ole; Bo\";22222222\nO'Brien;33333333\n"
                                          "\x01Eva\x02;44444444\x03\n");
        QTest::newRow("names without numbers") << QByteArray()
                                               << QByteArray("Efternavn;Fornavn\r\nPetersen;Hans\r\nAndersen;Poul");
        QTest::newRow("code page 1252") << QByteArray()
                                        << QByteArray("Fornavn;Nummer\r\nS\xF8ren;11111111\r\n\xC5se;22222222\r\n");
        QTest::newRow("UTF-8") << QByteArray()
                               << QByteArray("Fornavn;Nummer\r\nS\xC3\xB8ren;11111111\r\n\xC3\x85se;22222222\r\n");
    }

    // The saved "Personer.txt" is byte for byte what the semicolon rules
    // have always given, less the persons without a valid number and those
    // whose number the group already holds (or an earlier line gave): each
    // of the rest added in file order.
    void FilesTheProgramReadsImportAsBefore()
    {
        QFETCH(QByteArray, Before);
        QFETCH(QByteArray, File);
        TTestDir Dir;
        if (!Before.isEmpty()) Dir.Write("Personer.txt", Before);
        Dir.Write("kontakter.csv", File);
        TAddressBook Expected;
        if (!Before.isEmpty()) QVERIFY(Expected.LoadFileText(Before));
        QSet<QByteArray> Numbers;
        if (const TTreeNode* Group = Expected.FindGroup(CsvImportGroup))
            for (int I = 0; I < Group->ChildCount(); ++I)
                Numbers.insert(CleanNumber(static_cast<const TPersonTreeNode*>(Group->Child(I))->Number()).right(8));
        bool HasLines = false;
        Expected.BeginUpdate();
        for (const TImportedPerson& Person : ParseCsvImport(CsvFileText(File), HasLines)) {
            const QByteArray Number = CleanNumber(Person.Number).right(8);
            if (NumberKind(Person.Number) == nkNone || Numbers.contains(Number)) continue;
            Numbers.insert(Number);
            Expected.AddPerson(CsvImportGroup, Person.FirstName, Person.LastName, Person.Number);
        }
        Expected.EndUpdate();
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        ImportThroughDialog(*F, Dir.File("kontakter.csv"));
        QCOMPARE(Dir.Read("Personer.txt"), Expected.FileText());
        QVERIFY(!P.Shown.isEmpty());
    }

    // A Danish sheet saved as CSV: its mobile numbers come in, and a line
    // with none that a message can go to is left out with its reason.
    void DanishSpreadsheet()
    {
        TTestDir Dir;
        Dir.Write("ark.csv", "Fornavn;Efternavn;Mobil\r\nHans;Petersen;12345678\r\nPoul;Andersen;87 65 43 21\r\n"
                             "Ole;Olsen;1234\r\n");
        Dir.Write("telefon.csv", "Navn;Tlf.\r\nAnne Marie Holm;+45 11 22 33 44\r\n");
        TScriptedPrompter P;
        P.Answers = {true};
        auto F = Make(Dir, P);
        ImportThroughDialog(*F, Dir.File("ark.csv"));
        ImportThroughDialog(*F, Dir.File("telefon.csv"));
        QCOMPARE(Group(Controls(F).AddressBook.TreeViewPersoner),
                 (QStringList{"CSV Import", "  Anne Marie Holm - +45 11 22 33 44", "  Hans Petersen - 12345678",
                              "  Poul Andersen - 87 65 43 21"}));
        QCOMPARE(P.Shown.value(0).Text, U("2 personer er lagt i gruppen \"CSV Import\".\n1 linje er sprunget over.\n\n"
                                          "Vil du se hvilke linjer?"));
        QCOMPARE(P.Shown.value(1).Text, U("Linje 4: ugyldigt nummer (Ole Olsen: 1234)"));
        QCOMPARE(P.Shown.value(2).Text, U("1 person er lagt i gruppen \"CSV Import\".\nIngen linjer er sprunget over."));
        // Ticked, every one of them is a recipient.
        TAddressBookPage& Page = F->AddressBook();
        Page.ToggleNodeCheck(Page.FindGroup(CsvImportGroup));
        QCOMPARE(Page.RecipientEntries().size(), 3);
    }

    // A second import of the same people, in other forms of their numbers,
    // adds nobody twice, and the summary says how many were there already.
    void ReimportAddsNobodyTwice()
    {
        TTestDir Dir;
        Dir.Write("Personer.txt", Header + "+45 12 34 56 78;Hans;Petersen;CSV Import\r\n"
                                           "87654321;Poul;Andersen;Familie\r\n");
        Dir.Write("kontakter.csv", "Fornavn;Efternavn;Nummer\r\nHans;Petersen;12345678\r\nPoul;Andersen;87654321\r\n"
                                   "Poul;A.;0045 87 65 43 21\r\n");
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        ImportThroughDialog(*F, Dir.File("kontakter.csv"));
        QCOMPARE(P.Shown.value(0).Text,
                 U("1 person er lagt i gruppen \"CSV Import\".\n"
                   "2 personer var der i forvejen med samme nummer og er ikke lagt ind igen.\n"
                   "Ingen linjer er sprunget over."));
        ImportThroughDialog(*F, Dir.File("kontakter.csv"));
        QCOMPARE(P.Shown.value(1).Text,
                 U("Ingen personer er importeret.\n"
                   "3 personer var der i forvejen med samme nummer og er ikke lagt ind igen.\n"
                   "Ingen linjer er sprunget over."));
        QCOMPARE(Dir.Read("Personer.txt"), Header + "+45 12 34 56 78;Hans;Petersen;CSV Import\r\n"
                                                    "87654321;Poul;Andersen;CSV Import\r\n"
                                                    "87654321;Poul;Andersen;Familie\r\n");
    }

    // A file of UTF-8 lines with one line from a program that writes code
    // page 1252: every name reads right, and the summary says the file
    // held both.
    void FileOfTwoCharacterSets()
    {
        TTestDir Dir;
        QByteArray File = "Fornavn;Efternavn;Nummer\r\n";
        for (int I = 0; I < 20; ++I)
            File += "S\xC3\xB8ren;\xC3\x86rl\xC3\xB8v;" + QByteArray::number(20000000 + I) + "\r\n";
        File += "\xC5se;\xD8rsted;30000000\r\n";
        Dir.Write("blandet.csv", File);
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        ImportThroughDialog(*F, Dir.File("blandet.csv"));
        const QStringList Tree = Group(Controls(F).AddressBook.TreeViewPersoner);
        QCOMPARE(Tree.size(), 22);
        QCOMPARE(Tree[1], U("  Søren Ærløv - 20000000"));
        QCOMPARE(Tree.last(), U("  Åse Ørsted - 30000000"));
        QCOMPARE(P.Shown.value(0).Text,
                 U("21 personer er lagt i gruppen \"CSV Import\".\nIngen linjer er sprunget over.\n"
                   "Filen har både linjer i UTF-8 og linjer i Windows-1252 (1 linje, den første er linje 22); "
                   "hver linje er læst i sit eget tegnsæt."));
    }

    // The address book file cannot be written (here a folder stands where
    // it should be): the error names it, and the imported persons are in
    // the tree all the same, for the next save to write.
    void ImportWhoseSaveFails()
    {
        TTestDir Dir;
        QVERIFY(QDir(Dir.Path()).mkdir("Personer.txt"));
        Dir.Write("kontakter.csv", "Fornavn;Efternavn;Nummer\r\nHans;Petersen;12345678\r\nPoul;Andersen;87654321\r\n");
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        P.Shown.clear();
        ImportThroughDialog(*F, Dir.File("kontakter.csv"));
        QCOMPARE(P.Texts("Error").size(), 1);
        QVERIFY2(P.Texts("Error").first().contains("Personer.txt"), qPrintable(P.Texts("Error").first()));
        QTreeView* View = Controls(F).AddressBook.TreeViewPersoner;
        QCOMPARE(Group(View), (QStringList{"CSV Import", "  Hans Petersen - 12345678", "  Poul Andersen - 87654321"}));
        // Laid out in the view, not only in the model.
        const QModelIndex CsvGroup = View->model()->index(0, 0);
        QVERIFY(View->isExpanded(CsvGroup));
        for (int Row = 0; Row < 2; ++Row) QVERIFY(View->visualRect(View->model()->index(Row, 0, CsvGroup)).isValid());
        QVERIFY(View->isEnabled());
    }

    // A name the operator sends as numeric references reads as the name.
    void OperatorNamesWithNumericReferences()
    {
        TTestDir Dir;
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        const AnsiString Result = "<Contacts><Contact><FirstName>S&#248;ren</FirstName><LastName>&#xC6;rl&#xF8;v "
                                  "&#322;</LastName><Number>12345678</Number></Contact></Contacts>";
        F->Account().RequestDone(Result, "<GetRemoteContactsResult>" + Result + "</GetRemoteContactsResult>",
                                 rkRemoteContacts);
        QTRY_VERIFY_WITH_TIMEOUT(!F->AddressBook().ImportRunning(), 60000);
        QCOMPARE(Tree(Controls(F).AddressBook.TreeViewPersoner), (QStringList{"Pelko import", U("  Søren Ærløv ? - 12345678")}));
    }

    void CapsRefuseTheFile_data()
    {
        QTest::addColumn<QByteArray>("File");
        QTest::addColumn<QString>("Error");
        const QByteArray Long(60, 'x');
        QTest::newRow("a line too long") << "Fornavn;Nummer\r\nHans;12345678\r\n" + Long + ";87654321\r\n"
                                         << U("Filen kan ikke importeres: linje 3 er længere end 50 tegn.");
        QTest::newRow("too many columns") << QByteArray("Fornavn;Efternavn;Adresse;By;Nummer\r\nHans;P;V;K;12345678\r\n")
                                          << U("Filen kan ikke importeres: dens første linje har mere end 4 kolonner.");
        QTest::newRow("a quoted value over many lines")
            << "Navn,Mobil\r\nHans,12345678\r\n\"Poul\r\n" + Long.left(30) + "\r\n" + Long.left(30) + "\",1\r\n"
            << U("Filen kan ikke importeres: et felt i anførselstegn, der begynder i linje 3, er længere end 50 tegn.");
    }

    // Beyond the caps the file is refused whole, with a box that says why:
    // nothing added, nothing written, the address book usable.
    void CapsRefuseTheFile()
    {
        QFETCH(QByteArray, File);
        QFETCH(QString, Error);
        TTestDir Dir;
        Dir.Write("stor.csv", File);
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        TCsvLimits Limits;
        Limits.MaxColumns = 4;
        Limits.MaxLineBytes = 50;
        Limits.ChunkBytes = 16;
        F->AddressBook().SetCsvLimits(Limits);
        ImportThroughDialog(*F, Dir.File("stor.csv"));
        QCOMPARE(P.Shown.size(), 1);
        QCOMPARE(P.Shown[0].Kind, QString("Error"));
        QCOMPARE(P.Shown[0].Caption, CsvCaption);
        QCOMPARE(P.Shown[0].Text, Error);
        QCOMPARE(F->AddressBook().AddressBook().PersonCount(), 0);
        QVERIFY(!Dir.Exists("Personer.txt"));
        QVERIFY(Controls(F).AddressBook.TreeViewPersoner->isEnabled());
    }

    // The file is read beside the window: the command returns while the
    // file is still arriving (a pipe, fed by this test), progress comes in,
    // the tree takes no input meanwhile, and "Annuller" ends the import
    // with nothing added and nothing written.
    void ImportReadsBesideTheWindowAndCancels()
    {
        std::signal(SIGPIPE, SIG_IGN);
        TTestDir Dir;
        const QString Pipe = Dir.File("<b>stor.csv");
        QVERIFY(::mkfifo(QFile::encodeName(Pipe).constData(), 0600) == 0);
        QByteArray First = "Fornavn;Efternavn;Nummer\r\n";
        for (int I = 0; I < 20; ++I) First += "Hans;Petersen;" + QByteArray::number(20000000 + I) + "\r\n";
        QSemaphore Go;
        // However the test ends, the writer is let go and waited for.
        struct TJoin {
            QSemaphore& Go;
            std::thread& Writer;
            ~TJoin()
            {
                Go.release();
                if (Writer.joinable()) Writer.join();
            }
        };
        std::thread Writer([&] {
            const int Fd = ::open(QFile::encodeName(Pipe).constData(), O_WRONLY); // waits for the reader
            if (Fd < 0) return;
            (void)!::write(Fd, First.constData(), size_t(First.size()));
            Go.tryAcquire(1, 60000);
            const QByteArray Rest = "Poul;Andersen;87654321\r\n";
            (void)!::write(Fd, Rest.constData(), size_t(Rest.size()));
            ::close(Fd);
        });
        TJoin Join{Go, Writer};
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        TAddressBookPage& Page = F->AddressBook();
        TCsvLimits Limits;
        Limits.ChunkBytes = 64;
        Page.SetCsvLimits(Limits);
        QList<qint64> Totals;
        connect(&Page, &TAddressBookPage::ImportProgress, this, [&Totals](qint64, qint64 Total) { Totals.append(Total); });
        bool Finished = false;
        connect(&Page, &TAddressBookPage::ImportFinished, this, [&Finished] { Finished = true; });
        StartThroughDialog(*F, Pipe);
        // Back at once: the rest of the file has not even been written.
        QVERIFY(Page.ImportRunning());
        QVERIFY(!Controls(F).AddressBook.TreeViewPersoner->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!Totals.isEmpty(), 60000);
        QCOMPARE(Totals.first(), qint64(-1)); // a pipe has no size
        auto* Box = F->findChild<QProgressDialog*>("ImportProgress");
        QVERIFY(Box);
        QCOMPARE(Box->windowTitle(), CsvCaption);
        // The file's name as it stands, never as markup.
        auto* Label = Box->findChild<QLabel*>();
        QVERIFY(Label);
        QCOMPARE(Label->textFormat(), Qt::PlainText);
        QCOMPARE(Label->text(), U("Læser \"<b>stor.csv\" …"));
        QPushButton* Annuller = nullptr;
        for (QPushButton* B : Box->findChildren<QPushButton*>())
            if (B->text() == "Annuller") Annuller = B;
        QVERIFY(Annuller);
        Annuller->click();
        Go.release();
        QTRY_VERIFY_WITH_TIMEOUT(Finished, 60000);
        QVERIFY(!Page.ImportRunning());
        QVERIFY(Controls(F).AddressBook.TreeViewPersoner->isEnabled());
        QCOMPARE(Page.AddressBook().PersonCount(), 0);
        QVERIFY(!Dir.Exists("Personer.txt"));
        QVERIFY(P.Shown.isEmpty());
        QVERIFY(Dir.Read("Log.txt").contains("Import fra CSV fil annulleret\r\n"));
        QVERIFY(!F->findChild<QProgressDialog*>("ImportProgress"));
    }

    // The operator's list: how many came in, and which contacts were left
    // out for want of a number.
    void OperatorImportSummary()
    {
        TFakeOperator Op;
        QVERIFY2(Op.Started(), qPrintable(Op.Error()));
        Op.Control(R"({"contacts": [{"first": "Hans", "last": "Petersen", "number": "12345678"},
                                    {"first": "Uden", "last": "Nummer", "number": ""},
                                    {"first": "", "last": "", "number": ""},
                                    {"first": "Åse", "last": "Ørsted", "number": "+4587654321"}]})");
        TTestDir Dir;
        Dir.Write("PelkoVivozav.ini", "[System]\r\nKlient version=" + QByteArray(ClientVersion) + "\r\nMobilnummer=" + QByteArray(TFakeOperator::Mobile)
                                          + "\r\nAdgangskode=" + TFakeOperator::PasswordMd5() + "\r\n");
        TScriptedPrompter P;
        P.Answers = {true};
        auto F = Make(Dir, P, Op.Endpoint());
        F->ApplicationEventsActivate();
        QTRY_COMPARE_WITH_TIMEOUT(F->Account().LogonState(), lsLoggedOn, 60000);
        F->AddressBook().ImportfraPelko1Click();
        QTRY_VERIFY_WITH_TIMEOUT(Controls(F).AddressBook.TreeViewPersoner->isEnabled(), 60000);
        QCOMPARE(Group(Controls(F).AddressBook.TreeViewPersoner),
                 (QStringList{"Pelko import", "  Hans Petersen - 12345678", U("  Åse Ørsted - +4587654321")}));
        QCOMPARE(P.Shown.size(), 2);
        QCOMPARE(P.Shown[0].Kind, QString("Question"));
        QCOMPARE(P.Shown[0].Caption, QString("Import fra Pelko"));
        QCOMPARE(P.Shown[0].Text, U("2 personer er lagt i gruppen \"Pelko import\".\n2 kontakter er sprunget over.\n\n"
                                    "Vil du se hvilke kontakter?"));
        QVERIFY(P.Shown[0].DefaultNo);
        QCOMPARE(P.Shown[1].Text, U("Kontakt 2: intet nummer (Uden Nummer)\nKontakt 3: intet navn og intet nummer"));

        // The same list again: nobody twice.
        P.Shown.clear();
        P.Answers = {false};
        F->AddressBook().ImportfraPelko1Click();
        QTRY_VERIFY_WITH_TIMEOUT(Controls(F).AddressBook.TreeViewPersoner->isEnabled(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!F->AddressBook().ImportRunning(), 60000);
        QCOMPARE(P.Shown.value(0).Text,
                 U("Ingen personer er importeret.\n2 personer var der i forvejen med samme nummer og er ikke lagt ind "
                   "igen.\n2 kontakter er sprunget over.\n\nVil du se hvilke kontakter?"));
        QCOMPARE(F->AddressBook().AddressBook().PersonCount(), 2);

        // All of them with numbers: a plain notice. A failed download: none.
        Op.Control(R"({"contacts": [{"first": "Bo", "last": "Berg", "number": "55667788"}]})");
        P.Shown.clear();
        F->AddressBook().ImportfraPelko1Click();
        QTRY_VERIFY_WITH_TIMEOUT(Controls(F).AddressBook.TreeViewPersoner->isEnabled(), 60000);
        QCOMPARE(P.Shown.size(), 1);
        QCOMPARE(P.Shown[0].Kind, QString("Information"));
        QCOMPARE(P.Shown[0].Text, U("1 person er lagt i gruppen \"Pelko import\".\nIngen kontakter er sprunget over."));
        Op.Control(R"({"next": {"status": 500}})");
        F->AddressBook().ImportfraPelko1Click();
        QTRY_VERIFY_WITH_TIMEOUT(Controls(F).AddressBook.TreeViewPersoner->isEnabled(), 60000);
        QCOMPARE(P.Shown.size(), 1);
    }
};

QTEST_MAIN(TstImportWindow)
#include "tst_import_window.moc"
