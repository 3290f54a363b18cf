// The imports in the real window (offscreen): the box that tells what an
// import did, the list of left-out lines it offers, exports of address books
// and spreadsheets imported through the CSV dialog, and files the program
// has always read imported and saved exactly as before.
#include "addressbook/AddressBook.h"
#include "addressbook/ContactImport.h"
#include "addressbook/ImportFraCSVUnit.h"
#include "support/DeadEndpoint.h"
#include "support/FakeOperator.h"
#include "support/MainWindow.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDir.h"
#include <QFile>
#include <QLineEdit>
#include <QtTest>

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
        return F;
    }

    // "Import fra CSV fil" with the file typed into the dialog and "Start import".
    void ImportThroughDialog(TMainForm& F, const QString& FileName)
    {
        F.SetDialogRunner([FileName](QDialog& D) {
            dynamic_cast<TImportFraCSVForm&>(D).findChild<QLineEdit*>("EditFilnavn")->setText(FileName);
            return int(QDialog::Accepted);
        });
        F.AddressBook().ImportfraCSVfil1Click();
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
        QCOMPARE(Tree(Controls(F).TreeViewPersoner()), (QStringList{"CSV Import", "  Poul Andersen - 87654321"}));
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

        // Not asked for: no list.
        P.Shown.clear();
        P.Answers = {false};
        ImportThroughDialog(*F, Dir.File("kontakter.csv"));
        QCOMPARE(P.Shown.size(), 1);
        QCOMPARE(F->AddressBook().AddressBook().PersonCount(), 2);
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
        QTest::newRow("names without numbers, the program's own rules")
            << QByteArray("Fornavn;Efternavn\r\nHans;Petersen\r\n")
            << U("1 person er lagt i gruppen \"CSV Import\".\nIngen linjer er sprunget over.\n"
                 "Filens første linje har ingen kolonne, der hedder \"Nummer\".")
            << QString();
        QTest::newRow("no number column in an export")
            << QByteArray("First Name,Last Name,Home Phone\r\nHans,Petersen,97123456\r\nPoul,Andersen,\r\n")
            << U("Ingen personer er importeret.\n2 linjer er sprunget over.\n"
                 "Filens første linje har ingen kolonne med mobilnummer (som \"Nummer\", \"Mobil\" eller "
                 "\"Mobile Phone\").\n\nVil du se hvilke linjer?")
            << U("Linje 2: ingen kolonne med nummer\nLinje 3: ingen kolonne med nummer");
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
        QTest::newRow("Outlook")
            << Fixture("outlook.csv")
            << QStringList{"CSV Import", "  Hans Petersen - +45 12 34 56 78", "  Poul Andersen - 87654321",
                           U("  Søren Ærø - 20304050")}
            << U("3 personer er lagt i gruppen \"CSV Import\".\n2 linjer er sprunget over.\n\n"
                 "Vil du se hvilke linjer?")
            << U("Linje 6: intet navn og intet nummer\nLinje 7: intet nummer (Karen Blixen)");
        QTest::newRow("Outlook in Danish")
            << Fixture("outlook-da.csv")
            << QStringList{"CSV Import", "  Hans Petersen - 12345678", U("  Åse Ørsted - +45 87 65 43 21")}
            << U("2 personer er lagt i gruppen \"CSV Import\".\n1 linje er sprunget over.\n\n"
                 "Vil du se hvilke linjer?")
            << U("Linje 4: intet nummer (Bo Berg)");
        const QStringList Google{"CSV Import", "  Hans Petersen - +45 12 34 56 78", "  Poul Andersen - 87654321",
                                 U("  Søren Ærø - 20304050")};
        const QString GoogleText = U("3 personer er lagt i gruppen \"CSV Import\".\n2 linjer er sprunget over.\n\n"
                                     "Vil du se hvilke linjer?");
        const QString GoogleList = U("Linje 8: intet nummer (Anne Hansen)\nLinje 9: intet nummer (Lars Lund)");
        QTest::newRow("Google Contacts") << Fixture("google.csv") << Google << GoogleText << GoogleList;
        QTest::newRow("Google Contacts, older layout, UTF-16")
            << Utf16LittleEndian(Fixture("google-legacy.csv"))
            << QStringList{"CSV Import", "  Hans Petersen - +45 12 34 56 78", U("  Åse Ørsted - 87654321")}
            << U("2 personer er lagt i gruppen \"CSV Import\".\n1 linje er sprunget over.\n\n"
                 "Vil du se hvilke linjer?")
            << U("Linje 4: intet nummer (Lars Lund)");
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
        QCOMPARE(Group(Controls(F).TreeViewPersoner()), Expected);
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
        QTest::newRow("empty fields and blank lines")
            << QByteArray() << QByteArray("Fornavn;Efternavn;Nummer\r\nHans;;1\r\n\r\n ; ; \r\nPoul;Andersen;2\r\n"
                                          ";;;\r\nOle;Olsen;3;\r\n");
        QTest::newRow("values with blanks, quotes and control characters")
            << QByteArray() << QByteArray(" FORNAVN ;Nummer\n Hans ; 1 \n\"Ole; Bo\";2\nO'Brien;3\n\x01Eva\x02;4\x03\n");
        QTest::newRow("names without numbers") << QByteArray()
                                               << QByteArray("Efternavn;Fornavn\r\nPetersen;Hans\r\nAndersen;Poul");
        QTest::newRow("code page 1252") << QByteArray() << QByteArray("Fornavn;Nummer\r\nS\xF8ren;1\r\n\xC5se;2\r\n");
        QTest::newRow("UTF-8") << QByteArray() << QByteArray("Fornavn;Nummer\r\nS\xC3\xB8ren;1\r\n\xC3\x85se;2\r\n");
    }

    // The saved "Personer.txt" is byte for byte what the semicolon rules
    // have always given: each of their persons added in file order.
    void FilesTheProgramReadsImportAsBefore()
    {
        QFETCH(QByteArray, Before);
        QFETCH(QByteArray, File);
        TTestDir Dir;
        if (!Before.isEmpty()) Dir.Write("Personer.txt", Before);
        Dir.Write("kontakter.csv", File);
        TAddressBook Expected;
        if (!Before.isEmpty()) QVERIFY(Expected.LoadFileText(Before));
        bool HasLines = false;
        Expected.BeginUpdate();
        for (const TImportedPerson& Person : ParseCsvImport(CsvFileText(File), HasLines))
            Expected.AddPerson(CsvImportGroup, Person.FirstName, Person.LastName, Person.Number);
        Expected.EndUpdate();
        TScriptedPrompter P;
        auto F = Make(Dir, P);
        ImportThroughDialog(*F, Dir.File("kontakter.csv"));
        QCOMPARE(Dir.Read("Personer.txt"), Expected.FileText());
        QVERIFY(!P.Shown.isEmpty());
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
        Dir.Write("PelkoVivozav.ini", "[System]\r\nKlient version=0.30\r\nMobilnummer=" + QByteArray(TFakeOperator::Mobile)
                                          + "\r\nAdgangskode=" + TFakeOperator::PasswordMd5() + "\r\n");
        TScriptedPrompter P;
        P.Answers = {true};
        auto F = Make(Dir, P, Op.Endpoint());
        F->ApplicationEventsActivate();
        QTRY_COMPARE_WITH_TIMEOUT(F->Account().LogonState(), lsLoggedOn, 60000);
        F->AddressBook().ImportfraPelko1Click();
        QTRY_VERIFY_WITH_TIMEOUT(Controls(F).TreeViewPersoner()->isEnabled(), 60000);
        QCOMPARE(Group(Controls(F).TreeViewPersoner()),
                 (QStringList{"Pelko import", "  Hans Petersen - 12345678", U("  Åse Ørsted - +4587654321")}));
        QCOMPARE(P.Shown.size(), 2);
        QCOMPARE(P.Shown[0].Kind, QString("Question"));
        QCOMPARE(P.Shown[0].Caption, QString("Import fra Pelko"));
        QCOMPARE(P.Shown[0].Text, U("2 personer er lagt i gruppen \"Pelko import\".\n2 kontakter er sprunget over.\n\n"
                                    "Vil du se hvilke kontakter?"));
        QVERIFY(P.Shown[0].DefaultNo);
        QCOMPARE(P.Shown[1].Text, U("Kontakt 2: intet nummer (Uden Nummer)\nKontakt 3: intet navn og intet nummer"));

        // All of them with numbers: a plain notice. A failed download: none.
        Op.Control(R"({"contacts": [{"first": "Bo", "last": "Berg", "number": "55667788"}]})");
        P.Shown.clear();
        F->AddressBook().ImportfraPelko1Click();
        QTRY_VERIFY_WITH_TIMEOUT(Controls(F).TreeViewPersoner()->isEnabled(), 60000);
        QCOMPARE(P.Shown.size(), 1);
        QCOMPARE(P.Shown[0].Kind, QString("Information"));
        QCOMPARE(P.Shown[0].Text, U("1 person er lagt i gruppen \"Pelko import\".\nIngen kontakter er sprunget over."));
        Op.Control(R"({"next": {"status": 500}})");
        F->AddressBook().ImportfraPelko1Click();
        QTRY_VERIFY_WITH_TIMEOUT(Controls(F).TreeViewPersoner()->isEnabled(), 60000);
        QCOMPARE(P.Shown.size(), 1);
    }
};

QTEST_MAIN(TstImportWindow)
#include "tst_import_window.moc"
